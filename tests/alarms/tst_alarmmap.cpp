// The alarm map: a good map read whole, and bad maps as a table, each fault with
// the file's line and the JSON path.
#include "QuorvelPaths.h"
#include "alarms/clsAlarmMap.h"
#include <QtTest>

using namespace qv;

// Each bad map is refused whole, and every fault names the file, the line of the offending key or
// object, and the JSON path.
class tst_AlarmMap : public QObject {
    Q_OBJECT
private slots:
    void goodMap();
    void exampleMapIsAccepted();
    void badMaps_data();
    void badMaps();
    void elementsBeyondTheStore();
    void notARegularFile();
};

void tst_AlarmMap::goodMap() {
    const QByteArray text = R"({
  "comment": "plant",
  "cycle_ms": 250,
  "alarms": [
    {"id": "T1_HIGH", "element": 3, "condition": "high", "limit": 90, "deadband": 2.5,
     "on_delay_ms": 500, "off_delay_ms": 100, "priority": 1, "latched": true,
     "message": {"en": "Tank high", "ja": "タンク高", "comment": "both"}, "area": "Tanks", "group": "T1",
     "state_element": 30},
    {"id": "MODE", "element": 6, "index": 2, "condition": "not_equals", "value": "RUN", "priority": 4,
     "message": {"en": "Not running", "ja": "停止中"}},
    {"id": "CODE", "element": 7, "condition": "equals", "value": 3, "priority": 3,
     "message": {"en": "Code 3", "ja": "コード 3"}},
    {"id": "BIT", "element": 8, "condition": "false", "priority": 2, "message": {"en": "Off", "ja": "オフ"}}
  ]
})";
    // The file name given here is what prefixes every error message.
    const clsAlarmMap map = clsAlarmMap::Parse(text, QStringLiteral("plant.json"));
    QVERIFY2(map.Ok(), qPrintable(map.Errors().join(u'\n')));
    QCOMPARE(map.CycleMs(), 250);
    QCOMPARE(map.Alarms().size(), 4);
    const AlarmConfig& a = map.Alarms()[0];
    QCOMPARE(a.strId, QStringLiteral("T1_HIGH"));
    QCOMPARE(a.eKind, AlarmConditionKind::High);
    QCOMPARE(a.dDeadband, 2.5);
    QCOMPARE(a.llOnDelayMs, qint64(500));
    QVERIFY(a.bLatched);
    QCOMPARE(a.strMessageJa, QStringLiteral("タンク高"));
    QCOMPARE(a.stateElement.value_or(-1), 30);
    QCOMPARE(a.lLine, 5);
    const AlarmConfig& m = map.Alarms()[1];
    QCOMPARE(m.lArrayIndex, 2);
    // A text value stays a QString, while the numeric value 3 of CODE becomes a Double.
    QCOMPARE(m.vCompare, QVariant(QStringLiteral("RUN")));
    QCOMPARE(m.lPriority, 4);
    // state_element is optional; leaving it out leaves the optional empty.
    QVERIFY(!m.stateElement);
    QCOMPARE(map.Alarms()[2].vCompare.typeId(), QMetaType::Double);
    QCOMPARE(map.Alarms()[3].eKind, AlarmConditionKind::False);
}

void tst_AlarmMap::exampleMapIsAccepted() {
    // QUORVEL_SOURCE_DIR is joined to the path at compile time; the shipped example must pass and
    // hold at least five alarms.
    const clsAlarmMap map = clsAlarmMap::Load(QStringLiteral(QUORVEL_SOURCE_DIR "/examples/plant-alarms.json"));
    QVERIFY2(map.Ok(), qPrintable(map.Errors().join(u'\n')));
    QVERIFY(map.Alarms().size() >= 5);
}

void tst_AlarmMap::badMaps_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("faults");
    const QByteArray msg = R"("message": {"en": "x", "ja": "y"})";
    auto one = [&](const QByteArray& body) { return "{\"alarms\": [\n{" + body + "}\n]}"; };
    // Only a prefix is given; badMaps matches it with startsWith because the parser's own message
    // follows.
    QTest::newRow("not JSON") << QByteArray("{\"alarms\": [\n{,}]}") << QStringList{"m.json:2: not valid JSON: "};
    QTest::newRow("not an object") << QByteArray("[1]") << QStringList{"m.json:1: the map must be a JSON object"};
    QTest::newRow("no alarms") << QByteArray("{\n\"cycle_ms\": 5\n}")
        << QStringList{"m.json:1: \"alarms\" is missing", "m.json:2: cycle_ms: \"cycle_ms\" must be a whole number from 10 to 10000"};
    QTest::newRow("empty list") << QByteArray("{\"alarms\": []}") << QStringList{"m.json:1: alarms: \"alarms\" must be a list of at least one alarm"};
    QTest::newRow("unknown key") << one("\"id\": \"A\", \"element\": 1, \"condition\": \"true\", \"priority\": 1, " + msg + ",\n\"colour\": 3")
        << QStringList{"m.json:3: alarms[0].colour: unknown key \"colour\" (known here: comment, id, element, index, condition, limit, deadband, value, on_delay_ms, off_delay_ms, priority, message, area, group, latched, state_element)"};
    QTest::newRow("missing everything") << one("")
        << QStringList{"m.json:2: alarms[0]: \"id\" is missing", "m.json:2: alarms[0]: \"element\" is missing",
                       "m.json:2: alarms[0]: \"condition\" is missing (high, low, equals, not_equals, true, false)",
                       "m.json:2: alarms[0]: \"priority\" is missing", "m.json:2: alarms[0]: \"message\" is missing"};
    QTest::newRow("high without limit, with a value") << one("\"id\": \"A\", \"element\": 1, \"condition\": \"high\",\n\"value\": 3, \"priority\": 2, " + msg)
        << QStringList{"m.json:2: alarms[0]: \"limit\" is missing", "m.json:3: alarms[0].value: \"value\" belongs to equals and not_equals conditions only"};
    QTest::newRow("negative deadband") << one("\"id\": \"A\", \"element\": 1, \"condition\": \"low\", \"limit\": 1,\n\"deadband\": -1, \"priority\": 2, " + msg)
        << QStringList{"m.json:3: alarms[0].deadband: \"deadband\" must not be negative"};
    QTest::newRow("equals without value") << one("\"id\": \"A\", \"element\": 1, \"condition\": \"equals\", \"priority\": 2, " + msg)
        << QStringList{"m.json:2: alarms[0]: \"value\" is missing"};
    QTest::newRow("value of another kind") << one("\"id\": \"A\", \"element\": 1, \"condition\": \"equals\",\n\"value\": [1], \"priority\": 2, " + msg)
        << QStringList{"m.json:3: alarms[0].value: \"value\" must be a number or a text"};
    QTest::newRow("priority and element out of range") << one("\"id\": \"A\",\n\"element\": -1, \"condition\": \"true\",\n\"priority\": 5, " + msg)
        << QStringList{"m.json:3: alarms[0].element: \"element\" must be a whole number from 0 to 1000000",
                       "m.json:4: alarms[0].priority: \"priority\" must be a whole number from 1 to 4"};
    QTest::newRow("bad id") << one("\"id\": \"a b\", \"element\": 1, \"condition\": \"true\", \"priority\": 1, " + msg)
        << QStringList{"m.json:2: alarms[0].id: an id is 1 to 64 letters, digits and _ . : -"};
    QTest::newRow("message without Japanese") << one("\"id\": \"A\", \"element\": 1, \"condition\": \"true\", \"priority\": 1,\n\"message\": {\"en\": \"x\"}")
        << QStringList{"m.json:3: alarms[0].message: \"ja\" is missing"};
    QTest::newRow("message as text") << one("\"id\": \"A\", \"element\": 1, \"condition\": \"true\", \"priority\": 1,\n\"message\": \"x\"")
        << QStringList{"m.json:3: alarms[0].message: \"message\" must be an object with \"en\" and \"ja\" texts"};
    QTest::newRow("duplicate key") << one("\"id\": \"A\", \"element\": 1, \"condition\": \"true\", \"priority\": 1, " + msg + ",\n\"id\": \"B\"")
        << QStringList{"m.json:3: alarms[0].id: the key appears twice"};
    QTest::newRow("duplicate id, shared and watched state element") << QByteArray(
        "{\"alarms\": [\n"
        "{\"id\": \"A\", \"element\": 1, \"condition\": \"true\", \"priority\": 1, " + msg + ", \"state_element\": 9},\n"
        "{\"id\": \"A\", \"element\": 2, \"condition\": \"true\", \"priority\": 1, " + msg + ", \"state_element\": 9},\n"
        "{\"id\": \"C\", \"element\": 9, \"condition\": \"true\", \"priority\": 1, " + msg + "}\n]}")
        << QStringList{"m.json:2: alarms[0].state_element: element 9 is watched by the alarm at line 4; the server would judge its own writes",
                       "m.json:3: alarms[1].id: \"A\" is the id of the alarm at line 2 already",
                       "m.json:3: alarms[1].state_element: element 9 is the state element of the alarm at line 2 already"};
}

void tst_AlarmMap::badMaps() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, faults);
    const clsAlarmMap map = clsAlarmMap::Parse(text, QStringLiteral("m.json"));
    QVERIFY(!map.Ok());
    // A faulty map yields no alarms at all, not the valid ones alone.
    QVERIFY(map.Alarms().isEmpty()); // refused whole
    QStringList got = map.Errors();
    if (faults.size() == 1 && faults[0].endsWith(QLatin1String("JSON: "))) { // the parser's own words follow
        QCOMPARE(got.size(), 1);
        QVERIFY2(got[0].startsWith(faults[0]), qPrintable(got[0]));
        return;
    }
    // Every other row must match the whole list exactly, order included.
    QCOMPARE(got, faults);
}

void tst_AlarmMap::elementsBeyondTheStore() {
    // Element 5 is within both limits below, so only the state element 50 can exceed the store.
    const clsAlarmMap map = clsAlarmMap::Parse(R"({"alarms": [
{"id": "A", "element": 5, "condition": "true", "priority": 1, "message": {"en": "x", "ja": "y"}, "state_element": 50}]})",
                                               QStringLiteral("m.json"));
    QVERIFY(map.Ok());
    QCOMPARE(map.CheckElements(100), QStringList());
    QCOMPARE(map.CheckElements(20), QStringList{"m.json:2: alarm \"A\": state element 50 is beyond the store's last element 20"});
}

void tst_AlarmMap::notARegularFile() {
    QTemporaryDir dir;
    // A directory gives one error, prefixed with its path and ": ", instead of a parse attempt.
    const clsAlarmMap map = clsAlarmMap::Load(dir.path());
    QVERIFY(!map.Ok());
    QCOMPARE(map.Errors().size(), 1);
    QVERIFY2(map.Errors()[0].startsWith(dir.path() + QStringLiteral(": ")), qPrintable(map.Errors()[0]));
}

QTEST_GUILESS_MAIN(tst_AlarmMap)
#include "tst_alarmmap.moc"
