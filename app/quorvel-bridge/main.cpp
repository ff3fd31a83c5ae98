// quorvel-bridge: keeps elements of a variable store in step with Modbus TCP
// devices and MQTT brokers, as one tag map file says (docs/devices.md).
// Exit codes: 0 success, 1 the store or the bridge failed, 2 wrong command line,
// 3 the map was refused.
#include "service/modProgramOutput.h"
#include "bridge/clsBridge.h"
#include "bridge/clsBridgeStatusFile.h"
#include "bridge/clsTagMap.h"
#include "bridge/modTagCsv.h"
#include "platform/clsError.h"
#include "platform/modSafeFile.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarStore.h"
#include "service/clsServiceSignals.h"
#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>

using namespace qv;

namespace {

// Printed to standard output for -h or --help, which ends the program with 0 as soon as that
// argument is reached.
const char* const kUsage = R"(Usage: quorvel-bridge MAP [--vars URL]
       quorvel-bridge --check MAP
       quorvel-bridge --status MAP
       quorvel-bridge --export-csv MAP
       quorvel-bridge --import-csv TABLE MAP

Keeps elements of a Quorvel variable store in step with Modbus TCP devices and
MQTT brokers, as the tag map MAP (a JSON file, see docs/devices.md) says.

  MAP [--vars URL]   run until interrupted (Ctrl+C or SIGTERM); the store is
                     --vars URL, else $QUORVEL_VARS, else the default file
  --check MAP        check the map without connecting to anything
  --status MAP       print each device's state and last error, as the bridge
                     running with MAP last saw them
  --export-csv MAP   print the tags of MAP as a CSV table (one row per tag)
  --import-csv TABLE MAP
                     print MAP with the tags of the devices named in the CSV
                     TABLE replaced by its rows (checked like any map)

Passwords never stand in the map or on the command line: a device names an
environment variable or a file only its owner can read. --check also checks
that they can be read.

The status file and the lock that allows one bridge per map are kept in
$QUORVEL_BRIDGE_STATUS_DIR, else $XDG_RUNTIME_DIR/quorvel-bridge, else
/tmp/quorvel-bridge-UID.

Exit codes: 0 success, 1 the store or the bridge failed (or a password cannot be
read), 2 wrong command line, 3 the map was refused (also for the store's size).
)";

void Err(const QString& line) { PrintReport("quorvel-bridge", line); }
void Out(const QString& line) { PrintResult(line); }
int UsageError(const QString& text) { return PrintUsageError("quorvel-bridge", text); }

// Prints the faults of a refused map; true when it was accepted.
bool Accepted(const clsTagMap& map) {
    // Prints every Summary line, then, for a refused map, one line with the FaultCount total.
    for (const QString& e : map.Summary()) Err(e);
    if (!map.Ok()) Err(QStringLiteral("%1: map refused (%2 faults)").arg(map.FileName()).arg(map.FaultCount()));
    return map.Ok();
}

// What the run would refuse after the map: passwords and TLS files that cannot be read.
bool SecretsReadable(const clsTagMap& map) {
    // Checks every device instead of stopping at the first failure, so each unreadable password or
    // TLS file is printed. The result is false if any device failed.
    bool ok = true;
    for (const DeviceConfig& d : map.Devices()) {
        try {
            clsTagMap::CheckTlsFiles(d);
            QString secret = clsTagMap::ReadSecret(d);
            // The secret is read only to prove that it can be read. This string's characters are
            // then overwritten with zeros.
            secret.fill(QChar(0));
        } catch (const clsError& e) {
            Err(e.Description());
            ok = false;
        }
    }
    return ok;
}

// Nothing is connected. The result is 3 for a refused map, 1 when the map is accepted but a
// password or TLS file cannot be read, and 0 otherwise.
int Check(const QString& file) {
    const clsTagMap map = clsTagMap::Load(file);
    if (!Accepted(map)) return 3;
    if (!SecretsReadable(map)) {
        Err(QStringLiteral("%1: map accepted, but the bridge would not start").arg(file));
        return 1;
    }
    Out(QStringLiteral("%1: %2 devices, %3 tags: map accepted").arg(file).arg(map.Devices().size()).arg(map.TagCount()));
    return 0;
}

int ExportCsv(const QString& file) {
    const clsTagMap map = clsTagMap::Load(file);
    if (!Accepted(map)) return 3;
    // The CSV goes to standard output as raw bytes. A failed flush gives 1, so a full disk or a
    // closed pipe is not reported as success.
    const QByteArray csv = ExportTagCsv(map);
    std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int ImportCsv(const QString& table, const QString& file) {
    QByteArray csv, text;
    QString error;
    // Both files are read under the map size limit. The first failure stops the import, and its
    // error is reported with 3.
    if (!ReadRegularFile(table, clsTagMap::kMaxMapBytes, csv, &error) ||
        !ReadRegularFile(file, clsTagMap::kMaxMapBytes, text, &error)) {
        Err(error);
        return 3;
    }
    QByteArray out;
    QStringList faults;
    // Both file names are passed along for the fault texts. On refusal every fault is printed and
    // nothing is written to standard output.
    if (!ImportTagCsv(csv, table, text, file, out, faults)) {
        for (const QString& f : faults) Err(f);
        Err(QStringLiteral("%1: table refused").arg(table));
        return 3;
    }
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Reads only the status folder. It exits 1 with the message on stderr when no bridge runs for the
// map.
int Status(const QString& file) {
    QString text;
    const bool running = clsBridgeStatusFile(file, qEnvironmentVariable("QUORVEL_BRIDGE_STATUS_DIR")).Describe(text);
    if (running) Out(text);
    else Err(text);
    return running ? 0 : 1;
}

// The order is: map, signal handling, status lock, store, map-against-store check, bridge start. A
// refusal at the map or store-size step returns 3, and every other failure returns 1, each after a
// report.
int Run(const QString& file, const QString& vars) {
    const clsTagMap map = clsTagMap::Load(file);
    if (!Accepted(map)) return 3;
    clsServiceSignals stopSignals;
    if (!stopSignals.Ok()) {
        Err(QStringLiteral("cannot set up signal handling"));
        return 1;
    }

    clsBridgeStatusFile status(file, qEnvironmentVariable("QUORVEL_BRIDGE_STATUS_DIR"));
    QString error;
    if (!status.Claim(error)) {
        Err(error);
        return 1;
    }
    VarStoreRef store;
    try {
        store = OpenVarStore(vars.isEmpty() ? CurrentVarStoreUrl() : vars);
    } catch (const clsError& e) {
        // No store object exists here, so the URL text goes through clsVarStoreUrl::Redact instead
        // of DisplayUrl.
        Err(QStringLiteral("store %1: %2").arg(clsVarStoreUrl::Redact(vars.isEmpty() ? CurrentVarStoreUrl() : vars),
                                               e.Description()));
        return 1;
    }
    try {
        const QStringList beyond = map.CheckElements(store->MaxIndex());
        if (!beyond.isEmpty()) {
            // At most 50 faults are printed, and the last line gives the full count. Example: 120
            // elements beyond MaxIndex print 50 lines and then "(120 faults)".
            for (const QString& e : beyond.mid(0, 50)) Err(e);
            Err(QStringLiteral("%1: map refused for the store %2 (%3 faults)")
                    .arg(file, store->DisplayUrl()).arg(beyond.size()));
            return 3;
        }
    } catch (const clsError& e) {
        Err(QStringLiteral("store %1: %2").arg(store->DisplayUrl(), e.Description()));
        return 1;
    }
    // The bridge's reports go straight to stderr through Err.
    clsBridge bridge(map, store, [](const QString& r) { Err(r); });
    const QString storeUrl = store->DisplayUrl();
    // Counters move all the time; the file is rewritten at most once a second for
    // them, at once when a state changes.
    bool dirty = true;
    // Set before Start, so a state change during Start writes the file at once. dirty stays true
    // only if no change was reported, and then the write after the timer starts covers it.
    bridge.onStatusChanged = [&] {
        status.Write(bridge.Statuses(), storeUrl);
        dirty = false;
    };
    if (!bridge.Start()) return 1;
    Err(QStringLiteral("%1: %2 devices, %3 tags, store %4: running")
            .arg(file).arg(map.Devices().size()).arg(map.TagCount()).arg(storeUrl));
    QTimer refresh;
    // Rewrites the file every second whatever changed, so the counters in it are at most about a
    // second old.
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        status.Write(bridge.Statuses(), storeUrl);
        dirty = false;
    });
    refresh.start(1000);
    // Writes the first status only when no state change has written it yet.
    if (dirty) status.Write(bridge.Statuses(), storeUrl);

    QCoreApplication::exec();
    // Shutdown order: stop the timer, stop the bridge, then release the status lock so a new
    // bridge can claim the map.
    refresh.stop();
    bridge.Stop();
    status.Release();
    Err(QStringLiteral("%1: stopped").arg(file));
    return 0;
}

} // namespace

// A single positional argument is the map, and a second one is refused. --import-csv takes the
// next argument as its table even if it starts with '-'. Options may come before or after the map.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    const QStringList args = app.arguments().mid(1);

    QString mode, map, vars, table;
    bool varsGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--check") || a == QLatin1String("--status") || a == QLatin1String("--export-csv")) {
            if (!mode.isEmpty()) return UsageError(QStringLiteral("give one of --check, --status, --export-csv, --import-csv"));
            mode = a;
        } else if (a == QLatin1String("--import-csv")) {
            if (!mode.isEmpty()) return UsageError(QStringLiteral("give one of --check, --status, --export-csv, --import-csv"));
            if (i + 1 >= args.size()) return UsageError(QStringLiteral("--import-csv needs a CSV table"));
            mode = a;
            table = args[++i];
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
    if (mode == QLatin1String("--check")) {
        if (varsGiven) return UsageError(QStringLiteral("--check reads no store; leave out --vars"));
        return Check(map);
    }
    // Only --export-csv and --import-csv end in "-csv". Both read no store, so an explicit --vars
    // is refused with them. --status accepts --vars and does not use it.
    if (mode.endsWith(QLatin1String("-csv")) && varsGiven) return UsageError(QStringLiteral("%1 reads no store; leave out --vars").arg(mode));
    if (mode == QLatin1String("--status")) return Status(map);
    if (mode == QLatin1String("--export-csv")) return ExportCsv(map);
    if (mode == QLatin1String("--import-csv")) return ImportCsv(table, map);
    // With no mode given, the bridge runs.
    return Run(map, vars);
}
