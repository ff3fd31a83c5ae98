// The bridge against Debian's mosquitto broker on 127.0.0.1: plain and JSON
// payloads both ways, no echo of its own publications, a password taken from the
// environment and never printed, a broker that goes away and comes back.
#include "BridgeRig.h"
#include "MqttTestBroker.h"
#include "platform/modVariant.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

// Test object for QtTest, which runs the private slots as test functions. Each *_data slot
// supplies the rows for the slot of the same name without the suffix, and QFETCH reads the current
// row's columns.
class tst_mqtt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void payloadsIn_data();
    void payloadsIn();
    void publishNoEcho();
    void password_data();
    void password();
    void brokerGoesAwayAndComesBack();
    void operatorWritesWithAnotherPublisher();
    void tls_data();
    void tls();
};

namespace {

// Builds a one-device map with state element 100. The word PORT stays as literal text, and every
// caller also passes broker.Port() to BridgeRig separately.
QString Map(const QStringList& tags, const QString& extra = QString()) {
    // %1 comes straight after the digits 100, so extra must be empty or start with a comma. An
    // empty extra gives "state_element": 100, while `, "user": "panel"` gives `100, "user":
    // "panel"`. %2 receives the tag objects joined by a comma and a newline.
    return QStringLiteral(R"({"devices": [{"name": "broker", "protocol": "mqtt", "host": "127.0.0.1", "port": PORT,
        "timeout_ms": 1000, "retry_max_ms": 400, "state_element": 100%1, "tags": [%2]}]})")
        .arg(extra, tags.join(QStringLiteral(",\n")));
}

} // namespace

void tst_mqtt::initTestCase() {
    // Failing here stops every test function, so a machine without the broker program shows a
    // failure rather than a pass with nothing run.
    if (MqttTestBroker::Program().isEmpty()) QFAIL("mosquitto is not installed (scripts/install-deps.sh installs it)");
}

void tst_mqtt::payloadsIn_data() {
    // The tag text is spliced right after `"topic": "in"` inside the tag object, so an empty
    // string means a tag with default handling.
    QTest::addColumn<QString>("tag");        // what the tag adds to element 1 and topic "in"
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVariant>("value");

    // These first three rows name no type, so the stored type has to follow the payload text: 42
    // becomes qint32, 21.5 a double and Pump A a string. The typeId check below makes that
    // difference count.
    QTest::newRow("plain whole number") << "" << QByteArray("42") << QVariant(qint32(42));
    QTest::newRow("plain real") << "" << QByteArray("21.5") << QVariant(21.5);
    QTest::newRow("plain text") << "" << QByteArray("Pump A") << QVariant(QStringLiteral("Pump A"));
    QTest::newRow("plain bool") << R"(, "type": "bool")" << QByteArray("on") << QVariant(true);
    // The int16 payload 215 times scale 0.1 gives the expected 21.5.
    QTest::newRow("plain scaled") << R"(, "type": "int16", "scale": 0.1)" << QByteArray("215") << QVariant(21.5);
    QTest::newRow("json nested field") << R"(, "payload": "json", "field": "speed.actual", "type": "float64")"
                                       << QByteArray(R"({"speed": {"actual": 12.5, "set": 13}})") << QVariant(12.5);
    QTest::newRow("json text field") << R"(, "payload": "json", "field": "state")"
                                     << QByteArray(R"({"state": "running"})") << QVariant(QStringLiteral("running"));
    QTest::newRow("json bool field") << R"(, "payload": "json", "field": "on")" << QByteArray(R"({"on": true})")
                                     << QVariant(true);
    // In field v.1, the 1 picks the second array element, so [5, 6] yields 6.
    QTest::newRow("json array element") << R"(, "payload": "json", "field": "v.1", "type": "int32")"
                                        << QByteArray(R"({"v": [5, 6]})") << QVariant(qint32(6));
}

void tst_mqtt::payloadsIn() {
    QFETCH(QString, tag);
    QFETCH(QByteArray, payload);
    QFETCH(QVariant, value);
    // Each row gets its own broker and rig, so no retained message or count carries over from an
    // earlier row.
    MqttTestBroker broker;
    QVERIFY(broker.Start());
    BridgeRig rig(Map({QStringLiteral(R"({"element": 1, "topic": "in"%1})").arg(tag)}), broker.Port());
    QVERIFY(rig.Start());
    // Element 100 going true shows the link is up. Publishing earlier could go unseen, because a
    // non-retained MQTT message reaches only clients already subscribed.
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);
    MqttTestClient client(broker.Port());
    QVERIFY(client.Ok());
    client.Publish("in", payload);
    QTRY_VERIFY_WITH_TIMEOUT(rig.WriteCount(1) > 0, 5000);
    const QVariant got = rig.store->GetValue(1);
    // Types are compared first because QVariant equality converts between numeric types, so a
    // double 42 would still equal qint32 42.
    QCOMPARE(got.typeId(), value.typeId());
    QCOMPARE(got, value);
    // The same value again is no change; a payload that cannot be read is reported once.
    client.Publish("in", payload);
    // These bytes are sent twice to show that two unreadable payloads give a single report.
    client.Publish("in", QByteArray("\xff\xfe{", 3));
    client.Publish("in", QByteArray("\xff\xfe{", 3));
    // Four publishes on topic in so far (good, same again, bad, bad) are what make llRequests
    // reach exactly 4.
    QTRY_COMPARE_WITH_TIMEOUT(rig.Status().llRequests, qint64(4), 5000);
    // The repeated good payload must not add a second write of element 1.
    QCOMPARE(rig.WriteCount(1), 1);
    QCOMPARE(rig.reports.size(), 1);
    QVERIFY2(rig.reports[0].contains("topic in for element 1"), qPrintable(rig.reports[0]));
}

void tst_mqtt::publishNoEcho() {
    MqttTestBroker broker;
    QVERIFY(broker.Start());
    MqttTestClient client(broker.Port());
    QVERIFY(client.Ok());
    // The subscription is made before the bridge starts so that its first publications are caught.
    client.Subscribe("out/#");
    BridgeRig rig(Map({R"({"element": 1, "topic": "out/cmd", "payload": "json", "field": "start", "type": "bool", "direction": "both", "qos": 1})",
                       R"({"element": 2, "topic": "out/note", "direction": "write", "retain": true})",
                       R"({"element": 3, "topic": "out/speed", "type": "int16", "scale": 0.5, "direction": "write"})"}),
                  broker.Port());
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);

    // Element 3 has scale 0.5, so the stored 21 goes out as 21 / 0.5 = 42. Element 1 is a JSON
    // bool field, so it goes out as {"start":true}.
    rig.store->SetValue(1, true);
    rig.store->SetValue(2, QStringLiteral("Shift B"));
    rig.store->SetValue(3, 21);
    QElapsedTimer t;
    t.start();
    // Pump serves the test client's socket while processEvents gives the bridge's event-driven
    // work its turns. The messages are checked by index, in the order the values were set.
    while (client.messages.size() < 3 && t.elapsed() < 5000) {
        client.Pump(20);
        QCoreApplication::processEvents();
    }
    QCOMPARE(client.messages.size(), 3);
    QCOMPARE(client.messages[0].topic, QByteArray("out/cmd"));
    QCOMPARE(client.messages[0].payload, QByteArray(R"({"start":true})"));
    QCOMPARE(client.messages[1].payload, QByteArray("Shift B"));
    QCOMPARE(client.messages[2].payload, QByteArray("42"));
    // The broker sends out/cmd back to the bridge, which subscribed to it: that echo
    // must not become a store write.
    QTest::qWait(300);
    QCOMPARE(rig.WriteCount(1), 1);
    QCOMPARE(rig.Status().llWrites, qint64(3));
    // A late subscriber sees the retained note.
    MqttTestClient late(broker.Port());
    late.Subscribe("out/note");
    QCOMPARE(late.messages.size(), 1);
    QVERIFY(late.messages[0].retained);
    // Someone else's command does reach the store.
    client.Publish("out/cmd", R"({"start": false})");
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(false), 5000);
    QVERIFY2(rig.reports.isEmpty(), qPrintable(rig.reports.join('\n')));
}

void tst_mqtt::password_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("accepted");
    // The two passwords differ only in the middle word. Both contain non-ASCII letters, which go
    // through the environment as UTF-8 (see toUtf8 below).
    QTest::newRow("right password") << "Zq-9!secret-ünï" << true;
    QTest::newRow("wrong password") << "Zq-9!wrong-ünï" << false;
}

void tst_mqtt::password() {
    QFETCH(QString, given);
    QFETCH(bool, accepted);
    MqttTestBroker broker;
    // The broker accepts only user panel with the right password.
    QVERIFY(broker.Start(QStringLiteral("panel"), QStringLiteral("Zq-9!secret-ünï")));
    // The variable must be set before the rig is built, because the map refers to it by name
    // through password_env.
    qputenv("QV_TEST_MQTT_PW", given.toUtf8());
    BridgeRig rig(Map({R"({"element": 1, "topic": "in"})"}, R"(, "user": "panel", "password_env": "QV_TEST_MQTT_PW")"),
                  broker.Port());
    QVERIFY(rig.Start());
    if (accepted) {
        QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);
        MqttTestClient client(broker.Port(), "panel", "Zq-9!secret-ünï");
        QVERIFY(client.Ok());
        client.Publish("in", "5");
        QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(5)), 5000);
    } else {
        // One report for the refused login, and the following wait confirms that the retries add
        // no second report.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("does not answer: Connection Refused: not authorised."), 1, 5000);
        QTest::qWait(1000); // a few more refused attempts
        QCOMPARE(rig.Reported("does not answer"), 1);
        QCOMPARE(rig.store->GetValue(100), QVariant(false));
    }
    // Stopping first lets any final report come out before all reports and each device's last
    // error text are searched. Neither may hold the given password or the word secret, which in
    // the wrong-password row also covers the right password.
    rig.bridge->Stop();
    QString everything = rig.reports.join('\n');
    for (const DeviceStatus& d : rig.bridge->Statuses()) everything += d.status.strLastError;
    QVERIFY(!everything.contains(given));
    QVERIFY(!everything.contains("secret"));
    qunsetenv("QV_TEST_MQTT_PW");
}

void tst_mqtt::brokerGoesAwayAndComesBack() {
    MqttTestBroker broker;
    QVERIFY(broker.Start());
    BridgeRig rig(Map({R"({"element": 1, "topic": "in"})", R"({"element": 2, "topic": "out", "direction": "write"})"}),
                  broker.Port());
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);
    broker.Stop();
    // Losing the broker must turn the state element false within five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(false), 5000);
    // This is the one value that the later answers-again report counts as dropped.
    rig.store->SetValue(2, 1); // dropped while the broker is away
    // With retry_max_ms at 400, this wait spans several reconnect attempts, yet there is still
    // only one does-not-answer report.
    QTest::qWait(1200);
    QCOMPARE(rig.Reported("does not answer"), 1);
    QVERIFY(broker.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("answers again; 1 values written meanwhile were dropped"), 1, 5000);
    // Subscribed again by itself.
    MqttTestClient client(broker.Port());
    client.Publish("in", "77");
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(77)), 5000);
    QCOMPARE(rig.Reported("does not answer"), 1);
}

// Every value an operator writes is published exactly once, also while another
// client publishes on the same topic (which the bridge reads back into the store).
void tst_mqtt::operatorWritesWithAnotherPublisher() {
    MqttTestBroker broker;
    QVERIFY(broker.Start());
    BridgeRig rig(Map({R"({"element": 1, "topic": "speed", "direction": "both", "qos": 1})"}), broker.Port());
    QVERIFY(rig.Start());
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 5000);
    MqttTestClient watcher(broker.Port());
    watcher.Subscribe("speed");
    MqttTestClient other(broker.Port());
    // Every round the operator writes k while another client publishes 1000 + k on the same topic.
    // fromBridge keeps only payloads up to 40, which separates the bridge's values from the other
    // client's.
    for (int k = 1; k <= 40; ++k) {
        rig.store->SetValue(1, k);
        other.Publish("speed", QByteArray::number(1000 + k));
        QTest::qWait(20);
        watcher.Pump(30);
    }
    auto fromBridge = [&] {
        QList<int> got;
        for (const auto& m : watcher.messages)
            if (m.payload.toInt() <= 40) got << m.payload.toInt();
        return got;
    };
    QList<int> expected;
    for (int k = 1; k <= 40; ++k) expected << k;
    // This allows up to 100 rounds of about 30 ms for late messages to arrive.
    for (int i = 0; i < 100 && fromBridge().size() < 40; ++i) {
        watcher.Pump(20);
        QTest::qWait(10);
    }
    // The exact list 1..40 rules out a lost value, a doubled value and a change of order.
    QCOMPARE(fromBridge(), expected);
    QCOMPARE(rig.Status().llDropped, qint64(0));
}

// MQTT over TLS against mosquitto with certificates the test makes with openssl:
// the broker's certificate is checked against the authority named in the map.
void tst_mqtt::tls_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("server certificate checked") << "server";
    QTest::newRow("client certificate too") << "client";
    QTest::newRow("another authority refused") << "wrong-ca";
    QTest::newRow("key readable by others refused") << "open-key";
}

void tst_mqtt::tls() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // Runs openssl in the temporary directory and returns true only if it finished within 30 s
    // with exit code 0.
    auto ssl = [&](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("openssl", args);
        return p.waitForFinished(30000) && p.exitCode() == 0;
    };
    // These options make a P-256 key, and -nodes leaves it without a passphrase so openssl never
    // prompts.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QVERIFY(ssl(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-days", "2", "-subj", "/CN=Quorvel test CA"}));
    // This second self-signed authority exists only for the wrong-ca row.
    QVERIFY(ssl(QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "other.key", "-out", "other.crt", "-days", "2", "-subj", "/CN=Another CA"}));
    {
        QFile ext(dir.filePath("ext"));
        QVERIFY(ext.open(QIODevice::WriteOnly));
        ext.write("subjectAltName=IP:127.0.0.1\n");
    }
    for (const QString& who : {QStringLiteral("server"), QStringLiteral("client")}) {
        QVERIFY(ssl(QStringList{"req"} + ec + QStringList{"-keyout", who + ".key", "-out", who + ".csr", "-subj", "/CN=127.0.0.1"}));
        QVERIFY(ssl({"x509", "-req", "-in", who + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                     "-out", who + ".crt", "-days", "2", "-extfile", "ext"}));
        // The keys are left readable and writable by their owner only. The open-key row then adds
        // read access for others to the client key.
        QFile::setPermissions(dir.filePath(who + ".key"), QFile::ReadOwner | QFile::WriteOwner);
    }
    if (kind == "open-key")
        QFile::setPermissions(dir.filePath("client.key"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);

    MqttTestBroker broker;
    // The third argument is empty in the server and wrong-ca rows and is ca.crt in the others.
    broker.SetTls(dir.filePath("server.crt"), dir.filePath("server.key"),
                  kind == "server" || kind == "wrong-ca" ? QString() : dir.filePath("ca.crt"));
    QVERIFY(broker.Start());
    // In the wrong-ca row the bridge trusts other.crt, which did not sign the server certificate,
    // so the handshake cannot verify it.
    QString tls = QStringLiteral(R"(, "ca_file": "%1")").arg(dir.filePath(kind == "wrong-ca" ? "other.crt" : "ca.crt"));
    if (kind == "client" || kind == "open-key")
        tls += QStringLiteral(R"(, "cert_file": "%1", "key_file": "%2")").arg(dir.filePath("client.crt"), dir.filePath("client.key"));
    BridgeRig rig(Map({R"({"element": 1, "topic": "in"})", R"({"element": 2, "topic": "out", "direction": "write"})"}, tls),
                  broker.Port());
    if (kind == "open-key") {
        // A key readable by others must stop Start outright, and the report must name the key
        // file's path.
        QVERIFY(!rig.Start());
        QVERIFY2(rig.Reported("the key file " + dir.filePath("client.key") + " must belong to you and be readable by you only"),
                 qPrintable(rig.reports.join('\n')));
        return;
    }
    QVERIFY(rig.Start());
    if (kind == "wrong-ca") {
        // A rejected certificate shows up as the device not answering, with the state element
        // staying false.
        QTRY_COMPARE_WITH_TIMEOUT(rig.Reported("does not answer"), 1, 10000);
        QCOMPARE(rig.store->GetValue(100), QVariant(false));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(100), QVariant(true), 10000);
    // The test client connects on the broker's plain port, so only the bridge's link uses TLS.
    MqttTestClient client(broker.PlainPort());
    QVERIFY(client.Ok());
    client.Subscribe("out");
    client.Publish("in", "42");
    QTRY_COMPARE_WITH_TIMEOUT(rig.store->GetValue(1), QVariant(qint32(42)), 5000);
    rig.store->SetValue(2, 7);
    // Waits up to 200 rounds for the published 7 to arrive.
    for (int i = 0; i < 200 && client.messages.isEmpty(); ++i) {
        QTest::qWait(10); // the bridge's turns
        client.Pump(10);
    }
    QCOMPARE(client.messages.value(0).payload, QByteArray("7"));
    QVERIFY2(rig.reports.isEmpty(), qPrintable(rig.reports.join('\n')));
}

// Runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(tst_mqtt)
#include "tst_mqtt.moc"
