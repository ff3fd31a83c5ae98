/*
 * Keeps one running instance per map and publishes its state. The constructor derives a status
 * file name from the map's path, Claim takes a lock file beside it without waiting, Write replaces
 * the file with the state plus identifying fields, and Release removes the file, then drops the
 * lock. Read serves another process: it never takes the lock, only checks whether a live process
 * holds it, and reads the file then.
 */
#include "service/clsServiceStatus.h"
#include "platform/modSafeFile.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace qv {

namespace {
// The fallback folder name carries the user id, so users do not share one folder.
QString RuntimeFolder(const QString& program) {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QFileInfo(xdg).isDir()) return xdg + QLatin1Char('/') + program;
    return QDir::tempPath() + QLatin1Char('/') + program + QLatin1Char('-') + QString::number(::getuid());
}
// True when a live process holds the lock file `path` (no file, or one left by a
// process that ended, even by kill -9: false).
bool LockHeld(const QString& path) {
    QLockFile probe(path);
    qint64 pid = 0;
    QString host, app;
    if (!probe.getLockInfo(&pid, &host, &app) || pid <= 0) return false;
    char name[256] = {};
    ::gethostname(name, sizeof(name) - 1);
    if (host != QString::fromLocal8Bit(name)) return true; // another machine's: cannot be checked, so trusted
    // Signal 0 only checks existence: success, or EPERM for another user's process, means the
    // holder is alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}
} // namespace

clsServiceStatus::clsServiceStatus(const QString& program, const QString& mapFile, const QString& folder)
    : m_strProgram(program) {
    const QFileInfo fi(mapFile);
    // The canonical path resolves links and relative names, so two spellings of one existing map
    // share a status file.
    m_strMap = fi.exists() ? fi.canonicalFilePath() : fi.absoluteFilePath();
    // Sixteen hex digits of the path's SHA-256 follow the base name, cut to 64 characters, so maps
    // with one base name in different folders get different files.
    const QByteArray hash = QCryptographicHash::hash(m_strMap.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    m_strPath = (folder.isEmpty() ? RuntimeFolder(program) : folder) + QLatin1Char('/') + fi.completeBaseName().left(64) +
                QLatin1Char('-') + QString::fromLatin1(hash) + QStringLiteral(".json");
}

clsServiceStatus::~clsServiceStatus() { Release(); }

bool clsServiceStatus::Claim(QString& error) {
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
                    ? QStringLiteral("%1 for %2 runs already (process %3)").arg(m_strProgram, m_strMap).arg(pid)
                    : QStringLiteral("cannot lock %1").arg(m_lock->fileName());
        // Cleared so that Claimed reports false and Write and Release do nothing.
        m_lock.reset();
        return false;
    }
    m_llStartedMs = QDateTime::currentMSecsSinceEpoch();
    return true;
}

bool clsServiceStatus::Write(const QJsonObject& state) {
    if (!m_lock) return false;
    QJsonObject root = state;
    // These are inserted after the state's own keys, so they replace any of the same name.
    root.insert(QStringLiteral("pid"), double(QCoreApplication::applicationPid()));
    root.insert(QStringLiteral("map"), m_strMap);
    root.insert(QStringLiteral("started_ms"), double(m_llStartedMs));
    root.insert(QStringLiteral("updated_ms"), double(QDateTime::currentMSecsSinceEpoch()));
    return WriteFileAtomic(m_strPath, QJsonDocument(root).toJson(QJsonDocument::Indented));
}

void clsServiceStatus::Release() {
    if (!m_lock) return;
    // The file goes before the lock, so it never outlasts the lock that vouches for it.
    QFile::remove(m_strPath);
    m_lock->unlock();
    m_lock.reset();
}

bool clsServiceStatus::Read(QJsonObject& state, QString& text) const {
    // Looked at, never taken: a probe that held the lock for a moment would make an
    // instance starting at that moment believe that another one runs.
    if (!LockHeld(m_strPath + QStringLiteral(".lock"))) {
        text = QStringLiteral("no %1 runs for %2").arg(m_strProgram, m_strMap);
        return false;
    }
    QByteArray bytes;
    // Lock held but no readable file of at most 16 MiB: the instance has claimed but not yet
    // written, so an empty state comes back with a starting note.
    if (!ReadRegularFile(m_strPath, 16 << 20, bytes)) {
        text = QStringLiteral("%1 for %2 starts").arg(m_strProgram, m_strMap);
        state = QJsonObject();
        return true;
    }
    state = QJsonDocument::fromJson(bytes).object();
    return true;
}

} // namespace qv
