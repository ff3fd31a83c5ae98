/*
 * Merges three PanelImages, base, ours and theirs, into one. Panel options are merged member by
 * member through clsMerger::Members; pages are matched by key, and a page present on all three
 * sides goes to MergePage, which merges its members, its controls by key and its stacking order. A
 * page or control on only some sides is kept, dropped or renamed by which sides have it and
 * whether it changed. Every disagreement is appended to the result's conflicts and settled by
 * MergeResolve (Theirs takes theirs, otherwise ours); renames of colliding additions go to notes.
 * clsMerger holds the resolve mode and the result all steps append to.
 */
#include "paneldiff/modPanelMerge.h"
#include <QSet>
#include <algorithm>

namespace qv {

namespace {

// Longest joined key sequence, in characters, shown in a conflict before "..." is appended.
constexpr qsizetype kShownSequence = 80;

bool SameMember(const PanelMember* x, const PanelMember* y) {
    // Two absent members are equal and one absent member equals nothing; names are not compared,
    // since callers look both up by name.
    if (!x || !y) return x == y;
    return x->strText == y->strText && x->bString == y->bString;
}

QString ShownMember(const PanelMember* m) {
    // Empty text shows as "" so that it cannot be mistaken for an absent member, which shows as
    // (none).
    return m ? (m->strText.isEmpty() ? QStringLiteral("\"\"") : DisplayValue(m->strName, m->strText))
             : QStringLiteral("(none)");
}

// Splits a key into its stem and trailing number ("Label_12" -> "Label_", 12).
void SplitKey(const QString& key, QString& stem, qint64& number) {
    qsizetype i = key.size();
    while (i > 0 && key[i - 1].isDigit()) --i;
    stem = key.left(i);
    bool ok = false;
    // The number is 0 when there are no trailing digits or 18 or more of them, so "Label" gives
    // stem "Label" and 0.
    number = (i < key.size() && key.size() - i < 18) ? QStringView(key).sliced(i).toLongLong(&ok) : 0;
    if (!ok) number = 0;
}

class clsMerger {
public:
    clsMerger(MergeResolve resolve, PanelMergeResult& out) : m_eResolve(resolve), m_out(out) {}

    // 3-way choice of one value; returns the side taken (null: absent).
    const PanelMember* Pick(const QString& where, const PanelMember* b, const PanelMember* o, const PanelMember* t,
                            bool bReport) {
        // A side that left the base value unchanged yields to the other: base "1", ours "1",
        // theirs "2" takes theirs. A null counts as a value, so a member one side deleted while
        // the other left it alone comes back null and is dropped.
        if (SameMember(o, t)) return o;
        if (SameMember(o, b)) return t;
        if (SameMember(t, b)) return o;
        // Unreported members are still settled by the resolve mode, only without a conflict entry.
        if (bReport) m_out.conflicts.append({where, ShownMember(b), ShownMember(o), ShownMember(t)});
        return m_eResolve == MergeResolve::Theirs ? t : o;
    }

    // Members: ours' order, theirs' new names after. Key counters take the largest.
    PanelMembers Members(const QString& prefix, const PanelMembers* b, const PanelMembers& o, const PanelMembers& t,
                         bool (*meaningful)(const QString&)) {
        // Names in order of first sight: ours, then theirs' new names, then base-only names, so a
        // member dropped on both sides still goes through Pick.
        QStringList names;
        QSet<QString> seen;
        for (const PanelMembers* ms : {&o, &t, b})
            if (ms)
                for (const PanelMember& m : ms->list)
                    if (!seen.contains(m.strName)) {
                        seen.insert(m.strName);
                        names.append(m.strName);
                    }
        PanelMembers out;
        for (const QString& name : names) {
            const PanelMember* mb = b ? b->Find(name) : nullptr;
            const PanelMember* mo = o.Find(name);
            const PanelMember* mt = t.Find(name);
            // Counters take the largest value on any side so that later keys cannot collide: base
            // 3, ours 5, theirs 4 give 5. A counter that only base has keeps base's value.
            if (KindOfKeyCounter(name) >= 0) {
                PanelMember m = mo ? *mo : (mt ? *mt : PanelMember{name, QStringLiteral("0"), false});
                qint64 most = 0;
                for (const PanelMember* x : {mb, mo, mt})
                    if (x) most = std::max<qint64>(most, x->strText.toLongLong());
                m.strText = QString::number(most);
                out.list.append(m);
                continue;
            }
            // With no filter every member is reported; filtered-out members are merged silently.
            const bool report = !meaningful || meaningful(name);
            const QString where = prefix + DisplayMemberName(name);
            // Without a base there is no three-way choice: ours wins where present, theirs fills
            // the rest, with no conflicts.
            const PanelMember* pick = b ? Pick(where, mb, mo, mt, report) : (mo ? mo : mt);
            if (pick) out.list.append(*pick);
        }
        return out;
    }

    PanelMergeResult& Out() { return m_out; }
    MergeResolve Resolve() const { return m_eResolve; }

    // One side removed a thing the other changed: keep or drop as asked.
    bool KeepChanged(const QString& where, const QString& b, const QString& o, const QString& t) {
        // Always records a conflict. The labels tell which side removed the thing; the call
        // returns true to keep it, meaning with Theirs it is kept only when theirs is the side
        // that changed it.
        m_out.conflicts.append({where, b, o, t});
        const bool oursKept = o != QLatin1String("(removed)");
        return m_eResolve == MergeResolve::Theirs ? !oursKept : oursKept;
    }

private:
    MergeResolve m_eResolve;
    PanelMergeResult& m_out;
};

// Keys of a page's controls in stacking order.
QStringList Stack(const PanelPage& page) {
    QList<const PanelControl*> list;
    for (const PanelControl& c : page.controls) list.append(&c);
    // A stable sort, so controls with equal z-order (0 when absent) keep their file order.
    std::stable_sort(list.begin(), list.end(),
                     [](const PanelControl* x, const PanelControl* y) { return x->ZOrder() < y->ZOrder(); });
    QStringList keys;
    for (const PanelControl* c : list) keys.append(c->strKey);
    return keys;
}

QStringList Only(const QStringList& seq, const QSet<QString>& keep) {
    // Filters seq to the keys in keep, preserving seq's order.
    QStringList out;
    for (const QString& k : seq)
        if (keep.contains(k)) out.append(k);
    return out;
}

QString ShownSequence(const QStringList& seq) {
    QString s = seq.join(QLatin1Char(' '));
    if (s.size() > kShownSequence) s = s.left(kShownSequence) + QStringLiteral("...");
    return s;
}

// The merged order of keys: the primary side's order of the keys kept, and keys
// only the other side has placed after the key before them there.
QStringList MergeOrder(const QStringList& primary, const QStringList& secondary, const QStringList& kept) {
    // out starts as primary's order of the kept keys.
    const QSet<QString> keep(kept.begin(), kept.end());
    QStringList out = Only(primary, keep);
    QSet<QString> placed(out.begin(), out.end());
    for (qsizetype i = 0; i < secondary.size(); ++i) {
        const QString& k = secondary[i];
        if (!keep.contains(k) || placed.contains(k)) continue;
        qsizetype at = 0;
        // Walks back in secondary to the nearest earlier key already placed and inserts after it,
        // or at the front when there is none: primary [A, B] and secondary [A, X, B] give [A, X,
        // B].
        for (qsizetype j = i - 1; j >= 0; --j) {
            const qsizetype p = out.indexOf(secondary[j]);
            if (p >= 0) {
                at = p + 1;
                break;
            }
        }
        out.insert(at, k);
        placed.insert(k);
    }
    // Kept keys that neither side orders are appended in kept's order.
    for (const QString& k : kept)
        if (!placed.contains(k)) out.append(k);
    return out;
}

// Chooses which side's order stands: the one that changed the order of what all
// three share; both changing it differently is a conflict.
bool ChooseOrder(clsMerger& m, const QString& where, const QStringList& b, const QStringList& o,
                 const QStringList& t, const QSet<QString>& shared) {
    // Only the keys all three share count, so additions and removals alone never look like a
    // reorder.
    const QStringList rb = Only(b, shared), ro = Only(o, shared), rt = Only(t, shared);
    // Theirs matching the base, or matching ours, leaves ours standing; returning true puts theirs
    // first.
    if (rt == rb || rt == ro) return false; // ours stands
    if (ro == rb) return true;              // theirs changed it alone
    m.Out().conflicts.append({where, ShownSequence(rb), ShownSequence(ro), ShownSequence(rt)});
    return m.Resolve() == MergeResolve::Theirs;
}

// Returns the stem followed by one more than the largest number among used keys with the same
// stem, and at least floor: "Label_3" with used {Label_3, Label_7, Text_9} and floor 5 gives
// "Label_8".
QString NextFreeKey(const QString& key, const QSet<QString>& used, qint64 floor) {
    QString stem;
    qint64 n = 0;
    SplitKey(key, stem, n);
    qint64 most = floor;
    for (const QString& u : used) {
        QString s;
        qint64 x = 0;
        SplitKey(u, s, x);
        if (s == stem) most = std::max(most, x);
    }
    return stem + QString::number(most + 1);
}

void SetControlKey(PanelControl& c, const QString& key) {
    // m_strKey and Name are kept equal to the new key, but only where those members exist.
    c.strKey = key;
    for (const char* name : {"m_strKey", "Name"})
        if (PanelMember* m = c.members.Find(QLatin1String(name))) m->strText = key;
}

PanelPage MergePage(clsMerger& m, const PanelPage* b, const PanelPage& o, const PanelPage& t) {
    PanelPage out;
    // The merged page keeps ours' key and keyless flag.
    out.strKey = o.strKey;
    out.bKeyless = o.bKeyless;
    out.members = m.Members(o.strKey + QLatin1Char('.'), b ? &b->members : nullptr, o.members, t.members,
                            IsMeaningfulPageMember);

    // Controls: ours' order, then theirs' additions.
    QStringList keys;
    // Keys in order: ours, then theirs' additions, then base-only keys; a control only base has
    // matches no branch below and is dropped.
    for (const PanelControl& c : o.controls) keys.append(c.strKey);
    for (const PanelControl& c : t.controls)
        if (o.IndexOf(c.strKey) < 0) keys.append(c.strKey);
    if (b)
        for (const PanelControl& c : b->controls)
            if (!keys.contains(c.strKey)) keys.append(c.strKey);

    // Every key of all three sides counts as used, so a new key also avoids keys that base had.
    QSet<QString> used(keys.begin(), keys.end());
    QList<PanelControl> renamed; // theirs' additions whose key ours took
    for (const QString& key : keys) {
        const qsizetype ib = b ? b->IndexOf(key) : -1, io = o.IndexOf(key), it = t.IndexOf(key);
        const PanelControl* cb = ib >= 0 ? &b->controls[ib] : nullptr;
        const PanelControl* co = io >= 0 ? &o.controls[io] : nullptr;
        const PanelControl* ct = it >= 0 ? &t.controls[it] : nullptr;
        const QString where = o.strKey + QLatin1Char('/') + key;
        if (cb && co && ct) {
            // When the classes differ, the side that kept base's class yields to the one that
            // changed it; both changing it differently is a conflict. The chosen control is taken
            // whole, without merging members.
            if (co->strClass != ct->strClass) {
                const PanelControl* pick = co->strClass == cb->strClass ? ct : co;
                if (co->strClass != cb->strClass && ct->strClass != cb->strClass) {
                    m.Out().conflicts.append({where, KindDisplayName(cb->strClass), KindDisplayName(co->strClass),
                                              KindDisplayName(ct->strClass)});
                    pick = m.Resolve() == MergeResolve::Theirs ? ct : co;
                }
                out.controls.append(*pick);
                continue;
            }
            PanelControl c = *co;
            // Z-order is merged silently here and settled below by the stacking order.
            c.members = m.Members(where + QLatin1Char('.'), &cb->members, co->members, ct->members,
                                  [](const QString& n) {
                                      return IsMeaningfulControlMember(n) && n != QLatin1String("m_lZOrder");
                                  });
            out.controls.append(c);
        } else if (cb && co) { // theirs removed it
            // A removal by theirs stands silently when ours changed nothing but z-order; otherwise
            // the conflict decides.
            if (co->SameContent(*cb, false) ||
                !m.KeepChanged(where, QStringLiteral("(present)"), QStringLiteral("changed"), QStringLiteral("(removed)")))
                continue;
            out.controls.append(*co);
        } else if (cb && ct) { // ours removed it
            if (ct->SameContent(*cb, false) ||
                !m.KeepChanged(where, QStringLiteral("(present)"), QStringLiteral("(removed)"), QStringLiteral("changed")))
                continue;
            out.controls.append(*ct);
        } else if (co && ct) { // both added one under this key
            out.controls.append(*co);
            if (!co->SameContent(*ct, false)) renamed.append(*ct);
        } else if (co) {
            out.controls.append(*co);
        } else if (ct) {
            out.controls.append(*ct);
        }
    }
    // floor is the merged counter for the control's kind, and the counter is raised to the new
    // key's number: counter 4 with Label_1 to Label_4 used turns theirs' Label_4 into Label_5 and
    // the counter into 5.
    for (PanelControl c : renamed) {
        qint64 floor = 0;
        for (const PanelMember& pm : out.members.list)
            if (KindOfKeyCounter(pm.strName) == c.lKind) floor = pm.strText.toLongLong();
        const QString old = c.strKey;
        const QString key = NextFreeKey(old, used, floor);
        used.insert(key);
        SetControlKey(c, key);
        for (PanelMember& pm : out.members.list) {
            if (KindOfKeyCounter(pm.strName) != c.lKind) continue;
            QString stem;
            qint64 n = 0;
            SplitKey(key, stem, n);
            if (n > pm.strText.toLongLong()) pm.strText = QString::number(n);
        }
        m.Out().notes.append(QStringLiteral("%1/%2 added in theirs is now %1/%3: ours added %2 too")
                                 .arg(o.strKey, old, key));
        out.controls.append(c);
    }

    // Stacking order: the side that changed it wins; controls only the other side
    // has go above the one they were above there.
    const QStringList so = Stack(o), st = Stack(t);
    // Keys still present after the merge; shared keeps only those present in all three stacks and
    // in the result.
    QStringList kept;
    for (const PanelControl& c : out.controls) kept.append(c.strKey);
    QStringList order;
    if (b) {
        const QStringList sb = Stack(*b);
        QSet<QString> shared;
        for (const QString& k : sb)
            if (so.contains(k) && st.contains(k) && kept.contains(k)) shared.insert(k);
        const bool theirsFirst = ChooseOrder(m, o.strKey + QStringLiteral(" z-order"), sb, so, st, shared);
        // The merged controls' own stack supplies the kept keys, so renamed controls, which
        // neither side orders, end up on top.
        order = theirsFirst ? MergeOrder(st, so, Stack(out)) : MergeOrder(so, st, Stack(out));
    } else {
        order = MergeOrder(so, st, Stack(out));
    }
    // Renumbering happens only when some control has a positive z-order and the merged order
    // differs from ours'. Numbers become 1 to n by position, so [B, A, C] gives B 1, A 2, C 3; a
    // control without m_lZOrder stays without it.
    bool anyNumbered = false;
    for (const PanelControl& c : out.controls) anyNumbered = anyNumbered || c.ZOrder() > 0;
    if (anyNumbered && order != so) {
        for (qsizetype i = 0; i < order.size(); ++i) {
            const qsizetype at = out.IndexOf(order[i]);
            if (PanelMember* z = out.controls[at].members.Find(QStringLiteral("m_lZOrder")))
                z->strText = QString::number(i + 1);
        }
    }
    return out;
}

bool SamePage(const PanelPage& x, const PanelPage& y) {
    // An exact comparison, z-order and key-echo members included; the page key itself is not
    // compared.
    if (x.members != y.members || x.controls.size() != y.controls.size()) return false;
    for (const PanelControl& c : x.controls) {
        // Controls are matched by key, so their order does not matter; with equal counts and
        // unique keys, finding each of x's keys in y is enough.
        const qsizetype i = y.IndexOf(c.strKey);
        if (i < 0 || !(c.members == y.controls[i].members) || c.strClass != y.controls[i].strClass) return false;
    }
    return true;
}

QStringList PageKeys(const PanelImage& image) {
    QStringList keys;
    for (const PanelPage& p : image.pages) keys.append(p.strKey);
    return keys;
}

} // namespace

PanelMergeResult MergePanelImages(const PanelImage& base, const PanelImage& ours, const PanelImage& theirs,
                                  MergeResolve resolve) {
    PanelMergeResult result;
    clsMerger m(resolve, result);
    // Count is not reported; it is set from the merged pages at the end.
    result.image.options =
        m.Members(QStringLiteral("panel."), &base.options, ours.options, theirs.options, IsMeaningfulOptionMember);

    const QStringList kb = PageKeys(base), ko = PageKeys(ours), kt = PageKeys(theirs);
    // Page keys in order: ours, then theirs' new keys, then base-only keys.
    QStringList all = ko;
    for (const QString& k : kt + kb)
        if (!all.contains(k)) all.append(k);
    QSet<QString> usedPageKeys(all.begin(), all.end());

    QHash<QString, PanelPage> merged;
    QStringList kept;
    QList<PanelPage> renamedPages;
    for (const QString& key : all) {
        const qsizetype ib = base.IndexOfPage(key), io = ours.IndexOfPage(key), it = theirs.IndexOfPage(key);
        const PanelPage* pb = ib >= 0 ? &base.pages[ib] : nullptr;
        const PanelPage* po = io >= 0 ? &ours.pages[io] : nullptr;
        const PanelPage* pt = it >= 0 ? &theirs.pages[it] : nullptr;
        if (pb && po && pt) {
            merged.insert(key, MergePage(m, pb, *po, *pt));
        } else if (pb && po) {
            if (SamePage(*po, *pb) || !m.KeepChanged(QStringLiteral("page ") + key, QStringLiteral("(present)"),
                                                     QStringLiteral("changed"), QStringLiteral("(removed)")))
                continue;
            merged.insert(key, *po);
        } else if (pb && pt) {
            if (SamePage(*pt, *pb) || !m.KeepChanged(QStringLiteral("page ") + key, QStringLiteral("(present)"),
                                                     QStringLiteral("(removed)"), QStringLiteral("changed")))
                continue;
            merged.insert(key, *pt);
        } else if (po && pt) {
            merged.insert(key, *po);
            // Both sides added a page under this key. When ours' page is keyless, only ours' page
            // is kept; otherwise a different page from theirs gets a fresh key.
            if (!SamePage(*po, *pt) && !po->bKeyless) {
                PanelPage p = *pt;
                // With floor 0 and no numbered key of the same stem in use, "Main" becomes
                // "Main1".
                const QString fresh = NextFreeKey(key, usedPageKeys, 0);
                usedPageKeys.insert(fresh);
                p.strKey = fresh;
                if (PanelMember* km = p.members.Find(QStringLiteral("m_strPageKey"))) km->strText = fresh;
                result.notes.append(QStringLiteral("page %1 added in theirs is now page %2: ours added %1 too")
                                        .arg(key, fresh));
                renamedPages.append(p);
            }
        } else if (po) {
            merged.insert(key, *po);
        } else if (pt) {
            merged.insert(key, *pt);
        } else {
            continue; // removed on both sides
        }
        kept.append(key);
    }
    QSet<QString> shared;
    for (const QString& k : kb)
        if (ko.contains(k) && kt.contains(k) && kept.contains(k)) shared.insert(k);
    // Pages are ordered the same way as stacks; renamed pages follow all the others.
    const bool theirsFirst = ChooseOrder(m, QStringLiteral("page order"), kb, ko, kt, shared);
    const QStringList order = theirsFirst ? MergeOrder(kt, ko, kept) : MergeOrder(ko, kt, kept);
    for (const QString& k : order) result.image.pages.append(merged.value(k));
    for (const PanelPage& p : renamedPages) result.image.pages.append(p);
    // The page count the file states is that of the merged panel.
    if (PanelMember* count = result.image.options.Find(QStringLiteral("Count")))
        count->strText = QString::number(result.image.pages.size());
    return result;
}

QString PanelConflictText(const PanelConflict& c) {
    // Produces "where: base | ours | theirs" on one line.
    return c.strWhere + QStringLiteral(": ") + c.strBase + QStringLiteral(" | ") + c.strOurs + QStringLiteral(" | ") +
           c.strTheirs;
}

} // namespace qv
