#pragma once
// clsRedisConnection: one connection to the Redis server a store URL names, for the
// stores kept on Redis (the variable store, the alarm journal). It connects with a
// bounded wait, logs in and selects the database the URL asks for, and sends
// commands in one round trip; the stores keep their own layout and their own
// reading of error replies.
//
// Failures: a connection that cannot be made or is lost, and a server that does not
// answer within the wait limit, close the connection and throw clsError 57 whose
// text begins with the owner's name ("Variable store redis://…"); a time-out throws
// the busy kind (clsStoreBusy), as the server may answer later. A refused password or
// database leaves the connection closed. A closed connection stays closed until
// Open: the owner decides when to connect again (and what to set up then).
// hiredis writes with write(2); while a call runs, SIGPIPE from a server that went
// away is blocked and taken off on this thread, so it is only an error of the call.
//
// Owns its hiredis context. Not thread-safe: one thread at a time, like the stores.
#include "runtime/clsVarStoreUrl.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

struct redisContext;
struct redisReply;

namespace qv {

class clsRedisConnection {
public:
    using Args = QList<QByteArray>;
    struct ReplyDeleter {
        void operator()(redisReply* r) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyDeleter>;

    // name: how messages name the owner ("Variable store redis://host:6379/0").
    // Does not connect.
    clsRedisConnection(const clsVarStoreUrl& url, const QString& name, qint32 lWaitMs);
    ~clsRedisConnection();
    clsRedisConnection(const clsRedisConnection&) = delete;
    clsRedisConnection& operator=(const clsRedisConnection&) = delete;

    bool IsOpen() const { return m_ctx != nullptr; }
    // Closes any connection, then connects, logs in (AUTH) and selects the database.
    void Open();
    void Close();
    // Bounds the connect and every answer from now on (milliseconds, at least 1).
    void SetWaitLimit(qint32 lWaitMs);

    // Sends the commands in one round trip and returns their replies in order;
    // error replies are returned as they are. Throws as above when the connection
    // fails (and when it is closed: Open first).
    std::vector<Reply> Pipeline(const QList<Args>& commands);
    Reply Command(const Args& args);

    // The text of a string, status or error reply (empty for others).
    static QByteArray Bytes(const redisReply* r);
    static bool IsError(const redisReply* r);

private:
    [[noreturn]] void Fail(const QString& what);

    clsVarStoreUrl m_cUrl;
    QString m_strName;
    qint32 m_lWaitMs;
    redisContext* m_ctx = nullptr;
};

} // namespace qv
