/*
 * Maps an alarm priority to its colours and localized names, and a state to its name; each
 * priority function first clamps the priority into 1..4, so 0 reads as 1 and 9 as 4.
 */
#include "operate/modAlarmLook.h"
#include "platform/modLocale.h"
#include <algorithm>

namespace qv {

QColor AlarmPriorityColor(int priority) {
    switch (std::clamp(priority, 1, 4)) {
    case 1: return QColor(0xd0, 0x10, 0x10);
    case 2: return QColor(0xf0, 0x80, 0x00);
    case 3: return QColor(0xf0, 0xd0, 0x00);
    default: return QColor(0x90, 0x40, 0xd0);
    }
}

QColor AlarmPriorityTextColor(int priority) {
    const int p = std::clamp(priority, 1, 4);
    return p == 1 || p == 4 ? QColor(Qt::white) : QColor(Qt::black);
}

QString AlarmPriorityName(int priority) { return LStr(8128 + std::clamp(priority, 1, 4)); }

// The state's integer value is added to a base string id, so the string table must follow
// AlarmState's order.
QString AlarmStateName(AlarmState state) { return LStr(8133 + static_cast<int>(state)); }

} // namespace qv
