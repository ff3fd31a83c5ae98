// The bridge against a real Modbus TCP server (libmodbus's server calls on
// 127.0.0.1): every type and word order both ways, reads grouped into the fewest
// requests, one device write per store change, no echo, a device that goes away
// and comes back, device exceptions, a device that does not answer.
#include "BridgeRig.h"
#include "ModbusTestServer.h"
#include "bridge/modReadPlan.h"
#include "platform/modVariant.h"
#include <QtTest>
#include <cstring>

using namespace qv;

// Each test builds its own ModbusTestServer on a fresh port and a BridgeRig on a fresh memory
// store, so the tests share no state. Each _data slot supplies the rows for the test of the same
// name.
class tst_modbus : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void types_data();
    void types();
    void requestsGrouped();
    void writeOncePerChangeNoEcho();
    void valueRefusedByType();
    void serverGoesAwayAndComesBack();
    void deviceException();
    void deviceDoesNotAnswer();
    void deadband();
};

namespace {

// BridgeRig replaces PORT (plan() uses "1"). %1 follows "100" directly, so the state element is
// 100 and any device extra must begin with a comma. The short poll, timeout and retry values keep
// the failure tests quick.
const char* const kDevice = R"({"devices": [{"name": "plc", "protocol": "modbus", "host": "127.0.0.1", "port": PORT,
    "poll_ms": 20, "timeout_ms": 300, "retry_max_ms": 400, "state_element": 100%1, "tags": [%2]}]})";

QString Map(const QStringList& tags, const QString& deviceExtra = QString()) {
    // A multi-argument arg() substitutes %1 and %2 in a single pass, so a percent sign inside the
    // tag JSON is not substituted again.
    return QString::fromLatin1(kDevice).arg(deviceExtra, tags.join(QStringLiteral(",\n")));
}

QVector<quint16> Words(const QList<int>& l) {
    // Each int is cut to 16 bits, so a value such as -8 would become 0xFFF8.
    QVector<quint16> w;
    for (int v : l) w << quint16(v);
    return w;
}

} // namespace

// ---------------------------------------------------------------- grouping plan

void tst_modbus::plan_data() {
    QTest::addColumn<QString>("tags");     // "table:address:type[:unit]" separated by blanks
    QTest::addColumn<QString>("deviceExtra");
    QTest::addColumn<QString>("expected"); // "table:start+count[@unit]" separated by blanks

    // The int16 at 0 takes word 0, the int32 at 1 takes words 1-2, and the float64 at 3 takes
    // words 3-6, so together they form one block of 7.
    QTest::newRow("contiguous registers share one request")
        << "holding_register:0:int16 holding_register:1:int32 holding_register:3:float64" << "" << "holding_register:0+7";
    QTest::newRow("a gap splits") << "holding_register:0:int16 holding_register:2:int16" << ""
                                  << "holding_register:0+1 holding_register:2+1";
    // The float64 at 0 covers words 0-3, and the int16 at 2 falls inside it, so a single 0+4 read
    // serves both.
    QTest::newRow("overlapping tags read once") << "holding_register:0:float64 holding_register:2:int16" << ""
                                                << "holding_register:0+4";
    // Blocks come out ordered coil, discrete_input, holding_register, input_register, regardless
    // of the order the tags were listed in.
    QTest::newRow("tables apart") << "coil:0:bool discrete_input:1:bool input_register:2:int16 holding_register:3:int16" << ""
                                  << "coil:0+1 discrete_input:1+1 holding_register:3+1 input_register:2+1";
    QTest::newRow("units apart") << "holding_register:0:int16:1 holding_register:1:int16:2" << ""
                                 << "holding_register:0+1@1 holding_register:1+1@2";
    // The int32s at 0, 2 and 4 span words 0-5. With a limit of 4, the first block holds two whole
    // tags and the third tag gets 4+2.
    QTest::newRow("device limit") << "holding_register:0:int32 holding_register:2:int32 holding_register:4:int32"
                                  << R"(, "max_read_registers": 4)" << "holding_register:0+4 holding_register:4+2";
    // The two tags together need 5 words, more than the limit of 4. A block may not end inside the
    // float64, so the reads are 0+1 and then 1+4.
    QTest::newRow("a tag is never split") << "holding_register:0:int16 holding_register:1:float64"
                                          << R"(, "max_read_registers": 4)" << "holding_register:0+1 holding_register:1+4";
}

void tst_modbus::plan() {
    QFETCH(QString, tags);
    QFETCH(QString, deviceExtra);
    QFETCH(QString, expected);
    QStringList json;
    int element = 1;
    // Tags get elements 1, 2, and so on; a fourth field adds a "unit" key.
    for (const QString& t : tags.split(' ')) {
        const QStringList p = t.split(':');
        json << QStringLiteral(R"({"element": %1, "table": "%2", "address": %3, "type": "%4"%5})")
                    .arg(element++)
                    .arg(p[0], p[1], p[2], p.size() > 3 ? QStringLiteral(", \"unit\": ") + p[3] : QString());
    }
    // Only parsing and planning happen here and nothing connects, so any port number will do.
    const clsTagMap map = clsTagMap::Parse(Map(json, deviceExtra).replace("PORT", "1").toUtf8(), "m.json");
    QVERIFY2(map.Ok(), qPrintable(map.Errors().join('\n')));
    QStringList got;
    // The @unit suffix is compared only in rows whose expected text names units, which keeps the
    // other rows short.
    const bool units = expected.contains('@');
    for (const ReadBlock& b : PlanReads(map.Devices()[0]))
        got << QStringLiteral("%1:%2+%3").arg(TableName(b.eTable)).arg(b.lStart).arg(b.lCount) +
                   (units ? QStringLiteral("@%1").arg(b.lUnit) : QString());
    QCOMPARE(got.join(' '), expected);
}

// ---------------------------------------------------------------- every type, both ways

void tst_modbus::types_data() {
    QTest::addColumn<QString>("tag");            // what the tag adds to element, table and address
    QTest::addColumn<QList<int>>("words");       // on the device
    QTest::addColumn<QVariant>("value");         // in the store
    QTest::addColumn<QVariant>("written");       // a store value others write
    QTest::addColumn<QList<int>>("writtenWords");

    // 0xFFFE is 65534 unsigned and -2 as a signed int16. Writing 1234 gives the register 1234.
    QTest::newRow("int16") << R"("type": "int16")" << QList<int>{0xFFFE} << QVariant(qint32(-2)) << QVariant(1234)
                           << QList<int>{1234};
    QTest::newRow("uint16") << R"("type": "uint16")" << QList<int>{0xFFFF} << QVariant(qint32(65535)) << QVariant(40000)
                            << QList<int>{40000};
    // 0xFFFE7960 as an int32 is -100000. Writing 70000 (0x00011170) puts 0x0001 in the first
    // register and 0x1170 in the second.
    QTest::newRow("int32 high word first") << R"("type": "int32")" << QList<int>{0xFFFE, 0x7960}
                                           << QVariant(qint32(-100000)) << QVariant(70000) << QList<int>{0x0001, 0x1170};
    QTest::newRow("int32 low word first") << R"("type": "int32", "word_order": "low_first")" << QList<int>{0x7960, 0xFFFE}
                                          << QVariant(qint32(-100000)) << QVariant(70000) << QList<int>{0x1170, 0x0001};
    // The uint32 values come out as doubles, because 4294967295 does not fit a qint32. 3000000000
    // is 0xB2D05E00.
    QTest::newRow("uint32 high word first") << R"("type": "uint32")" << QList<int>{0xFFFF, 0xFFFF}
                                            << QVariant(4294967295.0) << QVariant(3000000000.0)
                                            << QList<int>{0xB2D0, 0x5E00};
    // Low word first: 0x5E00 then 0xB2D0 reads as 0xB2D05E00, which is 3000000000. Writing 1 puts
    // the 1 in the first register.
    QTest::newRow("uint32 low word first") << R"("type": "uint32", "word_order": "low_first")" << QList<int>{0x5E00, 0xB2D0}
                                           << QVariant(3000000000.0) << QVariant(1) << QList<int>{1, 0};
    // 0x3FC00000 is 1.5f and 0xC0100000 is -2.25. The value is stored as a float, not a double.
    QTest::newRow("float32 high word first") << R"("type": "float32")" << QList<int>{0x3FC0, 0} << QVariant(1.5f)
                                             << QVariant(-2.25) << QList<int>{0xC010, 0};
    QTest::newRow("float32 low word first") << R"("type": "float32", "word_order": "low_first")" << QList<int>{0, 0x3FC0}
                                            << QVariant(1.5f) << QVariant(-2.25) << QList<int>{0, 0xC010};
    // byte_order swaps the two bytes inside each register, so 0x3FC0 appears as 0xC03F and 0xC010
    // is written as 0x10C0.
    QTest::newRow("float32 bytes swapped") << R"("type": "float32", "byte_order": "low_first")" << QList<int>{0xC03F, 0}
                                           << QVariant(1.5f) << QVariant(-2.25) << QList<int>{0x10C0, 0};
    // A single stays a single in the store, so that it shows its own digits (75.2,
    // not the 75.1999969482422 of the same bits read as a double).
    QTest::newRow("float32 75.2") << R"("type": "float32")" << QList<int>{0x4296, 0x6666} << QVariant(75.2f)
                                  << QVariant(12.5) << QList<int>{0x4148, 0};
    // 0x3FF0 followed by three zero words is 1.0 as a double; 0xBFE0 followed by zeros is -0.5.
    QTest::newRow("float64 high word first") << R"("type": "float64")" << QList<int>{0x3FF0, 0, 0, 0} << QVariant(1.0)
                                             << QVariant(-0.5) << QList<int>{0xBFE0, 0, 0, 0};
    QTest::newRow("float64 low word first") << R"("type": "float64", "word_order": "low_first")"
                                            << QList<int>{0, 0, 0, 0x3FF0} << QVariant(1.0) << QVariant(-0.5)
                                            << QList<int>{0, 0, 0, 0xBFE0};
    // A length of 5 takes three registers, two characters each, with the high byte first. The
    // unused bytes are zero, and a shorter text such as "AB" fills only its first register and
    // zeroes the rest.
    QTest::newRow("string") << R"("type": "string", "length": 5)" << QList<int>{0x5075, 0x6D70, 0}
                            << QVariant(QStringLiteral("Pump")) << QVariant(QStringLiteral("AB"))
                            << QList<int>{0x4142, 0, 0};
    // The same layout with the two bytes of each register swapped; six characters fill all three
    // registers.
    QTest::newRow("string low byte first") << R"("type": "string", "length": 6, "byte_order": "low_first")"
                                           << QList<int>{0x7550, 0x706D, 0x4120} << QVariant(QStringLiteral("Pump A"))
                                           << QVariant(QStringLiteral("xyz")) << QList<int>{0x7978, 0x007A, 0};
    // A non-zero register such as 2 reads as true, and false writes 0.
    QTest::newRow("bool in a register") << R"("type": "bool")" << QList<int>{2} << QVariant(true) << QVariant(false)
                                        << QList<int>{0};
    // Reading 43 × 0.5 gives 21.5. Writing 30.2 ÷ 0.5 gives 60.4, which rounds to 60.
    QTest::newRow("scaled int16") << R"("type": "int16", "scale": 0.5)" << QList<int>{43} << QVariant(21.5)
                                  << QVariant(30.2) << QList<int>{60};
    // Reading 5 × 2 − 10 gives 0. Writing (11 + 10) ÷ 2 gives 10.5, which rounds to the even 10.
    QTest::newRow("scale and offset round half to even")
        << R"("type": "uint16", "scale": 2, "offset": -10)" << QList<int>{5} << QVariant(0.0) << QVariant(11)
        << QList<int>{10};
    // Four registers of FFFF FFFF FFFF FFFE read as -2, stored as a double. 5000000000 is
    // 0x12A05F200, split across four words high word first.
    QTest::newRow("int64") << R"("type": "int64")" << QList<int>{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE} << QVariant(-2.0)
                           << QVariant(5000000000.0) << QList<int>{0, 1, 0x2A05, 0xF200};
    // Low word first, the 1 in the second register is bits 16-31, which is 65536. 2^32 puts a 1 in
    // the third register.
    QTest::newRow("uint64 low word first") << R"("type": "uint64", "word_order": "low_first")" << QList<int>{0, 1, 0, 0}
                                           << QVariant(65536.0) << QVariant(4294967296.0) << QList<int>{0, 0, 1, 0};
    // 13824 of 27648 is half the raw range, so 50 on a scale of 0 to 100. 25 maps back to a
    // quarter of the range, 6912.
    QTest::newRow("linear scaling") << R"("type": "int16", "raw_min": 0, "raw_max": 27648, "eng_min": 0, "eng_max": 100)"
                                    << QList<int>{13824} << QVariant(50.0) << QVariant(25.0) << QList<int>{6912};
    // A text that parses as a number is written like that number, so "-8" becomes 0xFFF8.
    QTest::newRow("text holding a number") << R"("type": "int16")" << QList<int>{7} << QVariant(qint32(7))
                                           << QVariant(QStringLiteral("-8")) << QList<int>{0xFFF8};
}

void tst_modbus::types() {
    QFETCH(QString, tag);
    QFETCH(QList<int>, words);
    QFETCH(QVariant, value);
    QFETCH(QVariant, written);
    QFETCH(QList<int>, writtenWords);
    ModbusTestServer server;
    QVERIFY(server.Start());
    // The words are placed before the bridge starts, so its first poll already reads them.
    server.SetRegisters(100, Words(words));
    BridgeRig rig(Map({QStringLiteral(R"({"element": 1, "table": "holding_register", "address": 100, "direction": "both", %1})").arg(tag)}),
                  server.Port());
    QVERIFY(rig.Start());
    // The test waits for the bridge's first write of element 1 rather than for a value, so every
    // row works, including those whose value is 0.
    QTRY_VERIFY_WITH_TIMEOUT(rig.WriteCount(1) > 0, 5000);
    const QVariant got = rig.store->GetValue(1);
    // The types are compared separately, so a float row cannot pass with a double or a qint32 with
    // a double.
    QCOMPARE(got.typeId(), value.typeId());
    QCOMPARE(got, value);
    rig.store->SetValue(1, written);
    // Only as many registers as the row expects are compared.
    QTRY_COMPARE_WITH_TIMEOUT(server.Registers(100, int(writtenWords.size())), Words(writtenWords), 5000);
    QVERIFY2(rig.reports.isEmpty(), qPrintable(rig.reports.join('\n')));
}

// ---------------------------------------------------------------- grouping against the server

void tst_modbus::requestsGrouped() {
    ModbusTestServer server;
    QVERIFY(server.Start());
    QStringList tags;
    int e = 1000;
    // The elements start at 1000, away from state element 100. The store is given 4000 elements
    // because the tags need up to element 3232.
    for (int a = 0; a < 130; ++a)
        tags << QStringLiteral(R"({"element": %1, "table": "holding_register", "address": %2})").arg(e++).arg(a);
    for (int a = 0; a < 2100; ++a)
        tags << QStringLiteral(R"({"element": %1, "table": "coil", "address": %2})").arg(e++).arg(a);
    tags << QStringLiteral(R"({"element": %1, "table": "input_register", "address": 5, "type": "float32"})").arg(e++);
    tags << QStringLiteral(R"({"element": %1, "table": "input_register", "address": 8})").arg(e++);
    tags << QStringLiteral(R"({"element": %1, "table": "input_register", "address": 7, "unit": 2})").arg(e++);
    BridgeRig rig(Map(tags), server.Port(), 4000);
    QVERIFY(rig.Start());
    QTRY_VERIFY_WITH_TIMEOUT(rig.WriteCount(1000) > 0, 5000);
    QTest::qWait(200);
    // Stopping the bridge freezes the poll count, so poll and request counts match exactly. The
    // 200 ms before it let several polls happen.
    rig.bridge->Stop();
    const qint64 polls = rig.Status().llPolls;
    QVERIFY(polls >= 3);
    // Per poll: 2100 coils in 2000 + 100; 130 registers in 125 + 5; input registers
    // 5-6 and 8 apart (a gap); unit 2 on its own.
    const QStringList expected{"1@1:0+2000", "1@1:2000+100", "3@1:0+125", "3@1:125+5", "4@1:5+2", "4@1:8+1", "4@2:7+1"};
    const int reads = server.Count(1) + server.Count(2) + server.Count(3) + server.Count(4);
    // Each poll sends exactly these seven reads and nothing else, with no retries or extra
    // requests.
    QCOMPARE(reads, int(polls) * int(expected.size()));
    QCOMPARE(rig.Status().llRequests, qint64(reads));
    QStringList got;
    for (const auto& r : server.Requests())
        got << QStringLiteral("%1@%2:%3+%4").arg(r.lFunction).arg(r.lUnit).arg(r.lAddress).arg(r.lCount);
    // The first and the last poll produce the same sequence, so the order within a poll is fixed.
    QCOMPARE(got.mid(0, expected.size()), expected);
    QCOMPARE(got.mid(got.size() - expected.size()), expected);
}

// ---------------------------------------------------------------- writes

void tst_modbus::writeOncePerChangeNoEcho() {
    ModbusTestServer server;
    QVERIFY(server.Start());
    server.SetRegister(5, 7);
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 5, "direction": "both"})",
                       R"({"element": 2, "table": "coil", "address": 3, "direction": "write"})",
                       R"({"element": 3, "table": "holding_register", "address": 6})"}),
                  server.Port());
    rig.store->SetValue(2, true); // before the start: not sent
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(7)), 5000);
    QTest::qWait(150);
    // No coil write (function 5) is sent for the value set before Start.
    QCOMPARE(server.Count(5), 0);
    // Polls that read an unchanged 7 do not write the store again.
    QCOMPARE(rig.WriteCount(1), 1);
    QCOMPARE(rig.WriteCount(3), 1);

    // A device change reaches the store once.
    server.SetRegister(6, 11);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(3), QVariant(qint32(11)), 5000);
    QTest::qWait(150);
    QCOMPARE(rig.WriteCount(3), 2);

    // A store change by someone else reaches the device once and does not come back.
    rig.store->SetValue(1, 9);
    // The count is taken after the test's own write. If reading 9 back caused another store write,
    // WriteCount would grow.
    const qint32 count = rig.WriteCount(1);
    QTRY_COMPARE_WITH_TIMEOUT(server.Registers(5, 1), Words({9}), 5000);
    QTest::qWait(200); // about ten polls
    // Function 6 writes a single register; exactly one was sent.
    QCOMPARE(server.Count(6), 1);
    QCOMPARE(rig.WriteCount(1), count);
    QCOMPARE(rig.store->GetValue(1), QVariant(9));

    // Every write by others is one device write, in order, even of the same value.
    rig.store->SetValue(2, true);
    QTRY_VERIFY_WITH_TIMEOUT(server.Coil(3), 5000);
    rig.store->SetValue(2, false);
    QTRY_VERIFY_WITH_TIMEOUT(!server.Coil(3), 5000);
    rig.store->SetValue(2, false);
    // Three store writes give three coil writes, including the second false of the same value.
    QTRY_COMPARE_WITH_TIMEOUT(server.Count(5), 3, 5000);
    QTest::qWait(150);
    QCOMPARE(server.Count(5), 3);
    QVERIFY2(rig.reports.isEmpty(), qPrintable(rig.reports.join('\n')));
}

void tst_modbus::valueRefusedByType() {
    ModbusTestServer server;
    QVERIFY(server.Start());
    server.SetRegister(0, 1);
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0, "type": "int16", "direction": "both"})"}),
                  server.Port());
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(1)), 5000);
    // 40000 is above int16's maximum of 32767.
    rig.store->SetValue(1, 40000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("element 1 not written to holding_register 0: 40000 does not fit int16"), 1, 5000);
    QCOMPARE(server.Count(6), 0);
    QCOMPARE(server.Registers(0, 1), Words({1})); // never wrapped to a wrong value
    rig.store->SetValue(1, QStringLiteral("ten"));
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("\"ten\" is not a number"), 1, 5000);
    // Both refused values are counted as dropped.
    QTRY_COMPARE_WITH_TIMEOUT(rig.Status().llDropped, qint64(2), 5000);
}

// ---------------------------------------------------------------- failures

void tst_modbus::serverGoesAwayAndComesBack() {
    ModbusTestServer server;
    QVERIFY(server.Start());
    const int port = server.Port();
    server.SetRegister(0, 1);
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0})",
                       R"({"element": 2, "table": "coil", "address": 0, "direction": "write"})"}),
                  port);
    QVERIFY(rig.Start());
    // Element 100 is the device's state element, true while the bridge is connected.
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(1)), 5000);

    server.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(false), 5000);
    // State element false and status NotAnswering both follow once the server is gone.
    QTRY_COMPARE_WITH_TIMEOUT(rig.Status().eState, LinkStatus::State::NotAnswering, 5000);
    rig.store->SetValue(2, true); // dropped: the device is gone
    QTest::qWait(1500);           // several attempts, pauses growing to 400 ms
    // Failed attempts repeat while the server is gone, yet only one loss report is made, naming
    // the device and its endpoint.
    QCOMPARE(rig.Reported("does not answer"), 1);
    QCOMPARE(rig.Reported("device plc (modbus 127.0.0.1:"), 1);
    QVERIFY(!rig.Status().strLastError.isEmpty());

    server.SetRegister(0, 2);
    // The server restarts on the same port, so the bridge's configured endpoint answers again.
    QVERIFY(server.Start(port));
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(2)), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("answers again; 1 values written meanwhile were dropped"), 1, 5000);
    // The dropped coil value is not replayed after reconnecting; only the count of dropped values
    // is reported.
    QCOMPARE(server.Count(5), 0);
    QVERIFY(!server.Coil(0));
    rig.store->SetValue(2, true);
    QTRY_VERIFY_WITH_TIMEOUT(server.Coil(0), 5000);
    QTest::qWait(200);
    QCOMPARE(rig.Reported("does not answer"), 1);
    QCOMPARE(rig.Reported("answers again"), 1);
}

void tst_modbus::deviceException() {
    ModbusTestServer server;
    QVERIFY(server.Start());
    server.SetRegister(0, 5);
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0})",
                       QStringLiteral(R"({"element": 2, "table": "holding_register", "address": %1})")
                           .arg(ModbusTestServer::kSize)}),
                  server.Port());
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(5)), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("reading holding_register 4096-4096 of unit 1: Illegal data address"), 1, 5000);
    server.SetRegister(0, 6);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(6)), 5000);
    QTest::qWait(200);
    // The exception recurs on every poll but is reported only once.
    QCOMPARE(rig.Reported("Illegal data address"), 1);
    QCOMPARE(rig.Status().eState, LinkStatus::State::Connected);
    QCOMPARE(server.Connections(), 1); // the connection stayed
}

void tst_modbus::deviceDoesNotAnswer() {
    ModbusTestServer server;
    QVERIFY(server.Start());
    // While muted, the connection is accepted but no request is answered, so each read runs into
    // the 300 ms timeout.
    server.Mute(true);
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0})"}), server.Port());
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("does not answer: Connection timed out"), 1, 5000);
    // The state element stays false while the device does not answer, even though the TCP
    // connection exists.
    QCOMPARE(rig.store->GetValue(100), QVariant(false));
    server.SetRegister(0, 3);
    server.Mute(false);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(3)), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);
    QCOMPARE(rig.Reported("answers again"), 1);
}

// A float with a deadband reaches the store only when it moved at least that far
// from the value last stored.
void tst_modbus::deadband() {
    ModbusTestServer server;
    QVERIFY(server.Start());
    // The float's bits are put into two registers, high word first, the order a float32 tag reads
    // by default.
    auto set = [&](float f) {
        quint32 bits = 0;
        std::memcpy(&bits, &f, sizeof f);
        server.SetRegisters(0, {quint16(bits >> 16), quint16(bits & 0xFFFF)});
    };
    set(10.0f);
    BridgeRig rig(Map({R"({"element": 1, "table": "holding_register", "address": 0, "type": "float32", "deadband": 0.5})"}),
                  server.Port());
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(10.0), 5000);
    set(10.25f);
    QTest::qWait(150);
    set(10.375f); // every step within 0.5 of the stored 10
    QTest::qWait(150);
    // 10.25 and 10.375 are both less than 0.5 away from the stored 10, so only the first store
    // write happened.
    QCOMPARE(rig.WriteCount(1), 1);
    set(10.5f);
    // 10.5 is exactly 0.5 away, which is enough. The step back to 10.0 is 0.5 from the stored 10.5
    // too, so three writes in all.
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(10.5), 5000);
    set(10.0f);
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(10.0), 5000);
    QCOMPARE(rig.WriteCount(1), 3);
}

// The test needs no widgets. qWait still runs the core event loop that drives the bridge.
QTEST_GUILESS_MAIN(tst_modbus)
#include "tst_modbus.moc"
