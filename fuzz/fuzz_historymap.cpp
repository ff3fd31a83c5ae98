// The historian's map reader on any bytes: no crash; a map is either accepted
// with rules the historian can run (ranges in order that do not overlap, positive
// periods and batch sizes, deadbands it can compare with) or refused with an empty
// configuration and a capped list of faults.
// fuzz-max-len: 1048576
#include "FuzzMain.h"
#include "history/clsHistoryMap.h"
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const qv::clsHistoryMap map = qv::clsHistoryMap::Parse(text, QStringLiteral("fuzz.json"));
    const qv::HistorianConfig& c = map.Config();
    if (map.Ok()) {
        QList<qv::RecordRule> rules = c.rules;
        std::sort(rules.begin(), rules.end(),
                  [](const qv::RecordRule& a, const qv::RecordRule& b) { return a.lFirst < b.lFirst; });
        for (int i = 0; i < rules.size(); ++i) {
            const qv::RecordRule& r = rules.at(i);
            if (r.lFirst < 0 || r.lLast < r.lFirst || r.lPeriodMs <= 0 || !(r.dDeadband >= 0)) std::abort();
            if (r.lRetentionDays <= 0 || r.llRollupMs < 0 || r.lRollupDays < 0) std::abort();
            if (i > 0 && rules.at(i - 1).lLast >= r.lFirst) std::abort();
        }
        if (c.lFlushMs <= 0 || c.lBatchMax <= 0 || c.llQueueMax <= 0) std::abort();
        if (map.ElementCount() < 0) std::abort();
        map.CheckElements(0);
    } else if (!c.rules.isEmpty() || map.Errors().size() > 51) {
        std::abort();
    }
    return 0;
}
