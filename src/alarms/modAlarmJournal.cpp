/*
 * Chooses and opens the alarm journal that belongs to a variable store. AlarmJournalUrlFor turns
 * an explicit journal URL, or else the store's URL, into a journal URL. OpenAlarmJournal then
 * builds a SQLite or a Redis journal from that URL. Both throw clsError 5 when no journal can be
 * named.
 */
#include "alarms/IAlarmJournal.h"
#include "alarms/clsRedisAlarmJournal.h"
#include "alarms/clsSqliteAlarmJournal.h"
#include "platform/clsError.h"
#include "runtime/clsVarStoreUrl.h"

namespace qv {

// An explicit journal URL is returned unchanged. A SQLite store gets a file beside it:
// "sqlite:/data/plant.db" becomes path "/data/plant" and then "sqlite:/data/plant.alarms.db",
// while a path without ".db" just gets ".alarms.db" appended.
QString AlarmJournalUrlFor(const QString& varsUrl, const QString& journal) {
    if (!journal.isEmpty()) return journal;
    const clsVarStoreUrl u = clsVarStoreUrl::Parse(varsUrl);
    switch (u.eKind) {
    case clsVarStoreUrl::Kind::Sqlite: {
        QString path = u.strPath;
        if (path.endsWith(QLatin1String(".db"))) path.chop(3);
        return QStringLiteral("sqlite:") + path + QStringLiteral(".alarms.db");
    }
    // Redis stores keep the journal in the same server, so the store's own URL is returned.
    case clsVarStoreUrl::Kind::Redis:
    case clsVarStoreUrl::Kind::RedisUnix:
        return u.strOriginal;
    // A memory store leaves the switch and reaches the throw below.
    case clsVarStoreUrl::Kind::Memory:
        break;
    }
    throw clsError(5, QStringLiteral("The variable store %1 keeps no alarm journal; name one with --journal sqlite:PATH")
                          .arg(u.DisplayUrl()));
}

AlarmJournalRef OpenAlarmJournal(const QString& varsUrl, const QString& journal, int lWaitMs) {
    const QString url = AlarmJournalUrlFor(varsUrl, journal);
    // The "sqlite:" prefix is tested before any parsing; mid(7) drops its seven characters, so
    // "sqlite:" alone leaves an empty path.
    if (url.startsWith(QLatin1String("sqlite:"))) {
        const QString path = url.mid(7);
        if (path.isEmpty()) throw clsError(5, QStringLiteral("The alarm journal URL %1 names no file").arg(url));
        return std::make_shared<clsSqliteAlarmJournal>(path, lWaitMs);
    }
    // Any other URL must parse as a Redis URL or a Redis Unix-socket URL.
    const clsVarStoreUrl u = clsVarStoreUrl::Parse(url);
    if (u.eKind != clsVarStoreUrl::Kind::Redis && u.eKind != clsVarStoreUrl::Kind::RedisUnix)
        throw clsError(5, QStringLiteral("%1 is no alarm journal (sqlite:PATH or a Redis URL)").arg(u.DisplayUrl()));
    return std::make_shared<clsRedisAlarmJournal>(u, lWaitMs);
}

} // namespace qv
