#pragma once
// modDebug: the debug output channel (logging category "quorvel.debug"). Failures
// the user need not see are written here as fixed texts. The channel is for
// developers and stays off unless asked for: QUORVEL_DEBUG=1, a program's --debug
// flag (EnableDebugOutput), or Qt's logging rules ("quorvel.debug.debug=true" in
// QT_LOGGING_RULES or a qtlogging.ini). What a user must see goes to standard error
// or a message box instead, never only here.
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcQuorvelDebug)

namespace qv {
void DebugPrint(const QString& text);

// A warning the user must see whatever the debug channel does (a variable store
// that cannot be opened, say): "quorvel: " and the text on standard error.
void WarnUser(const QString& text);

// True when the environment asks for the channel (QUORVEL_DEBUG set to anything
// but empty or "0").
bool DebugOutputRequested();
// Turns the channel on or off for this process. Rules in QT_LOGGING_RULES still
// take precedence, as Qt gives them the last word.
void EnableDebugOutput(bool bOn);
} // namespace qv
