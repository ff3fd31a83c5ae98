// clsProfile against settings files written by hand: comments, blank lines, blanks
// around "=", case differences, CR LF endings, repeated sections; and what a write
// keeps of the file it changes.
#include "shell/clsProfile.h"
#include "platform/modSafeFile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>

using namespace qv;

namespace {
const QByteArray kHandWritten =
    "; settings kept by hand\r\n"
    "stray=before any section\r\n"
    "\r\n"
    "[FormSize]\r\n"
    "  Left = 1200  \r\n"
    "Top=\t-300\r\n"
    "# a comment line\r\n"
    "Width=\r\n"
    "Caption = two  words \r\n"
    "not a key line\r\n"
    "\r\n"
    "[ other ]\r\n"
    "Left=7\r\n"
    "[formsize]\r\n"
    "Left=999\r\n"
    "Height=4500\r\n"
    "Empty=\r\n";

struct Fixture {
    QTemporaryDir dir;
    QString path;
    clsProfile profile;
    explicit Fixture(const QByteArray& content = QByteArray(), bool create = true) {
        path = dir.path() + "/Quorvel.ini";
        if (create) {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly)) f.write(content);
        }
        profile.SetFileName(path);
    }
    QByteArray Content() const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};
} // namespace

class tst_profile : public QObject {
    Q_OBJECT
private slots:
    void getString_data();
    void getString();
    void getInt_data();
    void getInt();
    void sectionNames();
    void missingFileReadsEmpty();
    void writeKeepsTheRestOfTheFile();
    void writeIntoNewAndLfFiles();
    void deletions();
    void structureChangingTextIsRefused_data();
    void structureChangingTextIsRefused();
    void unreadableFileIsNeverOverwritten();
    void groupedChangesReplaceTheFileOnce_data();
    void groupedChangesReplaceTheFileOnce();
    void groupEndsWithItsObjectOrIsDropped();
    void settingsPathFollowsXdgConfigHome();
};

void tst_profile::getString_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("def");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks around = and value") << "FormSize" << "Left" << "x" << "1200";
    QTest::newRow("tab after =") << "FormSize" << "Top" << "x" << "-300";
    QTest::newRow("case of section and key") << "FORMSIZE" << "lEfT" << "x" << "1200";
    QTest::newRow("inner blanks kept") << "FormSize" << "Caption" << "x" << "two  words";
    QTest::newRow("empty value beats default") << "FormSize" << "Width" << "12000" << "";
    QTest::newRow("second occurrence of a section") << "FormSize" << "Height" << "x" << "4500";
    QTest::newRow("first occurrence wins") << "formsize" << "LEFT" << "x" << "1200";
    QTest::newRow("blanks inside brackets") << "Other" << "Left" << "x" << "7";
    QTest::newRow("missing key gives default") << "FormSize" << "Right" << "12000" << "12000";
    QTest::newRow("missing key, empty default") << "FormSize" << "Right" << "" << "";
    QTest::newRow("missing section") << "Nowhere" << "Left" << "5" << "5";
    QTest::newRow("keys before any section are no keys") << "" << "stray" << "d" << "d";
    QTest::newRow("comment is no key") << "FormSize" << "# a comment line" << "d" << "d";
    QTest::newRow("line without = is no key") << "FormSize" << "not a key line" << "d" << "d";
    QTest::newRow("default cut at NUL") << "FormSize" << "Right" << QString("ab") + QChar(u'\0') + "cd" << "ab";
}

void tst_profile::getString() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, def);
    QFETCH(QString, expected);
    Fixture fx(kHandWritten);
    const QString value = fx.profile.GetString(section, key, def);
    QCOMPARE(value, expected);
    QCOMPARE(value.isNull(), false);
}

void tst_profile::getInt_data() {
    QTest::addColumn<QByteArray>("value"); // "-" for no key at all
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << QByteArray("12000") << 12000;
    QTest::newRow("negative with blanks") << QByteArray("  -35  ") << -35;
    QTest::newRow("plus sign") << QByteArray("+7") << 7;
    QTest::newRow("leading number") << QByteArray("12abc") << 12;
    QTest::newRow("no number") << QByteArray("abc") << 0;
    QTest::newRow("empty value") << QByteArray("") << 0;
    QTest::newRow("fraction cut") << QByteArray("45.9") << 45;
    QTest::newRow("too large") << QByteArray("99999999999") << 2147483647;
    QTest::newRow("too small") << QByteArray("-99999999999") << int(-2147483647 - 1);
    QTest::newRow("missing key") << QByteArray("-") << -42;
}

void tst_profile::getInt() {
    QFETCH(QByteArray, value);
    QFETCH(int, expected);
    Fixture fx(value == "-" ? QByteArray("[FormSize]\nOther=1\n") : "[FormSize]\nValue=" + value + "\n");
    QCOMPARE(fx.profile.GetInt("formsize", "VALUE", -42), expected);
}

void tst_profile::sectionNames() {
    Fixture fx(kHandWritten);
    QCOMPARE(fx.profile.GetSectNames(), (QStringList{"FormSize", "other"}));
    Fixture two("[FormSize]\nLeft=1\n\n[Other]\n");
    QCOMPARE(two.profile.GetSectNames(), (QStringList{"FormSize", "Other"}));
    Fixture none("; only a comment\nkey=value\n");
    QVERIFY(none.profile.GetSectNames().isEmpty());
}

void tst_profile::missingFileReadsEmpty() {
    Fixture fx(QByteArray(), false);
    QCOMPARE(fx.profile.GetString("FormSize", "Left", "12000"), QString("12000"));
    QCOMPARE(fx.profile.GetString("FormSize", "Left", ""), QString(""));
    QCOMPARE(fx.profile.GetInt("FormSize", "Left", 9), 9);
    QVERIFY(fx.profile.GetSectNames().isEmpty());
    // Deleting from a missing file succeeds without creating it.
    QVERIFY(fx.profile.DeleteKey("FormSize", "Left"));
    QVERIFY(fx.profile.DeleteSection("FormSize"));
    QVERIFY(!QFile::exists(fx.path));
}

void tst_profile::writeKeepsTheRestOfTheFile() {
    // Not UTF-8 in a comment: must come back byte for byte.
    const QByteArray original = kHandWritten + "; caf\xE9\r\n";
    Fixture fx(original);
    QVERIFY(fx.profile.WriteString("formsize", "LEFT", "1500"));  // update, first occurrence
    QVERIFY(fx.profile.WriteString("FormSize", "State", "2"));    // new key after the last key
    QVERIFY(fx.profile.WriteString("Other", "Left", "7"));        // unchanged value
    QVERIFY(fx.profile.WriteString("Window", "Top", "0"));        // new section at the end
    const QByteArray expected =
        "; settings kept by hand\r\n"
        "stray=before any section\r\n"
        "\r\n"
        "[FormSize]\r\n"
        "  Left = 1500\r\n"
        "Top=\t-300\r\n"
        "# a comment line\r\n"
        "Width=\r\n"
        "Caption = two  words \r\n"
        "not a key line\r\n"
        "State=2\r\n"
        "\r\n"
        "[ other ]\r\n"
        "Left=7\r\n"
        "[formsize]\r\n"
        "Left=999\r\n"
        "Height=4500\r\n"
        "Empty=\r\n"
        "; caf\xE9\r\n"
        "[Window]\r\n"
        "Top=0\r\n";
    QCOMPARE(fx.Content(), expected);
    QCOMPARE(fx.profile.GetInt("FormSize", "Left", 0), 1500);
    QCOMPARE(fx.profile.GetSectNames(), (QStringList{"FormSize", "other", "Window"}));
    // The replacement is atomic: no temporary file is left beside the settings file.
    QCOMPARE(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorvel.ini"});
}

void tst_profile::writeIntoNewAndLfFiles() {
    QTemporaryDir dir;
    clsProfile p;
    p.SetFileName(dir.path() + "/deeper/Quorvel.ini"); // folder made on the first write
    QVERIFY(p.WriteString("FormSize", "Left", "10"));
    QVERIFY(p.WriteString("FormSize", "Top", ""));
    QFile f(dir.path() + "/deeper/Quorvel.ini");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("[FormSize]\nLeft=10\nTop=\n"));
    QCOMPARE(p.GetString("FormSize", "Top", "def"), QString(""));

    // A last line without line ending gets one before anything is added after it;
    // a BOM stays in front; values round-trip as UTF-8.
    Fixture lf("\xEF\xBB\xBF[A]\nx=1");
    QVERIFY(lf.profile.WriteString("A", "y", QString::fromUtf8("Größe")));
    QCOMPARE(lf.Content(), QByteArray("\xEF\xBB\xBF[A]\nx=1\ny=Gr\xC3\xB6\xC3\x9F" "e\n"));
    QCOMPARE(lf.profile.GetString("a", "Y", ""), QString::fromUtf8("Größe"));
    QCOMPARE(lf.profile.GetString("A", "x", ""), QString("1"));

    // A file cut between CR and LF: its last line is ended properly before a new
    // key or section follows, or they would join that line and be lost.
    Fixture cut("[A]\r\nx=1\r");
    QVERIFY(cut.profile.WriteString("A", "y", "2"));
    QVERIFY(cut.profile.WriteString("B", "z", "3"));
    QCOMPARE(cut.Content(), QByteArray("[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n"));
    QCOMPARE(cut.profile.GetString("A", "y", ""), QString("2"));
    QCOMPARE(cut.profile.GetString("B", "z", ""), QString("3"));
}

void tst_profile::deletions() {
    Fixture fx(kHandWritten);
    // Deleting a key removes it from every occurrence of the section.
    QVERIFY(fx.profile.DeleteKey("FORMSIZE", "left"));
    QCOMPARE(fx.profile.GetString("FormSize", "Left", "gone"), QString("gone"));
    QCOMPARE(fx.profile.GetString("Other", "Left", "gone"), QString("7"));
    // A null value deletes a key; a null key deletes a section.
    QVERIFY(fx.profile.WriteString("FormSize", "Height", QString()));
    QCOMPARE(fx.profile.GetString("FormSize", "Height", "gone"), QString("gone"));
    QVERIFY(fx.profile.WriteString("other", QString(), "ignored"));
    QCOMPARE(fx.profile.GetSectNames(), QStringList{"FormSize"});
    QVERIFY(fx.profile.DeleteSection("formSIZE"));
    QVERIFY(fx.profile.GetSectNames().isEmpty());
    // What stood before the first section stays.
    QCOMPARE(fx.Content(), QByteArray("; settings kept by hand\r\nstray=before any section\r\n\r\n"));
    // Deleting what is not there changes nothing and is no failure.
    QVERIFY(fx.profile.DeleteKey("FormSize", "Left"));
    QVERIFY(fx.profile.DeleteSection("Nowhere"));
    // All three null is a flush.
    QVERIFY(fx.profile.WriteString(QString(), QString(), QString()));
    QVERIFY(!fx.profile.WriteString(QString(), "Key", "x"));
}

void tst_profile::structureChangingTextIsRefused_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("data");
    QTest::newRow("line break in value") << "FormSize" << "Left" << "1\n[Evil]\nx=1";
    QTest::newRow("carriage return in value") << "FormSize" << "Left" << "1\r2";
    QTest::newRow("= in key") << "FormSize" << "a=b" << "1";
    QTest::newRow("key like a section") << "FormSize" << "[Evil]" << "1";
    QTest::newRow("key like a comment") << "FormSize" << ";x" << "1";
    QTest::newRow("blank key") << "FormSize" << "  " << "1";
    QTest::newRow("] in section") << "A]x" << "Left" << "1";
    QTest::newRow("line break in section") << "A\nB" << "Left" << "1";
    QTest::newRow("empty section") << "" << "Left" << "1";
}

void tst_profile::structureChangingTextIsRefused() {
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, data);
    Fixture fx(kHandWritten);
    QVERIFY(!fx.profile.WriteString(section, key, data));
    QCOMPARE(fx.Content(), kHandWritten);
}

void tst_profile::unreadableFileIsNeverOverwritten() {
    QTemporaryDir dir;
    // A folder where the file should be cannot be read: reads give defaults, writes fail.
    QVERIFY(QDir().mkpath(dir.path() + "/Quorvel.ini"));
    clsProfile p;
    p.SetFileName(dir.path() + "/Quorvel.ini");
    QCOMPARE(p.GetString("A", "b", "d"), QString("d"));
    QVERIFY(!p.WriteString("A", "b", "c"));
    QVERIFY(!p.DeleteKey("A", "b"));
    QVERIFY(QFileInfo(dir.path() + "/Quorvel.ini").isDir());
}

void tst_profile::settingsPathFollowsXdgConfigHome() {
    QTemporaryDir dir;
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
    const QString path = SettingsFilePath();
    clsProfile p;
    const QString defaultName = p.FileName();
    if (old.isNull()) qunsetenv("XDG_CONFIG_HOME");
    else qputenv("XDG_CONFIG_HOME", old);
    QCOMPARE(path, dir.path() + "/Quorvel/Quorvel.ini");
    QVERIFY(defaultName.startsWith(dir.path() + "/Quorvel/"));
    QVERIFY(defaultName.endsWith(".ini"));
    p.SetFileName(path);
    QVERIFY(p.WriteString("FormSize", "Left", "1"));
    QVERIFY(QFile::exists(dir.path() + "/Quorvel/Quorvel.ini"));
}


// Several changes of one pass reach the file in one replacement: before it the
// disk holds the old file, after it all changes; a failing disk leaves the old
// file whole (never an emptied one, whatever was deleted first).
void tst_profile::groupedChangesReplaceTheFileOnce_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("healthy disk") << QString();
    QTest::newRow("disk full on write") << "write";
    QTest::newRow("lost write reported at sync") << "sync";
}

void tst_profile::groupedChangesReplaceTheFileOnce() {
    QFETCH(QString, fault);
    Fixture fx(kHandWritten);
    QVERIFY(fx.profile.BeginUpdate());
    for (const QString& name : fx.profile.GetSectNames()) QVERIFY(fx.profile.DeleteSection(name));
    QVERIFY(fx.profile.WriteString("FormSize", "Width", "15000"));
    QVERIFY(fx.profile.WriteString("FormSize", "Height", "9000"));
    // This object reads its own changes; the file and every other reader do not.
    QCOMPARE(fx.profile.GetSectNames(), QStringList{"FormSize"});
    QCOMPARE(fx.profile.GetInt("FormSize", "Height", 0), 9000);
    QCOMPARE(fx.Content(), kHandWritten);
    clsProfile other;
    other.SetFileName(fx.path);
    QCOMPARE(other.GetInt("FormSize", "Height", 0), 4500);

    FileFaultHooks hooks;
    if (fault == QLatin1String("write"))
        hooks.fnWrite = [](int, const char*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
    if (fault == QLatin1String("sync"))
        hooks.fnSyncFile = [](int) {
            errno = EIO;
            return -1;
        };
    SetFileFaultHooks(hooks);
    const bool written = fx.profile.EndUpdate();
    SetFileFaultHooks({});
    QCOMPARE(written, fault.isEmpty());
    const QByteArray expected = fault.isEmpty()
        ? QByteArray("; settings kept by hand\r\nstray=before any section\r\n\r\n[FormSize]\r\nWidth=15000\r\nHeight=9000\r\n")
        : kHandWritten;
    QCOMPARE(fx.Content(), expected);
    QCOMPARE(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quorvel.ini"});
    // After the group every change goes to the disk again at once.
    if (fault.isEmpty()) {
        QVERIFY(fx.profile.WriteString("FormSize", "Top", "1"));
        QCOMPARE(other.GetInt("FormSize", "Top", 0), 1);
    }
}

void tst_profile::groupEndsWithItsObjectOrIsDropped() {
    Fixture fx("[A]\nx=1\n");
    {
        clsProfile p;
        p.SetFileName(fx.path);
        QVERIFY(p.BeginUpdate());
        QVERIFY(p.BeginUpdate()); // nested: the outer end writes
        QVERIFY(p.WriteString("A", "x", "2"));
        QVERIFY(p.EndUpdate());
        QCOMPARE(fx.Content(), QByteArray("[A]\nx=1\n"));
        QVERIFY(p.WriteString("A", "y", "3"));
    }
    QCOMPARE(fx.Content(), QByteArray("[A]\nx=2\ny=3\n"));
    QVERIFY(fx.profile.BeginUpdate());
    QVERIFY(fx.profile.DeleteSection("A"));
    fx.profile.CancelUpdate();
    QCOMPARE(fx.Content(), QByteArray("[A]\nx=2\ny=3\n"));
    QCOMPARE(fx.profile.GetString("A", "x", ""), QString("2"));
}

QTEST_GUILESS_MAIN(tst_profile)
#include "tst_profile.moc"
