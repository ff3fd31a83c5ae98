/*
 * Converts the bridge's device statuses into a JSON object handed to clsServiceStatus, and reads
 * that object back into the lines `--status` prints. Write stores one object per device under
 * "devices", with state as text, times and counters as numbers and silent units as an array.
 * Describe reads the same keys back, plus pid, map and started_ms, which Write does not set.
 * Claim, Release and Path pass straight through to clsServiceStatus, and the destructor releases.
 */
#include "bridge/clsBridgeStatusFile.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace qv {

namespace {
QString TimeText(qint64 ms) {
    if (ms <= 0) return QStringLiteral("-");
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

clsBridgeStatusFile::clsBridgeStatusFile(const QString& mapFile, const QString& folder)
    : m_status(QStringLiteral("quorvel-bridge"), mapFile, folder) {}

clsBridgeStatusFile::~clsBridgeStatusFile() { Release(); }

bool clsBridgeStatusFile::Claim(QString& error) { return m_status.Claim(error); }

void clsBridgeStatusFile::Write(const QList<DeviceStatus>& devices, const QString& storeUrl) {
    QJsonArray list;
    for (const DeviceStatus& d : devices) {
        QJsonObject o;
        o.insert(QStringLiteral("name"), d.strName);
        o.insert(QStringLiteral("protocol"), d.strProtocol);
        o.insert(QStringLiteral("endpoint"), d.strEndpoint);
        o.insert(QStringLiteral("state"), StateText(d.status.eState));
        o.insert(QStringLiteral("since_ms"), double(d.status.llSinceMs));
        o.insert(QStringLiteral("last_error"), d.status.strLastError);
        o.insert(QStringLiteral("last_error_ms"), double(d.status.llLastErrorMs));
        o.insert(QStringLiteral("polls"), double(d.status.llPolls));
        o.insert(QStringLiteral("requests"), double(d.status.llRequests));
        o.insert(QStringLiteral("writes"), double(d.status.llWrites));
        o.insert(QStringLiteral("dropped"), double(d.status.llDropped));
        QJsonArray silent;
        for (int u : d.status.silentUnits) silent.append(u);
        o.insert(QStringLiteral("silent_units"), silent);
        list.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("store"), storeUrl); // already without its password
    root.insert(QStringLiteral("devices"), list);
    m_status.Write(root);
}

void clsBridgeStatusFile::Release() { m_status.Release(); }

bool clsBridgeStatusFile::Describe(QString& text) const {
    QJsonObject root;
    if (!m_status.Read(root, text)) return false;
    if (root.isEmpty()) return true; // starting: `text` says so
    QStringList lines;
    // Any key absent from the file gives 0 or an empty string, so a damaged file still yields a
    // line and not a failure.
    lines << QStringLiteral("bridge process %1 for %2, store %3, since %4")
                 .arg(qint64(root.value(QStringLiteral("pid")).toDouble()))
                 .arg(root.value(QStringLiteral("map")).toString(), root.value(QStringLiteral("store")).toString(),
                      TimeText(qint64(root.value(QStringLiteral("started_ms")).toDouble())));
    for (const QJsonValue& v : root.value(QStringLiteral("devices")).toArray()) {
        const QJsonObject d = v.toObject();
        const QString err = d.value(QStringLiteral("last_error")).toString();
        QStringList silent;
        for (const QJsonValue& u : d.value(QStringLiteral("silent_units")).toArray()) silent << QString::number(u.toInt());
        // The first .arg() fills %1 to %7 in one pass, and each chained .arg() then takes the
        // lowest remaining marker, %8 to %11 in order. With silent units 2 and 5, ", units not
        // answering: 2, 5" follows the since time. An empty error prints "none"; any other error
        // is followed by its time in parentheses.
        lines << QStringLiteral("%1 (%2 %3): %4 since %5%6; last error: %7; %8 polls, %9 requests, %10 writes, %11 dropped")
                     .arg(d.value(QStringLiteral("name")).toString(), d.value(QStringLiteral("protocol")).toString(),
                          d.value(QStringLiteral("endpoint")).toString(), d.value(QStringLiteral("state")).toString(),
                          TimeText(qint64(d.value(QStringLiteral("since_ms")).toDouble())),
                          silent.isEmpty() ? QString()
                                           : QStringLiteral(", units not answering: ") + silent.join(QStringLiteral(", ")),
                          err.isEmpty() ? QStringLiteral("none")
                                        : err + QStringLiteral(" (") +
                                              TimeText(qint64(d.value(QStringLiteral("last_error_ms")).toDouble())) +
                                              QLatin1Char(')'))
                     .arg(qint64(d.value(QStringLiteral("polls")).toDouble()))
                     .arg(qint64(d.value(QStringLiteral("requests")).toDouble()))
                     .arg(qint64(d.value(QStringLiteral("writes")).toDouble()))
                     .arg(qint64(d.value(QStringLiteral("dropped")).toDouble()));
    }
    // The process line comes first, then one line per device in the order Write stored them.
    text = lines.join(QLatin1Char('\n'));
    return true;
}

} // namespace qv
