#pragma once
// modSqliteFile: opening and using the SQLite files of the stores (variables,
// history, alarm journal) the same way: only a regular file is a store, a busy
// file says so, and every failure names the store it belongs to.
//
// `name` is how messages name the store ("History sqlite:/var/h.db"). Every
// failure throws clsError 57; a file held by another connection beyond the wait
// (SQLITE_BUSY, SQLITE_LOCKED) throws the busy kind, clsStoreBusy, as it may be free
// at the next try. Any thread, one connection per thread, as SQLite's own rules.
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

// Opens the database at `path`: a regular file, or none yet when bCreate (then
// made). A device, FIFO, folder or a link to one is refused before the library
// opens it and again once it has the path open — a file swapped in between
// included — so that no journal, log or shared-memory file is ever made beside
// such a thing (in /dev, say). The handle waits up to lWaitMs for a busy file.
// Throws "NAME cannot be opened: …" or "NAME: the path is not a regular file";
// nothing stays open then. The caller owns the handle (sqlite3_close).
sqlite3* OpenSqliteFile(const QString& path, const QString& name, bool bCreate, qint32 lWaitMs);

// Throws if something other than a regular file now stands at `path` (nothing
// there is fine: the open will make it).
void CheckSqlitePathRegularOrAbsent(const QString& path, const QString& name);

// Throws the last error of db as "NAME: WHAT failed: MESSAGE".
[[noreturn]] void ThrowSqliteError(sqlite3* db, const QString& name, const QString& what);

// Runs SQL without results; throws "NAME: MESSAGE".
void ExecSql(sqlite3* db, const QString& name, const char* sql);

// A persistent prepared statement; throws "NAME: prepare failed: MESSAGE". The
// caller finalises it.
sqlite3_stmt* PrepareSql(sqlite3* db, const QString& name, const char* sql);

} // namespace qv
