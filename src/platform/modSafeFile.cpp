#include "platform/modSafeFile.h"
#include <QFile>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

FileFaultHooks& Hooks() {
    static FileFaultHooks hooks;
    return hooks;
}

ssize_t DoWrite(int fd, const char* data, size_t size) {
    if (Hooks().fnWrite) return Hooks().fnWrite(fd, data, size);
    return ::write(fd, data, size);
}

int DoSyncFile(int fd) {
    if (Hooks().fnSyncFile) return Hooks().fnSyncFile(fd);
    return ::fdatasync(fd);
}

int DoSyncFolder(int fd) {
    if (Hooks().fnSyncFolder) return Hooks().fnSyncFolder(fd);
    return ::fsync(fd);
}

QString ErrnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Closes a descriptor on every path out of a function.
class clsFd {
public:
    explicit clsFd(int fd = -1) : m_fd(fd) {}
    ~clsFd() { Close(); }
    clsFd(const clsFd&) = delete;
    clsFd& operator=(const clsFd&) = delete;
    int Get() const { return m_fd; }
    // The result of close(2); a descriptor is closed once.
    int Close() {
        if (m_fd < 0) return 0;
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// The path a write must replace: a symbolic link is followed to what it names (so
// the link stays a link), relative link targets counted from the link's folder.
QByteArray ResolveTarget(const QByteArray& path) {
    QByteArray current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(current.constData(), buf, sizeof buf - 1);
        if (n <= 0) return current;
        QByteArray target(buf, n);
        if (!target.startsWith('/')) {
            const qsizetype slash = current.lastIndexOf('/');
            if (slash >= 0) target.prepend(current.left(slash + 1));
        }
        current = target;
    }
    return current;
}

} // namespace

void SetFileFaultHooks(FileFaultHooks hooks) { Hooks() = std::move(hooks); }

bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& out, QString* error) {
    out.clear();
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty()) return Fail(error, QStringLiteral("no file name"));
    // Non-blocking, so that a FIFO without a writer does not hold the open; the
    // check below refuses it before any read.
    clsFd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0) return Fail(error, QStringLiteral("cannot open %1: %2").arg(path, ErrnoText(errno)));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return Fail(error, QStringLiteral("cannot read %1: %2").arg(path, ErrnoText(errno)));
    if (!S_ISREG(st.st_mode)) return Fail(error, QStringLiteral("%1 is not a regular file").arg(path));
    if (st.st_size > maxBytes) return Fail(error, QStringLiteral("%1 is too large").arg(path));
    // Regular files ignore O_NONBLOCK; cleared all the same for file systems that do not.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
    // The reported size is only a hint: a file that grows while it is read (or a
    // file system that reports 0) stops at the limit all the same.
    QByteArray data;
    data.reserve(static_cast<qsizetype>(st.st_size) + 1);
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Fail(error, QStringLiteral("cannot read %1: %2").arg(path, ErrnoText(errno)));
        }
        if (n == 0) break;
        if (data.size() + n > maxBytes) return Fail(error, QStringLiteral("%1 is too large").arg(path));
        data.append(chunk, n);
    }
    out = std::move(data);
    return true;
}

mode_t NewFileMode() {
    // Read where the kernel shows it: setting the mask to learn it would give
    // files another thread creates meanwhile the wrong mode.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(4096); !line.isEmpty(); line = status.readLine(4096)) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return 0666 & ~mode_t(mask);
        }
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    if (native.isEmpty()) return Fail(error, QStringLiteral("no file name"));
    const QByteArray target = ResolveTarget(native);
    const QString shown = QFile::decodeName(target);

    mode_t mode = 0666;
    struct stat st {};
    if (::stat(target.constData(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Fail(error, QStringLiteral("%1 exists and is not a regular file").arg(shown));
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return Fail(error, QStringLiteral("cannot write %1: %2").arg(shown, ErrnoText(errno)));
    } else {
        mode = NewFileMode();
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = slash < 0 ? target : target.mid(slash + 1);
    QByteArray temp = (slash < 0 ? QByteArray() : target.left(slash + 1)) + '.' + name + ".XXXXXX";

    clsFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.Get() < 0) return Fail(error, QStringLiteral("cannot write %1: %2").arg(shown, ErrnoText(errno)));
    auto abandon = [&](const QString& what, int err) {
        fd.Close();
        ::unlink(temp.constData());
        return Fail(error, QStringLiteral("cannot write %1: %2: %3").arg(shown, what, ErrnoText(err)));
    };
    if (::fchmod(fd.Get(), mode) != 0) return abandon(QStringLiteral("permissions"), errno);
    const char* p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = DoWrite(fd.Get(), p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return abandon(QStringLiteral("write"), errno);
        }
        if (n == 0) return abandon(QStringLiteral("write"), EIO);
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Network file systems and thin-provisioned disks report a lost write only
    // here; the old file must still be in place when they do.
    if (DoSyncFile(fd.Get()) != 0) return abandon(QStringLiteral("sync"), errno);
    if (fd.Close() != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return Fail(error, QStringLiteral("cannot write %1: close: %2").arg(shown, ErrnoText(err)));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return Fail(error, QStringLiteral("cannot write %1: rename: %2").arg(shown, ErrnoText(err)));
    }
    // The rename itself is durable only once the folder is synced.
    // File systems that cannot sync a folder (EINVAL) make renames durable on
    // their own.
    clsFd dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0 || (DoSyncFolder(dir.Get()) != 0 && errno != EINVAL))
        return Fail(error, QStringLiteral("%1 was written, but its folder could not be synced: %2")
                               .arg(shown, ErrnoText(errno)));
    return true;
}

} // namespace qv
