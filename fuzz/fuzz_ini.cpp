// The settings file reader on any bytes: sections, keys, numbers, and a grouped
// rewrite that must keep every line it does not touch.
#include "FuzzMain.h"
#include "shell/clsProfile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace {
QString IniPath() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvel-fuzz-ini-XXXXXX"));
    return dir.filePath(QStringLiteral("Quorvel.ini"));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    QuorvelFuzzInit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = IniPath();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    qv::clsProfile p;
    p.SetFileName(path);
    const QStringList sections = p.GetSectNames();
    for (const QString& s : sections) {
        p.GetString(s, QStringLiteral("Width"), QStringLiteral("d"));
        p.GetInt(s, QStringLiteral("Height"), 7);
    }
    if (p.BeginUpdate()) {
        // Deleted before the write: the first section may well be FormSize itself.
        if (!sections.isEmpty()) p.DeleteSection(sections.first());
        p.WriteString(QStringLiteral("FormSize"), QStringLiteral("Width"), QStringLiteral("12000"));
        if (!p.EndUpdate()) return 0;
        if (p.GetString(QStringLiteral("FormSize"), QStringLiteral("Width"), QString()) != QLatin1String("12000"))
            std::abort();
    }
    return 0;
}
