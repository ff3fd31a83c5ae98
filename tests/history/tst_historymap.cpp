// The history map: the example read whole, bad maps as a table (each fault with
// the file's line and JSON path), overlapping element ranges, and a map of very
// many single elements.
#include "QuorvelPaths.h"
#include "history/clsHistoryMap.h"
#include <QtTest>

using namespace qv;

class tst_HistoryMap : public QObject {
    Q_OBJECT
private slots:
    void exampleMap();
    void badMaps_data();
    void badMaps();
    void overlaps_data();
    void overlaps();
    void manySingleElements();
    void panelElementsJoinTheMap();
    void elementsBeyondTheStore();
};

void tst_HistoryMap::exampleMap() {
    // QUORVEL_SOURCE_DIR is joined to the path by adjacent string literal concatenation, so the
    // test reads the example from the source tree.
    const clsHistoryMap map = clsHistoryMap::Load(QStringLiteral(QUORVEL_SOURCE_DIR "/examples/plant-history.json"));
    QVERIFY2(map.Ok(), qPrintable(map.Errors().join(u'\n')));
    const QList<RecordRule>& rules = map.Config().rules;
    QCOMPARE(rules.size(), 4);
    // The expected 32 is written as 20 + 1 + 10 + 1, where rules[0] spans 0-19 (20 elements) and
    // rules[2] spans 50-59 (10 elements).
    QCOMPARE(map.ElementCount(), qint64(20 + 1 + 10 + 1));
    QCOMPARE(rules[0].lFirst, 0);
    QCOMPARE(rules[0].lLast, 19);
    QCOMPARE(rules[0].dDeadband, 0.5);
    QCOMPARE(rules[0].llRollupMs, qint64(60000));
    QCOMPARE(rules[0].lRollupDays, 365);
    QVERIFY(rules[1].bPercent);
    QCOMPARE(rules[2].lFirst, 50);
    QCOMPARE(rules[2].lLast, 59);
    QCOMPARE(rules[3].eMode, RecordRule::Mode::Periodic);
    QCOMPARE(rules[3].lPeriodMs, 1000);
    QCOMPARE(rules[3].lRetentionDays, 7);
    // stateElement is an optional; value_or(-1) makes a missing state element fail the comparison
    // instead of reading an empty optional.
    QCOMPARE(map.Config().stateElement.value_or(-1), 900);
}

// Each row: the map, then the "FILE:LINE: path" every fault starts with.
void tst_HistoryMap::badMaps_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("no record") << QByteArray("{\n\"queue_max\": 5000\n}") << QStringList{"h.json:1: record"};
    QTest::newRow("unknown keys") << QByteArray("{\"record\": [\n{\"elements\": 1, \"colour\": 2}\n],\n\"speed\": 1}")
                                  << QStringList{"h.json:2: record[0].colour", "h.json:4: speed"};
    QTest::newRow("bad mode, deadband, range")
        << QByteArray("{\"record\": [\n{\"elements\": \"9-3\", \"mode\": \"sometimes\",\n\"deadband\": -1}\n]}")
        << QStringList{"h.json:2: record[0].elements", "h.json:2: record[0].mode", "h.json:3: record[0].deadband"};
    QTest::newRow("periodic with deadband, change with period")
        << QByteArray("{\"record\": [\n{\"elements\": 1, \"mode\": \"periodic\", \"deadband\": 1},\n"
                      "{\"elements\": 2, \"period_ms\": 500}\n]}")
        << QStringList{"h.json:2: record[0].deadband", "h.json:3: record[1].period_ms"};
    QTest::newRow("both deadbands") << QByteArray("{\"record\": [\n{\"elements\": 1, \"deadband\": 1, \"deadband_percent\": 2}\n]}")
                                    << QStringList{"h.json:2: record[0].deadband_percent"};
    // Each of the five entries is reported at its own index, so one bad entry does not hide the
    // entries after it.
    QTest::newRow("elements of every wrong kind")
        << QByteArray("{\"record\": [\n{\"elements\": [1.5, \"x\", true, -1, \"1000001\"]}\n]}")
        << QStringList{"h.json:2: record[0].elements[0]", "h.json:2: record[0].elements[1]", "h.json:2: record[0].elements[2]",
                       "h.json:2: record[0].elements[3]", "h.json:2: record[0].elements[4]"};
    // These numbers fit no whole number type; each must still be a fault at its own index.
    QTest::newRow("elements beyond every whole number type")
        << QByteArray("{\"record\": [\n{\"elements\": [4e85, 1e300, -1e300]}\n]}")
        << QStringList{"h.json:2: record[0].elements[0]", "h.json:2: record[0].elements[1]",
                       "h.json:2: record[0].elements[2]"};
    QTest::newRow("rollup without width") << QByteArray("{\"record\": [\n{\"elements\": 1, \"rollup\": {\"keep_days\": 3}}\n]}")
                                          << QStringList{"h.json:2: record[0].rollup"};
    QTest::newRow("queue too small") << QByteArray("{\"record\": [{\"elements\": 1}],\n\"queue_max\": 3}")
                                     << QStringList{"h.json:2: queue_max"};
}

void tst_HistoryMap::badMaps() {
    QFETCH(QByteArray, text);
    QFETCH(QStringList, faults);
    const clsHistoryMap map = clsHistoryMap::Parse(text, QStringLiteral("h.json"));
    QVERIFY(!map.Ok());
    // A map with any fault keeps no rules, not even the valid ones.
    QVERIFY(map.Config().rules.isEmpty()); // refused whole
    QStringList got = map.Errors();
    // Sorting makes the parser's report order irrelevant; each expected list is written in sorted
    // order, so index i pairs with the matching fault.
    got.sort();
    QCOMPARE(got.size(), faults.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(got[i].startsWith(faults[i] + QLatin1Char(':')) || got[i].startsWith(faults[i] + QLatin1Char('.')),
                 qPrintable(got[i] + QStringLiteral("  (expected to start with ") + faults[i] + QLatin1Char(')')));
}

// Ranges given in this order; the fault names the rule that had the elements first.
void tst_HistoryMap::overlaps_data() {
    QTest::addColumn<QString>("elements"); // JSON values of one rule each, separated by |
    QTest::addColumn<QString>("fault");    // empty: accepted
    QTest::newRow("apart") << "\"0-9\"|\"10-19\"|5000" << "";
    QTest::newRow("inside") << "\"0-99\"|\"40-50\"" << "record[1].elements: elements 40-50 are already recorded by record[0]";
    QTest::newRow("around") << "\"40-50\"|\"0-99\"" << "record[1].elements: elements 40-50 are already recorded by record[0]";
    QTest::newRow("touching the end") << "\"0-9\"|\"9-20\"" << "record[1].elements: elements 9-9 are already recorded by record[0]";
    QTest::newRow("touching the start") << "\"10-19\"|\"0-10\"" << "record[1].elements: elements 10-10 are already recorded by record[0]";
    QTest::newRow("the same single element") << "7|\"0-5\"|7" << "record[2].elements: elements 7-7 are already recorded by record[0]";
    QTest::newRow("between two") << "\"0-9\"|\"20-29\"|\"5-25\"" << "record[2].elements: elements 5-9 are already recorded by record[0]";
}

void tst_HistoryMap::overlaps() {
    QFETCH(QString, elements);
    QFETCH(QString, fault);
    QStringList rules;
    // Each '|' piece is pasted raw as the elements value: quoted ranges stay strings and bare
    // numbers stay numbers, so "7|\"0-5\"|7" becomes three rules.
    for (const QString& e : elements.split(u'|')) rules << QStringLiteral("{\"elements\": %1}").arg(e);
    const clsHistoryMap map =
        clsHistoryMap::Parse(QStringLiteral("{\"record\": [%1]}").arg(rules.join(u',')).toUtf8(), QStringLiteral("h.json"));
    if (fault.isEmpty()) {
        QVERIFY2(map.Ok(), qPrintable(map.Errors().join(u'\n')));
        return;
    }
    // Exactly one fault is expected, naming only the shared part: "0-9" then "9-20" share just 9,
    // which is reported as 9-9.
    QCOMPARE(map.Errors(), QStringList{QStringLiteral("h.json:1: ") + fault});
}

// Every element its own range: checked against its neighbours only, so a map as
// large as the size limit allows is read in moments, and a repeat is still found.
void tst_HistoryMap::manySingleElements() {
    QByteArray text = "{\"record\": [{\"elements\": [";
    // The loop writes the even numbers 0 to 399998, then 399998 is appended again as entry 200000,
    // a repeat of its neighbour.
    for (int e = 0; e < 200000; ++e) text += QByteArray::number(e * 2) + ',';
    text += "399998]}]}";
    const clsHistoryMap map = clsHistoryMap::Parse(text, QStringLiteral("h.json"));
    QCOMPARE(map.Errors(), QStringList{"h.json:1: record[0].elements[200000]: elements 399998-399998 are already recorded by record[0]"});
    // With the last entry changed to the odd 399999, every element is distinct and the same large
    // map parses without faults.
    text.replace("399998]", "399999]");
    QVERIFY(clsHistoryMap::Parse(text, QStringLiteral("h.json")).Ok());
}

void tst_HistoryMap::panelElementsJoinTheMap() {
    clsHistoryMap map = clsHistoryMap::Parse(R"({"record": [{"elements": "0-9", "deadband": 1}]})", QStringLiteral("h.json"));
    QVERIFY(map.Ok());
    // The return value is the number of elements added: 3 is already inside 0-9, 12 counts once,
    // and 40 is new, so the result is 2 and the count goes from 10 to 12.
    QCOMPARE(map.AddElements({3, 12, 12, 40}), 2); // 3 is covered, 12 only once
    QCOMPARE(map.ElementCount(), qint64(12));
    QCOMPARE(map.Config().rules[0].dDeadband, 1.0); // the map's rule stays as written
    // The added elements end up in a last rule that records on change.
    QCOMPARE(map.Config().rules.last().eMode, RecordRule::Mode::OnChange);
}

void tst_HistoryMap::elementsBeyondTheStore() {
    const clsHistoryMap map =
        clsHistoryMap::Parse(R"({"record": [{"elements": "90-120"}], "state_element": 300})", QStringLiteral("h.json"));
    QVERIFY(map.Ok());
    // CheckElements takes the store's last element; with 1000 everything fits and no faults are
    // returned.
    QCOMPARE(map.CheckElements(1000), QStringList());
    // With 100, only the part of 90-120 past 100 is named (101-120), and the state element gets a
    // fault of its own.
    QCOMPARE(map.CheckElements(100), (QStringList{"h.json: elements 101-120 are beyond the store's last element 100",
                                                  "h.json: state_element 300 is beyond the store's last element 100"}));
}

// The tests need no widgets, so a GUI-less main is enough.
QTEST_GUILESS_MAIN(tst_HistoryMap)
#include "tst_historymap.moc"
