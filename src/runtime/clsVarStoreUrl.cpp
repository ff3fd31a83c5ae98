/*
 * Turns variable store URL text into a clsVarStoreUrl by checking its prefix case-insensitively on
 * the trimmed text, and keeps the untrimmed text for display. Sqlite paths get "//" stripped and a
 * leading "~" expanded. Memory names are taken as they are. The two redis forms split out user
 * information, host or socket path, port and database number. Every rejection goes through
 * Invalid, which throws error 5 with the password masked by Redact. The current URL is a
 * process-wide setting. When it is empty, the environment variable is used, and after that the
 * default file in the user's data folder.
 */
#include "runtime/clsVarStoreUrl.h"
#include "platform/clsError.h"
#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace qv {

namespace {

// Function-local static, empty until SetCurrentVarStoreUrl; an empty value counts as unset.
QString& CurrentUrlSetting() {
    static QString url;
    return url;
}

[[noreturn]] void Invalid(const QString& url, const QString& why) {
    throw clsError(5, QStringLiteral("Invalid variable store URL \"%1\": %2").arg(clsVarStoreUrl::Redact(url), why));
}

// Base-10 parse with inclusive bounds; `out` keeps its value on failure.
bool ParseNumber(const QString& text, int lo, int hi, int& out) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < lo || n > hi) return false;
    out = n;
    return true;
}

// Splits "userinfo@rest" at the last "@" so that a password may hold "@".
void SplitUserInfo(const QString& url, QString& authority, clsVarStoreUrl& out) {
    // With "u:p@ss@host", the last "@" leaves info "u:p@ss": user "u", password "p@ss". The first
    // ":" splits it, so a password may hold ":" too.
    const int at = authority.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return;
    const QString info = authority.left(at);
    authority = authority.mid(at + 1);
    const int colon = info.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        out.strPassword = QUrl::fromPercentEncoding(info.toUtf8());
    } else {
        out.strUser = QUrl::fromPercentEncoding(info.left(colon).toUtf8());
        out.strPassword = QUrl::fromPercentEncoding(info.mid(colon + 1).toUtf8());
    }
    // "@host" leaves both parts empty and is refused.
    if (out.strPassword.isEmpty() && out.strUser.isEmpty()) Invalid(url, QStringLiteral("empty user information"));
}

} // namespace

QString clsVarStoreUrl::Redact(const QString& url) {
    const int scheme = url.indexOf(QLatin1String("://"));
    // File paths may hold "@"; only network URLs carry user information.
    if (scheme < 0 || url.trimmed().startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) return url;
    const int start = scheme + 3;
    const int at = url.lastIndexOf(QLatin1Char('@'));
    if (at < start) return url;
    const QString info = url.mid(start, at - start);
    const int colon = info.indexOf(QLatin1Char(':'));
    const QString kept = colon < 0 ? QString() : info.left(colon + 1);
    return url.left(start) + kept + QLatin1String("***") + url.mid(at);
}

clsVarStoreUrl clsVarStoreUrl::Parse(const QString& url) {
    clsVarStoreUrl out;
    out.strOriginal = url;
    const QString t = url.trimmed();
    if (t.startsWith(QLatin1String("sqlite:"), Qt::CaseInsensitive)) {
        out.eKind = Kind::Sqlite;
        QString path = t.mid(7);
        if (path.startsWith(QLatin1String("//"))) path = path.mid(2);
        if (path.isEmpty()) Invalid(url, QStringLiteral("no file path"));
        // Only "~" alone or "~/" expands; "~name" is kept literally.
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        out.strPath = path;
        return out;
    }
    if (t.startsWith(QLatin1String("memory:"), Qt::CaseInsensitive)) {
        out.eKind = Kind::Memory;
        out.strPath = t.mid(7);
        return out;
    }
    if (t.startsWith(QLatin1String("redis+unix://"), Qt::CaseInsensitive)) {
        out.eKind = Kind::RedisUnix;
        QString rest = t.mid(13);
        QString query;
        const int q = rest.indexOf(QLatin1Char('?'));
        if (q >= 0) { query = rest.mid(q + 1); rest = rest.left(q); }
        // The socket path starts at the first "/" after any user information.
        const int at = rest.lastIndexOf(QLatin1Char('@'));
        // The "@" stays on `info` so SplitUserInfo finds it and leaves an empty authority.
        QString info = at >= 0 ? rest.left(at + 1) : QString();
        QString path = at >= 0 ? rest.mid(at + 1) : rest;
        if (!info.isEmpty()) {
            QString authority = info;
            SplitUserInfo(url, authority, out);
        }
        if (!path.startsWith(QLatin1Char('/'))) Invalid(url, QStringLiteral("the socket path must be absolute"));
        out.strPath = QUrl::fromPercentEncoding(path.toUtf8());
        if (!query.isEmpty()) {
            const QUrlQuery qq(query);
            // "db" is the only accepted key; a repeated "db" keeps the last value.
            for (const auto& item : qq.queryItems()) {
                if (item.first == QLatin1String("db")) {
                    if (!ParseNumber(item.second, 0, 65535, out.lDb)) Invalid(url, QStringLiteral("bad database number"));
                } else {
                    Invalid(url, QStringLiteral("unknown option \"%1\"").arg(item.first));
                }
            }
        }
        return out;
    }
    if (t.startsWith(QLatin1String("redis://"), Qt::CaseInsensitive)) {
        out.eKind = Kind::Redis;
        QString rest = t.mid(8);
        QString authority = rest;
        QString dbPart;
        const int at = rest.lastIndexOf(QLatin1Char('@'));
        const int slash = rest.indexOf(QLatin1Char('/'), at < 0 ? 0 : at);
        if (slash >= 0) {
            authority = rest.left(slash);
            dbPart = rest.mid(slash + 1);
        }
        SplitUserInfo(url, authority, out);
        // "[::1]:6380" gives host "::1" and port 6380; no port leaves 6379.
        if (authority.startsWith(QLatin1Char('['))) {
            const int close = authority.indexOf(QLatin1Char(']'));
            if (close < 0) Invalid(url, QStringLiteral("unclosed IPv6 address"));
            out.strHost = authority.mid(1, close - 1);
            const QString after = authority.mid(close + 1);
            if (after.startsWith(QLatin1Char(':'))) {
                if (!ParseNumber(after.mid(1), 1, 65535, out.lPort)) Invalid(url, QStringLiteral("bad port"));
            } else if (!after.isEmpty()) {
                Invalid(url, QStringLiteral("text after the host"));
            }
        } else {
            // Without brackets the last ":" splits host and port; "h:abc" is a bad port.
            const int colon = authority.lastIndexOf(QLatin1Char(':'));
            out.strHost = colon >= 0 ? authority.left(colon) : authority;
            if (colon >= 0 && !ParseNumber(authority.mid(colon + 1), 1, 65535, out.lPort))
                Invalid(url, QStringLiteral("bad port"));
        }
        if (out.strHost.isEmpty()) Invalid(url, QStringLiteral("no host"));
        if (!dbPart.isEmpty() && !ParseNumber(dbPart, 0, 65535, out.lDb))
            Invalid(url, QStringLiteral("bad database number"));
        return out;
    }
    Invalid(url, QStringLiteral("expected sqlite:PATH, memory:, redis://HOST or redis+unix:///SOCKET"));
}

void SetCurrentVarStoreUrl(const QString& url) { CurrentUrlSetting() = url; }

QString CurrentVarStoreUrl() {
    // The application's setting wins, then the environment variable, then the default file.
    if (!CurrentUrlSetting().isEmpty()) return CurrentUrlSetting();
    const QString env = qEnvironmentVariable("QUORVEL_VARS");
    if (!env.isEmpty()) return env;
    return DefaultVarStoreUrl();
}

QString DefaultVarStoreUrl() {
    return QStringLiteral("sqlite:") + QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Quorvel/vars.db");
}

} // namespace qv
