// The alarm state machine driven through the engine as the server drives it:
// values, unreadable elements, time and operator requests.
#include "alarms/clsAlarmEngine.h"
#include "platform/modVariant.h"
#include <QtTest>

using namespace qv;

// Lets AlarmState be held in a QVariant, the form in which QtTest passes values through its data
// columns.
Q_DECLARE_METATYPE(qv::AlarmState)

namespace {

// One High alarm with limit 50 and priority 2, the only kind of alarm most tests start from. With
// latched true, a condition that returns after it was acknowledged leaves the alarm in latched
// rather than normal, as the transition rows show. The engine is addressed by index 0, its place
// in the list given to the constructor.
AlarmConfig HighAlarm(const QString& id = QStringLiteral("A1"), bool latched = false) {
    AlarmConfig c;
    c.strId = id;
    c.lElement = 1;
    c.eKind = AlarmConditionKind::High;
    c.dLimit = 50;
    c.bLatched = latched;
    c.lPriority = 2;
    c.strMessageEn = QStringLiteral("Tank level high");
    return c;
}

// An operator request for one alarm id. Duration and reason matter only to shelving and removal
// from service. User and host are fixed so tests can check that journal entries name who asked.
AlarmRequest Req(AlarmRequestKind kind, const QString& id = QStringLiteral("A1"), qint64 durationMs = 0,
                 const QString& reason = QString()) {
    AlarmRequest r;
    r.eKind = kind;
    r.strAlarm = id;
    r.llDurationMs = durationMs;
    r.strReason = reason;
    r.strUser = QStringLiteral("ops1");
    r.strHost = QStringLiteral("station-2");
    return r;
}

// What a test does to an alarm. Process events come as values; "quality_good"
// comes as a clear value, "quality_good_active" as a value over the limit.
void Do(clsAlarmEngine& e, const QString& what, qint64 t, QString* message = nullptr) {
    // Apply's message text. It is copied out only when the caller asks, and stays empty for steps
    // that only set values.
    QString m;
    // With HighAlarm's limit of 50, a value of 100 makes the condition present and 0 clears it.
    // The quality steps reuse the same values because any readable value ends bad quality.
    if (what == u"activate") e.SetValue(0, 100.0, t);
    else if (what == u"return" || what == u"quality_good") e.SetValue(0, 0.0, t);
    else if (what == u"quality_good_active") e.SetValue(0, 100.0, t);
    else if (what == u"quality_bad") e.SetUnreadable(0, t, QStringLiteral("gone"));
    else if (what == u"ack") e.Apply(Req(AlarmRequestKind::Acknowledge), t, m);
    else if (what == u"shelve") e.Apply(Req(AlarmRequestKind::Shelve, QStringLiteral("A1"), 600000, QStringLiteral("sensor work")), t, m);
    else if (what == u"unshelve") e.Apply(Req(AlarmRequestKind::Unshelve), t, m);
    else if (what == u"out_of_service") e.Apply(Req(AlarmRequestKind::RemoveFromService, QStringLiteral("A1"), 0, QStringLiteral("replaced")), t, m);
    else if (what == u"return_to_service") e.Apply(Req(AlarmRequestKind::ReturnToService), t, m);
    else QFAIL(qPrintable(QStringLiteral("unknown step ") + what));
    // Written after the step, so a value step hands back an empty message.
    if (message) *message = m;
}

// Steps that lead from a fresh alarm (value 0) to each state; "+active" variants
// leave the condition present underneath.
QStringList PathTo(const QString& state) {
    // Every path starts from an alarm whose value 0 the caller has already set. For example,
    // "latched" is activate, ack, return, and it only ends in latched when the alarm is configured
    // latched.
    static const QHash<QString, QStringList> paths{
        {QStringLiteral("normal"), {}},
        {QStringLiteral("active_unacked"), {QStringLiteral("activate")}},
        {QStringLiteral("active_acked"), {QStringLiteral("activate"), QStringLiteral("ack")}},
        {QStringLiteral("returned_unacked"), {QStringLiteral("activate"), QStringLiteral("return")}},
        {QStringLiteral("latched"), {QStringLiteral("activate"), QStringLiteral("ack"), QStringLiteral("return")}},
        {QStringLiteral("shelved"), {QStringLiteral("shelve")}},
        {QStringLiteral("shelved+active"), {QStringLiteral("activate"), QStringLiteral("shelve")}},
        {QStringLiteral("out_of_service"), {QStringLiteral("out_of_service")}},
        {QStringLiteral("out_of_service+active"), {QStringLiteral("activate"), QStringLiteral("out_of_service")}},
        {QStringLiteral("bad_quality"), {QStringLiteral("quality_bad")}},
    };
    // An unknown key gives the one step "?", which Do rejects with QFAIL, so a misspelt row fails
    // instead of starting from normal.
    return paths.value(state, {QStringLiteral("?")});
}

// Turns a key into the enum for comparison with journal entries. A key the engine does not know
// aborts the run, since the fault is then in the test table.
AlarmState StateOf(const QString& key) {
    AlarmState s = AlarmState::Normal;
    if (!AlarmStateFromKey(key, s)) qFatal("bad state key %s", qPrintable(key));
    return s;
}

} // namespace

// Each *_data slot fills a table and its partner runs once per row; the other slots build their
// own engines.
class tst_AlarmEngine : public QObject {
    Q_OBJECT
private slots:
    void transitions_data();
    void transitions();
    void limitsAndDeadbands_data();
    void limitsAndDeadbands();
    void delays_data();
    void delays();
    void shelvingRunsOut();
    void refusedRequests_data();
    void refusedRequests();
    void badQualityJournaledOnce();
    void acknowledgeRecordsWhoAndWhen();
    void ackAllTouchesOnlyUnacknowledged();
    void restoreKeepsAcknowledgement();
    void arrayItemsAndTexts_data();
    void arrayItemsAndTexts();
};

// Every state of the diagram under every event. Written out by hand from the
// alarm-management rules, not derived from the engine's table.
void tst_AlarmEngine::transitions_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("event");
    QTest::addColumn<bool>("latched");
    QTest::addColumn<QString>("to");
    // Plain C strings keep the table short; each row is turned into QStrings when it is added.
    struct Row { const char* from; const char* event; bool latched; const char* to; };
    // The latched column only matters where latching changes the outcome. Active_acked + return
    // gives normal unlatched but latched when latched, whereas active_unacked + return gives
    // returned_unacked either way, because latching only holds an alarm that was acknowledged.
    const Row rows[] = {
        {"normal", "activate", false, "active_unacked"},
        {"normal", "return", false, "normal"},
        {"normal", "ack", false, "normal"},
        {"normal", "shelve", false, "shelved"},
        {"normal", "unshelve", false, "normal"},
        {"normal", "out_of_service", false, "out_of_service"},
        {"normal", "return_to_service", false, "normal"},
        {"normal", "quality_bad", false, "bad_quality"},
        {"normal", "quality_good", false, "normal"},
        {"active_unacked", "activate", false, "active_unacked"},
        {"active_unacked", "return", false, "returned_unacked"},
        {"active_unacked", "return", true, "returned_unacked"},
        {"active_unacked", "ack", false, "active_acked"},
        {"active_unacked", "shelve", false, "shelved"},
        {"active_unacked", "unshelve", false, "active_unacked"},
        {"active_unacked", "out_of_service", false, "out_of_service"},
        {"active_unacked", "return_to_service", false, "active_unacked"},
        {"active_unacked", "quality_bad", false, "bad_quality"},
        {"active_acked", "activate", false, "active_acked"},
        {"active_acked", "return", false, "normal"},
        {"active_acked", "return", true, "latched"},
        {"active_acked", "ack", false, "active_acked"},
        {"active_acked", "shelve", false, "shelved"},
        {"active_acked", "unshelve", false, "active_acked"},
        {"active_acked", "out_of_service", false, "out_of_service"},
        {"active_acked", "quality_bad", false, "bad_quality"},
        {"returned_unacked", "activate", false, "active_unacked"},
        {"returned_unacked", "return", false, "returned_unacked"},
        {"returned_unacked", "ack", false, "normal"},
        {"returned_unacked", "shelve", false, "shelved"},
        {"returned_unacked", "out_of_service", false, "out_of_service"},
        {"returned_unacked", "quality_bad", false, "bad_quality"},
        {"latched", "activate", true, "active_acked"},
        {"latched", "return", true, "latched"},
        {"latched", "ack", true, "normal"},
        {"latched", "shelve", true, "shelved"},
        {"latched", "out_of_service", true, "out_of_service"},
        {"latched", "quality_bad", true, "bad_quality"},
        {"shelved", "activate", false, "shelved"},
        {"shelved", "return", false, "shelved"},
        {"shelved", "ack", false, "shelved"},
        {"shelved", "shelve", false, "shelved"},
        {"shelved", "unshelve", false, "normal"},
        {"shelved+active", "unshelve", false, "active_unacked"},
        {"shelved", "out_of_service", false, "out_of_service"},
        {"shelved", "return_to_service", false, "shelved"},
        {"shelved", "quality_bad", false, "shelved"},
        {"out_of_service", "activate", false, "out_of_service"},
        {"out_of_service", "ack", false, "out_of_service"},
        {"out_of_service", "shelve", false, "out_of_service"},
        {"out_of_service", "unshelve", false, "out_of_service"},
        {"out_of_service", "quality_bad", false, "out_of_service"},
        {"out_of_service", "return_to_service", false, "normal"},
        {"out_of_service+active", "return_to_service", false, "active_unacked"},
        {"out_of_service+active", "return", false, "out_of_service"},
        {"bad_quality", "activate", false, "active_unacked"},   // a readable value ends bad quality
        {"bad_quality", "return", false, "normal"},
        {"bad_quality", "ack", false, "bad_quality"},
        {"bad_quality", "shelve", false, "shelved"},
        {"bad_quality", "unshelve", false, "bad_quality"},
        {"bad_quality", "out_of_service", false, "out_of_service"},
        {"bad_quality", "quality_bad", false, "bad_quality"},
        {"bad_quality", "quality_good", false, "normal"},
        {"bad_quality", "quality_good_active", false, "active_unacked"},
    };
    // Row names such as "active_acked + return (latched)" stay distinct even where from and event
    // repeat.
    for (const Row& r : rows)
        QTest::addRow("%s + %s%s", r.from, r.event, r.latched ? " (latched)" : "")
            << QString::fromLatin1(r.from) << QString::fromLatin1(r.event) << r.latched << QString::fromLatin1(r.to);
}

void tst_AlarmEngine::transitions() {
    QFETCH(QString, from);
    QFETCH(QString, event);
    QFETCH(bool, latched);
    QFETCH(QString, to);
    // A fresh engine per row, latched as the row says.
    clsAlarmEngine e({HighAlarm(QStringLiteral("A1"), latched)});
    qint64 t = 1000;
    // The first value, 0 at time 1000, gives the alarm a known normal reading. Each later step
    // gets a strictly later time through ++t, so no two steps share a time.
    e.SetValue(0, 0.0, t);
    for (const QString& step : PathTo(from)) Do(e, step, ++t);
    // "shelved+active" must read as shelved. The suffix only says the condition is present
    // underneath.
    const QString startKey = from.section(u'+', 0, 0);
    QCOMPARE(AlarmStateKey(e.State(0)), startKey);
    // Drains the moves of the path, so only those caused by the event under test are checked.
    e.TakeTransitions();
    Do(e, event, ++t);
    QCOMPARE(AlarmStateKey(e.State(0)), to);
    // Every move is journaled, and the journal's chain ends where the alarm is.
    const QList<AlarmTransition> moves = e.TakeTransitions();
    // Checked when the state changed, and for shelve even when it did not: shelving an alarm that
    // is already shelved must still be journaled.
    if (to != startKey || event == u"shelve") {
        QVERIFY(!moves.isEmpty());
        // The first move starts at the starting state and the last ends at the expected one.
        QCOMPARE(AlarmStateKey(moves.first().eFrom), startKey);
        QCOMPARE(moves.last().eTo, StateOf(to));
        // Each move starts where the previous one ended, so a compound step such as unshelve
        // followed by activate forms an unbroken chain.
        for (int k = 1; k < moves.size(); ++k) QCOMPARE(moves[k].eFrom, moves[k - 1].eTo);
    }
}

void tst_AlarmEngine::limitsAndDeadbands_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("deadband");
    QTest::addColumn<QList<double>>("values");
    // One character per value, e.g. "010" for three values of which only the second makes the
    // condition present.
    QTest::addColumn<QString>("present"); // after each value: 1 present, 0 not
    const int high = static_cast<int>(AlarmConditionKind::High);
    const int low = static_cast<int>(AlarmConditionKind::Low);
    // The limit itself counts: 50 is present and 49.999 is not. For Low, 10 is present and 10.001
    // is not.
    QTest::newRow("high at the limit") << high << 50.0 << 0.0 << QList<double>{49.999, 50, 49.999} << "010";
    // With deadband 5 the condition, once present at 50, holds through 45.001 and 45 and clears
    // only at 44.999. Coming back needs the full limit: 49.9 stays clear and 50 sets it.
    QTest::newRow("high deadband edge") << high << 50.0 << 5.0 << QList<double>{50, 45.001, 45, 44.999, 49.9, 50} << "111001";
    // The same rule with a negative limit of -10 and deadband 1. Present from -10 and held through
    // -11, it clears at -11.01.
    QTest::newRow("high negative") << high << -10.0 << 1.0 << QList<double>{-20, -10, -10.5, -11, -11.01} << "01110";
    QTest::newRow("low at the limit") << low << 10.0 << 0.0 << QList<double>{10.001, 10, 10.001} << "010";
    // Low with deadband 2 mirrors it: present at 9, held up to 12 inclusive, cleared at 12.001,
    // and not set again until 10.
    QTest::newRow("low deadband edge") << low << 10.0 << 2.0 << QList<double>{9, 11.999, 12, 12.001, 10.5, 10} << "111001";
}

void tst_AlarmEngine::limitsAndDeadbands() {
    QFETCH(int, kind);
    QFETCH(double, limit);
    QFETCH(double, deadband);
    QFETCH(QList<double>, values);
    QFETCH(QString, present);
    AlarmConfig c = HighAlarm();
    c.eKind = static_cast<AlarmConditionKind>(kind);
    c.dLimit = limit;
    c.dDeadband = deadband;
    clsAlarmEngine e({c});
    QString seen;
    qint64 t = 0;
    // Each value gets its own later time, and bCondition is read straight after it.
    for (double v : values) {
        e.SetValue(0, v, ++t);
        seen += e.Current(0).bCondition ? u'1' : u'0';
    }
    QCOMPARE(seen, present);
}

void tst_AlarmEngine::delays_data() {
    QTest::addColumn<qint64>("onDelay");
    QTest::addColumn<qint64>("offDelay");
    // "time:value" sets a value, "time" only lets time pass; state after each.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("states");
    // On-delay 1000 with the value high from 0: still normal at 999, active at exactly 1000.
    QTest::newRow("on-delay edge") << qint64(1000) << qint64(0)
        << QStringList{"0:100", "999", "1000"}
        << QStringList{"normal", "normal", "active_unacked"};
    // The dip to 0 at 500 restarts the on-delay. The value is high again at 600, so activation
    // comes at 600 + 1000 = 1600, not at 1000.
    QTest::newRow("on-delay restarts when the value dips") << qint64(1000) << qint64(0)
        << QStringList{"0:100", "500:0", "600:100", "1599", "1600"}
        << QStringList{"normal", "normal", "normal", "normal", "active_unacked"};
    // Off-delay 2000 after the value drops at 10: still active at 2009, returned at 10 + 2000 =
    // 2010.
    QTest::newRow("off-delay edge") << qint64(0) << qint64(2000)
        << QStringList{"0:100", "10:0", "2009", "2010"}
        << QStringList{"active_unacked", "active_unacked", "active_unacked", "returned_unacked"};
    // The value is back at 1000, before the off-delay would end at 2010. The return is dropped and
    // the alarm stays active even at 5000.
    QTest::newRow("off-delay: back before it ran out") << qint64(0) << qint64(2000)
        << QStringList{"0:100", "10:0", "1000:100", "5000"}
        << QStringList{"active_unacked", "active_unacked", "active_unacked", "active_unacked"};
    // Both delays at 300: active at 300, the drop at 400 ends the condition, and the return shows
    // at 400 + 300 = 700, not at 699.
    QTest::newRow("both delays") << qint64(300) << qint64(300)
        << QStringList{"0:100", "300", "400:0", "699", "700"}
        << QStringList{"normal", "active_unacked", "active_unacked", "active_unacked", "returned_unacked"};
}

void tst_AlarmEngine::delays() {
    QFETCH(qint64, onDelay);
    QFETCH(qint64, offDelay);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, states);
    AlarmConfig c = HighAlarm();
    c.llOnDelayMs = onDelay;
    c.llOffDelayMs = offDelay;
    clsAlarmEngine e({c});
    // A large base time, so every step's time is absolute and the first value lies 10000 before
    // the steps without going negative.
    const qint64 base = 1'700'000'000'000;
    // The starting value 0 well before the steps, so the delays start only from the step times.
    e.SetValue(0, 0.0, base - 10000);
    for (int k = 0; k < steps.size(); ++k) {
        const QStringList parts = steps[k].split(u':');
        const qint64 t = base + parts[0].toLongLong();
        // A step with a value sets it and then ticks at the same time. A bare time only ticks,
        // which is what lets a delay run out without a new value.
        if (parts.size() > 1) e.SetValue(0, parts[1].toDouble(), t);
        // The message shows the step and the state reached when the comparison fails.
        e.Tick(t);
        QVERIFY2(AlarmStateKey(e.State(0)) == states[k], qPrintable(steps[k] + QStringLiteral(" -> ") + AlarmStateKey(e.State(0))));
    }
}

void tst_AlarmEngine::shelvingRunsOut() {
    clsAlarmEngine e({HighAlarm()});
    e.SetValue(0, 100.0, 0);
    QString m;
    // Shelved at 1000 for 60000 while the condition is present since time 0, so the shelving ends
    // at 61000.
    QVERIFY(e.Apply(Req(AlarmRequestKind::Shelve, QStringLiteral("A1"), 60000, QStringLiteral("calibration")), 1000, m));
    QCOMPARE(e.State(0), AlarmState::Shelved);
    QCOMPARE(e.Current(0).llShelvedUntilMs, qint64(61000));
    e.Tick(60999);
    QCOMPARE(e.State(0), AlarmState::Shelved);
    e.TakeTransitions();
    // One millisecond after 60999, at exactly the end time.
    e.Tick(61000);
    // Still present when the shelving ends: annunciated anew.
    QCOMPARE(e.State(0), AlarmState::ActiveUnacked);
    const auto moves = e.TakeTransitions();
    // Two moves in order: the unshelve with note "expired", then a new activation because the
    // value is still 100. The stored end time is reset to 0.
    QCOMPARE(moves.size(), 2);
    QCOMPARE(moves[0].eEvent, AlarmEvent::Unshelve);
    QCOMPARE(moves[0].strNote, QStringLiteral("expired"));
    QCOMPARE(moves[1].eEvent, AlarmEvent::Activate);
    QCOMPARE(e.Current(0).llShelvedUntilMs, qint64(0));
}

void tst_AlarmEngine::refusedRequests_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("id");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");
    const int shelve = static_cast<int>(AlarmRequestKind::Shelve);
    // Expected messages are compared as exact text, so any change to the engine's wording fails
    // these rows.
    QTest::newRow("unknown id") << "" << static_cast<int>(AlarmRequestKind::Acknowledge) << "NOPE" << qint64(0) << "" << "no alarm \"NOPE\"";
    // A reason of only spaces counts as no reason.
    QTest::newRow("shelve without reason") << "" << shelve << "A1" << qint64(60000) << "  " << "a reason is needed";
    // Zero and kMaxShelveMs + 1 both fall outside the allowed range and get the same message.
    QTest::newRow("shelve for no time") << "" << shelve << "A1" << qint64(0) << "x" << "a shelving lasts from 1 minute to 7 days";
    QTest::newRow("shelve too long") << "" << shelve << "A1" << clsAlarmEngine::kMaxShelveMs + 1 << "x" << "a shelving lasts from 1 minute to 7 days";
    // 201 characters, one over the limit the message names.
    QTest::newRow("reason too long") << "" << shelve << "A1" << qint64(60000) << QString(201, u'r') << "the reason is longer than 200 characters";
    // Unshelving a normal alarm, and returning an alarm to service while it is in service, are
    // refused with the current state's key.
    QTest::newRow("unshelve a normal alarm") << "" << static_cast<int>(AlarmRequestKind::Unshelve) << "A1" << qint64(0) << "" << "not possible while normal";
    QTest::newRow("ack out of service") << "out_of_service" << static_cast<int>(AlarmRequestKind::Acknowledge) << "A1" << qint64(0) << "" << "not possible while out_of_service";
    QTest::newRow("shelve out of service") << "out_of_service" << shelve << "A1" << qint64(60000) << "x" << "not possible while out_of_service";
    QTest::newRow("return to service in service") << "" << static_cast<int>(AlarmRequestKind::ReturnToService) << "A1" << qint64(0) << "" << "not possible while normal";
}

void tst_AlarmEngine::refusedRequests() {
    QFETCH(QString, before);
    QFETCH(int, kind);
    QFETCH(QString, id);
    QFETCH(qint64, duration);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    clsAlarmEngine e({HighAlarm()});
    e.SetValue(0, 0.0, 1);
    // An empty before leaves the alarm normal at value 0; otherwise one step at time 2 sets the
    // state.
    if (!before.isEmpty()) Do(e, before, 2);
    const AlarmState was = e.State(0);
    e.TakeTransitions();
    QString m;
    // The refusal comes at time 3, after any before step.
    QVERIFY(!e.Apply(Req(static_cast<AlarmRequestKind>(kind), id, duration, reason), 3, m));
    QCOMPARE(m, message);
    // A refused request leaves the state untouched.
    QCOMPARE(e.State(0), was);
    const auto moves = e.TakeTransitions();
    // Exactly one entry that carries the refusal text, the requesting user and the requested id,
    // even when no alarm has that id.
    QCOMPARE(moves.size(), 1); // the refusal is journaled with who asked
    QCOMPARE(moves[0].strNote, QStringLiteral("refused: ") + message);
    QCOMPARE(moves[0].strUser, QStringLiteral("ops1"));
    QCOMPARE(moves[0].strAlarm, id);
}

void tst_AlarmEngine::badQualityJournaledOnce() {
    clsAlarmEngine e({HighAlarm()});
    e.SetValue(0, 100.0, 1);
    e.TakeTransitions();
    // Two unreadable reports with the same reason, then a text value that cannot be judged against
    // a numeric limit. Only the first report is journaled.
    e.SetUnreadable(0, 2, QStringLiteral("element 1: I/O error"));
    e.SetUnreadable(0, 3, QStringLiteral("element 1: I/O error"));
    e.SetValue(0, QStringLiteral("not a number"), 4); // cannot be judged either
    QCOMPARE(e.State(0), AlarmState::BadQuality);
    const auto moves = e.TakeTransitions();
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves[0].eEvent, AlarmEvent::QualityBad);
    QCOMPARE(moves[0].strNote, QStringLiteral("element 1: I/O error"));
    // Never Normal while the value is unknown, even with time passing.
    e.Tick(100000);
    QCOMPARE(e.State(0), AlarmState::BadQuality);
}

void tst_AlarmEngine::acknowledgeRecordsWhoAndWhen() {
    clsAlarmEngine e({HighAlarm()});
    e.SetValue(0, 75.5, 10);
    // Drains both the journal and the changed list after the activation at 10, so only the
    // acknowledgement's entries remain.
    e.TakeTransitions();
    e.TakeChanged();
    QString m;
    QVERIFY(e.Apply(Req(AlarmRequestKind::Acknowledge), 20, m));
    const auto moves = e.TakeTransitions();
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves[0].eEvent, AlarmEvent::Acknowledge);
    QCOMPARE(moves[0].strUser, QStringLiteral("ops1"));
    QCOMPARE(moves[0].strHost, QStringLiteral("station-2"));
    QCOMPARE(moves[0].llTimeMs, qint64(20));
    // The journal keeps the value at acknowledgement as text and the priority from the
    // configuration.
    QCOMPARE(moves[0].strValue, QStringLiteral("75.5"));
    QCOMPARE(moves[0].lPriority, 2);
    // The changed record carries who acted and when, as later restored into a new engine.
    const auto changed = e.TakeChanged();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0].strUser, QStringLiteral("ops1"));
    QCOMPARE(changed[0].llActedMs, qint64(20));
}

void tst_AlarmEngine::ackAllTouchesOnlyUnacknowledged() {
    clsAlarmEngine e({HighAlarm(QStringLiteral("A")), HighAlarm(QStringLiteral("B")), HighAlarm(QStringLiteral("C"))});
    e.SetValue(0, 100.0, 1);                   // active, unacknowledged
    // B goes active at 1 and returns at 2, so it ends unacknowledged while its condition is clear.
    e.SetValue(1, 100.0, 1); e.SetValue(1, 0.0, 2); // returned, unacknowledged
    e.SetValue(2, 0.0, 1);                     // normal
    e.TakeTransitions();
    QString m;
    // An empty id with AcknowledgeAll.
    QVERIFY(e.Apply(Req(AlarmRequestKind::AcknowledgeAll, QString()), 5, m));
    QCOMPARE(e.State(0), AlarmState::ActiveAcked);
    // Acknowledging a returned alarm takes it straight to normal; the untouched C is also normal.
    QCOMPARE(e.State(1), AlarmState::Normal);
    QCOMPARE(e.State(2), AlarmState::Normal);
    // One entry per alarm acknowledged, none for C.
    QCOMPARE(e.TakeTransitions().size(), 2);
}

void tst_AlarmEngine::restoreKeepsAcknowledgement() {
    clsAlarmEngine first({HighAlarm(QStringLiteral("A")), HighAlarm(QStringLiteral("B"))});
    first.SetValue(0, 100.0, 1);
    first.SetValue(1, 100.0, 1);
    QString m;
    first.Apply(Req(AlarmRequestKind::Acknowledge, QStringLiteral("A")), 2, m);
    // B is shelved at 2 for 60000, so its shelving ends at 60002.
    first.Apply(Req(AlarmRequestKind::Shelve, QStringLiteral("B"), 60000, QStringLiteral("x")), 2, m);
    QHash<QString, AlarmCurrent> kept;
    // The changed records of the first engine, keyed by id, stand in for what a restart would
    // keep.
    for (const AlarmCurrent& c : first.TakeChanged()) kept.insert(c.strId, c);

    clsAlarmEngine second({HighAlarm(QStringLiteral("A")), HighAlarm(QStringLiteral("B"))});
    // Restored before any value, so the new values at 1000 find the alarms already acknowledged or
    // shelved.
    second.Restore(kept, 1000);
    second.SetValue(0, 100.0, 1000);
    second.SetValue(1, 100.0, 1000);
    second.Tick(1000);
    QCOMPARE(second.State(0), AlarmState::ActiveAcked);
    QCOMPARE(second.State(1), AlarmState::Shelved);
    // Restoring and feeding the same values journals nothing; the states are carried over, not
    // reached anew.
    QVERIFY(second.TakeTransitions().isEmpty());
    // The kept end time of 60002 still applies after the restart; the condition is present, so B
    // is annunciated again.
    second.Tick(60002); // the shelving's end survives the restart
    QCOMPARE(second.State(1), AlarmState::ActiveUnacked);
}

void tst_AlarmEngine::arrayItemsAndTexts_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("compare");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("state");
    const int eq = static_cast<int>(AlarmConditionKind::Equals);
    const int ne = static_cast<int>(AlarmConditionKind::NotEquals);
    const int tr = static_cast<int>(AlarmConditionKind::True);
    const int fa = static_cast<int>(AlarmConditionKind::False);
    // A number of another type and a number given as text both equal 3.0, while 2.5 does not.
    QTest::newRow("equals number") << eq << QVariant(3.0) << QVariant(qint32(3)) << "active_unacked";
    QTest::newRow("equals number text") << eq << QVariant(3.0) << QVariant(QStringLiteral("3")) << "active_unacked";
    QTest::newRow("equals other number") << eq << QVariant(3.0) << QVariant(2.5) << "normal";
    QTest::newRow("equals text") << eq << QVariant(QStringLiteral("FAULT")) << QVariant(QStringLiteral("FAULT")) << "active_unacked";
    // Text comparison is case-sensitive: "fault" does not equal "FAULT".
    QTest::newRow("equals text case") << eq << QVariant(QStringLiteral("FAULT")) << QVariant(QStringLiteral("fault")) << "normal";
    QTest::newRow("not_equals text") << ne << QVariant(QStringLiteral("RUN")) << QVariant(QStringLiteral("STOP")) << "active_unacked";
    // Text that is no number, compared with a number, cannot be judged and gives bad quality
    // rather than normal.
    QTest::newRow("text against a number") << eq << QVariant(3.0) << QVariant(QStringLiteral("three")) << "bad_quality";
    QTest::newRow("true bit") << tr << QVariant() << QVariant(true) << "active_unacked";
    // A number 1 counts as true. False kind with a false bit makes the condition present.
    QTest::newRow("true from number") << tr << QVariant() << QVariant(qint32(1)) << "active_unacked";
    QTest::newRow("false bit") << fa << QVariant() << QVariant(false) << "active_unacked";
    // A word that is no bit, a missing item and a null value all give bad quality.
    QTest::newRow("bit from a word") << tr << QVariant() << QVariant(QStringLiteral("maybe")) << "bad_quality";
    QTest::newRow("missing item") << tr << QVariant() << QVariant() << "bad_quality";
    QTest::newRow("null") << tr << QVariant() << MakeNull() << "bad_quality";
}

void tst_AlarmEngine::arrayItemsAndTexts() {
    QFETCH(int, kind);
    QFETCH(QVariant, compare);
    QFETCH(QVariant, value);
    QFETCH(QString, state);
    AlarmConfig c = HighAlarm();
    c.eKind = static_cast<AlarmConditionKind>(kind);
    c.vCompare = compare;
    clsAlarmEngine e({c});
    // One value at time 1, and the resulting state is checked.
    e.SetValue(0, value, 1);
    QCOMPARE(AlarmStateKey(e.State(0)), state);
}

// Builds main on a QCoreApplication without a GUI. The .moc include below is needed because a
// Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_AlarmEngine)
#include "tst_alarmengine.moc"
