#pragma once
// clsSqliteHistory: the history store of URL "sqlite:PATH" — one SQLite file made
// for time series: one table keyed (element, time) WITHOUT ROWID, so that the
// samples of an element lie together in time order and a range is one index walk;
// integer time in ms; the value in its own storage class (integer, real or text)
// beside a kind code. The file runs in WAL mode with synchronous=NORMAL: a
// committed batch survives the historian being killed.
// A file that holds other tables than a history is refused (57), so a variable
// store named by mistake is never written to. ClaimWriter takes an exclusive
// lock on "PATH.writer" (released by the system when the process ends).
// Owns its connection and its lock file; one thread at a time (IHistory).
#include "history/IHistory.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class clsSqliteHistory : public IHistory {
public:
    // Opens or creates the file (and its folder). Throws clsError 57.
    explicit clsSqliteHistory(const QString& path, qint32 lWaitMs = 5000);
    ~clsSqliteHistory() override;
    clsSqliteHistory(const clsSqliteHistory&) = delete;
    clsSqliteHistory& operator=(const clsSqliteHistory&) = delete;

    QString DisplayUrl() const override { return QStringLiteral("sqlite:") + m_strPath; }
    void Write(const std::vector<HistSample>& batch) override;
    QList<HistSample> ReadRaw(qint32 element, qint64 fromMs, qint64 toMs, qint32 limit) override;
    QList<HistBucket> ReadDecimated(qint32 element, qint64 fromMs, qint64 toMs, qint32 pixels) override;
    bool LastBefore(qint32 element, qint64 beforeMs, HistSample& out) override;
    bool Bounds(qint32 element, qint64& firstMs, qint64& lastMs) override;
    QList<qint32> Elements() override;
    qint64 PurgeRaw(qint32 element, qint64 beforeMs, qint64 maxRows) override;
    void Rollup(qint32 element, qint64 widthMs, qint64 fromMs, qint64 toMs) override;
    QList<HistRollupRow> ReadRollup(qint32 element, qint64 widthMs, qint64 fromMs, qint64 toMs) override;
    QList<qint64> RollupWidths(qint32 element) override;
    bool RollupEnd(qint32 element, qint64 widthMs, qint64& endMs) override;
    qint64 PurgeRollup(qint32 element, qint64 widthMs, qint64 beforeMs) override;
    bool ClaimWriter(const QString& owner, QString& holder) override;
    void SetWaitLimit(qint32 lWaitMs) override;

    // Test seam: the most pages the file may grow to (a full disk without filling one).
    void SetMaxPages(qint64 pages);

private:
    QString StoreName() const; // "History sqlite:…", for messages
    [[noreturn]] void Fail(const char* what) const;
    void Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    void Open();
    void Close();
    HistSample RowSample(sqlite3_stmt* st, qint32 element) const;

    QString m_strPath;
    qint32 m_lWaitMs;
    int m_fdLock = -1;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stInsert = nullptr;
    sqlite3_stmt* m_stRaw = nullptr;
    sqlite3_stmt* m_stNumeric = nullptr;
    sqlite3_stmt* m_stLastBefore = nullptr;
    sqlite3_stmt* m_stFirst = nullptr;
    sqlite3_stmt* m_stLast = nullptr;
    sqlite3_stmt* m_stNextElement = nullptr;
};

} // namespace qv
