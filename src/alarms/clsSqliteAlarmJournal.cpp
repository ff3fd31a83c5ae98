/*
 * Keeps the alarm journal in one SQLite file for a single station. There are four tables: the
 * event log numbered by seq, the current picture per alarm, operators' requests with ascending
 * ids, and key/value counters. The writer claim is a QLockFile beside the database rather than
 * anything inside it. The nested Stmt class wraps each prepared statement for one query and turns
 * step errors into Fail. Commit writes events, pictures, removals and the applied-request mark in
 * one IMMEDIATE transaction and rolls it all back on any error.
 */
#include "alarms/clsSqliteAlarmJournal.h"
#include "runtime/modSqliteFile.h"
#include "platform/clsError.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>

namespace qv {

// A prepared statement that is finalized when it goes out of scope.
class clsSqliteAlarmJournal::Stmt {
public:
    // Prepare reports a failing statement through Fail, which throws.
    Stmt(clsSqliteAlarmJournal& j, const char* sql) : m_j(j), m_st(j.Prepare(sql)) {}
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    Stmt& Bind(int i, qint64 v) { sqlite3_bind_int64(m_st, i, v); return *this; }
    // SQLITE_TRANSIENT makes SQLite copy the text, since the UTF-8 buffer u is gone when Bind
    // returns.
    Stmt& Bind(int i, const QString& s) {
        const QByteArray u = s.toUtf8();
        sqlite3_bind_text(m_st, i, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while rows remain and false at the end. Any other result code goes to Fail.
    bool Step() {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) m_j.Fail(QStringLiteral("a statement"));
        return false;
    }
    // Reset and cleared bindings let the same statement be bound and run again in the loops of
    // Commit.
    void Run() { Step(); sqlite3_reset(m_st); sqlite3_clear_bindings(m_st); }
    qint64 Int(int c) const { return sqlite3_column_int64(m_st, c); }
    QString Text(int c) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, c));
        // A NULL column gives a null QString. The byte count is used instead of relying on a
        // terminating zero.
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_st, c)) : QString();
    }

private:
    clsSqliteAlarmJournal& m_j;
    sqlite3_stmt* m_st;
};

clsSqliteAlarmJournal::clsSqliteAlarmJournal(const QString& path, int lWaitMs) : m_strPath(path) {
    const QFileInfo fi(path);
    // Creates missing parent directories so that a new path can be opened.
    if (!fi.absoluteDir().exists()) QDir().mkpath(fi.absolutePath());
    m_db = OpenSqliteFile(path, StoreName(), true, lWaitMs);
    try {
        // WAL lets readers keep reading while the server writes, and FULL syncs every commit to
        // disk.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=FULL");
        // seq is assigned by Commit from max(seq), not by SQLite.
        Exec("CREATE TABLE IF NOT EXISTS alarm_events(seq INTEGER PRIMARY KEY, time_ms INTEGER NOT NULL, "
             "alarm TEXT NOT NULL, from_state INTEGER NOT NULL, to_state INTEGER NOT NULL, event TEXT NOT NULL, "
             "value TEXT, priority INTEGER, message_en TEXT, message_ja TEXT, area TEXT, user TEXT, host TEXT, "
             "note TEXT)");
        Exec("CREATE INDEX IF NOT EXISTS alarm_events_time ON alarm_events(time_ms)");
        Exec("CREATE TABLE IF NOT EXISTS alarm_current(alarm TEXT PRIMARY KEY, state INTEGER NOT NULL, "
             "condition INTEGER NOT NULL, since_ms INTEGER, shelved_until_ms INTEGER, note TEXT, value TEXT, "
             "priority INTEGER, message_en TEXT, message_ja TEXT, area TEXT, grp TEXT, user TEXT, host TEXT, "
             "acted_ms INTEGER)");
        // AUTOINCREMENT keeps request ids from being reused even after rows are deleted, so the
        // last_request mark in alarm_meta stays meaningful.
        Exec("CREATE TABLE IF NOT EXISTS alarm_requests(id INTEGER PRIMARY KEY AUTOINCREMENT, time_ms INTEGER, "
             "kind TEXT NOT NULL, alarm TEXT, duration_ms INTEGER, reason TEXT, user TEXT, host TEXT)");
        Exec("CREATE TABLE IF NOT EXISTS alarm_meta(key TEXT PRIMARY KEY, value INTEGER)");
    } catch (...) {
        // The handle is closed before the error is passed on, since the destructor does not run
        // for a constructor that throws.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

clsSqliteAlarmJournal::~clsSqliteAlarmJournal() {
    sqlite3_close(m_db);
    // The lock file is only released after the database is closed.
    if (m_lock) m_lock->unlock();
}

QString clsSqliteAlarmJournal::StoreName() const { return QStringLiteral("Alarm journal ") + m_strPath; }

void clsSqliteAlarmJournal::Fail(const QString& what) { ThrowSqliteError(m_db, StoreName(), what); }

void clsSqliteAlarmJournal::Exec(const char* sql) { ExecSql(m_db, StoreName(), sql); }

sqlite3_stmt* clsSqliteAlarmJournal::Prepare(const char* sql) {
    sqlite3_stmt* st = nullptr;
    // The message names only the first four words of the SQL, for example "SELECT value FROM
    // alarm_meta".
    if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK) Fail(QString::fromLatin1(sql).section(u' ', 0, 3));
    return st;
}

bool clsSqliteAlarmJournal::ClaimWriter(QString& holder) {
    // The lock stays held for the object's whole life, so unlike the Redis claim it needs no
    // renewing.
    if (m_lock && m_lock->isLocked()) return true;
    m_lock = std::make_unique<QLockFile>(m_strPath + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0); // only a dead holder's lock is taken over
    // A timeout of 0 means one attempt with no waiting. The caller can try again later.
    if (m_lock->tryLock(0)) return true;
    qint64 pid = 0;
    QString host, app;
    // If the lock info cannot be read, pid stays 0 and host stays empty in the message.
    m_lock->getLockInfo(&pid, &host, &app);
    holder = QStringLiteral("process %1 on %2").arg(pid).arg(host);
    // The failed lock object is dropped, so the next call builds a fresh one and tries again.
    m_lock.reset();
    return false;
}

QList<AlarmRequest> clsSqliteAlarmJournal::PendingRequests(int limit) {
    // The inner coalesce treats a journal that has never applied a request as last_request 0, so
    // every request is then pending.
    Stmt st(*this, "SELECT id, time_ms, kind, alarm, duration_ms, reason, user, host FROM alarm_requests "
                   "WHERE id > (SELECT coalesce((SELECT value FROM alarm_meta WHERE key = 'last_request'), 0)) "
                   "ORDER BY id LIMIT ?1");
    st.Bind(1, limit);
    QList<AlarmRequest> out;
    while (st.Step()) {
        AlarmRequest r;
        r.llId = st.Int(0);
        r.llTimeMs = st.Int(1);
        if (!AlarmRequestKindFromKey(st.Text(2), r.eKind)) {
            // A request another program wrote badly: the server refuses it as unknown.
            r.eKind = AlarmRequestKind::Acknowledge;
            r.strAlarm = QStringLiteral("?") + st.Text(2);
        } else {
            r.strAlarm = st.Text(3);
        }
        r.llDurationMs = st.Int(4);
        r.strReason = st.Text(5);
        r.strUser = st.Text(6);
        r.strHost = st.Text(7);
        out.append(r);
    }
    return out;
}

qint64 clsSqliteAlarmJournal::LastAppliedRequest() {
    Stmt st(*this, "SELECT value FROM alarm_meta WHERE key = 'last_request'");
    return st.Step() ? st.Int(0) : 0;
}

void clsSqliteAlarmJournal::Commit(QList<AlarmTransition>& events, const QList<AlarmCurrent>& changed,
                                   const QStringList& removed, qint64 lastRequest) {
    // Unlike the Redis journal, there is no claim to renew, so an empty commit writes nothing and
    // leaves version as it is.
    if (events.isEmpty() && changed.isEmpty() && removed.isEmpty() && lastRequest <= 0) return;
    // IMMEDIATE takes the write lock at once, so the Sequence read below and the inserts cannot
    // interleave with another writer.
    Exec("BEGIN IMMEDIATE");
    try {
        if (!events.isEmpty()) {
            // Numbers continue from the largest stored seq. With 41 stored and two events, they
            // get 42 and 43.
            qint64 seq = Sequence();
            Stmt ins(*this, "INSERT INTO alarm_events(seq, time_ms, alarm, from_state, to_state, event, value, "
                            "priority, message_en, message_ja, area, user, host, note) "
                            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
            for (AlarmTransition& t : events) {
                t.llSeq = ++seq;
                ins.Bind(1, t.llSeq).Bind(2, t.llTimeMs).Bind(3, t.strAlarm).Bind(4, static_cast<int>(t.eFrom))
                    .Bind(5, static_cast<int>(t.eTo)).Bind(6, AlarmEventKey(t.eEvent)).Bind(7, t.strValue)
                    .Bind(8, t.lPriority).Bind(9, t.strMessageEn).Bind(10, t.strMessageJa).Bind(11, t.strArea)
                    .Bind(12, t.strUser).Bind(13, t.strHost).Bind(14, t.strNote);
                ins.Run();
            }
        }
        if (!changed.isEmpty()) {
            // Replacing by the primary key alarm both adds new alarms and overwrites the pictures
            // of known ones.
            Stmt up(*this, "INSERT OR REPLACE INTO alarm_current(alarm, state, condition, since_ms, shelved_until_ms, "
                           "note, value, priority, message_en, message_ja, area, grp, user, host, acted_ms) "
                           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
            for (const AlarmCurrent& c : changed) {
                up.Bind(1, c.strId).Bind(2, static_cast<int>(c.eState)).Bind(3, c.bCondition ? 1 : 0)
                    .Bind(4, c.llSinceMs).Bind(5, c.llShelvedUntilMs).Bind(6, c.strNote).Bind(7, c.strValue)
                    .Bind(8, c.lPriority).Bind(9, c.strMessageEn).Bind(10, c.strMessageJa).Bind(11, c.strArea)
                    .Bind(12, c.strGroup).Bind(13, c.strUser).Bind(14, c.strHost).Bind(15, c.llActedMs);
                up.Run();
            }
        }
        if (!removed.isEmpty()) {
            Stmt del(*this, "DELETE FROM alarm_current WHERE alarm = ?1");
            for (const QString& id : removed) { del.Bind(1, id); del.Run(); }
        }
        if (lastRequest > 0) {
            Stmt meta(*this, "INSERT OR REPLACE INTO alarm_meta(key, value) VALUES('last_request', ?1)");
            meta.Bind(1, lastRequest);
            meta.Run();
        }
        // The first commit creates version as 1, and each later one adds 1, so readers can tell
        // from Version alone whether anything changed.
        Exec("INSERT INTO alarm_meta(key, value) VALUES('version', 1) "
             "ON CONFLICT(key) DO UPDATE SET value = value + 1");
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        // The sequence numbers given out above were never stored, so they are cleared before the
        // error is passed on.
        for (AlarmTransition& t : events) t.llSeq = 0;
        throw;
    }
}

QHash<QString, AlarmCurrent> clsSqliteAlarmJournal::LoadCurrent() {
    Stmt st(*this, "SELECT alarm, state, condition, since_ms, shelved_until_ms, note, value, priority, message_en, "
                   "message_ja, area, grp, user, host, acted_ms FROM alarm_current");
    QHash<QString, AlarmCurrent> out;
    while (st.Step()) {
        AlarmCurrent c;
        c.strId = st.Text(0);
        // An unknown state code is shown as BadQuality, just as the Redis journal decodes it.
        if (!AlarmStateFromCode(static_cast<int>(st.Int(1)), c.eState)) c.eState = AlarmState::BadQuality;
        c.bCondition = st.Int(2) != 0;
        c.llSinceMs = st.Int(3);
        c.llShelvedUntilMs = st.Int(4);
        c.strNote = st.Text(5);
        c.strValue = st.Text(6);
        c.lPriority = static_cast<int>(st.Int(7));
        c.strMessageEn = st.Text(8);
        c.strMessageJa = st.Text(9);
        c.strArea = st.Text(10);
        c.strGroup = st.Text(11);
        c.strUser = st.Text(12);
        c.strHost = st.Text(13);
        c.llActedMs = st.Int(14);
        out.insert(c.strId, c);
    }
    return out;
}

qint64 clsSqliteAlarmJournal::Version() {
    Stmt st(*this, "SELECT value FROM alarm_meta WHERE key = 'version'");
    return st.Step() ? st.Int(0) : 0;
}

qint64 clsSqliteAlarmJournal::Sequence() {
    // 0 on an empty table, so the first event of a new journal gets seq 1.
    Stmt st(*this, "SELECT coalesce(max(seq), 0) FROM alarm_events");
    return st.Step() ? st.Int(0) : 0;
}

QList<AlarmTransition> clsSqliteAlarmJournal::History(const AlarmHistoryQuery& q) {
    Stmt st(*this, "SELECT seq, time_ms, alarm, from_state, to_state, event, value, priority, message_en, message_ja, "
                   "area, user, host, note FROM alarm_events WHERE time_ms BETWEEN ?1 AND ?2 "
                   "AND (?3 = '' OR alarm = ?3) AND priority <= ?4 ORDER BY seq DESC LIMIT ?5");
    st.Bind(1, q.llFromMs).Bind(2, q.llToMs).Bind(3, q.strAlarm).Bind(4, q.lMaxPriority).Bind(5, q.lLimit);
    QList<AlarmTransition> out;
    while (st.Step()) {
        AlarmTransition t;
        t.llSeq = st.Int(0);
        t.llTimeMs = st.Int(1);
        t.strAlarm = st.Text(2);
        AlarmStateFromCode(static_cast<int>(st.Int(3)), t.eFrom);
        AlarmStateFromCode(static_cast<int>(st.Int(4)), t.eTo);
        AlarmEventFromKey(st.Text(5), t.eEvent);
        t.strValue = st.Text(6);
        t.lPriority = static_cast<int>(st.Int(7));
        t.strMessageEn = st.Text(8);
        t.strMessageJa = st.Text(9);
        t.strArea = st.Text(10);
        t.strUser = st.Text(11);
        t.strHost = st.Text(12);
        t.strNote = st.Text(13);
        out.append(t);
    }
    return out;
}

qint64 clsSqliteAlarmJournal::PostRequest(AlarmRequest& r) {
    r.llTimeMs = QDateTime::currentMSecsSinceEpoch();
    Stmt st(*this, "INSERT INTO alarm_requests(time_ms, kind, alarm, duration_ms, reason, user, host) "
                   "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    st.Bind(1, r.llTimeMs).Bind(2, AlarmRequestKindKey(r.eKind)).Bind(3, r.strAlarm).Bind(4, r.llDurationMs)
        .Bind(5, r.strReason).Bind(6, r.strUser).Bind(7, r.strHost);
    st.Run();
    // The AUTOINCREMENT id of the row just inserted on this connection, which PendingRequests
    // later compares with last_request.
    r.llId = sqlite3_last_insert_rowid(m_db);
    return r.llId;
}

} // namespace qv
