#pragma once
// modAlarmLook: how alarms look to an operator, the same in the banner and the
// alarm window: the priority colours (critical red, high orange, medium yellow,
// low violet — strong colours only for alarms, as high-performance operator
// displays keep them), their names and the state names, in the interface
// language. Plain functions; GUI thread (they read the string tables).
#include "alarms/modAlarmStates.h"
#include <QColor>
#include <QString>

namespace qv {

QColor AlarmPriorityColor(int priority);
// Black or white, whichever reads better on the priority colour.
QColor AlarmPriorityTextColor(int priority);
QString AlarmPriorityName(int priority);
QString AlarmStateName(AlarmState state);

} // namespace qv
