// The bridge against a Modbus device nobody here wrote (Debian's pymodbus, see
// modbus_peer.py): operator writes to a value the device keeps changing, values
// the device never took, replies from the wrong unit, servers that accept and then
// fail, and reconnect pauses.
#include "QuorvelPaths.h"
#include "BridgeRig.h"
#include "ModbusPeer.h"
#include "ModbusTestServer.h"
#include "platform/modVariant.h"
#include "runtime/clsMemoryVarStore.h"
#include "runtime/clsSqliteVarStore.h"
#include "runtime/modVarStore.h"
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace qv;

class tst_peer : public QObject {
    Q_OBJECT
private slots:
    void operatorWritesUnderChangingDevice_data();
    void operatorWritesUnderChangingDevice();
    void operatorWritesFromAnotherProcess();
    void operatorWriteJustBeforeAReadingIsStored();
    void writesWhileAwayGiveWayToTheDevice();
    void othersWritesToReadElementsGiveWayToTheDevice();
    void refusedValuesGiveWayToTheDevice_data();
    void refusedValuesGiveWayToTheDevice();
    void replyFromAnotherUnitRefused();
    void reconnectPauseGrowsUntilAPollWorks_data();
    void reconnectPauseGrowsUntilAPollWorks();
    void silentUnitBehindGateway();
    void flappingDeviceSummedUp();
    void heartbeat();
    void rtu_data();
    void rtu();
    void forcedMultipleWrite();
    void aTurnReachesTheStoreWhole();
    void storeMadeSmallerUnderTheBridge();
};

namespace {

const char* const kDevice = R"({"devices": [{"name": "plc", "protocol": "modbus", "host": "127.0.0.1", "port": PORT,
    "poll_ms": %1, "timeout_ms": %2, "retry_max_ms": %3, "state_element": 100, "tags": [%4]}]})";

QString Map(const QStringList& tags, int pollMs = 20, int timeoutMs = 300, int retryMaxMs = 400) {
    return QString::fromLatin1(kDevice).arg(pollMs).arg(timeoutMs).arg(retryMaxMs).arg(tags.join(QStringLiteral(",\n")));
}

} // namespace

// Every value an operator writes reaches the device exactly once, also when the
// device changes the same register between the operator's writes (every 100 ms
// here, polled every 20 ms, so readings and writes meet in one turn often).
void tst_peer::operatorWritesUnderChangingDevice_data() {
    QTest::addColumn<int>("gapMs");
    QTest::newRow("run 1, 100 ms apart") << 100;
    QTest::newRow("run 2, 70 ms apart") << 70;
    QTest::newRow("run 3, 130 ms apart") << 130;
}

void tst_peer::operatorWritesUnderChangingDevice() {
    QFETCH(int, gapMs);
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--tick", "5"}));
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 5, "direction": "both"})"}), port);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 10000);
    for (int k = 1; k <= 40; ++k) {
        rig.store->SetValue(1, k);
        QTest::qWait(gapMs);
    }
    auto taken = [&] {
        QStringList got;
        for (const QString& w : peer.Writes()) got << w;
        return got;
    };
    QStringList expected;
    for (int k = 1; k <= 40; ++k) expected << QStringLiteral("1 6 5 %1").arg(k);
    QTRY_COMPARE_WITH_TIMEOUT(taken().size(), 40, 10000);
    QCOMPARE(taken(), expected);
    QTest::qWait(300);
    QCOMPARE(taken().size(), 40);
    QCOMPARE(rig.Status().llDropped, qint64(0));
    QVERIFY2(rig.reports.isEmpty(), qPrintable(rig.reports.join('\n')));
    // And the device's own value keeps coming to the store.
    QTRY_VERIFY_WITH_TIMEOUT(rig.store->GetValue(1).toInt() >= 1000, 5000);
}

// The same as plant engineers see it: quorvel-bridge (the program) on a SQLite
// store, quorvel-vars setting the element from another process every 150 ms while
// the device changes it every 100 ms.
void tst_peer::operatorWritesFromAnotherProcess() {
    QTemporaryDir dir;
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--tick", "5"}));
    const QString mapFile = dir.filePath("plant.json");
    {
        QFile f(mapFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QString map = Map({R"({"element": 1, "table": "holding_register", "address": 5, "direction": "both"})"}, 50);
        f.write(map.replace("PORT", QString::number(port)).toUtf8());
    }
    const QString url = "sqlite:" + dir.filePath("vars.db");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVEL_BRIDGE_STATUS_DIR", dir.filePath("status"));
    QProcess bridge;
    bridge.setProcessEnvironment(env);
    bridge.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-bridge"), {mapFile, "--vars", url});
    QVERIFY(bridge.waitForStarted(10000));
    VarStoreRef store = OpenVarStore(url, 200);
    QTRY_VERIFY_WITH_TIMEOUT((store->Poll(), store->GetValue(1).toInt() >= 1000), 10000);
    for (int k = 1; k <= 40; ++k) {
        QProcess set;
        set.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-vars"), {"--vars", url, "set", "1", QString::number(k)});
        QVERIFY(set.waitForFinished(10000));
        QCOMPARE(set.exitCode(), 0);
        QTest::qWait(150);
    }
    QStringList expected;
    for (int k = 1; k <= 40; ++k) expected << QStringLiteral("1 6 5 %1").arg(k);
    QTRY_COMPARE_WITH_TIMEOUT(peer.Writes().size(), 40, 10000);
    QCOMPARE(peer.Writes(), expected);
    bridge.terminate();
    QVERIFY(bridge.waitForFinished(10000));
    const QString err = QString::fromUtf8(bridge.readAllStandardError());
    QVERIFY2(!err.contains("dropped") && !err.contains("not written"), qPrintable(err));
}

namespace {

// A memory store where another program's write lands at the worst moment: just
// before the bridge's next write of the element, after any look the bridge took.
class InterposingStore : public IVarStore {
public:
    clsMemoryVarStore inner{200};
    qint32 lElement = 1;
    QVariant varTheirs; // written on their behalf before the bridge's next write, then cleared
    QString DisplayUrl() const override { return QStringLiteral("memory:interposing"); }
    qint32 MaxIndex() override { return inner.MaxIndex(); }
    QVariant GetValue(qint32 i) override { return inner.GetValue(i); }
    void SetValue(qint32 i, const QVariant& v) override {
        Interpose(i);
        inner.SetValue(i, v);
    }
    bool SetValueIfUnchanged(qint32 i, const QVariant& v, const VarStamp& seen) override {
        Interpose(i);
        return inner.SetValueIfUnchanged(i, v, seen);
    }
    QList<bool> SetValues(const QList<VarWrite>& writes) override {
        for (const VarWrite& w : writes) Interpose(w.lIndex);
        return inner.SetValues(writes);
    }
    VarStamp GetStamp(qint32 i) override { return inner.GetStamp(i); }
    QList<VarStamp> GetStamps(const QList<qint32>& l) override { return inner.GetStamps(l); }
    void Poll() override {}
    VarStamp CachedStamp(qint32 i) override { return inner.CachedStamp(i); }
    qint64 ChangeSequence() override { return inner.ChangeSequence(); }
    QList<qint32> ChangedSince(qint64& c) override { return inner.ChangedSince(c); }

private:
    void Interpose(qint32 i) {
        if (i != lElement || !varTheirs.isValid()) return;
        inner.SetValue(i, varTheirs);
        varTheirs = QVariant();
    }
};

} // namespace

// An operator's write that lands between the bridge's look at the store and its
// storing of a device reading still reaches the device: the reading gives way.
void tst_peer::operatorWriteJustBeforeAReadingIsStored() {
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--tick", "5"}));
    auto store = std::make_shared<InterposingStore>();
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 5, "direction": "both"})"}), port,
                  store);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 10000);
    QStringList expected;
    for (int k = 1; k <= 5; ++k) {
        store->varTheirs = k;
        QTRY_VERIFY_WITH_TIMEOUT(!store->varTheirs.isValid(), 5000); // the bridge stored a reading after it
        expected << QStringLiteral("1 6 5 %1").arg(k);
        QTRY_COMPARE_WITH_TIMEOUT(peer.Writes(), expected, 5000);
    }
    QCOMPARE(rig.Status().llDropped, qint64(0));
}

// Writes while the device is away are dropped; when it is back, the store shows
// the device's values again, not the dropped ones.
void tst_peer::writesWhileAwayGiveWayToTheDevice() {
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--init", "co 1 3 0;hr 1 7 5"}));
    BridgeRig rig(Map({R"({"element": 1, "table": "coil", "address": 3, "direction": "both"})",
                       R"({"element": 2, "table": "holding_register", "address": 7, "type": "int16", "direction": "both"})"}),
                  port);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(2), QVariant(qint32(5)), 10000);
    QCOMPARE(rig.store->GetValue(1), QVariant(false));

    peer.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(false), 5000);
    rig.store->SetValue(1, true);
    rig.store->SetValue(2, 1234);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Status().llDropped, qint64(2), 5000);

    QVERIFY(peer.Start({"--tcp", QString::number(port), "--init", "co 1 3 0;hr 1 7 7"}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(2), QVariant(qint32(7)), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(false), 5000);
    QVERIFY(peer.Writes().isEmpty());
    QCOMPARE(rig.Reported("2 values written meanwhile were dropped"), 1);
}

// What only the bridge writes — a reading of a tag that does not write, a state
// element — comes back as the device has it when someone else writes it (a
// panel's initial value at run start), although the device value stays the same
// and so brings no new reading.
void tst_peer::othersWritesToReadElementsGiveWayToTheDevice() {
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--init", "hr 1 2 17046 26214"})); // float32 75.2
    BridgeRig rig(Map({R"({"element": 3, "table": "holding_register", "address": 2, "type": "float32"})"}), port);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(3).toFloat(), 75.2f, 5000);
    QCOMPARE(CStr(rig.store->GetValue(3)), QStringLiteral("75.2")); // as a label shows it
    for (const QVariant& theirs : {QVariant(0), QVariant(QStringLiteral("0")), QVariant(75.2f)}) {
        rig.store->SetValue(3, theirs);
        rig.store->SetValue(100, false);
        const qint32 after = rig.WriteCount(3);
        QTRY_VERIFY_WITH_TIMEOUT(rig.WriteCount(3) > after, 2000);
        QCOMPARE(rig.store->GetValue(3), QVariant(75.2f));
        QCOMPARE(rig.store->GetValue(100), QVariant(true));
    }
    rig.Run(300); // and then it stays: one write back each, no fight
    const qint32 settled = rig.WriteCount(3);
    rig.Run(300);
    QCOMPARE(rig.WriteCount(3), settled);
    QVERIFY(peer.Writes().isEmpty());
    QVERIFY2(rig.reports.isEmpty(), qPrintable(rig.reports.join('\n')));
}

// A value that does not fit the tag is reported and not written; the store then
// shows the device's value again after the next poll.
void tst_peer::refusedValuesGiveWayToTheDevice_data() {
    QTest::addColumn<QString>("tag");       // type and what goes with it
    QTest::addColumn<QString>("init");      // the device's registers, for --init
    QTest::addColumn<QVariant>("refused");
    QTest::addColumn<QString>("why");
    QTest::addColumn<QVariant>("device");   // the store value of what the device holds

    QTest::newRow("70000 into int16") << R"("type": "int16")" << "hr 1 10 3" << QVariant(70000) << "does not fit int16"
                                      << QVariant(qint32(3));
    QTest::newRow("text into int16") << R"("type": "int16")" << "hr 1 10 3" << QVariant(QStringLiteral("ten"))
                                     << "is not a number" << QVariant(qint32(3));
    QTest::newRow("-1 into uint32") << R"("type": "uint32")" << "hr 1 10 0 9" << QVariant(-1) << "does not fit uint32"
                                    << QVariant(9.0);
    QTest::newRow("1e39 into float32") << R"("type": "float32")" << "hr 1 10 16320 0" << QVariant(1e39)
                                       << "does not fit float32" << QVariant(1.5);
    QTest::newRow("too long a text") << R"("type": "string", "length": 4)" << "hr 1 10 16706 17220"
                                     << QVariant(QStringLiteral("ABCDE")) << "the tag holds 4" << QVariant(QStringLiteral("ABCD"));
}

void tst_peer::refusedValuesGiveWayToTheDevice() {
    QFETCH(QString, tag);
    QFETCH(QString, init);
    QFETCH(QVariant, refused);
    QFETCH(QString, why);
    QFETCH(QVariant, device);
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--init", init}));
    BridgeRig rig(
        Map({QStringLiteral(R"({"element": 1, "table": "holding_register", "address": 10, "direction": "both", %1})").arg(tag)}),
        port);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), device, 10000);
    rig.store->SetValue(1, refused);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported(why), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), device, 5000);
    QVERIFY(peer.Writes().isEmpty());
    QCOMPARE(rig.Status().llDropped, qint64(1));
}

// A reply that names another unit than the one asked is no reply: its values
// never reach the store, and the device counts as not answering.
void tst_peer::replyFromAnotherUnitRefused() {
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--units", "1,2", "--wrong-unit", "--init", "hr 1 0 6666;hr 2 0 6666"}));
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0})"}), port);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("a reply from unit 2 to a request for unit 1"), 1, 10000);
    QTest::qWait(300);
    QVERIFY(!rig.store->GetValue(1).isValid() || rig.store->GetValue(1) != QVariant(qint32(6666)));
    QCOMPARE(rig.store->GetValue(100), QVariant(false));
    QCOMPARE(rig.Status().eState, LinkStatus::State::NotAnswering);
}

// A server that accepts connections but never answers properly gets growing
// pauses between attempts, as one that refuses them does: the pause shrinks again
// only after a poll went through. Pauses 100, 200, 400, 800 ms (the ceiling), plus
// one 100 ms timeout or a quick fault each: about six attempts in three seconds,
// where pauses reset at every accepted connection made about fifteen.
void tst_peer::reconnectPauseGrowsUntilAPollWorks_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("accepts, never answers") << "mute";
    QTest::newRow("answers with garbage") << "garbage";
}

void tst_peer::reconnectPauseGrowsUntilAPollWorks() {
    QFETCH(QString, server);
    ModbusTestServer mute;
    ModbusPeer peer;
    int port = 0;
    if (server == "mute") {
        QVERIFY(mute.Start());
        mute.Mute(true);
        port = mute.Port();
    } else {
        port = ModbusPeer::FreePort();
        QVERIFY(peer.Start({"--tcp", QString::number(port), "--garbage", "1000000"}));
    }
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0})"}, 20, 100, 800), port);
    QVERIFY(rig.Start());
    QTest::qWait(3000);
    rig.bridge->Stop();
    const qint64 attempts = rig.Status().llRequests; // one poll request per connection
    QVERIFY2(attempts >= 3 && attempts <= 8, qPrintable(QString::number(attempts)));
    QCOMPARE(rig.Reported("does not answer"), 1);
    if (server == "mute") QCOMPARE(qint64(mute.Connections()), attempts);
}

// Unit 1 answers, unit 2 behind the same gateway does not: only unit 2 is
// reported and shown down; unit 1 is polled and written as usual on the one
// connection.
void tst_peer::silentUnitBehindGateway() {
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--units", "1", "--init", "hr 1 0 11"}));
    QString map = Map({R"({"element": 1, "table": "holding_register", "address": 0, "direction": "both"})",
                       R"({"element": 2, "table": "holding_register", "address": 0, "unit": 2})",
                       R"({"element": 3, "table": "coil", "address": 0, "unit": 2, "direction": "write"})"},
                      20, 200, 800);
    map.replace(R"("state_element": 100,)", R"("state_element": 100, "unit_state_elements": {"1": 101, "2": 102},)");
    BridgeRig rig(map, port);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(11)), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("unit 2 does not answer"), 1, 5000);
    QCOMPARE(rig.store->GetValue(100), QVariant(true));
    QCOMPARE(rig.store->GetValue(101), QVariant(true));
    QCOMPARE(rig.store->GetValue(102), QVariant(false));
    QCOMPARE(rig.Status().silentUnits, QList<int>{2});

    // Unit 1 keeps working: its values come every poll, its writes go out.
    for (int v = 12; v < 15; ++v) {
        QVERIFY(peer.Set("hr", 1, 0, {v}));
        QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(v)), 2000);
    }
    rig.store->SetValue(1, 77);
    QTRY_COMPARE_WITH_TIMEOUT(peer.Writes(), QStringList{"1 6 0 77"}, 5000);
    rig.store->SetValue(3, true); // unit 2: dropped, not waiting for a timeout
    QTRY_COMPARE_WITH_TIMEOUT(rig.Status().llDropped, qint64(1), 5000);
    QTest::qWait(1000);
    QCOMPARE(rig.Reported("does not answer"), 1);
    QCOMPARE(rig.Reported("plc (modbus 127.0.0.1:" + QString::number(port) + ") does not answer"), 0);
    QCOMPARE(rig.Status().eState, LinkStatus::State::Connected);
    QCOMPARE(rig.store->GetValue(100), QVariant(true));
}

// A device that answers one request in three: a few report lines, not one per
// reconnect, and a state element that stays False instead of blinking.
void tst_peer::flappingDeviceSummedUp() {
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--garbage", "3"}));
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0})"}, 20, 200, 400), port);
    QVERIFY(rig.Start());
    QTest::qWait(6000);
    const qint64 requests = rig.Status().llRequests;
    QVERIFY2(requests >= 12, qPrintable(QString::number(requests))); // it did flap
    QVERIFY2(rig.reports.size() <= 4, qPrintable(rig.reports.join('\n')));
    QVERIFY2(rig.WriteCount(100) <= 3, qPrintable(QString::number(rig.WriteCount(100))));
    QCOMPARE(rig.store->GetValue(100), QVariant(false));
    rig.bridge->Stop(); // the summary of what was held back comes out at the end
    QVERIFY2(rig.Reported("more like this") >= 1, qPrintable(rig.reports.join('\n')));
}

// The heartbeat element counts up once a second while the bridge runs, so a panel
// can tell a bridge that was killed (its state elements stay as they were).
void tst_peer::heartbeat() {
    BridgeRig rig(QStringLiteral(R"({"heartbeat_element": 50, "devices": [{"name": "plc", "protocol": "modbus",
        "host": "127.0.0.1", "port": 1, "tags": []}]})"));
    QVERIFY(rig.Start());
    QCOMPARE(rig.store->GetValue(50), QVariant(qint32(1)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(50), QVariant(qint32(3)), 5000);
    rig.bridge->Stop();
    const QVariant last = rig.store->GetValue(50);
    QTest::qWait(1200);
    QCOMPARE(rig.store->GetValue(50), last);
}

// Modbus RTU: on a serial line (a pseudo-terminal pair made by socat, the device
// on one end, the bridge on the other) with two units on the one line, and RTU
// frames over TCP as gateways pass them; reads, writes, and a pause between frames.
void tst_peer::rtu_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<int>("frameDelayMs");
    QTest::newRow("serial line") << "rtu" << 0;
    QTest::newRow("serial line, 30 ms between frames") << "rtu" << 30;
    QTest::newRow("over TCP") << "rtu_over_tcp" << 0;
}

void tst_peer::rtu() {
    QFETCH(QString, transport);
    QFETCH(int, frameDelayMs);
    QTemporaryDir dir;
    QProcess socat;
    ModbusPeer peer;
    QString where;
    const QStringList init{"--units", "1,2", "--init", "hr 1 4 321;co 2 1 1"};
    if (transport == "rtu") {
        const QString socatExe = QStandardPaths::findExecutable("socat");
        QVERIFY2(!socatExe.isEmpty(), "socat is not installed (scripts/install-deps.sh)");
        socat.start(socatExe, {"pty,raw,echo=0,link=" + dir.filePath("device"), "pty,raw,echo=0,link=" + dir.filePath("bridge")});
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath("device")) && QFile::exists(dir.filePath("bridge")), 10000);
        QVERIFY(peer.Start(QStringList{"--serial", dir.filePath("device")} + init));
        where = QStringLiteral(R"("transport": "rtu", "device": "%1", "baud": 19200, "parity": "none")").arg(dir.filePath("bridge"));
    } else {
        const int port = ModbusPeer::FreePort();
        QVERIFY(peer.Start(QStringList{"--rtu-tcp", QString::number(port)} + init));
        where = QStringLiteral(R"("transport": "rtu_over_tcp", "host": "127.0.0.1", "port": %1)").arg(port);
    }
    // A generous answer time: a Python device on a pseudo terminal beside a busy
    // test run can be slow to answer, and this test is about the line, not timeouts.
    const QString map = QStringLiteral(R"({"devices": [{"name": "line", "protocol": "modbus", %1, "poll_ms": 20,
        "timeout_ms": 3000, "retry_max_ms": 400, "frame_delay_ms": %2, "state_element": 100, "tags": [
        {"element": 1, "table": "holding_register", "address": 4, "direction": "both"},
        {"element": 2, "table": "coil", "address": 1, "unit": 2, "direction": "both"}]}]})")
                            .arg(where)
                            .arg(frameDelayMs);
    BridgeRig rig(map);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(321)), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(2), QVariant(true), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);
    rig.store->SetValue(1, 654);
    rig.store->SetValue(2, false);
    QTRY_COMPARE_WITH_TIMEOUT(peer.Writes().size(), 2, 5000);
    QCOMPARE(peer.Writes(), (QStringList{"1 6 4 654", "2 5 1 0"}));
    QVERIFY(peer.Set("hr", 1, 4, {987}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(987)), 5000);
    // Two read requests a poll; with a pause of 30 ms before each, at most about
    // 16 polls a second instead of 50.
    const qint64 polls = rig.Status().llPolls;
    QTest::qWait(1000);
    const qint64 perSecond = rig.Status().llPolls - polls;
    if (frameDelayMs > 0) QVERIFY2(perSecond <= 17, qPrintable(QString::number(perSecond)));
    else QVERIFY2(perSecond >= 10, qPrintable(QString::number(perSecond)));
    QVERIFY2(rig.reports.isEmpty(), qPrintable(rig.reports.join('\n')));
    rig.bridge->Stop();
    peer.Stop();
    if (socat.state() != QProcess::NotRunning) {
        socat.terminate();
        socat.waitForFinished(3000);
    }
}

// Devices without function 6 get single registers written with function 16.
void tst_peer::forcedMultipleWrite() {
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port)}));
    QString map = Map({R"({"element": 1, "table": "holding_register", "address": 3, "direction": "write"})"});
    map.replace(R"("state_element": 100,)", R"("state_element": 100, "force_multiple_write": true,)");
    BridgeRig rig(map, port);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 10000);
    rig.store->SetValue(1, 5);
    QTRY_COMPARE_WITH_TIMEOUT(peer.Writes(), QStringList{"1 16 3 5"}, 5000);
}


// All readings of a turn reach a SQLite store in one transaction: another process
// never sees half of a change the device made at once, also not when the store
// was locked by another writer for a while (the values wait and go in whole, the
// newest of each).
void tst_peer::aTurnReachesTheStoreWhole() {
    constexpr int kTags = 60;
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port)}));
    QStringList tags;
    for (int i = 0; i < kTags; ++i)
        tags << QStringLiteral(R"({"element": %1, "table": "holding_register", "address": %2%3})")
                    .arg(i + 1).arg(i).arg(i % 2 ? R"(, "direction": "both")" : "");
    QTemporaryDir dir;
    const QString path = dir.filePath("vars.db");
    VarStoreRef store = std::make_shared<clsSqliteVarStore>(path, 200, kInteractiveStoreWaitMs);
    BridgeRig rig(Map(tags), port, store);
    QVERIFY(rig.Start());
    clsSqliteVarStore panel(path);
    auto all = [&](int k) {
        panel.Poll();
        QHash<qint32, QVariant> got;
        QList<qint32> wanted;
        for (int i = 1; i <= kTags; ++i) wanted << i;
        panel.GetValues(wanted, got); // one read: one moment of the file
        int same = 0;
        for (int i = 1; i <= kTags; ++i) same += got.value(i) == QVariant(k) ? 1 : 0;
        return same;
    };
    QTRY_COMPARE_WITH_TIMEOUT(all(0), kTags, 10000);
    for (int k = 1; k <= 8; ++k) {
        const bool locked = k == 4;
        sqlite3* holder = nullptr;
        if (locked) {
            QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &holder), SQLITE_OK);
            QCOMPARE(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        // Two values in a row while locked: only the newest may arrive.
        for (int v : locked ? QList<int>{k * 100, k} : QList<int>{k}) {
            QVERIFY(peer.Set("hr", 1, 0, QList<int>(kTags, v)));
            if (locked) QTRY_VERIFY2_WITH_TIMEOUT(rig.Reported("fails") == 1, qPrintable(rig.reports.join(QLatin1Char(10))), 5000);
            if (locked) rig.Run(300);
        }
        if (locked) {
            QCOMPARE(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(holder);
        }
        QElapsedTimer t;
        t.start();
        int seen = 0;
        while ((seen = all(k)) != kTags && t.elapsed() < 5000) {
            QCOMPARE(seen, 0); // the old values all, or the new ones all
            rig.Run(1);
        }
        QCOMPARE(seen, kTags);
    }
    QCOMPARE(rig.Reported("works again"), 1);
    // One write per change on the device (the first reading, then eight), the
    // locked pair of values included.
    for (int i = 1; i <= kTags; ++i) QCOMPARE(panel.GetStamp(i).lCount, 9);
    QVERIFY(peer.Writes().isEmpty());
}

// A store made smaller under the running bridge: the readings of elements it no
// longer has are reported and dropped, the others go on being stored.
void tst_peer::storeMadeSmallerUnderTheBridge() {
    const int port = ModbusPeer::FreePort();
    ModbusPeer peer;
    QVERIFY(peer.Start({"--tcp", QString::number(port), "--init", "hr 1 0 1 2 3"}));
    QTemporaryDir dir;
    const QString path = dir.filePath("vars.db");
    VarStoreRef store = std::make_shared<clsSqliteVarStore>(path, 200, kInteractiveStoreWaitMs);
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0})",
                       R"({"element": 150, "table": "holding_register", "address": 1})",
                       R"({"element": 2, "table": "holding_register", "address": 2, "direction": "both"})"}),
                  port, store);
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(store->GetValue(150), QVariant(2), 10000);
    clsSqliteVarStore(path).Resize(120);
    QVERIFY(peer.Set("hr", 1, 0, {11, 12, 13}));
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("has no element 150"), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT((store->Poll(), store->GetValue(1)), QVariant(11), 5000);
    QCOMPARE(store->GetValue(2), QVariant(13));
    QVERIFY(peer.Set("hr", 1, 0, {21, 22, 23}));
    QTRY_COMPARE_WITH_TIMEOUT((store->Poll(), store->GetValue(2)), QVariant(23), 5000);
    QCOMPARE(store->GetValue(1), QVariant(21));
    QCOMPARE(rig.Reported("fails"), 0);
}

QTEST_GUILESS_MAIN(tst_peer)
#include "tst_peer.moc"
