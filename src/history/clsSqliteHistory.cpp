/*
 * Keeps history samples and rollups in one SQLite file in WAL mode. Open checks, under a write
 * transaction, that the file is empty or already a history of kFormat, then creates the schema and
 * prepares the statements every read reuses; Close finalizes them. Write stores a batch in one
 * transaction, decimated reads stream numeric samples into clsBucketBuilder, and Rollup recomputes
 * a range's buckets inside a transaction. A second writer is kept out by an flock on a sibling
 * ".writer" file whose text names the holder.
 */
#include "history/clsSqliteHistory.h"
#include "runtime/modSqliteFile.h"
#include "history/modDecimate.h"
#include "platform/clsError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <utility>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv {

namespace {

// Stored in hist_info under 'format'; Open refuses a file whose stored format differs.
constexpr int kFormat = 1;

// k: HistKind; v: integer for Bool/Integer values that are whole, real otherwise,
// text for Text, NULL for Null. Rollups: one row per (element, width, bucket).
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS hist_info (name TEXT PRIMARY KEY, value) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS samples (
  e INTEGER NOT NULL,
  t INTEGER NOT NULL,
  k INTEGER NOT NULL,
  v,
  PRIMARY KEY (e, t)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS rollups (
  e INTEGER NOT NULL,
  w INTEGER NOT NULL,
  t INTEGER NOT NULL,
  n INTEGER NOT NULL,
  mn REAL, mx REAL, mean REAL,
  PRIMARY KEY (e, w, t)
) WITHOUT ROWID;
CREATE VIEW IF NOT EXISTS samples_view AS
  SELECT e AS element, strftime('%Y-%m-%dT%H:%M:%fZ', t / 1000.0, 'unixepoch') AS time,
         CASE k WHEN 0 THEN 'null' WHEN 1 THEN 'bool' WHEN 2 THEN 'integer' WHEN 3 THEN 'real'
                WHEN 4 THEN 'date' ELSE 'text' END AS kind, v AS value
  FROM samples;
)SQL";

// Resets a cached statement and clears its bindings on scope exit, so it is ready for its next use
// even when Fail throws between bind and step.
class clsStmtReset {
public:
    explicit clsStmtReset(sqlite3_stmt* st) : m_st(st) {}
    ~clsStmtReset() { sqlite3_reset(m_st); sqlite3_clear_bindings(m_st); }
private:
    sqlite3_stmt* m_st;
};

} // namespace

// The parent directory is made first so that the file can be created in it.
clsSqliteHistory::clsSqliteHistory(const QString& path, qint32 lWaitMs) : m_strPath(path), m_lWaitMs(lWaitMs) {
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists()) QDir().mkpath(fi.absolutePath());
    Open();
}

// The database is closed before the lock descriptor, so the writer lock is held until the file is
// no longer in use.
clsSqliteHistory::~clsSqliteHistory() {
    Close();
    if (m_fdLock >= 0) ::close(m_fdLock);
}

void clsSqliteHistory::Open() {
    m_db = OpenSqliteFile(m_strPath, StoreName(), true, m_lWaitMs);
    try {
        // In WAL mode readers can go on while a writer commits; synchronous=NORMAL syncs less
        // often than FULL, which can lose the latest commits on power loss but keeps the file
        // consistent.
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        // The write lock is taken before the schema check, so two processes opening the same empty
        // file cannot both judge and create it.
        Exec("BEGIN IMMEDIATE");
        try {
            // Only an empty file or a history of this format is taken.
            sqlite3_stmt* st = Prepare(
                "SELECT (SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                "        AND name NOT IN ('hist_info', 'samples', 'rollups')), "
                "       (SELECT count(*) FROM sqlite_master WHERE name = 'hist_info')");
            // foreign starts at -1 so that a query yielding no row reads as a failure rather than
            // as an empty file.
            int foreign = -1, info = 0;
            if (sqlite3_step(st) == SQLITE_ROW) {
                foreign = sqlite3_column_int(st, 0);
                info = sqlite3_column_int(st, 1);
            }
            sqlite3_finalize(st);
            if (foreign < 0) Fail("reading the schema");
            if (foreign > 0)
                throw clsError(57, QStringLiteral("History %1: the file holds other data than a history")
                                       .arg(DisplayUrl()));
            // A file without hist_info (new or empty) counts as the current format. One with
            // hist_info but no format row gets -1 and is refused.
            int format = kFormat;
            if (info) {
                sqlite3_stmt* f = Prepare("SELECT value FROM hist_info WHERE name = 'format'");
                format = sqlite3_step(f) == SQLITE_ROW ? sqlite3_column_int(f, 0) : -1;
                sqlite3_finalize(f);
            }
            if (format != kFormat)
                throw clsError(57, QStringLiteral("History %1: the file is not a history of format %2")
                                       .arg(DisplayUrl()).arg(kFormat));
            // IF NOT EXISTS and INSERT OR IGNORE make this harmless on an existing history, whose
            // format row stays as it is.
            Exec(kSchema);
            Exec("INSERT OR IGNORE INTO hist_info(name, value) VALUES ('format', 1)");
            Exec("COMMIT");
        } catch (...) {
            // Ends the open transaction before the outer catch closes the connection.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        // OR REPLACE: a second sample with the same element and time overwrites the first.
        m_stInsert = Prepare("INSERT OR REPLACE INTO samples(e, t, k, v) VALUES (?1, ?2, ?3, ?4)");
        m_stRaw = Prepare("SELECT t, k, v FROM samples WHERE e = ?1 AND t >= ?2 AND t < ?3 ORDER BY t LIMIT ?4");
        // Kinds 1 to 4 are bool, integer, real and date in the view's CASE. Null and text rows
        // never reach decimation.
        m_stNumeric = Prepare("SELECT t, v FROM samples WHERE e = ?1 AND t >= ?2 AND t < ?3 "
                              "AND k BETWEEN 1 AND 4 ORDER BY t");
        m_stLastBefore = Prepare("SELECT t, k, v FROM samples WHERE e = ?1 AND t < ?2 ORDER BY t DESC LIMIT 1");
        m_stFirst = Prepare("SELECT t FROM samples WHERE e = ?1 ORDER BY t LIMIT 1");
        m_stLast = Prepare("SELECT t FROM samples WHERE e = ?1 ORDER BY t DESC LIMIT 1");
        m_stNextElement = Prepare("SELECT e FROM samples WHERE e > ?1 ORDER BY e LIMIT 1");
    } catch (...) {
        Close();
        throw;
    }
}

void clsSqliteHistory::Close() {
    // Finalizing or closing a null handle does nothing in SQLite, so Close also works after a
    // partial Open.
    for (sqlite3_stmt** st : {&m_stInsert, &m_stRaw, &m_stNumeric, &m_stLastBefore, &m_stFirst, &m_stLast,
                              &m_stNextElement}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    sqlite3_close(m_db);
    m_db = nullptr;
}

QString clsSqliteHistory::StoreName() const { return QStringLiteral("History ") + DisplayUrl(); }

void clsSqliteHistory::Fail(const char* what) const { ThrowSqliteError(m_db, StoreName(), QString::fromLatin1(what)); }

void clsSqliteHistory::Exec(const char* sql) { ExecSql(m_db, StoreName(), sql); }

sqlite3_stmt* clsSqliteHistory::Prepare(const char* sql) { return PrepareSql(m_db, StoreName(), sql); }

// Applies to the open connection at once and is kept in m_lWaitMs.
void clsSqliteHistory::SetWaitLimit(qint32 lWaitMs) {
    m_lWaitMs = lWaitMs;
    if (m_db) sqlite3_busy_timeout(m_db, lWaitMs);
}

void clsSqliteHistory::SetMaxPages(qint64 pages) {
    // Caps the file at this many pages; a write that would grow it further fails with SQLITE_FULL.
    Exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages).toUtf8().constData());
}

void clsSqliteHistory::Write(const std::vector<HistSample>& batch) {
    // An empty batch opens no transaction.
    if (batch.empty()) return;
    Exec("BEGIN IMMEDIATE");
    try {
        for (const HistSample& s : batch) {
            clsStmtReset reset(m_stInsert);
            sqlite3_bind_int(m_stInsert, 1, s.lElement);
            sqlite3_bind_int64(m_stInsert, 2, s.llTimeMs);
            sqlite3_bind_int(m_stInsert, 3, static_cast<int>(s.eKind));
            switch (s.eKind) {
            case HistKind::Null: sqlite3_bind_null(m_stInsert, 4); break;
            case HistKind::Text: {
                const QByteArray u = s.strText.toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, because u is destroyed at the end
                // of this case.
                sqlite3_bind_text(m_stInsert, 4, u.constData(), int(u.size()), SQLITE_TRANSIENT);
                break;
            }
            case HistKind::Bool:
            case HistKind::Integer:
                // Whole values within ±9e15, below 2^53, convert to qint64 exactly and are stored
                // as INTEGER; 3.0 is stored as 3, while 2.5 or 1e16 fall through to REAL.
                if (s.dValue >= -9.0e15 && s.dValue <= 9.0e15 && s.dValue == static_cast<double>(qint64(s.dValue))) {
                    sqlite3_bind_int64(m_stInsert, 4, qint64(s.dValue));
                    break;
                }
                [[fallthrough]];
            default: sqlite3_bind_double(m_stInsert, 4, s.dValue); break;
            }
            // Any failed row aborts the batch, and the catch rolls back every row already written
            // in it.
            if (sqlite3_step(m_stInsert) != SQLITE_DONE) Fail("writing samples");
        }
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("committing samples");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

HistSample clsSqliteHistory::RowSample(sqlite3_stmt* st, qint32 element) const {
    HistSample s;
    s.lElement = element;
    s.llTimeMs = sqlite3_column_int64(st, 0);
    const int k = sqlite3_column_int(st, 1);
    // Kind codes outside 0..5 read as Null.
    s.eKind = (k >= 0 && k <= 5) ? static_cast<HistKind>(k) : HistKind::Null;
    // A NULL value with a non-text kind reads as Null; a Text row keeps its kind.
    if (sqlite3_column_type(st, 2) == SQLITE_NULL && s.eKind != HistKind::Text) s.eKind = HistKind::Null;
    if (s.eKind == HistKind::Text)
        s.strText = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)),
                                      sqlite3_column_bytes(st, 2));
    else if (s.eKind != HistKind::Null)
        s.dValue = sqlite3_column_double(st, 2);
    return s;
}

QList<HistSample> clsSqliteHistory::ReadRaw(qint32 element, qint64 fromMs, qint64 toMs, qint32 limit) {
    QList<HistSample> out;
    clsStmtReset reset(m_stRaw);
    sqlite3_bind_int(m_stRaw, 1, element);
    sqlite3_bind_int64(m_stRaw, 2, fromMs);
    sqlite3_bind_int64(m_stRaw, 3, toMs);
    // SQLite treats a negative LIMIT as no limit, so a negative limit returns every sample in
    // range.
    sqlite3_bind_int(m_stRaw, 4, limit);
    int rc;
    while ((rc = sqlite3_step(m_stRaw)) == SQLITE_ROW) out.append(RowSample(m_stRaw, element));
    if (rc != SQLITE_DONE) Fail("reading samples");
    return out;
}

QList<HistBucket> clsSqliteHistory::ReadDecimated(qint32 element, qint64 fromMs, qint64 toMs, qint32 pixels) {
    // The width must lie in 1..100000, else error 5; an empty or reversed range then returns no
    // buckets without a query.
    if (pixels < 1 || pixels > 100000) throw clsError(5, QStringLiteral("History: %1 pixels is no width").arg(pixels));
    if (toMs <= fromMs) return {};
    clsBucketBuilder builder(fromMs, toMs, pixels);
    clsStmtReset reset(m_stNumeric);
    sqlite3_bind_int(m_stNumeric, 1, element);
    sqlite3_bind_int64(m_stNumeric, 2, fromMs);
    sqlite3_bind_int64(m_stNumeric, 3, toMs);
    int rc;
    while ((rc = sqlite3_step(m_stNumeric)) == SQLITE_ROW)
        builder.Add(sqlite3_column_int64(m_stNumeric, 0), sqlite3_column_double(m_stNumeric, 1));
    if (rc != SQLITE_DONE) Fail("reading samples");
    return builder.Take();
}

bool clsSqliteHistory::LastBefore(qint32 element, qint64 beforeMs, HistSample& out) {
    clsStmtReset reset(m_stLastBefore);
    sqlite3_bind_int(m_stLastBefore, 1, element);
    sqlite3_bind_int64(m_stLastBefore, 2, beforeMs);
    const int rc = sqlite3_step(m_stLastBefore);
    if (rc == SQLITE_ROW) {
        out = RowSample(m_stLastBefore, element);
        return true;
    }
    if (rc != SQLITE_DONE) Fail("reading samples");
    return false;
}

bool clsSqliteHistory::Bounds(qint32 element, qint64& firstMs, qint64& lastMs) {
    // The first query runs before the second. When the element has no samples it ends DONE, false
    // is returned and neither output is written.
    for (auto [st, dest] : {std::pair{m_stFirst, &firstMs}, std::pair{m_stLast, &lastMs}}) {
        clsStmtReset reset(st);
        sqlite3_bind_int(st, 1, element);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) return false;
        if (rc != SQLITE_ROW) Fail("reading samples");
        *dest = sqlite3_column_int64(st, 0);
    }
    return true;
}

QList<qint32> clsSqliteHistory::Elements() {
    // One index seek per element rather than a walk over every sample.
    QList<qint32> out;
    // -2^40 lies below every qint32, so the first seek finds the smallest element, negative ones
    // too. Elements 3 and 7 take three seeks: >-2^40 gives 3, >3 gives 7, and >7 is DONE.
    qint64 after = -(qint64(1) << 40);
    for (;;) {
        clsStmtReset reset(m_stNextElement);
        sqlite3_bind_int64(m_stNextElement, 1, after);
        const int rc = sqlite3_step(m_stNextElement);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) Fail("listing elements");
        after = sqlite3_column_int64(m_stNextElement, 0);
        out.append(static_cast<qint32>(after));
    }
    return out;
}

qint64 clsSqliteHistory::PurgeRaw(qint32 element, qint64 beforeMs, qint64 maxRows) {
    // DELETE ... LIMIT is a build option of the library; the time of the row after
    // the first maxRows bounds the delete instead.
    sqlite3_stmt* st = Prepare("SELECT t FROM samples WHERE e = ?1 AND t < ?2 ORDER BY t LIMIT 1 OFFSET ?3");
    sqlite3_bind_int(st, 1, element);
    sqlite3_bind_int64(st, 2, beforeMs);
    sqlite3_bind_int64(st, 3, maxRows);
    const int rc = sqlite3_step(st);
    // The row at OFFSET maxRows is the (maxRows+1)-th oldest expired one. With maxRows 1000 and
    // 5000 expired rows, deleting t below its time removes exactly the 1000 oldest, since (e, t)
    // is unique. With fewer expired rows there is no such row, and every row before beforeMs goes.
    const qint64 cut = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : beforeMs;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("finding expired samples");
    sqlite3_stmt* del = Prepare("DELETE FROM samples WHERE e = ?1 AND t < ?2");
    sqlite3_bind_int(del, 1, element);
    sqlite3_bind_int64(del, 2, cut);
    const int rc2 = sqlite3_step(del);
    sqlite3_finalize(del);
    if (rc2 != SQLITE_DONE) Fail("deleting expired samples");
    // Counts the rows removed by the DELETE just run.
    return sqlite3_changes64(m_db);
}

void clsSqliteHistory::Rollup(qint32 element, qint64 widthMs, qint64 fromMs, qint64 toMs) {
    // A width of zero or less is refused with error 5, before any transaction starts.
    if (widthMs <= 0) throw clsError(5, QStringLiteral("History: rollup width %1 ms").arg(widthMs));
    Exec("BEGIN IMMEDIATE");
    try {
        // The delete and the insert share one transaction, so a rerun range replaces its buckets
        // and readers never see it half done.
        sqlite3_stmt* del = Prepare("DELETE FROM rollups WHERE e = ?1 AND w = ?2 AND t >= ?3 AND t < ?4");
        sqlite3_bind_int(del, 1, element);
        sqlite3_bind_int64(del, 2, widthMs);
        sqlite3_bind_int64(del, 3, fromMs);
        sqlite3_bind_int64(del, 4, toMs);
        const int rc = sqlite3_step(del);
        sqlite3_finalize(del);
        if (rc != SQLITE_DONE) Fail("replacing rollups");
        // A bucket starts at t - (t % w): with w 60000, t 125000 falls in the bucket at 120000.
        // count, min, max and avg cover only numeric kinds.
        sqlite3_stmt* ins = Prepare(
            "INSERT INTO rollups(e, w, t, n, mn, mx, mean) "
            "SELECT ?1, ?2, t - (t % ?2) AS b, count(*), min(v), max(v), avg(v) FROM samples "
            "WHERE e = ?1 AND t >= ?3 AND t < ?4 AND k BETWEEN 1 AND 4 GROUP BY b");
        sqlite3_bind_int(ins, 1, element);
        sqlite3_bind_int64(ins, 2, widthMs);
        sqlite3_bind_int64(ins, 3, fromMs);
        sqlite3_bind_int64(ins, 4, toMs);
        const int rc2 = sqlite3_step(ins);
        sqlite3_finalize(ins);
        if (rc2 != SQLITE_DONE) Fail("writing rollups");
        if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("committing rollups");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

QList<HistRollupRow> clsSqliteHistory::ReadRollup(qint32 element, qint64 widthMs, qint64 fromMs, qint64 toMs) {
    sqlite3_stmt* st = Prepare("SELECT t, n, mn, mx, mean FROM rollups WHERE e = ?1 AND w = ?2 AND t >= ?3 "
                               "AND t < ?4 ORDER BY t");
    sqlite3_bind_int(st, 1, element);
    sqlite3_bind_int64(st, 2, widthMs);
    sqlite3_bind_int64(st, 3, fromMs);
    sqlite3_bind_int64(st, 4, toMs);
    QList<HistRollupRow> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        out.append(HistRollupRow{sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                                 sqlite3_column_double(st, 2), sqlite3_column_double(st, 3),
                                 sqlite3_column_double(st, 4)});
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) Fail("reading rollups");
    return out;
}

QList<qint64> clsSqliteHistory::RollupWidths(qint32 element) {
    sqlite3_stmt* st = Prepare("SELECT DISTINCT w FROM rollups WHERE e = ?1 ORDER BY w");
    sqlite3_bind_int(st, 1, element);
    QList<qint64> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) out.append(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) Fail("reading rollups");
    return out;
}

bool clsSqliteHistory::RollupEnd(qint32 element, qint64 widthMs, qint64& endMs) {
    sqlite3_stmt* st = Prepare("SELECT t FROM rollups WHERE e = ?1 AND w = ?2 ORDER BY t DESC LIMIT 1");
    sqlite3_bind_int(st, 1, element);
    sqlite3_bind_int64(st, 2, widthMs);
    const int rc = sqlite3_step(st);
    // The end is exclusive: a last bucket at 120000 with width 60000 gives 180000. Without rollups
    // endMs is left unchanged.
    if (rc == SQLITE_ROW) endMs = sqlite3_column_int64(st, 0) + widthMs;
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail("reading rollups");
    return rc == SQLITE_ROW;
}

qint64 clsSqliteHistory::PurgeRollup(qint32 element, qint64 widthMs, qint64 beforeMs) {
    // Removes buckets whose start lies before beforeMs.
    sqlite3_stmt* del = Prepare("DELETE FROM rollups WHERE e = ?1 AND w = ?2 AND t < ?3");
    sqlite3_bind_int(del, 1, element);
    sqlite3_bind_int64(del, 2, widthMs);
    sqlite3_bind_int64(del, 3, beforeMs);
    const int rc = sqlite3_step(del);
    sqlite3_finalize(del);
    if (rc != SQLITE_DONE) Fail("deleting expired rollups");
    return sqlite3_changes64(m_db);
}

bool clsSqliteHistory::ClaimWriter(const QString& owner, QString& holder) {
    // A lock already held returns true and leaves holder unchanged.
    if (m_fdLock >= 0) return true;
    const QByteArray lockPath = QFile::encodeName(m_strPath + QStringLiteral(".writer"));
    // O_NOFOLLOW refuses a symlink at the lock path, and O_CLOEXEC keeps the descriptor out of
    // child processes.
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        holder = QStringLiteral("History %1: the lock file cannot be opened: %2")
                     .arg(DisplayUrl(), QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // A non-blocking exclusive flock lasts until the descriptor is closed in the destructor or the
    // process ends. On failure the holder's name is read for the message.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        char buf[512];
        // Up to 512 bytes of the holder's text are read. Nothing read reports the holder as
        // "unknown".
        const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
        holder = QStringLiteral("History %1 is written by another historian (%2)")
                     .arg(DisplayUrl(), n > 0 ? QString::fromUtf8(buf, int(n)).trimmed() : QStringLiteral("unknown"));
        ::close(fd);
        return false;
    }
    const QByteArray who = owner.toUtf8() + '\n';
    // Truncating first keeps a shorter name from leaving the tail of an earlier one. A failed
    // write still keeps the lock.
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t w = ::pwrite(fd, who.constData(), size_t(who.size()), 0);
    }
    m_fdLock = fd;
    return true;
}

} // namespace qv
