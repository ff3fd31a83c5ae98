#pragma once
// IHistory: where the historian keeps the samples of recorded elements, and what
// the trend window and the export read back. Two stores keep the same contract:
// an SQLite file ("sqlite:PATH", the default) and a PostgreSQL database
// ("postgresql://…", several stations writing to and reading from one database).
//
//   - A sample is (element, time in ms since 1970 UTC, typed value). An element
//     has at most one sample per millisecond; writing one that exists replaces it.
//   - Write() stores a whole batch in one transaction or nothing: on any failure
//     (a locked, full or unreachable database) it throws clsError 57 and the
//     caller still holds the batch to try again.
//   - Reads are ordered by time; ranges are [from, to) in ms.
//   - Rollups keep, per element and bucket width, the count, minimum, maximum and
//     mean of the numeric samples of each bucket, so that a trend can still be
//     drawn after the raw samples expired.
//   - ClaimWriter: one historian writes a history at a time; a second one is
//     refused for as long as the first one lives (its claim ends with its process,
//     also when that is killed).
// Every failure of the medium throws clsError 57 with the store's display URL
// (never a password). Stores are used from one thread at a time; each owns its
// connection.
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

namespace qv {

// How a value was typed when it was recorded. Numbers of the file format: never
// renumber.
enum class HistKind : quint8 { Null = 0, Bool = 1, Integer = 2, Real = 3, Date = 4, Text = 5 };

struct HistSample {
    qint32 lElement = 0;
    qint64 llTimeMs = 0;
    HistKind eKind = HistKind::Null;
    double dValue = 0.0; // Bool 0/1, Integer, Real, Date (days since 1899-12-30); 0 otherwise
    QString strText;     // Text only

    bool IsNumeric() const { return eKind != HistKind::Null && eKind != HistKind::Text; }
    // The value as a Variant of the system (Boolean, Long/Double, Date, String, Null).
    QVariant Value() const;
    // A sample of `value` (a Variant); arrays, bytes and objects are not samples: false.
    static bool FromVariant(qint32 element, qint64 timeMs, const QVariant& value, HistSample& out);
};

// One pixel column of a decimated query: every numeric sample whose time falls
// into it, reduced to the points a line through them needs (first, lowest,
// highest, last). Pixel `lIndex` of a query over [from, to) with `px` columns
// holds the times t with floor((t - from) * px / (to - from)) == lIndex.
struct HistPoint {
    qint64 llTimeMs = 0;
    double dValue = 0.0;
};
struct HistBucket {
    qint32 lIndex = 0;
    qint64 llCount = 0;
    HistPoint first, min, max, last;
    // The distinct points of the bucket in time order (one to four).
    QList<HistPoint> Points() const;
};

struct HistRollupRow {
    qint64 llStartMs = 0; // bucket start, a multiple of the width
    qint64 llCount = 0;
    double dMin = 0.0, dMax = 0.0, dMean = 0.0;
};

class IHistory {
public:
    virtual ~IHistory() = default;

    virtual QString DisplayUrl() const = 0;

    // One transaction for the whole batch (see above).
    virtual void Write(const std::vector<HistSample>& batch) = 0;

    // Samples of one element in [from, to), oldest first, at most `limit`.
    virtual QList<HistSample> ReadRaw(qint32 element, qint64 fromMs, qint64 toMs, qint32 limit) = 0;
    // The numeric samples of [from, to) reduced to at most `pixels` buckets (only
    // buckets that hold samples are returned, in index order). `pixels` 1..100000.
    virtual QList<HistBucket> ReadDecimated(qint32 element, qint64 fromMs, qint64 toMs, qint32 pixels) = 0;
    // The newest sample before `beforeMs` (the value a trend starts its line with);
    // false when there is none.
    virtual bool LastBefore(qint32 element, qint64 beforeMs, HistSample& out) = 0;
    // Oldest and newest sample time of an element; false when it has none.
    virtual bool Bounds(qint32 element, qint64& firstMs, qint64& lastMs) = 0;
    // Elements that have samples, ascending.
    virtual QList<qint32> Elements() = 0;

    // Deletes up to `maxRows` samples of `element` older than `beforeMs`; returns
    // how many went (fewer than maxRows: nothing older is left).
    virtual qint64 PurgeRaw(qint32 element, qint64 beforeMs, qint64 maxRows) = 0;

    // Rollups of `element` at bucket width `widthMs`: computes the buckets that
    // start in [fromMs, toMs) (both multiples of the width) from the raw samples
    // and stores them, replacing what was there.
    virtual void Rollup(qint32 element, qint64 widthMs, qint64 fromMs, qint64 toMs) = 0;
    virtual QList<HistRollupRow> ReadRollup(qint32 element, qint64 widthMs, qint64 fromMs, qint64 toMs) = 0;
    // The bucket widths an element has rollups of, finest first.
    virtual QList<qint64> RollupWidths(qint32 element) = 0;
    // End of the newest stored rollup bucket (where rolling up goes on); false: none.
    virtual bool RollupEnd(qint32 element, qint64 widthMs, qint64& endMs) = 0;
    virtual qint64 PurgeRollup(qint32 element, qint64 widthMs, qint64 beforeMs) = 0;

    // Claims the history for this process's historian (see above). False with the
    // reason (who holds it, when known) in `holder`.
    virtual bool ClaimWriter(const QString& owner, QString& holder) = 0;

    // How long a call waits for a busy database before it fails with 57.
    virtual void SetWaitLimit(qint32 lWaitMs) = 0;
};

using HistoryRef = std::shared_ptr<IHistory>;

// Opens the history a URL names: "sqlite:PATH" (created with its folder when
// missing) or "postgresql://…" / "postgres://…" (libpq connection URI; the schema
// is created when missing). Throws clsError 5 for any other text, 57 when the
// history cannot be opened.
HistoryRef OpenHistory(const QString& url, qint32 lWaitMs = 5000);
// The history a program uses when it is given none: $QUORVEL_HISTORY, else
// "sqlite:" the user's data folder's Quorvel/history.db. `given` non-empty wins.
QString HistoryUrlOrDefault(const QString& given = QString());
// `url` without its password (for messages).
QString RedactHistoryUrl(const QString& url);

// The bucket of `t` in a decimated query (see HistBucket); -1 outside [from, to).
inline qint32 HistPixelOf(qint64 t, qint64 fromMs, qint64 toMs, qint32 pixels) {
    if (t < fromMs || t >= toMs || toMs <= fromMs) return -1;
    return static_cast<qint32>((static_cast<__int128>(t - fromMs) * pixels) / (toMs - fromMs));
}

} // namespace qv
