#pragma once
// clsRedisVarStore: the variable store of URLs "redis://" and "redis+unix://".
// Layout on the server (docs/variables.md): hash "quorvel:meta" (format, max, id),
// one hash "quorvel:var:N" per written element (type, value, ts, cnt, chg), the
// counter "quorvel:seq" and the sorted set "quorvel:changes" (element -> sequence
// of its last write). All writes go through one Lua script (docs/quorvel-set-var.lua)
// that sets the value and bumps both stamps atomically.
// A lost connection, or a server that does not answer within the wait limit,
// makes the failing call throw clsError 57 and drops the connection; the next call
// connects again. A refused password or store leaves no connection behind. Owns
// its connection.
#include "runtime/IVarStore.h"
#include "runtime/clsRedisConnection.h"
#include "runtime/clsVarStampMirror.h"
#include "runtime/clsVarStoreUrl.h"
#include <QByteArray>
#include <QList>

struct redisReply;

namespace qv {

class clsRedisVarStore : public IVarStore {
public:
    // Connects and creates the store with elements 0..maxIndexIfNew when the
    // server holds none yet. Throws clsError 57 when the server cannot be used.
    // lWaitMs bounds the connect and every answer (see IVarStore::SetWaitLimit).
    explicit clsRedisVarStore(const clsVarStoreUrl& url, qint32 maxIndexIfNew = 10000,
                              qint32 lWaitMs = kDefaultStoreWaitMs);
    ~clsRedisVarStore() override;
    clsRedisVarStore(const clsRedisVarStore&) = delete;
    clsRedisVarStore& operator=(const clsRedisVarStore&) = delete;

    QString DisplayUrl() const override { return m_cUrl.DisplayUrl(); }
    qint32 MaxIndex() override;
    QVariant GetValue(qint32 index) override;
    void SetValue(qint32 index, const QVariant& value) override;
    bool SetValueIfUnchanged(qint32 index, const QVariant& value, const VarStamp& seen) override;
    // The write script once per element inside one MULTI/EXEC, with "quorvel:meta"
    // watched: a store resized or made anew between the check of the elements and
    // the EXEC discards the batch (it is then checked and sent again, twice at most).
    QList<bool> SetValues(const QList<VarWrite>& writes) override;
    VarStamp GetStamp(qint32 index) override;
    QList<VarStamp> GetStamps(const QList<qint32>& indexes) override;
    void Poll() override;
    VarStamp CachedStamp(qint32 index) override;
    qint64 ChangeSequence() override { Poll(); return m_cMirror.Sequence(); }
    QList<qint32> ChangedSince(qint64& cursor) override;
    void SetWaitLimit(qint32 lWaitMs) override;
    qint32 WaitLimit() const override { return m_lWaitMs; }

    // Sets the element count of the store (elements above stay on the server but
    // cannot be reached).
    void Resize(qint32 maxIndex);
    // The write script, byte for byte the file docs/quorvel-set-var.lua.
    static const QByteArray& SetScript();

private:
    using Args = clsRedisConnection::Args;
    using Reply = clsRedisConnection::Reply;

    void EnsureConnected();
    // Runs the write script; `condition` is empty or the expected write counter.
    bool Write(qint32 index, const QVariant& value, const Args& condition);
    void Connect();
    void Drop();
    Reply Command(const Args& args);
    std::vector<Reply> Pipeline(const QList<Args>& commands);
    void LoadMeta(const redisReply* reply);
    void InitialiseMeta();

    clsVarStoreUrl m_cUrl;
    qint32 m_lMaxIfNew;
    qint32 m_lWaitMs;
    clsRedisConnection m_cConn;
    QByteArray m_strScriptSha;
    QByteArray m_strStoreId;
    qint32 m_lMax = 0;
    clsVarStampMirror m_cMirror;
};

} // namespace qv
