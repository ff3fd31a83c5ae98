#pragma once
// modReadPlan: the read requests that cover every read tag of one Modbus device.
// Tags of one unit and table whose addresses touch or overlap share a request as
// long as it stays within the protocol's (or the device's lower) limit; gaps are
// never read, because a device answers an address it does not have with an
// exception that would fail the whole request.
#include "bridge/clsTagMap.h"
#include <QList>

namespace qv {

struct ReadBlock {
    int lUnit = 1;
    ModbusTable eTable = ModbusTable::HoldingRegister;
    int lStart = 0;          // first address
    int lCount = 0;          // registers or bits
    QList<int> tags;         // positions in the device's tag list, ascending
};

// Blocks in a fixed order (unit, table, address), so requests go out the same way
// every poll.
QList<ReadBlock> PlanReads(const DeviceConfig& device);

} // namespace qv
