/*
 * Chooses and opens the history store named by a URL. An explicit URL wins, then the
 * QUORVEL_HISTORY variable, then a sqlite file in the user's data folder. OpenHistory picks the
 * store class by scheme prefix. RedactHistoryUrl masks passwords so a URL can appear in messages.
 */
#include "history/IHistory.h"
#include <QStandardPaths>
#include "history/clsPgHistory.h"
#include "history/clsSqliteHistory.h"
#include "platform/clsError.h"
#include <QRegularExpression>

namespace qv {

QString HistoryUrlOrDefault(const QString& given) {
    if (!given.isEmpty()) return given;
    // A set but empty variable is returned as it is, and OpenHistory then rejects it.
    if (qEnvironmentVariableIsSet("QUORVEL_HISTORY")) return qEnvironmentVariable("QUORVEL_HISTORY");
    return QStringLiteral("sqlite:") + QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quorvel/history.db");
}

QString RedactHistoryUrl(const QString& url) {
    // Works on any text: a "user:password@" part loses the password, and so do
    // password=… parameters of a connection URI.
    QString out = url;
    static const QRegularExpression userinfo(QStringLiteral("^([a-zA-Z][a-zA-Z0-9+.-]*://[^:/@]*):[^@/]*@"));
    out.replace(userinfo, QStringLiteral("\\1:***@"));
    static const QRegularExpression param(QStringLiteral("([?&]password=)[^&]*"));
    out.replace(param, QStringLiteral("\\1***"));
    return out;
}

HistoryRef OpenHistory(const QString& url, qint32 lWaitMs) {
    if (url.startsWith(QLatin1String("sqlite:"))) {
        // 7 is the length of "sqlite:". Everything after it is the file path.
        const QString path = url.mid(7);
        if (path.isEmpty()) throw clsError(5, QStringLiteral("History URL %1 names no file").arg(url));
        return std::make_shared<clsSqliteHistory>(path, lWaitMs);
    }
    if (url.startsWith(QLatin1String("postgresql://")) || url.startsWith(QLatin1String("postgres://")))
        return std::make_shared<clsPgHistory>(url, lWaitMs);
    // The URL is redacted before it enters the message, so a password in it never shows.
    throw clsError(5, QStringLiteral("%1 is no history URL (sqlite:PATH or postgresql://…)").arg(RedactHistoryUrl(url)));
}

} // namespace qv
