#pragma once
// clsSqliteVarStore: the variable store of URL "sqlite:PATH" — one SQLite file that
// several processes (panels, quorvel-vars, scripts, the sqlite3 shell) share.
// The file runs in WAL mode with a busy timeout; stamps are set by triggers in the
// file itself, so a plain UPDATE from any SQLite client stamps the element too.
// Change detection: PRAGMA data_version tells whether another connection committed
// since the last look, and the store-wide sequence column `chg` tells which
// elements changed; an idle store costs one pragma step per poll.
// The file is watched: when it is deleted or replaced by another file under a
// running panel (its identity on disk changes), the next Poll closes the old
// connection (leaving the path's log files to the new file), opens what stands at
// the path now and throws clsStoreReopened (error 57) once to say so; while the path is empty
// every call throws 57 and the file is opened as soon as it is back.
// Only a regular file (or none, which is created) is opened: a device, FIFO or
// folder at the path is refused with clsError 57 before anything is written
// beside it.
// Schema and hand-writing rules: docs/variables.md. Owns its connection.
#include "runtime/IVarStore.h"
#include "runtime/clsVarStampMirror.h"
#include "runtime/modVarCodec.h"

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace qv {

class clsSqliteVarStore : public IVarStore {
public:
    // Opens the file, creating it (and its folder) with elements 0..maxIndexIfNew
    // when it holds no store yet. Throws clsError 57 when the file cannot be
    // opened or is not a variable store.
    // lWaitMs: how long a call waits for another writer's lock before it fails
    // (see IVarStore::SetWaitLimit).
    explicit clsSqliteVarStore(const QString& path, qint32 maxIndexIfNew = 10000,
                               qint32 lWaitMs = kDefaultStoreWaitMs);
    ~clsSqliteVarStore() override;
    clsSqliteVarStore(const clsSqliteVarStore&) = delete;
    clsSqliteVarStore& operator=(const clsSqliteVarStore&) = delete;

    QString DisplayUrl() const override { return QStringLiteral("sqlite:") + m_strPath; }
    qint32 MaxIndex() override;
    QVariant GetValue(qint32 index) override;
    void GetValues(const QList<qint32>& indexes, QHash<qint32, QVariant>& out) override;
    bool PrefersBatchReads() const override { return m_stGetMany != nullptr; }
    void SetValue(qint32 index, const QVariant& value) override;
    bool SetValueIfUnchanged(qint32 index, const QVariant& value, const VarStamp& seen) override;
    // One IMMEDIATE transaction: the writer's lock is taken once (waiting up to the
    // wait limit), and the file's log gets each touched page once per batch.
    QList<bool> SetValues(const QList<VarWrite>& writes) override;
    VarStamp GetStamp(qint32 index) override;
    QList<VarStamp> GetStamps(const QList<qint32>& indexes) override;
    void Poll() override;
    void SetWaitLimit(qint32 lWaitMs) override;
    qint32 WaitLimit() const override { return m_lWaitMs; }
    VarStamp CachedStamp(qint32 index) override;
    qint64 ChangeSequence() override { Sync(); return m_cMirror.Sequence(); }
    QList<qint32> ChangedSince(qint64& cursor) override;
    // The watched elements' values come with the stamps in Sync's one statement;
    // an SQL function of this connection tells the statement which rows they are,
    // so that no other row's value (a picture, say) is read at all.
    void WatchValues(const QList<qint32>& indexes) override;
    const QVariant* TakenValue(qint32 index) override;

    // Changes the element count: adds never-written elements or drops the highest.
    void Resize(qint32 maxIndex);
    // Rows fetched by change detection so far (benchmarks and tests of the idle path).
    qint64 RowsFetched() const { return m_llRowsFetched; }

private:
    struct FileId {
        quint64 dev = 0, ino = 0;
        bool bValid = false;
        bool operator==(const FileId& o) const { return bValid == o.bValid && dev == o.dev && ino == o.ino; }
    };
    static FileId FileIdOf(const QString& path);
    // Throws clsError 57 when something other than a regular file stands at the path.
    QString StoreName() const; // "Variable store sqlite:…", for messages
    void Open(bool bCreate);
    // bReplaced: the path now names another file (or none).
    void Close(bool bReplaced);
    void CheckFile();
    void EnsureOpen();
    [[noreturn]] void Fail(const char* what) const;
    // One UPDATE of type and value (statement `st`, whose ?4 when present is the
    // expected write counter), recorded in the mirror; false when no row matched.
    bool Write(sqlite3_stmt* st, qint32 index, const QVariant& value, const qint32* expectedCount);
    // The UPDATE alone; false when no row matched.
    bool Update(sqlite3_stmt* st, qint32 index, const EncodedVar& e, const qint32* expectedCount);
    // The element's stamps and change sequence as the file holds them (in this
    // connection's transaction); false when its row is missing.
    bool ReadStamp(qint32 index, VarStamp& stamp, qint64& chg);
    [[noreturn]] void MissingRow(qint32 index) const;
    void Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    void CreateSchema(qint32 maxIndex);
    void Sync();
    // The element's value from a row of (type, value) at column `col`.
    QVariant DecodeRow(sqlite3_stmt* st, int col, qint32 index) const;
    // Slots for the watched elements that exist in the store as it is now.
    void BuildWatchSlots();
    bool IsWatched(qint64 index) const {
        return index >= 0 && index < qint64(m_vWatchSlot.size()) && m_vWatchSlot[size_t(index)] >= 0;
    }
    static void WatchedFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv);

    // A watched element's value and the change sequence of the row it was read from.
    struct Taken {
        qint64 llSeq = -1; // -1: nothing taken (or the value could not be decoded)
        QVariant value;
    };

    QString m_strPath;
    qint32 m_lMaxIfNew = 0;
    qint32 m_lWaitMs = kDefaultStoreWaitMs;
    FileId m_cFileId;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stDataVersion = nullptr;
    sqlite3_stmt* m_stInfo = nullptr;
    sqlite3_stmt* m_stChanged = nullptr;
    sqlite3_stmt* m_stGet = nullptr;
    sqlite3_stmt* m_stSet = nullptr;
    sqlite3_stmt* m_stSetIf = nullptr;
    sqlite3_stmt* m_stStamp = nullptr;
    sqlite3_stmt* m_stGetMany = nullptr; // null when the library has no JSON functions
    sqlite3_stmt* m_stChangedValues = nullptr; // m_stChanged plus the watched rows' values
    qint64 m_llDataVersion = -1;
    bool m_bDirty = true;
    qint32 m_lMax = 0;
    qint64 m_llRowsFetched = 0;
    clsVarStampMirror m_cMirror;
    QList<qint32> m_listWatched;      // as the caller gave it
    std::vector<qint32> m_vWatchSlot; // element -> index into m_vTaken, -1 = not watched
    std::vector<Taken> m_vTaken;
};

} // namespace qv
