/*
 * Compares two panel images and lists their differences as PanelChange records, then formats the
 * list as text or JSON. The diff runs in a fixed order: panel options; pages added, removed and
 * moved; controls that left a key, matched to arrivals as renames or moves; then, for each shared
 * page, its properties, removed and added controls, control properties and z-order. Page moves and
 * z-order changes both use LongestIncreasing: items in a longest run that keeps their old order
 * count as staying, and the rest are reported. Records come out in the order of these steps.
 */
#include "paneldiff/modPanelDiff.h"
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace qv {

namespace {

// A missing member on one side shows as an empty string.
QString Shown(const PanelMember* m) { return m ? DisplayValue(m->strName, m->strText) : QString(); }

// Members of both sides, compared by name in a's order with b's extras after.
template <class Pred, class Fn>
void CompareMembers(const PanelMembers& a, const PanelMembers& b, Pred meaningful, Fn changed) {
    // seen collects every name of a, meaningful or not, so the second loop reports only names that
    // a lacks. A name present on both sides is reported once, when b lacks it or its text differs.
    QSet<QString> seen;
    for (const PanelMember& m : a.list) {
        seen.insert(m.strName);
        if (!meaningful(m.strName)) continue;
        const PanelMember* o = b.Find(m.strName);
        if (!o || o->strText != m.strText) changed(m.strName, &m, o);
    }
    for (const PanelMember& m : b.list) {
        if (seen.contains(m.strName) || !meaningful(m.strName)) continue;
        changed(m.strName, nullptr, &m);
    }
}

// The controls of a page in stacking order (the file's z-order numbers, file order
// breaking ties), as indexes into page.controls.
QList<qsizetype> StackOrder(const PanelPage& page, const QSet<QString>& keys) {
    // Only controls whose key is in keys take part; the stable sort keeps file order among equal
    // z-order numbers.
    QList<qsizetype> idx;
    for (qsizetype i = 0; i < page.controls.size(); ++i)
        if (keys.contains(page.controls[i].strKey)) idx.append(i);
    std::stable_sort(idx.begin(), idx.end(), [&](qsizetype x, qsizetype y) {
        return page.controls[x].ZOrder() < page.controls[y].ZOrder();
    });
    return idx;
}

} // namespace

// Returns the indexes of a longest strictly increasing run. E.g. [3,1,2,5,4]: tails becomes [0],
// [1], [1,2], [1,2,3], [1,2,4]; walking prev back from index 4 gives 2, then 1, so the result is
// [1,2,4] (values 1,2,4). An empty input gives an empty result.
QList<qsizetype> LongestIncreasing(const QList<qint64>& values) {
    // Patience sorting: tails[k] is the index ending the best run of length k+1.
    QList<qsizetype> tails, prev(values.size(), -1);
    for (qsizetype i = 0; i < values.size(); ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                                   [&](qsizetype t, qint64 v) { return values[t] < v; });
        const qsizetype pos = it - tails.begin();
        // prev links each index to the one ending the run one shorter, so the full run can be
        // walked back from its tail.
        if (pos > 0) prev[i] = tails[pos - 1];
        if (it == tails.end()) tails.append(i);
        else *it = i;
    }
    QList<qsizetype> out;
    // Starts at the tail of the longest run and prepends along prev, giving ascending index order.
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = prev[i]) out.prepend(i);
    return out;
}

QList<PanelChange> DiffPanelImages(const PanelImage& a, const PanelImage& b) {
    QList<PanelChange> out;

    CompareMembers(a.options, b.options, IsMeaningfulOptionMember,
                   [&](const QString& name, const PanelMember* x, const PanelMember* y) {
                       PanelChange c;
                       c.eKind = PanelChangeKind::Option;
                       c.strProperty = DisplayMemberName(name);
                       c.strOld = Shown(x);
                       c.strNew = Shown(y);
                       out.append(c);
                   });

    // ---- pages
    QList<qsizetype> common; // indexes into b of pages a has too
    QList<qint64> aPositions;
    // Pages are walked in b's order; positions are 1-based, so an added page reports where it
    // stands in b.
    for (qsizetype i = 0; i < b.pages.size(); ++i) {
        const qsizetype ia = a.IndexOfPage(b.pages[i].strKey);
        if (ia < 0) {
            PanelChange c;
            c.eKind = PanelChangeKind::PageAdded;
            c.strPage = b.pages[i].strKey;
            c.strNew = DisplayValue(QString(), b.pages[i].Name());
            c.lPosition = qint32(i + 1);
            out.append(c);
            continue;
        }
        common.append(i);
        aPositions.append(ia);
    }
    // A removed page reports its 1-based position in a.
    for (qsizetype i = 0; i < a.pages.size(); ++i) {
        if (b.IndexOfPage(a.pages[i].strKey) >= 0) continue;
        PanelChange c;
        c.eKind = PanelChangeKind::PageRemoved;
        c.strPage = a.pages[i].strKey;
        c.strOld = DisplayValue(QString(), a.pages[i].Name());
        c.lOldPosition = qint32(i + 1);
        out.append(c);
    }
    {
        // aPositions holds a's index for each shared page in b's order; pages in the longest
        // increasing run stayed. E.g. a = [P,Q,R] and b = [Q,R,P] give [1,2,0], so only P is
        // reported, moved from 1 to 3.
        const QList<qsizetype> stay = LongestIncreasing(aPositions);
        QSet<qsizetype> staying(stay.begin(), stay.end());
        for (qsizetype k = 0; k < common.size(); ++k) {
            if (staying.contains(k)) continue;
            PanelChange c;
            c.eKind = PanelChangeKind::PageMoved;
            c.strPage = b.pages[common[k]].strKey;
            c.lOldPosition = qint32(aPositions[k] + 1);
            c.lPosition = qint32(common[k] + 1);
            out.append(c);
        }
    }

    // ---- controls that left a key: renamed or moved when an arrival matches them
    struct Ref {
        const PanelPage* page;
        const PanelControl* ctrl;
    };
    // gone holds a's controls whose key is missing on the same page in b or whose class changed;
    // arrived is the mirror image. Only pages on both sides are scanned, so controls of added or
    // removed pages appear in neither list.
    QList<Ref> gone, arrived;
    for (qsizetype k : common) {
        const PanelPage& pb = b.pages[k];
        const PanelPage& pa = a.pages[a.IndexOfPage(pb.strKey)];
        for (const PanelControl& c : pa.controls) {
            const qsizetype j = pb.IndexOf(c.strKey);
            if (j < 0 || pb.controls[j].strClass != c.strClass) gone.append({&pa, &c});
        }
        for (const PanelControl& c : pb.controls) {
            const qsizetype j = pa.IndexOf(c.strKey);
            if (j < 0 || pa.controls[j].strClass != c.strClass) arrived.append({&pb, &c});
        }
    }
    QHash<const PanelControl*, const PanelControl*> matchOf; // gone -> arrived
    QSet<const PanelControl*> matched;
    // Each gone and each arrived control is matched at most once. The first arrival in list order
    // with the same content wins, and same-page pairs are taken before any cross-page pair.
    for (int pass = 0; pass < 2; ++pass) { // same page first, then any page
        for (const Ref& g : gone) {
            if (matchOf.contains(g.ctrl)) continue;
            for (const Ref& n : arrived) {
                if (matched.contains(n.ctrl)) continue;
                // Pass 0 accepts only pairs on the same page key, and pass 1 only pairs on
                // different ones.
                if ((pass == 0) != (g.page->strKey == n.page->strKey)) continue;
                if (!g.ctrl->SameContent(*n.ctrl, false)) continue;
                matchOf.insert(g.ctrl, n.ctrl);
                matched.insert(n.ctrl);
                PanelChange c;
                c.eKind = pass == 0 ? PanelChangeKind::ControlRenamed : PanelChangeKind::ControlMoved;
                c.strPage = g.page->strKey;
                c.strControl = g.ctrl->strKey;
                c.strKind = KindDisplayName(g.ctrl->strClass);
                c.strToPage = n.page->strKey;
                c.strToControl = n.ctrl->strKey;
                out.append(c);
                break;
            }
        }
    }

    // ---- per page: its own properties, controls added and removed, properties, z-order
    for (qsizetype k : common) {
        const PanelPage& pb = b.pages[k];
        const PanelPage& pa = a.pages[a.IndexOfPage(pb.strKey)];
        CompareMembers(pa.members, pb.members, IsMeaningfulPageMember,
                       [&](const QString& name, const PanelMember* x, const PanelMember* y) {
                           PanelChange c;
                           c.eKind = PanelChangeKind::PageProperty;
                           c.strPage = pb.strKey;
                           c.strProperty = DisplayMemberName(name);
                           c.strOld = Shown(x);
                           c.strNew = Shown(y);
                           out.append(c);
                       });
        // Gone controls point into a's pages, so comparing with &pa selects this page's entries;
        // unmatched ones are reported as removed.
        for (const Ref& g : gone) {
            if (g.page != &pa || matchOf.contains(g.ctrl)) continue;
            PanelChange c;
            c.eKind = PanelChangeKind::ControlRemoved;
            c.strPage = pa.strKey;
            c.strControl = g.ctrl->strKey;
            c.strKind = KindDisplayName(g.ctrl->strClass);
            out.append(c);
        }
        for (const Ref& n : arrived) {
            if (n.page != &pb || matched.contains(n.ctrl)) continue;
            PanelChange c;
            c.eKind = PanelChangeKind::ControlAdded;
            c.strPage = pb.strKey;
            c.strControl = n.ctrl->strKey;
            c.strKind = KindDisplayName(n.ctrl->strClass);
            out.append(c);
        }
        QSet<QString> shared;
        // Shared means the same key and class on both sides. Their members are compared without
        // m_lZOrder, which is left to the stacking step below.
        for (const PanelControl& cb : pb.controls) {
            const qsizetype j = pa.IndexOf(cb.strKey);
            if (j < 0 || pa.controls[j].strClass != cb.strClass) continue;
            shared.insert(cb.strKey);
            CompareMembers(pa.controls[j].members, cb.members,
                           [](const QString& name) {
                               return IsMeaningfulControlMember(name) && name != QLatin1String("m_lZOrder");
                           },
                           [&](const QString& name, const PanelMember* x, const PanelMember* y) {
                               PanelChange c;
                               c.eKind = PanelChangeKind::Property;
                               c.strPage = pb.strKey;
                               c.strControl = cb.strKey;
                               c.strKind = KindDisplayName(cb.strClass);
                               c.strProperty = DisplayMemberName(name);
                               c.strOld = Shown(x);
                               c.strNew = Shown(y);
                               out.append(c);
                           });
        }
        // Stacking order of the shared controls: what stays in a longest run in
        // the same order did not move.
        const QList<qsizetype> sa = StackOrder(pa, shared), sb = StackOrder(pb, shared);
        QHash<QString, qint64> rankA;
        for (qsizetype i = 0; i < sa.size(); ++i) rankA.insert(pa.controls[sa[i]].strKey, i);
        QList<qint64> ranks;
        for (qsizetype i : sb) ranks.append(rankA.value(pb.controls[i].strKey));
        const QList<qsizetype> stay = LongestIncreasing(ranks);
        // When the run covers every control, the stacking order is unchanged and nothing is added.
        if (stay.size() != ranks.size()) {
            QSet<qsizetype> staying(stay.begin(), stay.end());
            for (qsizetype i = 0; i < sb.size(); ++i) {
                if (staying.contains(i)) continue;
                const PanelControl& cb = pb.controls[sb[i]];
                PanelChange c;
                c.eKind = PanelChangeKind::ZOrder;
                c.strPage = pb.strKey;
                c.strControl = cb.strKey;
                c.strKind = KindDisplayName(cb.strClass);
                // The reported positions are the file's z-order numbers, not the ranks used for
                // comparison.
                c.lOldPosition = pa.controls[pa.IndexOf(cb.strKey)].ZOrder();
                c.lPosition = cb.ZOrder();
                out.append(c);
            }
        }
    }
    return out;
}

QString PanelChangesText(const QList<PanelChange>& changes, bool bColor) {
    // ANSI colour escapes are used only when bColor is set; otherwise they are empty strings and
    // the text is plain.
    const QString red = bColor ? QStringLiteral("\x1b[31m") : QString();
    const QString green = bColor ? QStringLiteral("\x1b[32m") : QString();
    const QString cyan = bColor ? QStringLiteral("\x1b[36m") : QString();
    const QString reset = bColor ? QStringLiteral("\x1b[m") : QString();
    // An empty value prints as "" so a property that was cleared or newly set stays visible.
    auto v = [](const QString& s) { return s.isEmpty() ? QStringLiteral("\"\"") : s; };
    auto arrow = [&](const QString& o, const QString& n) {
        return red + v(o) + reset + QStringLiteral(" \u2192 ") + green + v(n) + reset;
    };
    QString out;
    for (const PanelChange& c : changes) {
        // For page-level kinds strControl is empty, so path is just "page/".
        const QString path = c.strPage + QLatin1Char('/') + c.strControl;
        switch (c.eKind) {
        case PanelChangeKind::Option:
            out += QStringLiteral("panel.") + c.strProperty + QStringLiteral(": ") + arrow(c.strOld, c.strNew);
            break;
        case PanelChangeKind::PageAdded:
            out += green + QStringLiteral("+ page ") + c.strPage + QStringLiteral(" \"") + c.strNew +
                   QStringLiteral("\" at position ") + QString::number(c.lPosition) + reset;
            break;
        case PanelChangeKind::PageRemoved:
            out += red + QStringLiteral("- page ") + c.strPage + QStringLiteral(" \"") + c.strOld + QLatin1Char('"') +
                   reset;
            break;
        case PanelChangeKind::PageMoved:
            out += cyan + QStringLiteral("page ") + c.strPage + QStringLiteral(" moved: position ") +
                   QString::number(c.lOldPosition) + QStringLiteral(" \u2192 ") + QString::number(c.lPosition) + reset;
            break;
        case PanelChangeKind::PageProperty:
            out += c.strPage + QLatin1Char('.') + c.strProperty + QStringLiteral(": ") + arrow(c.strOld, c.strNew);
            break;
        case PanelChangeKind::ControlAdded:
            out += green + QStringLiteral("+ ") + path + QStringLiteral(" (") + c.strKind + QLatin1Char(')') + reset;
            break;
        case PanelChangeKind::ControlRemoved:
            out += red + QStringLiteral("- ") + path + QStringLiteral(" (") + c.strKind + QLatin1Char(')') + reset;
            break;
        case PanelChangeKind::ControlRenamed:
        case PanelChangeKind::ControlMoved:
            out += cyan + path +
                   (c.eKind == PanelChangeKind::ControlRenamed ? QStringLiteral(" renamed to ")
                                                               : QStringLiteral(" moved to ")) +
                   c.strToPage + QLatin1Char('/') + c.strToControl + reset;
            break;
        case PanelChangeKind::Property:
            out += path + QLatin1Char('.') + c.strProperty + QStringLiteral(": ") + arrow(c.strOld, c.strNew);
            break;
        case PanelChangeKind::ZOrder:
            out += path + QStringLiteral(" z-order: ") +
                   arrow(QString::number(c.lOldPosition), QString::number(c.lPosition));
            break;
        }
        out += QLatin1Char('\n');
    }
    return out;
}

QJsonArray PanelChangesJson(const QList<PanelChange>& changes) {
    // The array is indexed by the enum's integer value, so its order has to follow
    // PanelChangeKind's.
    static const char* const names[] = {"option",          "page-added",      "page-removed", "page-moved",
                                        "page-property",   "control-added",   "control-removed",
                                        "control-renamed", "control-moved",   "property",     "z-order"};
    QJsonArray arr;
    for (const PanelChange& c : changes) {
        QJsonObject o;
        o.insert(QStringLiteral("change"), QLatin1String(names[int(c.eKind)]));
        auto put = [&](const char* key, const QString& value) {
            // Null strings are left out, but empty non-null ones are kept; a default-constructed
            // strControl on a page change produces no "control" key.
            if (!value.isNull()) o.insert(QLatin1String(key), value);
        };
        put("page", c.strPage);
        put("control", c.strControl);
        put("kind", c.strKind);
        put("property", c.strProperty);
        switch (c.eKind) {
        case PanelChangeKind::Option:
        case PanelChangeKind::PageProperty:
        case PanelChangeKind::Property:
            // old and new are always written, even when empty, so an added or removed property
            // still shows both sides.
            o.insert(QStringLiteral("old"), c.strOld);
            o.insert(QStringLiteral("new"), c.strNew);
            break;
        case PanelChangeKind::PageAdded:
            o.insert(QStringLiteral("name"), c.strNew);
            o.insert(QStringLiteral("position"), c.lPosition);
            break;
        case PanelChangeKind::PageRemoved: o.insert(QStringLiteral("name"), c.strOld); break;
        case PanelChangeKind::PageMoved:
        case PanelChangeKind::ZOrder:
            o.insert(QStringLiteral("old"), c.lOldPosition);
            o.insert(QStringLiteral("new"), c.lPosition);
            break;
        case PanelChangeKind::ControlRenamed:
        case PanelChangeKind::ControlMoved:
            o.insert(QStringLiteral("toPage"), c.strToPage);
            o.insert(QStringLiteral("toControl"), c.strToControl);
            break;
        default: break;
        }
        arr.append(o);
    }
    return arr;
}

} // namespace qv
