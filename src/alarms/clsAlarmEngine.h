#pragma once
// clsAlarmEngine: the alarms of one map and their state machines. It is told the
// watched values (or that one cannot be read) and the time, and it says what
// happened: the transitions to journal and the alarms whose current picture
// changed. It does no I/O; the server (clsAlarmServer) reads the store, feeds the
// engine, applies requests and hands the results to a journal.
//
// Conditions: high is present from value >= limit and stays until value < limit -
// deadband; low from value <= limit until value > limit + deadband; equals /
// not_equals compare numbers as numbers and texts as texts; true / false judge the
// value as a bit. A value the condition cannot judge (a text for a limit, a
// missing array item) is bad quality. The condition must hold for on_delay_ms
// before the alarm activates and be gone for off_delay_ms before it returns
// (both: at that many milliseconds or later).
//
// Owns its alarms. Not thread-safe: one thread (the server's) drives it.
#include "alarms/modAlarmTypes.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

namespace qv {

class clsAlarmEngine {
public:
    // The longest shelving a request may ask for.
    static constexpr qint64 kMaxShelveMs = 7LL * 24 * 3600 * 1000;
    static constexpr int kMaxReasonLength = 200;

    explicit clsAlarmEngine(QList<AlarmConfig> alarms);

    int Count() const { return static_cast<int>(m_alarms.size()); }
    const AlarmConfig& Config(int i) const { return m_alarms[i].cfg; }
    int IndexOf(const QString& id) const { return m_index.value(id, -1); }

    // Takes over the pictures a journal kept (a restarted server). Alarms the
    // journal does not know start Normal; records of alarms no longer in the map
    // are left out. Nothing is journaled for this.
    void Restore(const QHash<QString, AlarmCurrent>& current, qint64 nowMs);

    // A new value of alarm i's watched element (already the array item where the
    // alarm names one; an invalid QVariant when the item does not exist).
    void SetValue(int i, const QVariant& value, qint64 nowMs);
    // Alarm i's element could not be read: bad quality until a value comes.
    void SetUnreadable(int i, qint64 nowMs, const QString& reason);
    // Advances delays and shelving times to nowMs.
    void Tick(qint64 nowMs);

    // Applies one operator request. Returns false, with `message`, when it is
    // refused (unknown id, a request the state does not allow, a bad duration or
    // reason); the refusal is journaled too, so an operator can see why.
    bool Apply(const AlarmRequest& request, qint64 nowMs, QString& message);

    // The transitions since the last call, in the order they happened.
    QList<AlarmTransition> TakeTransitions();
    // The alarms whose picture changed since the last call (state, value, ...).
    QList<AlarmCurrent> TakeChanged();
    AlarmCurrent Current(int i) const;
    AlarmState State(int i) const { return m_alarms[i].eState; }

private:
    struct Alarm {
        AlarmConfig cfg;
        AlarmState eState = AlarmState::Normal;
        bool bRaw = false;          // condition as judged now, with deadband
        bool bCondition = false;    // condition after the delays
        qint64 llRawSinceMs = 0;    // when bRaw last changed
        bool bBad = false;
        qint64 llSinceMs = 0;
        qint64 llShelvedUntilMs = 0;
        QString strNote;
        QString strValue;
        QString strUser;
        QString strHost;
        qint64 llActedMs = 0;
    };
    struct Actor {
        QString strUser;
        QString strHost;
        QString strNote;
    };

    // Judges the condition; false when the value cannot be judged.
    static bool Judge(const AlarmConfig& cfg, const QVariant& value, bool wasActive, bool& active);
    void Follow(int i, qint64 nowMs);
    // Applies `event`; true when the table moved the alarm. Releases are followed
    // by judging the alarm again (quality, then condition).
    bool Fire(int i, AlarmEvent event, qint64 nowMs, const Actor& actor = {});
    void Record(int i, AlarmState from, AlarmEvent event, qint64 nowMs, const Actor& actor);
    void Refusal(int i, const AlarmRequest& request, qint64 nowMs, const QString& why);
    void MarkChanged(int i) { m_changed.insert(i); }

    QList<Alarm> m_alarms;
    QHash<QString, int> m_index;
    QSet<int> m_pending;   // condition waits for its delay
    QSet<int> m_shelved;   // shelved with an end time
    QSet<int> m_changed;
    QList<AlarmTransition> m_transitions;
};

} // namespace qv
