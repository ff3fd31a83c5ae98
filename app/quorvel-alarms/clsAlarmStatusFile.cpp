#include "clsAlarmStatusFile.h"
#include "alarms/clsAlarmServer.h"
#include "alarms/modAlarmRequests.h"
#include "platform/modSafeFile.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace qv {
namespace {

QString RuntimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) return xdg + QStringLiteral("/quorvel-alarms");
    return QDir::tempPath() + QStringLiteral("/quorvel-alarms-") + QString::number(::getuid());
}

} // namespace

clsAlarmStatusFile::clsAlarmStatusFile(const QString& mapFile, const QString& folder) {
    const QFileInfo fi(mapFile);
    m_strMap = fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
    const QByteArray hash = QCryptographicHash::hash(m_strMap.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_strPath = (folder.isEmpty() ? RuntimeFolder() : folder) + QLatin1Char('/') + fi.completeBaseName() +
                QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral(".json");
}

clsAlarmStatusFile::~clsAlarmStatusFile() { Release(); }

bool clsAlarmStatusFile::Claim(QString& error) {
    const QString dir = QFileInfo(m_strPath).absolutePath();
    if (!QDir().mkpath(dir)) {
        error = QStringLiteral("cannot make the status folder %1").arg(dir);
        return false;
    }
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_lock = std::make_unique<QLockFile>(m_strPath + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host, app;
        m_lock->getLockInfo(&pid, &host, &app);
        error = m_lock->error() == QLockFile::LockFailedError
                    ? QStringLiteral("an alarm server for %1 runs already (process %2)").arg(m_strMap).arg(pid)
                    : QStringLiteral("cannot lock %1").arg(m_lock->fileName());
        m_lock.reset();
        return false;
    }
    m_llStartedMs = QDateTime::currentMSecsSinceEpoch();
    return true;
}

void clsAlarmStatusFile::Write(const clsAlarmServer& server, const QString& store, const QString& journal,
                               qint64 cycles) {
    if (!m_lock) return;
    const clsAlarmEngine& e = server.Engine();
    QJsonObject states;
    int unacked = 0;
    for (int i = 0; i < e.Count(); ++i) {
        const QString key = AlarmStateKey(e.State(i));
        states[key] = states.value(key).toInt() + 1;
        if (IsUnacknowledged(e.State(i))) ++unacked;
    }
    const QJsonObject o{{QStringLiteral("map"), m_strMap},
                        {QStringLiteral("pid"), static_cast<qint64>(::getpid())},
                        {QStringLiteral("started"), m_llStartedMs},
                        {QStringLiteral("updated"), QDateTime::currentMSecsSinceEpoch()},
                        {QStringLiteral("store"), store},
                        {QStringLiteral("store_ok"), server.StoreOk()},
                        {QStringLiteral("journal"), journal},
                        {QStringLiteral("sequence"), server.Sequence()},
                        {QStringLiteral("cycles"), cycles},
                        {QStringLiteral("alarms"), e.Count()},
                        {QStringLiteral("unacknowledged"), unacked},
                        {QStringLiteral("states"), states}};
    WriteFileAtomic(m_strPath, QJsonDocument(o).toJson());
}

void clsAlarmStatusFile::Release() {
    if (!m_lock) return;
    QFile::remove(m_strPath);
    m_lock->unlock();
    m_lock.reset();
}

bool clsAlarmStatusFile::Describe(QString& text) const {
    // Looked at, never taken: a probe that took the lock for a moment would make a
    // server starting at that moment believe another one runs.
    QLockFile probe(m_strPath + QStringLiteral(".lock"));
    qint64 pid = 0;
    QString host, app;
    char name[256] = {};
    ::gethostname(name, sizeof(name) - 1);
    const bool held = probe.getLockInfo(&pid, &host, &app) && pid > 0 &&
                      (host != QString::fromLocal8Bit(name) || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    if (!held) {
        text = QStringLiteral("no alarm server runs for %1").arg(m_strMap);
        return false;
    }
    QByteArray bytes;
    if (!ReadRegularFile(m_strPath, 1 << 20, bytes)) {
        text = QStringLiteral("an alarm server runs for %1 but has not reported yet").arg(m_strMap);
        return true;
    }
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    QStringList lines;
    lines << QStringLiteral("map\t%1").arg(o.value(QStringLiteral("map")).toString())
          << QStringLiteral("process\t%1 since %2").arg(o.value(QStringLiteral("pid")).toInteger())
                 .arg(AlarmTimeText(o.value(QStringLiteral("started")).toInteger()))
          << QStringLiteral("store\t%1 (%2)").arg(o.value(QStringLiteral("store")).toString(),
                 o.value(QStringLiteral("store_ok")).toBool() ? QStringLiteral("ok") : QStringLiteral("cannot be read"))
          << QStringLiteral("journal\t%1, event %2").arg(o.value(QStringLiteral("journal")).toString())
                 .arg(o.value(QStringLiteral("sequence")).toInteger())
          << QStringLiteral("cycles\t%1, last report %2").arg(o.value(QStringLiteral("cycles")).toInteger())
                 .arg(AlarmTimeText(o.value(QStringLiteral("updated")).toInteger()))
          << QStringLiteral("alarms\t%1, %2 unacknowledged").arg(o.value(QStringLiteral("alarms")).toInt())
                 .arg(o.value(QStringLiteral("unacknowledged")).toInt());
    const QJsonObject states = o.value(QStringLiteral("states")).toObject();
    for (auto it = states.begin(); it != states.end(); ++it)
        lines << QStringLiteral("  %1\t%2").arg(it.key()).arg(it.value().toInt());
    text = lines.join(QLatin1Char('\n'));
    return true;
}

} // namespace qv
