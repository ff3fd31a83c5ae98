// The alarm map reader on any bytes: no crash; a map is either accepted with
// alarms the server can run (a known priority, a watched element, delays and
// deadbands it can count with) or refused with nothing left to run and a capped
// list of faults, each naming the file.
// fuzz-max-len: 1048576
#include "FuzzMain.h"
#include "alarms/clsAlarmMap.h"
#include <cmath>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const qv::clsAlarmMap map = qv::clsAlarmMap::Parse(text, QStringLiteral("fuzz.json"));
    if (map.Ok()) {
        for (const qv::AlarmConfig& a : map.Alarms()) {
            if (a.strId.isEmpty() || a.lElement < 0 || a.lPriority < 1 || a.lPriority > 4) std::abort();
            if (a.llOnDelayMs < 0 || a.llOffDelayMs < 0 || !std::isfinite(a.dLimit) || !(a.dDeadband >= 0)) std::abort();
        }
        if (map.CycleMs() <= 0) std::abort();
        map.CheckElements(0);
    } else {
        if (!map.Alarms().isEmpty() || map.Errors().size() > 51) std::abort();
        for (const QString& e : map.Errors())
            if (!e.startsWith(QLatin1String("fuzz.json")) && !e.contains(QLatin1String("more"))) std::abort();
    }
    return 0;
}
