#pragma once
// clsVarStoreUrl: the parsed form of a variable store URL, and the one place that
// knows how to print a URL without its password.
//   sqlite:PATH                          SQLite file (created on first use)
//   memory:[NAME]                        process-local store (shared by name in one process)
//   redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]
//   redis+unix://[[USER]:PASSWORD@]/PATH/TO/SOCKET[?db=DB]
// User and password may be percent-encoded. A user part without ":" is taken as
// the password (servers without user names), so it is redacted too.
#include <QString>

namespace qv {

class clsVarStoreUrl {
public:
    enum class Kind { Sqlite, Memory, Redis, RedisUnix };

    // Throws clsError 5 with the redacted URL when the text is not a store URL.
    static clsVarStoreUrl Parse(const QString& url);
    // `url` with any password replaced by "***"; works on malformed text too.
    static QString Redact(const QString& url);

    Kind eKind = Kind::Memory;
    QString strPath;     // sqlite file, unix socket path, or memory store name
    QString strHost;     // redis host (IPv6 without brackets)
    int lPort = 6379;
    int lDb = 0;
    QString strUser;
    QString strPassword; // never print this
    QString strOriginal;

    QString DisplayUrl() const { return Redact(strOriginal); }
};

// The store URL the engine link opens: the one set by the application (--vars),
// else the environment variable QUORVEL_VARS, else DefaultVarStoreUrl().
void SetCurrentVarStoreUrl(const QString& url);
QString CurrentVarStoreUrl();
// "sqlite:" + the user's data folder + "/Quorvel/vars.db" (honours XDG_DATA_HOME).
QString DefaultVarStoreUrl();

} // namespace qv
