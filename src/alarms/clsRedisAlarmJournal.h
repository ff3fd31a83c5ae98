#pragma once
// clsRedisAlarmJournal: the alarm journal on the Redis server of the variable
// store, so that every station on that server sees one alarm picture and one
// acknowledgement. Keys (docs/alarms.md):
//   quorvel:alarms:current   hash  alarm id -> the alarm's picture (JSON)
//   quorvel:alarms:journal   stream, entry id "SEQ-1", one entry per event
//   quorvel:alarms:requests  stream, entry id "ID-1", operators' requests
//   quorvel:alarms:meta      hash  seq (last event), last_request (last applied), request_seq
//   quorvel:alarms:writer    the server's claim "HOST PID TOKEN", with a time to live
// A commit is one Lua script: it first checks that this server still holds the
// claim and that nobody else moved the sequence, then writes everything, so a
// commit is applied whole or not at all. Requests are posted by a script too, so
// that their ids ascend in the order the server sees them.
//
// A lost connection, or a server that does not answer within the wait limit (the
// busy kind, clsStoreBusy), throws clsError 57 and drops the connection; the next
// call connects again. Owns its connection. One thread per object.
#include "alarms/IAlarmJournal.h"
#include "runtime/clsRedisConnection.h"
#include "runtime/clsVarStoreUrl.h"
#include <QByteArray>
#include <QList>
#include <memory>
#include <vector>

struct redisReply;

namespace qv {

class clsRedisAlarmJournal : public IAlarmJournal {
public:
    // How long a claim lives without a commit renewing it; the server commits
    // (or renews) at least every kClaimRenewMs.
    static constexpr int kClaimTtlMs = 10000;
    static constexpr int kClaimRenewMs = 2000;

    explicit clsRedisAlarmJournal(const clsVarStoreUrl& url, int lWaitMs = 5000);
    ~clsRedisAlarmJournal() override;
    clsRedisAlarmJournal(const clsRedisAlarmJournal&) = delete;
    clsRedisAlarmJournal& operator=(const clsRedisAlarmJournal&) = delete;

    QString DisplayName() const override { return m_cUrl.DisplayUrl(); }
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
    using Args = clsRedisConnection::Args;
    using Reply = clsRedisConnection::Reply;

    Reply Command(const Args& args);
    Reply Script(const char* script, const Args& keysAndArgs, int keyCount);

    clsVarStoreUrl m_cUrl;
    clsRedisConnection m_cConn;
    QByteArray m_strToken;        // our claim, empty when not claimed
    qint64 m_llLastRenewMs = 0;
};

} // namespace qv
