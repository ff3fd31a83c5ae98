/*
 * Drives one Modbus device from a worker loop. Run connects over TCP, a serial RTU line, or RTU
 * frames on a socket from ConnectTcp, then sends queued writes through WriteOne each round and
 * reads every planned block in Poll when the poll time comes. Both go through Transact, which
 * frames a PDU with the unit, paces requests by lFrameDelayMs and checks each reply against its
 * request. Per-unit state in m_units lets one silent unit rest with its own growing pause while
 * the others go on over the same connection. m_lastWords and m_haveLast keep the words last seen
 * per tag, so only changed values are pushed, and a failure blamed on the connection closes it so
 * that Run retries.
 */
#include "bridge/clsModbusLink.h"
#include "bridge/modTagCodec.h"
#include <QFile>
#include <QMap>
#include <QSet>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <modbus/modbus.h>

namespace qv {

namespace {
// First pause for both a reconnect and a silent unit; each further failure doubles it, up to
// lRetryMaxMs.
constexpr qint64 kFirstPauseMs = 100;

// Names a block by its first and last address for messages: start 100 with count 4 gives 100-103.
QString RangeText(const ReadBlock& b) {
    return QStringLiteral("%1 %2-%3 of unit %4")
        .arg(TableName(b.eTable))
        .arg(b.lStart)
        .arg(b.lStart + b.lCount - 1)
        .arg(b.lUnit);
}
} // namespace

// The block plan, the per-tag word caches and the per-block error texts are sized once here and
// indexed by tag or block number afterwards. Every unit a tag names gets an entry, so
// m_units.size() tells Poll whether the device has more than one unit.
clsModbusLink::clsModbusLink(DeviceConfig device) : clsDeviceLink(std::move(device)) {
    m_blocks = PlanReads(m_device);
    m_lastWords.resize(m_device.tags.size());
    m_haveLast.fill(false, m_device.tags.size());
    m_blockError.resize(m_blocks.size());
    for (const TagConfig& t : m_device.tags) m_units.insert(t.lUnit, Unit());
}

bool clsModbusLink::UnitResting(int unit) const {
    const auto it = m_units.constFind(unit);
    // A unit with no entry, or one not silent, never rests; a silent one rests only until
    // llRetryMs, after which its next request serves as a probe.
    return it != m_units.constEnd() && it->bSilent && NowMs() < it->llRetryMs;
}

// Leaves all state untouched and returns false when no unit other than this one is in `answered`.
// Otherwise the pause is 100 ms on the first silence and doubles on each later timeout while
// silent (100, 200, 400 ...), capped at lRetryMaxMs.
bool clsModbusLink::UnitFails(int unit, const QString& error, const QSet<int>& answered) {
    bool others = false;
    for (int u : answered) others = others || u != unit;
    if (!others) return false;
    Unit& u = m_units[unit];
    u.bAnswered = false;
    u.llPauseMs = u.bSilent ? std::min<qint64>(u.llPauseMs * 2, m_device.lRetryMaxMs) : kFirstPauseMs;
    u.llRetryMs = NowMs() + u.llPauseMs;
    // Reports and publishes only on the step into silence, so repeated timeouts while resting stay
    // quiet.
    if (!u.bSilent) {
        u.bSilent = true;
        NoteError(QStringLiteral("unit %1: %2").arg(unit).arg(error));
        Report(QStringLiteral("%1: unit %2 does not answer: %3; the other units go on, values written to it meanwhile "
                              "are dropped")
                   .arg(m_strName).arg(unit).arg(error),
               m_strName + QStringLiteral(" unit %1 down").arg(unit));
        PublishSilent();
    }
    // A late reply of the silent unit must not be taken for the next request's.
    modbus_flush(m_ctx);
    return true;
}

void clsModbusLink::UnitAnswers(int unit) {
    Unit& u = m_units[unit];
    u.bAnswered = true;
    // bAnswered is set on every answer so that WriteOne can tell which units answer on this
    // connection; the report and republish happen only on the step out of silence.
    if (!u.bSilent) return;
    u.bSilent = false;
    Report(QStringLiteral("%1: unit %2 answers again").arg(m_strName).arg(unit), m_strName + QStringLiteral(" unit %1 up").arg(unit));
    PublishSilent();
}

// Rebuilds the whole list from m_units on each change and sorts it, since hash order is arbitrary.
void clsModbusLink::PublishSilent() {
    QList<int> silent;
    for (auto it = m_units.constBegin(); it != m_units.constEnd(); ++it)
        if (it->bSilent) silent << it.key();
    std::sort(silent.begin(), silent.end());
    SetSilentUnits(silent);
}

clsModbusLink::~clsModbusLink() {
    Stop();
    Close();
}

// The range spans the library's errno values for Modbus exception replies, from illegal function
// to gateway target.
bool clsModbusLink::IsDeviceException(int err) {
    // The device answered, but not with data: the connection itself is sound.
    return err >= EMBXILFUN && err <= EMBXGTAR;
}

namespace {
// A TCP connection for RTU frames, made within `timeoutMs`; -1 with `error` set.
int ConnectTcp(const QString& host, int port, int timeoutMs, QString& error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (rc != 0) {
        error = QString::fromLocal8Bit(::gai_strerror(rc));
        return -1;
    }
    int fd = -1;
    error = QStringLiteral("no address");
    // Each resolved address is tried in turn until one connects, and `error` keeps the last
    // failure. The socket is non-blocking so that connect can be bounded: on EINPROGRESS poll
    // waits up to timeoutMs for writability, and SO_ERROR then gives the real outcome; a poll with
    // no event leaves ETIMEDOUT.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int err = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            err = ETIMEDOUT;
            if (::poll(&p, 1, timeoutMs) == 1) {
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            }
        }
        if (err != 0) {
            error = QString::fromLocal8Bit(std::strerror(err));
            ::close(fd);
            fd = -1;
            continue;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // After a successful connect the socket was made blocking again for the library's reads;
        // Nagle is turned off so that short request frames go out at once.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ::freeaddrinfo(found);
    // -1 when no address connected; the address list is freed on every path past a successful
    // lookup.
    return fd;
}
} // namespace

bool clsModbusLink::Connect(QString& error) {
    // Starting from a closed state keeps a reconnect from leaking the previous context or socket.
    Close();
    const QByteArray host = m_device.strHost.toUtf8();
    const QByteArray port = QByteArray::number(m_device.lPort);
    int fd = -1;
    switch (m_device.eTransport) {
    case DeviceConfig::Transport::Tcp:
        m_ctx = modbus_new_tcp_pi(host.constData(), port.constData());
        break;
    case DeviceConfig::Transport::Rtu: {
        // Any parity other than None or Even maps to odd.
        const char parity = m_device.eParity == DeviceConfig::Parity::None   ? 'N'
                            : m_device.eParity == DeviceConfig::Parity::Even ? 'E'
                                                                             : 'O';
        m_ctx = modbus_new_rtu(QFile::encodeName(m_device.strSerialDevice).constData(), m_device.lBaud, parity,
                               m_device.lDataBits, m_device.lStopBits);
        break;
    }
    case DeviceConfig::Transport::RtuOverTcp:
        // RTU frames (unit, PDU, CRC) over a TCP stream, as gateways pass them on:
        // the RTU framing of the library on a socket of our own.
        fd = ConnectTcp(m_device.strHost, m_device.lPort, m_device.lTimeoutMs, error);
        if (fd < 0) return false;
        // The RTU context supplies only framing and CRC here: its device name is never opened,
        // because the socket from ConnectTcp is installed below and modbus_connect is skipped.
        m_ctx = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
        break;
    }
    if (!m_ctx) {
        error = QString::fromLocal8Bit(modbus_strerror(errno));
        // No context took the socket, so it is closed here.
        if (fd >= 0) ::close(fd);
        return false;
    }
    // The timeout is split for the library: 2500 ms gives 2 s and 500000 µs, used both for the
    // whole reply and for the gap between bytes.
    const uint32_t sec = uint32_t(m_device.lTimeoutMs / 1000);
    const uint32_t usec = uint32_t((m_device.lTimeoutMs % 1000) * 1000);
    modbus_set_response_timeout(m_ctx, sec, usec);
    modbus_set_byte_timeout(m_ctx, sec, usec);
    if (fd >= 0) {
        modbus_set_socket(m_ctx, fd);
        // Makes Close close the descriptor itself instead of calling the library's close.
        m_bOwnSocket = true;
        return true;
    }
    if (modbus_connect(m_ctx) != 0) {
        error = QString::fromLocal8Bit(modbus_strerror(errno));
        Close();
        return false;
    }
    return true;
}

void clsModbusLink::Close() {
    // Runs even without a context, so that every unit counts as unheard on a new connection until
    // it answers again.
    for (Unit& u : m_units) u.bAnswered = false;
    if (!m_ctx) return;
    if (m_bOwnSocket) {
        // Not the library's close: it would restore serial settings on a socket.
        const int fd = modbus_get_socket(m_ctx);
        if (fd >= 0) ::close(fd);
        m_bOwnSocket = false;
    } else {
        modbus_close(m_ctx);
    }
    modbus_free(m_ctx);
    m_ctx = nullptr;
}

clsModbusLink::Outcome clsModbusLink::Transact(int unit, const QByteArray& pdu, QByteArray& data, QString& error) {
    QByteArray raw;
    raw.reserve(pdu.size() + 1);
    // The request is the unit byte followed by the PDU; the library adds the transport header or
    // CRC when it sends it raw.
    raw.append(char(unit)).append(pdu);
    modbus_set_slave(m_ctx, unit);
    if (m_device.lFrameDelayMs > 0) {
        // Keeps at least lFrameDelayMs between the end of the last request and this one: last
        // reply at 1000, delay 50 and now 1020 waits 30 ms.
        const qint64 wait = m_llLastReplyMs + m_device.lFrameDelayMs - NowMs();
        if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    }
    // The destructor stamps the end time on every return path, failures included, so the delay
    // also follows timeouts.
    struct Stamp {
        clsModbusLink* link;
        ~Stamp() { link->m_llLastReplyMs = NowMs(); }
    } stamp{this};
    // Stores the errno that Poll and WriteOne test for ETIMEDOUT; device exceptions become
    // Refused, everything else Failed.
    auto failed = [&](int err) {
        m_lLastErrno = err;
        error = QString::fromLocal8Bit(modbus_strerror(err));
        return IsDeviceException(err) ? Outcome::Refused : Outcome::Failed;
    };
    if (modbus_send_raw_request(m_ctx, reinterpret_cast<const uint8_t*>(raw.constData()), int(raw.size())) < 0)
        return failed(errno);
    uint8_t rsp[MODBUS_MAX_ADU_LENGTH];
    const int len = modbus_receive_confirmation(m_ctx, rsp);
    if (len < 0) return failed(errno);
    // The header length is the offset of the function code, and the unit byte sits just before it
    // in both RTU and TCP framing; a reply needs at least a function code and one more byte.
    const int off = modbus_get_header_length(m_ctx);
    if (len < off + 2) return failed(EMBBADDATA);
    // A reply for another unit (a gateway or server that mixes them up) would put
    // that unit's values into this one's elements.
    if (rsp[off - 1] != uint8_t(unit)) {
        m_lLastErrno = EMBBADSLAVE;
        error = QStringLiteral("a reply from unit %1 to a request for unit %2").arg(rsp[off - 1]).arg(unit);
        return Outcome::Failed;
    }
    const uint8_t fc = uint8_t(pdu[0]);
    // An exception reply carries the function code with its top bit set; known exception codes map
    // onto the library's errno range, any other code onto EMBUNKEXC.
    if (rsp[off] == (fc | 0x80)) {
        const int code = rsp[off + 1];
        if (code >= MODBUS_EXCEPTION_ILLEGAL_FUNCTION && code <= MODBUS_EXCEPTION_GATEWAY_TARGET)
            return failed(MODBUS_ENOBASE + code);
        return failed(EMBUNKEXC);
    }
    if (rsp[off] != fc) return failed(EMBBADDATA);
    data = QByteArray(reinterpret_cast<const char*>(rsp + off + 1), len - off - 1);
    // What the reply must hold: a byte count and that many bytes after a read, the
    // request's address and count or value echoed after a write.
    if (fc <= 4) {
        // The count comes from bytes 3 and 4 of a read PDU: 10 coils need (10+7)/8 = 2 bytes and 3
        // registers need 6, and the byte count must match exactly.
        const int count = (uchar(pdu[3]) << 8) | uchar(pdu[4]);
        const int bytes = fc <= 2 ? (count + 7) / 8 : count * 2;
        if (data.size() < bytes + 1 || uchar(data[0]) != bytes) return failed(EMBBADDATA);
        // Strips the byte count and anything after the expected bytes.
        data = data.mid(1, bytes);
    } else if (data.size() < 4 || data.left(4) != pdu.mid(1, 4)) {
        return failed(EMBBADDATA);
    }
    return Outcome::Done;
}

namespace {
// Five bytes: the function code, then the address and a 16-bit count or value, both high byte
// first. Function 5 at address 0x0102 with 0xFF00 gives 05 01 02 FF 00.
QByteArray Pdu(int fc, int address, int countOrValue) {
    QByteArray p;
    p.append(char(fc)).append(char(address >> 8)).append(char(address & 0xFF));
    p.append(char((countOrValue >> 8) & 0xFF)).append(char(countOrValue & 0xFF));
    return p;
}

// An unlisted table value falls back to the holding-register read.
int ReadFunction(ModbusTable t) {
    switch (t) {
    case ModbusTable::Coil: return 1;
    case ModbusTable::DiscreteInput: return 2;
    case ModbusTable::HoldingRegister: return 3;
    case ModbusTable::InputRegister: return 4;
    }
    return 3;
}
} // namespace

bool clsModbusLink::Poll(QString& error) {
    qint64 requests = 0;
    bool changed = false;
    // Units that timed out in this poll: silent on their own if another unit
    // answered, else the connection is to blame. Their other blocks wait.
    QMap<int, QString> timedOut;
    QSet<int> answered;
    for (int bi = 0; bi < m_blocks.size(); ++bi) {
        const ReadBlock& b = m_blocks[bi];
        // A resting unit's blocks, and the remaining blocks of a unit that already timed out this
        // round, are skipped without a request.
        if (UnitResting(b.lUnit) || timedOut.contains(b.lUnit)) continue;
        ++requests;
        QByteArray data;
        QString text;
        const Outcome o = Transact(b.lUnit, Pdu(ReadFunction(b.eTable), b.lStart, b.lCount), data, text);
        if (o == Outcome::Failed) {
            // With more than one unit, a timeout is held until the round ends and it is known
            // whether another unit answered, and the flush drops a late reply. With one unit, or
            // on any other failure, the round ends at once as a connection fault.
            if (m_lLastErrno == ETIMEDOUT && m_units.size() > 1) {
                timedOut.insert(b.lUnit, text);
                modbus_flush(m_ctx);
                continue;
            }
            Count(0, requests, 0, 0);
            error = text;
            return false;
        }
        UnitAnswers(b.lUnit);
        answered.insert(b.lUnit);
        // A refusal still proves the unit alive; its text is reported only when it differs from
        // this block's last one.
        if (o == Outcome::Refused) {
            if (m_blockError[bi] != text) {
                m_blockError[bi] = text;
                NoteError(RangeText(b) + QStringLiteral(": ") + text);
                Report(QStringLiteral("%1: reading %2: %3").arg(m_strName, RangeText(b), text));
            }
            continue;
        }
        if (!m_blockError[bi].isEmpty()) {
            m_blockError[bi].clear();
            Report(QStringLiteral("%1: %2 reads again").arg(m_strName, RangeText(b)));
        }
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        for (int ti : b.tags) {
            const TagConfig& t = m_device.tags[ti];
            // Offsets count elements from the block start. A bit at offset 10 is bit 2 of byte 1,
            // and a register at offset 3 starts at byte 6, high byte first.
            const int off = t.lAddress - b.lStart;
            QVector<quint16> now;
            if (t.IsBitTable()) {
                now = {quint16((bytes[off / 8] >> (off % 8)) & 1)};
            } else {
                now.resize(t.Count());
                for (int i = 0; i < t.Count(); ++i) now[i] = quint16((bytes[2 * (off + i)] << 8) | bytes[2 * (off + i) + 1]);
            }
            // Unchanged words push nothing, so words recorded after a write do not echo into the
            // store; Refresh clears m_haveLast to force the next push.
            if (m_haveLast[ti] && m_lastWords[ti] == now) continue;
            m_lastWords[ti] = now;
            m_haveLast[ti] = true;
            changed = Push(ti, t.IsBitTable() ? QVariant(now[0] != 0) : DecodeRegisters(t, now.constData())) || changed;
        }
    }
    // A timed-out unit that cannot be blamed on itself fails the whole poll as a connection fault.
    for (auto it = timedOut.constBegin(); it != timedOut.constEnd(); ++it) {
        if (UnitFails(it.key(), it.value(), answered)) continue;
        Count(0, requests, 0, 0);
        error = it.value();
        return false;
    }
    Count(1, requests, 0, 0);
    if (changed) Notify();
    return true;
}

void clsModbusLink::Refresh(int tag) {
    m_haveLast[tag] = false;
    ForgetPushed(tag);
}

void clsModbusLink::Drop(const std::deque<PendingWrite>& writes) {
    if (writes.empty()) return;
    Count(0, 0, 0, qint64(writes.size()));
    // The store shows what was dropped; the next poll must put the device's value back.
    for (const PendingWrite& w : writes) Refresh(w.lTag);
}

// Returns false only for a failure blamed on the connection. An encoding error, a resting unit, a
// refusal or a unit going silent drops this write and returns true, so the rest of the queue goes
// on.
bool clsModbusLink::WriteOne(const PendingWrite& w, QString& error) {
    const TagConfig& t = m_device.tags[w.lTag];
    QVector<quint16> words;
    bool bit = false;
    QString why;
    const bool encoded = t.IsBitTable() ? EncodeBit(w.value, bit, why) : EncodeRegisters(t, w.value, words, why);
    if (!encoded) {
        // The store holds a value the device never got: read the device's afresh.
        Refresh(w.lTag);
        Count(0, 0, 0, 1);
        NoteError(QStringLiteral("element %1: %2").arg(t.lElement).arg(why));
        Report(QStringLiteral("%1: element %2 not written to %3 %4: %5")
                   .arg(m_strName).arg(t.lElement).arg(TableName(t.eTable)).arg(t.lAddress).arg(why));
        return true;
    }
    // A resting unit's writes are dropped, not kept for later.
    if (UnitResting(t.lUnit)) {
        Refresh(w.lTag);
        Count(0, 0, 0, 1);
        return true;
    }
    if (t.IsBitTable()) words = {quint16(bit ? 1 : 0)};
    QByteArray pdu;
    // Bits use function 5 with 0xFF00 for on. A single register uses 6 unless bForceMultipleWrite
    // is set; otherwise 16 with a byte count follows, so 2 words give count 2, byte count 4 and
    // four data bytes.
    if (t.IsBitTable()) {
        pdu = Pdu(5, t.lAddress, bit ? 0xFF00 : 0);
    } else if (words.size() == 1 && !m_device.bForceMultipleWrite) {
        pdu = Pdu(6, t.lAddress, words[0]);
    } else {
        pdu = Pdu(16, t.lAddress, int(words.size()));
        pdu.append(char(words.size() * 2));
        for (quint16 v : words) pdu.append(char(v >> 8)).append(char(v & 0xFF));
    }
    QByteArray data;
    QString text;
    const Outcome o = Transact(t.lUnit, pdu, data, text);
    if (o != Outcome::Done) {
        // The device's value is now unknown: read it afresh so the store shows the truth.
        Refresh(w.lTag);
        Count(0, 1, 0, 1);
        if (o == Outcome::Failed) {
            // Only units heard from since this connection opened, and not silent, show that the
            // connection itself still works.
            QSet<int> answering;
            for (auto it = m_units.constBegin(); it != m_units.constEnd(); ++it)
                if (it->bAnswered && !it->bSilent) answering.insert(it.key());
            if (m_lLastErrno == ETIMEDOUT && UnitFails(t.lUnit, text, answering)) return true;
            error = text;
            return false;
        }
        NoteError(QStringLiteral("element %1: %2").arg(t.lElement).arg(text));
        Report(QStringLiteral("%1: element %2 not written to %3 %4: %5")
                   .arg(m_strName).arg(t.lElement).arg(TableName(t.eTable)).arg(t.lAddress).arg(text));
        return true;
    }
    UnitAnswers(t.lUnit);
    Count(0, 1, 1, 0);
    // The tag now holds what was written; other tags over the same words read it
    // afresh, so that their elements follow.
    for (int i = 0; i < m_device.tags.size(); ++i) {
        const TagConfig& o = m_device.tags[i];
        if (i != w.lTag && o.lUnit == t.lUnit && o.eTable == t.eTable && o.lAddress < t.lAddress + t.Count() &&
            t.lAddress < o.lAddress + o.Count())
            Refresh(i);
    }
    // For a tag that also reads, the written words become the last seen ones, so the next poll
    // that reads them back pushes nothing.
    if (t.Reads()) {
        m_lastWords[w.lTag] = words;
        m_haveLast[w.lTag] = true;
        NoteWritten(w.lTag, t.IsBitTable() ? QVariant(bit) : DecodeRegisters(t, words.constData()));
    }
    return true;
}

void clsModbusLink::Run(const QString&) {
    qint64 pause = kFirstPauseMs;
    qint64 nextAttempt = NowMs();
    qint64 nextPoll = NowMs();
    // Each connection failure closes the link, reports it down and doubles the reconnect pause:
    // 100, 200, 400 ms and so on, up to lRetryMaxMs.
    auto failed = [&](const QString& error) {
        Close();
        Down(error);
        nextAttempt = NowMs() + pause;
        pause = std::min<qint64>(pause * 2, m_device.lRetryMaxMs);
    };
    while (!StopRequested()) {
        if (!m_ctx) {
            // Values for a device that does not answer are dropped, not kept for later.
            Drop(TakeWrites());
            if (NowMs() < nextAttempt) {
                WaitUntil(nextAttempt);
                continue;
            }
            QString error;
            if (!Connect(error)) {
                failed(error);
                continue;
            }
            nextPoll = NowMs();
            // Up() and a short pause again only once a request went through: a
            // server that accepts and then does not answer is not working again.
            if (m_blocks.isEmpty()) {
                pause = kFirstPauseMs;
                Up();
            }
        }
        QString error;
        bool ok = true;
        std::deque<PendingWrite> writes = TakeWrites();
        // Writes stop at the first connection failure, and the rest of the queue goes to Drop.
        while (ok && !writes.empty()) {
            ok = WriteOne(writes.front(), error);
            writes.pop_front();
        }
        Drop(writes);
        if (ok && NowMs() >= nextPoll) {
            ok = Poll(error);
            if (ok) {
                pause = kFirstPauseMs;
                Up();
            }
            // Keeps a fixed rhythm: with 1000 ms due at 5000 the next poll is 6000, but if this
            // poll ran until 7200 the next is 8200 rather than a burst of catch-up polls.
            nextPoll += m_device.lPollMs;
            if (nextPoll <= NowMs()) nextPoll = NowMs() + m_device.lPollMs;
        }
        if (!ok) {
            failed(error);
            continue;
        }
        WaitUntil(nextPoll);
    }
    Close();
}

} // namespace qv
