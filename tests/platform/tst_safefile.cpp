// modSafeFile against hostile paths and a failing disk: FIFOs, device nodes and
// folders named as files, files whose reported size lies, links, injected write and
// sync errors, and a real full file system where one can be mounted.
#include "platform/modSafeFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace qv;

namespace {
// True only when the file opens and every byte of data is written.
bool WriteAll(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    // A file that cannot be opened reads as "<missing>", so a comparison with any expected content
    // fails visibly.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
mode_t KindOf(const QString& path) {
    struct stat st {};
    // lstat does not follow links: a symbolic link reports S_IFLNK, not its target's kind, and a
    // path that cannot be examined gives 0.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & S_IFMT;
}
// Names in a folder other than the expected ones: left-over temporary files.
QStringList Others(const QString& folder, const QStringList& expected) {
    QStringList out;
    // Hidden and system entries are listed too, so a dot-prefixed temporary file or a leftover
    // special node is counted.
    for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (!expected.contains(n)) out << n;
    return out;
}

// Installs fault hooks for one test and removes them on every way out.
struct FaultScope {
    explicit FaultScope(FileFaultHooks hooks) { SetFileFaultHooks(std::move(hooks)); }
    // Resetting to empty hooks in the destructor restores the real calls even when a failed
    // QVERIFY returns from the test early.
    ~FaultScope() { SetFileFaultHooks({}); }
};
} // namespace

class tst_safefile : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Every test shares one temporary folder for the object's lifetime, so each test uses its own
    // file names.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void readRefusesWhatIsNoRegularFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        // The bracketed paths are placeholders that the test body replaces with real paths inside
        // the shared folder.
        QTest::newRow("fifo without a writer") << QStringLiteral("<fifo>") << "not a regular file";
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << "not a regular file";
        QTest::newRow("random device") << QStringLiteral("/dev/urandom") << "not a regular file";
        QTest::newRow("folder") << QStringLiteral("<dir>") << "not a regular file";
        QTest::newRow("missing") << QStringLiteral("<missing>") << "cannot open";
    }
    void readRefusesWhatIsNoRegularFile() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        if (path == QLatin1String("<fifo>")) {
            path = Path(QStringLiteral("fifo"));
            // mkfifo fails with EEXIST when the name is taken, so a FIFO left by an earlier run is
            // removed first.
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (path == QLatin1String("<dir>")) {
            path = m_dir.path();
        } else if (path == QLatin1String("<missing>")) {
            path = Path(QStringLiteral("none"));
        }
        // The buffer starts as "stale" to prove that a refused read empties it instead of leaving
        // old content behind.
        QByteArray out("stale");
        QString error;
        // 1 << 20 allows 1048576 bytes, far above anything these paths could give, so only the
        // kind of path decides the outcome.
        QVERIFY(!ReadRegularFile(path, 1 << 20, out, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(out.isEmpty());
    }

    void readLimitHoldsWhateverSizeIsReported() {
        // Files under /proc report a size of 0 and still have content: only the
        // count of bytes actually read can enforce the limit.
        QByteArray out;
        QString error;
        QVERIFY(ReadRegularFile(QStringLiteral("/proc/self/status"), 1 << 20, out, &error));
        QVERIFY(out.size() > 64);
        // The same file, already shown above to be longer than 64 bytes, must now be refused
        // because of the bytes actually read.
        QVERIFY(!ReadRegularFile(QStringLiteral("/proc/self/status"), 64, out, &error));
        QVERIFY2(error.contains(QStringLiteral("too large")), qPrintable(error));
        // A regular file at and over the limit.
        QVERIFY(WriteAll(Path(QStringLiteral("ten")), "0123456789"));
        // The limit is inclusive: ten bytes pass with a limit of 10 and fail with a limit of 9.
        QVERIFY(ReadRegularFile(Path(QStringLiteral("ten")), 10, out));
        QCOMPARE(out, QByteArray("0123456789"));
        QVERIFY(!ReadRegularFile(Path(QStringLiteral("ten")), 9, out));
    }

    void replaceRefusesSpecialTargets_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("device node") << "device";
        QTest::newRow("folder") << "dir";
        QTest::newRow("link to a fifo") << "link-fifo";
    }
    void replaceRefusesSpecialTargets() {
        QFETCH(QString, kind);
        // One node name per row, so the rows do not collide inside the shared folder.
        const QString node = Path(QStringLiteral("special-") + kind);
        const QByteArray n = QFile::encodeName(node);
        QString target = node;
        if (kind == QLatin1String("fifo") || kind == QLatin1String("link-fifo")) {
            QCOMPARE(::mkfifo(n.constData(), 0600), 0);
        } else if (kind == QLatin1String("device")) {
            // The null device's numbers; only a privileged user may make one.
            if (::mknod(n.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) QSKIP("cannot make a device node here");
        } else {
            QVERIFY(QDir().mkpath(node));
        }
        if (kind == QLatin1String("link-fifo")) {
            target = Path(QStringLiteral("link-to-fifo"));
            // For this row the write targets a link whose target is the FIFO, so following the
            // link must also end in a refusal.
            QVERIFY(QFile::link(node, target));
        }
        // The kind is recorded first, to show that the refused write neither replaced nor removed
        // the special node.
        const mode_t before = KindOf(node);
        QString error;
        QVERIFY(!WriteFileAtomic(target, "new", &error));
        QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
        QCOMPARE(KindOf(node), before);
        // The link itself must still be a link, not a regular file written in its place.
        if (kind == QLatin1String("link-fifo")) QCOMPARE(KindOf(target), mode_t(S_IFLNK));
    }

    void replaceFollowsLinksAndKeepsPermissions() {
        const QString real = Path(QStringLiteral("real.txt"));
        const QString link = Path(QStringLiteral("link.txt"));
        QVERIFY(WriteAll(real, "old"));
        // ReadOwner, WriteOwner and ReadGroup together are mode 0640, checked again after the
        // replacement.
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(QStringLiteral("real.txt"), link)); // relative to the link's folder
        QString error;
        QVERIFY2(WriteFileAtomic(link, "new", &error), qPrintable(error));
        // The write went through the link: the link stays a link and the real file holds the new
        // bytes.
        QCOMPARE(KindOf(link), mode_t(S_IFLNK));
        QCOMPARE(ReadAll(real), QByteArray("new"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
        // A target that does not exist yet is created rather than refused.
        QVERIFY(WriteFileAtomic(Path(QStringLiteral("fresh.txt")), "x"));
        QCOMPARE(ReadAll(Path(QStringLiteral("fresh.txt"))), QByteArray("x"));
    }

    void injectedDiskFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("err");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("sync reports EIO") << "sync" << EIO << false;
        QTest::newRow("sync reports ENOSPC") << "sync" << ENOSPC << false;
        // A failing write leaves the old file untouched and the call reports failure.
        QTest::newRow("write reports ENOSPC") << "write" << ENOSPC << false;
        // A short write is no error: the writer must keep calling until all eleven bytes of "new
        // content" are written.
        QTest::newRow("write takes one byte at a time") << "short" << 0 << true;
        // The folder sync comes after the new content is in place, so the file reads the new
        // content while the call still reports failure.
        QTest::newRow("folder sync reports EIO") << "folder" << EIO << true;
    }
    void injectedDiskFaults() {
        QFETCH(QString, fault);
        QFETCH(int, err);
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("panel.xml"));
        QVERIFY(WriteAll(path, "old content"));
        FileFaultHooks hooks;
        // Mimics a failing system call: it sets errno and returns -1; for the short-write row err
        // is 0 and this lambda is not used.
        auto failWith = [err](int) {
            errno = err;
            return -1;
        };
        if (fault == QLatin1String("sync")) hooks.fnSyncFile = failWith;
        if (fault == QLatin1String("folder")) hooks.fnSyncFolder = failWith;
        if (fault == QLatin1String("write"))
            hooks.fnWrite = [err](int, const char*, size_t) -> ssize_t {
                errno = err;
                return -1;
            };
        if (fault == QLatin1String("short"))
            hooks.fnWrite = [](int fd, const char* p, size_t) { return ::write(fd, p, 1); };
        bool ok = false;
        QString error;
        {
            // The scope sits in its own block so the hooks are gone before ReadAll and Others
            // touch the disk.
            const FaultScope scope(hooks);
            ok = WriteFileAtomic(path, "new content", &error);
        }
        QCOMPARE(ReadAll(path), replaced ? QByteArray("new content") : QByteArray("old content"));
        QCOMPARE(ok, fault == QLatin1String("short"));
        // The message must carry the text of the injected errno, as strerror gives it.
        if (!ok) QVERIFY2(error.contains(QString::fromLocal8Bit(strerror(err))), qPrintable(error));
        // Whether the call succeeds or fails, no temporary file may be left next to panel.xml.
        QCOMPARE(Others(dir.path(), {QStringLiteral("panel.xml")}), QStringList());
    }

    void fullFileSystemKeepsTheOldFile() {
        QTemporaryDir mountPoint;
        const QByteArray mp = QFile::encodeName(mountPoint.path());
        // Mounting needs privileges, so without them the test is skipped.
        if (::mount("tmpfs", mp.constData(), "tmpfs", 0, "size=64k") != 0)
            QSKIP("cannot mount a small file system here; the injected faults cover this");
        // The local guard detaches the mount on every way out, including a failed check;
        // MNT_DETACH lets the unmount proceed even if something is still open.
        struct Unmount {
            QByteArray p;
            ~Unmount() { ::umount2(p.constData(), MNT_DETACH); }
        } unmount{mp};
        const QString path = mountPoint.filePath(QStringLiteral("Quorvel.ini"));
        QVERIFY(WriteAll(path, "[FormSize]\nWidth=12000\n"));
        // Fill the rest of the file system.
        QFile filler(mountPoint.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        // Writes 4096-byte blocks until a write or a flush fails, which leaves the 64k file system
        // full.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
        QString error;
        // 16 KiB of new content cannot fit in a full file system, so the replacement must fail.
        QVERIFY(!WriteFileAtomic(path, QByteArray(16 * 1024, 'y'), &error));
        QVERIFY2(!error.isEmpty(), "no reason given");
        QCOMPARE(ReadAll(path), QByteArray("[FormSize]\nWidth=12000\n"));
        // Only the original file and the filler may remain, so a failed replacement must not leave
        // a partial temporary file.
        QCOMPARE(Others(mountPoint.path(), {QStringLiteral("Quorvel.ini"), QStringLiteral("filler")}), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_safefile)
#include "tst_safefile.moc"
