/*
 * Keeps the live state of each configured alarm, judges element values against its condition with
 * deadband and on/off delays, and moves states only through AlarmRule, collecting journal
 * transitions and the set of changed pictures. SetValue and SetUnreadable feed values, Tick
 * confirms delayed conditions and ends expired shelvings, and Apply carries out operator requests.
 * Four pieces of shared state tie them together: m_pending holds alarms waiting out a delay,
 * m_shelved holds shelved alarms to check for expiry, and m_changed and m_transitions collect
 * output until TakeChanged and TakeTransitions drain them.
 */
#include "alarms/clsAlarmEngine.h"
#include "platform/modVariant.h"
#include <algorithm>

namespace qv {
namespace {

// An invalid value gives empty text; a value whose conversion throws gives "?", so a picture never
// fails on an odd type.
QString ValueText(const QVariant& v) {
    if (!v.isValid()) return QString();
    try {
        return CStr(v);
    } catch (const clsError&) {
        return QStringLiteral("?");
    }
}

// Numeric variant types go through CDbl and strings through TryParseNumber; every other type
// counts as not numeric, and a High or Low alarm on it is judged unreadable.
bool AsNumber(const QVariant& v, double& out) {
    switch (VarTypeOf(v)) {
    case VarType::Integer: case VarType::Long: case VarType::Single: case VarType::Double:
    case VarType::Byte: case VarType::Boolean: case VarType::Currency:
        try { out = CDbl(v); return true; } catch (const clsError&) { return false; }
    case VarType::String:
        return TryParseNumber(v.toString(), out);
    default:
        return false;
    }
}

// AcknowledgeAll shares the Acknowledge event; the last return is reached only for a value outside
// the enum.
AlarmEvent EventOf(AlarmRequestKind kind) {
    switch (kind) {
    case AlarmRequestKind::Acknowledge: case AlarmRequestKind::AcknowledgeAll: return AlarmEvent::Acknowledge;
    case AlarmRequestKind::Shelve: return AlarmEvent::Shelve;
    case AlarmRequestKind::Unshelve: return AlarmEvent::Unshelve;
    case AlarmRequestKind::RemoveFromService: return AlarmEvent::RemoveFromService;
    case AlarmRequestKind::ReturnToService: return AlarmEvent::ReturnToService;
    }
    return AlarmEvent::Acknowledge;
}

} // namespace

// Every alarm starts marked changed, so the first TakeChanged yields a picture of each one; with a
// duplicate id, the later alarm is the one m_index finds.
clsAlarmEngine::clsAlarmEngine(QList<AlarmConfig> alarms) {
    m_alarms.reserve(alarms.size());
    for (AlarmConfig& c : alarms) {
        Alarm a;
        a.cfg = std::move(c);
        m_index.insert(a.cfg.strId, static_cast<int>(m_alarms.size()));
        m_alarms.append(std::move(a));
        MarkChanged(static_cast<int>(m_alarms.size()) - 1);
    }
}

// bRaw is set equal to bCondition, so no delay is running after a restart; alarms missing from
// `current` keep their defaults, and nothing is marked changed or recorded.
void clsAlarmEngine::Restore(const QHash<QString, AlarmCurrent>& current, qint64 nowMs) {
    for (int i = 0; i < Count(); ++i) {
        Alarm& a = m_alarms[i];
        const auto it = current.constFind(a.cfg.strId);
        if (it == current.constEnd()) continue;
        a.eState = it->eState;
        a.bCondition = a.bRaw = it->bCondition;
        a.llRawSinceMs = nowMs;
        a.bBad = it->eState == AlarmState::BadQuality;
        a.llSinceMs = it->llSinceMs;
        a.llShelvedUntilMs = it->llShelvedUntilMs;
        a.strNote = it->strNote;
        a.strValue = it->strValue;
        a.strUser = it->strUser;
        a.strHost = it->strHost;
        a.llActedMs = it->llActedMs;
        // Without this, Tick would never end a shelving that was restored from the journal.
        if (a.eState == AlarmState::Shelved) m_shelved.insert(i);
    }
}

// Returns false when the value cannot be judged (invalid, null, array, object, not a number, NaN),
// and `active` is then left untouched. High uses hysteresis: with limit 80 and deadband 5, an
// inactive alarm activates at 80, and an active one stays active at 77, releasing only below 75.
bool clsAlarmEngine::Judge(const AlarmConfig& cfg, const QVariant& value, bool wasActive, bool& active) {
    if (!value.isValid() || IsNullVariant(value) || IsArrayVariant(value) || IsObjectVariant(value)) return false;
    double d = 0.0;
    switch (cfg.eKind) {
    case AlarmConditionKind::High:
        if (!AsNumber(value, d) || d != d) return false;
        active = wasActive ? !(d < cfg.dLimit - cfg.dDeadband) : d >= cfg.dLimit;
        return true;
    case AlarmConditionKind::Low:
        if (!AsNumber(value, d) || d != d) return false;
        active = wasActive ? !(d > cfg.dLimit + cfg.dDeadband) : d <= cfg.dLimit;
        return true;
    case AlarmConditionKind::Equals:
    case AlarmConditionKind::NotEquals: {
        bool same = false;
        // A Double compare value compares numerically; otherwise only string values are compared,
        // as exact text.
        if (cfg.vCompare.typeId() == QMetaType::Double) {
            if (!AsNumber(value, d)) return false;
            same = d == cfg.vCompare.toDouble();
        } else {
            if (VarTypeOf(value) != VarType::String) return false;
            same = value.toString() == cfg.vCompare.toString();
        }
        active = cfg.eKind == AlarmConditionKind::Equals ? same : !same;
        return true;
    }
    case AlarmConditionKind::True:
    case AlarmConditionKind::False: {
        bool b = false;
        try {
            b = CBool(value);
        } catch (const clsError&) {
            return false;
        }
        active = cfg.eKind == AlarmConditionKind::True ? b : !b;
        return true;
    }
    }
    return false;
}

void clsAlarmEngine::SetValue(int i, const QVariant& value, qint64 nowMs) {
    Alarm& a = m_alarms[i];
    // The text is updated before judging, so any event fired below carries the new value.
    const QString text = ValueText(value);
    if (text != a.strValue) {
        a.strValue = text;
        MarkChanged(i);
    }
    bool active = false;
    if (!Judge(a.cfg, value, a.bRaw, active)) {
        SetUnreadable(i, nowMs, QString());
        return;
    }
    // Each flip of the raw condition restarts the delay clock that Follow measures.
    if (active != a.bRaw) {
        a.bRaw = active;
        a.llRawSinceMs = nowMs;
    }
    if (a.bBad) {
        a.bBad = false;
        Follow(i, nowMs); // the condition first, so that a release judges the new value
        Fire(i, AlarmEvent::QualityGood, nowMs);
        return;
    }
    Follow(i, nowMs);
}

// The reason reaches the journal as the note of the QualityBad event.
void clsAlarmEngine::SetUnreadable(int i, qint64 nowMs, const QString& reason) {
    Alarm& a = m_alarms[i];
    if (a.bBad) return; // journaled once, when it went bad
    a.bBad = true;
    // What the condition was is unknown now; it has to be seen again, delays included.
    a.bRaw = a.bCondition = false;
    a.llRawSinceMs = nowMs;
    // A pending delay is dropped, so Tick cannot confirm a condition that is no longer known.
    m_pending.remove(i);
    Fire(i, AlarmEvent::QualityBad, nowMs, Actor{QString(), QString(), reason});
    MarkChanged(i);
}

// Confirms bRaw into bCondition once it has held for its delay. With an on-delay of 2000 ms and
// raw true since 10000, a call at 11500 leaves the alarm pending, and Tick at 12000 confirms it
// and fires Activate.
void clsAlarmEngine::Follow(int i, qint64 nowMs) {
    Alarm& a = m_alarms[i];
    if (a.bRaw == a.bCondition) {
        m_pending.remove(i);
        return;
    }
    const qint64 delay = a.bRaw ? a.cfg.llOnDelayMs : a.cfg.llOffDelayMs;
    if (nowMs - a.llRawSinceMs < delay) {
        m_pending.insert(i);
        return;
    }
    m_pending.remove(i);
    a.bCondition = a.bRaw;
    MarkChanged(i);
    // While quality is bad the condition is tracked, but no Activate or Return is fired.
    if (!a.bBad) Fire(i, a.bCondition ? AlarmEvent::Activate : AlarmEvent::Return, nowMs);
}

void clsAlarmEngine::Tick(qint64 nowMs) {
    if (!m_pending.isEmpty()) {
        // The indices are sorted so that events are recorded in alarm order, whatever the set's
        // iteration order.
        QList<int> due(m_pending.cbegin(), m_pending.cend());
        std::sort(due.begin(), due.end());
        for (int i : due) Follow(i, nowMs);
    }
    if (!m_shelved.isEmpty()) {
        // Expired alarms are collected first, because Fire removes entries from m_shelved while it
        // runs.
        QList<int> due;
        for (int i : std::as_const(m_shelved))
            if (m_alarms[i].llShelvedUntilMs > 0 && nowMs >= m_alarms[i].llShelvedUntilMs) due.append(i);
        std::sort(due.begin(), due.end());
        for (int i : due) Fire(i, AlarmEvent::Unshelve, nowMs, Actor{QString(), QString(), QStringLiteral("expired")});
    }
}

// Returns false, and records nothing, unless the rule is Move.
bool clsAlarmEngine::Fire(int i, AlarmEvent event, qint64 nowMs, const Actor& actor) {
    Alarm& a = m_alarms[i];
    const AlarmTransitionRule rule = AlarmRule(a.eState, event, a.cfg.bLatched);
    if (rule.eStep != AlarmStep::Move) return false;
    const AlarmState from = a.eState;
    a.eState = rule.eNext;
    a.llSinceMs = nowMs;
    if (a.eState == AlarmState::Shelved) m_shelved.insert(i); else m_shelved.remove(i);
    if (a.eState != AlarmState::Shelved) a.llShelvedUntilMs = 0;
    // The shelving or removal note belongs only to those states and is cleared on leaving them for
    // any other state.
    if (a.eState != AlarmState::Shelved && a.eState != AlarmState::OutOfService &&
        (from == AlarmState::Shelved || from == AlarmState::OutOfService))
        a.strNote.clear();
    // Only operator actions carry a user or host; internal events keep the last operator shown in
    // the picture.
    if (!actor.strUser.isEmpty() || !actor.strHost.isEmpty()) {
        a.strUser = actor.strUser;
        a.strHost = actor.strHost;
        a.llActedMs = nowMs;
    }
    MarkChanged(i);
    Record(i, from, event, nowMs, actor);
    // A release that lands in Normal re-fires what was seen meanwhile, QualityBad or Activate, so
    // the state matches the condition again.
    if (IsReleaseEvent(event) && a.eState == AlarmState::Normal) {
        if (a.bBad) Fire(i, AlarmEvent::QualityBad, nowMs);
        else if (a.bCondition) Fire(i, AlarmEvent::Activate, nowMs);
    }
    return true;
}

void clsAlarmEngine::Record(int i, AlarmState from, AlarmEvent event, qint64 nowMs, const Actor& actor) {
    const Alarm& a = m_alarms[i];
    AlarmTransition t;
    t.llTimeMs = nowMs;
    t.strAlarm = a.cfg.strId;
    t.eFrom = from;
    t.eTo = a.eState;
    t.eEvent = event;
    t.strValue = a.strValue;
    t.lPriority = a.cfg.lPriority;
    t.strMessageEn = a.cfg.strMessageEn;
    t.strMessageJa = a.cfg.strMessageJa;
    t.strArea = a.cfg.strArea;
    t.strUser = actor.strUser;
    t.strHost = actor.strHost;
    t.strNote = actor.strNote;
    m_transitions.append(std::move(t));
}

// A refused request is journaled with its from and to states equal; for an unknown alarm (i < 0),
// state and priority keep their defaults.
void clsAlarmEngine::Refusal(int i, const AlarmRequest& request, qint64 nowMs, const QString& why) {
    AlarmTransition t;
    t.llTimeMs = nowMs;
    t.strAlarm = request.strAlarm;
    t.eEvent = EventOf(request.eKind);
    if (i >= 0) {
        const Alarm& a = m_alarms[i];
        t.eFrom = t.eTo = a.eState;
        t.strValue = a.strValue;
        t.lPriority = a.cfg.lPriority;
        t.strMessageEn = a.cfg.strMessageEn;
        t.strMessageJa = a.cfg.strMessageJa;
        t.strArea = a.cfg.strArea;
    }
    t.strUser = request.strUser;
    t.strHost = request.strHost;
    t.strNote = QStringLiteral("refused: ") + why;
    m_transitions.append(std::move(t));
}

// `message` is non-empty only when the request is refused. Checks run in order: alarm known,
// reason present and short enough, shelving duration in range, then the transition rule; the first
// failure is the one journaled.
bool clsAlarmEngine::Apply(const AlarmRequest& request, qint64 nowMs, QString& message) {
    message.clear();
    Actor actor{request.strUser, request.strHost, QString()};
    // AcknowledgeAll always succeeds, even when nothing is unacknowledged.
    if (request.eKind == AlarmRequestKind::AcknowledgeAll) {
        for (int i = 0; i < Count(); ++i)
            if (IsUnacknowledged(m_alarms[i].eState)) Fire(i, AlarmEvent::Acknowledge, nowMs, actor);
        return true;
    }
    const int i = IndexOf(request.strAlarm);
    auto refuse = [&](const QString& why) {
        message = why;
        Refusal(i, request, nowMs, why);
        return false;
    };
    if (i < 0) return refuse(QStringLiteral("no alarm \"%1\"").arg(request.strAlarm));
    Alarm& a = m_alarms[i];
    const AlarmEvent event = EventOf(request.eKind);
    if (request.eKind == AlarmRequestKind::Shelve || request.eKind == AlarmRequestKind::RemoveFromService) {
        if (request.strReason.trimmed().isEmpty()) return refuse(QStringLiteral("a reason is needed"));
        if (request.strReason.size() > kMaxReasonLength)
            return refuse(QStringLiteral("the reason is longer than %1 characters").arg(kMaxReasonLength));
    }
    if (request.eKind == AlarmRequestKind::Shelve && (request.llDurationMs <= 0 || request.llDurationMs > kMaxShelveMs))
        return refuse(QStringLiteral("a shelving lasts from 1 minute to 7 days"));
    const AlarmTransitionRule rule = AlarmRule(a.eState, event, a.cfg.bLatched);
    if (rule.eStep == AlarmStep::Refuse)
        return refuse(QStringLiteral("not possible while %1").arg(AlarmStateKey(a.eState)));
    if (rule.eStep == AlarmStep::Ignore) return true; // nothing to do (acknowledging an acknowledged alarm)
    if (request.eKind == AlarmRequestKind::Shelve) {
        a.llShelvedUntilMs = nowMs + request.llDurationMs;
        a.strNote = request.strReason;
        // The journal note adds the shelving end time, in milliseconds, to the reason.
        actor.strNote = QStringLiteral("%1 (until %2)").arg(request.strReason).arg(a.llShelvedUntilMs);
    } else if (request.eKind == AlarmRequestKind::RemoveFromService) {
        a.strNote = request.strReason;
        actor.strNote = request.strReason;
    }
    Fire(i, event, nowMs, actor);
    return true;
}

QList<AlarmTransition> clsAlarmEngine::TakeTransitions() {
    QList<AlarmTransition> out;
    // Swapping hands over the list and leaves the engine's list empty for the next cycle.
    out.swap(m_transitions);
    return out;
}

// Pictures are built when drained, so several changes to one alarm within a cycle yield one
// picture of its latest state, in index order.
QList<AlarmCurrent> clsAlarmEngine::TakeChanged() {
    QList<int> ids(m_changed.cbegin(), m_changed.cend());
    m_changed.clear();
    std::sort(ids.begin(), ids.end());
    QList<AlarmCurrent> out;
    out.reserve(ids.size());
    for (int i : ids) out.append(Current(i));
    return out;
}

AlarmCurrent clsAlarmEngine::Current(int i) const {
    const Alarm& a = m_alarms[i];
    AlarmCurrent c;
    c.strId = a.cfg.strId;
    c.eState = a.eState;
    c.bCondition = a.bCondition;
    c.llSinceMs = a.llSinceMs;
    c.llShelvedUntilMs = a.llShelvedUntilMs;
    c.strNote = a.strNote;
    c.strValue = a.strValue;
    c.lPriority = a.cfg.lPriority;
    c.strMessageEn = a.cfg.strMessageEn;
    c.strMessageJa = a.cfg.strMessageJa;
    c.strArea = a.cfg.strArea;
    c.strGroup = a.cfg.strGroup;
    c.strUser = a.strUser;
    c.strHost = a.strHost;
    c.llActedMs = a.llActedMs;
    return c;
}

} // namespace qv
