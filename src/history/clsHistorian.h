#pragma once
// clsHistorian: the engine of quorvel-historian — follows a variable store's change
// stamps, turns values into samples by the recording rules, queues them in memory
// and writes them to a history in batches, and keeps retention and rollups.
//
// Each Turn() (the program calls it every 50 ms):
//   1. the elements written since the last turn (ChangedSince: no reads of values
//      that did not change) that an on-change rule covers are read in one go and
//      offered to the recorder with their store stamps; periodic elements that are
//      due are read and recorded at the present time;
//   2. when the flush interval passed (or a batch is full) the oldest queued
//      samples go to the history in one transaction; what the history refuses
//      (locked, full, gone) stays queued and is tried again after the interval;
//   3. a slice of maintenance: for a few elements, rollups of the whole buckets
//      recorded so far, then deletion of samples and rollups past their retention
//      (raw samples that are not rolled up yet are kept until they are).
// The queue holds at most `lQueueMax` samples; beyond that the oldest are dropped
// and counted. Faults are reported through `report` with a key per kind ("vars",
// "history", "queue") so the caller can limit repeats; a store or history that
// works again is reported once too, under a key of its own ("vars back",
// "history back"), so that a limiter lets it out at once.
// One thread (the one the stores are used on); owns the recorder and the queue,
// shares the stores.
#include "history/IHistory.h"
#include "history/clsRecorder.h"
#include "runtime/IVarStore.h"
#include <QDateTime>
#include <deque>
#include <functional>
#include <optional>

namespace qv {

struct HistorianConfig {
    QList<RecordRule> rules;
    qint64 llQueueMax = 1000000;       // samples held in memory while the history fails
    qint32 lFlushMs = 250;             // at most this much recorded data is not yet written
    qint32 lBatchMax = 20000;          // samples per transaction
    std::optional<qint32> stateElement; // True while the history takes samples
};

struct HistorianStats {
    qint64 llRecorded = 0;
    qint64 llWritten = 0;
    qint64 llDropped = 0;
    qint64 llBatches = 0;
    qint64 llQueued = 0;
    qint64 llLastWriteMs = 0;
    bool bHistoryOk = true;
    bool bVarsOk = true;
    QString strLastError;
};

class clsHistorian {
public:
    using Reporter = std::function<void(const QString& key, const QString& text)>;
    using Clock = std::function<qint64()>;

    clsHistorian(HistorianConfig config, VarStoreRef vars, HistoryRef history, Reporter report,
                 Clock now = Clock());

    // Records the present value of every on-change element once (what the panel
    // shows when recording starts) and follows the changes from here on.
    void Start();
    void Turn();
    // Writes what is queued (the program's end); false when the history refused it.
    bool Flush();
    // One maintenance pass over every element (tests, and --status of a quiet day).
    void MaintainAll();

    const HistorianStats& Stats() const { return m_stats; }
    const clsRecorder& Recorder() const { return m_recorder; }

private:
    qint64 Now() const { return m_now ? m_now() : QDateTime::currentMSecsSinceEpoch(); }
    void Record(const QList<qint32>& elements, bool bPeriodic, qint64 nowMs);
    void Enqueue(std::vector<HistSample>& fresh);
    bool WriteSome(bool bAll);
    void Maintain(qint32 element, qint64 nowMs);
    void SetHistoryOk(bool ok, const QString& error);
    void SetVarsOk(bool ok, const QString& error);

    HistorianConfig m_cfg;
    VarStoreRef m_vars;
    HistoryRef m_history;
    Reporter m_report;
    Clock m_now;
    clsRecorder m_recorder;
    std::deque<HistSample> m_queue;
    HistorianStats m_stats;
    qint64 m_llCursor = 0;
    qint64 m_llLastFlushMs = 0;
    qint32 m_lMaintPos = 0;
    qint64 m_llMaintNextMs = 0;
    std::optional<bool> m_shownState;
};

} // namespace qv
