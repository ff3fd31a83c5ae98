// The settings file reader on any bytes: sections, keys, numbers, a grouped
// rewrite whose own changes read back, and a change that touches no line of the
// file (a key in a section the file does not have) keeps every byte of it: the
// new section comes after the file's own text, which stays its first bytes.
#include "FuzzMain.h"
#include "shell/clsProfile.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {
bool WriteBytes(const QString& path, const uint8_t* data, size_t size) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) == qint64(size);
}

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
    if (!WriteBytes(path, data, size)) return 0;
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

    const QByteArray original(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (original.toLower().contains("fuzzuntouched")) return 0;
    if (!WriteBytes(path, data, size)) return 0;
    qv::clsProfile untouched;
    untouched.SetFileName(path);
    if (!untouched.WriteString(QStringLiteral("FuzzUntouched"), QStringLiteral("Key"), QStringLiteral("1"))) return 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    const QByteArray written = f.readAll();
    // The one byte a new line may change: a lone CR closing the file (a write cut
    // between CR and LF) becomes a whole line ending, or the new section would
    // join the file's last line for every reader.
    QByteArray kept = original;
    if (kept.endsWith('\r') && written.startsWith(kept.chopped(1)) && !written.startsWith(kept + '\n'))
        kept.chop(1);
    if (!written.startsWith(kept)) {
        std::fprintf(stderr, "the file's own bytes changed:\n--- before\n%s\n--- after\n%s\n",
                     original.toPercentEncoding(" =;#[]").constData(), written.toPercentEncoding(" =;#[]").constData());
        std::abort();
    }
    if (untouched.GetString(QStringLiteral("FuzzUntouched"), QStringLiteral("Key"), QString()) != QLatin1String("1"))
        std::abort();
    return 0;
}
