#pragma once
// modAlarmStates: the states an alarm can be in, the events that move it, and the
// one table that says where each (state, event) pair leads. The engine, the
// journals and the operator views all speak these codes; the numbers are written
// to state elements (panels bind lamps to them) and stored in journals, so they
// never change meaning: new states get new numbers.
//
// Plain functions over constant tables; any thread may call them.
#include <QString>

namespace qv {

enum class AlarmState : int {
    Normal = 0,          // condition clear, nothing to acknowledge
    ActiveUnacked = 1,   // condition present, not yet acknowledged
    ActiveAcked = 2,     // condition present, acknowledged
    ReturnedUnacked = 3, // condition cleared before anyone acknowledged it
    Latched = 4,         // latched alarm: acknowledged, condition cleared, awaits reset (acknowledge)
    Shelved = 5,         // hidden by an operator until a time
    OutOfService = 6,    // taken out of service (maintenance)
    BadQuality = 7,      // the watched element cannot be read or judged
};
constexpr int kAlarmStateCount = 8;

enum class AlarmEvent : int {
    Activate = 0,          // condition confirmed present (after the on-delay)
    Return = 1,            // condition confirmed clear (after the off-delay)
    Acknowledge = 2,
    Shelve = 3,
    Unshelve = 4,          // by request or because the shelving time ran out
    RemoveFromService = 5,
    ReturnToService = 6,
    QualityBad = 7,
    QualityGood = 8,
};
constexpr int kAlarmEventCount = 9;

// What a (state, event) pair does.
enum class AlarmStep {
    Move,    // go to the table's next state (which may be the same, e.g. a renewed shelving)
    Ignore,  // nothing happens (a process event the state does not care about)
    Refuse,  // an operator request that makes no sense in this state
};

struct AlarmTransitionRule {
    AlarmStep eStep = AlarmStep::Ignore;
    AlarmState eNext = AlarmState::Normal;
};

// The rule for `state` under `event`. `latched` is the alarm's own setting: a
// latched alarm that returns after it was acknowledged waits in Latched for an
// acknowledge instead of going back to Normal.
AlarmTransitionRule AlarmRule(AlarmState state, AlarmEvent event, bool latched);

// After a release (unshelve, return to service, quality good) the alarm stands
// in Normal and is judged again at once; true for those events.
bool IsReleaseEvent(AlarmEvent event);

// True for states an operator still has to acknowledge.
bool IsUnacknowledged(AlarmState state);
// True for states in which the condition is shown as present.
bool IsActiveState(AlarmState state);

// Stable English keys, used in journals, JSON and command lines
// ("normal", "active_unacked", ..., "activate", "ack", ...).
QString AlarmStateKey(AlarmState state);
QString AlarmEventKey(AlarmEvent event);
bool AlarmStateFromKey(const QString& key, AlarmState& out);
bool AlarmEventFromKey(const QString& key, AlarmEvent& out);
bool AlarmStateFromCode(int code, AlarmState& out);

} // namespace qv
