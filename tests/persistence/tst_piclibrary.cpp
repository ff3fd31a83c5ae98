// The picture library's files against what the disk and other processes do: each
// running Quorvel's own temporary library (another process's folder kept while it
// runs, a gone one's cleaned, a second real quorvel started beside this one),
// library copies that fail to sync (the save's move across file systems keeps the
// source), and imports of what is no regular file or too large, read off this
// thread while its events go on.
#include "QuorvelPaths.h"
#include "persistence/modFile.h"
#include "persistence/modPicLib.h"
#include "persistence/modTempPicLib.h"
#include "platform/modSafeFile.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace qv;

namespace {

QString WriteBmp(const QString& path, QColor colour = Qt::red) {
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    if (!img.save(path, "BMP")) qWarning("cannot write %s", qPrintable(path));
    return path;
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True once someone holds an exclusive lock on the file (tried without waiting).
bool LockHeldElsewhere(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// The device a path lies on.
dev_t DeviceOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

} // namespace

class tst_piclibrary : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString Data() const { return m_dir->path() + "/data"; }
    QString Root() const { return Data() + "/Quorvel/ImgLib Temp"; }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        qputenv("XDG_DATA_HOME", Data().toUtf8());
    }
    void cleanup() {
        SetFileFaultHooks({});
        SetPictureImportHook(nullptr);
        ClearPictureLibrary();
        g_strPicLibFolderPath.clear();
    }

    // ------------------------------------------------ temporary libraries

    // This process's folder sits beside the others; the folders of processes that
    // are gone (their lock free, or no lock at all) and an older layout's loose
    // pictures go, while a running process's folder and lock stay untouched.
    void temporaryLibraryIsPerProcess() {
        QVERIFY(QDir().mkpath(Root() + "/1"));
        WriteBmp(Root() + "/1/gone.bmp");
        QFile(Root() + "/1.lock").open(QIODevice::WriteOnly); // its owner ended
        QVERIFY(QDir().mkpath(Root() + "/2"));                // no lock at all
        WriteBmp(Root() + "/old layout.bmp");
        QVERIFY(QDir().mkpath(Root() + "/3"));
        WriteBmp(Root() + "/3/running.bmp");
        QProcess holder; // another running Quorvel, as far as the lock tells
        holder.start("bash", {"-c", "exec 9>\"$0\" && flock 9 && exec sleep 60", Root() + "/3.lock"});
        QVERIFY(holder.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(LockHeldElsewhere(Root() + "/3.lock"), 10000);

        const QString own = CreateTempPictureLibrary();
        QCOMPARE(own, Root() + "/" + QString::number(::getpid()));
        QVERIFY(IsTempPictureLibrary(own));
        QVERIFY(IsTempPictureLibrary(own + "/"));
        QVERIFY(IsTempPictureLibrary(Root() + "/3"));
        QVERIFY(!IsTempPictureLibrary(m_dir->path() + "/panel.img"));
        QVERIFY(!IsTempPictureLibrary(Root()));
        QCOMPARE(QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        QStringList expected{"3", "3.lock", QString::number(::getpid()), QString::number(::getpid()) + ".lock"};
        expected.sort();
        QStringList left = QDir(Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        left.sort();
        QCOMPARE(left, expected);
        QVERIFY(QFile::exists(Root() + "/3/running.bmp"));
        QVERIFY(LockHeldElsewhere(own + ".lock")); // held by this process

        // A second panel of this process (New) starts empty again; the other's stays.
        WriteBmp(own + "/mine.bmp");
        QCOMPARE(CreateTempPictureLibrary(), own);
        QVERIFY(!QFile::exists(own + "/mine.bmp"));
        QVERIFY(QFile::exists(Root() + "/3/running.bmp"));

        // Once the other process is gone, the next start cleans its folder.
        holder.kill();
        QVERIFY(holder.waitForFinished(10000));
        CreateTempPictureLibrary();
        QVERIFY(!QFileInfo::exists(Root() + "/3"));
        QVERIFY(!QFileInfo::exists(Root() + "/3.lock"));
    }

    // The user's case: this process has pictures in the library of an unsaved
    // panel, and a second quorvel starts (and ends) with another panel.
    void secondQuorvelKeepsTheFirstOnesPictures() {
        const QString exe = QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel");
        if (!QFileInfo::exists(exe)) QSKIP("quorvel not built");
        const QString own = CreateTempPictureLibrary();
        QVERIFY(!own.isEmpty());
        WriteBmp(own + "/pump.bmp");
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", Data());
        env.insert("XDG_CONFIG_HOME", m_dir->path() + "/config");
        env.insert("QUORVEL_VARS", "memory:");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(exe, {QStringLiteral(QUORVEL_SOURCE_DIR "/examples/demo.xml"), "--screenshot",
                           m_dir->path() + "/s.png"});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(QFile::exists(m_dir->path() + "/s.png"));
        QVERIFY(QFile::exists(own + "/pump.bmp"));
        // and it left nothing of its own behind
        QStringList left = QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        QCOMPARE(left.size(), 2);
    }

    // ------------------------------------------------ copies that fail

    // The save's move of a temporary library to another file system copies each
    // picture through the safe write; a sync that fails fails the move, keeps every
    // source file and leaves no partial target.
    void moveAcrossFileSystemsKeepsSourceOnFailedSync_data() {
        QTest::addColumn<bool>("syncFails");
        QTest::newRow("sync works") << false;
        QTest::newRow("sync fails") << true;
    }
    void moveAcrossFileSystemsKeepsSourceOnFailedSync() {
        QFETCH(bool, syncFails);
        QTemporaryDir other(QStringLiteral("/dev/shm/quorvel-piclib-XXXXXX"));
        if (!other.isValid() || DeviceOf(other.path()) == DeviceOf(m_dir->path()))
            QSKIP("no second file system at /dev/shm");
        const QString source = CreateTempPictureLibrary();
        const QByteArray red = ReadAll(WriteBmp(source + "/red.bmp"));
        WriteBmp(source + "/blue.bmp", Qt::blue);
        if (syncFails) {
            FileFaultHooks hooks;
            hooks.fnSyncFile = [](int) {
                errno = EIO;
                return -1;
            };
            SetFileFaultHooks(hooks);
        }
        const QString target = other.path() + "/panel.img";
        QCOMPARE(MoveFolder(source, target), !syncFails);
        QCOMPARE(QFileInfo::exists(target), !syncFails);
        QCOMPARE(QFileInfo::exists(source), syncFails);
        QCOMPARE(ReadAll((syncFails ? source : target) + "/red.bmp"), red);
        QVERIFY(QFile::exists((syncFails ? source : target) + "/blue.bmp"));
        // No temporary file of a copy is left anywhere.
        QCOMPARE(QDir(other.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 syncFails ? QStringList() : QStringList{"panel.img"});
    }

    // ------------------------------------------------ imports

    // What is no regular file is refused without waiting on it (a FIFO without a
    // writer, a link to an endless device), and a file larger than any picture is
    // refused without reading it; the library and its folder stay as they were.
    void importTakesRegularFilesOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::newRow("picture") << "picture" << int(PicImportResult::Imported);
        QTest::newRow("fifo without a writer") << "fifo" << int(PicImportResult::Failed);
        QTest::newRow("link to /dev/zero") << "zero" << int(PicImportResult::Failed);
        QTest::newRow("larger than any picture") << "huge" << int(PicImportResult::NotPicture);
    }
    void importTakesRegularFilesOnly() {
        QFETCH(QString, kind);
        QFETCH(int, result);
        const QString library = m_dir->path() + "/panel.img";
        QVERIFY(QDir().mkpath(library));
        WriteBmp(library + "/a.bmp");
        g_strPicLibFolderPath = library;
        QVERIFY(LoadPictureLibrary());
        const QString source = m_dir->path() + "/pump.bmp";
        std::atomic<bool> done{false};
        std::thread unblock; // a FIFO read that waits is ended, so that a fault fails the test, not hangs it
        if (kind == "picture") {
            WriteBmp(source);
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
            unblock = std::thread([&] {
                for (int i = 0; i < 100 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (done) return;
                const int fd = ::open(QFile::encodeName(source).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) ::close(fd);
            });
        } else if (kind == "zero") {
            QVERIFY(QFile::link("/dev/zero", source));
        } else {
            QFile f(source);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.write(ReadAll(WriteBmp(m_dir->path() + "/seed.bmp"))) > 0);
            QVERIFY(f.resize(kMaxLibraryFileBytes + 1)); // sparse: nothing of it is on the disk
        }
        const int got = int(ImportLibraryPicture(source));
        done = true;
        if (unblock.joinable()) unblock.join();
        QCOMPARE(got, result);
        QStringList expected{"a.bmp"};
        if (result == int(PicImportResult::Imported)) expected << "pump.bmp";
        QCOMPARE(QDir(library).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);
        QCOMPARE(PictureLibrary().size(), expected.size());
    }

    // An imported picture gets the mode the user's other new files get (the
    // panel written beside it), not the private mode of a temporary file.
    void importGivesTheUsersFileMode_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        QTest::newRow("umask 022") << 0022 << 0644;
        QTest::newRow("umask 027") << 0027 << 0640;
        QTest::newRow("umask 002") << 0002 << 0664;
    }
    void importGivesTheUsersFileMode() {
        QFETCH(int, mask);
        QFETCH(int, mode);
        const QString library = m_dir->path() + "/panel.img";
        QVERIFY(QDir().mkpath(library));
        g_strPicLibFolderPath = library;
        QVERIFY(LoadPictureLibrary());
        const QString source = WriteBmp(m_dir->path() + "/pump.bmp");
        const mode_t before = ::umask(mode_t(mask));
        const PicImportResult result = ImportLibraryPicture(source);
        const bool written = WriteFileAtomic(m_dir->path() + "/panel.xml", "<Pages/>");
        ::umask(before);
        QCOMPARE(result, PicImportResult::Imported);
        QVERIFY(written);
        auto modeOf = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        QCOMPARE(modeOf(library + "/pump.bmp"), mode);
        QCOMPARE(modeOf(m_dir->path() + "/panel.xml"), mode);
    }

    // The reading and copying happen while this thread's events go on: a timer of
    // this thread lets the import's reader go on, so an import that held this
    // thread would wait for it in vain.
    void importLeavesTheEventLoopRunning() {
        const QString library = m_dir->path() + "/panel.img";
        QVERIFY(QDir().mkpath(library));
        g_strPicLibFolderPath = library;
        QVERIFY(LoadPictureLibrary());
        const QString source = WriteBmp(m_dir->path() + "/pump.bmp");
        QSemaphore go;
        std::atomic<bool> released{false};
        SetPictureImportHook([&] { released = go.tryAcquire(1, 5000); });
        QTimer::singleShot(0, [&] { go.release(); });
        QCOMPARE(ImportLibraryPicture(source), PicImportResult::Imported);
        QVERIFY(released);
        QCOMPARE(PictureLibrary().size(), 1);

        // A library replaced while the import ran (another panel opened) gets
        // nothing of it; the file is in the folder it was imported into.
        const QString other = m_dir->path() + "/other.img";
        QVERIFY(QDir().mkpath(other));
        SetPictureImportHook([&] { released = go.tryAcquire(1, 5000); });
        QTimer::singleShot(0, [&] {
            g_strPicLibFolderPath = other;
            LoadPictureLibrary();
            go.release();
        });
        QCOMPARE(ImportLibraryPicture(WriteBmp(m_dir->path() + "/valve.bmp")), PicImportResult::Imported);
        QVERIFY(released);
        QVERIFY(QFile::exists(library + "/valve.bmp"));
        QCOMPARE(PictureLibrary().size(), 0);
    }
};

QTEST_MAIN(tst_piclibrary)
#include "tst_piclibrary.moc"
