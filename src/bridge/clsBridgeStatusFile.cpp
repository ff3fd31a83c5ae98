#include "bridge/clsBridgeStatusFile.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <unistd.h>

namespace qv {

namespace {

QString RuntimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) return xdg + QStringLiteral("/quorvel-bridge");
    return QDir::tempPath() + QStringLiteral("/quorvel-bridge-") + QString::number(::getuid());
}

QString TimeText(qint64 ms) {
    if (ms <= 0) return QStringLiteral("-");
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

clsBridgeStatusFile::clsBridgeStatusFile(const QString& mapFile, const QString& folder) {
    const QFileInfo fi(mapFile);
    m_strMap = fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(m_strMap.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_strPath = (folder.isEmpty() ? RuntimeFolder() : folder) + QLatin1Char('/') + fi.completeBaseName() +
                QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral(".json");
}

clsBridgeStatusFile::~clsBridgeStatusFile() { Release(); }

bool clsBridgeStatusFile::Claim(QString& error) {
    const QString dir = QFileInfo(m_strPath).absolutePath();
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot make the status folder %1").arg(dir);
        return false;
    }
    // Other users need not learn which maps run here.
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_lock = std::make_unique<QLockFile>(m_strPath + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        m_lock->getLockInfo(&pid, &host, &app);
        error = m_lock->error() == QLockFile::LockFailedError
                    ? QStringLiteral("a bridge for %1 runs already (process %2)").arg(m_strMap).arg(pid)
                    : QStringLiteral("cannot lock %1").arg(m_lock->fileName());
        m_lock.reset();
        return false;
    }
    m_llStartedMs = QDateTime::currentMSecsSinceEpoch();
    return true;
}

void clsBridgeStatusFile::Write(const QList<DeviceStatus>& devices, const QString& storeUrl) {
    if (!m_lock) return;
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
        list.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("pid"), double(QCoreApplication::applicationPid()));
    root.insert(QStringLiteral("map"), m_strMap);
    root.insert(QStringLiteral("store"), storeUrl); // already without its password
    root.insert(QStringLiteral("started_ms"), double(m_llStartedMs));
    root.insert(QStringLiteral("updated_ms"), double(QDateTime::currentMSecsSinceEpoch()));
    root.insert(QStringLiteral("devices"), list);
    QSaveFile f(m_strPath);
    if (!f.open(QIODevice::WriteOnly)) return;
    f.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    f.commit();
}

void clsBridgeStatusFile::Release() {
    if (!m_lock) return;
    QFile::remove(m_strPath);
    m_lock->unlock();
    m_lock.reset();
}

bool clsBridgeStatusFile::Describe(QString& text) const {
    QLockFile probe(m_strPath + QStringLiteral(".lock"));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock();
        text = QStringLiteral("no bridge runs for %1").arg(m_strMap);
        return false;
    }
    QFile f(m_strPath);
    if (!f.open(QIODevice::ReadOnly)) {
        text = QStringLiteral("a bridge for %1 starts").arg(m_strMap);
        return true;
    }
    const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
    QStringList lines;
    lines << QStringLiteral("bridge process %1 for %2, store %3, since %4")
                 .arg(qint64(root.value(QStringLiteral("pid")).toDouble()))
                 .arg(root.value(QStringLiteral("map")).toString(), root.value(QStringLiteral("store")).toString(),
                      TimeText(qint64(root.value(QStringLiteral("started_ms")).toDouble())));
    for (const QJsonValue& v : root.value(QStringLiteral("devices")).toArray()) {
        const QJsonObject d = v.toObject();
        const QString err = d.value(QStringLiteral("last_error")).toString();
        lines << QStringLiteral("%1 (%2 %3): %4 since %5; last error: %6; %7 polls, %8 requests, %9 writes, %10 dropped")
                     .arg(d.value(QStringLiteral("name")).toString(), d.value(QStringLiteral("protocol")).toString(),
                          d.value(QStringLiteral("endpoint")).toString(), d.value(QStringLiteral("state")).toString(),
                          TimeText(qint64(d.value(QStringLiteral("since_ms")).toDouble())),
                          err.isEmpty() ? QStringLiteral("none")
                                        : err + QStringLiteral(" (") +
                                              TimeText(qint64(d.value(QStringLiteral("last_error_ms")).toDouble())) +
                                              QLatin1Char(')'))
                     .arg(qint64(d.value(QStringLiteral("polls")).toDouble()))
                     .arg(qint64(d.value(QStringLiteral("requests")).toDouble()))
                     .arg(qint64(d.value(QStringLiteral("writes")).toDouble()))
                     .arg(qint64(d.value(QStringLiteral("dropped")).toDouble()));
    }
    text = lines.join(QLatin1Char('\n'));
    return true;
}

} // namespace qv
