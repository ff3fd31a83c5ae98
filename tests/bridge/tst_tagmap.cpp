// The tag map: what a good map turns into, every kind of fault refused with the
// line a person must look at, and passwords taken only from where they may be.
#include "QuorvelPaths.h"
#include "bridge/clsTagMap.h"
#include "bridge/modTagCsv.h"
#include "platform/clsError.h"
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

// Each private slot is one QtTest test; a slot with a twin ending in _data runs once for every row
// that twin adds, and takes that row's columns with QFETCH.
class tst_tagmap : public QObject {
    Q_OBJECT
private slots:
    void modbusDefaultsAndTypes();
    void mqttTags();
    void refused_data();
    void refused();
    void everyFaultReported();
    void elementsBeyondStore();
    void exampleMapAccepted();
    void secrets_data();
    void secrets();
    void checkCommand_data();
    void checkCommand();
    void checkRefusesWhatIsNoMap_data();
    void checkRefusesWhatIsNoMap();
    void elementsBeyondTheStoreRefusedAs3();
    void csvRoundTrip();
    void csvRefused_data();
    void csvRefused();
};

namespace {

// A map with one Modbus device around `tags` (one JSON object per line, so a tag's
// line is 4 + its position).
QByteArray ModbusMap(const QStringList& tags, const QString& deviceExtra = QString()) {
    return QStringLiteral("{\"devices\": [\n"
                          "{\"name\": \"plc\", \"protocol\": \"modbus\", \"host\": \"127.0.0.1\"%1,\n"
                          "\"tags\": [\n%2\n]}\n]}\n")
        .arg(deviceExtra, tags.join(QStringLiteral(",\n")))
        .toUtf8();
}

} // namespace

// Checks device-wide settings, defaults filled in where a tag is silent, and register counts per
// type. Tags 0, 1 and 2 give no unit and get the device's unit 3; tag 3 gives 7 and keeps it.
void tst_tagmap::modbusDefaultsAndTypes() {
    // The second argument is only a name: it opens every error message, as in "m.json:4: ...".
    const clsTagMap map = clsTagMap::Parse(
        ModbusMap({R"({"element": 1, "table": "holding_register", "address": 0})",
                   R"({"element": 2, "table": "coil", "address": 7, "direction": "write"})",
                   R"({"element": 3, "table": "input_register", "address": 10, "type": "float64", "word_order": "low_first", "scale": 0.5, "offset": -3})",
                   R"({"element": 4, "table": "holding_register", "address": 20, "type": "string", "length": 9, "byte_order": "low_first", "direction": "both", "unit": 7})"},
                  R"(, "port": 1502, "unit": 3, "poll_ms": 250, "timeout_ms": 500, "state_element": 99)"),
        "m.json");
    // On failure all collected errors are printed, one per line, so the first broken tag is
    // visible at once.
    QVERIFY2(map.Ok(), qPrintable(map.Errors().join('\n')));
    QCOMPARE(map.Devices().size(), 1);
    const DeviceConfig& d = map.Devices()[0];
    // Endpoint joins host and the given port. Without "port" the Modbus default would show here
    // instead of 1502.
    QCOMPARE(d.Endpoint(), QString("127.0.0.1:1502"));
    QCOMPARE(d.lUnit, 3);
    QCOMPARE(d.lPollMs, 250);
    QCOMPARE(d.lTimeoutMs, 500);
    // value_or(-1) turns a missing state element into a failed compare rather than an access to an
    // empty optional.
    QCOMPARE(d.stateElement.value_or(-1), 99);
    QCOMPARE(d.tags.size(), 4);
    // A holding register with no "type" reads as Int16, and with no "direction" the tag only
    // reads.
    QCOMPARE(d.tags[0].eType, TagType::Int16);
    QCOMPARE(d.tags[0].eDirection, TagDirection::Read);
    QCOMPARE(d.tags[0].lUnit, 3);
    QCOMPARE(d.tags[0].lLine, 4);
    QCOMPARE(d.tags[1].eType, TagType::Bool);
    QCOMPARE(d.tags[1].eDirection, TagDirection::Write);
    // A float64 fills four 16-bit registers, so Count gives 4.
    QCOMPARE(d.tags[2].Count(), 4);
    QCOMPARE(d.tags[2].eWordOrder, Order::LowFirst);
    QCOMPARE(d.tags[2].dScale, 0.5);
    QCOMPARE(d.tags[2].dOffset, -3.0);
    // A register carries two bytes, so 9 bytes round up to 5 registers.
    QCOMPARE(d.tags[3].Count(), 5); // 9 bytes in 5 registers
    QCOMPARE(d.tags[3].lUnit, 7);
    QCOMPARE(d.tags[3].eByteOrder, Order::LowFirst);
    QCOMPARE(d.tags[3].lLine, 7);
}

// The MQTT device gives no port, so the checks below also cover the broker defaults.
void tst_tagmap::mqttTags() {
    const clsTagMap map = clsTagMap::Parse(R"({"devices": [{"name": "broker", "protocol": "mqtt", "host": "::1",
        "user": "panel", "password_env": "MQTT_PW", "tags": [
        {"element": 1, "topic": "line/temp"},
        {"element": 2, "topic": "line/state", "payload": "json", "field": "speed.actual", "type": "float64", "scale": 2},
        {"element": 3, "topic": "line/cmd", "payload": "json", "field": "start", "type": "bool", "direction": "write", "qos": 1, "retain": true}
        ]}]})",
                                           "m.json");
    QVERIFY2(map.Ok(), qPrintable(map.Errors().join('\n')));
    const DeviceConfig& d = map.Devices()[0];
    QCOMPARE(d.eProtocol, DeviceConfig::Protocol::Mqtt);
    // An IPv6 host is bracketed before the port, and 1883 is filled in because the map names no
    // port.
    QCOMPARE(d.Endpoint(), QString("[::1]:1883"));
    // With no client id given, the id is built from a fixed prefix and the device name "broker".
    QCOMPARE(d.strClientId, QString("quorvel-bridge-broker"));
    // True although the test never sets MQTT_PW: only the naming of password_env is checked here.
    QVERIFY(d.HasPassword());
    // A tag with only a topic has type Auto and a plain payload.
    QCOMPARE(d.tags[0].eType, TagType::Auto);
    QCOMPARE(d.tags[0].ePayload, Payload::Plain);
    QCOMPARE(d.tags[1].strField, QString("speed.actual"));
    QCOMPARE(d.tags[2].lQos, 1);
    QVERIFY(d.tags[2].bRetain);
    // "write" gives a tag that writes and never reads, unlike "both".
    QVERIFY(d.tags[2].Writes() && !d.tags[2].Reads());
}

// Each row is map text that must be refused, plus the start of its first error: ":line: path:
// message". The path pins the exact field, and the line is the one a person must open.
void tst_tagmap::refused_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("expected"); // the start of the first error, after the file name

    QTest::newRow("broken JSON") << QByteArray("{\"devices\": [\n{\"name\": \"x\",\n}]}") << ":3: not valid JSON";
    QTest::newRow("no devices") << QByteArray("{\"devices\": []}") << ":1: devices: \"devices\" must be a list";
    QTest::newRow("unknown key at top")
        << QByteArray("{\"devices\": [{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\"}],\n\"devises\": 1}")
        << ":2: devises: unknown key";
    QTest::newRow("unknown tag key")
        << ModbusMap({R"({"element": 1, "table": "coil", "address": 0})", R"({"element": 2, "table": "coil", "adress": 1})"})
        << ":5: devices[0].tags[1].adress: unknown key \"adress\"";
    QTest::newRow("bad type") << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 0, "type": "float"})"})
                              << ":4: devices[0].tags[0].type: \"float\" is not a known type";
    QTest::newRow("bit table with a number type")
        << ModbusMap({R"({"element": 1, "table": "coil", "address": 0, "type": "int16"})"})
        << ":4: devices[0].tags[0].type: a coil holds one bit";
    QTest::newRow("writing an input register")
        << ModbusMap({R"({"element": 1, "table": "input_register", "address": 0, "direction": "both"})"})
        << ":4: devices[0].tags[0].direction: an input_register can only be read";
    QTest::newRow("address out of range")
        << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 65536})"})
        << ":4: devices[0].tags[0].address: \"address\" must be a whole number from 0 to 65535";
    // An int32 needs two registers, 65535 and 65536, and the second is past the last address.
    QTest::newRow("runs past the last address")
        << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 65535, "type": "int32"})"})
        << ":4: devices[0].tags[0].address: the tag runs past address 65535";
    QTest::newRow("fractional element") << ModbusMap({R"({"element": 1.5, "table": "coil", "address": 0})"})
                                        << ":4: devices[0].tags[0].element: \"element\" must be a whole number";
    QTest::newRow("string without length")
        << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 0, "type": "string"})"})
        << ":4: devices[0].tags[0]: \"length\" is missing";
    // With max_read_registers at 10, one request covers 10 × 2 = 20 bytes, so a length of 21 is
    // refused and the limit named is 1 to 20.
    QTest::newRow("string longer than one request")
        << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 0, "type": "string", "length": 21})"},
                     R"(, "max_read_registers": 10)")
        << ":4: devices[0].tags[0].length: \"length\" must be a whole number from 1 to 20";
    QTest::newRow("scale zero") << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 0, "scale": 0})"})
                                << ":4: devices[0].tags[0].scale: \"scale\" must not be 0";
    QTest::newRow("scale on a bool") << ModbusMap({R"({"element": 1, "table": "coil", "address": 0, "scale": 2})"})
                                     << ":4: devices[0].tags[0].scale: \"scale\" applies to numbers";
    // The second read of element 1 is blamed on the later tag, and the message names the earlier
    // one with its line.
    QTest::newRow("element read twice")
        << ModbusMap({R"({"element": 1, "table": "coil", "address": 0})", R"({"element": 1, "table": "coil", "address": 1})"})
        << ":5: devices[0].tags[1].element: element 1 is read by devices[0].tags[0] (line 4) already";
    // A write tag followed by a read tag of the same element gets its own message, unlike two
    // reads.
    QTest::newRow("element read and written by two tags")
        << ModbusMap({R"({"element": 1, "table": "coil", "address": 0, "direction": "write"})",
                      R"({"element": 1, "table": "coil", "address": 1})"})
        << ":5: devices[0].tags[1].element: element 1 is written to devices[0].tags[0] (line 4)";
    // An element given as the device's state_element cannot be used by any of its tags.
    QTest::newRow("tag on the state element")
        << ModbusMap({R"({"element": 9, "table": "coil", "address": 0})"}, R"(, "state_element": 9)")
        << ":4: devices[0].tags[0].element: element 9 shows the state of devices[0]";
    QTest::newRow("duplicate key") << ModbusMap({"{\"element\": 1,\n\"element\": 2, \"table\": \"coil\", \"address\": 0}"})
                                   << ":5: devices[0].tags[0].element: the key appears twice";
    // "a" and "A" count as the same name, so the second device is refused.
    QTest::newRow("two devices of one name")
        << QByteArray("{\"devices\": [\n{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\"},\n"
                      "{\"name\": \"A\", \"protocol\": \"modbus\", \"host\": \"h\"}]}")
        << ":3: devices[1].name: the name \"A\" is used by devices[0] already";
    QTest::newRow("no protocol") << QByteArray("{\"devices\": [\n{\"name\": \"a\", \"host\": \"h\"}]}")
                                 << ":2: devices[0]: \"protocol\" is missing";
    // A literal "password" is refused even when user is set; only password_env or password_file
    // may supply one.
    QTest::newRow("password in the map")
        << QByteArray("{\"devices\": [\n{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\",\n"
                      "\"user\": \"u\", \"password\": \"s3cret\"}]}")
        << ":3: devices[0].password: a password is never written into the map";
    QTest::newRow("password without user")
        << QByteArray("{\"devices\": [\n{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\", \"password_env\": \"P\"}]}")
        << ":2: devices[0]: a password needs a \"user\"";
    // "+" is an MQTT wildcard, so the topic would match many topics, not one.
    QTest::newRow("wildcard topic")
        << QByteArray("{\"devices\": [{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\", \"tags\": [\n"
                      "{\"element\": 1, \"topic\": \"line/+/temp\"}]}]}")
        << ":2: devices[0].tags[0].topic: a tag names one topic";
    QTest::newRow("json payload without field")
        << QByteArray("{\"devices\": [{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\", \"tags\": [\n"
                      "{\"element\": 1, \"topic\": \"t\", \"payload\": \"json\"}]}]}")
        << ":2: devices[0].tags[0]: \"field\" is missing";
    // Only two of the four linear-scaling keys are given, and the message names all four.
    QTest::newRow("linear scaling half given")
        << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 0, "raw_min": 0, "raw_max": 10})"})
        << ":4: devices[0].tags[0]: linear scaling needs all of raw_min, raw_max, eng_min and eng_max";
    QTest::newRow("linear scaling and scale")
        << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 0, "raw_min": 0, "raw_max": 10, "eng_min": 0, "eng_max": 1, "scale": 2})"})
        << ":4: devices[0].tags[0]: give \"scale\"/\"offset\" or raw_min";
    QTest::newRow("negative deadband")
        << ModbusMap({R"({"element": 1, "table": "holding_register", "address": 0, "type": "float32", "deadband": -1})"})
        << ":4: devices[0].tags[0].deadband: \"deadband\" must not be negative";
    QTest::newRow("unit state of unit 300")
        << ModbusMap({R"({"element": 1, "table": "coil", "address": 0})"}, ",\n\"unit_state_elements\": {\"300\": 9}")
        << ":3: devices[0].unit_state_elements.300: a unit is a whole number from 0 to 255";
    // An RTU device talks over a serial line named by "device", so a TCP "port" is refused.
    QTest::newRow("serial line with a port")
        << QByteArray("{\"devices\": [\n{\"name\": \"a\", \"protocol\": \"modbus\", \"transport\": \"rtu\", \"device\": \"/dev/ttyS0\",\n\"port\": 502}]}")
        << ":3: devices[0].port: a serial line has no \"port\"";
    QTest::newRow("client certificate without authority")
        << QByteArray("{\"devices\": [\n{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\", \"cert_file\": \"c\", \"key_file\": \"k\"}]}")
        << ":2: devices[0]: TLS needs \"ca_file\"";
    // heartbeat_element 5 is taken by the bridge itself, so a device cannot claim it as its state
    // element.
    QTest::newRow("heartbeat on a state element")
        << QByteArray("{\"heartbeat_element\": 5, \"devices\": [\n{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\", \"state_element\": 5}]}")
        << ":2: devices[0].state_element: element 5 shows the state of the bridge (heartbeat) already";
    QTest::newRow("qos 2") << QByteArray("{\"devices\": [{\"name\": \"a\", \"protocol\": \"mqtt\", \"host\": \"h\", \"tags\": [\n"
                                         "{\"element\": 1, \"topic\": \"t\", \"qos\": 2}]}]}")
                           << ":2: devices[0].tags[0].qos: \"qos\" must be a whole number from 0 to 1";
}

// A refused map must hand back no devices, so nothing half-configured runs. Only the first error
// is checked, and only by its start.
void tst_tagmap::refused() {
    QFETCH(QByteArray, text);
    QFETCH(QString, expected);
    const clsTagMap map = clsTagMap::Parse(text, "plant.json");
    QVERIFY(!map.Ok());
    QVERIFY(map.Devices().isEmpty()); // nothing half-configured is left to run
    QVERIFY2(map.Errors().first().startsWith("plant.json" + expected), qPrintable(map.Errors().join('\n')));
}

void tst_tagmap::everyFaultReported() {
    const clsTagMap map = clsTagMap::Parse(
        ModbusMap({R"({"element": 1, "table": "coil", "address": -1})", R"({"element": 2, "table": "coil", "address": 0})",
                   R"({"element": 3, "table": "tabel", "address": 0})"}),
        "m.json");
    QCOMPARE(map.Errors().size(), 2);
    QVERIFY(map.Errors()[0].startsWith("m.json:4:"));
    QVERIFY(map.Errors()[1].startsWith("m.json:6:"));
}

// Parse accepts any element number; CheckElements compares them against a store's last element
// afterwards.
void tst_tagmap::elementsBeyondStore() {
    const clsTagMap map = clsTagMap::Parse(
        ModbusMap({R"({"element": 100, "table": "coil", "address": 0})", R"({"element": 101, "table": "coil", "address": 1})"},
                  R"(, "state_element": 102)"),
        "m.json");
    QVERIFY(map.Ok());
    // With a last element of 102, every element used (100, 101, 102) is inside the store.
    QVERIFY(map.CheckElements(102).isEmpty());
    const QStringList e = map.CheckElements(100);
    QCOMPARE(e.size(), 2);
    QVERIFY2(e[0].startsWith("m.json:2: devices[0].state_element: element 102 is beyond"), qPrintable(e[0]));
    QVERIFY2(e[1].startsWith("m.json:5: devices[0].tags[1].element: element 101"), qPrintable(e[1]));
}

// The example map in the source tree must keep parsing cleanly and must describe at least two
// devices.
void tst_tagmap::exampleMapAccepted() {
    const clsTagMap map = clsTagMap::Load(QStringLiteral(QUORVEL_SOURCE_DIR "/examples/plant-map.json"));
    QVERIFY2(map.Ok(), qPrintable(map.Errors().join('\n')));
    QVERIFY(map.Devices().size() >= 2);
}

// Each row names where the password comes from. A nonzero error is the clsError number ReadSecret
// must throw.
void tst_tagmap::secrets_data() {
    QTest::addColumn<QString>("source");   // env, file600, file644, missing, unset
    QTest::addColumn<int>("error");        // 0 = the password is read
    QTest::newRow("environment") << "env" << 0;
    QTest::newRow("user-only file") << "file600" << 0;
    QTest::newRow("file others can read") << "file644" << 70;
    QTest::newRow("file missing") << "missing" << 53;
    QTest::newRow("variable not set") << "unset" << 53;
}

// The secret holds a non-ASCII letter, so reading it exercises UTF-8 decoding. The file is written
// with a trailing newline, yet the value read back must equal the secret exactly.
void tst_tagmap::secrets() {
    QFETCH(QString, source);
    QFETCH(int, error);
    const QString secret = QStringLiteral("pä55-word");
    // The temporary folder and the password file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    DeviceConfig d;
    d.strName = "broker";
    d.strUser = "u";
    if (source == "env" || source == "unset") {
        d.strPasswordEnv = "QV_TEST_BRIDGE_PW";
        if (source == "env") qputenv("QV_TEST_BRIDGE_PW", secret.toUtf8());
        else qunsetenv("QV_TEST_BRIDGE_PW");
    } else {
        d.strPasswordFile = dir.filePath("pw");
        if (source != "missing") {
            QFile f(d.strPasswordFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(secret.toUtf8() + "\n");
            f.close();
            // Permissions are set after writing. file600 leaves owner read and write only; file644
            // adds read for group and others, which ReadSecret must refuse.
            f.setPermissions(source == "file600" ? QFile::ReadOwner | QFile::WriteOwner
                                                 : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    // If nothing is thrown, the row must expect error 0. If something is thrown, its number must
    // match, and its text must name the device but never contain the secret.
    try {
        const QString got = clsTagMap::ReadSecret(d);
        QCOMPARE(error, 0);
        QCOMPARE(got, secret);
    } catch (const clsError& e) {
        QCOMPARE(e.Number(), error);
        QVERIFY(!e.Description().contains(secret));
        QVERIFY(e.Description().contains("broker"));
    }
    // Clears the variable so a value set by the "env" row does not reach later rows or tests.
    qunsetenv("QV_TEST_BRIDGE_PW");
}

// Runs the built bridge with --check on a map file and checks exit code and the start of stdout
// and stderr. "MAP" in the expected text stands for the file's path, and an empty expectation
// means the stream must be empty. The exit codes are 0 for accepted, 3 for a refused map and 1 for
// a password that cannot be read.
void tst_tagmap::checkCommand_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutStart");
    QTest::addColumn<QString>("stderrStart");
    QTest::newRow("accepted") << ModbusMap({R"({"element": 1, "table": "coil", "address": 0})"}) << 0
                              << "MAP: 1 devices, 1 tags: map accepted" << "";
    QTest::newRow("refused") << ModbusMap({R"({"element": 1, "table": "coil", "address": 0, "type": "int16"})"}) << 3 << ""
                             << "quorvel-bridge: MAP:4: devices[0].tags[0].type:";
    QTest::newRow("password variable not set")
        << QByteArray(R"({"devices": [{"name": "b", "protocol": "mqtt", "host": "h", "user": "u",
            "password_env": "QV_TEST_UNSET_PASSWORD", "tags": []}]})")
        << 1 << "" << "quorvel-bridge: device b: the environment variable QV_TEST_UNSET_PASSWORD that holds its password is not set";
    QTest::newRow("password file missing")
        << QByteArray(R"({"devices": [{"name": "b", "protocol": "mqtt", "host": "h", "user": "u",
            "password_file": "/nonexistent/pw", "tags": []}]})")
        << 1 << "" << "quorvel-bridge: device b: the password file /nonexistent/pw cannot be found";
    // "EXAMPLE" is a marker, not map text: the test checks the example map from the source tree
    // instead.
    QTest::newRow("the example") << QByteArray("EXAMPLE") << 0 << "EXAMPLE: 2 devices," << "";
}

void tst_tagmap::checkCommand() {
    QFETCH(QByteArray, text);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutStart);
    QFETCH(QString, stderrStart);
    QTemporaryDir dir;
    QString file = dir.filePath("map.json");
    // For the marker row the path in stdoutStart is swapped in before the lambda replaces MAP;
    // every other row writes its text into the temporary folder.
    if (text == "EXAMPLE") {
        file = QStringLiteral(QUORVEL_SOURCE_DIR "/examples/plant-map.json");
        stdoutStart.replace("EXAMPLE", file);
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Ensures the variable named by the "password variable not set" row really is unset in the
    // environment the child inherits.
    qunsetenv("QV_TEST_UNSET_PASSWORD");
    QProcess p;
    p.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-bridge"), {"--check", file});
    // A 30-second limit makes a hanging bridge fail the test instead of blocking it.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), exitCode);
    // expected is taken by value, so replacing MAP does not alter the fetched column.
    auto begins = [&](const QByteArray& got, QString expected) {
        expected.replace("MAP", file);
        return expected.isEmpty() ? got.isEmpty() : QString::fromUtf8(got).startsWith(expected);
    };
    const QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
    QVERIFY2(begins(out, stdoutStart), out.constData());
    QVERIFY2(begins(err, stderrStart), err.constData());
}

// A map named on the command line that is no regular file, or too large, is
// refused at once: /dev/zero was once read until memory ran out, a FIFO waited for
// a writer for ever.
void tst_tagmap::checkRefusesWhatIsNoMap_data() {
    // Each kind must be refused with exit code 3 before the file is read. An empty reason is
    // contained in any text, so the "folder" and "large" rows check only the prefix and the fault
    // count.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("/dev/zero") << "/dev/zero" << "not a regular file";
    QTest::newRow("link to /dev/zero named .json") << "zero-link" << "not a regular file";
    QTest::newRow("FIFO") << "fifo" << "not a regular file";
    QTest::newRow("folder") << "folder" << "";
    QTest::newRow("65 MiB of blanks") << "large" << "";
}

// Builds the named kind of path: /dev/zero itself, a link to it named map.json, a FIFO made with
// mkfifo, a folder, or a file resized to 65 << 20 = 68,157,440 bytes.
void tst_tagmap::checkRefusesWhatIsNoMap() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QString file = dir.filePath("map.json");
    if (kind == "/dev/zero") file = kind;
    if (kind == "zero-link") QVERIFY(QFile::link("/dev/zero", file));
    if (kind == "fifo") QCOMPARE(QProcess::execute("mkfifo", {file}), 0);
    if (kind == "folder") QVERIFY(QDir().mkpath(file));
    if (kind == "large") {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(65 << 20));
    }
    QProcess p;
    p.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-bridge"), {"--check", file});
    // The 10-second limit turns an endless read or a wait on the FIFO into a failed test.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 3);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.startsWith("quorvel-bridge: " + file + ": "), qPrintable(err));
    QVERIFY2(err.contains(reason), qPrintable(err));
    // Each of these paths must count as exactly one fault.
    QVERIFY2(err.contains("map refused (1 faults)"), qPrintable(err));
}

// A map whose elements the store does not have is a refused map (exit code 3, as
// the documentation says), not a failed bridge.
void tst_tagmap::elementsBeyondTheStoreRefusedAs3() {
    // Runs the bridge for real, not with --check, against a variable store in a SQLite file in the
    // temporary folder.
    QTemporaryDir dir;
    const QString file = dir.filePath("map.json");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ModbusMap({R"({"element": 2000000, "table": "coil", "address": 0})"}, R"(, "port": 1)"));
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Points the bridge's status folder into the temporary folder.
    env.insert("QUORVEL_BRIDGE_STATUS_DIR", dir.filePath("status"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-bridge"), {file, "--vars", "sqlite:" + dir.filePath("v.db")});
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The element fault must give exit code 3, the code of a refused map, with the line and path
    // of the tag.
    QCOMPARE(p.exitCode(), 3);
    QVERIFY2(err.contains(file + ":4: devices[0].tags[0].element: element 2000000 is beyond the store's last element"),
             qPrintable(err));
}

// The example's tags out to a table and back in: the same map, tag for tag; an
// edited table changes the tags of its device and keeps the rest of the map.
void tst_tagmap::csvRoundTrip() {
    // Exports the example's tags to CSV, imports that CSV back into the example's own text, and
    // parses the result. Exporting again must give identical bytes.
    const QString example = QStringLiteral(QUORVEL_SOURCE_DIR "/examples/plant-map.json");
    const clsTagMap before = clsTagMap::Load(example);
    QVERIFY(before.Ok());
    const QByteArray csv = ExportTagCsv(before);
    QFile f(example);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QByteArray out;
    QStringList faults;
    // Arguments are the CSV, its name for messages, the map text, the map's name, the output map
    // text and the list of faults; the call returns false on refusal.
    QVERIFY2(ImportTagCsv(csv, "tags.csv", text, "plant.json", out, faults), qPrintable(faults.join('\n')));
    const clsTagMap after = clsTagMap::Parse(out, "new.json");
    QVERIFY2(after.Ok(), qPrintable(after.Errors().join('\n')));
    QCOMPARE(ExportTagCsv(after), csv);
    // The heartbeat and per-unit state elements live outside the tag table and must come through
    // the import unchanged.
    QCOMPARE(after.HeartbeatElement(), before.HeartbeatElement());
    QCOMPARE(after.Devices()[0].unitStateElements, before.Devices()[0].unitStateElements);

    // A spreadsheet's table: columns in its own order, quotes, a comment.
    const QByteArray sheet = "comment,address,device,element,table,type,scale\r\n"
                             "\"Pump, \"\"main\"\"\",7,press-plc,40,holding_register,uint16,0.5\r\n"
                             ",8,PRESS-PLC,41,coil,,\r\n";
    QVERIFY2(ImportTagCsv(sheet, "tags.csv", text, "plant.json", out, faults), qPrintable(faults.join('\n')));
    const clsTagMap edited = clsTagMap::Parse(out, "new.json");
    QVERIFY2(edited.Ok(), qPrintable(edited.Errors().join('\n')));
    // The sheet's two rows replace all tags of the device it names, device 0. Device 1 keeps as
    // many tags as before.
    QCOMPARE(edited.Devices()[0].tags.size(), 2);
    QCOMPARE(edited.Devices()[0].tags[0].lAddress, 7);
    QCOMPARE(edited.Devices()[0].tags[0].dScale, 0.5);
    QCOMPARE(edited.Devices()[0].tags[1].eTable, ModbusTable::Coil);
    QCOMPARE(edited.Devices()[1].tags.size(), before.Devices()[1].tags.size());
    // The comment cell is unquoted from CSV and then escaped again as a JSON string under the key
    // "comment".
    QVERIFY(out.contains("\"comment\":\"Pump, \\\"main\\\"\""));
}

// Each fault names the CSV file and the CSV line. A map fault found after import, such as the
// "float" type on row 3, is reported at the CSV line that produced that tag.
void tst_tagmap::csvRefused_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("fault");
    QTest::newRow("a type the map refuses")
        << QByteArray("device,element,table,address,type\npress-plc,1,holding_register,0,int16\npress-plc,2,coil,1,float\n")
        << "tags.csv:3: devices[0].tags[1].type: \"float\" is not a known type";
    QTest::newRow("no such device") << QByteArray("device,element\npress,1\n")
                                    << "tags.csv:2: device: \"press\" is not a device of plant.json";
    QTest::newRow("unknown column") << QByteArray("device,adress\n") << "tags.csv:1: unknown column \"adress\"";
    QTest::newRow("not a number") << QByteArray("device,element\npress-plc,one\n")
                                  << "tags.csv:2: element: \"one\" is not a number";
    QTest::newRow("quote not closed") << QByteArray("device,comment\npress-plc,\"open\n\n") << "tags.csv:2: a quoted cell";
}

void tst_tagmap::csvRefused() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, fault);
    QFile f(QStringLiteral(QUORVEL_SOURCE_DIR "/examples/plant-map.json"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray out;
    QStringList faults;
    // On refusal the output stays empty, so a caller cannot save a half-edited map.
    QVERIFY(!ImportTagCsv(csv, "tags.csv", f.readAll(), "plant.json", out, faults));
    QVERIFY(out.isEmpty());
    // value(0) gives an empty string when no fault was recorded, so the check fails instead of
    // reading past the list.
    QVERIFY2(faults.value(0).startsWith(fault), qPrintable(faults.join('\n')));
}

// Runs the tests with a QCoreApplication and no GUI. The moc include that follows is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_tagmap)
#include "tst_tagmap.moc"
