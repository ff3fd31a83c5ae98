/*
 * Wraps one hiredis connection to a Redis server, over TCP or a Unix socket, for a variable store.
 * Open connects with the wait limit as both connect and socket time-out, then sends AUTH and
 * SELECT in one pipeline. Pipeline sends a list of commands and collects one reply per command, in
 * order. Every failure goes through Fail, which closes the context before throwing, so that the
 * next Open starts fresh: a time-out becomes clsStoreBusy, anything else clsError 57.
 */
#include "runtime/clsRedisConnection.h"
#include "platform/clsError.h"
#include "runtime/IVarStore.h"
#include <QFile>
#include <cerrno>
#include <csignal>
#include <hiredis/hiredis.h>
#include <pthread.h>
#include <sys/time.h>

namespace qv {

namespace {

// While a guard lives, SIGPIPE is blocked on this thread and a SIGPIPE raised
// meanwhile is taken off again. Process-wide signal handlers stay as the program
// set them.
class clsSigPipeGuard {
public:
    // Notes whether SIGPIPE was already pending before blocking it, so that the destructor takes
    // off only a SIGPIPE raised while the guard lived and leaves an earlier one to the program.
    clsSigPipeGuard() {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_bPendingBefore = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~clsSigPipeGuard() {
        if (!m_bPendingBefore) {
            sigset_t pending;
            sigpending(&pending);
            // A zero time-out makes sigtimedwait consume the pending signal without waiting;
            // without this, restoring the old mask below would deliver it.
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec zero{0, 0};
                sigtimedwait(&m_set, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    clsSigPipeGuard(const clsSigPipeGuard&) = delete;
    clsSigPipeGuard& operator=(const clsSigPipeGuard&) = delete;

private:
    sigset_t m_set;
    sigset_t m_old;
    bool m_bPendingBefore = false;
};

// Clamps the limit to at least 1 ms and splits it into seconds and microseconds: 1500 gives {1,
// 500000}, and 0 or a negative value gives {0, 1000}.
timeval WaitTime(qint32 ms) {
    if (ms < 1) ms = 1;
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

} // namespace

void clsRedisConnection::ReplyDeleter::operator()(redisReply* r) const { freeReplyObject(r); }

clsRedisConnection::clsRedisConnection(const clsVarStoreUrl& url, const QString& name, qint32 lWaitMs)
    : m_cUrl(url), m_strName(name), m_lWaitMs(lWaitMs) {}

clsRedisConnection::~clsRedisConnection() { Close(); }

void clsRedisConnection::Close() {
    if (m_ctx) redisFree(m_ctx);
    m_ctx = nullptr;
}

void clsRedisConnection::Fail(const QString& what) {
    // A server that did not answer within the wait limit may answer later: busy,
    // not gone (the library reports its socket time-out as an I/O error).
    const int code = errno;
    const bool timedOut = m_ctx && m_ctx->err == REDIS_ERR_IO &&
                          (code == EAGAIN || code == EWOULDBLOCK || code == ETIMEDOUT || code == EINPROGRESS);
    const QString detail = m_ctx && m_ctx->err ? QString::fromLocal8Bit(m_ctx->errstr) : QStringLiteral("no answer");
    Close();
    const QString text = QStringLiteral("%1: %2: %3").arg(m_strName, what, detail);
    if (timedOut) throw clsStoreBusy(57, text);
    throw clsError(57, text);
}

void clsRedisConnection::Open() {
    Close();
    const timeval wait = WaitTime(m_lWaitMs);
    if (m_cUrl.eKind == clsVarStoreUrl::Kind::RedisUnix)
        m_ctx = redisConnectUnixWithTimeout(QFile::encodeName(m_cUrl.strPath).constData(), wait);
    else
        m_ctx = redisConnectWithTimeout(m_cUrl.strHost.toUtf8().constData(), m_cUrl.lPort, wait);
    // hiredis returns a null context only when it could not allocate one; any other failure sets
    // err on the context.
    if (!m_ctx) throw clsError(57, QStringLiteral("%1: out of memory").arg(m_strName));
    if (m_ctx->err) Fail(QStringLiteral("cannot connect"));
    // A stuck server must not hold the caller for longer than the limit.
    redisSetTimeout(m_ctx, wait);
    // Connected is not yet usable: a refused password or database leaves no
    // connection behind, so that a later call starts over rather than talk on it.
    QList<Args> setup;
    if (!m_cUrl.strPassword.isEmpty()) {
        Args auth{QByteArrayLiteral("AUTH")};
        if (!m_cUrl.strUser.isEmpty()) auth << m_cUrl.strUser.toUtf8();
        auth << m_cUrl.strPassword.toUtf8();
        setup << auth;
    }
    // Database 0 is the server's default, so SELECT is sent only for other numbers.
    if (m_cUrl.lDb != 0) setup << Args{QByteArrayLiteral("SELECT"), QByteArray::number(m_cUrl.lDb)};
    if (setup.isEmpty()) return;
    // The first error reply, such as a refused password, closes the connection and throws the
    // server's own text.
    for (const Reply& r : Pipeline(setup)) {
        if (!IsError(r.get())) continue;
        const QString answer = QString::fromUtf8(Bytes(r.get()));
        Close();
        throw clsError(57, QStringLiteral("%1: %2").arg(m_strName, answer));
    }
}

void clsRedisConnection::SetWaitLimit(qint32 lWaitMs) {
    m_lWaitMs = lWaitMs;
    if (m_ctx) redisSetTimeout(m_ctx, WaitTime(m_lWaitMs));
}

std::vector<clsRedisConnection::Reply> clsRedisConnection::Pipeline(const QList<Args>& commands) {
    if (!m_ctx) throw clsError(57, QStringLiteral("%1: not connected").arg(m_strName));
    // SIGPIPE stays blocked for every send and read below, so a peer that closed the socket makes
    // the call fail instead of signalling the process.
    const clsSigPipeGuard guard;
    for (const Args& args : commands) {
        std::vector<const char*> argv;
        std::vector<size_t> argvlen;
        argv.reserve(static_cast<size_t>(args.size()));
        argvlen.reserve(static_cast<size_t>(args.size()));
        for (const QByteArray& a : args) {
            argv.push_back(a.constData());
            argvlen.push_back(static_cast<size_t>(a.size()));
        }
        // Appending only buffers the command; the buffer goes out with the first redisGetReply, so
        // the whole list costs one round trip.
        if (redisAppendCommandArgv(m_ctx, static_cast<int>(argv.size()), argv.data(), argvlen.data()) != REDIS_OK)
            Fail(QStringLiteral("sending failed"));
    }
    std::vector<Reply> replies;
    replies.reserve(static_cast<size_t>(commands.size()));
    for (qsizetype i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        // When a read fails midway, Fail closes the connection, and the replies already read are
        // freed by their owners as the vector unwinds.
        if (redisGetReply(m_ctx, &raw) != REDIS_OK || !raw) Fail(QStringLiteral("connection lost"));
        replies.emplace_back(static_cast<redisReply*>(raw));
    }
    return replies;
}

clsRedisConnection::Reply clsRedisConnection::Command(const Args& args) {
    std::vector<Reply> r = Pipeline({args});
    // Pipeline returns exactly one reply per command, so a single command always yields element 0.
    return std::move(r[0]);
}

// A null reply, or one without a string such as an integer reply, gives empty bytes; the explicit
// length keeps embedded zero bytes.
QByteArray clsRedisConnection::Bytes(const redisReply* r) {
    if (!r || !r->str) return QByteArray();
    return QByteArray(r->str, static_cast<qsizetype>(r->len));
}

bool clsRedisConnection::IsError(const redisReply* r) { return r && r->type == REDIS_REPLY_ERROR; }

} // namespace qv
