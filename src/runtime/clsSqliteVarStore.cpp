#include "runtime/clsSqliteVarStore.h"
#include "runtime/modSqliteFile.h"
#include "platform/clsError.h"
#include "runtime/modVarCodec.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>
#include <limits>
#include <string_view>

namespace qv {

namespace {

constexpr int kFormat = 1;

// The stamps are set inside the file so that every client that writes with a plain
// UPDATE of type/value stamps the element the same way this program does.
// ts: milliseconds since 1970 UTC; cnt: signed 32-bit counter that wraps;
// chg: the store-wide change sequence, for "what changed since".
const char* const kSchema = R"SQL(
CREATE TABLE info (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE vars (
  idx   INTEGER PRIMARY KEY,
  type  TEXT NOT NULL DEFAULT 'empty',
  value,
  ts    INTEGER NOT NULL DEFAULT 0,
  cnt   INTEGER NOT NULL DEFAULT 0,
  chg   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX vars_chg ON vars(chg);
CREATE TRIGGER vars_stamp_update AFTER UPDATE OF type, value ON vars
BEGIN
  UPDATE info SET value = value + 1 WHERE name = 'seq';
  UPDATE vars SET
    ts  = CAST(ROUND((julianday('now') - 2440587.5) * 86400000.0) AS INTEGER),
    cnt = CASE WHEN cnt >= 2147483647 THEN -2147483648 ELSE cnt + 1 END,
    chg = (SELECT value FROM info WHERE name = 'seq')
  WHERE idx = NEW.idx;
END;
CREATE TRIGGER vars_stamp_insert AFTER INSERT ON vars
WHEN NEW.type <> 'empty' OR NEW.value IS NOT NULL
BEGIN
  UPDATE info SET value = value + 1 WHERE name = 'seq';
  UPDATE vars SET
    ts  = CAST(ROUND((julianday('now') - 2440587.5) * 86400000.0) AS INTEGER),
    cnt = CASE WHEN cnt >= 2147483647 THEN -2147483648 ELSE cnt + 1 END,
    chg = (SELECT value FROM info WHERE name = 'seq')
  WHERE idx = NEW.idx;
END;
CREATE VIEW vars_view AS
  SELECT idx, type,
         CASE WHEN type = 'bytes' THEN '<' || length(value) || ' bytes>' ELSE value END AS value,
         strftime('%Y-%m-%dT%H:%M:%fZ', ts / 1000.0, 'unixepoch') AS time,
         cnt
  FROM vars WHERE ts <> 0;
)SQL";

class clsStmtReset {
public:
    explicit clsStmtReset(sqlite3_stmt* st) : m_st(st) {}
    ~clsStmtReset() { sqlite3_reset(m_st); sqlite3_clear_bindings(m_st); }
private:
    sqlite3_stmt* m_st;
};

QVariant ColumnRaw(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(st, col));
    case SQLITE_FLOAT: return sqlite3_column_double(st, col);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                 sqlite3_column_bytes(st, col));
    case SQLITE_BLOB: {
        const void* p = sqlite3_column_blob(st, col);
        return QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(st, col));
    }
    default: return QVariant();
    }
}

} // namespace

clsSqliteVarStore::clsSqliteVarStore(const QString& path, qint32 maxIndexIfNew, qint32 lWaitMs)
    : m_strPath(path), m_lMaxIfNew(maxIndexIfNew < 0 ? 0 : maxIndexIfNew), m_lWaitMs(lWaitMs) {
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists()) QDir().mkpath(fi.absolutePath());
    Open(true);
}

clsSqliteVarStore::~clsSqliteVarStore() { Close(false); }

void clsSqliteVarStore::Open(bool bCreate) {
    m_db = OpenSqliteFile(m_strPath, StoreName(), bCreate, m_lWaitMs);
    try {
        Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL");
        CreateSchema(m_lMaxIfNew);
        m_stDataVersion = Prepare("PRAGMA data_version");
        m_stInfo = Prepare("SELECT (SELECT value FROM info WHERE name = 'seq'), "
                           "(SELECT value FROM info WHERE name = 'max')");
        m_stChanged = Prepare("SELECT idx, ts, cnt, chg FROM vars WHERE chg > ?1");
        // Direct only: a file's own triggers and views cannot call into this process.
        if (sqlite3_create_function_v2(m_db, "qv_watched", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, this,
                                       &clsSqliteVarStore::WatchedFunction, nullptr, nullptr,
                                       nullptr) != SQLITE_OK)
            Fail("registering a function");
        m_stChangedValues = Prepare("SELECT idx, ts, cnt, chg, type, CASE WHEN qv_watched(idx) THEN value END "
                                    "FROM vars WHERE chg > ?1");
        m_stGet = Prepare("SELECT type, value FROM vars WHERE idx = ?1");
        m_stSet = Prepare("UPDATE vars SET type = ?1, value = ?2 WHERE idx = ?3");
        // One statement is one transaction: nobody can write between the check of
        // the counter and the write.
        m_stSetIf = Prepare("UPDATE vars SET type = ?1, value = ?2 WHERE idx = ?3 AND cnt = ?4");
        m_stStamp = Prepare("SELECT ts, cnt, chg FROM vars WHERE idx = ?1");
        // The elements come as a JSON array, so that one prepared statement reads any
        // number of them; a library built without JSON reads them one by one.
        if (sqlite3_prepare_v3(m_db,
                               "SELECT v.idx, v.type, v.value FROM json_each(?1) AS j "
                               "CROSS JOIN vars AS v ON v.idx = j.value",
                               -1, SQLITE_PREPARE_PERSISTENT, &m_stGetMany, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stGetMany);
            m_stGetMany = nullptr;
        }
        m_cFileId = FileIdOf(m_strPath);
        m_llDataVersion = -1;
        m_bDirty = true;
        m_lMax = -1; // the mirror starts over with what this file holds
        Sync();
    } catch (...) {
        Close(false);
        throw;
    }
}

void clsSqliteVarStore::Close(bool bReplaced) {
    for (sqlite3_stmt** st : {&m_stDataVersion, &m_stInfo, &m_stChanged, &m_stChangedValues, &m_stGet, &m_stSet, &m_stSetIf,
                              &m_stStamp, &m_stGetMany}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (m_db && bReplaced) {
        // The path's log and shared-memory files may belong to the file that now
        // stands there: closing must neither merge this connection's log into it
        // nor delete them.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        int persist = 1;
        sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
    }
    sqlite3_close(m_db);
    m_db = nullptr;
}

clsSqliteVarStore::FileId clsSqliteVarStore::FileIdOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return FileId{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino), true};
}

void clsSqliteVarStore::CheckFile() {
    if (m_db) {
        const FileId now = FileIdOf(m_strPath);
        if (now == m_cFileId) return;
        // Deleted, or replaced by another file: this connection would go on with a
        // file nobody else sees.
        Close(true);
    }
    const bool bThere = FileIdOf(m_strPath).bValid;
    if (!bThere)
        throw clsError(57, QStringLiteral("Variable store %1: the file is gone").arg(DisplayUrl()));
    Open(false);
    throw clsStoreReopened(57, QStringLiteral("Variable store %1: the file was replaced and has been opened again")
                           .arg(DisplayUrl()));
}

void clsSqliteVarStore::EnsureOpen() {
    if (m_db) return;
    if (!FileIdOf(m_strPath).bValid)
        throw clsError(57, QStringLiteral("Variable store %1: the file is gone").arg(DisplayUrl()));
    Open(false);
}

void clsSqliteVarStore::Poll() {
    if (!m_db) {
        // Gone before: what stands at the path now is opened without a further report.
        EnsureOpen();
    } else {
        CheckFile();
    }
    Sync();
}

void clsSqliteVarStore::SetWaitLimit(qint32 lWaitMs) {
    m_lWaitMs = lWaitMs;
    if (m_db) sqlite3_busy_timeout(m_db, m_lWaitMs);
}

QString clsSqliteVarStore::StoreName() const { return QStringLiteral("Variable store ") + DisplayUrl(); }

void clsSqliteVarStore::Fail(const char* what) const { ThrowSqliteError(m_db, StoreName(), QString::fromLatin1(what)); }

void clsSqliteVarStore::Exec(const char* sql) { ExecSql(m_db, StoreName(), sql); }

sqlite3_stmt* clsSqliteVarStore::Prepare(const char* sql) { return PrepareSql(m_db, StoreName(), sql); }

void clsSqliteVarStore::CreateSchema(qint32 maxIndex) {
    // IMMEDIATE: two processes creating the same new file must not both build it.
    Exec("BEGIN IMMEDIATE");
    try {
        sqlite3_stmt* st = Prepare("SELECT count(*) FROM sqlite_master WHERE name IN ('vars', 'info')");
        int found = -1;
        if (sqlite3_step(st) == SQLITE_ROW) found = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        if (found < 0) Fail("reading the schema");
        if (found == 0) {
            Exec(kSchema);
            sqlite3_stmt* ins = Prepare(
                "INSERT INTO info(name, value) VALUES ('format', ?1), ('max', ?2), ('seq', 0)");
            sqlite3_bind_int(ins, 1, kFormat);
            sqlite3_bind_int(ins, 2, maxIndex);
            const int rc = sqlite3_step(ins);
            sqlite3_finalize(ins);
            if (rc != SQLITE_DONE) Fail("creating the store");
            sqlite3_stmt* rows = Prepare(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                "INSERT INTO vars(idx) SELECT i FROM n");
            sqlite3_bind_int(rows, 1, maxIndex);
            const int rc2 = sqlite3_step(rows);
            sqlite3_finalize(rows);
            if (rc2 != SQLITE_DONE) Fail("creating the elements");
        } else {
            sqlite3_stmt* fmt = Prepare("SELECT value FROM info WHERE name = 'format'");
            int format = -1;
            if (sqlite3_step(fmt) == SQLITE_ROW) format = sqlite3_column_int(fmt, 0);
            sqlite3_finalize(fmt);
            if (format != kFormat)
                throw clsError(57, QStringLiteral("Variable store %1: the file is not a variable store of format %2")
                                       .arg(DisplayUrl()).arg(kFormat));
        }
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void clsSqliteVarStore::Sync() {
    EnsureOpen();
    {
        clsStmtReset r(m_stDataVersion);
        if (sqlite3_step(m_stDataVersion) != SQLITE_ROW) Fail("PRAGMA data_version");
        const qint64 dv = sqlite3_column_int64(m_stDataVersion, 0);
        // data_version only moves for other connections' commits; our own writes
        // set m_bDirty.
        if (dv == m_llDataVersion && !m_bDirty) return;
        m_llDataVersion = dv;
        m_bDirty = true; // until the fetch below has gone through
    }
    qint64 seq = 0;
    qint32 max = 0;
    {
        clsStmtReset r(m_stInfo);
        if (sqlite3_step(m_stInfo) != SQLITE_ROW) Fail("reading the change sequence");
        seq = sqlite3_column_int64(m_stInfo, 0);
        // A missing or non-numeric count reads as -1: corrupt, like any count
        // outside the range.
        max = CheckedMaxIndex(sqlite3_column_type(m_stInfo, 1) == SQLITE_INTEGER ? sqlite3_column_int64(m_stInfo, 1)
                                                                                  : qint64(-1));
    }
    if (max != m_lMax || seq < m_cMirror.Sequence() || m_cMirror.MaxIndex() != max) {
        // Resized or created anew by someone else: start the mirror over.
        m_lMax = max;
        m_cMirror.Reset(max);
        // The watched elements that exist now; every written row is fetched again
        // below, so nothing taken from the file before outlives this.
        BuildWatchSlots();
    }
    {
        // With values, one statement reads what changed and what it now holds, in one
        // read transaction: the run tick needs no second look at the same rows.
        const bool bValues = !m_vTaken.empty();
        sqlite3_stmt* const st = bValues ? m_stChangedValues : m_stChanged;
        clsStmtReset r(st);
        sqlite3_bind_int64(st, 1, m_cMirror.Sequence());
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint32 idx = sqlite3_column_int(st, 0);
            const VarStamp s{sqlite3_column_int64(st, 1), sqlite3_column_int(st, 2)};
            const qint64 chg = sqlite3_column_int64(st, 3);
            m_cMirror.Record(idx, s, chg);
            if (chg > seq) seq = chg;
            ++m_llRowsFetched;
            if (bValues && IsWatched(idx)) {
                Taken& t = m_vTaken[size_t(m_vWatchSlot[size_t(idx)])];
                try {
                    t.value = DecodeRow(st, 4, idx);
                    t.llSeq = chg;
                } catch (const clsError&) {
                    // GetValue of this element tells what is wrong with it.
                    t.llSeq = -1;
                    t.value.clear();
                }
            }
        }
        if (rc != SQLITE_DONE) Fail("reading changed elements");
    }
    m_cMirror.SetSequence(seq);
    m_bDirty = false;
}

qint32 clsSqliteVarStore::MaxIndex() {
    Sync();
    return m_lMax;
}

QVariant clsSqliteVarStore::DecodeRow(sqlite3_stmt* st, int col, qint32 index) const {
    // The kinds a run tick reads most, in the form this program writes them, go
    // without the codec's text handling; the codec decodes them to the same values.
    const int rawType = sqlite3_column_type(st, col + 1);
    if (sqlite3_column_type(st, col) == SQLITE_TEXT) {
        const std::string_view type(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                    size_t(sqlite3_column_bytes(st, col)));
        if (type == "int" && rawType == SQLITE_INTEGER) {
            const qint64 ll = sqlite3_column_int64(st, col + 1);
            if (ll >= std::numeric_limits<qint32>::min() && ll <= std::numeric_limits<qint32>::max())
                return qint32(ll);
        } else if (type == "double" && rawType == SQLITE_FLOAT) {
            return sqlite3_column_double(st, col + 1);
        } else if (type == "text" && rawType == SQLITE_TEXT) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col + 1)),
                                     sqlite3_column_bytes(st, col + 1));
        }
    }
    QString type = sqlite3_column_type(st, col) == SQLITE_NULL
                       ? QString()
                       : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)));
    const QVariant raw = ColumnRaw(st, col + 1);
    // This program writes "empty" with NULL; a value beside "empty" is a hand
    // write that left the type alone, so the value's own kind decides.
    if (raw.isValid() && type.trimmed().compare(QLatin1String("empty"), Qt::CaseInsensitive) == 0) type.clear();
    return DecodeVarValue(type, raw, index);
}

QVariant clsSqliteVarStore::GetValue(qint32 index) {
    // The element count as of the last look at the store serves every element in
    // it; only one beyond it, or one whose row is gone, is worth a fresh look. So a
    // tick that reads many elements looks at the store's state once, not per element.
    EnsureOpen();
    if (index < 0 || index > m_lMax) CheckIndex(index, MaxIndex());
    {
        clsStmtReset r(m_stGet);
        sqlite3_bind_int(m_stGet, 1, index);
        const int rc = sqlite3_step(m_stGet);
        if (rc == SQLITE_ROW) return DecodeRow(m_stGet, 0, index);
        if (rc != SQLITE_DONE) Fail("reading a value");
    }
    // No row: the store shrank since the last look, or the row was dropped by hand
    // (never written).
    CheckIndex(index, MaxIndex());
    return QVariant();
}

void clsSqliteVarStore::GetValues(const QList<qint32>& indexes, QHash<qint32, QVariant>& out) {
    EnsureOpen();
    if (!m_stGetMany) {
        IVarStore::GetValues(indexes, out);
        return;
    }
    QByteArray list;
    list.reserve(indexes.size() * 6 + 2);
    list += '[';
    for (qint32 i : indexes) {
        if (i < 0 || i > m_lMax) continue; // a read of its own reports it
        if (list.size() > 1) list += ',';
        list += QByteArray::number(i);
    }
    list += ']';
    if (list.size() == 2) return;
    // One statement is one read transaction: the values belong to one moment, and
    // the file's locks are taken once.
    clsStmtReset r(m_stGetMany);
    sqlite3_bind_text(m_stGetMany, 1, list.constData(), int(list.size()), SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(m_stGetMany)) == SQLITE_ROW) {
        const qint32 idx = sqlite3_column_int(m_stGetMany, 0);
        try {
            out.insert(idx, DecodeRow(m_stGetMany, 1, idx));
        } catch (const clsError&) {
            // left out: GetValue of this element reports what is wrong with it
        }
    }
    if (rc != SQLITE_DONE) Fail("reading values");
}

void clsSqliteVarStore::SetValue(qint32 index, const QVariant& value) {
    CheckIndex(index, MaxIndex());
    EnsureOpen();
    if (!Write(m_stSet, index, value, nullptr)) MissingRow(index);
}

bool clsSqliteVarStore::SetValueIfUnchanged(qint32 index, const QVariant& value, const VarStamp& seen) {
    CheckIndex(index, MaxIndex());
    EnsureOpen();
    if (Write(m_stSetIf, index, value, &seen.lCount)) return true;
    // Nothing matched: written since, or the row is gone (dropped by hand).
    VarStamp stamp;
    qint64 chg = 0;
    if (ReadStamp(index, stamp, chg)) return false;
    MissingRow(index);
}

QList<bool> clsSqliteVarStore::SetValues(const QList<VarWrite>& writes) {
    if (writes.isEmpty()) return {};
    std::vector<EncodedVar> encoded;
    encoded.reserve(size_t(writes.size()));
    for (const VarWrite& w : writes) encoded.push_back(EncodeVarValue(w.value));
    const qint32 max = MaxIndex();
    for (const VarWrite& w : writes) CheckIndex(w.lIndex, max);
    struct Done {
        qint32 lIndex;
        VarStamp stamp;
        qint64 llChg;
    };
    std::vector<Done> done;
    done.reserve(size_t(writes.size()));
    QList<bool> written;
    written.reserve(writes.size());
    // IMMEDIATE: the writer's lock up front, so that no statement inside meets
    // another writer half-way; a row that went missing since the check above (the
    // file shrunk by someone else) fails the whole batch.
    Exec("BEGIN IMMEDIATE");
    try {
        for (qsizetype i = 0; i < writes.size(); ++i) {
            const VarWrite& w = writes[i];
            const qint32* expected = w.lIfCount ? &*w.lIfCount : nullptr;
            Done d{w.lIndex, {}, 0};
            const bool bUpdated = Update(expected ? m_stSetIf : m_stSet, w.lIndex, encoded[size_t(i)], expected);
            if (!ReadStamp(w.lIndex, d.stamp, d.llChg)) MissingRow(w.lIndex);
            if (bUpdated) done.push_back(d);
            else if (!expected) MissingRow(w.lIndex);
            written.append(bUpdated);
        }
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // Only what was committed goes into the mirror; the next Sync fetches it again
    // with everything else that changed.
    m_bDirty = true;
    for (const Done& d : done) m_cMirror.Record(d.lIndex, d.stamp, d.llChg);
    return written;
}

void clsSqliteVarStore::MissingRow(qint32 index) const {
    throw clsError(57, QStringLiteral("Variable store %1: element %2 is missing from the file").arg(DisplayUrl()).arg(index));
}

bool clsSqliteVarStore::Write(sqlite3_stmt* st, qint32 index, const QVariant& value, const qint32* expectedCount) {
    if (!Update(st, index, EncodeVarValue(value), expectedCount)) return false;
    m_bDirty = true;
    // Our own write shows in the mirror at once; the next Sync fetches it again
    // with everything else that changed.
    VarStamp stamp;
    qint64 chg = 0;
    if (ReadStamp(index, stamp, chg)) m_cMirror.Record(index, stamp, chg);
    return true;
}

bool clsSqliteVarStore::Update(sqlite3_stmt* st, qint32 index, const EncodedVar& e, const qint32* expectedCount) {
    // Declared before the reset guard, so that the bytes bound in place outlive
    // the bindings.
    const QByteArray type = e.strType.toUtf8();
    QByteArray text;
    clsStmtReset r(st);
    sqlite3_bind_text(st, 1, type.constData(), int(type.size()), SQLITE_STATIC);
    switch (e.varRaw.typeId()) {
    case QMetaType::LongLong: sqlite3_bind_int64(st, 2, e.varRaw.toLongLong()); break;
    case QMetaType::Double: sqlite3_bind_double(st, 2, e.varRaw.toDouble()); break;
    case QMetaType::QByteArray: {
        const QByteArray b = e.varRaw.toByteArray();
        sqlite3_bind_blob(st, 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString:
        text = e.varRaw.toString().toUtf8();
        sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_STATIC);
        break;
    default: sqlite3_bind_null(st, 2); break;
    }
    sqlite3_bind_int(st, 3, index);
    if (expectedCount) sqlite3_bind_int(st, 4, *expectedCount);
    if (sqlite3_step(st) != SQLITE_DONE) Fail("writing a value");
    return sqlite3_changes(m_db) == 1;
}

bool clsSqliteVarStore::ReadStamp(qint32 index, VarStamp& stamp, qint64& chg) {
    clsStmtReset r(m_stStamp);
    sqlite3_bind_int(m_stStamp, 1, index);
    const int rc = sqlite3_step(m_stStamp);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) Fail("reading a stamp");
    stamp = VarStamp{sqlite3_column_int64(m_stStamp, 0), sqlite3_column_int(m_stStamp, 1)};
    chg = sqlite3_column_int64(m_stStamp, 2);
    return true;
}

VarStamp clsSqliteVarStore::GetStamp(qint32 index) {
    Sync();
    CheckIndex(index, m_lMax);
    return m_cMirror.Stamp(index);
}

QList<VarStamp> clsSqliteVarStore::GetStamps(const QList<qint32>& indexes) {
    Sync();
    QList<VarStamp> out;
    out.reserve(indexes.size());
    for (qint32 i : indexes) {
        CheckIndex(i, m_lMax);
        out.append(m_cMirror.Stamp(i));
    }
    return out;
}

VarStamp clsSqliteVarStore::CachedStamp(qint32 index) {
    CheckIndex(index, m_lMax);
    return m_cMirror.Stamp(index);
}

void clsSqliteVarStore::WatchedFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* self = static_cast<const clsSqliteVarStore*>(sqlite3_user_data(ctx));
    sqlite3_result_int(ctx, self->IsWatched(sqlite3_value_int64(argv[0])) ? 1 : 0);
}

void clsSqliteVarStore::WatchValues(const QList<qint32>& indexes) {
    // The same list again keeps what was taken.
    if (indexes == m_listWatched) return;
    m_listWatched = indexes;
    BuildWatchSlots();
}

void clsSqliteVarStore::BuildWatchSlots() {
    m_vWatchSlot.clear();
    m_vTaken.clear();
    if (m_listWatched.isEmpty() || m_lMax < 0) return;
    m_vWatchSlot.assign(size_t(m_lMax) + 1, -1);
    qint32 used = 0;
    for (qint32 i : m_listWatched)
        if (i >= 0 && i <= m_lMax && m_vWatchSlot[size_t(i)] < 0) m_vWatchSlot[size_t(i)] = used++;
    if (used == 0) {
        m_vWatchSlot.clear();
        return;
    }
    m_vTaken.resize(size_t(used));
}

const QVariant* clsSqliteVarStore::TakenValue(qint32 index) {
    if (!IsWatched(index) || index > m_cMirror.MaxIndex()) return nullptr;
    const Taken& t = m_vTaken[size_t(m_vWatchSlot[size_t(index)])];
    // A later write (this process's own, recorded at once) leaves the value behind.
    if (t.llSeq < 0 || t.llSeq != m_cMirror.SequenceOf(index)) return nullptr;
    return &t.value;
}

QList<qint32> clsSqliteVarStore::ChangedSince(qint64& cursor) {
    Sync();
    QList<qint32> out = m_cMirror.ChangedAfter(cursor);
    cursor = m_cMirror.Sequence();
    return out;
}

void clsSqliteVarStore::Resize(qint32 maxIndex) {
    if (maxIndex < 0) throw clsError::InvalidCall();
    RequestedMaxIndex(maxIndex);
    EnsureOpen();
    Exec("BEGIN IMMEDIATE");
    try {
        sqlite3_stmt* del = Prepare("DELETE FROM vars WHERE idx > ?1");
        sqlite3_bind_int(del, 1, maxIndex);
        int rc = sqlite3_step(del);
        sqlite3_finalize(del);
        if (rc != SQLITE_DONE) Fail("dropping elements");
        sqlite3_stmt* add = Prepare(
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
            "INSERT OR IGNORE INTO vars(idx) SELECT i FROM n");
        sqlite3_bind_int(add, 1, maxIndex);
        rc = sqlite3_step(add);
        sqlite3_finalize(add);
        if (rc != SQLITE_DONE) Fail("adding elements");
        sqlite3_stmt* upd = Prepare("UPDATE info SET value = ?1 WHERE name = 'max'");
        sqlite3_bind_int(upd, 1, maxIndex);
        rc = sqlite3_step(upd);
        sqlite3_finalize(upd);
        if (rc != SQLITE_DONE) Fail("setting the element count");
        Exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_bDirty = true;
    Sync();
}

} // namespace qv
