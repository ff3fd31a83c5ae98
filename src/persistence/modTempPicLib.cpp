#include "persistence/modTempPicLib.h"
#include "persistence/modFile.h"
#include "platform/modDebug.h"
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

const QString kRootName = QStringLiteral("ImgLib Temp");
const QString kLockSuffix = QStringLiteral(".lock");

bool IsNumber(const QString& s) {
    if (s.isEmpty() || s.size() > 10) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The lock and folder of this process; the lock is held from the first temporary
// library to the end of the process, or until one is made under another root.
class clsOwnTempLibrary {
public:
    ~clsOwnTempLibrary() { Release(); }

    // Holds the lock of this process under root; true when held.
    bool Acquire(const QString& root) {
        if (m_fd >= 0 && m_strRoot == root) return true;
        Release();
        const QByteArray lock = QFile::encodeName(LockPath(root, ::getpid()));
        // A cleaner that found a lock file of this number from an earlier process
        // holds it while it deletes that process's folder and the file: wait for
        // it, then take a file of our own.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
            if (fd < 0) return false;
            int rc;
            while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            struct stat held {}, named {};
            if (rc == 0 && ::fstat(fd, &held) == 0 && ::stat(lock.constData(), &named) == 0 &&
                held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                m_fd = fd;
                m_strRoot = root;
                return true;
            }
            ::close(fd);
            if (rc != 0) return false;
        }
        return false;
    }

    void Release() {
        if (m_fd < 0) return;
        DeleteFolderTree(FolderPath(m_strRoot, ::getpid()));
        QFile::remove(LockPath(m_strRoot, ::getpid()));
        ::close(m_fd);
        m_fd = -1;
        m_strRoot.clear();
    }

    static QString FolderPath(const QString& root, qint64 pid) { return root + QLatin1Char('/') + QString::number(pid); }
    static QString LockPath(const QString& root, qint64 pid) { return FolderPath(root, pid) + kLockSuffix; }

private:
    int m_fd = -1;
    QString m_strRoot;
};

clsOwnTempLibrary& Own() {
    static clsOwnTempLibrary own;
    return own;
}

// Deletes the folder and lock file of process number `name` when no process holds
// the lock; a folder without a lock file has no owner either.
void CleanOne(const QString& root, const QString& name) {
    const QString folder = root + QLatin1Char('/') + name;
    const QByteArray lock = QFile::encodeName(folder + kLockSuffix);
    const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT) return; // cannot tell: leave it
        // The owner makes its lock before its folder, so a folder without one is
        // left over (or the lock went with a cleaner that was interrupted).
        if (PathExists(folder)) DeleteFolderTree(folder);
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd); // held: its process runs
        return;
    }
    if (PathExists(folder)) DeleteFolderTree(folder);
    // Unlinked while held, so that an owner that opened it meanwhile sees it is no
    // longer the file at the path and takes a new one.
    ::unlink(lock.constData());
    ::close(fd);
}

void CleanRoot(const QString& root) {
    const QDir dir(root);
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const QString own = QString::number(::getpid());
    QStringList numbers;
    for (const QString& e : entries) {
        QString number = e;
        if (number.endsWith(kLockSuffix)) number.chop(kLockSuffix.size());
        if (IsNumber(number)) {
            if (number != own && !numbers.contains(number)) numbers << number;
            continue;
        }
        // Pictures an older layout kept here for every process at once: whoever
        // imported them wiped them at its next start anyway.
        const QFileInfo fi(dir.filePath(e));
        if (fi.isSymLink() || fi.isFile()) QFile::remove(fi.filePath());
    }
    for (const QString& n : numbers) CleanOne(root, n);
}

} // namespace

QString TempPictureLibraryRoot() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorvel/") +
           kRootName;
}

QString CreateTempPictureLibrary() {
    const QString root = TempPictureLibraryRoot();
    const QFileInfo ri(root);
    if (ri.isSymLink() || (ri.exists() && !ri.isDir())) {
        // Not the folder it should be: nothing of a panel can be in it.
        if (!QFile::remove(root)) {
            DebugPrint(QStringLiteral("CreateTempPictureLibrary - cannot replace ") + root);
            return QString();
        }
    }
    if (!QDir().mkpath(root)) {
        DebugPrint(QStringLiteral("CreateTempPictureLibrary - cannot make ") + root);
        return QString();
    }
    if (!Own().Acquire(root)) {
        DebugPrint(QStringLiteral("CreateTempPictureLibrary - cannot lock in ") + root);
        return QString();
    }
    CleanRoot(root);
    const QString folder = clsOwnTempLibrary::FolderPath(root, ::getpid());
    if (PathExists(folder) && !DeleteFolderTree(folder)) return QString();
    if (!CreateFolder(folder)) return QString();
    return folder;
}

bool IsTempPictureLibrary(const QString& path) {
    QString p = path;
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || !IsNumber(p.mid(slash + 1))) return false;
    return QDir::cleanPath(p.left(slash)) == QDir::cleanPath(TempPictureLibraryRoot());
}

} // namespace qv
