/*
 * Maps AlarmRequestKind to and from its stable text key; kKindKeys follows enum order, so a key's
 * index is the kind's code.
 */
#include "alarms/modAlarmTypes.h"

namespace qv {
namespace {
const char* const kKindKeys[] = {"ack", "ack_all", "shelve", "unshelve", "out_of_service", "return_to_service"};
}

QString AlarmRequestKindKey(AlarmRequestKind kind) {
    return QString::fromLatin1(kKindKeys[static_cast<int>(kind)]);
}

bool AlarmRequestKindFromKey(const QString& key, AlarmRequestKind& out) {
    // The bound 6 is the number of entries in kKindKeys; an unmatched key returns false and leaves
    // `out` unchanged.
    for (int k = 0; k < 6; ++k)
        if (key == QLatin1String(kKindKeys[k])) { out = static_cast<AlarmRequestKind>(k); return true; }
    return false;
}

} // namespace qv
