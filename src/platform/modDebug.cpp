#include "platform/modDebug.h"

Q_LOGGING_CATEGORY(lcQuorvelDebug, "quorvel.debug")

namespace qv {
void DebugPrint(const QString& text) { qCDebug(lcQuorvelDebug).noquote() << text; }
}
