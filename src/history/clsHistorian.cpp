/*
 * Records variable values into a history store. Each Turn reads the elements that changed and
 * those that are due, and the recorder turns their values into samples. It also queues them,
 * writes batches, then rolls up and purges a few elements. Samples wait in m_queue until a Write
 * succeeds, so a failing store loses only what overflows llQueueMax. SetHistoryOk and SetVarsOk
 * track the health of the store and the variable source, report changes through m_report and copy
 * the store's state into an optional variable. Start sets the change cursor and the flush time
 * that Turn then uses.
 */
#include "history/clsHistorian.h"
#include "platform/clsError.h"
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Milliseconds in a day, for retention given in days.
constexpr qint64 kDayMs = 86400000;
// Buckets are rolled up once they are this far in the past, so samples still on
// their way (queued, or stamped late by a writer) are in them.
constexpr qint64 kRollupLagMs = 5000;
// Per turn: elements looked after, and rows deleted per element and step.
constexpr int kMaintPerTurn = 8;
constexpr qint64 kPurgeRows = 20000;
// A whole pass over the elements at most this often.
constexpr qint64 kMaintPassMs = 10000;

} // namespace

clsHistorian::clsHistorian(HistorianConfig config, VarStoreRef vars, HistoryRef history, Reporter report, Clock now)
    : m_cfg(std::move(config)), m_vars(std::move(vars)), m_history(std::move(history)), m_report(std::move(report)),
      m_now(std::move(now)), m_recorder(m_cfg.rules) {}

void clsHistorian::SetHistoryOk(bool ok, const QString& error) {
    if (!ok) m_stats.strLastError = error;
    if (ok != m_stats.bHistoryOk) {
        m_stats.bHistoryOk = ok;
        // A key of its own: a recovery goes out at once, not summed up with the
        // failures that came just before it.
        if (ok) m_report(QStringLiteral("history back"), QStringLiteral("history %1 takes samples again").arg(m_history->DisplayUrl()));
    }
    // Every failure is reported, not only the first one.
    if (!ok) m_report(QStringLiteral("history"), error + QStringLiteral(" (samples stay queued and are tried again)"));
    // Written only when configured, when different from the last value shown, and while the
    // variable store works. A failed write marks the variable store failed.
    if (m_cfg.stateElement && m_shownState != ok && m_stats.bVarsOk) {
        try {
            m_vars->SetValue(*m_cfg.stateElement, ok);
            m_shownState = ok;
        } catch (const clsError& e) {
            SetVarsOk(false, e.Description());
        }
    }
}

// Failures are reported every time; a recovery only when the store was marked failed.
void clsHistorian::SetVarsOk(bool ok, const QString& error) {
    if (!ok) {
        m_stats.strLastError = error;
        m_report(QStringLiteral("vars"), error);
    } else if (!m_stats.bVarsOk) {
        m_report(QStringLiteral("vars back"), QStringLiteral("variable store %1 works again").arg(m_vars->DisplayUrl()));
    }
    m_stats.bVarsOk = ok;
}

void clsHistorian::Start() {
    const qint64 now = Now();
    m_llLastFlushMs = now;
    try {
        m_llCursor = 0;
        m_vars->ChangedSince(m_llCursor); // from here on only what changes
        QList<qint32> onChange;
        for (qint32 e : m_recorder.Elements())
            if (e <= m_vars->MaxIndex() && m_recorder.RuleOf(e)->eMode == RecordRule::Mode::OnChange) onChange.append(e);
        // The current values of on-change elements are recorded once at start; elements above
        // MaxIndex are left out.
        Record(onChange, false, now);
        SetVarsOk(true, {});
    } catch (const clsError& e) {
        SetVarsOk(false, e.Description());
    }
    // The store is taken as working at start, which may also write the state variable.
    SetHistoryOk(true, {});
}

void clsHistorian::Record(const QList<qint32>& elements, bool bPeriodic, qint64 nowMs) {
    if (elements.isEmpty()) return;
    QHash<qint32, QVariant> values;
    m_vars->GetValues(elements, values);
    std::vector<HistSample> fresh;
    for (qint32 e : elements) {
        const auto it = values.constFind(e);
        // Elements the store gave no value for are skipped.
        if (it == values.cend()) continue;
        if (bPeriodic) {
            m_recorder.OnPeriodic(e, *it, nowMs, fresh);
        } else {
            // On-change samples carry the variable's cached time stamp; a stamp of 0 gives no
            // sample.
            const qint64 stamp = m_vars->CachedStamp(e).llTimeMs;
            if (stamp != 0) m_recorder.OnValue(e, *it, stamp, fresh);
        }
    }
    Enqueue(fresh);
}

void clsHistorian::Enqueue(std::vector<HistSample>& fresh) {
    m_stats.llRecorded += qint64(fresh.size());
    for (HistSample& s : fresh) m_queue.push_back(std::move(s));
    // The oldest samples go first: with llQueueMax 1000 and 1003 queued, the 3 oldest are dropped
    // and llDropped rises by 3.
    const qint64 over = qint64(m_queue.size()) - m_cfg.llQueueMax;
    if (over > 0) {
        m_queue.erase(m_queue.begin(), m_queue.begin() + over);
        m_stats.llDropped += over;
        m_report(QStringLiteral("queue"), QStringLiteral("the queue is full (%1 samples): %2 oldest samples dropped so far")
                                              .arg(m_cfg.llQueueMax).arg(m_stats.llDropped));
    }
    m_stats.llQueued = qint64(m_queue.size());
}

void clsHistorian::Turn() {
    const qint64 now = Now();
    try {
        QList<qint32> changed = m_vars->ChangedSince(m_llCursor);
        // Only elements with an on-change rule are taken from the change list; periodic ones come
        // from Due.
        changed.removeIf([this](qint32 e) {
            const RecordRule* r = m_recorder.RuleOf(e);
            return !r || r->eMode != RecordRule::Mode::OnChange;
        });
        Record(changed, false, now);
        QList<qint32> due = m_recorder.Due(now);
        due.removeIf([this](qint32 e) { return e > m_vars->MaxIndex(); });
        Record(due, true, now);
        SetVarsOk(true, {});
    } catch (const clsError& e) {
        SetVarsOk(false, e.Description());
    }
    // A flush happens when the interval has passed, when the clock went back before the last
    // flush, or when a full batch waits. A flush writes at most one batch per turn.
    if (!m_queue.empty() && (now - m_llLastFlushMs >= m_cfg.lFlushMs || now < m_llLastFlushMs ||
                             qint64(m_queue.size()) >= m_cfg.lBatchMax)) {
        m_llLastFlushMs = now;
        WriteSome(false);
    }
    if (m_stats.bHistoryOk && now >= m_llMaintNextMs) {
        const QList<qint32>& all = m_recorder.Elements();
        // At most kMaintPerTurn elements per turn, resuming at m_lMaintPos: 20 elements take turns
        // of 8, 8 and 4, then wait kMaintPassMs.
        for (int i = 0; i < kMaintPerTurn && m_lMaintPos < all.size(); ++i) Maintain(all[m_lMaintPos++], now);
        if (m_lMaintPos >= all.size()) {
            m_lMaintPos = 0;
            m_llMaintNextMs = now + kMaintPassMs;
        }
    }
}

// A batch leaves the queue only after Write succeeds, so a failure keeps every sample for the next
// try; with bAll false, at most one batch is written.
bool clsHistorian::WriteSome(bool bAll) {
    while (!m_queue.empty()) {
        const size_t n = std::min(m_queue.size(), size_t(m_cfg.lBatchMax));
        std::vector<HistSample> batch(m_queue.begin(), m_queue.begin() + qsizetype(n));
        try {
            m_history->Write(batch);
        } catch (const clsError& e) {
            SetHistoryOk(false, e.Description());
            return false;
        }
        m_queue.erase(m_queue.begin(), m_queue.begin() + qsizetype(n));
        m_stats.llWritten += qint64(n);
        ++m_stats.llBatches;
        m_stats.llQueued = qint64(m_queue.size());
        m_stats.llLastWriteMs = Now();
        SetHistoryOk(true, {});
        if (!bAll) break;
    }
    return true;
}

bool clsHistorian::Flush() { return WriteSome(true); }

void clsHistorian::MaintainAll() {
    const qint64 now = Now();
    for (qint32 e : m_recorder.Elements()) Maintain(e, now);
}

void clsHistorian::Maintain(qint32 element, qint64 nowMs) {
    const RecordRule* rule = m_recorder.RuleOf(element);
    if (!rule) return;
    try {
        // Raw samples older than the retention go: 30 days cuts at now - 2,592,000,000 ms.
        qint64 rawCut = nowMs - qint64(rule->lRetentionDays) * kDayMs;
        if (rule->llRollupMs > 0) {
            const qint64 w = rule->llRollupMs;
            // From the first sample not rolled up yet: a long gap costs nothing.
            qint64 done = std::numeric_limits<qint64>::min() / 2;
            const bool bAny = m_history->RollupEnd(element, w, done);
            const QList<HistSample> next = m_history->ReadRaw(element, done, std::numeric_limits<qint64>::max(), 1);
            // Aligned down to a bucket start: width 60000 and a first sample at 125000 give
            // 120000. With no sample, start is now and nothing is rolled up.
            qint64 start = next.isEmpty() ? nowMs : next.first().llTimeMs - (next.first().llTimeMs % w);
            // Buckets up to an existing rollup's end are not rolled up again.
            if (bAny) start = std::max(start, done);
            // Whole buckets only, and none that queued samples may still fall into.
            qint64 upto = nowMs - kRollupLagMs;
            // The oldest queued sample caps upto, so no bucket is rolled up before its samples are
            // written.
            if (!m_queue.empty()) upto = std::min(upto, m_queue.front().llTimeMs);
            upto -= upto % w;
            qint64 rolledTo = std::min(start, upto);
            if (upto > start) {
                // At most 10000 buckets per call (width 60000: about 6.9 days); the rest follows
                // on later passes.
                rolledTo = std::min(upto, start + 10000 * w);
                m_history->Rollup(element, w, start, rolledTo);
            }
            // Raw samples go only once they are rolled up.
            rawCut = std::min(rawCut, rolledTo);
            // Rollups are kept for lRollupDays, apart from the raw retention.
            m_history->PurgeRollup(element, w, nowMs - qint64(rule->lRollupDays) * kDayMs);
        }
        // At most kPurgeRows per call; anything older that is left goes on later passes.
        m_history->PurgeRaw(element, rawCut, kPurgeRows);
    } catch (const clsError& e) {
        SetHistoryOk(false, e.Description());
    }
}

} // namespace qv
