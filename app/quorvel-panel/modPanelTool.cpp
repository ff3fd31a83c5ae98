/*
 * Reports on a panel loaded without a display: the variable bindings in its property texts, stored
 * values the designer's validation refuses, changes the loader made, pictures in newer formats,
 * and output variables with more than one writer. Each walk visits pages by position from 1, skips
 * empty entries, and uses ForEachControl and ForEachScalarText so results follow document order.
 * CheckPanelValues installs a message answerer on the shared message service while it runs and
 * removes it before returning. SharedOutputWarnings works on the list CollectBindings produces.
 */
#include "modPanelTool.h"
#include "model/clsCtrlBase.h"
#include "model/clsPages.h"
#include "model/modModelWalk.h"
#include "model/modModels.h"
#include "model/modNotation.h"
#include "persistence/clsPanelFile.h"
#include "persistence/modPicLib.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include "platform/modVariant.h"
#include <QHash>
#include <QMap>
#include <QRegularExpression>

namespace qv {

namespace {

// Adds one PanelBinding for each scalar text of obj that ParseVarsProperty accepts; texts that do
// not parse add nothing. The direction is taken from the raw text, two characters past where the
// separator starts, not from the parsed dir.
void AddBindingsOf(clsObject& obj, qint32 lPage, const QString& pageName, const QString& control,
                   QList<PanelBinding>& out) {
    ForEachScalarText(obj, [&](const clsMemberInfo& m, const QString& text) {
        QString value;
        qint32 dir = -1, number = 0;
        if (!ParseVarsProperty(text, value, dir, number)) return;
        // The character as written: the first one after the first separator.
        const qsizetype at = text.indexOf(VarsSeparator());
        PanelBinding b;
        b.lPage = lPage;
        b.strPageName = pageName;
        b.strControl = control;
        b.strProperty = m.strName;
        b.strDirection = text.mid(at + 2, 1);
        b.lVariable = number;
        b.strValue = value;
        out.append(b);
    });
}

} // namespace

// A page's own bindings follow those of its controls, and each binding carries the page's 1-based
// position even when earlier entries are empty and skipped.
QList<PanelBinding> CollectBindings(clsPages& pages) {
    const clsStoredReadScope stored;
    QList<PanelBinding> out;
    for (qint32 p = 1; p <= pages.Count(); ++p) {
        const PageRef page = pages.Item(p);
        if (!page) continue;
        const QString pageName = page->Name();
        ForEachControl(*page, [&](qint32, clsCtrlBase& model) {
            AddBindingsOf(model, p, pageName, model.m_strKey, out);
        });
        AddBindingsOf(*page, p, pageName, QString(), out);
    }
    return out;
}

// Each stored value is turned into text and passed back through the object's CheckPropertyValue; a
// false result or an exception becomes a refusal whose message is the last prompt raised, the
// exception text, or "refused" when neither exists.
QList<PanelRefusal> CheckPanelValues(clsPages& pages) {
    const clsStoredReadScope stored;
    clsMessageService& service = clsMessageService::Instance();
    QString lastPrompt;
    // Answering OK lets validation go on without a window; lastPrompt keeps only the latest
    // prompt, and check clears it first so a refusal never carries an earlier property's message.
    service.SetMessageAnswerer([&lastPrompt](const MessageRequest& r) {
        lastPrompt = r.strPrompt;
        return int(MsgBox::OK);
    });
    QList<PanelRefusal> out;
    auto check = [&](auto& target, qint32 p, const QString& control, const QString& name, const QString& text) {
        lastPrompt.clear();
        bool ok = true;
        try {
            ok = target.CheckPropertyValue(name, QVariant(text));
        } catch (const std::exception& e) {
            ok = false;
            lastPrompt = QString::fromUtf8(e.what());
        }
        if (ok) return;
        PanelRefusal r;
        r.lPage = p;
        r.strControl = control;
        r.strProperty = name;
        r.strMessage = lastPrompt.isEmpty() ? QStringLiteral("refused") : lastPrompt;
        out.append(r);
    };
    for (qint32 p = 1; p <= pages.Count(); ++p) {
        const PageRef page = pages.Item(p);
        if (!page) continue;
        ForEachControl(*page, [&](qint32 kind, clsCtrlBase& model) {
            // A new model of the same kind gives each property's default; a value whose text
            // equals that default is skipped, so untouched properties never yield refusals. When
            // the default cannot be read or turned into text, the value is checked anyway.
            const CtrlRef fresh = CreateModelOfKind(kind);
            for (const QString& name : model.PropertyNames()) {
                if ((kind == 11 || kind == 14) && name == QLatin1String("Height")) continue;
                QVariant v;
                // Properties that cannot be read, or whose value CStr cannot turn into text, are
                // skipped rather than reported.
                if (!GetPropertyByName(&model, name, v)) continue;
                QString text;
                try {
                    text = CStr(v);
                } catch (const std::exception&) {
                    continue;
                }
                QVariant d;
                if (fresh && GetPropertyByName(fresh.get(), name, d)) {
                    try {
                        if (CStr(d) == text) continue;
                    } catch (const std::exception&) {
                    }
                }
                check(model, p, model.m_strKey, name, text);
            }
        });
        // The page itself is checked only for Name, BackColor and Locked, with Locked given as the
        // text SwitchText makes of its flag.
        check(*page, p, QString(), QStringLiteral("Name"), page->Name());
        check(*page, p, QString(), QStringLiteral("BackColor"), page->BackColor());
        check(*page, p, QString(), QStringLiteral("Locked"), SwitchText(page->Locked()));
    }
    service.SetMessageAnswerer({});
    return out;
}

// Maps every page and control object to its position and key, then places each change by the
// object it names. A change whose object has expired or is not in pages gets page 0 and an empty
// control; the message is the stored text in quotes followed by strWhat.
QList<PanelRefusal> LoadChangeRefusals(clsPages& pages, const QList<PanelLoadChange>& changes) {
    QHash<const clsObject*, QPair<qint32, QString>> where;
    for (qint32 p = 1; p <= pages.Count(); ++p) {
        const PageRef page = pages.Item(p);
        if (!page) continue;
        where.insert(page.get(), {p, QString()});
        ForEachControl(*page, [&](qint32, clsCtrlBase& model) { where.insert(&model, {p, model.m_strKey}); });
    }
    QList<PanelRefusal> out;
    for (const PanelLoadChange& c : changes) {
        const ObjectRef obj = c.wpObject.lock();
        const auto place = where.value(obj.get(), {0, QString()});
        PanelRefusal r;
        r.lPage = place.first;
        r.strControl = place.second;
        r.strProperty = c.strProperty;
        r.strMessage = QStringLiteral("\"%1\" %2").arg(c.strText, c.strWhat);
        out.append(r);
    }
    return out;
}

// Only properties whose name contains "Picture" are searched, and every name in such a text that
// PictureNeedsNewerReader flags adds one line.
QStringList PictureFormatWarnings(clsPages& pages) {
    const clsStoredReadScope stored;
    QStringList out;
    // A name is what stands between separators of a picture text ("a.png",
    // "1:a.png,2:b.bmp;#+3"): whatever ends in a newer type's extension.
    static const QRegularExpression name(QStringLiteral("[^\\s,;:|#\"]+"));
    for (qint32 p = 1; p <= pages.Count(); ++p) {
        const PageRef page = pages.Item(p);
        if (!page) continue;
        ForEachControl(*page, [&](qint32, clsCtrlBase& model) {
            ForEachScalarText(model, [&](const clsMemberInfo& m, const QString& text) {
                if (!m.strName.contains(QLatin1String("Picture"))) return;
                // Each match is tested on its own: "1:a.png,2:b.bmp;#+3" yields 1, a.png, 2, b.bmp
                // and +3.
                for (auto it = name.globalMatch(text); it.hasNext();) {
                    const QString file = it.next().captured(0);
                    if (!PictureNeedsNewerReader(file)) continue;
                    out.append(QStringLiteral("page %1 %2 %3 uses \"%4\": a reader of this panel must know PNG "
                                              "and JPEG (.jpeg) pictures")
                                   .arg(p)
                                   .arg(model.m_strKey, m.strName, file));
                }
            });
        });
    }
    return out;
}

// Groups, by variable, the places of bindings whose direction is "-" or "*", and reports only
// variables with two or more. QMap puts the lines in ascending variable order, and places stay in
// binding order, e.g. "variable 12 is written by page 2 K1 Value, page 3 K2 Text".
QStringList SharedOutputWarnings(const QList<PanelBinding>& bindings) {
    QMap<qint32, QStringList> writers;
    for (const PanelBinding& b : bindings) {
        if (b.strDirection != QLatin1String("-") && b.strDirection != QLatin1String("*")) continue;
        writers[b.lVariable].append(QStringLiteral("page %1 %2 %3")
                                        .arg(b.lPage)
                                        .arg(b.strControl.isEmpty() ? QStringLiteral("(page)") : b.strControl,
                                             b.strProperty));
    }
    QStringList out;
    for (auto it = writers.cbegin(); it != writers.cend(); ++it) {
        if (it.value().size() < 2) continue;
        out.append(QStringLiteral("variable %1 is written by %2").arg(it.key()).arg(it.value().join(QStringLiteral(", "))));
    }
    return out;
}

} // namespace qv
