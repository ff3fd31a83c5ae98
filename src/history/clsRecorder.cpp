/*
 * Turns values handed to it into history samples by per-element recording rules. The constructor
 * expands each rule's element range into an element-to-rule-index map, a sorted element list and
 * the list of periodic elements. OnValue filters on-change values through Differs, while Due and
 * OnPeriodic schedule periodic ones. Both paths end in Emit, which keeps times monotonic and
 * remembers the sample as the element's last. Per-element state in m_state is created on first
 * use.
 */
#include "history/clsRecorder.h"
#include <algorithm>
#include <cmath>

namespace qv {

clsRecorder::clsRecorder(const QList<RecordRule>& rules) : m_rules(rules) {
    // The counter is 64-bit so that a range ending at the largest qint32 still ends. A later rule
    // covering an element that is already mapped replaces that element's index.
    for (int i = 0; i < m_rules.size(); ++i)
        for (qint64 e = m_rules[i].lFirst; e <= m_rules[i].lLast; ++e) m_ruleOf.insert(qint32(e), i);
    // QHash keys come in no fixed order, hence the sort; m_periodic inherits the ascending order.
    m_elements = m_ruleOf.keys();
    std::sort(m_elements.begin(), m_elements.end());
    for (qint32 e : m_elements)
        if (m_rules[m_ruleOf.value(e)].eMode == RecordRule::Mode::Periodic) m_periodic.append(e);
}

const RecordRule* clsRecorder::RuleOf(qint32 element) const {
    const auto it = m_ruleOf.constFind(element);
    return it == m_ruleOf.cend() ? nullptr : &m_rules[*it];
}

bool clsRecorder::Differs(const RecordRule& rule, const HistSample& last, const HistSample& now) const {
    if (last.IsNumeric() != now.IsNumeric()) return true;
    if (!now.IsNumeric()) return last.eKind != now.eKind || last.strText != now.strText;
    const double delta = std::fabs(now.dValue - last.dValue);
    // With a percent band, last 200 and deadband 5 give a band of 10, so 209 is not recorded and
    // 211 is. With last 0 the band is 0, so any different value is recorded.
    const double band = rule.bPercent ? std::fabs(last.dValue) * rule.dDeadband / 100.0 : rule.dDeadband;
    if (delta > band) return true;
    // True and 1, or a date and its day number, are different values; 0 and 0.0 are not.
    const auto special = [](HistKind k) { return k == HistKind::Bool || k == HistKind::Date; };
    return now.eKind != last.eKind && (special(now.eKind) || special(last.eKind));
}

void clsRecorder::Emit(State& st, HistSample s, std::vector<HistSample>& out) {
    // With the last sample at 1000 ms, a value stamped 990 or 1000 is stored at 1001.
    if (st.bHave && s.llTimeMs <= st.last.llTimeMs) s.llTimeMs = st.last.llTimeMs + 1;
    st.bHave = true;
    st.last = s;
    out.push_back(std::move(s));
}

bool clsRecorder::OnValue(qint32 element, const QVariant& value, qint64 stampMs, std::vector<HistSample>& out) {
    const RecordRule* rule = RuleOf(element);
    if (!rule || rule->eMode != RecordRule::Mode::OnChange) return false;
    HistSample s;
    if (!HistSample::FromVariant(element, stampMs, value, s)) return false;
    State& st = m_state[element];
    // The first value always passes, because bHave is still false.
    if (st.bHave && !Differs(*rule, st.last, s)) return false;
    Emit(st, std::move(s), out);
    return true;
}

QList<qint32> clsRecorder::Due(qint64 nowMs) {
    QList<qint32> due;
    for (qint32 e : m_periodic) {
        State& st = m_state[e];
        // Period 1000 with next due 5000 and now 3000: 5000 > 4000, so the slot resets to 0 and
        // the element is due at once.
        if (st.llNextDueMs > nowMs + m_rules[m_ruleOf.value(e)].lPeriodMs) st.llNextDueMs = 0; // clock stepped back
        if (st.llNextDueMs <= nowMs) due.append(e);
    }
    return due;
}

bool clsRecorder::OnPeriodic(qint32 element, const QVariant& value, qint64 nowMs, std::vector<HistSample>& out) {
    const RecordRule* rule = RuleOf(element);
    if (!rule || rule->eMode != RecordRule::Mode::Periodic) return false;
    State& st = m_state[element];
    // The next one a whole period after this one's slot, so late turns do not drift.
    const qint64 period = rule->lPeriodMs;
    // Period 1000 with slot 5000: a turn at 5300 (300 late) sets 6000, while a turn at 7500 is a
    // period or more late and restarts at 8500. The schedule advances even when the value below
    // makes no sample.
    st.llNextDueMs = (st.llNextDueMs > 0 && nowMs - st.llNextDueMs < period) ? st.llNextDueMs + period
                                                                              : nowMs + period;
    HistSample s;
    if (!HistSample::FromVariant(element, nowMs, value, s)) return false;
    Emit(st, std::move(s), out);
    return true;
}

} // namespace qv
