#pragma once
// clsSqliteAlarmJournal: the alarm journal in a SQLite file (WAL, synchronous
// FULL: a committed cycle survives a power loss). Tables (docs/alarms.md):
// alarm_events (the journal, seq ascending), alarm_current (one row per alarm of
// the map), alarm_requests (operators' requests, id ascending) and alarm_meta
// (the last request applied). A server commits each cycle in one transaction;
// clients read with their own connection and post requests with one INSERT.
//
// The writer claim is a lock file beside the database (PATH.lock, held by pid;
// a lock left by a dead process is taken over).
//
// Owns its connection and statements. One thread per object.
#include "alarms/IAlarmJournal.h"
#include <QLockFile>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace qv {

class clsSqliteAlarmJournal : public IAlarmJournal {
public:
    // Opens or creates the file. Throws clsError 57 when it cannot be used (not a
    // regular file, not a journal, locked longer than lWaitMs).
    explicit clsSqliteAlarmJournal(const QString& path, int lWaitMs = 5000);
    ~clsSqliteAlarmJournal() override;
    clsSqliteAlarmJournal(const clsSqliteAlarmJournal&) = delete;
    clsSqliteAlarmJournal& operator=(const clsSqliteAlarmJournal&) = delete;

    QString DisplayName() const override { return QStringLiteral("sqlite:") + m_strPath; }
    bool ClaimWriter(QString& holder) override;
    QList<AlarmRequest> PendingRequests(int limit) override;
    qint64 LastAppliedRequest() override;
    void Commit(QList<AlarmTransition>& events, const QList<AlarmCurrent>& changed, const QStringList& removed,
                qint64 lastRequest) override;
    QHash<QString, AlarmCurrent> LoadCurrent() override;
    qint64 Sequence() override;
    qint64 Version() override;
    QList<AlarmTransition> History(const AlarmHistoryQuery& query) override;
    qint64 PostRequest(AlarmRequest& request) override;

private:
    class Stmt;
    void Exec(const char* sql);
    sqlite3_stmt* Prepare(const char* sql);
    QString StoreName() const; // "Alarm journal PATH", for messages
    [[noreturn]] void Fail(const QString& what);

    QString m_strPath;
    sqlite3* m_db = nullptr;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace qv
