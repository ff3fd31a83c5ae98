/*
 * Reads a scenario file into a Scenario, checking every key and value and collecting each fault
 * instead of stopping at the first. LoadScenario gets the root object from LoadJsonObjectFile,
 * checks the top-level keys and resolves the panel path against the file's folder. It then hands
 * each entry of "steps" to clsReader::Step, which finds the step's one action and checks that
 * action's own fields. clsReader files every fault through the JsonSource under a dotted path and
 * always carries on, so one pass reports all faults. Steps without a "name" get one from
 * DefaultName, and the load counts as good only when this call added no fault.
 */
#include "modScenario.h"
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace qv {

namespace {

// Upper bound for a "ticks" count and for a waitUntil "timeout", both counted in ticks.
constexpr qint32 kMaxTicks = 1000000;

// Keeps references to the source and the fault list, so it must not outlive either; LoadScenario
// makes one per file. Each check reports under a dotted path such as "steps[2].type.text" and
// returns false on a fault, leaving its out value untouched, so a later check can still run on the
// same object.
class clsReader {
public:
    clsReader(const JsonSource& src, QStringList& faults) : m_src(src), m_faults(faults) {}

    // The JsonSource turns path and reason into the entry that is added, since the source is what
    // can map a path to its place in the file.
    void Fault(const QString& path, const QString& reason) { m_faults.append(m_src.Fault(path, reason)); }

    // Every key of o must be one of known.
    void OnlyKeys(const QJsonObject& o, const QString& path, const QStringList& known) {
        // Each unknown key gets its own fault listing the allowed keys; the loop never stops
        // early.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!known.contains(it.key()))
                Fault(Join(path, it.key()), QStringLiteral("unknown key (expected one of: %1)").arg(known.join(QStringLiteral(", "))));
    }
    // The root's path is empty, so root keys stand alone: Join("", "name") gives "name", while
    // Join("steps[2]", "click") gives "steps[2].click".
    static QString Join(const QString& path, const QString& key) {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }

    // An absent optional key returns true and leaves out as it was, which is how defaults set
    // before the call survive. A key that is present must be a non-empty text even when optional.
    // An absent required key is a fault and returns false.
    bool String(const QJsonObject& o, const QString& path, const QString& key, QString& out, bool required) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required) Fault(Join(path, key), QStringLiteral("missing"));
            return !required;
        }
        if (!v.isString() || v.toString().isEmpty()) {
            Fault(Join(path, key), QStringLiteral("must be a non-empty text"));
            return false;
        }
        out = v.toString();
        return true;
    }

    bool Integer(const QJsonValue& v, const QString& path, qint64 lo, qint64 hi, qint32& out) {
        // isDouble is tested first, so only JSON numbers pass; the NaN default only covers other
        // values. JSON numbers arrive as doubles, so floor detects whole ones, and the bounds are
        // inclusive: with 1..0x7FFFFFFF, 3 passes while 2.5, 0 and 3e9 fail.
        const double d = v.toDouble(std::nan(""));
        if (!v.isDouble() || d != std::floor(d) || d < double(lo) || d > double(hi)) {
            Fault(path, QStringLiteral("must be a whole number from %1 to %2").arg(lo).arg(hi));
            return false;
        }
        out = qint32(d);
        return true;
    }

    // A reference needs exactly one slash with text on both sides: "main/ok" passes, while "ok",
    // "/ok", "main/" and "a/b/c" fail. A non-text value yields an empty string and fails as well.
    bool Control(const QJsonValue& v, const QString& path, QString& out) {
        const QString s = v.toString();
        const qsizetype slash = s.indexOf(QLatin1Char('/'));
        if (!v.isString() || slash <= 0 || slash == s.size() - 1 || s.indexOf(QLatin1Char('/'), slash + 1) >= 0) {
            Fault(path, QStringLiteral("must name a control as PAGE/CONTROL (page key or name, control key)"));
            return false;
        }
        out = s;
        return true;
    }

    // Only a text, a number or true/false can be a set or expected value; null, lists and objects
    // are faults, and an absent value is reported as missing.
    bool Scalar(const QJsonValue& v, const QString& path) {
        if (v.isString() || v.isDouble() || v.isBool()) return true;
        Fault(path, v.isUndefined() ? QStringLiteral("missing") : QStringLiteral("must be a text, a number or true/false"));
        return false;
    }

    // The kind is chosen by the first of "variable", "control" and "page" present, so an object
    // with both "variable" and "page" becomes a variable condition and "page" is then reported as
    // an unknown key. Checks go on after a fault, so one condition can report several.
    void Condition(const QJsonValue& v, const QString& path, ScenarioCondition& c) {
        if (!v.isObject()) {
            Fault(path, QStringLiteral("must be an object: {\"variable\", \"equals\"}, {\"control\", \"property\", \"equals\"} or {\"page\"}"));
            return;
        }
        const QJsonObject o = v.toObject();
        if (o.contains(QLatin1String("variable"))) {
            OnlyKeys(o, path, {QStringLiteral("variable"), QStringLiteral("equals")});
            c.eKind = ScenarioCondition::Kind::Variable;
            Integer(o.value(QLatin1String("variable")), Join(path, QStringLiteral("variable")), 1, 0x7FFFFFFF, c.lVariable);
            Scalar(o.value(QLatin1String("equals")), Join(path, QStringLiteral("equals")));
            // Stored even when Scalar reported a fault; such a fault fails the whole load, so the
            // value is never used.
            c.expected = o.value(QLatin1String("equals"));
        } else if (o.contains(QLatin1String("control"))) {
            OnlyKeys(o, path, {QStringLiteral("control"), QStringLiteral("property"), QStringLiteral("equals")});
            c.eKind = ScenarioCondition::Kind::Property;
            Control(o.value(QLatin1String("control")), Join(path, QStringLiteral("control")), c.strControl);
            String(o, path, QStringLiteral("property"), c.strProperty, true);
            Scalar(o.value(QLatin1String("equals")), Join(path, QStringLiteral("equals")));
            c.expected = o.value(QLatin1String("equals"));
        } else if (o.contains(QLatin1String("page"))) {
            OnlyKeys(o, path, {QStringLiteral("page")});
            c.eKind = ScenarioCondition::Kind::Page;
            String(o, path, QStringLiteral("page"), c.strPage, true);
        } else {
            Fault(path, QStringLiteral("names no variable, control or page"));
        }
    }

    // Path and line are set before any check, so even a step that faults still carries where it
    // sits in the file.
    void Step(const QJsonValue& v, const QString& path, const QString& folder, ScenarioStep& s) {
        s.strPath = path;
        s.lLine = m_src.LineOf(path);
        if (!v.isObject()) {
            Fault(path, QStringLiteral("a step is an object with one action"));
            return;
        }
        const QJsonObject o = v.toObject();
        // A position in this list is a StepKind value: the cast from indexOf turns the index into
        // the kind, so a new action must take the same place in both.
        static const QStringList actions{QStringLiteral("set"),   QStringLiteral("ticks"),   QStringLiteral("waitUntil"),
                                         QStringLiteral("click"), QStringLiteral("press"),   QStringLiteral("release"),
                                         QStringLiteral("type"),  QStringLiteral("choose"),  QStringLiteral("page"),
                                         QStringLiteral("assert"), QStringLiteral("screenshot")};
        QString action;
        // Keys that are not actions are skipped here and left to OnlyKeys; a second action, as in
        // {"click": …, "press": …}, is one fault and ends the step.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!actions.contains(it.key())) continue;
            if (!action.isEmpty()) {
                Fault(Join(path, it.key()), QStringLiteral("a step has one action (this one also has %1)").arg(action));
                return;
            }
            action = it.key();
        }
        if (action.isEmpty()) {
            Fault(path, QStringLiteral("no action (one of: %1)").arg(actions.join(QStringLiteral(", "))));
            return;
        }
        // Besides its action a step may hold only "name", and "timeout" as well for waitUntil.
        QStringList known{action, QStringLiteral("name")};
        if (action == QLatin1String("waitUntil")) known << QStringLiteral("timeout");
        OnlyKeys(o, path, known);
        String(o, path, QStringLiteral("name"), s.strName, false);
        const QString ap = Join(path, action);
        const QJsonValue a = o.value(action);
        s.eKind = StepKind(actions.indexOf(action));
        switch (s.eKind) {
        case StepKind::Set: {
            if (!a.isObject() || a.toObject().isEmpty()) {
                Fault(ap, QStringLiteral("must be an object of variable numbers and values: {\"1\": 42}"));
                break;
            }
            const QJsonObject vals = a.toObject();
            for (auto it = vals.begin(); it != vals.end(); ++it) {
                bool ok = false;
                const qint64 n = it.key().toLongLong(&ok);
                // The key must be the plain decimal form of a number from 1: "7" passes, while
                // "07", "+7", "0" and "x" fail because they don't parse or don't equal
                // QString::number of their value. A bad entry is skipped and the others are still
                // checked.
                if (!ok || n < 1 || n > 0x7FFFFFFF || it.key() != QString::number(n)) {
                    Fault(Join(ap, it.key()), QStringLiteral("a variable number from 1"));
                    continue;
                }
                if (Scalar(it.value(), Join(ap, it.key()))) s.setValues.append({qint32(n), it.value()});
            }
            break;
        }
        case StepKind::Ticks: Integer(a, ap, 1, kMaxTicks, s.lTicks); break;
        case StepKind::WaitUntil:
            Condition(a, ap, s.cond);
            // The 100-tick default is set before the optional "timeout" is read, and Integer
            // writes only a valid number, so an absent timeout keeps 100.
            s.lTicks = 100;
            if (o.contains(QLatin1String("timeout")))
                Integer(o.value(QLatin1String("timeout")), Join(path, QStringLiteral("timeout")), 1, kMaxTicks, s.lTicks);
            break;
        case StepKind::Click:
        case StepKind::Press:
        case StepKind::Release: Control(a, ap, s.strControl); break;
        case StepKind::Type: {
            if (!a.isObject()) {
                Fault(ap, QStringLiteral("must be an object: {\"control\", \"text\", \"enter\"}"));
                break;
            }
            const QJsonObject t = a.toObject();
            OnlyKeys(t, ap, {QStringLiteral("control"), QStringLiteral("text"), QStringLiteral("enter")});
            Control(t.value(QLatin1String("control")), Join(ap, QStringLiteral("control")), s.strControl);
            if (!t.value(QLatin1String("text")).isString()) Fault(Join(ap, QStringLiteral("text")), QStringLiteral("must be a text"));
            s.strText = t.value(QLatin1String("text")).toString();
            if (t.contains(QLatin1String("enter")) && !t.value(QLatin1String("enter")).isBool())
                Fault(Join(ap, QStringLiteral("enter")), QStringLiteral("must be true or false"));
            // An absent "enter" reads as false, so no Enter key follows the text.
            s.bEnter = t.value(QLatin1String("enter")).toBool();
            break;
        }
        case StepKind::Choose: {
            if (!a.isObject()) {
                Fault(ap, QStringLiteral("must be an object: {\"control\", \"item\"} or {\"control\", \"text\"}"));
                break;
            }
            const QJsonObject t = a.toObject();
            OnlyKeys(t, ap, {QStringLiteral("control"), QStringLiteral("item"), QStringLiteral("text")});
            Control(t.value(QLatin1String("control")), Join(ap, QStringLiteral("control")), s.strControl);
            const bool byItem = t.contains(QLatin1String("item")), byText = t.contains(QLatin1String("text"));
            // Exactly one of "item" (counted from 0) and "text" must be present; having both or
            // neither is a single fault.
            if (byItem == byText) Fault(ap, QStringLiteral("names the item by \"item\" (from 0) or by \"text\", one of them"));
            else if (byItem) Integer(t.value(QLatin1String("item")), Join(ap, QStringLiteral("item")), 0, 0x7FFFFFFF, s.lItem);
            else String(t, ap, QStringLiteral("text"), s.strText, true);
            break;
        }
        case StepKind::Page:
            if (!a.isString() || a.toString().isEmpty()) Fault(ap, QStringLiteral("must name a page (key or name)"));
            s.strPage = a.toString();
            break;
        case StepKind::Assert: Condition(a, ap, s.cond); break;
        case StepKind::Screenshot: {
            if (!a.isObject()) {
                Fault(ap, QStringLiteral("must be an object with a \"baseline\""));
                break;
            }
            const QJsonObject t = a.toObject();
            OnlyKeys(t, ap, {QStringLiteral("baseline"), QStringLiteral("control"), QStringLiteral("tolerance"),
                             QStringLiteral("maxDiffering"), QStringLiteral("masks")});
            QString baseline;
            // The baseline is resolved against the scenario file's folder and cleaned, so
            // "../shots/a.png" in a file under /s/x gives /s/shots/a.png; an absolute path is kept
            // as it is.
            if (String(t, ap, QStringLiteral("baseline"), baseline, true) && !baseline.isEmpty()) {
                if (!baseline.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
                    Fault(Join(ap, QStringLiteral("baseline")), QStringLiteral("must be a .png file"));
                s.strBaseline = QDir::cleanPath(QDir(folder).absoluteFilePath(baseline));
            }
            if (t.contains(QLatin1String("control")))
                Control(t.value(QLatin1String("control")), Join(ap, QStringLiteral("control")), s.strControl);
            if (t.contains(QLatin1String("tolerance")))
                Integer(t.value(QLatin1String("tolerance")), Join(ap, QStringLiteral("tolerance")), 0, 255, s.lTolerance);
            if (t.contains(QLatin1String("maxDiffering"))) {
                const QJsonValue m = t.value(QLatin1String("maxDiffering"));
                // A share of the compared pixels, from 0 to 1; for example 0.01 allows one pixel
                // in a hundred to differ.
                if (!m.isDouble() || m.toDouble() < 0 || m.toDouble() > 1)
                    Fault(Join(ap, QStringLiteral("maxDiffering")), QStringLiteral("must be a share from 0 to 1"));
                s.dMaxShare = m.toDouble();
            }
            const QJsonValue masks = t.value(QLatin1String("masks"));
            // Leaving "masks" out is allowed; a value that is not a list is a fault, and toArray
            // then gives an empty list, so the loop below does not run.
            if (!masks.isUndefined() && !masks.isArray())
                Fault(Join(ap, QStringLiteral("masks")), QStringLiteral("must be a list of {x, y, width, height}"));
            const QJsonArray ma = masks.toArray();
            for (qsizetype i = 0; i < ma.size(); ++i) {
                const QString mp = Join(ap, QStringLiteral("masks")) + QStringLiteral("[%1]").arg(i);
                if (!ma[i].isObject()) {
                    Fault(mp, QStringLiteral("must be {x, y, width, height} in pixels"));
                    continue;
                }
                const QJsonObject r = ma[i].toObject();
                OnlyKeys(r, mp, {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height")});
                qint32 x = 0, y = 0, w = 0, h = 0;
                // The bitwise "&" evaluates all four checks, so each bad field gets its own fault;
                // the rectangle is kept only when all four are valid. Width and height start at 1,
                // so a kept mask is never empty.
                const bool ok = Integer(r.value(QLatin1String("x")), Join(mp, QStringLiteral("x")), 0, 100000, x) &
                                Integer(r.value(QLatin1String("y")), Join(mp, QStringLiteral("y")), 0, 100000, y) &
                                Integer(r.value(QLatin1String("width")), Join(mp, QStringLiteral("width")), 1, 100000, w) &
                                Integer(r.value(QLatin1String("height")), Join(mp, QStringLiteral("height")), 1, 100000, h);
                if (ok) s.masks.append(QRect(x, y, w, h));
            }
            break;
        }
        }
    }

private:
    const JsonSource& m_src;
    QStringList& m_faults;
};

// Builds a readable name from the step's own content for steps without "name": {"set": {"1": 42}}
// becomes "set 1=42", a waitUntil on variable 3 equal to 5 becomes "wait until variable 3 = 5",
// and a whole-page screenshot against a.png becomes "screenshot of the page vs a.png".
QString DefaultName(const ScenarioStep& s) {
    switch (s.eKind) {
    case StepKind::Set: {
        QStringList parts;
        for (const auto& p : s.setValues) parts << QStringLiteral("%1=%2").arg(p.first).arg(p.second.toVariant().toString());
        return QStringLiteral("set ") + parts.join(QLatin1Char(' '));
    }
    case StepKind::Ticks: return QStringLiteral("ticks %1").arg(s.lTicks);
    case StepKind::WaitUntil:
    case StepKind::Assert: {
        const QString verb = s.eKind == StepKind::Assert ? QStringLiteral("assert ") : QStringLiteral("wait until ");
        const QString value = s.cond.expected.toVariant().toString();
        switch (s.cond.eKind) {
        case ScenarioCondition::Kind::Variable: return verb + QStringLiteral("variable %1 = %2").arg(s.cond.lVariable).arg(value);
        case ScenarioCondition::Kind::Property: return verb + s.cond.strControl + QLatin1Char('.') + s.cond.strProperty + QStringLiteral(" = ") + value;
        case ScenarioCondition::Kind::Page: return verb + QStringLiteral("page ") + s.cond.strPage + QStringLiteral(" shown");
        }
        // Reached only when the condition's kind matches none of the cases above; the name is then
        // the verb alone.
        return verb;
    }
    case StepKind::Click: return QStringLiteral("click ") + s.strControl;
    case StepKind::Press: return QStringLiteral("press ") + s.strControl;
    case StepKind::Release: return QStringLiteral("release ") + s.strControl;
    case StepKind::Type: return QStringLiteral("type into ") + s.strControl;
    case StepKind::Choose: return QStringLiteral("choose in ") + s.strControl;
    case StepKind::Page: return QStringLiteral("page ") + s.strPage;
    case StepKind::Screenshot:
        return QStringLiteral("screenshot ") + (s.strControl.isEmpty() ? QStringLiteral("of the page") : s.strControl) +
               QStringLiteral(" vs ") + QFileInfo(s.strBaseline).fileName();
    }
    return QString();
}

} // namespace

// Success is judged by faults added in this call, counted from before, since the list may already
// hold entries when it is passed in.
bool LoadScenario(const QString& path, Scenario& out, QStringList& faults) {
    const qsizetype before = faults.size();
    // Resetting first keeps a failed load from leaving values of an earlier scenario in out.
    out = Scenario();
    out.strFile = path;
    QJsonObject root;
    // A file that cannot be read as a JSON object, or that exceeds kMaxScenarioBytes, stops here,
    // since every further check needs the root object.
    if (!LoadJsonObjectFile(path, kMaxScenarioBytes, root, out.source, faults)) return false;
    clsReader r(out.source, faults);
    r.OnlyKeys(root, QString(), {QStringLiteral("name"), QStringLiteral("panel"), QStringLiteral("store"), QStringLiteral("steps")});
    const QString folder = QFileInfo(path).absolutePath();
    r.String(root, QString(), QStringLiteral("name"), out.strName, false);
    // completeBaseName drops only the last suffix: "login.flow.json" gives "login.flow".
    if (out.strName.isEmpty()) out.strName = QFileInfo(path).completeBaseName();
    QString panel;
    if (r.String(root, QString(), QStringLiteral("panel"), panel, true) && !panel.isEmpty())
        out.strPanel = QDir::cleanPath(QDir(folder).absoluteFilePath(panel));
    // Default store, kept unless "store" is present as a non-empty text.
    out.strStore = QStringLiteral("memory:");
    r.String(root, QString(), QStringLiteral("store"), out.strStore, false);
    const QJsonValue steps = root.value(QLatin1String("steps"));
    // A missing list and an empty one are both faults under the path "steps", so a scenario always
    // has at least one step.
    if (!steps.isArray() || steps.toArray().isEmpty()) {
        r.Fault(QStringLiteral("steps"), steps.isUndefined() ? QStringLiteral("missing") : QStringLiteral("must be a non-empty list of steps"));
    } else {
        const QJsonArray arr = steps.toArray();
        for (qsizetype i = 0; i < arr.size(); ++i) {
            ScenarioStep s;
            // Each step's path is "steps[i]", which is used both for its faults and to look up its
            // line.
            r.Step(arr[i], QStringLiteral("steps[%1]").arg(i), folder, s);
            // Named only after reading, so DefaultName sees the step's parsed values.
            if (s.strName.isEmpty()) s.strName = DefaultName(s);
            out.steps.append(s);
        }
    }
    return faults.size() == before;
}

} // namespace qv
