#pragma once
// clsModbusLink: one Modbus TCP server polled with as few read requests as the
// protocol allows (see modReadPlan) every poll_ms, and written with single or
// multiple writes as values come from the store.
//
// A value goes to the store only when the device's registers or bits of its tag
// changed since the last poll; after a write, the words written count as the
// device's, so reading them back is no change and nothing echoes into the store.
// A device exception (an address it lacks) fails only that request and is reported
// once; a timeout or a broken connection closes it, and connecting is retried with
// pauses doubling from 100 ms up to retry_max_ms.
#include "bridge/clsDeviceLink.h"
#include "bridge/modReadPlan.h"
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
    bool Connect(QString& error);
    void Close();
    // False when the connection failed (then `error` says why).
    bool Poll(QString& error);
    bool WriteOne(const PendingWrite& w, QString& error);
    static bool IsDeviceException(int err);

    QList<ReadBlock> m_blocks;
    modbus_t* m_ctx = nullptr;
    QVector<QVector<quint16>> m_lastWords; // per tag: what the device held at the last look
    QVector<bool> m_haveLast;
    QVector<QString> m_blockError;         // per block: the fault reported, until it reads again
};

} // namespace qv
