// The tag map reader and its JSON map loader on any bytes: no crash, a map that
// is either accepted with sound tags or refused with nothing left to run, a line
// for every value within the text, and memory held by the loader within a fixed
// multiple of the input (each nesting level once kept a copy of the whole path,
// about 200 times the file's size).
// fuzz-max-len: 1048576
#include "FuzzMain.h"
#include "bridge/clsTagMap.h"
#include "service/clsJsonMap.h"
#include <QJsonArray>
#include <QJsonObject>
#include <cstdlib>
#include <sanitizer/allocator_interface.h>

namespace {

void Walk(const qv::clsJsonMap& map, const QJsonValue& v, const QString& path, int lines, int depth) {
    const int line = map.LineOf(path);
    if (line < 1 || line > lines) std::abort();
    if (depth > 64) return;
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) Walk(map, it.value(), qv::clsJsonMap::Join(path, it.key()), lines, depth + 1);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size() && i < 256; ++i) Walk(map, a.at(i), qv::clsJsonMap::Index(path, i), lines, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const size_t before = __sanitizer_get_current_allocated_bytes();
    {
        qv::clsJsonMap json(QStringLiteral("fuzz.json"));
        if (json.Parse(text)) {
            const int lines = int(text.count('\n')) + 1;
            const QJsonDocument& doc = json.Document();
            Walk(json, doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), QString(), lines, 0);
            const size_t held = __sanitizer_get_current_allocated_bytes() - before;
            if (held > 64 * size + (4u << 20)) std::abort();
        }
        if (json.Faults().size() > qv::clsJsonMap::kMaxKeptFaults || json.FaultCount() < json.Faults().size()) std::abort();
    }
    const qv::clsTagMap map = qv::clsTagMap::Parse(text, QStringLiteral("fuzz.json"));
    if (map.Ok()) {
        for (const qv::DeviceConfig& d : map.Devices())
            for (const qv::TagConfig& t : d.tags)
                if (t.lElement < 0 || t.lAddress < 0 || t.lAddress + t.Count() - 1 > 65535 || t.dScale == 0) std::abort();
        map.CheckElements(0);
    } else if (!map.Devices().isEmpty() || map.Errors().isEmpty() || map.Summary().size() > 51) {
        std::abort();
    }
    return 0;
}
