#include "platform/modDebug.h"

// Info and above only: the debug level is what a developer turns on.
Q_LOGGING_CATEGORY(lcQuorvelDebug, "quorvel.debug", QtInfoMsg)

namespace qv {
void DebugPrint(const QString& text) { qCDebug(lcQuorvelDebug).noquote() << text; }

void WarnUser(const QString& text) { qWarning().noquote() << QStringLiteral("quorvel: ") + text; }

bool DebugOutputRequested() {
    const QByteArray v = qgetenv("QUORVEL_DEBUG").trimmed();
    return !v.isEmpty() && v != "0";
}

void EnableDebugOutput(bool bOn) {
    QLoggingCategory::setFilterRules(bOn ? QStringLiteral("quorvel.debug.debug=true")
                                         : QStringLiteral("quorvel.debug.debug=false"));
}
} // namespace qv
