// quorvel-bridge: keeps elements of a variable store in step with Modbus TCP
// devices and MQTT brokers, as one tag map file says (docs/devices.md).
// Exit codes: 0 success, 1 the store or the bridge failed, 2 wrong command line,
// 3 the map was refused.
#include "bridge/clsTagMap.h"
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace qv;

namespace {

const char* const kUsage = R"(Usage: quorvel-bridge MAP [--vars URL]
       quorvel-bridge --check MAP
       quorvel-bridge --status MAP

Keeps elements of a Quorvel variable store in step with Modbus TCP devices and
MQTT brokers, as the tag map MAP (a JSON file, see docs/devices.md) says.

  MAP [--vars URL]   run until interrupted (Ctrl+C or SIGTERM); the store is
                     --vars URL, else $QUORVEL_VARS, else the default file
  --check MAP        check the map without connecting to anything
  --status MAP       print each device's state and last error, as the bridge
                     running with MAP last saw them

Passwords never stand in the map or on the command line: a device names an
environment variable or a file only its owner can read.

Exit codes: 0 success, 1 the store or the bridge failed, 2 wrong command line,
3 the map was refused.
)";

void Err(const QString& line) {
    const QByteArray b = QByteArrayLiteral("quorvel-bridge: ") + line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fflush(stderr);
}

void Out(const QString& line) {
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
}

int UsageError(const QString& text) {
    Err(text);
    std::fputs("Try quorvel-bridge --help.\n", stderr);
    return 2;
}

// Prints the faults of a refused map; true when it was accepted.
bool Accepted(const clsTagMap& map) {
    for (const QString& e : map.Errors()) Err(e);
    if (!map.Ok()) Err(QStringLiteral("%1: map refused (%2 faults)").arg(map.FileName()).arg(map.Errors().size()));
    return map.Ok();
}

int Check(const QString& file) {
    const clsTagMap map = clsTagMap::Load(file);
    if (!Accepted(map)) return 3;
    Out(QStringLiteral("%1: %2 devices, %3 tags: map accepted").arg(file).arg(map.Devices().size()).arg(map.TagCount()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    const QStringList args = app.arguments().mid(1);

    QString mode, map, vars;
    bool varsGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--check") || a == QLatin1String("--status")) {
            if (!mode.isEmpty()) return UsageError(QStringLiteral("give --check or --status once"));
            mode = a;
        } else if (a == QLatin1String("--vars")) {
            if (i + 1 >= args.size()) return UsageError(QStringLiteral("--vars needs a store URL"));
            vars = args[++i];
            varsGiven = true;
        } else if (a.startsWith(QLatin1String("--vars="))) {
            vars = a.mid(7);
            varsGiven = true;
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            return UsageError(QStringLiteral("unknown option %1").arg(a));
        } else {
            if (!map.isEmpty()) return UsageError(QStringLiteral("give one map file"));
            map = a;
        }
    }
    if (map.isEmpty()) return UsageError(QStringLiteral("no map file given"));
    if (mode == QLatin1String("--check")) return Check(map);
    Q_UNUSED(varsGiven);
    return UsageError(QStringLiteral("running the bridge is not built yet"));
}
