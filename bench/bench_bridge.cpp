// quorvel-bridge (the program) with 1,000 Modbus holding registers polled every
// 100 ms from the test server into a SQLite store: read requests per poll, the
// bridge's CPU time per poll (nothing changing, and all 1,000 values changing
// every poll), and the latency from a change on the server to the value in the
// store, as a panel's process would see it.
#include "bridge/ModbusTestServer.h"
#include "runtime/modVarStore.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kTags = 1000;
constexpr int kPollMs = 100;

double CpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray s = f.readAll();
    const QList<QByteArray> p = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 (utime, stime) are 11 and 12 after the command name.
    return double(p.value(11).toLongLong() + p.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

qint64 Counter(const QString& statusDir, const char* counter) {
    for (const QString& name : QDir(statusDir).entryList({QStringLiteral("*.json")})) {
        QFile f(statusDir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QJsonArray d = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("devices")).toArray();
        if (!d.isEmpty()) return qint64(d[0].toObject().value(QLatin1String(counter)).toDouble());
    }
    return -1;
}

// Status files are rewritten once a second: wait for the next one.
qint64 Polls(const QString& statusDir) { return Counter(statusDir, "polls"); }
qint64 NextPolls(const QString& statusDir, qint64 after) {
    QElapsedTimer t;
    t.start();
    qint64 p = Polls(statusDir);
    while (p <= after && t.elapsed() < 5000) {
        QThread::msleep(5);
        p = Polls(statusDir);
    }
    return p;
}

struct Sample {
    double dCpuPerPollMs = 0;
    double dRequestsPerPoll = 0;
    qint64 llPolls = 0;
};

Sample Measure(ModbusTestServer& server, qint64 pid, const QString& statusDir, int seconds) {
    const qint64 p0 = NextPolls(statusDir, Polls(statusDir));
    const double c0 = CpuSeconds(pid);
    const qint64 r0 = Counter(statusDir, "requests");
    QThread::sleep(seconds);
    const qint64 p1 = NextPolls(statusDir, Polls(statusDir));
    const double c1 = CpuSeconds(pid);
    const qint64 r1 = Counter(statusDir, "requests");
    Sample s;
    s.llPolls = p1 - p0;
    if (s.llPolls > 0) {
        s.dCpuPerPollMs = (c1 - c0) * 1000.0 / double(s.llPolls);
        s.dRequestsPerPoll = double(r1 - r0) / double(s.llPolls);
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("vars.db"));
    qv::VarStoreRef store = qv::OpenVarStore(url, 2000);
    ModbusTestServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "bench_bridge: the test server does not start\n");
        return 1;
    }
    QStringList tags;
    for (int i = 0; i < kTags; ++i)
        tags << QStringLiteral(R"({"element": %1, "table": "holding_register", "address": %2})").arg(i + 1).arg(i);
    const QString map = dir.filePath(QStringLiteral("bench.json"));
    {
        QFile f(map);
        f.open(QIODevice::WriteOnly);
        f.write(QStringLiteral(R"({"devices": [{"name": "plc", "protocol": "modbus", "host": "127.0.0.1", "port": %1,
            "poll_ms": %2, "tags": [%3]}]})")
                    .arg(server.Port())
                    .arg(kPollMs)
                    .arg(tags.join(QStringLiteral(",\n")))
                    .toUtf8());
    }
    const QString statusDir = dir.filePath(QStringLiteral("status"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVEL_BRIDGE_STATUS_DIR"), statusDir);
    QProcess bridge;
    bridge.setProcessEnvironment(env);
    bridge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bridge.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/quorvel-bridge"), {map, "--vars", url});
    if (!bridge.waitForStarted(10000)) {
        std::fprintf(stderr, "bench_bridge: quorvel-bridge does not start\n");
        return 1;
    }
    QElapsedTimer up;
    up.start();
    while (store->GetStamp(kTags).lCount == 0 && up.elapsed() < 20000) QThread::msleep(20);

    std::printf("quorvel-bridge: %d holding registers polled every %d ms into %s\n", kTags, kPollMs, "a SQLite store");
    const Sample idle = Measure(server, bridge.processId(), statusDir, 5);
    std::printf("  nothing changing:        %.1f read requests per poll, %.3f ms CPU per poll (%lld polls)\n",
                idle.dRequestsPerPoll, idle.dCpuPerPollMs, static_cast<long long>(idle.llPolls));

    std::atomic<bool> stop{false};
    std::thread mover([&] {
        quint16 n = 0;
        while (!stop) {
            ++n;
            QVector<quint16> v(kTags);
            for (int i = 0; i < kTags; ++i) v[i] = quint16(n + i);
            server.SetRegisters(0, v);
            QThread::msleep(kPollMs);
        }
    });
    const Sample busy = Measure(server, bridge.processId(), statusDir, 5);
    stop = true;
    mover.join();
    std::printf("  all 1,000 values changing every poll: %.1f read requests per poll, %.3f ms CPU per poll "
                "(1,000 store writes each; %lld polls)\n",
                busy.dRequestsPerPoll, busy.dCpuPerPollMs, static_cast<long long>(busy.llPolls));

    // Latency: one register changed on the server, until the store holds it.
    QList<double> lat;
    for (int k = 0; k < 40; ++k) {
        const qint32 value = 30000 + k;
        QThread::msleep(37); // land at varying points of the poll period
        QElapsedTimer t;
        t.start();
        server.SetRegister(500, quint16(value));
        while (t.elapsed() < 5000) {
            store->Poll();
            if (store->GetValue(501) == QVariant(value)) break;
            QThread::usleep(500);
        }
        lat << double(t.nsecsElapsed()) / 1e6;
    }
    std::sort(lat.begin(), lat.end());
    double sum = 0;
    for (double d : lat) sum += d;
    std::printf("  latency server change -> store: mean %.1f ms, median %.1f ms, 90%% %.1f ms, max %.1f ms (%lld changes)\n",
                sum / double(lat.size()), lat[lat.size() / 2], lat[lat.size() * 9 / 10], lat.last(),
                static_cast<long long>(lat.size()));

    bridge.terminate();
    bridge.waitForFinished(10000);
    return 0;
}
