// modFile: path helpers, and the folder operations on real temporary trees,
// including links that point out of the tree and moves across file systems.
#include "persistence/modFile.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv;

namespace {
// Exercises the persistence module's path helpers and folder operations on real temporary trees.
// WriteText, ReadText and IsLink are small file helpers, and SetImmutable toggles the immutable
// attribute so a folder can be made undeletable. Tree builds one fixed library folder holding
// plain files, a hidden file and three links that lead out of it. Tree::Verify checks a copied or
// moved tree for the same content, with each link still pointing at its original absolute target.
// Each slot makes its own QTemporaryDir, which removes itself on destruction, so no slot depends
// on what another left behind.
bool WriteText(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}
// Yields the marker "<missing>" when the file cannot be opened, so a QCOMPARE against real content
// fails with a readable value instead of passing on two empty arrays.
QByteArray ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// Verify relies on this being true for a link whose target does not exist, as root/dangling is;
// exists() would be false for that link.
bool IsLink(const QString& path) { return QFileInfo(path).isSymLink(); }

// Opens the path with O_DIRECTORY, so only folders are accepted. It reads the inode flags and
// writes them back with the immutable bit set or cleared. It returns false if the open or either
// ioctl fails, for instance on a file system without flag support or without the privilege. The
// descriptor is closed on every path after a successful open.
bool SetImmutable(const QString& path, bool on) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Only the immutable bit changes; every other flag the folder already had is written back
        // as it was.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

// A library-like tree:  root/a.bmp, root/.hidden, root/sub/b.gif, root/sub/deep/c.jpg,
// plus links out of the tree: root/outdir -> outside folder, root/sub/outfile -> outside
// file, and root/dangling -> nowhere.
struct Tree {
    // outside is a sibling of root, and all links point there or beyond. The "KEEP" text in
    // outsideFile shows that nothing was written or deleted through a link.
    QString root, outside, outsideFile;
    // The && chain stops at the first step that fails, and Make then returns false. The links get
    // absolute targets, so symLinkTarget compares equal to outside and outsideFile later.
    // base/nowhere is never created, which leaves "dangling" pointing at nothing.
    bool Make(const QString& base) {
        root = base + "/lib";
        outside = base + "/outside";
        outsideFile = outside + "/keep.txt";
        return QDir().mkpath(root + "/sub/deep") && QDir().mkpath(outside) &&
               WriteText(root + "/a.bmp", "A") && WriteText(root + "/.hidden", "H") &&
               WriteText(root + "/sub/b.gif", "B") && WriteText(root + "/sub/deep/c.jpg", "C") &&
               WriteText(outsideFile, "KEEP") && QFile::link(outside, root + "/outdir") &&
               QFile::link(outsideFile, root + "/sub/outfile") &&
               QFile::link(base + "/nowhere", root + "/dangling");
    }
    // The tree's content as it should be seen at `at`.
    static void Verify(const QString& at, const QString& outside, const QString& outsideFile) {
        QCOMPARE(ReadText(at + "/a.bmp"), QByteArray("A"));
        QCOMPARE(ReadText(at + "/.hidden"), QByteArray("H"));
        QCOMPARE(ReadText(at + "/sub/b.gif"), QByteArray("B"));
        QCOMPARE(ReadText(at + "/sub/deep/c.jpg"), QByteArray("C"));
        // Each link must still be a link with its old target. A copy or move that followed outdir
        // or outfile and copied their content would fail here, even though ReadText would succeed.
        QVERIFY(IsLink(at + "/outdir"));
        QCOMPARE(QFileInfo(at + "/outdir").symLinkTarget(), outside);
        QVERIFY(IsLink(at + "/sub/outfile"));
        QCOMPARE(QFileInfo(at + "/sub/outfile").symLinkTarget(), outsideFile);
        QVERIFY(IsLink(at + "/dangling"));
    }
};
} // namespace

// Slots run in declaration order. Each builds its own temporary folder, and only showFileDialog
// changes the shared language and message-service state, which it restores.
class tst_modfile : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the other slots and fixes English as the starting language; showFileDialog
    // switches it per row and sets it back.
    void initTestCase() { SetUiLanguage(QStringLiteral("en")); }
    void pathHelpers_data();
    void pathHelpers();
    void pathExistsAndCreateFolder();
    void deleteTreeLeavesLinkTargets();
    void deleteTreeRefusesWhatIsNoFolder();
    void deleteTreeStopsAtFirstFailure();
    void moveFolder();
    void moveFolderAcrossFileSystems();
    void copyFolder();
    void copyFolderRefusesTargetInsideSource();
    void copyOneFile();
    void showFileDialog_data();
    void showFileDialog();
};

// One table serves five helpers. The helper column picks the function, and arg is used only by
// ReplaceExtension (the new extension) and HasListedExtension (a comma-separated list). expected
// is text, with "true"/"false" standing in for the bool result.
void tst_modfile::pathHelpers_data() {
    QTest::addColumn<QString>("helper");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("expected");
    // Takes the char literals as QString and the helper name as Latin-1, so each row stays one
    // short line.
    auto row = [](const char* name, const char* h, const QString& p, const QString& a, const QString& e) {
        QTest::newRow(name) << QString::fromLatin1(h) << p << a << e;
    };
    row("add: plain", "AddBackslash", "/home/u/lib", "", "/home/u/lib/");
    row("add: has one", "AddBackslash", "/home/u/lib/", "", "/home/u/lib/");
    // An empty path stays empty; it does not become "/".
    row("add: empty", "AddBackslash", "", "", "");
    row("add: root", "AddBackslash", "/", "", "/");
    row("ext: replaced", "ReplaceExtension", "/p/panel.xml", "img", "/p/panel.img");
    row("ext: last dot only", "ReplaceExtension", "/p/panel.v2.xml", "img", "/p/panel.v2.img");
    row("ext: none", "ReplaceExtension", "/p/panel", "img", "/p/panel.img");
    row("ext: dot in folder only", "ReplaceExtension", "/p.d/panel", "img", "/p.d/panel.img");
    // A trailing dot counts as an empty extension and is replaced: "panel." gives "panel.img", not
    // "panel..img".
    row("ext: trailing dot", "ReplaceExtension", "/p/panel.", "img", "/p/panel.img");
    row("ext: relative name", "ReplaceExtension", "panel.xml", "img", "panel.img");
    // With no name at all, the result is the bare ".img".
    row("ext: empty path", "ReplaceExtension", "", "img", ".img");
    row("parent: file", "GetParentFolder", "/p/q/panel.xml", "", "/p/q/");
    // The parent is everything up to and including the last slash, so a folder path that ends in a
    // slash is its own parent.
    row("parent: folder with slash", "GetParentFolder", "/p/q/", "", "/p/q/");
    row("parent: no slash", "GetParentFolder", "panel.xml", "", "");
    row("parent: empty", "GetParentFolder", "", "", "");
    row("name: file", "GetFileNameOf", "/p/q/panel.xml", "", "panel.xml");
    row("name: folder", "GetFileNameOf", "/p/ImgLib Temp", "", "ImgLib Temp");
    // The name is everything after the last slash, which is empty here.
    row("name: trailing slash", "GetFileNameOf", "/p/q/", "", "");
    row("name: no slash", "GetFileNameOf", "panel.xml", "", "panel.xml");
    row("name: empty", "GetFileNameOf", "", "", "");
    row("listed: lower", "HasListedExtension", "x.bmp", "bmp,gif,jpg", "true");
    row("listed: case differs", "HasListedExtension", "PHOTO.JpG", "bmp,gif,jpg", "true");
    // Only the text after the last dot counts: "txt" is not in the list, even though "gif" appears
    // earlier in the name.
    row("listed: last dot counts", "HasListedExtension", "a.gif.txt", "bmp,gif,jpg", "false");
    row("listed: no dot", "HasListedExtension", "gif", "bmp,gif,jpg", "false");
    row("listed: trailing dot", "HasListedExtension", "a.", "bmp,gif,jpg", "false");
    row("listed: partial match", "HasListedExtension", "a.bm", "bmp,gif,jpg", "false");
    // A name made only of a leading dot and an extension still has that extension.
    row("listed: hidden file", "HasListedExtension", ".emf", "wmf,emf", "true");
}

// Dispatches on the helper's name. An unknown name fails the row rather than comparing an empty
// string.
void tst_modfile::pathHelpers() {
    QFETCH(QString, helper);
    QFETCH(QString, path);
    QFETCH(QString, arg);
    QFETCH(QString, expected);
    QString actual;
    if (helper == "AddBackslash") actual = AddBackslash(path);
    else if (helper == "ReplaceExtension") actual = ReplaceExtension(path, arg);
    else if (helper == "GetParentFolder") actual = GetParentFolder(path);
    else if (helper == "GetFileNameOf") actual = GetFileNameOf(path);
    else if (helper == "HasListedExtension")
        actual = HasListedExtension(path, arg.split(',')) ? "true" : "false";
    else QFAIL("unknown helper");
    QCOMPARE(actual, expected);
}

// CreateFolder makes exactly one level and fails for an existing folder, a missing parent or an
// empty path. PathExists is true for a folder, a file and a dangling link, and false for nothing
// and for an empty path.
void tst_modfile::pathExistsAndCreateFolder() {
    QTemporaryDir tmp;
    const QString base = tmp.path();
    QVERIFY(CreateFolder(base + "/new"));
    QVERIFY(QFileInfo(base + "/new").isDir());
    QVERIFY(!CreateFolder(base + "/new"));            // exists already
    QVERIFY(!CreateFolder(base + "/missing/child"));  // one level only
    QVERIFY(!CreateFolder(QString()));

    QVERIFY(WriteText(base + "/f.txt", "x"));
    // The target base/gone is never created. "dangling" therefore exists as a link while "gone"
    // itself does not, which the checks below tell apart.
    QVERIFY(QFile::link(base + "/gone", base + "/dangling"));
    QVERIFY(PathExists(base + "/new"));
    QVERIFY(PathExists(base + "/f.txt"));
    QVERIFY(PathExists(base + "/dangling"));  // something is there, even if it leads nowhere
    QVERIFY(!PathExists(base + "/gone"));
    QVERIFY(!PathExists(QString()));
}

// Deleting the tree removes its three links as entries. The folder they lead to and the file
// inside it must both survive with their content.
void tst_modfile::deleteTreeLeavesLinkTargets() {
    QTemporaryDir tmp;
    Tree t;
    QVERIFY(t.Make(tmp.path()));
    QVERIFY(DeleteFolderTree(t.root));
    QVERIFY(!PathExists(t.root));
    QVERIFY(QFileInfo(t.outside).isDir());
    QCOMPARE(ReadText(t.outsideFile), QByteArray("KEEP"));

    // A folder path that is itself a link loses the link, never the target's content.
    QVERIFY(QFile::link(t.outside, tmp.path() + "/linkedlib"));
    QVERIFY(DeleteFolderTree(tmp.path() + "/linkedlib"));
    QVERIFY(!PathExists(tmp.path() + "/linkedlib"));
    QCOMPARE(ReadText(t.outsideFile), QByteArray("KEEP"));
}

// DeleteFolderTree returns false for a regular file, a missing path and an empty path, and the
// file is left in place.
void tst_modfile::deleteTreeRefusesWhatIsNoFolder() {
    QTemporaryDir tmp;
    QVERIFY(WriteText(tmp.path() + "/plain.txt", "x"));
    QVERIFY(!DeleteFolderTree(tmp.path() + "/plain.txt"));
    QVERIFY(PathExists(tmp.path() + "/plain.txt"));
    QVERIFY(!DeleteFolderTree(tmp.path() + "/missing"));
    QVERIFY(!DeleteFolderTree(QString()));
}

void tst_modfile::deleteTreeStopsAtFirstFailure() {
    // An undeletable entry: a read-only folder stops ordinary users, the immutable
    // attribute stops root as well.
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/lib";
    const QString locked = root + "/locked";
    QVERIFY(QDir().mkpath(locked));
    QVERIFY(WriteText(locked + "/pinned.bmp", "P"));
    // Permission bits do not stop a process with effective uid 0, so as root the immutable flag is
    // used instead. Otherwise mode 0555 keeps pinned.bmp from being removed out of locked.
    const bool immutable = geteuid() == 0;
    // If the lock cannot be set, the test is skipped, because without an undeletable entry the
    // outcome would prove nothing.
    if (immutable ? !SetImmutable(locked, true) : ::chmod(QFile::encodeName(locked).constData(), 0555) != 0)
        QSKIP("cannot make an undeletable entry here");
    // The result is kept and the lock lifted before any QVERIFY can return early; otherwise
    // QTemporaryDir could not remove the tree afterwards.
    const bool result = DeleteFolderTree(root);
    if (immutable) SetImmutable(locked, false);
    else ::chmod(QFile::encodeName(locked).constData(), 0755);
    QVERIFY(!result);
    QVERIFY(PathExists(locked + "/pinned.bmp"));
    // root must survive because it still holds locked and its file.
    QVERIFY(PathExists(root));
}

// The move keeps all content and the links' targets. It is refused onto an existing folder, from a
// missing source, and into the source's own subfolder.
void tst_modfile::moveFolder() {
    QTemporaryDir tmp;
    Tree t;
    QVERIFY(t.Make(tmp.path()));
    const QString to = tmp.path() + "/panel.img";
    QVERIFY(MoveFolder(t.root, to));
    QVERIFY(!PathExists(t.root));
    Tree::Verify(to, t.outside, t.outsideFile);

    // An existing target is refused and both folders stay as they are.
    QVERIFY(QDir().mkpath(tmp.path() + "/other.img"));
    QVERIFY(!MoveFolder(to, tmp.path() + "/other.img"));
    QVERIFY(PathExists(to + "/a.bmp"));
    // The refused target stays empty, so nothing of the source was merged into it.
    QVERIFY(QDir(tmp.path() + "/other.img").isEmpty());
    // A missing source, or a move into itself, fails without harm.
    QVERIFY(!MoveFolder(tmp.path() + "/missing", tmp.path() + "/x"));
    // The target lies inside the source, so the move is refused and the source keeps its content.
    QVERIFY(!MoveFolder(to, to + "/sub/inner"));
    QVERIFY(PathExists(to + "/sub/b.gif"));
}

// rename(2) fails with EXDEV across devices, so here the move cannot be a single rename. The test
// therefore checks the result by content and links, in both directions.
void tst_modfile::moveFolderAcrossFileSystems() {
    QTemporaryDir tmp;
    // QTemporaryDir replaces XXXXXX with unique characters and removes the folder when shm goes
    // out of scope.
    QTemporaryDir shm(QStringLiteral("/dev/shm/qv-modfile-XXXXXX"));
    if (!shm.isValid()) QSKIP("no /dev/shm");
    struct stat a {}, b {};
    if (::stat(QFile::encodeName(tmp.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(shm.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("temporary folder and /dev/shm are on one file system");

    Tree t;
    QVERIFY(t.Make(tmp.path()));
    const QString to = shm.path() + "/panel.img";
    QVERIFY(MoveFolder(t.root, to));
    QVERIFY(!PathExists(t.root));
    Tree::Verify(to, t.outside, t.outsideFile);
    // outsideFile still reads "KEEP", so the move did not follow outdir or outfile.
    QCOMPARE(ReadText(t.outsideFile), QByteArray("KEEP"));

    // And back again.
    QVERIFY(MoveFolder(to, t.root));
    QVERIFY(!PathExists(to));
    Tree::Verify(t.root, t.outside, t.outsideFile);
}

// The copy matches the source, and the source is unchanged. A second copy over the first checks
// what happens to an existing target.
void tst_modfile::copyFolder() {
    QTemporaryDir tmp;
    Tree t;
    QVERIFY(t.Make(tmp.path()));
    const QString to = tmp.path() + "/other.img";
    QVERIFY(CopyFolder(t.root, to));
    Tree::Verify(to, t.outside, t.outsideFile);
    Tree::Verify(t.root, t.outside, t.outsideFile); // the source is untouched

    // Copying onto an existing copy replaces files of the same name, keeps the rest,
    // and does not write through a link that sits in the target.
    QVERIFY(WriteText(t.root + "/a.bmp", "A2"));
    QVERIFY(WriteText(to + "/extra.gif", "E"));
    QVERIFY(QFile::remove(to + "/sub/b.gif"));
    // b.gif in the target is now a link to outsideFile. A copy that opened that path for writing
    // would put "B" into keep.txt.
    QVERIFY(QFile::link(t.outsideFile, to + "/sub/b.gif"));
    QVERIFY(CopyFolder(t.root, to));
    QCOMPARE(ReadText(to + "/a.bmp"), QByteArray("A2"));
    QCOMPARE(ReadText(to + "/extra.gif"), QByteArray("E"));
    QVERIFY(!IsLink(to + "/sub/b.gif"));
    // The link has been replaced by a regular file holding the source's content, and keep.txt
    // still reads "KEEP".
    QCOMPARE(ReadText(to + "/sub/b.gif"), QByteArray("B"));
    QCOMPARE(ReadText(t.outsideFile), QByteArray("KEEP"));

    QVERIFY(!CopyFolder(tmp.path() + "/missing", tmp.path() + "/x"));
    // A failed copy from a missing source leaves no target folder behind.
    QVERIFY(!PathExists(tmp.path() + "/x"));
}

// A target inside the source would land inside what is being copied, so it is refused and nothing
// is created. The same path is refused with or without a trailing slash.
void tst_modfile::copyFolderRefusesTargetInsideSource() {
    QTemporaryDir tmp;
    Tree t;
    QVERIFY(t.Make(tmp.path()));
    QVERIFY(!CopyFolder(t.root, t.root + "/sub/copy"));
    QVERIFY(!PathExists(t.root + "/sub/copy"));
    QVERIFY(!CopyFolder(t.root, t.root));
    QVERIFY(!CopyFolder(t.root, t.root + "/"));
}

void tst_modfile::copyOneFile() {
    QTemporaryDir tmp;
    const QString a = tmp.path() + "/a.bmp", b = tmp.path() + "/b.bmp";
    // First a 200000-byte file, then the 5-byte "short" over the copy. b must then hold exactly
    // "short", so the copy truncates the target instead of writing only over its start.
    QVERIFY(WriteText(a, QByteArray(200000, 'x')));
    QVERIFY(CopyOneFile(a, b));
    QCOMPARE(ReadText(b), QByteArray(200000, 'x'));
    QVERIFY(WriteText(a, "short"));
    QVERIFY(CopyOneFile(a, b)); // replaces the longer file completely
    QCOMPARE(ReadText(b), QByteArray("short"));
    QVERIFY(!CopyOneFile(tmp.path() + "/missing", b));
    // A failed copy from a missing source leaves the existing target as it was.
    QCOMPARE(ReadText(b), QByteArray("short"));
    QVERIFY(!CopyOneFile(tmp.path(), tmp.path() + "/c")); // a folder is no file
    QVERIFY(!CopyOneFile(a, tmp.path() + "/nofolder/c.bmp"));
    // Only a.bmp and b.bmp may remain, hidden files included. A leftover temporary file from any
    // of the failed copies would raise the count.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temp left
}

// kind is passed to ShowFileDialog as it stands, and answer is what the stub returns ("" for the
// cancelled row). title is the expected title for lang.
void tst_modfile::showFileDialog_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("lang");
    QTest::newRow("open") << 0 << "/data/panels" << "/data/panels/a.xml" << "Open" << "en";
    QTest::newRow("save") << 1 << "/data/panels" << "/data/panels/b.xml" << "Save" << "en";
    QTest::newRow("cancelled") << 1 << "/data/panels" << "" << "Save" << "en";
    // With no folder given, the request must still carry an absolute folder, as checked at the end
    // of showFileDialog.
    QTest::newRow("no folder") << 0 << "" << "/x.xml" << "Open" << "en";
    QTest::newRow("save, Japanese") << 1 << "/p" << "/p/c.xml" << QString::fromUtf8("保存") << "ja";
}

// Installs an answerer on the message-service singleton that records the request and returns the
// row's answer, so no real dialog is shown.
void tst_modfile::showFileDialog() {
    QFETCH(int, kind);
    QFETCH(QString, folder);
    QFETCH(QString, answer);
    QFETCH(QString, title);
    QFETCH(QString, lang);
    SetUiLanguage(lang);
    FileRequest seen;
    clsMessageService::Instance().SetFileAnswerer([&](const FileRequest& r) {
        seen = r;
        return answer;
    });
    const QString filter = QStringLiteral("Panel (*.xml)|*.xml");
    // The flags value is only checked to arrive unchanged in the request.
    QCOMPARE(ShowFileDialog(kind, filter, folder, 0x802), answer);
    // The answerer is removed and the language reset before any QCOMPARE can fail and return. The
    // lambda captures seen by reference, and later slots must not inherit the stub or a Japanese
    // interface.
    clsMessageService::Instance().SetFileAnswerer(nullptr);
    SetUiLanguage(QStringLiteral("en"));
    QCOMPARE(seen.lKind, kind);
    QCOMPARE(seen.strTitle, title);
    QCOMPARE(seen.strFilter, filter);
    QCOMPARE(seen.lFlags, 0x802);
    if (folder.isEmpty()) QVERIFY(QFileInfo(seen.strFolder).isAbsolute());
    else QCOMPARE(seen.strFolder, folder);
}

// Creates a QCoreApplication only: no widget is made, because the file dialog is answered by the
// stub.
QTEST_GUILESS_MAIN(tst_modfile)
#include "tst_modfile.moc"
