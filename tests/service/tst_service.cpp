// What the long-running programs share: the JSON map loader (lines, duplicate
// keys, checked getters, the capped fault list, files that are no map), the one
// instance per map with its status file, rate-limited reports, the heartbeat and
// the debounced state.
#include "runtime/modVarStore.h"
#include "service/clsHeartbeat.h"
#include "service/clsJsonMap.h"
#include "service/clsReportLimiter.h"
#include "service/clsServiceStatus.h"
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <atomic>
#include <thread>

using namespace qv;

// Each private slot is run by QtTest as one test; a slot ending in _data fills the table of rows
// that the slot of the same name reads with QFETCH.
class tst_service : public QObject {
    Q_OBJECT
private slots:
    void lines();
    void deepNestingAndLongKeys();
    void refusedFiles_data();
    void refusedFiles();
    void getters_data();
    void getters();
    void faultListCapped();
    void reportsRateLimited();
    void oneInstancePerMap();
    void statusLooksWithoutTakingTheLock();
    void heartbeatAndDebounce();
};

void tst_service::lines() {
    const QByteArray text =
        "{\n  \"a\": 1,\n  \"b\": [\n    {\"c\": \"x\\\"y\"},\n    {\"c\": 2,\n     \"c\": 3}\n  ],\n  \"d\\u0065\": [[],\n 4]\n}\n";
    clsJsonMap m("m.json");
    QVERIFY(m.Parse(text));
    QCOMPARE(m.LineOf(QString()), 1);
    QCOMPARE(m.LineOf("a"), 2);
    QCOMPARE(m.LineOf("b"), 3);
    QCOMPARE(m.LineOf("b[0].c"), 4);
    QCOMPARE(m.LineOf("b[1]"), 5);
    QCOMPARE(m.LineOf("b[1].c"), 6);       // the later of two equal keys
    QCOMPARE(m.LineOf("b[1].missing"), 5); // the nearest ancestor
    QCOMPARE(m.LineOf("b[7]"), 3);
    QCOMPARE(m.LineOf("de[1]"), 9);        // a key written with an escape
    QCOMPARE(m.Faults(), QStringList{"m.json:6: b[1].c: the key appears twice"});

    clsJsonMap broken("b.json");
    QVERIFY(!broken.Parse("{\"devices\": [\n{\"name\": \"x\",\n}]}"));
    QVERIFY2(broken.Faults().value(0).startsWith("b.json:3: not valid JSON"), qPrintable(broken.Faults().join('\n')));
}

// Each level of nesting once kept a copy of the whole path: 200 levels of long
// keys took hundreds of times the file's size. Now the line of the deepest value
// is found and the duplicate deep inside is named by its path.
void tst_service::deepNestingAndLongKeys() {
    // Each level's key is 2000 characters plus its index, so the full path to the innermost value
    // is about 400,000 characters long.
    const QString key = QString(2000, QLatin1Char('k'));
    QByteArray text;
    QString path;
    for (int i = 0; i < 200; ++i) {
        text += "{\"" + key.toUtf8() + QByteArray::number(i) + "\":\n";
        path = clsJsonMap::Join(path, key + QString::number(i));
    }
    text += "[1, {\"x\": 1, \"x\": 2}]";
    for (int i = 0; i < 200; ++i) text += "}";
    clsJsonMap m("deep.json");
    QVERIFY(m.Parse(text));
    QCOMPARE(m.LineOf(path + "[1].x"), 201);
    QCOMPARE(m.FaultCount(), 1);
    // The fault starts with the file, the line and the path, so at least the first 100 characters
    // of the outermost key appear.
    QVERIFY(m.Faults()[0].startsWith("deep.json:201: " + key.left(100)));
    QVERIFY(m.Faults()[0].size() <= 1003); // cut, not a 400,000-character line
}

// Every row is a path that Load must refuse with a single fault naming the file.
void tst_service::refusedFiles_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "";
    QTest::newRow("folder") << "folder" << "";
    QTest::newRow("FIFO, nobody writing") << "fifo" << "";
    QTest::newRow("link to /dev/zero named .json") << "zero" << "";
    QTest::newRow("larger than the limit") << "large" << "";
}

void tst_service::refusedFiles() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString file = dir.filePath("map.json");
    if (kind == "folder") QVERIFY(QDir().mkpath(file));
    // A FIFO that no process writes to would block a plain open for reading, so Load must not wait
    // on it.
    if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    // Through the link, the map reads as /dev/zero, which never ends and so needs the size limit
    // to stop it.
    if (kind == "zero") QVERIFY(QFile::link("/dev/zero", file));
    if (kind == "large") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // About 5,000 bytes of valid JSON, over the 4,096-byte limit passed to Load below.
        f.write("{\"devices\": [\"" + QByteArray(5000, 'x') + "\"]}");
    }
    QElapsedTimer t;
    t.start();
    clsJsonMap m(file);
    QVERIFY(!m.Load(4096));
    QVERIFY(t.elapsed() < 5000); // no waiting for a writer, no reading without end
    QCOMPARE(m.FaultCount(), 1);
    QVERIFY2(m.Faults()[0].startsWith(file + ": "), qPrintable(m.Faults()[0]));
}

void tst_service::getters_data() {
    QTest::addColumn<QByteArray>("member"); // the value of "k", or nothing
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("fault"); // after "m.json:2: "

    QTest::newRow("int") << QByteArray("5") << "int" << "5" << "";
    QTest::newRow("int default") << QByteArray() << "int" << "7" << "";
    QTest::newRow("int required") << QByteArray() << "int!" << "1" << "o: \"k\" is missing";
    QTest::newRow("int fraction") << QByteArray("1.5") << "int" << "7" << "o.k: \"k\" must be a whole number from 1 to 10";
    QTest::newRow("int too big") << QByteArray("11") << "int" << "7" << "o.k: \"k\" must be a whole number from 1 to 10";
    QTest::newRow("int as text") << QByteArray("\"5\"") << "int" << "7" << "o.k: \"k\" must be a whole number";
    QTest::newRow("text") << QByteArray("\"x\"") << "text" << "x" << "";
    QTest::newRow("text empty") << QByteArray("\"\"") << "text" << "def" << "o.k: \"k\" must be a non-empty text";
    QTest::newRow("real") << QByteArray("-2.5") << "real" << "-2.5" << "";
    QTest::newRow("real not a number") << QByteArray("null") << "real" << "9" << "o.k: \"k\" must be a number";
    QTest::newRow("bool") << QByteArray("true") << "bool" << "true" << "";
    QTest::newRow("bool as 1") << QByteArray("1") << "bool" << "false" << "o.k: \"k\" must be true or false";
    QTest::newRow("choice") << QByteArray("\"b\"") << "choice" << "1" << "";
    QTest::newRow("choice unknown") << QByteArray("\"c\"") << "choice" << "0"
                                    << "o.k: \"c\" is not a known k (a, b)";
    QTest::newRow("unknown key") << QByteArray() << "keys" << "" << "o.z: unknown key \"z\" (known here: k)";
}

void tst_service::getters() {
    QFETCH(QByteArray, member);
    QFETCH(QString, getter);
    QFETCH(QString, result);
    QFETCH(QString, fault);
    const QByteArray text = "{\n\"o\": {" + (member.isEmpty() ? QByteArray(getter == "keys" ? "\"z\": 1" : "")
                                                             : "\"k\": " + member) + "}}";
    clsJsonMap m("m.json");
    QVERIFY(m.Parse(text));
    const QJsonObject o = m.Document().object().value("o").toObject();
    QString got;
    // The required form passes no default; the table expects the lower bound 1 when the key is
    // missing.
    if (getter.startsWith("int")) got = QString::number(*m.Int(o, "o", "k", 1, 10, getter == "int!" ? std::nullopt : std::optional<qint64>(7)));
    if (getter == "text") got = m.Text(o, "o", "k", false, "def");
    if (getter == "real") got = QString::number(m.Real(o, "o", "k", 9));
    if (getter == "bool") got = m.Bool(o, "o", "k", false) ? "true" : "false";
    // Choice gives the index of the text in the list, so "b" is 1 and an unknown text gives the
    // default 0.
    if (getter == "choice") got = QString::number(m.Choice(o, "o", "k", {"a", "b"}, 0));
    if (getter == "keys") m.Keys(o, "o", {"k"});
    QCOMPARE(got, result);
    // A row with no fault must leave the map with nothing recorded.
    if (fault.isEmpty()) QVERIFY2(m.Ok(), qPrintable(m.Faults().join('\n')));
    else QVERIFY2(m.Faults().value(0).startsWith("m.json:2: " + fault), qPrintable(m.Faults().join('\n')));
}

// 300,000 faults once printed 300,000 lines; now the first thousand are kept, the
// first fifty shown and the others counted.
void tst_service::faultListCapped() {
    QByteArray text = "{\"o\": {\n";
    // All 5,000 keys but "end" are unknown, so Keys records one fault for each of them.
    for (int i = 0; i < 5000; ++i) text += "\"bad" + QByteArray::number(i) + "\": 1,\n";
    text += "\"end\": 0}}";
    clsJsonMap m("m.json");
    QVERIFY(m.Parse(text));
    m.Keys(m.Document().object().value("o").toObject(), "o", {"end"});
    QCOMPARE(m.FaultCount(), 5000);
    // FaultCount counts every fault, but Faults keeps only the first kMaxKeptFaults.
    QCOMPARE(m.Faults().size(), clsJsonMap::kMaxKeptFaults);
    const QStringList shown = m.Summary(50);
    // Fifty faults plus one closing line that counts the 4,950 not shown.
    QCOMPARE(shown.size(), 51);
    QCOMPARE(shown.last(), QString("m.json: 4950 more faults not shown"));
    QVERIFY(!m.Ok());
}

void tst_service::reportsRateLimited() {
    qint64 now = 0;
    QStringList out;
    // A 10,000 ms window with a clock the test moves by hand through now.
    clsReportLimiter r([&](const QString& s) { out << s; }, 10000, [&] { return now; });
    // At 0 ms the key has no open window, so this report goes out at once and opens one.
    r.Report("plc", "plc does not answer: timeout");
    // Thirty steps of 300 ms reach 9,000 ms: the keyed reports are held and counted, while each
    // unkeyed one goes out, 1 + 30 = 31 lines.
    for (int i = 0; i < 30; ++i) {
        now += 300;
        r.Report("plc", QStringLiteral("plc does not answer: %1").arg(i));
        r.Report(QString(), QStringLiteral("unkeyed %1").arg(i));
        r.Flush();
    }
    // 9,000 ms: the window still runs; unkeyed reports always went out.
    QCOMPARE(out.size(), 31);
    QCOMPARE(out.first(), QString("plc does not answer: timeout"));
    // The window that opened at 0 has ended, so Flush sends one line with the held count and the
    // latest held text.
    now = 10000;
    r.Flush();
    QCOMPARE(out.size(), 32);
    QCOMPARE(out.last(), QString("30 more like this in the last 10 s: plc does not answer: 29"));
    // A quiet window, then the key starts afresh.
    now = 20000;
    r.Flush();
    QCOMPARE(out.size(), 32);
    now = 30000;
    r.Flush();
    r.Report("plc", "plc does not answer again");
    QCOMPARE(out.last(), QString("plc does not answer again"));
    // "held" is held because the window just opened at 30,000; Flush(true) sends its summary
    // before the window ends, with 0 s elapsed.
    r.Report("plc", "held");
    r.Flush(true);
    QCOMPARE(out.last(), QString("1 more like this in the last 0 s: held"));
}

void tst_service::oneInstancePerMap() {
    QTemporaryDir dir;
    const QString map = dir.filePath("plant.json");
    // An empty map file is created so that its canonical path exists and the status can name it.
    QFile(map).open(QIODevice::WriteOnly);
    clsServiceStatus first("quorvel-test-service", map, dir.filePath("status"));
    QJsonObject state;
    QString text;
    QVERIFY(!first.Read(state, text));
    QVERIFY2(text.startsWith("no quorvel-test-service runs for " + QFileInfo(map).canonicalFilePath()), qPrintable(text));
    QString error;
    QVERIFY(first.Claim(error));
    QVERIFY(first.Write(QJsonObject{{"devices", 2}}));
    // The same map is spelled with "./", so the second instance is refused: the map is matched by
    // its resolved path, not by its spelling.
    clsServiceStatus second("quorvel-test-service", dir.filePath("./plant.json"), dir.filePath("status"));
    QVERIFY(!second.Claim(error));
    QVERIFY2(error.contains("runs already (process " + QString::number(QCoreApplication::applicationPid())), qPrintable(error));
    QVERIFY(second.Read(state, text));
    QCOMPARE(state.value("devices").toInt(), 2);
    // The state read back carries the process id as well as the written fields.
    QCOMPARE(qint64(state.value("pid").toDouble()), QCoreApplication::applicationPid());
    const QFileInfo folder(QFileInfo(first.Path()).absolutePath());
    // The status folder must give neither group nor others read or search access.
    QCOMPARE(folder.permissions() & (QFile::ReadOther | QFile::ReadGroup | QFile::ExeOther | QFile::ExeGroup),
             QFile::Permissions());
    // Release deletes the status file, so afterwards no instance is reported and the map can be
    // claimed again.
    first.Release();
    QVERIFY(!QFile::exists(first.Path()));
    QVERIFY(!second.Read(state, text));
    QVERIFY(second.Claim(error));
}

// --status while an instance starts: the look must not hold the lock even for a
// moment, or the starting instance is refused as if another one ran. And a lock
// left by a process that ended (kill -9) means that none runs.
void tst_service::statusLooksWithoutTakingTheLock() {
    QTemporaryDir dir;
    const QString map = dir.filePath("plant.json");
    QFile(map).open(QIODevice::WriteOnly);
    const QString folder = dir.filePath("status");
    std::atomic<bool> stop{false};
    // The reader keeps reading the status while the main thread claims and releases 300 times, so
    // any lock taken by Read would show as a refused start.
    std::thread reader([&] {
        clsServiceStatus look("quorvel-test-service", map, folder);
        QJsonObject state;
        QString text;
        while (!stop) look.Read(state, text);
    });
    int refused = 0;
    QString error;
    for (int i = 0; i < 300; ++i) {
        clsServiceStatus start("quorvel-test-service", map, folder);
        if (start.Claim(error)) start.Release();
        else ++refused;
    }
    stop = true;
    reader.join();
    QVERIFY2(refused == 0, qPrintable(QStringLiteral("%1 starts refused: %2").arg(refused).arg(error)));

    // A process that has already ended gives a process id that no running instance holds.
    QProcess gone;
    gone.start("sleep", {"0.1"});
    QVERIFY(gone.waitForStarted(10000));
    const qint64 gonePid = gone.processId();
    QVERIFY(gone.waitForFinished(10000));
    clsServiceStatus left("quorvel-test-service", map, folder);
    // No claim has been made yet, so the folder for the lock file is created by hand.
    QDir().mkpath(folder);
    QFile lock(left.Path() + ".lock");
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // A stale lock with the process id, the service name and the host name on separate lines.
    lock.write(QByteArray::number(gonePid) + "\nquorvel-test-service\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QJsonObject state;
    QString text;
    // The process named in the lock has ended, so Read reports that no instance runs and Claim
    // takes the lock over.
    QVERIFY(!left.Read(state, text));
    QVERIFY(left.Claim(error));
}

void tst_service::heartbeatAndDebounce() {
    VarStoreRef store = OpenVarStore("memory:service-heartbeat", 10);
    // Each Beat adds one to the value in slot 3 of the store, and its stamp counts the writes.
    clsHeartbeat beat(store, 3);
    beat.Beat();
    beat.Beat();
    QCOMPARE(store->GetValue(3), QVariant(qint32(2)));
    QCOMPARE(store->GetStamp(3).lCount, 2);

    // A rise after a fall shows only once it has held for 2,000 ms; the first rise shows at once.
    clsStateDebounce d(2000);
    QVERIFY(d.Update(true, 0)); // the first rise shows at once
    QVERIFY(!d.Update(false, 100));
    // Flapping: up for less than two seconds at a time never shows True again.
    for (qint64 t = 200; t < 10000; t += 300) QVERIFY(!d.Update((t / 300) % 3 != 0, t));
    QVERIFY(!d.Update(false, 9999));
    // The rise that starts at 10,000 is due at 10,000 + 2,000 = 12,000, so 11,999 is still false
    // and 12,000 shows it.
    QVERIFY(!d.Update(true, 10000));
    QCOMPARE(d.RiseDueMs(), 12000);
    QVERIFY(!d.Update(true, 11999));
    QVERIFY(d.Update(true, 12000));
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_service)
#include "tst_service.moc"
