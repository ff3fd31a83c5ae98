#pragma once
// modErrorReport: an error as the user is told of it (defined with the message
// boxes in modLocale.cpp). The run cycle, the property
// editing and the loading of a panel report their failures this one way. Called
// on the user-interface thread only.
#include <QString>
#include <QtGlobal>
#include <exception>

namespace qv {

// "0x" + the number in upper-case hexadecimal (negative numbers as their 32-bit
// pattern) + ":" + the description.
inline QString ErrorReportText(qint32 lNumber, const QString& strDescription) {
    return QStringLiteral("0x") + QString::number(static_cast<quint32>(lNumber), 16).toUpper() + QLatin1Char(':') +
           strDescription;
}
// The report in an OK box. While another message box is open (a report waiting for
// the user while a timer keeps ticking) it goes to the debug channel instead, so
// that reports never bury the window under copies of the same fault. Returns the
// box's result, 0 when it went to the debug channel.
int LErrorReport(qint32 lNumber, const QString& strDescription);
// A caught exception reported the same way: an error of ours with its number and
// description, anything else as error 5 with its text.
int LErrorReport(const std::exception& e);

} // namespace qv
