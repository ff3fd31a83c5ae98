// The quorvel-test scenario reader on any file bytes: no crash; a scenario is
// either loaded with steps that each know their line and path, or refused with
// faults in the "FILE:LINE: json.path: reason" form and no steps to run.
// fuzz-max-len: 1048576
#include "FuzzMain.h"
#include "modScenario.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
QString ScenarioPath() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvel-fuzz-scenario-XXXXXX"));
    return dir.filePath(QStringLiteral("scenario.json"));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = ScenarioPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    qv::Scenario scenario;
    QStringList faults;
    if (qv::LoadScenario(path, scenario, faults)) {
        if (!faults.isEmpty()) std::abort();
        for (const qv::ScenarioStep& s : scenario.steps)
            if (s.lLine < 1 || s.strPath.isEmpty()) std::abort();
    } else {
        if (faults.isEmpty()) std::abort();
        for (const QString& f : faults)
            if (!f.startsWith(path)) std::abort();
    }
    return 0;
}
