// quorvel-bridge: keeps elements of a variable store in step with Modbus TCP
// devices and MQTT brokers, as one tag map file says (docs/devices.md).
// Exit codes: 0 success, 1 the store or the bridge failed, 2 wrong command line,
// 3 the map was refused.
#include "bridge/clsBridge.h"
#include "bridge/clsBridgeStatusFile.h"
#include "bridge/clsTagMap.h"
#include "platform/clsError.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarStore.h"
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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

int Status(const QString& file) {
    QString text;
    const bool running = clsBridgeStatusFile(file, qEnvironmentVariable("QUORVEL_BRIDGE_STATUS_DIR")).Describe(text);
    if (running) Out(text);
    else Err(text);
    return running ? 0 : 1;
}

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

int Run(const QString& file, const QString& vars) {
    const clsTagMap map = clsTagMap::Load(file);
    if (!Accepted(map)) return 3;
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Err(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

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
        Err(QStringLiteral("store %1: %2").arg(clsVarStoreUrl::Redact(vars.isEmpty() ? CurrentVarStoreUrl() : vars),
                                               e.Description()));
        return 1;
    }
    clsBridge bridge(map, store, [](const QString& r) { Err(r); });
    const QString storeUrl = store->DisplayUrl();
    // Counters move all the time; the file is rewritten at most once a second for
    // them, at once when a state changes.
    bool dirty = true;
    bridge.onStatusChanged = [&] {
        status.Write(bridge.Statuses(), storeUrl);
        dirty = false;
    };
    if (!bridge.Start()) return 1;
    Err(QStringLiteral("%1: %2 devices, %3 tags, store %4: running")
            .arg(file).arg(map.Devices().size()).arg(map.TagCount()).arg(storeUrl));
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        status.Write(bridge.Statuses(), storeUrl);
        dirty = false;
    });
    refresh.start(1000);
    if (dirty) status.Write(bridge.Statuses(), storeUrl);

    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, [&] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    refresh.stop();
    bridge.Stop();
    status.Release();
    Err(QStringLiteral("%1: stopped").arg(file));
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
    if (mode == QLatin1String("--check")) {
        if (varsGiven) return UsageError(QStringLiteral("--check reads no store; leave out --vars"));
        return Check(map);
    }
    if (mode == QLatin1String("--status")) return Status(map);
    return Run(map, vars);
}
