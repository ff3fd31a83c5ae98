#include "runtime/clsRedisVarStore.h"
#include <cerrno>
#include "platform/clsError.h"
#include "runtime/modVarCodec.h"
#include <QCryptographicHash>
#include <QFile>
#include <QUuid>
#include <hiredis/hiredis.h>
#include <csignal>
#include <pthread.h>
#include <sys/time.h>

namespace qv {

namespace {

const char* const kMetaKey = "quorvel:meta";
const char* const kSeqKey = "quorvel:seq";
const char* const kChangesKey = "quorvel:changes";
constexpr int kFormat = 1;

QByteArray VarKey(qint32 index) { return QByteArrayLiteral("quorvel:var:") + QByteArray::number(index); }

QByteArray ReplyBytes(const redisReply* r) {
    if (!r) return QByteArray();
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
        return QByteArray(r->str, static_cast<qsizetype>(r->len));
    if (r->type == REDIS_REPLY_INTEGER) return QByteArray::number(static_cast<qint64>(r->integer));
    return QByteArray();
}

bool ReplyIsNil(const redisReply* r) { return !r || r->type == REDIS_REPLY_NIL; }

qint64 ReplyInt(const redisReply* r, qint64 fallback = 0) {
    if (!r) return fallback;
    if (r->type == REDIS_REPLY_INTEGER) return r->integer;
    if (r->type == REDIS_REPLY_STRING) {
        bool ok = false;
        const qint64 v = QByteArray(r->str, static_cast<qsizetype>(r->len)).toLongLong(&ok);
        return ok ? v : fallback;
    }
    return fallback;
}

timeval WaitTime(qint32 ms) {
    if (ms < 1) ms = 1;
    return timeval{ms / 1000, (ms % 1000) * 1000};
}

const redisReply* Element(const redisReply* r, size_t i) {
    if (!r || r->type != REDIS_REPLY_ARRAY || i >= r->elements) return nullptr;
    return r->element[i];
}

// hiredis writes with write(2): a server that went away would raise SIGPIPE and end
// the whole program. While a guard lives, SIGPIPE is blocked on this thread and a
// SIGPIPE raised meanwhile is taken off again, so a failed write is only an error
// of the call. Process-wide signal handlers stay as the program set them.
class clsSigPipeGuard {
public:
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

} // namespace

const QByteArray& clsRedisVarStore::SetScript() {
    static const QByteArray script(R"LUA(-- Quorvel variable store on Redis: writes one element and bumps its stamps in one
-- atomic step. Every writer (Quorvel itself, scripts, redis-cli users) must write
-- through this script so that panels notice the change.
--   redis-cli --eval quorvel-set-var.lua , ELEMENT TYPE [VALUE]
--   redis-cli EVAL "$(cat quorvel-set-var.lua)" 0 ELEMENT TYPE [VALUE]
-- Returns {time in ms since 1970 UTC, write counter, change sequence}.
local n = tonumber(ARGV[1])
local max = tonumber(redis.call('HGET', 'quorvel:meta', 'max'))
if not max then
  return redis.error_reply('ERR quorvel: store not initialised (run quorvel-vars init)')
end
if not n or n ~= math.floor(n) or n < 0 or n > max then
  return redis.error_reply('ERR quorvel: element number out of range 0..' .. max)
end
local t = ARGV[2]
if not t or t == '' then
  return redis.error_reply('ERR quorvel: missing type')
end
local key = 'quorvel:var:' .. string.format('%d', n)
local now = redis.call('TIME')
local ms = tonumber(now[1]) * 1000 + math.floor(tonumber(now[2]) / 1000)
local cnt = tonumber(redis.call('HGET', key, 'cnt') or '0') or 0
if ARGV[4] and tonumber(ARGV[4]) ~= cnt then
  return false
end
if cnt >= 2147483647 then cnt = -2147483648 else cnt = cnt + 1 end
local seq = redis.call('INCR', 'quorvel:seq')
redis.call('HSET', key, 'type', t, 'value', ARGV[3] or '',
           'ts', string.format('%d', ms), 'cnt', string.format('%d', cnt), 'chg', seq)
redis.call('ZADD', 'quorvel:changes', seq, n)
return {ms, cnt, seq}
)LUA");
    return script;
}

void clsRedisVarStore::ReplyDeleter::operator()(redisReply* r) const { freeReplyObject(r); }

clsRedisVarStore::clsRedisVarStore(const clsVarStoreUrl& url, qint32 maxIndexIfNew, qint32 lWaitMs)
    : m_cUrl(url), m_lMaxIfNew(maxIndexIfNew < 0 ? 0 : maxIndexIfNew), m_lWaitMs(lWaitMs) {
    m_strScriptSha = QCryptographicHash::hash(SetScript(), QCryptographicHash::Sha1).toHex();
    Connect();
}

clsRedisVarStore::~clsRedisVarStore() { Drop(); }

void clsRedisVarStore::Drop() {
    if (m_ctx) redisFree(m_ctx);
    m_ctx = nullptr;
}

void clsRedisVarStore::IoFailure(const QString& what) {
    // A server that did not answer within the wait limit may answer later: busy,
    // not gone (the library reports its socket time-out as an I/O error).
    const int code = errno;
    const bool timedOut = m_ctx && m_ctx->err == REDIS_ERR_IO &&
                          (code == EAGAIN || code == EWOULDBLOCK || code == ETIMEDOUT || code == EINPROGRESS);
    const QString detail = m_ctx && m_ctx->err ? QString::fromLocal8Bit(m_ctx->errstr) : QStringLiteral("no answer");
    Drop();
    const QString text = QStringLiteral("Variable store %1: %2: %3").arg(DisplayUrl(), what, detail);
    if (timedOut) throw clsStoreBusy(57, text);
    throw clsError(57, text);
}

void clsRedisVarStore::EnsureConnected() {
    if (!m_ctx) Connect();
}

void clsRedisVarStore::Connect() {
    Drop();
    const timeval connectTimeout = WaitTime(m_lWaitMs);
    if (m_cUrl.eKind == clsVarStoreUrl::Kind::RedisUnix)
        m_ctx = redisConnectUnixWithTimeout(QFile::encodeName(m_cUrl.strPath).constData(), connectTimeout);
    else
        m_ctx = redisConnectWithTimeout(m_cUrl.strHost.toUtf8().constData(), m_cUrl.lPort, connectTimeout);
    if (!m_ctx) throw clsError(57, QStringLiteral("Variable store %1: out of memory").arg(DisplayUrl()));
    if (m_ctx->err) IoFailure(QStringLiteral("cannot connect"));
    // A stuck server must not freeze the run timer for longer than the limit.
    redisSetTimeout(m_ctx, WaitTime(m_lWaitMs));
    // Connected is not yet usable: a refused password, database or store leaves
    // no connection behind (the constructor's caller never sees this object, and
    // a later call must start over rather than talk on a refused connection).
    try {
        if (!m_cUrl.strPassword.isEmpty()) {
            Args auth{QByteArrayLiteral("AUTH")};
            if (!m_cUrl.strUser.isEmpty()) auth << m_cUrl.strUser.toUtf8();
            auth << m_cUrl.strPassword.toUtf8();
            Command(auth);
        }
        if (m_cUrl.lDb != 0) Command({QByteArrayLiteral("SELECT"), QByteArray::number(m_cUrl.lDb)});
        InitialiseMeta();
    } catch (...) {
        Drop();
        throw;
    }
}

void clsRedisVarStore::InitialiseMeta() {
    // HSETNX: the first creator's element count wins when two start at once.
    const std::vector<Reply> r = Pipeline({
        {"HSETNX", kMetaKey, "format", QByteArray::number(kFormat)},
        {"HSETNX", kMetaKey, "max", QByteArray::number(m_lMaxIfNew)},
        {"HSETNX", kMetaKey, "id", QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()},
        {"HMGET", kMetaKey, "format", "max", "id"}});
    const redisReply* meta = r[3].get();
    if (ReplyInt(Element(meta, 0), -1) != kFormat) {
        Drop();
        throw clsError(57, QStringLiteral("Variable store %1: the server holds no variable store of format %2")
                               .arg(DisplayUrl()).arg(kFormat));
    }
    m_lMax = CheckedMaxIndex(ReplyInt(Element(meta, 1), -1));
    m_strStoreId = ReplyBytes(Element(meta, 2));
    m_cMirror.Reset(m_lMax);
}

clsRedisVarStore::Reply clsRedisVarStore::Command(const Args& args) {
    std::vector<Reply> r = Pipeline({args});
    return std::move(r[0]);
}

std::vector<clsRedisVarStore::Reply> clsRedisVarStore::Pipeline(const QList<Args>& commands) {
    EnsureConnected();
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
        if (redisAppendCommandArgv(m_ctx, static_cast<int>(argv.size()), argv.data(), argvlen.data()) != REDIS_OK)
            IoFailure(QStringLiteral("sending failed"));
    }
    std::vector<Reply> replies;
    replies.reserve(static_cast<size_t>(commands.size()));
    QByteArray firstError;
    for (qsizetype i = 0; i < commands.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(m_ctx, &raw) != REDIS_OK || !raw) IoFailure(QStringLiteral("connection lost"));
        Reply r(static_cast<redisReply*>(raw));
        if (r->type == REDIS_REPLY_ERROR && firstError.isEmpty()) firstError = ReplyBytes(r.get());
        replies.push_back(std::move(r));
    }
    // NOSCRIPT is answered by the caller (EVAL fallback); other errors are the caller's error.
    if (!firstError.isEmpty() && !firstError.startsWith("NOSCRIPT"))
        throw clsError(57, QStringLiteral("Variable store %1: %2").arg(DisplayUrl(), QString::fromUtf8(firstError)));
    return replies;
}

void clsRedisVarStore::SetWaitLimit(qint32 lWaitMs) {
    m_lWaitMs = lWaitMs;
    if (m_ctx) redisSetTimeout(m_ctx, WaitTime(m_lWaitMs));
}

qint32 clsRedisVarStore::MaxIndex() {
    EnsureConnected();
    return m_lMax;
}

QVariant clsRedisVarStore::GetValue(qint32 index) {
    CheckIndex(index, MaxIndex());
    const Reply r = Command({"HMGET", VarKey(index), "type", "value"});
    const redisReply* type = Element(r.get(), 0);
    if (ReplyIsNil(type)) return QVariant(); // never written
    const QString typeName = QString::fromUtf8(ReplyBytes(type));
    const redisReply* value = Element(r.get(), 1);
    QVariant raw;
    if (!ReplyIsNil(value)) {
        const QByteArray bytes = ReplyBytes(value);
        if (typeName.trimmed().compare(QLatin1String("bytes"), Qt::CaseInsensitive) == 0) raw = bytes;
        else raw = QString::fromUtf8(bytes);
    }
    return DecodeVarValue(typeName, raw, index);
}

void clsRedisVarStore::SetValue(qint32 index, const QVariant& value) {
    Write(index, value, {});
}

bool clsRedisVarStore::SetValueIfUnchanged(qint32 index, const QVariant& value, const VarStamp& seen) {
    return Write(index, value, {QByteArray::number(seen.lCount)});
}

bool clsRedisVarStore::Write(qint32 index, const QVariant& value, const Args& condition) {
    CheckIndex(index, MaxIndex());
    const EncodedVar e = EncodeVarValue(value);
    const Args tail = Args{QByteArray::number(index), e.strType.toUtf8(), RawVarToBytes(e.varRaw)} + condition;
    Reply r = Command(Args{"EVALSHA", m_strScriptSha, "0"} + tail);
    if (r->type == REDIS_REPLY_ERROR) // NOSCRIPT: the server has not seen the script yet
        r = Command(Args{"EVAL", SetScript(), "0"} + tail);
    if (ReplyIsNil(r.get())) return false; // written by someone since
    const VarStamp s{ReplyInt(Element(r.get(), 0)), static_cast<qint32>(ReplyInt(Element(r.get(), 1)))};
    m_cMirror.Record(index, s, ReplyInt(Element(r.get(), 2)));
    return true;
}

QList<bool> clsRedisVarStore::SetValues(const QList<VarWrite>& writes) {
    if (writes.isEmpty()) return {};
    QList<Args> scripts;
    scripts.reserve(writes.size() + 2);
    scripts.append({"MULTI"});
    for (const VarWrite& w : writes) {
        const EncodedVar e = EncodeVarValue(w.value);
        Args a{"EVALSHA", m_strScriptSha, "0", QByteArray::number(w.lIndex), e.strType.toUtf8(), RawVarToBytes(e.varRaw)};
        if (w.lIfCount) a << QByteArray::number(*w.lIfCount);
        scripts.append(a);
    }
    scripts.append({"EXEC"});
    auto isNoScript = [](const redisReply* r) {
        return r && r->type == REDIS_REPLY_ERROR && ReplyBytes(r).startsWith("NOSCRIPT");
    };
    for (int attempt = 0;; ++attempt) {
        const qint32 max = MaxIndex();
        for (const VarWrite& w : writes) CheckIndex(w.lIndex, max);
        std::vector<Reply> r;
        try {
            // The script checks each element against the count on the server; with
            // the count watched and found as checked above, no element of the batch
            // can fail there while another is written.
            const std::vector<Reply> head = Pipeline({{"WATCH", kMetaKey}, {"HMGET", kMetaKey, "max", "id"}});
            const redisReply* meta = head[1].get();
            if (ReplyInt(Element(meta, 0), -1) != m_lMax || ReplyBytes(Element(meta, 1)) != m_strStoreId) {
                Command({"UNWATCH"});
                if (attempt >= 2) throw clsError(57, QStringLiteral("Variable store %1: the store keeps changing its "
                                                                    "size; nothing of the batch written").arg(DisplayUrl()));
                Poll(); // takes the new count and mirror over
                continue;
            }
            r = Pipeline(scripts);
        } catch (const clsError&) {
            // Never leave a watch or a transaction open on a connection kept for later.
            Drop();
            throw;
        }
        const redisReply* exec = r.back().get();
        bool bNoScript = false;
        for (const Reply& each : r) bNoScript = bNoScript || isNoScript(each.get());
        if (exec->type == REDIS_REPLY_ARRAY)
            for (size_t i = 0; i < exec->elements; ++i) bNoScript = bNoScript || isNoScript(exec->element[i]);
        if (bNoScript && attempt < 2) {
            // Not one element ran: the script is unknown to the server as a whole.
            Command({"SCRIPT", "LOAD", SetScript()});
            continue;
        }
        if (ReplyIsNil(exec)) {
            if (attempt < 2) continue; // the count changed after all: check again
            throw clsError(57, QStringLiteral("Variable store %1: the store keeps changing its size; nothing of the "
                                              "batch written").arg(DisplayUrl()));
        }
        if (exec->type != REDIS_REPLY_ARRAY || exec->elements != size_t(writes.size()))
            throw clsError(57, QStringLiteral("Variable store %1: the batch was not written: %2")
                                   .arg(DisplayUrl(), QString::fromUtf8(ReplyBytes(exec))));
        QList<bool> written;
        written.reserve(writes.size());
        QByteArray firstError;
        for (qsizetype i = 0; i < writes.size(); ++i) {
            const redisReply* one = exec->element[i];
            if (one->type == REDIS_REPLY_ERROR) {
                if (firstError.isEmpty()) firstError = ReplyBytes(one);
                written.append(false);
                continue;
            }
            written.append(!ReplyIsNil(one));
            if (ReplyIsNil(one)) continue; // written by someone since
            const VarStamp st{ReplyInt(Element(one, 0)), static_cast<qint32>(ReplyInt(Element(one, 1)))};
            m_cMirror.Record(writes[i].lIndex, st, ReplyInt(Element(one, 2)));
        }
        // Only a server that lost the store in the middle gets here.
        if (!firstError.isEmpty())
            throw clsError(57, QStringLiteral("Variable store %1: %2").arg(DisplayUrl(), QString::fromUtf8(firstError)));
        return written;
    }
}

VarStamp clsRedisVarStore::GetStamp(qint32 index) {
    return GetStamps({index}).constFirst();
}

QList<VarStamp> clsRedisVarStore::GetStamps(const QList<qint32>& indexes) {
    const qint32 max = MaxIndex();
    QList<Args> commands;
    commands.reserve(indexes.size());
    for (qint32 i : indexes) {
        CheckIndex(i, max);
        commands.append({"HMGET", VarKey(i), "ts", "cnt"});
    }
    const std::vector<Reply> replies = Pipeline(commands);
    QList<VarStamp> out;
    out.reserve(indexes.size());
    for (const Reply& r : replies)
        out.append(VarStamp{ReplyInt(Element(r.get(), 0)), static_cast<qint32>(ReplyInt(Element(r.get(), 1)))});
    return out;
}

void clsRedisVarStore::Poll() {
    EnsureConnected();
    const QByteArray after = "(" + QByteArray::number(m_cMirror.Sequence());
    std::vector<Reply> r = Pipeline({{"HMGET", kMetaKey, "max", "id"},
                                     {"GET", kSeqKey},
                                     {"ZRANGEBYSCORE", kChangesKey, after, "+inf", "WITHSCORES"}});
    const redisReply* meta = r[0].get();
    if (ReplyIsNil(Element(meta, 1))) {
        // The server lost the store (flushed or restarted empty): start it again.
        InitialiseMeta();
        r[2] = Command({"ZRANGEBYSCORE", kChangesKey, "(0", "+inf", "WITHSCORES"});
    } else {
        const qint32 max = CheckedMaxIndex(ReplyInt(Element(meta, 0), -1));
        const QByteArray id = ReplyBytes(Element(meta, 1));
        const qint64 seq = ReplyInt(r[1].get());
        if (id != m_strStoreId || max != m_lMax || seq < m_cMirror.Sequence()) {
            m_strStoreId = id;
            m_lMax = max;
            m_cMirror.Reset(max);
            r[2] = Command({"ZRANGEBYSCORE", kChangesKey, "(0", "+inf", "WITHSCORES"});
        }
        m_cMirror.SetSequence(seq);
    }
    const redisReply* changes = r[2].get();
    if (!changes || changes->type != REDIS_REPLY_ARRAY || changes->elements == 0) return;
    QList<qint32> indexes;
    qint64 top = 0;
    for (size_t i = 0; i + 1 < changes->elements; i += 2) {
        indexes.append(static_cast<qint32>(ReplyInt(changes->element[i], -1)));
        top = std::max<qint64>(top, static_cast<qint64>(ReplyBytes(changes->element[i + 1]).toDouble()));
    }
    QList<Args> commands;
    commands.reserve(indexes.size());
    for (qint32 i : indexes) commands.append({"HMGET", VarKey(i), "ts", "cnt", "chg"});
    const std::vector<Reply> stamps = Pipeline(commands);
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const redisReply* s = stamps[static_cast<size_t>(i)].get();
        m_cMirror.Record(indexes[i], VarStamp{ReplyInt(Element(s, 0)), static_cast<qint32>(ReplyInt(Element(s, 1)))},
                         ReplyInt(Element(s, 2)));
    }
    m_cMirror.SetSequence(top);
}

VarStamp clsRedisVarStore::CachedStamp(qint32 index) {
    CheckIndex(index, m_lMax);
    return m_cMirror.Stamp(index);
}

QList<qint32> clsRedisVarStore::ChangedSince(qint64& cursor) {
    Poll();
    QList<qint32> out = m_cMirror.ChangedAfter(cursor);
    cursor = m_cMirror.Sequence();
    return out;
}

void clsRedisVarStore::Resize(qint32 maxIndex) {
    if (maxIndex < 0) throw clsError::InvalidCall();
    RequestedMaxIndex(maxIndex);
    Command({"HSET", kMetaKey, "max", QByteArray::number(maxIndex)});
    m_lMax = maxIndex;
    m_cMirror.Reset(maxIndex);
    Poll();
}

} // namespace qv
