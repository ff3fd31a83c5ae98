/*
 * Turns a running alarm server's engine and counters into the JSON status object handed to
 * clsServiceStatus, and turns the object read back from it into the tab-separated text that
 * --status prints. Write counts the alarms in each state key and how many are unacknowledged.
 * Describe reads the object back, including keys that Write does not set, and returns false only
 * when no server holds the map.
 */
#include "clsAlarmStatusFile.h"
#include "alarms/clsAlarmServer.h"
#include "alarms/modAlarmRequests.h"
#include <QJsonObject>
#include <QStringList>

namespace qv {

clsAlarmStatusFile::clsAlarmStatusFile(const QString& mapFile, const QString& folder)
    : m_status(QStringLiteral("quorvel-alarms"), mapFile, folder) {}

void clsAlarmStatusFile::Write(const clsAlarmServer& server, const QString& store, const QString& journal,
                               qint64 cycles) {
    const clsAlarmEngine& e = server.Engine();
    // Maps each state key to how many alarms are in it. A key not seen yet reads as 0 through
    // value().toInt(), so the first alarm in a state sets its count to 1. Example: alarms keyed A,
    // A, B give {A: 2, B: 1}.
    QJsonObject states;
    int unacked = 0;
    for (int i = 0; i < e.Count(); ++i) {
        const QString key = AlarmStateKey(e.State(i));
        states[key] = states.value(key).toInt() + 1;
        if (IsUnacknowledged(e.State(i))) ++unacked;
    }
    // The counts are taken fresh on every Write. cycles is the caller's count of engine passes,
    // not a figure read from the engine.
    m_status.Write(QJsonObject{{QStringLiteral("store"), store},
                               {QStringLiteral("store_ok"), server.StoreOk()},
                               {QStringLiteral("journal"), journal},
                               {QStringLiteral("sequence"), server.Sequence()},
                               {QStringLiteral("cycles"), cycles},
                               {QStringLiteral("alarms"), e.Count()},
                               {QStringLiteral("unacknowledged"), unacked},
                               {QStringLiteral("states"), states}});
}

bool clsAlarmStatusFile::Describe(QString& text) const {
    QJsonObject o;
    // A failed read means no server holds the map. text is overwritten with a message naming the
    // map, so whatever Read left in it is never shown.
    if (!m_status.Read(o, text)) {
        text = QStringLiteral("no alarm server runs for %1").arg(m_status.Map());
        return false;
    }
    // A successful read of an empty object means a server holds the map but has written nothing
    // yet. That still counts as running, so the result is true.
    if (o.isEmpty()) {
        text = QStringLiteral("an alarm server runs for %1 but has not reported yet").arg(m_status.Map());
        return true;
    }
    QStringList lines;
    // An absent key prints as empty text or 0, because QJsonValue converts a missing value to
    // those defaults.
    lines << QStringLiteral("map\t%1").arg(o.value(QStringLiteral("map")).toString())
          << QStringLiteral("process\t%1 since %2").arg(o.value(QStringLiteral("pid")).toInteger())
                 .arg(AlarmTimeText(o.value(QStringLiteral("started_ms")).toInteger()))
          << QStringLiteral("store\t%1 (%2)").arg(o.value(QStringLiteral("store")).toString(),
                 o.value(QStringLiteral("store_ok")).toBool() ? QStringLiteral("ok") : QStringLiteral("cannot be read"))
          << QStringLiteral("journal\t%1, event %2").arg(o.value(QStringLiteral("journal")).toString())
                 .arg(o.value(QStringLiteral("sequence")).toInteger())
          << QStringLiteral("cycles\t%1, last report %2").arg(o.value(QStringLiteral("cycles")).toInteger())
                 .arg(AlarmTimeText(o.value(QStringLiteral("updated_ms")).toInteger()))
          << QStringLiteral("alarms\t%1, %2 unacknowledged").arg(o.value(QStringLiteral("alarms")).toInt())
                 .arg(o.value(QStringLiteral("unacknowledged")).toInt());
    // One indented line per state key with its count, in the object's key order. A missing or
    // non-object states value prints no lines.
    const QJsonObject states = o.value(QStringLiteral("states")).toObject();
    for (auto it = states.begin(); it != states.end(); ++it)
        lines << QStringLiteral("  %1\t%2").arg(it.key()).arg(it.value().toInt());
    text = lines.join(QLatin1Char('\n'));
    return true;
}

} // namespace qv
