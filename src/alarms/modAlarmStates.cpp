/*
 * Keeps the alarm state machine as one constant table indexed by state code, then by event code,
 * with conversions between codes and stable text keys. AlarmRule reads the table and adds one
 * override for latched alarms. The key arrays are in enum order, so a key's index is its code.
 */
#include "alarms/modAlarmStates.h"
#include <array>

namespace qv {
namespace {

using S = AlarmState;
using E = AlarmEvent;
constexpr AlarmTransitionRule M(S next) { return {AlarmStep::Move, next}; }
constexpr AlarmTransitionRule I{AlarmStep::Ignore, S::Normal};
constexpr AlarmTransitionRule R{AlarmStep::Refuse, S::Normal};

// Rows: states in code order. Columns: Activate, Return, Acknowledge, Shelve,
// Unshelve, RemoveFromService, ReturnToService, QualityBad, QualityGood.
// A shelved, out-of-service or bad-quality alarm keeps following its condition
// underneath (the engine does that); the table only says what is shown.
using Row = std::array<AlarmTransitionRule, kAlarmEventCount>;
// Rows must stay in AlarmState code order and columns in AlarmEvent order. Examples: ActiveUnacked
// under Acknowledge moves to ActiveAcked, and ReturnedUnacked under Acknowledge moves to Normal.
// Operator requests that do not fit are Refuse, e.g. Unshelve unless Shelved, or Acknowledge while
// OutOfService. A process event the state already reflects, such as Activate while active, is
// Ignore.
constexpr std::array<Row, kAlarmStateCount> kTable{{
    /* Normal          */ {M(S::ActiveUnacked), I, I, M(S::Shelved), R, M(S::OutOfService), R, M(S::BadQuality), I},
    /* ActiveUnacked   */ {I, M(S::ReturnedUnacked), M(S::ActiveAcked), M(S::Shelved), R, M(S::OutOfService), R, M(S::BadQuality), I},
    /* ActiveAcked     */ {I, M(S::Normal), I, M(S::Shelved), R, M(S::OutOfService), R, M(S::BadQuality), I},
    /* ReturnedUnacked */ {M(S::ActiveUnacked), I, M(S::Normal), M(S::Shelved), R, M(S::OutOfService), R, M(S::BadQuality), I},
    /* Latched         */ {M(S::ActiveAcked), I, M(S::Normal), M(S::Shelved), R, M(S::OutOfService), R, M(S::BadQuality), I},
    /* Shelved         */ {I, I, R, M(S::Shelved), M(S::Normal), M(S::OutOfService), R, I, I},
    /* OutOfService    */ {I, I, R, R, R, I, M(S::Normal), I, I},
    /* BadQuality      */ {I, I, I, M(S::Shelved), R, M(S::OutOfService), R, I, M(S::Normal)},
}};

// The index of each key equals the enum code, so reordering these changes what is written to and
// read from journals.
const char* const kStateKeys[kAlarmStateCount] = {"normal", "active_unacked", "active_acked", "returned_unacked",
                                                  "latched", "shelved", "out_of_service", "bad_quality"};
const char* const kEventKeys[kAlarmEventCount] = {"activate", "return", "ack", "shelve", "unshelve",
                                                  "out_of_service", "return_to_service", "quality_bad",
                                                  "quality_good"};

} // namespace

// Codes outside the table, e.g. from a bad cast, yield Ignore instead of reading past the arrays.
// For a latched alarm, Return from ActiveAcked goes to Latched instead of Normal. From Latched,
// the table's row sends Acknowledge to Normal and Activate back to ActiveAcked.
AlarmTransitionRule AlarmRule(AlarmState state, AlarmEvent event, bool latched) {
    const int s = static_cast<int>(state);
    const int e = static_cast<int>(event);
    if (s < 0 || s >= kAlarmStateCount || e < 0 || e >= kAlarmEventCount) return I;
    if (latched && state == S::ActiveAcked && event == E::Return) return M(S::Latched);
    return kTable[static_cast<size_t>(s)][static_cast<size_t>(e)];
}

bool IsReleaseEvent(AlarmEvent event) {
    return event == E::Unshelve || event == E::ReturnToService || event == E::QualityGood;
}

bool IsUnacknowledged(AlarmState state) { return state == S::ActiveUnacked || state == S::ReturnedUnacked; }
bool IsActiveState(AlarmState state) { return state == S::ActiveUnacked || state == S::ActiveAcked; }

QString AlarmStateKey(AlarmState state) {
    const int s = static_cast<int>(state);
    // An out-of-range state gives an empty string.
    return s >= 0 && s < kAlarmStateCount ? QString::fromLatin1(kStateKeys[s]) : QString();
}

QString AlarmEventKey(AlarmEvent event) {
    const int e = static_cast<int>(event);
    return e >= 0 && e < kAlarmEventCount ? QString::fromLatin1(kEventKeys[e]) : QString();
}

// Exact, case-sensitive match against each key in turn; `out` is left untouched when nothing
// matches.
bool AlarmStateFromKey(const QString& key, AlarmState& out) {
    for (int s = 0; s < kAlarmStateCount; ++s)
        if (key == QLatin1String(kStateKeys[s])) { out = static_cast<AlarmState>(s); return true; }
    return false;
}

bool AlarmEventFromKey(const QString& key, AlarmEvent& out) {
    for (int e = 0; e < kAlarmEventCount; ++e)
        if (key == QLatin1String(kEventKeys[e])) { out = static_cast<AlarmEvent>(e); return true; }
    return false;
}

// Accepts codes 0 to 7 and leaves `out` untouched otherwise.
bool AlarmStateFromCode(int code, AlarmState& out) {
    if (code < 0 || code >= kAlarmStateCount) return false;
    out = static_cast<AlarmState>(code);
    return true;
}

} // namespace qv
