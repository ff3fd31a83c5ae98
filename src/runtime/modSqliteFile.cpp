/*
 * Opens the SQLite files behind the stores and turns SQLite failures into exceptions whose text
 * starts with the store's name: clsStoreBusy when the primary code is busy or locked, clsError
 * otherwise. OpenSqliteFile checks the path, opens with the create flag only when asked, checks
 * the path again before handing the handle out, and then sets the busy wait. ExecSql and
 * PrepareSql report failures with the same busy-or-not split as ThrowSqliteError.
 */
#include "runtime/modSqliteFile.h"
#include "platform/clsError.h"
#include "runtime/IVarStore.h"
#include <QFile>
#include <sqlite3.h>
#include <sys/stat.h>

namespace qv {

void CheckSqlitePathRegularOrAbsent(const QString& path, const QString& name) {
    struct stat st {};
    // stat fails when nothing is at the path, or when it cannot be looked at; either way the check
    // passes and sqlite3_open_v2 decides, making the file only with SQLITE_OPEN_CREATE.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return; // made by the open
    if (!S_ISREG(st.st_mode)) throw clsError(57, QStringLiteral("%1: the path is not a regular file").arg(name));
}

sqlite3* OpenSqliteFile(const QString& path, const QString& name, bool bCreate, qint32 lWaitMs) {
    CheckSqlitePathRegularOrAbsent(path, name);
    sqlite3* db = nullptr;
    // NOMUTEX leaves locking to the caller, so a handle must stay on one thread at a time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (bCreate ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even when it fails; that handle carries the message
        // and must still be closed. A null handle means it could not allocate one.
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close(db);
        throw clsError(57, QStringLiteral("%1 cannot be opened: %2").arg(name, msg));
    }
    try {
        // The library opens the file itself only at the first read: what stands at
        // the path now is what it will open.
        CheckSqlitePathRegularOrAbsent(path, name);
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
    sqlite3_busy_timeout(db, lWaitMs);
    return db;
}

void ThrowSqliteError(sqlite3* db, const QString& name, const QString& what) {
    const QString text = QStringLiteral("%1: %2 failed: %3")
                             .arg(name, what,
                                  db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("not open"));
    // Masking with 0xff keeps the primary result code, so extended busy or locked codes still take
    // the clsStoreBusy branch.
    const int code = db ? (sqlite3_errcode(db) & 0xff) : SQLITE_OK;
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw clsStoreBusy(57, text);
    throw clsError(57, text);
}

void ExecSql(sqlite3* db, const QString& name, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return;
    const QString msg = QString::fromUtf8(err ? err : "unknown error");
    sqlite3_free(err);
    const int code = db ? (sqlite3_errcode(db) & 0xff) : SQLITE_OK;
    const QString text = QStringLiteral("%1: %2").arg(name, msg);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED) throw clsStoreBusy(57, text);
    throw clsError(57, text);
}

sqlite3_stmt* PrepareSql(sqlite3* db, const QString& name, const char* sql) {
    sqlite3_stmt* st = nullptr;
    // -1 reads sql up to its terminating zero; the persistent flag hints that the statement will
    // be kept and reused.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        ThrowSqliteError(db, name, QStringLiteral("prepare"));
    return st;
}

} // namespace qv
