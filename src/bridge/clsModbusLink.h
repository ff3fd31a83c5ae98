#pragma once
// clsModbusLink: one Modbus device (a TCP server, units on an RTU serial line, or
// RTU frames over TCP through a gateway) polled with as few read requests as the
// protocol allows (see modReadPlan) every poll_ms, and written with single or
// multiple writes as values come from the store.
//
// A value goes to the store only when the device's registers or bits of its tag
// changed since the last poll; after a write, the words written count as the
// device's, so reading them back is no change and nothing echoes into the store.
// A device exception (an address it lacks) fails only that request and is reported
// once. Behind a gateway one unit may go silent while others answer: then only
// that unit is reported, its requests pause (growing as for a connection) and its
// writes are dropped, while the other units go on over the same connection; a timeout, a broken connection or a reply that does not match its request
// (another unit's, say) closes it, and connecting is retried with pauses doubling
// from 100 ms up to retry_max_ms, back to 100 ms only once a poll went through.
// A write dropped or refused makes the next poll put the device's value back into
// the store.
#include "bridge/clsDeviceLink.h"
#include "bridge/modReadPlan.h"
#include <QHash>
#include <QSet>
#include <QVector>

typedef struct _modbus modbus_t;

namespace qv {

class clsModbusLink : public clsDeviceLink {
public:
    explicit clsModbusLink(DeviceConfig device);
    ~clsModbusLink() override;

    const QList<ReadBlock>& Blocks() const { return m_blocks; }

protected:
    void Run(const QString& password) override;

private:
    enum class Outcome { Done, Refused, Failed };

    bool Connect(QString& error);
    void Close();
    // One request (a PDU: function code and data) to `unit` and its reply, whose
    // data (after the function code; a read's byte count taken off) goes to
    // `data`. Refused: the device answered with an exception; Failed: no answer,
    // a broken connection or a reply that does not belong to the request (another
    // unit, another function, a wrong length or echo); `error` says which.
    Outcome Transact(int unit, const QByteArray& pdu, QByteArray& data, QString& error);
    // False when the connection failed (then `error` says why).
    bool Poll(QString& error);
    bool WriteOne(const PendingWrite& w, QString& error);
    void Drop(const std::deque<PendingWrite>& writes);
    // The next poll hands the tag's value over whatever it holds.
    void Refresh(int tag);
    static bool IsDeviceException(int err);
    // A request to `unit` timed out: true when the unit goes silent on its own
    // (another unit of `answered` answered on this connection), false when the
    // connection is to blame.
    bool UnitFails(int unit, const QString& error, const QSet<int>& answered);
    void UnitAnswers(int unit);
    bool UnitResting(int unit) const;
    void PublishSilent();

    struct Unit {
        bool bAnswered = false;     // answered since the connection opened
        bool bSilent = false;
        qint64 llRetryMs = 0;       // steady clock: when a silent unit is asked again
        qint64 llPauseMs = 0;
    };
    QHash<int, Unit> m_units;       // every unit the device's tags name

    QList<ReadBlock> m_blocks;
    modbus_t* m_ctx = nullptr;
    QVector<QVector<quint16>> m_lastWords; // per tag: what the device held at the last look
    QVector<bool> m_haveLast;
    QVector<QString> m_blockError;         // per block: the fault reported, until it reads again
    int m_lLastErrno = 0;                  // of the last failed Transact
    qint64 m_llLastReplyMs = 0;            // steady clock: the end of the last request, for frame_delay_ms
    bool m_bOwnSocket = false;             // RTU over TCP: the socket is ours to close
};

} // namespace qv
