#pragma once
// modDebug: the debug output channel (logging category "quorvel.debug"). Failures
// the user need not see are written here as fixed texts.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcQuorvelDebug)

namespace qv {
void DebugPrint(const QString& text);
}
