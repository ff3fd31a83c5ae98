#pragma once
// clsPgHistory: the history store of URL "postgresql://…" — tables in a PostgreSQL
// database that several stations write to and read from. Same layout as the
// SQLite file: hist_samples keyed (element, time) with the kind code, a double and
// a text column; hist_rollups keyed (element, width, bucket start). The tables are
// created when missing.
// A batch is one statement (arrays unnested server-side) inside one transaction.
// Decimated queries are reduced in the server (GROUP BY pixel), so only the
// buckets cross the network.
// ClaimWriter takes a session-level advisory lock: it ends with the connection,
// i.e. when the historian ends or dies. A lost connection is reopened on the next
// call (the failed call throws 57); a claim held before is taken again then, and a
// claim another historian took meanwhile fails every call with 57.
// Owns its connection; one thread at a time (IHistory). The URL's password never
// appears in messages.
#include "history/IHistory.h"
#include <QByteArrayList>

struct pg_conn;
struct pg_result;

namespace qv {

class clsPgHistory : public IHistory {
public:
    // Connects and creates the tables. Throws clsError 57.
    explicit clsPgHistory(const QString& url, qint32 lWaitMs = 5000);
    ~clsPgHistory() override;
    clsPgHistory(const clsPgHistory&) = delete;
    clsPgHistory& operator=(const clsPgHistory&) = delete;

    QString DisplayUrl() const override;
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

private:
    class clsResult;
    void Connect();
    void EnsureConnected();
    // Runs a statement with text parameters; throws 57 unless it returns `ok`
    // (PGRES_COMMAND_OK or PGRES_TUPLES_OK).
    clsResult Run(const char* sql, const QByteArrayList& params, const char* what);
    [[noreturn]] void Fail(const char* what, const QString& reason);
    HistSample RowSample(pg_result* r, int row, qint32 element) const;

    QString m_strUrl;
    qint32 m_lWaitMs;
    pg_conn* m_conn = nullptr;
    QString m_strOwner;   // set once claimed
    bool m_bClaimed = false;
};

} // namespace qv
