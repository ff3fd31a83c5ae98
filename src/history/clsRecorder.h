#pragma once
// clsRecorder: the recording rules — which values of the elements it watches become
// samples. It keeps per element the last recorded value and time and turns values
// handed to it into samples; it reads no store and writes no history itself.
//
//   on change:  a value is recorded when it differs from the last recorded one by
//               more than the deadband: an absolute amount, or a percentage of the
//               last recorded value's magnitude. A deadband of 0 records every
//               different value; an equal value (a write of the same value) is not
//               recorded. Non-numeric values (text, null) are recorded when they
//               differ, and a change between a number and a non-number always is.
//               The first value seen after start is always recorded.
//   periodic:   the current value every `period` ms, changed or not.
// Times: a sample of an element is never older than the one before it, whatever
// the clocks did: a time at or before the last recorded one becomes that time +1 ms,
// so the order of the samples is the order in which the store stamped the values.
// One thread; owns its state.
#include "history/IHistory.h"
#include <QHash>
#include <QList>
#include <vector>

namespace qv {

struct RecordRule {
    enum class Mode { OnChange, Periodic };
    qint32 lFirst = 0;           // elements lFirst..lLast
    qint32 lLast = 0;
    Mode eMode = Mode::OnChange;
    double dDeadband = 0.0;      // on change
    bool bPercent = false;       // deadband in percent of the last recorded value
    qint32 lPeriodMs = 1000;     // periodic
    qint32 lRetentionDays = 30;  // raw samples kept
    qint64 llRollupMs = 0;       // rollup bucket width, 0 = none
    qint32 lRollupDays = 0;      // rollups kept
};

class clsRecorder {
public:
    // Rules must not overlap (the map refuses that); a later rule would win.
    explicit clsRecorder(const QList<RecordRule>& rules);

    // The rule that covers `element`, or null.
    const RecordRule* RuleOf(qint32 element) const;
    // Every element a rule covers, ascending.
    const QList<qint32>& Elements() const { return m_elements; }

    // A value the store holds for `element`, stamped `stampMs` by it. Appends the
    // sample it makes (if any) to `out`; true when it made one. Elements without a
    // rule and values that are no samples (arrays, bytes) make none.
    bool OnValue(qint32 element, const QVariant& value, qint64 stampMs, std::vector<HistSample>& out);
    // Periodic elements whose next sample is due at `nowMs` (the first call makes all due).
    QList<qint32> Due(qint64 nowMs);
    // The current value of a due element; recorded at `nowMs` (made monotonic).
    bool OnPeriodic(qint32 element, const QVariant& value, qint64 nowMs, std::vector<HistSample>& out);

private:
    struct State {
        bool bHave = false;
        HistSample last;
        qint64 llNextDueMs = 0;
    };
    bool Differs(const RecordRule& rule, const HistSample& last, const HistSample& now) const;
    void Emit(State& st, HistSample s, std::vector<HistSample>& out);

    QList<RecordRule> m_rules;
    QHash<qint32, int> m_ruleOf;    // element -> index into m_rules
    QHash<qint32, State> m_state;
    QList<qint32> m_elements;
    QList<qint32> m_periodic;
};

} // namespace qv
