/*
 * Turns one JSON alarm map into a clsAlarmMap holding AlarmConfig records, or into a list of
 * faults. Load reads a file and Parse takes text already in memory. Each runs a clsAlarmMapReader
 * over the parsed document: the reader walks the root and every alarm, checks each key through the
 * clsJsonMap helpers, then cross-checks state elements against watched elements. Faults are
 * recorded on the loader rather than stopping the walk, so one pass reports them all. If any fault
 * is recorded, the alarm list is cleared, so a map is either whole or empty. CheckElements runs
 * separately because it needs the store's last element index.
 */
#include "alarms/clsAlarmMap.h"
#include "runtime/IVarStore.h"
#include "service/clsJsonMap.h"
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

namespace qv {


// Walks the parsed document once and fills the map; every fault goes to the loader.
class clsAlarmMapReader {
public:
    // Holds references only, so the map and the loader must outlive the reader; in Load and Parse
    // all three are locals of the same call.
    clsAlarmMapReader(clsAlarmMap& map, clsJsonMap& json) : m_map(map), m_json(json) {}

    // Rejects a non-object root before anything else. Otherwise it reads cycle_ms as a whole
    // number from 10 to 10000 (kDefaultCycleMs when absent) and passes each alarm to ReadAlarm
    // with the path clsJsonMap::Index builds from "alarms" and its position.
    void Read() {
        const QString c = QStringLiteral("comment");
        if (!m_json.Document().isObject()) {
            m_json.Fail(QString(), QStringLiteral("the map must be a JSON object"));
            return;
        }
        const QJsonObject root = m_json.Document().object();
        m_json.Keys(root, QString(), {c, QStringLiteral("cycle_ms"), QStringLiteral("alarms")});
        m_map.m_lCycleMs = static_cast<int>(*m_json.Int(root, QString(), QStringLiteral("cycle_ms"), 10, 10000,
                                                        clsAlarmMap::kDefaultCycleMs));
        const QJsonValue alarms = root.value(QStringLiteral("alarms"));
        // A missing key is reported against the root path; a wrong type or an empty list is
        // reported against "alarms". Either way no alarm is read, so CrossCheck later finds
        // nothing to compare.
        if (!alarms.isArray() || alarms.toArray().isEmpty()) {
            m_json.Fail(alarms.isUndefined() ? QString() : QStringLiteral("alarms"),
                        alarms.isUndefined() ? QStringLiteral("\"alarms\" is missing")
                                             : QStringLiteral("\"alarms\" must be a list of at least one alarm"));
            return;
        }
        const QJsonArray list = alarms.toArray();
        for (int k = 0; k < list.size(); ++k) ReadAlarm(list[k], clsJsonMap::Index(QStringLiteral("alarms"), k));
    }

private:
    // Appends the AlarmConfig even when some of its fields had faults. Load and Parse clear the
    // whole list whenever any fault was recorded, so a partly read alarm never leaves the map.
    void ReadAlarm(const QJsonValue& v, const QString& path) {
        if (!v.isObject()) {
            m_json.Fail(path, QStringLiteral("an alarm must be a JSON object"));
            return;
        }
        const QJsonObject o = v.toObject();
        static const QStringList kKeys{QStringLiteral("comment"), QStringLiteral("id"), QStringLiteral("element"),
                                       QStringLiteral("index"), QStringLiteral("condition"), QStringLiteral("limit"),
                                       QStringLiteral("deadband"), QStringLiteral("value"),
                                       QStringLiteral("on_delay_ms"), QStringLiteral("off_delay_ms"),
                                       QStringLiteral("priority"), QStringLiteral("message"), QStringLiteral("area"),
                                       QStringLiteral("group"), QStringLiteral("latched"),
                                       QStringLiteral("state_element")};
        m_json.Keys(o, path, kKeys);
        AlarmConfig a;
        // The line is fixed before any field is read, so later duplicate-id and state-element
        // faults can name the line of the alarm that claimed the value first.
        a.lLine = m_json.LineOf(path);
        a.strId = m_json.Text(o, path, QStringLiteral("id"), true);
        static const QRegularExpression kId(QStringLiteral("^[A-Za-z0-9_.:-]{1,64}$"));
        if (!a.strId.isEmpty()) {
            if (!kId.match(a.strId).hasMatch())
                m_json.Fail(clsJsonMap::Join(path, QStringLiteral("id")),
                            QStringLiteral("an id is 1 to 64 letters, digits and _ . : -"));
            else if (m_ids.contains(a.strId))
                m_json.Fail(clsJsonMap::Join(path, QStringLiteral("id")),
                            QStringLiteral("\"%1\" is the id of the alarm at line %2 already").arg(a.strId).arg(m_ids.value(a.strId)));
            else
                m_ids.insert(a.strId, a.lLine);
        }
        // No default (std::nullopt) makes element required, in the range 0 to kMaxVarIndex.
        a.lElement = static_cast<qint32>(*m_json.Int(o, path, QStringLiteral("element"), 0, kMaxVarIndex, std::nullopt));
        // -1 when absent means the whole element value is judged. Otherwise 0 to 65535 selects one
        // item of an array value (see clsAlarmServer::Judge).
        a.lArrayIndex = static_cast<int>(*m_json.Int(o, path, QStringLiteral("index"), 0, 65535, -1));
        static const QStringList kKinds{QStringLiteral("high"), QStringLiteral("low"), QStringLiteral("equals"),
                                        QStringLiteral("not_equals"), QStringLiteral("true"), QStringLiteral("false")};
        // Choice returns a position in kKinds, and the cast relies on that list following
        // AlarmConditionKind's order. A default of -1 makes condition required.
        a.eKind = static_cast<AlarmConditionKind>(m_json.Choice(o, path, QStringLiteral("condition"), kKinds, -1));
        // What belongs to the condition is checked only for a condition that was understood.
        const QJsonValue kind = o.value(QStringLiteral("condition"));
        // eKind cannot tell a failed condition apart from a good one, because a failed Choice
        // still yields some kind. known checks the raw value instead, so a misspelled condition
        // does not also produce limit or value faults.
        const bool known = kind.isString() && kKinds.contains(kind.toString());
        const bool limited = known && (a.eKind == AlarmConditionKind::High || a.eKind == AlarmConditionKind::Low);
        const bool compared = known && (a.eKind == AlarmConditionKind::Equals || a.eKind == AlarmConditionKind::NotEquals);
        auto notFor = [&](const QString& key, const QString& what) {
            if (o.contains(key))
                m_json.Fail(clsJsonMap::Join(path, key), QStringLiteral("\"%1\" belongs to %2 conditions only").arg(key, what));
        };
        // For high and low, a missing limit is reported on the alarm itself, and deadband defaults
        // to 0 and must not be negative.
        if (limited) {
            if (!o.contains(QStringLiteral("limit"))) m_json.Fail(path, QStringLiteral("\"limit\" is missing"));
            a.dLimit = m_json.Real(o, path, QStringLiteral("limit"), 0.0);
            a.dDeadband = m_json.Real(o, path, QStringLiteral("deadband"), 0.0);
            if (a.dDeadband < 0)
                m_json.Fail(clsJsonMap::Join(path, QStringLiteral("deadband")), QStringLiteral("\"deadband\" must not be negative"));
        } else if (known) {
            // For the other understood kinds, limit and deadband are faults rather than silently
            // ignored.
            notFor(QStringLiteral("limit"), QStringLiteral("high and low"));
            notFor(QStringLiteral("deadband"), QStringLiteral("high and low"));
        }
        if (compared) {
            const QJsonValue cv = o.value(QStringLiteral("value"));
            // The compare value keeps its JSON type: a number is stored as a double and a text as
            // a QString. This is what lets equals compare numbers as numbers and texts as texts.
            if (cv.isDouble()) a.vCompare = cv.toDouble();
            else if (cv.isString()) a.vCompare = cv.toString();
            else if (cv.isUndefined()) m_json.Fail(path, QStringLiteral("\"value\" is missing"));
            else m_json.Fail(clsJsonMap::Join(path, QStringLiteral("value")), QStringLiteral("\"value\" must be a number or a text"));
        } else if (known) {
            notFor(QStringLiteral("value"), QStringLiteral("equals and not_equals"));
        }
        // Both delays are capped at one day, 86400000 ms.
        constexpr qint64 kDay = 24LL * 3600 * 1000;
        a.llOnDelayMs = *m_json.Int(o, path, QStringLiteral("on_delay_ms"), 0, kDay, 0);
        a.llOffDelayMs = *m_json.Int(o, path, QStringLiteral("off_delay_ms"), 0, kDay, 0);
        // priority is required and must be 1 to 4.
        a.lPriority = static_cast<int>(*m_json.Int(o, path, QStringLiteral("priority"), 1, 4, std::nullopt));
        ReadMessage(o, path, a);
        a.strArea = m_json.Text(o, path, QStringLiteral("area"), false);
        a.strGroup = m_json.Text(o, path, QStringLiteral("group"), false);
        a.bLatched = m_json.Bool(o, path, QStringLiteral("latched"), false);
        if (o.contains(QStringLiteral("state_element"))) {
            const qint32 e = static_cast<qint32>(*m_json.Int(o, path, QStringLiteral("state_element"), 0, kMaxVarIndex, -1));
            // The -1 default is skipped here, so a state_element that failed its check sets no
            // state element.
            if (e >= 0) {
                a.stateElement = e;
                const QString sp = clsJsonMap::Join(path, QStringLiteral("state_element"));
                // Two alarms sharing one state element would overwrite each other's state code, so
                // the second one is a fault naming the first alarm's line. The path is stored
                // because CrossCheck only has the element number.
                if (m_stateElements.contains(e)) {
                    m_json.Fail(sp, QStringLiteral("element %1 is the state element of the alarm at line %2 already")
                                        .arg(e).arg(m_stateElements.value(e)));
                } else {
                    m_stateElements.insert(e, a.lLine);
                    m_statePaths.insert(e, sp);
                }
            }
        }
        // Only the first alarm watching an element is remembered, so a CrossCheck fault names that
        // alarm's line.
        if (!m_watched.contains(a.lElement)) m_watched.insert(a.lElement, a.lLine);
        m_map.m_alarms.append(a);
    }

    // en and ja are both required non-empty texts. A missing message is reported on the alarm; a
    // message that is not an object is reported on the message path.
    void ReadMessage(const QJsonObject& o, const QString& path, AlarmConfig& a) {
        const QString mp = clsJsonMap::Join(path, QStringLiteral("message"));
        const QJsonValue m = o.value(QStringLiteral("message"));
        if (m.isUndefined()) {
            m_json.Fail(path, QStringLiteral("\"message\" is missing"));
            return;
        }
        if (!m.isObject()) {
            m_json.Fail(mp, QStringLiteral("\"message\" must be an object with \"en\" and \"ja\" texts"));
            return;
        }
        const QJsonObject mo = m.toObject();
        m_json.Keys(mo, mp, {QStringLiteral("comment"), QStringLiteral("en"), QStringLiteral("ja")});
        a.strMessageEn = m_json.Text(mo, mp, QStringLiteral("en"), true);
        a.strMessageJa = m_json.Text(mo, mp, QStringLiteral("ja"), true);
        // Each text over 500 QString characters adds its own fault against the message path, so
        // both may be reported.
        for (const QString* t : {&a.strMessageEn, &a.strMessageJa})
            if (t->size() > 500) m_json.Fail(mp, QStringLiteral("a message is at most 500 characters"));
    }

public:
    // A state element the server writes must not be an element an alarm watches.
    void CrossCheck() {
        for (auto it = m_stateElements.cbegin(); it != m_stateElements.cend(); ++it)
            if (m_watched.contains(it.key()))
                m_json.Fail(m_statePaths.value(it.key()),
                            QStringLiteral("element %1 is watched by the alarm at line %2; the server would judge its own writes")
                                .arg(it.key()).arg(m_watched.value(it.key())));
    }

private:
    clsAlarmMap& m_map;
    clsJsonMap& m_json;
    QHash<QString, int> m_ids;
    QHash<qint32, int> m_stateElements;
    QHash<qint32, QString> m_statePaths;
    QHash<qint32, int> m_watched;
};

// Read and CrossCheck run only when Load succeeds. Otherwise the summary holds only what the
// loader recorded. Any fault at all empties the alarm list.
clsAlarmMap clsAlarmMap::Load(const QString& fileName) {
    clsAlarmMap map;
    map.m_strFileName = fileName;
    clsJsonMap json(fileName);
    if (json.Load(kMaxBytes)) {
        clsAlarmMapReader reader(map, json);
        reader.Read();
        reader.CrossCheck();
    }
    map.m_errors = json.Summary();
    if (!map.m_errors.isEmpty()) map.m_alarms.clear();
    return map;
}

// Works like Load but for text already in memory; fileName only labels the faults.
clsAlarmMap clsAlarmMap::Parse(const QByteArray& text, const QString& fileName) {
    clsAlarmMap map;
    map.m_strFileName = fileName;
    clsJsonMap json(fileName);
    if (json.Parse(text)) {
        clsAlarmMapReader reader(map, json);
        reader.Read();
        reader.CrossCheck();
    }
    map.m_errors = json.Summary();
    if (!map.m_errors.isEmpty()) map.m_alarms.clear();
    return map;
}

// Produces one line per element beyond maxIndex, in the same FILE:LINE form as Errors(). An alarm
// can add two lines, one for its element and one for its state element. An empty list means every
// element fits the store.
QStringList clsAlarmMap::CheckElements(qint32 maxIndex) const {
    QStringList out;
    for (const AlarmConfig& a : m_alarms) {
        if (a.lElement > maxIndex)
            out << QStringLiteral("%1:%2: alarm \"%3\": element %4 is beyond the store's last element %5")
                       .arg(m_strFileName).arg(a.lLine).arg(a.strId).arg(a.lElement).arg(maxIndex);
        if (a.stateElement && *a.stateElement > maxIndex)
            out << QStringLiteral("%1:%2: alarm \"%3\": state element %4 is beyond the store's last element %5")
                       .arg(m_strFileName).arg(a.lLine).arg(a.strId).arg(*a.stateElement).arg(maxIndex);
    }
    return out;
}

} // namespace qv
