/*
 * Keeps the alarm journal in Redis keys shared by every station on one Redis server. The current
 * picture is a hash of JSON objects, events and operators' requests are streams whose entry ids
 * carry the sequence number, and counters sit in a meta hash. A server first wins the writer key
 * through ClaimWriter. Each later Commit runs one Lua script that checks the claim token and the
 * expected sequence before writing, and it renews the claim's time to live. Readers call
 * LoadCurrent, Sequence, Version and History. Any station may call PostRequest, whose script
 * numbers requests from the meta hash. Redis error replies become clsError 57.
 */
#include "alarms/clsRedisAlarmJournal.h"
#include "platform/clsError.h"
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <hiredis/hiredis.h>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace qv {
namespace {

// Key names of the journal. The commit script receives them as KEYS in the order meta, journal,
// current, writer.
const QByteArray kCurrent = QByteArrayLiteral("quorvel:alarms:current");
const QByteArray kJournal = QByteArrayLiteral("quorvel:alarms:journal");
const QByteArray kRequests = QByteArrayLiteral("quorvel:alarms:requests");
const QByteArray kMeta = QByteArrayLiteral("quorvel:alarms:meta");
const QByteArray kWriter = QByteArrayLiteral("quorvel:alarms:writer");

// KEYS: meta, journal, current, writer. ARGV: token, expected seq, last request,
// event count, changed count, removed count, ttl, then 13 fields per event, 2 per
// changed picture, 1 per removed id.
const char* const kCommitScript = R"LUA(
if redis.call('GET', KEYS[4]) ~= ARGV[1] then return redis.error_reply('QVALARM the claim of this server was lost') end
local seq = tonumber(redis.call('HGET', KEYS[1], 'seq') or '0')
if seq ~= tonumber(ARGV[2]) then return redis.error_reply('QVALARM another writer moved the journal') end
local ne, nc, nr = tonumber(ARGV[4]), tonumber(ARGV[5]), tonumber(ARGV[6])
local p = 8
for i = 1, ne do
  seq = seq + 1
  redis.call('XADD', KEYS[2], seq .. '-1', 'time', ARGV[p], 'alarm', ARGV[p+1], 'from', ARGV[p+2], 'to', ARGV[p+3],
    'event', ARGV[p+4], 'value', ARGV[p+5], 'priority', ARGV[p+6], 'message_en', ARGV[p+7], 'message_ja', ARGV[p+8],
    'area', ARGV[p+9], 'user', ARGV[p+10], 'host', ARGV[p+11], 'note', ARGV[p+12])
  p = p + 13
end
for i = 1, nc do redis.call('HSET', KEYS[3], ARGV[p], ARGV[p+1]); p = p + 2 end
for i = 1, nr do redis.call('HDEL', KEYS[3], ARGV[p]); p = p + 1 end
redis.call('HSET', KEYS[1], 'seq', seq)
if ne + nc + nr > 0 or tonumber(ARGV[3]) > 0 then redis.call('HINCRBY', KEYS[1], 'version', 1) end
if tonumber(ARGV[3]) > 0 then redis.call('HSET', KEYS[1], 'last_request', ARGV[3]) end
redis.call('PEXPIRE', KEYS[4], ARGV[7])
return seq
)LUA";

// KEYS: meta, requests. ARGV: field/value pairs of the request.
const char* const kPostScript = R"LUA(
local n = redis.call('HINCRBY', KEYS[1], 'request_seq', 1)
redis.call('XADD', KEYS[2], n .. '-1', unpack(ARGV))
return n
)LUA";

// KEYS: writer. ARGV: the dead holder's value, our value, ttl.
const char* const kTakeOverScript = R"LUA(
if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('SET', KEYS[1], ARGV[2], 'PX', ARGV[3]) return 1 end
return 0
)LUA";

// Bytes of a string, status or error reply. A null reply or one without a string body, such as nil
// or an integer, gives an empty array.
QByteArray Bytes(const redisReply* r) {
    return r && r->str ? QByteArray(r->str, static_cast<qsizetype>(r->len)) : QByteArray();
}

// An integer reply is taken as it is, and any other reply is parsed from its text, so a nil reply
// from HGET on a missing field reads as 0.
qint64 Int(const redisReply* r) {
    if (!r) return 0;
    if (r->type == REDIS_REPLY_INTEGER) return r->integer;
    return Bytes(r).toLongLong();
}

QByteArray Num(qint64 v) { return QByteArray::number(v); }

// The buffer is zeroed and only size-1 bytes are offered, so the name stays terminated even if
// gethostname truncates it.
QByteArray HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof(name) - 1) != 0) return QByteArrayLiteral("localhost");
    return QByteArray(name);
}
QByteArray Utf8(const QString& s) { return s.toUtf8(); }

// The picture stored under the alarm id in the current hash. The id itself is the hash field, so
// it is not in the JSON.
QByteArray EncodeCurrent(const AlarmCurrent& c) {
    QJsonObject o{{QStringLiteral("state"), static_cast<int>(c.eState)},
                  {QStringLiteral("condition"), c.bCondition},
                  {QStringLiteral("since"), c.llSinceMs},
                  {QStringLiteral("shelved_until"), c.llShelvedUntilMs},
                  {QStringLiteral("note"), c.strNote},
                  {QStringLiteral("value"), c.strValue},
                  {QStringLiteral("priority"), c.lPriority},
                  {QStringLiteral("message_en"), c.strMessageEn},
                  {QStringLiteral("message_ja"), c.strMessageJa},
                  {QStringLiteral("area"), c.strArea},
                  {QStringLiteral("group"), c.strGroup},
                  {QStringLiteral("user"), c.strUser},
                  {QStringLiteral("host"), c.strHost},
                  {QStringLiteral("acted"), c.llActedMs}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Returns false only when the text is not a JSON object, and LoadCurrent then skips that alarm.
// Missing members fall back to zero or empty, and priority falls back to 3. An unknown state code
// becomes BadQuality.
bool DecodeCurrent(const QString& id, const QByteArray& json, AlarmCurrent& c) {
    const QJsonDocument d = QJsonDocument::fromJson(json);
    if (!d.isObject()) return false;
    const QJsonObject o = d.object();
    c.strId = id;
    if (!AlarmStateFromCode(o.value(QStringLiteral("state")).toInt(-1), c.eState)) c.eState = AlarmState::BadQuality;
    c.bCondition = o.value(QStringLiteral("condition")).toBool();
    c.llSinceMs = o.value(QStringLiteral("since")).toInteger();
    c.llShelvedUntilMs = o.value(QStringLiteral("shelved_until")).toInteger();
    c.strNote = o.value(QStringLiteral("note")).toString();
    c.strValue = o.value(QStringLiteral("value")).toString();
    c.lPriority = o.value(QStringLiteral("priority")).toInt(3);
    c.strMessageEn = o.value(QStringLiteral("message_en")).toString();
    c.strMessageJa = o.value(QStringLiteral("message_ja")).toString();
    c.strArea = o.value(QStringLiteral("area")).toString();
    c.strGroup = o.value(QStringLiteral("group")).toString();
    c.strUser = o.value(QStringLiteral("user")).toString();
    c.strHost = o.value(QStringLiteral("host")).toString();
    c.llActedMs = o.value(QStringLiteral("acted")).toInteger();
    return true;
}

// The fields of one stream entry as a map.
QHash<QByteArray, QByteArray> Fields(const redisReply* entry) {
    // A stream entry arrives as [id, [field1, value1, field2, value2, ...]]. A trailing field
    // without a value is dropped.
    QHash<QByteArray, QByteArray> out;
    if (!entry || entry->type != REDIS_REPLY_ARRAY || entry->elements < 2) return out;
    const redisReply* kv = entry->element[1];
    if (!kv || kv->type != REDIS_REPLY_ARRAY) return out;
    for (size_t k = 0; k + 1 < kv->elements; k += 2) out.insert(Bytes(kv->element[k]), Bytes(kv->element[k + 1]));
    return out;
}

// The sequence part of an entry id, for example "42-1" gives 42. A malformed entry gives 0.
qint64 EntryNumber(const redisReply* entry) {
    if (!entry || entry->type != REDIS_REPLY_ARRAY || entry->elements < 1) return 0;
    return Bytes(entry->element[0]).split('-').value(0).toLongLong();
}

// States or event keys that fail to decode are left as AlarmTransition's defaults.
AlarmTransition DecodeEvent(const redisReply* entry) {
    const auto f = Fields(entry);
    AlarmTransition t;
    t.llSeq = EntryNumber(entry);
    t.llTimeMs = f.value("time").toLongLong();
    t.strAlarm = QString::fromUtf8(f.value("alarm"));
    AlarmStateFromCode(f.value("from").toInt(), t.eFrom);
    AlarmStateFromCode(f.value("to").toInt(), t.eTo);
    AlarmEventFromKey(QString::fromUtf8(f.value("event")), t.eEvent);
    t.strValue = QString::fromUtf8(f.value("value"));
    t.lPriority = f.value("priority").toInt();
    t.strMessageEn = QString::fromUtf8(f.value("message_en"));
    t.strMessageJa = QString::fromUtf8(f.value("message_ja"));
    t.strArea = QString::fromUtf8(f.value("area"));
    t.strUser = QString::fromUtf8(f.value("user"));
    t.strHost = QString::fromUtf8(f.value("host"));
    t.strNote = QString::fromUtf8(f.value("note"));
    return t;
}

} // namespace

// Connects at once. Command opens the connection again whenever it has been dropped.
clsRedisAlarmJournal::clsRedisAlarmJournal(const clsVarStoreUrl& url, int lWaitMs)
    : m_cUrl(url), m_cConn(url, QStringLiteral("Alarm journal ") + url.DisplayUrl(), lWaitMs) {
    m_cConn.Open();
}

clsRedisAlarmJournal::~clsRedisAlarmJournal() {
    // Give the claim back at once so that a restarted server need not wait for it
    // to run out; only our own claim is deleted.
    if (!m_strToken.isEmpty() && m_cConn.IsOpen()) {
        // A failure while leaving is swallowed so that the destructor never throws. The claim then
        // simply runs out after kClaimTtlMs.
        try {
            Script("if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end return 0",
                   {kWriter, m_strToken}, 1);
        } catch (const clsError&) {
        }
    }
}

// Every Redis call goes through here, so each error reply turns into clsError 57. Messages from
// the scripts are cut down to the text after the "QVALARM " prefix and before " script:". For
// example, "... QVALARM the claim of this server was lost script: ..." is reported as "the claim
// of this server was lost".
clsRedisAlarmJournal::Reply clsRedisAlarmJournal::Command(const Args& args) {
    if (!m_cConn.IsOpen()) m_cConn.Open();
    Reply r = m_cConn.Command(args);
    if (r->type == REDIS_REPLY_ERROR) {
        QString msg = QString::fromUtf8(Bytes(r.get()));
        const int at = msg.indexOf(QLatin1String("QVALARM "));
        if (at >= 0) msg = msg.mid(at + 8).section(QLatin1String(" script:"), 0, 0);
        throw clsError(57, QStringLiteral("Alarm journal %1: %2").arg(DisplayName(), msg));
    }
    return r;
}

// Sends the whole script text with EVAL on every call. keysAndArgs must begin with keyCount key
// names, followed by the script's ARGV values.
clsRedisAlarmJournal::Reply clsRedisAlarmJournal::Script(const char* script, const Args& keysAndArgs, int keyCount) {
    Args args{QByteArrayLiteral("EVAL"), QByteArray(script), Num(keyCount)};
    args.append(keysAndArgs);
    return Command(args);
}

// Returns true if the claim is already held or has just been won. Otherwise holder is filled for a
// message and false is returned. The token "HOST PID UUID" lets a later caller on the same host
// test whether the holder still runs, and the random UUID makes the token unique per claim.
bool clsRedisAlarmJournal::ClaimWriter(QString& holder) {
    if (!m_strToken.isEmpty()) return true;
    const QByteArray mine = HostName() + ' ' + Num(::getpid()) + ' ' +
                            QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    // SET with NX only succeeds when nobody holds the key, and it then answers with a status
    // reply. A nil reply means another token is stored.
    Reply r = Command({QByteArrayLiteral("SET"), kWriter, mine, QByteArrayLiteral("NX"), QByteArrayLiteral("PX"),
                       Num(kClaimTtlMs)});
    if (r->type == REDIS_REPLY_STATUS) {
        m_strToken = mine;
        m_llLastRenewMs = QDateTime::currentMSecsSinceEpoch();
        return true;
    }
    const QByteArray other = Bytes(Command({QByteArrayLiteral("GET"), kWriter}).get());
    const QList<QByteArray> parts = other.split(' ');
    // A holder on this machine whose process is gone died without giving the
    // claim back (kill -9): take it over instead of waiting for it to run out.
    if (parts.size() == 3 && parts[0] == HostName()) {
        // kill with signal 0 only tests for the process. ESRCH means no such process exists, while
        // other errors, such as missing permission, leave the claim alone.
        const pid_t pid = static_cast<pid_t>(parts[1].toLongLong());
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH) {
            // The script replaces the key only if it still holds the dead holder's token, so a
            // holder that changed in between is not overwritten.
            if (Int(Script(kTakeOverScript, {kWriter, other, mine, Num(kClaimTtlMs)}, 1).get()) == 1) {
                m_strToken = mine;
                m_llLastRenewMs = QDateTime::currentMSecsSinceEpoch();
                return true;
            }
        }
    }
    // A value that does not split into three parts, for example a host name containing a space or
    // a key that expired meanwhile, is reported only as "another server".
    holder = parts.size() == 3 ? QStringLiteral("process %1 on %2").arg(QString::fromUtf8(parts[1]), QString::fromUtf8(parts[0]))
                               : QStringLiteral("another server");
    return false;
}

QList<AlarmRequest> clsRedisAlarmJournal::PendingRequests(int limit) {
    const qint64 last = LastAppliedRequest();
    // The start id "N-0" for N = last+1 skips every request already applied. With last = 7 the
    // range starts at "8-0", and at most limit entries come back in ascending id order.
    Reply r = Command({QByteArrayLiteral("XRANGE"), kRequests, Num(last + 1) + "-0", QByteArrayLiteral("+"),
                       QByteArrayLiteral("COUNT"), Num(limit)});
    QList<AlarmRequest> out;
    for (size_t k = 0; r->type == REDIS_REPLY_ARRAY && k < r->elements; ++k) {
        const auto f = Fields(r->element[k]);
        AlarmRequest q;
        q.llId = EntryNumber(r->element[k]);
        q.llTimeMs = f.value("time").toLongLong();
        const QString kind = QString::fromUtf8(f.value("kind"));
        // A kind that is not known is still passed on, as an Acknowledge of the alarm named "?"
        // plus the kind text, just as the SQLite journal does.
        if (!AlarmRequestKindFromKey(kind, q.eKind)) {
            q.eKind = AlarmRequestKind::Acknowledge;
            q.strAlarm = QStringLiteral("?") + kind;
        } else {
            q.strAlarm = QString::fromUtf8(f.value("alarm"));
        }
        q.llDurationMs = f.value("duration").toLongLong();
        q.strReason = QString::fromUtf8(f.value("reason"));
        q.strUser = QString::fromUtf8(f.value("user"));
        q.strHost = QString::fromUtf8(f.value("host"));
        out.append(q);
    }
    return out;
}

qint64 clsRedisAlarmJournal::LastAppliedRequest() {
    return Int(Command({QByteArrayLiteral("HGET"), kMeta, QByteArrayLiteral("last_request")}).get());
}

void clsRedisAlarmJournal::Commit(QList<AlarmTransition>& events, const QList<AlarmCurrent>& changed,
                                  const QStringList& removed, qint64 lastRequest) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The claim must be renewed before its 10 s time to live runs out. When the last renewal was
    // 2000 ms or more ago, an otherwise empty commit still runs the script, whose PEXPIRE extends
    // the claim.
    const bool renewDue = !m_strToken.isEmpty() && now - m_llLastRenewMs >= kClaimRenewMs;
    if (events.isEmpty() && changed.isEmpty() && removed.isEmpty() && lastRequest <= 0 && !renewDue) return;
    if (m_strToken.isEmpty())
        throw clsError(57, QStringLiteral("Alarm journal %1: written without a claim").arg(DisplayName()));
    // Sent as the expected sequence. If another writer appended in between, the script refuses the
    // whole commit.
    const qint64 seq = Sequence();
    // Fixed ARGV 1 to 7 come first, which is why the script's reading position p starts at 8. The
    // events then follow as 13 values each, in the script's order, then id/JSON pairs, then the
    // removed ids.
    Args a{kMeta, kJournal, kCurrent, kWriter, m_strToken, Num(seq), Num(lastRequest), Num(events.size()),
           Num(changed.size()), Num(removed.size()), Num(kClaimTtlMs)};
    a.reserve(a.size() + events.size() * 13 + changed.size() * 2 + removed.size());
    for (const AlarmTransition& t : events)
        a << Num(t.llTimeMs) << Utf8(t.strAlarm) << Num(static_cast<int>(t.eFrom)) << Num(static_cast<int>(t.eTo))
          << Utf8(AlarmEventKey(t.eEvent)) << Utf8(t.strValue) << Num(t.lPriority) << Utf8(t.strMessageEn)
          << Utf8(t.strMessageJa) << Utf8(t.strArea) << Utf8(t.strUser) << Utf8(t.strHost) << Utf8(t.strNote);
    for (const AlarmCurrent& c : changed) a << Utf8(c.strId) << EncodeCurrent(c);
    for (const QString& id : removed) a << Utf8(id);
    // All-or-nothing: if it throws, nothing was written, and the events keep their old llSeq
    // values.
    Script(kCommitScript, a, 4);
    m_llLastRenewMs = now;
    qint64 s = seq;
    // Numbers the events just as the script did, from seq+1 upward. For seq 41 and three events
    // they become 42, 43 and 44.
    for (AlarmTransition& t : events) t.llSeq = ++s;
}

QHash<QString, AlarmCurrent> clsRedisAlarmJournal::LoadCurrent() {
    Reply r = Command({QByteArrayLiteral("HGETALL"), kCurrent});
    QHash<QString, AlarmCurrent> out;
    // HGETALL answers with a flat list id1, json1, id2, json2, and so on. Entries whose JSON does
    // not decode are left out.
    for (size_t k = 0; r->type == REDIS_REPLY_ARRAY && k + 1 < r->elements; k += 2) {
        AlarmCurrent c;
        const QString id = QString::fromUtf8(Bytes(r->element[k]));
        if (DecodeCurrent(id, Bytes(r->element[k + 1]), c)) out.insert(id, c);
    }
    return out;
}

qint64 clsRedisAlarmJournal::Version() {
    return Int(Command({QByteArrayLiteral("HGET"), kMeta, QByteArrayLiteral("version")}).get());
}

qint64 clsRedisAlarmJournal::Sequence() {
    return Int(Command({QByteArrayLiteral("HGET"), kMeta, QByteArrayLiteral("seq")}).get());
}

QList<AlarmTransition> clsRedisAlarmJournal::History(const AlarmHistoryQuery& q) {
    QList<AlarmTransition> out;
    QByteArray end = QByteArrayLiteral("+");
    constexpr int kChunk = 1000;
    // Pages backwards from the newest event in chunks of 1000 until q.lLimit events have matched.
    while (out.size() < q.lLimit) {
        Reply r = Command({QByteArrayLiteral("XREVRANGE"), kJournal, end, QByteArrayLiteral("-"),
                           QByteArrayLiteral("COUNT"), Num(kChunk)});
        if (r->type != REDIS_REPLY_ARRAY || r->elements == 0) break;
        bool older = false;
        for (size_t k = 0; k < r->elements && out.size() < q.lLimit; ++k) {
            AlarmTransition t = DecodeEvent(r->element[k]);
            // Events are met newest first, so the first one older than llFromMs ends the whole
            // search. Events newer than llToMs are only skipped.
            if (t.llTimeMs < q.llFromMs) { older = true; break; }
            if (t.llTimeMs > q.llToMs) continue;
            if (!q.strAlarm.isEmpty() && t.strAlarm != q.strAlarm) continue;
            if (t.lPriority > q.lMaxPriority) continue;
            out.append(t);
        }
        const qint64 lastSeq = EntryNumber(r->element[r->elements - 1]);
        // Stops on the reached limit, on a chunk shorter than 1000 (the stream's start), or on
        // sequence 1.
        if (older || r->elements < static_cast<size_t>(kChunk) || lastSeq <= 1) break;
        // Every journal id ends in "-1", so the next page ends just before the oldest entry seen.
        // After an oldest of 5001 the next page ends at "5000-1".
        end = Num(lastSeq - 1) + "-1";
    }
    return out;
}

// Sets the request's time and id. The script takes the id from meta's request_seq counter, so ids
// ascend without gaps in the order Redis runs the posts, and PendingRequests can read past
// last_request by id.
qint64 clsRedisAlarmJournal::PostRequest(AlarmRequest& r) {
    r.llTimeMs = QDateTime::currentMSecsSinceEpoch();
    Args a{kMeta, kRequests, QByteArrayLiteral("time"), Num(r.llTimeMs), QByteArrayLiteral("kind"),
           Utf8(AlarmRequestKindKey(r.eKind)), QByteArrayLiteral("alarm"), Utf8(r.strAlarm),
           QByteArrayLiteral("duration"), Num(r.llDurationMs), QByteArrayLiteral("reason"), Utf8(r.strReason),
           QByteArrayLiteral("user"), Utf8(r.strUser), QByteArrayLiteral("host"), Utf8(r.strHost)};
    r.llId = Int(Script(kPostScript, a, 2).get());
    return r.llId;
}

} // namespace qv
