/*
 * Keeps the history in PostgreSQL through libpq: raw samples in hist_samples, keyed by element and
 * millisecond, and per-width rollups in hist_rollups. Every query goes through Run, which
 * reconnects first when the connection is gone, sends text parameters, and on any failure drops a
 * broken connection or rolls back a failed transaction before throwing clsError 57. Write removes
 * duplicate keys from a batch and sends it as five array parameters in one upserting statement.
 * The single writer is held by a session advisory lock, which EnsureConnected takes again after a
 * reconnect because a new session no longer holds it. SetWaitLimit bounds both lock waits and
 * connection attempts.
 */
#include "history/clsPgHistory.h"
#include "platform/clsError.h"
#include <libpq-fe.h>
#include <QHash>
#include <algorithm>

namespace qv {

namespace {

// hist_samples holds at most one row per element and time; num and txt are NULL when the kind has
// no such value. hist_rollups adds the width w to its key, so one element can hold rollups of
// several widths.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS hist_samples (
  e integer NOT NULL,
  t bigint NOT NULL,
  k smallint NOT NULL,
  num double precision,
  txt text,
  PRIMARY KEY (e, t)
);
CREATE TABLE IF NOT EXISTS hist_rollups (
  e integer NOT NULL,
  w bigint NOT NULL,
  t bigint NOT NULL,
  n bigint NOT NULL,
  mn double precision, mx double precision, mean double precision,
  PRIMARY KEY (e, w, t)
);
)SQL";

// The advisory lock of the one writer: two keys, so pg_locks shows them apart.
constexpr int kLockClass = 0x51564853;
constexpr int kLockObject = 1;

// 17 significant digits let a double be read back as the same value.
QByteArray Num(qint64 v) { return QByteArray::number(v); }
QByteArray Dbl(double d) { return QByteArray::number(d, 'g', 17); }

// An element of a text array literal: quoted, with \ and " escaped.
void AppendArrayText(QByteArray& out, const QString& s) {
    // The bytes are the UTF-8 form; a"b becomes "a\"b". Quoting keeps a text that reads NULL apart
    // from the unquoted NULL that marks a missing element.
    out += '"';
    for (const char c : s.toUtf8()) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

// "{t,v}" as PostgreSQL prints a float8 array of two.
bool ParsePair(const char* text, double& a, double& b) {
    const QByteArray s(text);
    // "{a,b}" is the shortest reply that can hold two numbers, hence the five-character minimum.
    if (s.size() < 5 || s.front() != '{' || s.back() != '}') return false;
    const QList<QByteArray> parts = s.mid(1, s.size() - 2).split(',');
    if (parts.size() != 2) return false;
    bool ok1 = false, ok2 = false;
    a = parts[0].toDouble(&ok1);
    b = parts[1].toDouble(&ok2);
    return ok1 && ok2;
}

} // namespace

// Owns one PGresult and clears it on destruction; it can be moved but not copied, so each result
// is cleared once. Int and Real parse the field's text form.
class clsPgHistory::clsResult {
public:
    explicit clsResult(PGresult* r) : m_r(r) {}
    clsResult(clsResult&& o) noexcept : m_r(o.m_r) { o.m_r = nullptr; }
    ~clsResult() { if (m_r) PQclear(m_r); }
    PGresult* get() const { return m_r; }
    int Rows() const { return PQntuples(m_r); }
    bool IsNull(int row, int col) const { return PQgetisnull(m_r, row, col); }
    const char* Text(int row, int col) const { return PQgetvalue(m_r, row, col); }
    qint64 Int(int row, int col) const { return QByteArray(Text(row, col)).toLongLong(); }
    double Real(int row, int col) const { return QByteArray(Text(row, col)).toDouble(); }
private:
    PGresult* m_r;
};

clsPgHistory::clsPgHistory(const QString& url, qint32 lWaitMs) : m_strUrl(url), m_lWaitMs(lWaitMs) {
    Connect();
    // Run with no parameters uses PQexec, which accepts both CREATE statements in one string; IF
    // NOT EXISTS lets this run against an existing history.
    Run(kSchema, {}, "creating the tables");
}

clsPgHistory::~clsPgHistory() {
    if (m_conn) PQfinish(m_conn);
}

QString clsPgHistory::DisplayUrl() const { return RedactHistoryUrl(m_strUrl); }

void clsPgHistory::Connect() {
    if (m_conn) PQfinish(m_conn);
    // The wait limit bounds the connection attempt too (whole seconds, at least 1).
    const QByteArray timeout = QByteArray::number(std::max(1, (m_lWaitMs + 999) / 1000));
    const QByteArray url = m_strUrl.toUtf8();
    const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
    const char* values[] = {url.constData(), timeout.constData(), "quorvel", nullptr};
    // With expand_dbname set to 1, the "dbname" value is read as a full connection string or URI.
    m_conn = PQconnectdbParams(keys, values, 1);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString reason = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed()
                                      : QStringLiteral("out of memory");
        if (m_conn) PQfinish(m_conn);
        m_conn = nullptr;
        throw clsError(57, QStringLiteral("History %1 cannot be opened: %2").arg(DisplayUrl(), reason));
    }
    // Server notices, such as those from CREATE TABLE IF NOT EXISTS on an existing table, are
    // discarded instead of printed to stderr.
    PQsetNoticeProcessor(m_conn, [](void*, const char*) {}, nullptr);
    // SET lasts only for one session, so every new connection sets lock_timeout again.
    SetWaitLimit(m_lWaitMs);
}

void clsPgHistory::EnsureConnected() {
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK) return;
    Connect();
    // The flag is cleared first, otherwise ClaimWriter would return true at once without taking
    // the lock on the new session.
    if (m_bClaimed) {
        QString holder;
        m_bClaimed = false;
        if (!ClaimWriter(m_strOwner, holder))
            throw clsError(57, QStringLiteral("History %1: reconnected, but %2").arg(DisplayUrl(), holder));
    }
}

void clsPgHistory::Fail(const char* what, const QString& reason) {
    throw clsError(57, QStringLiteral("History %1: %2 failed: %3").arg(DisplayUrl(), QString::fromLatin1(what), reason));
}

clsPgHistory::clsResult clsPgHistory::Run(const char* sql, const QByteArrayList& params, const char* what) {
    EnsureConnected();
    std::vector<const char*> values;
    // A null QByteArray becomes a NULL parameter, which libpq sends as SQL NULL.
    for (const QByteArray& p : params) values.push_back(p.isNull() ? nullptr : p.constData());
    clsResult r(params.isEmpty() ? PQexec(m_conn, sql)
                                 : PQexecParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr,
                                                nullptr, 0));
    const ExecStatusType st = r.get() ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    // Fail always throws, so r is returned only for a successful command or query.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString reason = QString::fromUtf8(r.get() ? PQresultErrorMessage(r.get()) : PQerrorMessage(m_conn))
                                   .trimmed();
        // A connection that broke is reopened by the next call.
        if (PQstatus(m_conn) != CONNECTION_OK) {
            PQfinish(m_conn);
            m_conn = nullptr;
        } else if (PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
            PQclear(PQexec(m_conn, "ROLLBACK"));
        }
        Fail(what, reason);
    }
    return r;
}

void clsPgHistory::SetWaitLimit(qint32 lWaitMs) {
    m_lWaitMs = lWaitMs;
    if (!m_conn) return;
    // The value is in milliseconds; at least 1 because a lock_timeout of 0 would mean waiting
    // without limit.
    PQclear(PQexec(m_conn, QByteArray("SET lock_timeout = ") + Num(std::max(1, lWaitMs))));
}

void clsPgHistory::Write(const std::vector<HistSample>& batch) {
    if (batch.empty()) return;
    // One row per (element, time), the last one winning as in the SQLite file; a
    // statement may not touch a row twice.
    QHash<QPair<qint32, qint64>, size_t> seen;
    std::vector<size_t> keep;
    keep.reserve(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        const auto key = qMakePair(batch[i].lElement, batch[i].llTimeMs);
        const auto it = seen.constFind(key);
        // keep holds one batch index per key in order of first appearance, and a later duplicate
        // overwrites its slot: (5,100,a) then (5,100,b) leaves keep = [1]. Without this the upsert
        // fails, since ON CONFLICT DO UPDATE cannot affect a row twice in one command.
        if (it != seen.cend()) keep[*it] = i;
        else {
            seen.insert(key, keep.size());
            keep.push_back(i);
        }
    }
    QByteArray es("{"), ts("{"), ks("{"), nums("{"), txts("{");
    for (size_t j = 0; j < keep.size(); ++j) {
        const HistSample& s = batch[keep[j]];
        if (j) {
            es += ','; ts += ','; ks += ','; nums += ','; txts += ',';
        }
        es += Num(s.lElement);
        ts += Num(s.llTimeMs);
        ks += Num(int(s.eKind));
        // Unquoted NULL in an array literal is a missing value, which matches the NULL num or txt
        // column for kinds that carry none.
        nums += s.IsNumeric() ? Dbl(s.dValue) : QByteArray("NULL");
        if (s.eKind == HistKind::Text) AppendArrayText(txts, s.strText);
        else txts += "NULL";
    }
    for (QByteArray* a : {&es, &ts, &ks, &nums, &txts}) *a += '}';
    // A single statement is its own transaction.
    Run("INSERT INTO hist_samples (e, t, k, num, txt) "
        "SELECT * FROM unnest($1::integer[], $2::bigint[], $3::smallint[], $4::float8[], $5::text[]) "
        "ON CONFLICT (e, t) DO UPDATE SET k = EXCLUDED.k, num = EXCLUDED.num, txt = EXCLUDED.txt",
        {es, ts, ks, nums, txts}, "writing samples");
}

HistSample clsPgHistory::RowSample(pg_result* r, int row, qint32 element) const {
    HistSample s;
    s.lElement = element;
    s.llTimeMs = QByteArray(PQgetvalue(r, row, 0)).toLongLong();
    const int k = QByteArray(PQgetvalue(r, row, 1)).toInt();
    // A kind number outside 0..5 is read as Null; a text kind without txt, or another non-Null
    // kind without num, is read as Null too.
    s.eKind = (k >= 0 && k <= 5) ? static_cast<HistKind>(k) : HistKind::Null;
    if (s.eKind == HistKind::Text) {
        if (PQgetisnull(r, row, 3)) s.eKind = HistKind::Null;
        else s.strText = QString::fromUtf8(PQgetvalue(r, row, 3), PQgetlength(r, row, 3));
    } else if (s.eKind != HistKind::Null) {
        if (PQgetisnull(r, row, 2)) s.eKind = HistKind::Null;
        else s.dValue = QByteArray(PQgetvalue(r, row, 2)).toDouble();
    }
    return s;
}

QList<HistSample> clsPgHistory::ReadRaw(qint32 element, qint64 fromMs, qint64 toMs, qint32 limit) {
    const clsResult r = Run("SELECT t, k, num, txt FROM hist_samples WHERE e = $1 AND t >= $2 AND t < $3 "
                            "ORDER BY t LIMIT $4",
                            {Num(element), Num(fromMs), Num(toMs), Num(std::max(0, limit))}, "reading samples");
    QList<HistSample> out;
    out.reserve(r.Rows());
    for (int i = 0; i < r.Rows(); ++i) out.append(RowSample(r.get(), i, element));
    return out;
}

QList<HistBucket> clsPgHistory::ReadDecimated(qint32 element, qint64 fromMs, qint64 toMs, qint32 pixels) {
    if (pixels < 1 || pixels > 100000) throw clsError(5, QStringLiteral("History: %1 pixels is no width").arg(pixels));
    // An empty or reversed range returns nothing before the query would divide by toMs - fromMs =
    // 0.
    if (toMs <= fromMs) return {};
    // Times as float8 are exact below 2^53 ms (year 285,000).
    const clsResult r = Run(
        "SELECT ((t - $2) * $4) / ($3 - $2) AS b, count(*), "
        "       min(ARRAY[t::float8, num]), max(ARRAY[t::float8, num]), "
        "       min(ARRAY[num, t::float8]), max(ARRAY[num, t::float8]) "
        "FROM hist_samples WHERE e = $1 AND t >= $2 AND t < $3 AND k BETWEEN 1 AND 4 AND num IS NOT NULL "
        "GROUP BY b ORDER BY b",
        {Num(element), Num(fromMs), Num(toMs), Num(pixels)}, "reading samples");
    QList<HistBucket> out;
    out.reserve(r.Rows());
    for (int i = 0; i < r.Rows(); ++i) {
        HistBucket b;
        b.lIndex = qint32(r.Int(i, 0));
        b.llCount = r.Int(i, 1);
        double a = 0, c = 0;
        if (!ParsePair(r.Text(i, 2), a, c)) Fail("reading samples", QStringLiteral("unexpected reply"));
        b.first = {qint64(a), c};
        if (!ParsePair(r.Text(i, 3), a, c)) Fail("reading samples", QStringLiteral("unexpected reply"));
        b.last = {qint64(a), c};
        if (!ParsePair(r.Text(i, 4), a, c)) Fail("reading samples", QStringLiteral("unexpected reply"));
        // In these two pairs the value comes first and the time second, so they are swapped into
        // (time, value).
        b.min = {qint64(c), a};
        if (!ParsePair(r.Text(i, 5), a, c)) Fail("reading samples", QStringLiteral("unexpected reply"));
        b.max = {qint64(c), a};
        out.append(b);
    }
    return out;
}

bool clsPgHistory::LastBefore(qint32 element, qint64 beforeMs, HistSample& out) {
    const clsResult r = Run("SELECT t, k, num, txt FROM hist_samples WHERE e = $1 AND t < $2 ORDER BY t DESC LIMIT 1",
                            {Num(element), Num(beforeMs)}, "reading samples");
    // With no earlier sample it returns false and leaves out untouched.
    if (r.Rows() == 0) return false;
    out = RowSample(r.get(), 0, element);
    return true;
}

bool clsPgHistory::Bounds(qint32 element, qint64& firstMs, qint64& lastMs) {
    const clsResult r = Run("SELECT (SELECT t FROM hist_samples WHERE e = $1 ORDER BY t LIMIT 1), "
                            "       (SELECT t FROM hist_samples WHERE e = $1 ORDER BY t DESC LIMIT 1)",
                            {Num(element)}, "reading samples");
    // The two subqueries always yield one row; with no samples for the element its fields are
    // NULL, which is reported as false.
    if (r.Rows() == 0 || r.IsNull(0, 0)) return false;
    firstMs = r.Int(0, 0);
    lastMs = r.Int(0, 1);
    return true;
}

QList<qint32> clsPgHistory::Elements() {
    // An index skip over the key's first column: one seek per element.
    const clsResult r = Run("WITH RECURSIVE el(e) AS ("
                            "  (SELECT e FROM hist_samples ORDER BY e LIMIT 1) "
                            "  UNION ALL "
                            "  SELECT (SELECT s.e FROM hist_samples s WHERE s.e > el.e ORDER BY s.e LIMIT 1) "
                            "  FROM el WHERE el.e IS NOT NULL) "
                            "SELECT e FROM el WHERE e IS NOT NULL",
                            {}, "listing elements");
    QList<qint32> out;
    for (int i = 0; i < r.Rows(); ++i) out.append(qint32(r.Int(i, 0)));
    return out;
}

// At most maxRows of the oldest rows before beforeMs go per call, so one large purge is split over
// several calls; the return is the count libpq reports for the DELETE.
qint64 clsPgHistory::PurgeRaw(qint32 element, qint64 beforeMs, qint64 maxRows) {
    const clsResult r = Run("DELETE FROM hist_samples WHERE e = $1 AND t IN "
                            "(SELECT t FROM hist_samples WHERE e = $1 AND t < $2 ORDER BY t LIMIT $3)",
                            {Num(element), Num(beforeMs), Num(maxRows)}, "deleting expired samples");
    return QByteArray(PQcmdTuples(r.get())).toLongLong();
}

// A bucket starts at t - t % w: t = 125000 with w = 60000 gives 120000. Rollups in the range are
// deleted before being recomputed, so a bucket that has no numeric samples any more does not
// remain.
void clsPgHistory::Rollup(qint32 element, qint64 widthMs, qint64 fromMs, qint64 toMs) {
    if (widthMs <= 0) throw clsError(5, QStringLiteral("History: rollup width %1 ms").arg(widthMs));
    // One statement: the delete and the insert in one transaction.
    Run("WITH gone AS (DELETE FROM hist_rollups WHERE e = $1 AND w = $2 AND t >= $3 AND t < $4) "
        "INSERT INTO hist_rollups (e, w, t, n, mn, mx, mean) "
        "SELECT $1, $2, t - (t % $2) AS b, count(*), min(num), max(num), avg(num) FROM hist_samples "
        "WHERE e = $1 AND t >= $3 AND t < $4 AND k BETWEEN 1 AND 4 AND num IS NOT NULL GROUP BY b "
        "ON CONFLICT (e, w, t) DO UPDATE SET n = EXCLUDED.n, mn = EXCLUDED.mn, mx = EXCLUDED.mx, mean = EXCLUDED.mean",
        {Num(element), Num(widthMs), Num(fromMs), Num(toMs)}, "writing rollups");
}

// Rows are picked by bucket start in [fromMs, toMs) and come in time order.
QList<HistRollupRow> clsPgHistory::ReadRollup(qint32 element, qint64 widthMs, qint64 fromMs, qint64 toMs) {
    const clsResult r = Run("SELECT t, n, mn, mx, mean FROM hist_rollups WHERE e = $1 AND w = $2 AND t >= $3 "
                            "AND t < $4 ORDER BY t",
                            {Num(element), Num(widthMs), Num(fromMs), Num(toMs)}, "reading rollups");
    QList<HistRollupRow> out;
    for (int i = 0; i < r.Rows(); ++i)
        out.append(HistRollupRow{r.Int(i, 0), r.Int(i, 1), r.Real(i, 2), r.Real(i, 3), r.Real(i, 4)});
    return out;
}

QList<qint64> clsPgHistory::RollupWidths(qint32 element) {
    const clsResult r = Run("SELECT DISTINCT w FROM hist_rollups WHERE e = $1 ORDER BY w", {Num(element)},
                            "reading rollups");
    QList<qint64> out;
    for (int i = 0; i < r.Rows(); ++i) out.append(r.Int(i, 0));
    return out;
}

// The end is where rolled-up time stops: a last bucket at 120000 with width 60000 gives 180000.
// False when the element has no rollups of that width.
bool clsPgHistory::RollupEnd(qint32 element, qint64 widthMs, qint64& endMs) {
    const clsResult r = Run("SELECT t FROM hist_rollups WHERE e = $1 AND w = $2 ORDER BY t DESC LIMIT 1",
                            {Num(element), Num(widthMs)}, "reading rollups");
    if (r.Rows() == 0) return false;
    endMs = r.Int(0, 0) + widthMs;
    return true;
}

// Unlike PurgeRaw this deletes every expired bucket of the width in one statement and returns how
// many went.
qint64 clsPgHistory::PurgeRollup(qint32 element, qint64 widthMs, qint64 beforeMs) {
    const clsResult r = Run("DELETE FROM hist_rollups WHERE e = $1 AND w = $2 AND t < $3",
                            {Num(element), Num(widthMs), Num(beforeMs)}, "deleting expired rollups");
    return QByteArray(PQcmdTuples(r.get())).toLongLong();
}

bool clsPgHistory::ClaimWriter(const QString& owner, QString& holder) {
    // A second call on the same session returns true without locking again.
    if (m_bClaimed) return true;
    const QByteArray name = owner.toUtf8().left(60);
    // The name is set for the whole session, so another historian that finds this lock held can
    // show it from pg_stat_activity.
    Run("SELECT set_config('application_name', $1, false)", {name}, "naming the connection");
    const clsResult r = Run("SELECT pg_try_advisory_lock($1::integer, $2::integer)",
                            {Num(kLockClass), Num(kLockObject)}, "claiming the history");
    // The boolean arrives in text form, "t" for true.
    if (r.Rows() == 1 && QByteArray(r.Text(0, 0)) == "t") {
        m_bClaimed = true;
        m_strOwner = owner;
        return true;
    }
    // For an advisory lock taken with two integer keys, pg_locks shows the first key as classid
    // and the second as objid. client_addr is NULL over a local socket, shown as "local"; if the
    // holder cannot be found the message says "unknown".
    const clsResult who = Run("SELECT a.application_name, coalesce(host(a.client_addr), 'local') "
                              "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                              "WHERE l.locktype = 'advisory' AND l.classid = $1::oid AND l.objid = $2::oid "
                              "AND l.granted LIMIT 1",
                              {Num(kLockClass), Num(kLockObject)}, "finding the writer");
    holder = QStringLiteral("History %1 is written by another historian (%2)")
                 .arg(DisplayUrl(), who.Rows() ? QStringLiteral("%1 on %2").arg(QString::fromUtf8(who.Text(0, 0)),
                                                                                 QString::fromUtf8(who.Text(0, 1)))
                                               : QStringLiteral("unknown"));
    return false;
}

} // namespace qv
