#include "bridge/clsModbusLink.h"
#include "bridge/modTagCodec.h"
#include <cerrno>
#include <modbus/modbus.h>

namespace qv {

namespace {
constexpr qint64 kFirstPauseMs = 100;

QString RangeText(const ReadBlock& b) {
    return QStringLiteral("%1 %2-%3 of unit %4")
        .arg(TableName(b.eTable))
        .arg(b.lStart)
        .arg(b.lStart + b.lCount - 1)
        .arg(b.lUnit);
}
} // namespace

clsModbusLink::clsModbusLink(DeviceConfig device) : clsDeviceLink(std::move(device)) {
    m_blocks = PlanReads(m_device);
    m_lastWords.resize(m_device.tags.size());
    m_haveLast.fill(false, m_device.tags.size());
    m_blockError.resize(m_blocks.size());
}

clsModbusLink::~clsModbusLink() {
    Stop();
    Close();
}

bool clsModbusLink::IsDeviceException(int err) {
    // The device answered, but not with data: the connection itself is sound.
    return err >= EMBXILFUN && err <= EMBXGTAR;
}

bool clsModbusLink::Connect(QString& error) {
    Close();
    const QByteArray host = m_device.strHost.toUtf8();
    const QByteArray port = QByteArray::number(m_device.lPort);
    m_ctx = modbus_new_tcp_pi(host.constData(), port.constData());
    if (!m_ctx) {
        error = QString::fromLocal8Bit(modbus_strerror(errno));
        return false;
    }
    const uint32_t sec = uint32_t(m_device.lTimeoutMs / 1000);
    const uint32_t usec = uint32_t((m_device.lTimeoutMs % 1000) * 1000);
    modbus_set_response_timeout(m_ctx, sec, usec);
    modbus_set_byte_timeout(m_ctx, sec, usec);
    if (modbus_connect(m_ctx) != 0) {
        error = QString::fromLocal8Bit(modbus_strerror(errno));
        Close();
        return false;
    }
    return true;
}

void clsModbusLink::Close() {
    if (!m_ctx) return;
    modbus_close(m_ctx);
    modbus_free(m_ctx);
    m_ctx = nullptr;
}

bool clsModbusLink::Poll(QString& error) {
    QVector<quint16> regs;
    QVector<quint8> bits;
    qint64 requests = 0;
    bool changed = false;
    for (int bi = 0; bi < m_blocks.size(); ++bi) {
        const ReadBlock& b = m_blocks[bi];
        modbus_set_slave(m_ctx, b.lUnit);
        int rc = -1;
        ++requests;
        switch (b.eTable) {
        case ModbusTable::Coil:
            bits.resize(b.lCount);
            rc = modbus_read_bits(m_ctx, b.lStart, b.lCount, bits.data());
            break;
        case ModbusTable::DiscreteInput:
            bits.resize(b.lCount);
            rc = modbus_read_input_bits(m_ctx, b.lStart, b.lCount, bits.data());
            break;
        case ModbusTable::HoldingRegister:
            regs.resize(b.lCount);
            rc = modbus_read_registers(m_ctx, b.lStart, b.lCount, regs.data());
            break;
        case ModbusTable::InputRegister:
            regs.resize(b.lCount);
            rc = modbus_read_input_registers(m_ctx, b.lStart, b.lCount, regs.data());
            break;
        }
        if (rc < 0) {
            const int err = errno;
            if (!IsDeviceException(err)) {
                Count(0, requests, 0, 0);
                error = QString::fromLocal8Bit(modbus_strerror(err));
                return false;
            }
            const QString text = QString::fromLocal8Bit(modbus_strerror(err));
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
        for (int ti : b.tags) {
            const TagConfig& t = m_device.tags[ti];
            const int off = t.lAddress - b.lStart;
            QVector<quint16> now;
            if (t.IsBitTable()) now = {quint16(bits[off] ? 1 : 0)};
            else now = QVector<quint16>(regs.constBegin() + off, regs.constBegin() + off + t.Count());
            if (m_haveLast[ti] && m_lastWords[ti] == now) continue;
            m_lastWords[ti] = now;
            m_haveLast[ti] = true;
            Push(ti, t.IsBitTable() ? QVariant(now[0] != 0) : DecodeRegisters(t, now.constData()));
            changed = true;
        }
    }
    Count(1, requests, 0, 0);
    if (changed) Notify();
    return true;
}

bool clsModbusLink::WriteOne(const PendingWrite& w, QString& error) {
    const TagConfig& t = m_device.tags[w.lTag];
    QVector<quint16> words;
    bool bit = false;
    QString why;
    const bool encoded = t.IsBitTable() ? EncodeBit(w.value, bit, why) : EncodeRegisters(t, w.value, words, why);
    if (!encoded) {
        Count(0, 0, 0, 1);
        NoteError(QStringLiteral("element %1: %2").arg(t.lElement).arg(why));
        Report(QStringLiteral("%1: element %2 not written to %3 %4: %5")
                   .arg(m_strName).arg(t.lElement).arg(TableName(t.eTable)).arg(t.lAddress).arg(why));
        return true;
    }
    if (t.IsBitTable()) words = {quint16(bit ? 1 : 0)};
    modbus_set_slave(m_ctx, t.lUnit);
    int rc = 0;
    if (t.IsBitTable()) rc = modbus_write_bit(m_ctx, t.lAddress, bit ? 1 : 0);
    else if (words.size() == 1) rc = modbus_write_register(m_ctx, t.lAddress, words[0]);
    else rc = modbus_write_registers(m_ctx, t.lAddress, int(words.size()), words.constData());
    if (rc < 0) {
        const int err = errno;
        // The device's value is now unknown: read it afresh so the store shows the truth.
        m_haveLast[w.lTag] = false;
        if (!IsDeviceException(err)) {
            Count(0, 1, 0, 1);
            error = QString::fromLocal8Bit(modbus_strerror(err));
            return false;
        }
        const QString text = QString::fromLocal8Bit(modbus_strerror(err));
        Count(0, 1, 0, 1);
        NoteError(QStringLiteral("element %1: %2").arg(t.lElement).arg(text));
        Report(QStringLiteral("%1: element %2 not written to %3 %4: %5")
                   .arg(m_strName).arg(t.lElement).arg(TableName(t.eTable)).arg(t.lAddress).arg(text));
        return true;
    }
    Count(0, 1, 1, 0);
    // Every tag that reads exactly these words now holds what was written.
    for (int i = 0; i < m_device.tags.size(); ++i) {
        const TagConfig& o = m_device.tags[i];
        if (o.lUnit == t.lUnit && o.eTable == t.eTable && o.lAddress == t.lAddress && o.Count() == t.Count() &&
            m_haveLast[i]) {
            if (i == w.lTag || o.eType == t.eType) m_lastWords[i] = words;
            else m_haveLast[i] = false;
        }
    }
    if (!m_haveLast[w.lTag] && t.Reads()) {
        // Not read yet: what was written is what the device holds.
        m_lastWords[w.lTag] = words;
        m_haveLast[w.lTag] = true;
    }
    return true;
}

void clsModbusLink::Run(const QString&) {
    qint64 pause = kFirstPauseMs;
    qint64 nextAttempt = NowMs();
    qint64 nextPoll = NowMs();
    while (!StopRequested()) {
        if (!m_ctx) {
            // Values for a device that does not answer are dropped, not kept for later.
            const auto dropped = TakeWrites();
            if (!dropped.empty()) Count(0, 0, 0, qint64(dropped.size()));
            if (NowMs() < nextAttempt) {
                WaitUntil(nextAttempt);
                continue;
            }
            QString error;
            if (!Connect(error)) {
                Down(error);
                nextAttempt = NowMs() + pause;
                pause = std::min<qint64>(pause * 2, m_device.lRetryMaxMs);
                continue;
            }
            pause = kFirstPauseMs;
            nextPoll = NowMs();
            // Up() only once the first poll went through: a server that accepts and
            // then does not answer is not working again.
            if (m_blocks.isEmpty()) Up();
        }
        QString error;
        bool ok = true;
        for (const PendingWrite& w : TakeWrites()) {
            if (!ok) {
                Count(0, 0, 0, 1);
                continue;
            }
            ok = WriteOne(w, error);
        }
        if (ok && NowMs() >= nextPoll) {
            ok = Poll(error);
            if (ok) Up();
            nextPoll += m_device.lPollMs;
            if (nextPoll <= NowMs()) nextPoll = NowMs() + m_device.lPollMs;
        }
        if (!ok) {
            Close();
            Down(error);
            nextAttempt = NowMs() + pause;
            pause = std::min<qint64>(pause * 2, m_device.lRetryMaxMs);
            continue;
        }
        WaitUntil(nextPoll);
    }
    Close();
}

} // namespace qv
