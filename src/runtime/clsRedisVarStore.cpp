/*
 * Keeps the Quorvel variable store on a Redis server: a meta hash (format, max, id), one hash per
 * written element, a change counter and a sorted set of each element's last change number. Every
 * value write goes through one Lua script run by its SHA1 (EVALSHA), with a full EVAL or SCRIPT
 * LOAD when the server answers NOSCRIPT. Reads and writes pass through the local Pipeline, which
 * connects again on demand and turns error replies into clsError 57. Poll copies the server's
 * stamps into m_cMirror, which CachedStamp and ChangedSince then answer from. Connecting, and a
 * store that has vanished from the server, both run InitialiseMeta, which creates the meta hash if
 * absent and resets the mirror.
 */
#include "runtime/clsRedisVarStore.h"
#include "platform/clsError.h"
#include "runtime/modVarCodec.h"
#include <QCryptographicHash>
#include <QUuid>
#include <hiredis/hiredis.h>

namespace qv {

namespace {

const char* const kMetaKey = "quorvel:meta";
const char* const kSeqKey = "quorvel:seq";
const char* const kChangesKey = "quorvel:changes";
constexpr int kFormat = 1;

// Same key text the script builds with string.format('%d', n): index 12 gives "quorvel:var:12".
QByteArray VarKey(qint32 index) { return QByteArrayLiteral("quorvel:var:") + QByteArray::number(index); }

// Unlike clsRedisConnection::Bytes, integer replies also come back as decimal text, so ids and
// counts read the same whichever way the server returns them.
QByteArray ReplyBytes(const redisReply* r) {
    if (!r) return QByteArray();
    if (r->type == REDIS_REPLY_STRING || r->type == REDIS_REPLY_STATUS || r->type == REDIS_REPLY_ERROR)
        return QByteArray(r->str, static_cast<qsizetype>(r->len));
    if (r->type == REDIS_REPLY_INTEGER) return QByteArray::number(static_cast<qint64>(r->integer));
    return QByteArray();
}

bool ReplyIsNil(const redisReply* r) { return !r || r->type == REDIS_REPLY_NIL; }

// Missing, nil, non-numeric or other reply types give the fallback; GetStamps and Poll rely on
// this to read a never-written element as the stamp {0, 0}.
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

// Returns nullptr for a missing reply, a non-array or an index past the end, so that callers can
// feed the result straight into ReplyInt, ReplyBytes or ReplyIsNil and get their fallbacks.
const redisReply* Element(const redisReply* r, size_t i) {
    if (!r || r->type != REDIS_REPLY_ARRAY || i >= r->elements) return nullptr;
    return r->element[i];
}

} // namespace

// The function-local static builds the script text once and hands out the same bytes to every
// caller, so the SHA1 taken in the constructor always matches what EVAL and SCRIPT LOAD send.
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

// A negative maxIndexIfNew is stored as 0. The constructor connects at once, so a server that
// cannot be used makes construction throw.
clsRedisVarStore::clsRedisVarStore(const clsVarStoreUrl& url, qint32 maxIndexIfNew, qint32 lWaitMs)
    : m_cUrl(url), m_lMaxIfNew(maxIndexIfNew < 0 ? 0 : maxIndexIfNew), m_lWaitMs(lWaitMs),
      m_cConn(url, QStringLiteral("Variable store ") + url.DisplayUrl(), lWaitMs) {
    // Redis names a loaded script by the lowercase hex SHA1 of its body, so the hash of SetScript
    // is the name EVALSHA needs, known without asking the server.
    m_strScriptSha = QCryptographicHash::hash(SetScript(), QCryptographicHash::Sha1).toHex();
    Connect();
}

clsRedisVarStore::~clsRedisVarStore() = default;

void clsRedisVarStore::Drop() { m_cConn.Close(); }

void clsRedisVarStore::EnsureConnected() {
    if (!m_cConn.IsOpen()) Connect();
}

void clsRedisVarStore::Connect() {
    m_cConn.Open();
    // The connection is usable only with a store of our format behind it.
    try {
        // Any throw after Open, including a store of the wrong format, closes the connection
        // again, so IsOpen stays false and the next call runs Connect in full.
        InitialiseMeta();
    } catch (...) {
        Drop();
        throw;
    }
}

// Only the first HSETNX on each field takes effect, so a running store keeps its format, size and
// id; the final HMGET, in the same round trip, reads whichever values won.
void clsRedisVarStore::InitialiseMeta() {
    // HSETNX: the first creator's element count wins when two start at once.
    const std::vector<Reply> r = Pipeline({
        {"HSETNX", kMetaKey, "format", QByteArray::number(kFormat)},
        {"HSETNX", kMetaKey, "max", QByteArray::number(m_lMaxIfNew)},
        {"HSETNX", kMetaKey, "id", QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1()},
        {"HMGET", kMetaKey, "format", "max", "id"}});
    const redisReply* meta = r[3].get();
    // A missing format field reads as -1 and fails this test like a wrong format.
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

// Any error reply throws, except that the loop stops at the first NOSCRIPT reply and hands all
// replies back, so Write and SetValues can load the script and retry.
std::vector<clsRedisVarStore::Reply> clsRedisVarStore::Pipeline(const QList<Args>& commands) {
    EnsureConnected();
    std::vector<Reply> replies = m_cConn.Pipeline(commands);
    // NOSCRIPT is answered by the caller (EVAL fallback); other errors are the caller's error.
    for (const Reply& r : replies) {
        if (!clsRedisConnection::IsError(r.get())) continue;
        const QByteArray error = ReplyBytes(r.get());
        if (error.startsWith("NOSCRIPT")) break;
        throw clsError(57, QStringLiteral("Variable store %1: %2").arg(DisplayUrl(), QString::fromUtf8(error)));
    }
    return replies;
}

void clsRedisVarStore::SetWaitLimit(qint32 lWaitMs) {
    m_lWaitMs = lWaitMs;
    m_cConn.SetWaitLimit(lWaitMs);
}

qint32 clsRedisVarStore::MaxIndex() {
    EnsureConnected();
    return m_lMax;
}

// Reading a never-written element gives a null QVariant without calling DecodeVarValue; an element
// with a type but no value passes a null raw value to it.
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
        // Only the type "bytes", any case and spacing, keeps the raw bytes; every other type is
        // decoded from UTF-8 text.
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
    // ARGV for the script: 1 index, 2 type name, 3 value bytes, and 4, only for a conditional
    // write, the write counter the caller saw.
    const Args tail = Args{QByteArray::number(index), e.strType.toUtf8(), RawVarToBytes(e.varRaw)} + condition;
    Reply r = Command(Args{"EVALSHA", m_strScriptSha, "0"} + tail);
    // Pipeline throws every other error reply, so an error that gets here is NOSCRIPT; EVAL runs
    // the full text and also makes the server keep the script for later EVALSHA calls.
    if (r->type == REDIS_REPLY_ERROR) // NOSCRIPT: the server has not seen the script yet
        r = Command(Args{"EVAL", SetScript(), "0"} + tail);
    // The script returns false when ARGV[4] differs from the stored counter, and Redis turns a Lua
    // false into a nil reply.
    if (ReplyIsNil(r.get())) return false; // written by someone since
    // Script reply {ms, cnt, seq}: the first two form the stamp, and seq tells the mirror which
    // change number this write got.
    const VarStamp s{ReplyInt(Element(r.get(), 0)), static_cast<qint32>(ReplyInt(Element(r.get(), 1)))};
    m_cMirror.Record(index, s, ReplyInt(Element(r.get(), 2)));
    return true;
}

QList<bool> clsRedisVarStore::SetValues(const QList<VarWrite>& writes) {
    if (writes.isEmpty()) return {};
    QList<Args> scripts;
    // Room for MULTI, one EVALSHA per write and EXEC.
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
    // Passes 0, 1 and 2: a changed size or id, a NOSCRIPT or a discarded EXEC each lead to another
    // pass, and the third occurrence of a changed size or discarded EXEC throws.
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
            // Store size or id other than the ones held locally: the batch is not sent, and Poll
            // takes the new values so the indexes are checked again against them on the next pass.
            if (ReplyInt(Element(meta, 0), -1) != m_lMax || ReplyBytes(Element(meta, 1)) != m_strStoreId) {
                Command({"UNWATCH"});
                if (attempt >= 2) throw clsError(57, QStringLiteral("Variable store %1: the store keeps changing its "
                                                                    "size; nothing of the batch written").arg(DisplayUrl()));
                Poll(); // takes the new count and mirror over
                continue;
            }
            // Replies hold one per sent command: QUEUED for MULTI and for each EVALSHA, then the
            // EXEC reply last, which r.back() takes.
            r = Pipeline(scripts);
        } catch (const clsError&) {
            // Never leave a watch or a transaction open on a connection kept for later.
            Drop();
            throw;
        }
        const redisReply* exec = r.back().get();
        bool bNoScript = false;
        for (const Reply& each : r) bNoScript = bNoScript || isNoScript(each.get());
        // A NOSCRIPT can be answered when a command is queued or come back inside the EXEC array,
        // so both places are searched.
        if (exec->type == REDIS_REPLY_ARRAY)
            for (size_t i = 0; i < exec->elements; ++i) bNoScript = bNoScript || isNoScript(exec->element[i]);
        if (bNoScript && attempt < 2) {
            // Not one element ran: the script is unknown to the server as a whole.
            Command({"SCRIPT", "LOAD", SetScript()});
            continue;
        }
        // A nil EXEC means the watched meta hash changed between WATCH and EXEC and the server ran
        // nothing.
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
        // Writes that succeeded are recorded in the mirror even when another element failed, since
        // EXEC has already applied them; the first error is then thrown after the loop.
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

// Builds the stamp through GetStamps with a one-element list, so index checks and reply handling
// are shared.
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
    // Replies come back in the order of indexes; an element never written has no hash, so its
    // stamp reads {0, 0}.
    const std::vector<Reply> replies = Pipeline(commands);
    QList<VarStamp> out;
    out.reserve(indexes.size());
    for (const Reply& r : replies)
        out.append(VarStamp{ReplyInt(Element(r.get(), 0)), static_cast<qint32>(ReplyInt(Element(r.get(), 1)))});
    return out;
}

void clsRedisVarStore::Poll() {
    EnsureConnected();
    // A leading "(" makes the lower score bound exclusive: with the mirror at sequence 41, only
    // changes numbered 42 and above are returned.
    const QByteArray after = "(" + QByteArray::number(m_cMirror.Sequence());
    std::vector<Reply> r = Pipeline({{"HMGET", kMetaKey, "max", "id"},
                                     {"GET", kSeqKey},
                                     {"ZRANGEBYSCORE", kChangesKey, after, "+inf", "WITHSCORES"}});
    const redisReply* meta = r[0].get();
    // A missing id means the meta hash is gone; InitialiseMeta creates it anew and resets the
    // mirror, so every change on the server is fetched again from sequence 0.
    if (ReplyIsNil(Element(meta, 1))) {
        // The server lost the store (flushed or restarted empty): start it again.
        InitialiseMeta();
        r[2] = Command({"ZRANGEBYSCORE", kChangesKey, "(0", "+inf", "WITHSCORES"});
    } else {
        const qint32 max = CheckedMaxIndex(ReplyInt(Element(meta, 0), -1));
        const QByteArray id = ReplyBytes(Element(meta, 1));
        const qint64 seq = ReplyInt(r[1].get());
        // A new id, a new size, or a counter below the one seen (a store made anew) makes the
        // mirror start over, and all changes are fetched again.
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
    // WITHSCORES replies alternate member and score; the member is the element number and the
    // score its change number. With {"3", "42", "7", "45"}, elements 3 and 7 are read and top
    // becomes 45.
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
    // The mirror's sequence moves on to the highest change number read; with no changes the
    // function has already returned, leaving the counter value set above.
    m_cMirror.SetSequence(top);
}

// Answers from the mirror and the size last known, without touching the server; the caller must
// Poll to get fresher stamps.
VarStamp clsRedisVarStore::CachedStamp(qint32 index) {
    CheckIndex(index, m_lMax);
    return m_cMirror.Stamp(index);
}

// The cursor goes in as the last sequence the caller saw and comes back as the mirror's current
// sequence, ready for the next call.
QList<qint32> clsRedisVarStore::ChangedSince(qint64& cursor) {
    Poll();
    QList<qint32> out = m_cMirror.ChangedAfter(cursor);
    cursor = m_cMirror.Sequence();
    return out;
}

void clsRedisVarStore::Resize(qint32 maxIndex) {
    if (maxIndex < 0) throw clsError::InvalidCall();
    RequestedMaxIndex(maxIndex);
    // The size is set with a plain HSET and does not go through the script, so it bumps no change
    // counter. The local size and mirror follow at once, and Poll then takes the server's stamps
    // of the elements still in range.
    Command({"HSET", kMetaKey, "max", QByteArray::number(maxIndex)});
    m_lMax = maxIndex;
    m_cMirror.Reset(maxIndex);
    Poll();
}

} // namespace qv
