// Both alarm journals against their real media: a SQLite file and a private Redis
// server. Each case runs on both; what one client writes another reads.
#include "alarms/clsRedisAlarmJournal.h"
#include "alarms/clsSqliteAlarmJournal.h"
#include "platform/clsError.h"
#include "runtime/IVarStore.h"
#include "runtime/RedisTestServer.h"
#include <QtTest>
#include <functional>
#include <sys/stat.h>

using namespace qv;

// Each data-driven case runs once per backend row. The fixture members below live across cases, so
// init() gives every case a new SQLite file name and an emptied Redis before it starts.
class tst_AlarmJournal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void commitAndReload_data() { Backends(); }
    void commitAndReload();
    void requestsComeInOrderOnce_data() { Backends(); }
    void requestsComeInOrderOnce();
    void oneWriter_data() { Backends(); }
    void oneWriter();
    void historyFilters_data() { Backends(); }
    void historyFilters();
    void redisClaimOfADeadServerIsTakenOver();
    void redisCommitAfterLostClaimWritesNothing();
    void redisServerThatStopsAnsweringIsBusy();
    void sqliteRefusesWhatIsNotAFile();

private:
    // Every *_data slot shares this table. The SQLite row is always added, but the Redis row only
    // when initTestCase started a server, so without redis-server these cases run once.
    void Backends() {
        QTest::addColumn<QString>("backend");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        if (m_redis) QTest::newRow("redis") << QStringLiteral("redis"); // else skipped: redis-server not installed
    }
    // A new client of the journal the current case uses.
    AlarmJournalRef Open() {
        // QFETCH reads the current row, so Open works only inside cases that have a _data slot;
        // the Redis-only cases build their journals directly. Each call makes a separate client on
        // the same medium (this case's file, or the one Redis server), which is how the cases get
        // a writer and readers.
        QFETCH(QString, backend);
        if (backend == u"sqlite") return std::make_shared<clsSqliteAlarmJournal>(m_dir.filePath(m_strFile));
        return std::make_shared<clsRedisAlarmJournal>(clsVarStoreUrl::Parse(m_redis->UnixUrl()));
    }

    // Holds every case's SQLite file for the whole run; files from earlier cases stay until the
    // test object is destroyed.
    QTemporaryDir m_dir;
    // Set by init(), so no case reopens a file that an earlier case wrote.
    QString m_strFile;
    // Null when redis-server is not available; the Redis rows and the Redis-only cases check this
    // before any use.
    std::unique_ptr<RedisTestServer> m_redis;
    // Pre-incremented in init(), so the first case uses case1.alarms.db.
    int m_lCase = 0;
};

namespace {

// Fixes value, messages and area so callers vary only alarm, states, event, time and priority;
// llSeq is not set here, and the cases read it after Commit has filled it in.
AlarmTransition Event(const QString& alarm, AlarmState from, AlarmState to, AlarmEvent ev, qint64 t, int priority = 2) {
    AlarmTransition e;
    e.strAlarm = alarm;
    e.eFrom = from;
    e.eTo = to;
    e.eEvent = ev;
    e.llTimeMs = t;
    e.lPriority = priority;
    e.strValue = QStringLiteral("87.5");
    e.strMessageEn = QStringLiteral("Level high");
    e.strMessageJa = QStringLiteral("液位高");
    e.strArea = QStringLiteral("Tanks");
    return e;
}

// bCondition follows IsActiveState, and a shelve deadline (99999) is set only for Shelved, which
// commitAndReload reads back for B. The note holds a comma and quotes to check that such text
// survives storage unchanged.
AlarmCurrent Picture(const QString& id, AlarmState s) {
    AlarmCurrent c;
    c.strId = id;
    c.eState = s;
    c.bCondition = IsActiveState(s);
    c.llSinceMs = 1234;
    c.llShelvedUntilMs = s == AlarmState::Shelved ? 99999 : 0;
    c.strNote = QStringLiteral("sensor, \"swapped\"");
    c.strValue = QStringLiteral("87.5");
    c.lPriority = 1;
    c.strMessageEn = QStringLiteral("Level high");
    c.strMessageJa = QStringLiteral("液位高");
    c.strArea = QStringLiteral("Tanks");
    c.strGroup = QStringLiteral("T1");
    c.strUser = QStringLiteral("ops1");
    c.strHost = QStringLiteral("station-2");
    c.llActedMs = 1200;
    return c;
}

// Only Shelve requests get a duration and a reason; requestsComeInOrderOnce checks that both
// arrive intact at the server side.
AlarmRequest Request(AlarmRequestKind k, const QString& alarm) {
    AlarmRequest r;
    r.eKind = k;
    r.strAlarm = alarm;
    r.strUser = QStringLiteral("ops");
    r.strHost = QStringLiteral("here");
    if (k == AlarmRequestKind::Shelve) {
        r.llDurationMs = 60000;
        r.strReason = QStringLiteral("maintenance");
    }
    return r;
}

} // namespace

// One private Redis server serves the whole run; if it is present but fails to start, the run
// fails instead of quietly dropping the Redis rows.
void tst_AlarmJournal::initTestCase() {
    QVERIFY(m_dir.isValid());
    if (RedisTestServer::Available()) {
        m_redis = std::make_unique<RedisTestServer>();
        QVERIFY(m_redis->Start());
    }
}

void tst_AlarmJournal::init() {
    // FLUSHALL empties every key, so Redis rows start as bare as the new SQLite file.
    m_strFile = QStringLiteral("case%1.alarms.db").arg(++m_lCase);
    if (m_redis) m_redis->Command({"FLUSHALL"});
}

void tst_AlarmJournal::commitAndReload() {
    QList<AlarmTransition> events{Event(QStringLiteral("A"), AlarmState::Normal, AlarmState::ActiveUnacked, AlarmEvent::Activate, 100),
                                  Event(QStringLiteral("B"), AlarmState::Normal, AlarmState::Shelved, AlarmEvent::Shelve, 101)};
    events[1].strUser = QStringLiteral("ops1");
    events[1].strNote = QStringLiteral("sensor swap");
    {
        // The writer lives only in this block, so it is destroyed before the reader opens and the
        // reader must find everything on the medium itself.
        AlarmJournalRef server = Open();
        QString holder;
        QVERIFY(server->ClaimWriter(holder));
        server->Commit(events, {Picture(QStringLiteral("A"), AlarmState::ActiveUnacked), Picture(QStringLiteral("B"), AlarmState::Shelved),
                                Picture(QStringLiteral("C"), AlarmState::Normal)}, {}, 0);
        // Sequence numbers start at 1 and follow the order of the list passed to Commit.
        QCOMPARE(events[0].llSeq, qint64(1));
        QCOMPARE(events[1].llSeq, qint64(2));
        QList<AlarmTransition> more{Event(QStringLiteral("A"), AlarmState::ActiveUnacked, AlarmState::ActiveAcked, AlarmEvent::Acknowledge, 102)};
        // The third argument {"C"} drops C from the current state, so after reload only A and B
        // remain. Two Commit calls leave Version at 2, while three events leave Sequence at 3.
        server->Commit(more, {Picture(QStringLiteral("A"), AlarmState::ActiveAcked)}, {QStringLiteral("C")}, 0);
        QCOMPARE(more[0].llSeq, qint64(3));
    }
    AlarmJournalRef client = Open();
    QCOMPARE(client->Sequence(), qint64(3));
    QCOMPARE(client->Version(), qint64(2));
    const auto current = client->LoadCurrent();
    QCOMPARE(current.size(), 2);
    const AlarmCurrent a = current.value(QStringLiteral("A"));
    const AlarmCurrent expected = Picture(QStringLiteral("A"), AlarmState::ActiveAcked);
    QCOMPARE(a.eState, AlarmState::ActiveAcked);
    QCOMPARE(a.bCondition, true);
    QCOMPARE(a.strNote, expected.strNote);
    QCOMPARE(a.strMessageJa, expected.strMessageJa);
    QCOMPARE(a.strGroup, expected.strGroup);
    QCOMPARE(a.strUser, expected.strUser);
    QCOMPARE(a.llActedMs, expected.llActedMs);
    QCOMPARE(current.value(QStringLiteral("B")).llShelvedUntilMs, qint64(99999));
    // An empty query returns all three events, newest first, so history[1] is B's shelve carrying
    // the user and note set on events[1].
    const auto history = client->History({});
    QCOMPARE(history.size(), 3);
    QCOMPARE(history[0].llSeq, qint64(3)); // newest first
    QCOMPARE(history[2].strMessageJa, QStringLiteral("液位高"));
    QCOMPARE(history[1].strUser, QStringLiteral("ops1"));
    QCOMPARE(history[1].strNote, QStringLiteral("sensor swap"));
    QCOMPARE(history[1].eTo, AlarmState::Shelved);
    QCOMPARE(history[1].eEvent, AlarmEvent::Shelve);
}

void tst_AlarmJournal::requestsComeInOrderOnce() {
    AlarmJournalRef server = Open();
    AlarmJournalRef panel1 = Open();
    AlarmJournalRef panel2 = Open();
    QString holder;
    QVERIFY(server->ClaimWriter(holder));
    AlarmRequest r1 = Request(AlarmRequestKind::Acknowledge, QStringLiteral("A"));
    AlarmRequest r2 = Request(AlarmRequestKind::Shelve, QStringLiteral("B"));
    AlarmRequest r3 = Request(AlarmRequestKind::AcknowledgeAll, QString());
    const qint64 id1 = panel1->PostRequest(r1);
    const qint64 id2 = panel2->PostRequest(r2);
    const qint64 id3 = panel1->PostRequest(r3);
    // Ids rise in posting order even across different clients.
    QVERIFY(id1 < id2 && id2 < id3);
    // A limit of 2 returns the two oldest pending requests, oldest first, leaving r3 out.
    QList<AlarmRequest> pending = server->PendingRequests(2);
    QCOMPARE(pending.size(), 2);
    QCOMPARE(pending[0].llId, id1);
    QCOMPARE(pending[1].eKind, AlarmRequestKind::Shelve);
    QCOMPARE(pending[1].llDurationMs, qint64(60000));
    QCOMPARE(pending[1].strReason, QStringLiteral("maintenance"));
    QCOMPARE(pending[1].strUser, QStringLiteral("ops"));
    // Applied requests are recorded with the events of the same cycle.
    QList<AlarmTransition> none;
    // A commit with no events still records the last applied request id. Afterwards neither r1 nor
    // r2 is pending, since both ids are at most id2, so only r3 is left.
    server->Commit(none, {}, {}, pending[1].llId);
    QCOMPARE(server->LastAppliedRequest(), id2);
    pending = server->PendingRequests(1000);
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending[0].eKind, AlarmRequestKind::AcknowledgeAll);
    // A restarted server sees the same.
    server.reset();
    AlarmJournalRef again = Open();
    QCOMPARE(again->PendingRequests(1000).size(), 1);
}

void tst_AlarmJournal::oneWriter() {
    AlarmJournalRef first = Open();
    AlarmJournalRef second = Open();
    QString holder;
    QVERIFY(first->ClaimWriter(holder));
    // While first holds the claim, a second claim fails, and holder names the current writer
    // including this process's pid.
    QVERIFY(!second->ClaimWriter(holder));
    QVERIFY2(holder.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(holder));
    // Destroying the holder must free the claim; otherwise the second claim below fails.
    first.reset();
    QVERIFY(second->ClaimWriter(holder));
}

void tst_AlarmJournal::historyFilters() {
    AlarmJournalRef server = Open();
    QString holder;
    QVERIFY(server->ClaimWriter(holder));
    QList<AlarmTransition> events;
    // Event k has time 1000+k, alarm odd or even by k, and priority 1+k%4, which cycles 1 to 4.
    for (int k = 0; k < 2500; ++k)
        events.append(Event(k % 2 ? QStringLiteral("odd") : QStringLiteral("even"), AlarmState::Normal,
                            AlarmState::ActiveUnacked, AlarmEvent::Activate, 1000 + k, 1 + k % 4));
    server->Commit(events, {}, {}, 0);
    AlarmJournalRef client = Open();
    AlarmHistoryQuery q;
    // Times 1100 to 1199 inclusive select k = 100..199, which is 100 events; naming "odd" halves
    // that to 50.
    q.llFromMs = 1100;
    q.llToMs = 1199;
    QCOMPARE(client->History(q).size(), 100);
    q.strAlarm = QStringLiteral("odd");
    QCOMPARE(client->History(q).size(), 50);
    // For odd k, 1+k%4 is 2 (k=101) or 4 (k=103). A maximum of 2 keeps the 25 with priority 2.
    q.lMaxPriority = 2; // odd k: priorities 2 and 4
    const auto urgent = client->History(q);
    QCOMPARE(urgent.size(), 25);
    for (const auto& t : urgent) QCOMPARE(t.lPriority, 2);
    AlarmHistoryQuery all;
    // The newest 2100 of 2500 are seq 2500 down to 2500-2100+1 = 401.
    all.lLimit = 2100; // more than one chunk of the Redis stream
    const auto newest = client->History(all);
    QCOMPARE(newest.size(), 2100);
    QCOMPARE(newest.first().llSeq, qint64(2500));
    QCOMPARE(newest.last().llSeq, qint64(401));
}

void tst_AlarmJournal::redisClaimOfADeadServerIsTakenOver() {
    if (!m_redis) QSKIP("redis-server is not installed");
    m_redis->Command({"FLUSHALL"});
    char host[256] = {};
    ::gethostname(host, sizeof(host) - 1);
    // A server on this machine that died (pid far beyond any running one) ...
    m_redis->Command({"SET", "quorvel:alarms:writer", QByteArray(host) + " 2147483000 dead-token", "PX", "60000"});
    clsRedisAlarmJournal j(clsVarStoreUrl::Parse(m_redis->UnixUrl()));
    QString holder;
    QVERIFY(j.ClaimWriter(holder));
    // ... but not one on another machine, which may well be alive.
    m_redis->Command({"SET", "quorvel:alarms:writer", "other-station 1 live-token", "PX", "60000"});
    clsRedisAlarmJournal k(clsVarStoreUrl::Parse(m_redis->UnixUrl()));
    QVERIFY(!k.ClaimWriter(holder));
    QCOMPARE(holder, QStringLiteral("process 1 on other-station"));
}

void tst_AlarmJournal::redisCommitAfterLostClaimWritesNothing() {
    if (!m_redis) QSKIP("redis-server is not installed");
    m_redis->Command({"FLUSHALL"});
    clsRedisAlarmJournal j(clsVarStoreUrl::Parse(m_redis->UnixUrl()));
    QString holder;
    QVERIFY(j.ClaimWriter(holder));
    // Another writer's value replaces this journal's claim behind its back, so the next commit
    // must fail with error 57.
    m_redis->Command({"SET", "quorvel:alarms:writer", "elsewhere 7 token", "PX", "60000"});
    QList<AlarmTransition> events{Event(QStringLiteral("A"), AlarmState::Normal, AlarmState::ActiveUnacked, AlarmEvent::Activate, 1)};
    try {
        j.Commit(events, {Picture(QStringLiteral("A"), AlarmState::ActiveUnacked)}, {}, 0);
        QFAIL("commit without the claim succeeded");
    } catch (const clsError& e) {
        QCOMPARE(e.Number(), 57);
        QVERIFY2(e.Description().contains(QLatin1String("claim of this server was lost")), qPrintable(e.Description()));
    }
    // EXISTS answers "0" for both keys, showing the refused commit left no journal entry and no
    // current state.
    QCOMPARE(m_redis->Command({"EXISTS", "quorvel:alarms:journal"}), QByteArray("0"));
    QCOMPARE(m_redis->Command({"EXISTS", "quorvel:alarms:current"}), QByteArray("0"));
}

// A server that does not answer within the wait costs one bounded call that says
// it is only busy (it may answer later), and the journal works again once it does.
void tst_AlarmJournal::redisServerThatStopsAnsweringIsBusy() {
    if (!m_redis) QSKIP("redis-server is not installed");
    // The 100 passed here bounds how long the journal waits for an answer.
    clsRedisAlarmJournal j(clsVarStoreUrl::Parse(m_redis->UnixUrl()), 100);
    QCOMPARE(j.Sequence(), 0);
    m_redis->Pause(true);
    // The guard resumes the server even when QFAIL returns early, so later cases do not meet a
    // paused Redis.
    auto resume = qScopeGuard([this] { m_redis->Pause(false); });
    try {
        j.Sequence();
        QFAIL("a paused server answered");
    } catch (const clsStoreBusy& e) {
        QCOMPARE(e.Number(), 57);
        QVERIFY2(e.Description().startsWith(QLatin1String("Alarm journal redis+unix://")), qPrintable(e.Description()));
    } catch (const clsError& e) {
        QFAIL(qPrintable(QStringLiteral("not the busy kind: ") + e.Description()));
    }
    // Resumed explicitly before the final check; the guard's second Pause(false) at scope exit
    // follows it.
    m_redis->Pause(false);
    QCOMPARE(j.Sequence(), 0);
}

void tst_AlarmJournal::sqliteRefusesWhatIsNotAFile() {
    // A folder, a device, a link to one or a FIFO is refused without a journal or
    // log made beside it.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.db"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = m_dir.filePath(QStringLiteral("null.db"));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), link));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.db"));
    // Recorded first, so the test only checks that it did not create /dev/null-journal, not that
    // no such file exists.
    const bool devJournalBefore = QFile::exists(QStringLiteral("/dev/null-journal"));
    for (const QString& path : {m_dir.filePath(QStringLiteral("folder.db")), QStringLiteral("/dev/null"), link, fifo}) {
        try {
            clsSqliteAlarmJournal j(path);
            QFAIL(qPrintable(path + QStringLiteral(" was opened as a journal")));
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 57);
            QVERIFY2(e.Description().contains(QLatin1String("not a regular file")), qPrintable(e.Description()));
        }
        // /dev/null's side files would be in /dev, not the temporary folder, so it is skipped here
        // and checked once at the end.
        if (path != QLatin1String("/dev/null"))
            for (const char* suffix : {"-journal", "-wal", "-shm"}) QVERIFY(!QFile::exists(path + QLatin1String(suffix)));
    }
    if (!devJournalBefore) QVERIFY(!QFile::exists(QStringLiteral("/dev/null-journal")));
    // 4096 'x' bytes make a regular file that passes the file-type check but is no database, so
    // opening it must still throw 57.
    QFile junk(m_dir.filePath(QStringLiteral("junk.db")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    try {
        clsSqliteAlarmJournal j(junk.fileName());
        QFAIL("a file of junk was opened as a journal");
    } catch (const clsError& e) {
        QCOMPARE(e.Number(), 57);
    }
}

QTEST_GUILESS_MAIN(tst_AlarmJournal)
#include "tst_alarmjournal.moc"
