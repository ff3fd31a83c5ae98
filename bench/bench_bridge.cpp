// The bridge with 1,000 and 2,000 Modbus holding registers (one and two devices)
// polled every 100 ms from the test server into a SQLite store: the bridge's CPU
// time per poll with nothing changing and with every register changing every
// 100 ms (at a random phase to the polls), and the latency from a change on the
// server to the value in the store, as a panel's process sees it (median, 90 %).
// Each case runs twice in this one run: with the store writing each turn as one
// batch (IVarStore::SetValues, what the bridge does) and with one write per value
// (the store's base class path, as before the batch), so the ratio is measured on
// the same machine at the same time. The bridge runs in a child process (this
// program with --child), so that its CPU time is its own.
#include "bridge/ModbusTestServer.h"
#include "bridge/clsBridge.h"
#include "bridge/clsTagMap.h"
#include "runtime/modVarStore.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPollMs = 100;
constexpr int kPerDevice = 1000;

// Forwards everything to a store, but writes a batch one value at a time
// through the base class: every value its own transaction.
class clsPerValueStore : public qv::IVarStore {
public:
    explicit clsPerValueStore(qv::VarStoreRef inner) : m_inner(std::move(inner)) {}
    QString DisplayUrl() const override { return m_inner->DisplayUrl(); }
    qint32 MaxIndex() override { return m_inner->MaxIndex(); }
    QVariant GetValue(qint32 i) override { return m_inner->GetValue(i); }
    void SetValue(qint32 i, const QVariant& v) override { m_inner->SetValue(i, v); }
    bool SetValueIfUnchanged(qint32 i, const QVariant& v, const qv::VarStamp& s) override {
        return m_inner->SetValueIfUnchanged(i, v, s);
    }
    qv::VarStamp GetStamp(qint32 i) override { return m_inner->GetStamp(i); }
    QList<qv::VarStamp> GetStamps(const QList<qint32>& l) override { return m_inner->GetStamps(l); }
    void Poll() override { m_inner->Poll(); }
    qv::VarStamp CachedStamp(qint32 i) override { return m_inner->CachedStamp(i); }
    qint64 ChangeSequence() override { return m_inner->ChangeSequence(); }
    QList<qint32> ChangedSince(qint64& c) override { return m_inner->ChangedSince(c); }

private:
    qv::VarStoreRef m_inner;
};

// The child: a bridge on MAP and URL until its standard input closes; answers
// "polls N requests M" to each line it reads.
int Child(const QString& mode, const QString& mapFile, const QString& url) {
    QFile f(mapFile);
    if (!f.open(QIODevice::ReadOnly)) return 2;
    const qv::clsTagMap map = qv::clsTagMap::Parse(f.readAll(), mapFile);
    if (!map.Ok()) return 2;
    qv::VarStoreRef store = qv::OpenVarStore(url, 2100);
    if (mode == QLatin1String("per-value")) store = std::make_shared<clsPerValueStore>(store);
    qv::clsBridge bridge(map, store, [](const QString& r) { std::fprintf(stderr, "bridge: %s\n", qPrintable(r)); });
    if (!bridge.Start()) return 3;
    QSocketNotifier in(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&in, &QSocketNotifier::activated, [&] {
        char buf[256];
        if (::read(STDIN_FILENO, buf, sizeof buf) <= 0) {
            in.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        qint64 polls = 0, requests = 0;
        for (const qv::DeviceStatus& d : bridge.Statuses()) {
            polls += d.status.llPolls;
            requests += d.status.llRequests;
        }
        std::printf("polls %lld requests %lld\n", static_cast<long long>(polls), static_cast<long long>(requests));
        std::fflush(stdout);
    });
    QCoreApplication::exec();
    bridge.Stop();
    return 0;
}

double CpuSeconds(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray s = f.readAll();
    const QList<QByteArray> p = s.mid(s.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 (utime, stime) are 11 and 12 after the command name.
    return double(p.value(11).toLongLong() + p.value(12).toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

struct Counters {
    qint64 llPolls = 0, llRequests = 0;
};

Counters Ask(QProcess& child) {
    child.write("status\n");
    Counters c;
    if (!child.waitForReadyRead(5000)) return c;
    const QList<QByteArray> w = child.readLine().trimmed().split(' ');
    c.llPolls = w.value(1).toLongLong();
    c.llRequests = w.value(3).toLongLong();
    return c;
}

struct Result {
    double dIdleCpuPerPollMs = 0;
    double dBusyCpuPerPollMs = 0;
    double dBusyCore = 0;
    double dRequestsPerPoll = 0;
    double dMedianMs = 0, dP90Ms = 0, dMaxMs = 0;
    int lSamples = 0;
};

// Every register of every device set to one new value at a random moment of each
// 100 ms; the store watched from another connection for the first, a middle and
// the last element of each device.
Result RunCase(ModbusTestServer& server, const QString& mode, int devices, const QTemporaryDir& dir, int round) {
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("vars-%1-%2-%3.db").arg(mode).arg(devices).arg(round));
    qv::VarStoreRef store = qv::OpenVarStore(url, 2100);
    QStringList devs;
    for (int d = 0; d < devices; ++d) {
        QStringList tags;
        for (int i = 0; i < kPerDevice; ++i)
            tags << QStringLiteral(R"({"element": %1, "table": "holding_register", "address": %2})")
                        .arg(d * kPerDevice + i + 1)
                        .arg(d * kPerDevice + i);
        devs << QStringLiteral(R"({"name": "plc%1", "protocol": "modbus", "host": "127.0.0.1", "port": %2,
            "poll_ms": %3, "tags": [%4]})")
                    .arg(d)
                    .arg(server.Port())
                    .arg(kPollMs)
                    .arg(tags.join(QStringLiteral(",\n")));
    }
    const QString mapFile = dir.filePath(QStringLiteral("bench.json"));
    {
        QFile f(mapFile);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QStringLiteral(R"({"devices": [%1]})").arg(devs.join(QStringLiteral(",\n"))).toUtf8());
    }
    const int total = devices * kPerDevice;
    server.SetRegisters(0, QVector<quint16>(total, 1));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--child", mode, mapFile, url});
    if (!child.waitForStarted(10000)) return {};
    QElapsedTimer up;
    up.start();
    while (up.elapsed() < 20000) {
        store->Poll();
        if (store->GetValue(total) == QVariant(1)) break;
        QThread::msleep(20);
    }
    QThread::msleep(500);

    Result r;
    auto measure = [&](int ms, double& cpuPerPoll) {
        const Counters a = Ask(child);
        const double c0 = CpuSeconds(child.processId());
        QElapsedTimer t;
        t.start();
        QThread::msleep(ms);
        const Counters b = Ask(child);
        const double c1 = CpuSeconds(child.processId());
        // Polls are counted per device; each device polls once per period, so a
        // round (all devices once) is the unit of "per poll".
        const double polls = double(b.llPolls - a.llPolls) / devices;
        cpuPerPoll = polls > 0 ? (c1 - c0) * 1000.0 / polls : 0;
        r.dRequestsPerPoll = polls > 0 ? double(b.llRequests - a.llRequests) / polls : 0;
        return (c1 - c0) / (double(t.elapsed()) / 1000.0);
    };
    measure(3000, r.dIdleCpuPerPollMs);

    std::atomic<bool> stop{false};
    std::mutex mx;
    std::vector<std::pair<quint16, qint64>> changes; // value, when set (ns, steady)
    QElapsedTimer clock;
    clock.start();
    std::thread mover([&] {
        quint16 n = 1;
        qint64 period = 0;
        while (!stop) {
            // A random moment within each period of 100 ms.
            const qint64 at = period * kPollMs + QRandomGenerator::global()->bounded(kPollMs);
            while (!stop && clock.elapsed() < at) QThread::usleep(500);
            ++period;
            n = quint16(n % 60000 + 2);
            server.SetRegisters(0, QVector<quint16>(total, n));
            std::lock_guard lock(mx);
            changes.push_back({n, clock.nsecsElapsed()});
        }
    });
    std::atomic<bool> stopWatch{false};
    std::vector<double> latencies;
    std::thread watcher([&] {
        qv::VarStoreRef panel = qv::OpenVarStore(url, 2100);
        QList<qint32> watched;
        for (int d = 0; d < devices; ++d)
            watched << d * kPerDevice + 1 << d * kPerDevice + kPerDevice / 2 << (d + 1) * kPerDevice;
        std::vector<quint16> last(size_t(watched.size()), 0);
        while (!stopWatch) {
            panel->Poll();
            QHash<qint32, QVariant> got;
            panel->GetValues(watched, got);
            const qint64 now = clock.nsecsElapsed();
            for (qsizetype i = 0; i < watched.size(); ++i) {
                const quint16 v = quint16(got.value(watched[i]).toInt());
                if (v == last[size_t(i)]) continue;
                last[size_t(i)] = v;
                std::lock_guard lock(mx);
                for (auto it = changes.rbegin(); it != changes.rend(); ++it)
                    if (it->first == v) {
                        latencies.push_back(double(now - it->second) / 1e6);
                        break;
                    }
            }
            QThread::usleep(1000);
        }
    });
    QThread::msleep(1000); // the first changes settle
    {
        std::lock_guard lock(mx);
        latencies.clear();
    }
    r.dBusyCore = measure(6000, r.dBusyCpuPerPollMs);
    stop = true;
    mover.join();
    stopWatch = true;
    watcher.join();
    std::sort(latencies.begin(), latencies.end());
    r.lSamples = int(latencies.size());
    if (!latencies.empty()) {
        r.dMedianMs = latencies[latencies.size() / 2];
        r.dP90Ms = latencies[latencies.size() * 9 / 10];
        r.dMaxMs = latencies.back();
    }
    child.closeWriteChannel();
    if (!child.waitForFinished(10000)) child.kill();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--child")) return Child(args[2], args[3], args[4]);

    QTemporaryDir dir;
    ModbusTestServer server;
    if (!server.Start()) {
        std::fprintf(stderr, "bench_bridge: the test server does not start\n");
        return 1;
    }
    std::printf("bridge: holding registers polled every %d ms into a SQLite store; per value = one write "
                "(transaction) per value, batch = one per turn\n",
                kPollMs);
    for (int devices : {1, 2}) {
        Result per, batch;
        // Alternating, so that a machine busier in one half does not favour a side.
        for (int round = 0; round < 2; ++round) {
            const Result a = RunCase(server, QStringLiteral("per-value"), devices, dir, round);
            const Result b = RunCase(server, QStringLiteral("batch"), devices, dir, round);
            if (round == 0 || a.dBusyCpuPerPollMs < per.dBusyCpuPerPollMs) per = a;
            if (round == 0 || b.dBusyCpuPerPollMs < batch.dBusyCpuPerPollMs) batch = b;
        }
        std::printf("  %d registers on %d device(s), %.1f read requests per poll round of all devices\n", devices * kPerDevice,
                    devices, batch.dRequestsPerPoll);
        for (const auto& [name, r] : {std::pair<const char*, const Result&>{"per value", per}, {"batch", batch}})
            std::printf("    %-9s  idle %.3f ms CPU per poll; all changing: %.2f ms CPU per poll (%.3f core), "
                        "change -> store median %.1f ms, 90%% %.1f ms, max %.1f ms (%d samples)\n",
                        name, r.dIdleCpuPerPollMs, r.dBusyCpuPerPollMs, r.dBusyCore, r.dMedianMs, r.dP90Ms, r.dMaxMs,
                        r.lSamples);
        std::printf("    batch / per value: CPU per poll %.2fx, latency 90%% %.2fx\n",
                    per.dBusyCpuPerPollMs > 0 ? batch.dBusyCpuPerPollMs / per.dBusyCpuPerPollMs : 0.0,
                    per.dP90Ms > 0 ? batch.dP90Ms / per.dP90Ms : 0.0);
    }
    return 0;
}
