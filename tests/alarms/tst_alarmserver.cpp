// The alarm server's cycle against real stores and journals: values read through
// the stores' change stamps, requests from other clients applied in order, state
// elements written, faults of elements and stores, restarts, and two stations on
// one Redis server.
#include "alarms/clsAlarmServer.h"
#include "alarms/clsRedisAlarmJournal.h"
#include "alarms/clsSqliteAlarmJournal.h"
#include "alarms/modAlarmRequests.h"
#include "runtime/RedisTestServer.h"
#include "runtime/clsSqliteVarStore.h"
#include "runtime/modVarStore.h"
#include <QtTest>
#include <sqlite3.h>

using namespace qv;

namespace {

// Builds a High-kind alarm with priority 2, English and Japanese messages made from the id, and an
// optional state element. For example, Alarm("T1", 1, 50, 40) watches element 1 against limit 50
// and names element 40 as the place where the server writes the alarm's AlarmState as an integer.
AlarmConfig Alarm(const QString& id, qint32 element, double limit, std::optional<qint32> stateElement = std::nullopt) {
    AlarmConfig c;
    c.strId = id;
    c.lElement = element;
    c.eKind = AlarmConditionKind::High;
    c.dLimit = limit;
    c.lPriority = 2;
    c.strMessageEn = id + QStringLiteral(" high");
    c.strMessageJa = id + QStringLiteral(" 高");
    c.stateElement = stateElement;
    return c;
}

// The host text is "station/" followed by the user, so a test can check that both the user and the
// host of a request reach the journal's current entry.
AlarmActor Ops(const QString& who) { return AlarmActor{who, QStringLiteral("station/") + who}; }

} // namespace

// Each slot builds its own store and its own journal file under the shared temporary directory, so
// one slot's alarms never show in another's. The Redis slots share one server and empty it with
// FLUSHALL first.
class tst_AlarmServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cycleJournalsAndWritesStates();
    void requestsFromClientsInOrder();
    void unknownIdRefusedAtOnce();
    void undecodableElementIsBadQualityOnce();
    void arrayItems();
    void restartResumes();
    void storeLostAndBackReportedOnceEachWay();
    void twoStationsOnRedisSeeOneAcknowledgement();

private:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    // Stays null when no Redis server is available; the Redis slots skip on null.
    std::unique_ptr<RedisTestServer> m_redis;
};

// The Redis server is started only when Available reports it; a failed start fails the whole test
// case.
void tst_AlarmServer::initTestCase() {
    QVERIFY(m_dir.isValid());
    if (RedisTestServer::Available()) {
        m_redis = std::make_unique<RedisTestServer>();
        QVERIFY(m_redis->Start());
    }
}

// The first cycle reads both values (10 < 50, so no event) and writes 0 to state element 40. A
// second store object on the same file then writes 75 to element 1. The next cycle reads only that
// one element, records one event and writes ActiveUnacked to element 40. A third cycle with
// nothing changed reads nothing.
void tst_AlarmServer::cycleJournalsAndWritesStates() {
    VarStoreRef store = OpenVarStore(QStringLiteral("sqlite:") + Path(QStringLiteral("c.db")), 100);
    auto journal = std::make_shared<clsSqliteAlarmJournal>(Path(QStringLiteral("c.alarms.db")));
    QString holder;
    // The server's journal must hold the writer claim before the server runs; holder is only an
    // out argument here and its text is not checked.
    QVERIFY(journal->ClaimWriter(holder));
    store->SetValue(1, 10.0);
    store->SetValue(2, 10.0);
    // Only T1 has a state element (40); T2 is checked through the journal alone.
    clsAlarmServer server({Alarm(QStringLiteral("T1"), 1, 50, 40), Alarm(QStringLiteral("T2"), 2, 50)}, store, journal);
    server.Start(1000);
    AlarmCycleReport r = server.Cycle(1000);
    QCOMPARE(r.lValuesRead, 2);
    QCOMPARE(r.lEvents, 0);
    QCOMPARE(store->GetValue(40).toInt(), 0);
    // Another process writes the value: only changed elements are read.
    clsSqliteAlarmJournal client(Path(QStringLiteral("c.alarms.db")));
    // A second handle on the same journal file already lists both alarms after the first cycle,
    // although both are Normal.
    QCOMPARE(client.LoadCurrent().size(), 2); // every alarm of the map, Normal ones too
    // A separate store object, so the change reaches the server only through the database file, as
    // it would from another process.
    VarStoreRef writer = std::make_shared<clsSqliteVarStore>(Path(QStringLiteral("c.db")));
    writer->SetValue(1, 75.0);
    r = server.Cycle(1100);
    QCOMPARE(r.lValuesRead, 1);
    QCOMPARE(r.lEvents, 1);
    QCOMPARE(store->GetValue(40).toInt(), static_cast<int>(AlarmState::ActiveUnacked));
    r = server.Cycle(1200);
    QCOMPARE(r.lValuesRead, 0);
    QCOMPARE(r.lEvents, 0);
    // One entry is expected. Its value text is "75", the double 75.0 written without decimals.
    const auto history = client.History({});
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0].strValue, QStringLiteral("75"));
    QCOMPARE(history[0].eTo, AlarmState::ActiveUnacked);
    QCOMPARE(client.LoadCurrent().value(QStringLiteral("T1")).eState, AlarmState::ActiveUnacked);
}

// Two client journals on the same file queue requests, and the server applies them at its next
// cycle in the order they were made. The shelve comes first, so the acknowledge finds the alarm
// shelved and is refused. The refusal text names the acknowledging user.
void tst_AlarmServer::requestsFromClientsInOrder() {
    VarStoreRef store = OpenVarStore(QStringLiteral("memory:order"), 100);
    auto journal = std::make_shared<clsSqliteAlarmJournal>(Path(QStringLiteral("order.alarms.db")));
    QString holder;
    QVERIFY(journal->ClaimWriter(holder));
    store->SetValue(1, 99.0);
    clsAlarmServer server({Alarm(QStringLiteral("T1"), 1, 50)}, store, journal);
    server.Start(0);
    // The first cycle raises T1 (99 > 50) before any request is queued.
    server.Cycle(0);
    clsSqliteAlarmJournal a(Path(QStringLiteral("order.alarms.db")));
    clsSqliteAlarmJournal b(Path(QStringLiteral("order.alarms.db")));
    QStringList out;
    QString error;
    // Shelve, then acknowledge: the acknowledge comes while shelved and is refused.
    QCOMPARE(RunAlarmVerb(a, {QStringLiteral("shelve"), QStringLiteral("T1"), QStringLiteral("5"), QStringLiteral("pump"),
                              QStringLiteral("swap")}, Ops(QStringLiteral("anna")), out, error), 0);
    // A return of 0 means only that the request was queued; the shelved state is judged by the
    // server, so the refusal shows in the cycle report and not here.
    QCOMPARE(RunAlarmVerb(b, {QStringLiteral("ack"), QStringLiteral("T1")}, Ops(QStringLiteral("ben")), out, error), 0);
    const AlarmCycleReport r = server.Cycle(100);
    QCOMPARE(r.lRequests, 2);
    QCOMPARE(r.lRefused, 1);
    QVERIFY2(r.refusals.value(0).contains(QLatin1String("ben")), qPrintable(r.refusals.join(u'\n')));
    const AlarmCurrent c = a.LoadCurrent().value(QStringLiteral("T1"));
    QCOMPARE(c.eState, AlarmState::Shelved);
    QCOMPARE(c.strNote, QStringLiteral("pump swap"));
    // The shelve argument "5" counts minutes from the cycle that applied it: 100 + 5 × 60000 =
    // 300100 ms. The words after it are joined with a space into the note.
    QCOMPARE(c.llShelvedUntilMs, qint64(100 + 5 * 60000));
    QCOMPARE(c.strUser, QStringLiteral("anna"));
    // Applied once: the next cycle sees no request.
    QCOMPARE(server.Cycle(200).lRequests, 0);
    // The shelving runs out and the alarm comes back unacknowledged.
    server.Cycle(100 + 5 * 60000);
    // At exactly the expiry time the shelving has ended. The value is still 99, so the alarm
    // returns as ActiveUnacked.
    QCOMPARE(a.LoadCurrent().value(QStringLiteral("T1")).eState, AlarmState::ActiveUnacked);
}

// RunAlarmVerb checks the id against the journal's current list before it queues anything. The
// unknown T9 returns 1 with an error text and queues nothing, and a shelve of 0 minutes returns 2.
// The first cycle is needed so that the journal lists T1.
void tst_AlarmServer::unknownIdRefusedAtOnce() {
    auto journal = std::make_shared<clsSqliteAlarmJournal>(Path(QStringLiteral("unknown.alarms.db")));
    QString holder;
    QVERIFY(journal->ClaimWriter(holder));
    clsAlarmServer server({Alarm(QStringLiteral("T1"), 1, 50)}, OpenVarStore(QStringLiteral("memory:unknown"), 10), journal);
    server.Start(0);
    server.Cycle(0);
    QStringList out;
    QString error;
    QCOMPARE(RunAlarmVerb(*journal, {QStringLiteral("ack"), QStringLiteral("T9")}, Ops(QStringLiteral("x")), out, error), 1);
    QCOMPARE(error, QStringLiteral("no alarm \"T9\""));
    QVERIFY(journal->PendingRequests(10).isEmpty());
    QCOMPARE(RunAlarmVerb(*journal, {QStringLiteral("shelve"), QStringLiteral("T1"), QStringLiteral("0"), QStringLiteral("r")},
                          Ops(QStringLiteral("x")), out, error), 2);
}

// A raw SQLite update puts an undecodable type into row 3 of vars. The next cycle records one
// BadQuality entry whose note begins "element 3: ". A second, different bad value adds no further
// entry. Writing a decodable 80.0 brings the alarm to ActiveUnacked.
void tst_AlarmServer::undecodableElementIsBadQualityOnce() {
    const QString db = Path(QStringLiteral("bad.db"));
    VarStoreRef store = OpenVarStore(QStringLiteral("sqlite:") + db, 100);
    // Written before the server starts, so the first cycle sees 10 (below the limit) and writes no
    // history.
    store->SetValue(3, 10.0);
    auto journal = std::make_shared<clsSqliteAlarmJournal>(Path(QStringLiteral("bad.alarms.db")));
    QString holder;
    QVERIFY(journal->ClaimWriter(holder));
    clsAlarmServer server({Alarm(QStringLiteral("T3"), 3, 50)}, store, journal);
    server.Start(0);
    server.Cycle(0);
    // Another program writes something no store can decode.
    sqlite3* raw = nullptr;
    QCOMPARE(sqlite3_open(db.toUtf8().constData(), &raw), SQLITE_OK);
    QCOMPARE(sqlite3_exec(raw, "UPDATE vars SET type = 'gibberish', value = x'00ff' WHERE idx = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    server.Cycle(100);
    // A different bad value, so the row changes again while the alarm is already BadQuality.
    QCOMPARE(sqlite3_exec(raw, "UPDATE vars SET value = x'00fe' WHERE idx = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    server.Cycle(200);
    const auto history = journal->History({});
    QCOMPARE(history.size(), 1);
    QCOMPARE(history[0].eTo, AlarmState::BadQuality);
    QVERIFY2(history[0].strNote.startsWith(QLatin1String("element 3: ")), qPrintable(history[0].strNote));
    // The connection is closed before the last cycle reads the restored double.
    QCOMPARE(sqlite3_exec(raw, "UPDATE vars SET type = 'double', value = 80.0 WHERE idx = 3", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    server.Cycle(300);
    QCOMPARE(journal->LoadCurrent().value(QStringLiteral("T3")).eState, AlarmState::ActiveUnacked);
}

// Element 7 holds a two-item list, and lArrayIndex picks the item to test. Item 0 (1.0) stays
// Normal, item 1 (99.0) is raised, and item 5 does not exist. Engine().State takes the alarm's
// 0-based position in the configuration list.
void tst_AlarmServer::arrayItems() {
    VarStoreRef store = OpenVarStore(QStringLiteral("memory:array"), 10);
    store->SetValue(7, QVariantList{1.0, 99.0});
    auto journal = std::make_shared<clsSqliteAlarmJournal>(Path(QStringLiteral("array.alarms.db")));
    QString holder;
    QVERIFY(journal->ClaimWriter(holder));
    AlarmConfig first = Alarm(QStringLiteral("I0"), 7, 50);
    first.lArrayIndex = 0;
    AlarmConfig second = Alarm(QStringLiteral("I1"), 7, 50);
    second.lArrayIndex = 1;
    AlarmConfig third = Alarm(QStringLiteral("I5"), 7, 50);
    third.lArrayIndex = 5;
    clsAlarmServer server({first, second, third}, store, journal);
    server.Start(0);
    server.Cycle(0);
    QCOMPARE(server.Engine().State(0), AlarmState::Normal);
    QCOMPARE(server.Engine().State(1), AlarmState::ActiveUnacked);
    QCOMPARE(server.Engine().State(2), AlarmState::BadQuality); // no such item
}

// The first server raises A and B and applies an acknowledge of A, then the block ends and its
// journal is destroyed. The second ClaimWriter on the same file is then expected to succeed. The
// restarted server, whose map no longer has GONE, must write nothing: the sequence stays the same,
// A stays acknowledged, and only A and B remain current.
void tst_AlarmServer::restartResumes() {
    VarStoreRef store = OpenVarStore(QStringLiteral("memory:restart"), 10);
    store->SetValue(1, 99.0);
    store->SetValue(2, 99.0);
    const QString file = Path(QStringLiteral("restart.alarms.db"));
    qint64 seq = 0;
    {
        auto journal = std::make_shared<clsSqliteAlarmJournal>(file);
        QString holder;
        QVERIFY(journal->ClaimWriter(holder));
        clsAlarmServer server({Alarm(QStringLiteral("A"), 1, 50), Alarm(QStringLiteral("B"), 2, 50),
                               Alarm(QStringLiteral("GONE"), 3, 50)}, store, journal);
        server.Start(0);
        server.Cycle(0);
        QStringList out;
        QString error;
        QCOMPARE(RunAlarmVerb(*journal, {QStringLiteral("ack"), QStringLiteral("A")}, Ops(QStringLiteral("ops")), out, error), 0);
        server.Cycle(100);
        // Taken after the acknowledge is applied, so any write during the restart would move it.
        seq = journal->Sequence();
    }
    auto journal = std::make_shared<clsSqliteAlarmJournal>(file);
    QString holder;
    QVERIFY(journal->ClaimWriter(holder));
    // The map changed meanwhile: GONE left it.
    clsAlarmServer server({Alarm(QStringLiteral("A"), 1, 50), Alarm(QStringLiteral("B"), 2, 50)}, store, journal);
    server.Start(5000);
    const AlarmCycleReport r = server.Cycle(5000);
    QCOMPARE(r.lEvents, 0); // nothing doubled, nothing comes back unacknowledged
    QCOMPARE(journal->Sequence(), seq);
    const auto current = journal->LoadCurrent();
    // GONE is no longer listed, since it left the map.
    QCOMPARE(current.size(), 2);
    QCOMPARE(current.value(QStringLiteral("A")).eState, AlarmState::ActiveAcked);
    QCOMPARE(current.value(QStringLiteral("B")).eState, AlarmState::ActiveUnacked);
}

// Pausing the Redis server makes the store unreachable. The first cycle reports the loss with an
// error text and two events; the next reports neither. After resuming, one cycle reports
// bStoreBack and evaluates the values again: A (99) is ActiveUnacked and B (10) is Normal. Later
// cycles report no return.
void tst_AlarmServer::storeLostAndBackReportedOnceEachWay() {
    if (!m_redis) QSKIP("redis-server is not installed");
    m_redis->Command({"FLUSHALL"});
    VarStoreRef store = OpenVarStore(m_redis->UnixUrl(), 20, 300);
    store->SetValue(1, 99.0);
    store->SetValue(2, 10.0);
    auto journal = std::make_shared<clsSqliteAlarmJournal>(Path(QStringLiteral("lost.alarms.db")));
    QString holder;
    QVERIFY(journal->ClaimWriter(holder));
    clsAlarmServer server({Alarm(QStringLiteral("A"), 1, 50), Alarm(QStringLiteral("B"), 2, 50)}, store, journal);
    server.Start(0);
    server.Cycle(0);
    m_redis->Pause(true);
    AlarmCycleReport r = server.Cycle(100);
    QVERIFY(r.bStoreLost);
    QVERIFY(!r.strStoreError.isEmpty());
    QCOMPARE(r.lEvents, 2); // both alarms bad quality, never Normal
    r = server.Cycle(200);
    QVERIFY(!r.bStoreLost);
    QCOMPARE(r.lEvents, 0);
    m_redis->Pause(false);
    r = server.Cycle(300);
    QVERIFY(r.bStoreBack);
    QCOMPARE(server.Engine().State(0), AlarmState::ActiveUnacked);
    QCOMPARE(server.Engine().State(1), AlarmState::Normal);
    QVERIFY(!server.Cycle(400).bStoreBack);
}

// The server's journal and every client journal open the same Redis URL. The first journal holds
// the writer claim, so the next ClaimWriter fails. An acknowledge queued through station1 and
// applied by one cycle is seen through station2: a higher sequence, ActiveAcked with the actor's
// user and host, state element 15 updated, and the Acknowledge ahead of the cycle-0 raise in the
// history.
void tst_AlarmServer::twoStationsOnRedisSeeOneAcknowledgement() {
    if (!m_redis) QSKIP("redis-server is not installed");
    m_redis->Command({"FLUSHALL"});
    const clsVarStoreUrl url = clsVarStoreUrl::Parse(m_redis->UnixUrl());
    VarStoreRef store = OpenVarStore(m_redis->UnixUrl(), 20);
    store->SetValue(1, 99.0);
    auto journal = std::make_shared<clsRedisAlarmJournal>(url);
    QString holder;
    QVERIFY(journal->ClaimWriter(holder));
    clsAlarmServer server({Alarm(QStringLiteral("A"), 1, 50, 15)}, store, journal);
    server.Start(0);
    server.Cycle(0);
    // A second server on another station is refused.
    clsRedisAlarmJournal other(url);
    QVERIFY(!other.ClaimWriter(holder));
    clsRedisAlarmJournal station1(url);
    clsRedisAlarmJournal station2(url);
    QCOMPARE(station2.LoadCurrent().value(QStringLiteral("A")).eState, AlarmState::ActiveUnacked);
    // Read before the acknowledge, so a higher value afterwards shows that station2 sees the
    // server's write.
    const qint64 seen = station2.Sequence();
    QStringList out;
    QString error;
    QCOMPARE(RunAlarmVerb(station1, {QStringLiteral("ack"), QStringLiteral("A")}, Ops(QStringLiteral("anna")), out, error), 0);
    server.Cycle(100);
    QVERIFY(station2.Sequence() > seen);
    const AlarmCurrent c = station2.LoadCurrent().value(QStringLiteral("A"));
    QCOMPARE(c.eState, AlarmState::ActiveAcked);
    QCOMPARE(c.strUser, QStringLiteral("anna"));
    QCOMPARE(c.strHost, QStringLiteral("station/anna"));
    QCOMPARE(store->GetValue(15).toInt(), static_cast<int>(AlarmState::ActiveAcked));
    const auto history = station2.History({});
    QCOMPARE(history.first().eEvent, AlarmEvent::Acknowledge);
    QCOMPARE(history.first().strUser, QStringLiteral("anna"));
}

QTEST_GUILESS_MAIN(tst_AlarmServer)
#include "tst_alarmserver.moc"
