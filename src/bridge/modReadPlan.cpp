/*
 * Groups a Modbus device's read tags into requests. Tag positions are sorted by unit, table and
 * address, with the larger span first at an equal address. Each tag then widens the last block
 * when it has the same unit and table, starts at or before the block's end, and the widened block
 * stays within the table's limit; otherwise it opens a new block.
 */
#include "bridge/modReadPlan.h"
#include <algorithm>

namespace qv {

QList<ReadBlock> PlanReads(const DeviceConfig& device) {
    QList<int> order;
    for (int i = 0; i < device.tags.size(); ++i)
        if (device.tags[i].Reads()) order << i;
    const auto& tags = device.tags;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const TagConfig& x = tags[a];
        const TagConfig& y = tags[b];
        if (x.lUnit != y.lUnit) return x.lUnit < y.lUnit;
        if (x.eTable != y.eTable) return x.eTable < y.eTable;
        if (x.lAddress != y.lAddress) return x.lAddress < y.lAddress;
        // The widest tag at an address opens the block, so shorter tags at that address fit inside
        // it.
        return x.Count() > y.Count();
    });
    QList<ReadBlock> blocks;
    for (int i : order) {
        const TagConfig& t = tags[i];
        const int limit = t.IsBitTable() ? device.lMaxReadBits : device.lMaxReadRegisters;
        const int end = t.lAddress + t.Count();
        if (!blocks.isEmpty()) {
            ReadBlock& b = blocks.last();
            const int blockEnd = b.lStart + b.lCount;
            if (b.lUnit == t.lUnit && b.eTable == t.eTable && t.lAddress <= blockEnd &&
                std::max(blockEnd, end) - b.lStart <= limit) {
                b.lCount = std::max(blockEnd, end) - b.lStart;
                b.tags << i;
                continue;
            }
        }
        ReadBlock b;
        b.lUnit = t.lUnit;
        b.eTable = t.eTable;
        b.lStart = t.lAddress;
        b.lCount = t.Count();
        b.tags << i;
        blocks << b;
    }
    for (ReadBlock& b : blocks) std::sort(b.tags.begin(), b.tags.end());
    return blocks;
}

} // namespace qv
