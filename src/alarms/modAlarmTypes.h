#pragma once
// modAlarmTypes: the plain records that travel between the alarm map, the engine,
// the journals and the operator views: one alarm's configuration, an operator
// request, a journaled transition and the current picture of one alarm.
// Values only; no behaviour beyond small helpers. Any thread.
#include "alarms/modAlarmStates.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace qv {

enum class AlarmConditionKind { High, Low, Equals, NotEquals, True, False };

struct AlarmConfig {
    QString strId;
    qint32 lElement = -1;
    int lArrayIndex = -1;              // >= 0: the element holds an array, watch this item
    AlarmConditionKind eKind = AlarmConditionKind::High;
    double dLimit = 0.0;               // high / low
    double dDeadband = 0.0;            // high / low: how far back the value must go to return
    QVariant vCompare;                 // equals / not_equals: a number (double) or a text
    qint64 llOnDelayMs = 0;
    qint64 llOffDelayMs = 0;
    int lPriority = 3;                 // 1 critical, 2 high, 3 medium, 4 low
    QString strMessageEn;
    QString strMessageJa;
    QString strArea;
    QString strGroup;
    bool bLatched = false;
    std::optional<qint32> stateElement; // the server writes the state code here
    int lLine = 0;                     // where the alarm stands in its map, for reports
};

enum class AlarmRequestKind { Acknowledge, AcknowledgeAll, Shelve, Unshelve, RemoveFromService, ReturnToService };

// An operator's wish. Requests are applied by the server in the order of their
// ids; clients never change alarm state themselves.
struct AlarmRequest {
    qint64 llId = 0;         // given by the journal when posted, ascending
    qint64 llTimeMs = 0;     // when it was posted
    AlarmRequestKind eKind = AlarmRequestKind::Acknowledge;
    QString strAlarm;        // empty for AcknowledgeAll
    qint64 llDurationMs = 0; // Shelve
    QString strReason;       // Shelve, RemoveFromService
    QString strUser;         // who asked (login name)
    QString strHost;         // from where (host name, program)
};

QString AlarmRequestKindKey(AlarmRequestKind kind);
bool AlarmRequestKindFromKey(const QString& key, AlarmRequestKind& out);

// One journaled event: a state change, or a renewed shelving (same state).
struct AlarmTransition {
    qint64 llSeq = 0;        // given by the journal, ascending without gaps
    qint64 llTimeMs = 0;
    QString strAlarm;
    AlarmState eFrom = AlarmState::Normal;
    AlarmState eTo = AlarmState::Normal;
    AlarmEvent eEvent = AlarmEvent::Activate;
    QString strValue;        // the watched value as text when it happened
    int lPriority = 3;
    QString strMessageEn;
    QString strMessageJa;
    QString strArea;
    QString strUser;         // who acted (requests); empty for process events
    QString strHost;
    QString strNote;         // shelving reason and end, refusal reasons, "expired"
};

// What an operator view shows of one alarm, and what a restarted server resumes from.
struct AlarmCurrent {
    QString strId;
    AlarmState eState = AlarmState::Normal;
    bool bCondition = false;     // the condition underneath (matters while shelved or out of service)
    qint64 llSinceMs = 0;        // when the state was entered
    qint64 llShelvedUntilMs = 0;
    QString strNote;             // shelving / out-of-service reason
    QString strValue;
    int lPriority = 3;
    QString strMessageEn;
    QString strMessageJa;
    QString strArea;
    QString strGroup;
    QString strUser;             // who acted last
    QString strHost;
    qint64 llActedMs = 0;        // when they did

    QString Message(bool japanese) const { return japanese && !strMessageJa.isEmpty() ? strMessageJa : strMessageEn; }
};

} // namespace qv
