// What the alarm server and the run-mode alarm views cost with 10,000 alarms on
// 10,000 elements, the server cycling at 10 Hz (100 ms):
//   idle       a cycle in which nothing changed (SQLite store, SQLite journal)
//   changing   a cycle in which 1,000 watched elements changed (written by a
//              second connection, as a bridge or simulator beside the server)
//   journal    10,000 events committed in cycles of 1,000, SQLite and Redis
//   flood      1,000 alarms activating in one cycle: server cycle + the window's
//              watch reloading the picture + the list rebuilt, and with 10,000
//              rows: one filter change and one sort
// Each figure is also given as a share of its budget (a cycle's 100 ms, the
// flood's 1 s), measured in the same run. Run: build/bench/bench_alarms
#include "alarms/clsAlarmServer.h"
#include "alarms/clsRedisAlarmJournal.h"
#include "alarms/clsSqliteAlarmJournal.h"
#include "operate/clsAlarmListModel.h"
#include "operate/clsAlarmWatch.h"
#include "runtime/RedisTestServer.h"
#include "runtime/clsSqliteVarStore.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace qv;

namespace {

constexpr int kAlarms = 10000;
constexpr double kCycleMs = 100.0;

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

QList<AlarmConfig> Alarms() {
    QList<AlarmConfig> out;
    for (int i = 0; i < kAlarms; ++i) {
        AlarmConfig c;
        c.strId = QStringLiteral("A%1").arg(i);
        c.lElement = i + 1;
        c.eKind = AlarmConditionKind::High;
        c.dLimit = 50;
        c.dDeadband = 1;
        c.lPriority = 1 + i % 4;
        c.strArea = QStringLiteral("Area %1").arg(i % 20);
        c.strMessageEn = QStringLiteral("Value %1 high").arg(i);
        c.strMessageJa = QStringLiteral("値 %1 高").arg(i);
        out.append(c);
    }
    return out;
}

void Line(const char* what, double ms, double budgetMs, const char* budget) {
    std::printf("%-58s %10.3f ms  %6.2f %% of %s\n", what, ms, 100.0 * ms / budgetMs, budget);
}

void JournalRate(const char* name, IAlarmJournal& j) {
    QString holder;
    j.ClaimWriter(holder);
    QElapsedTimer t;
    t.start();
    for (int c = 0; c < 10; ++c) {
        QList<AlarmTransition> events;
        for (int k = 0; k < 1000; ++k) {
            AlarmTransition e;
            e.llTimeMs = 1000 + c;
            e.strAlarm = QStringLiteral("A%1").arg(k);
            e.eTo = AlarmState::ActiveUnacked;
            e.strValue = QStringLiteral("87.5");
            e.strMessageEn = QStringLiteral("Value high");
            events.append(e);
        }
        j.Commit(events, {}, {}, 0);
    }
    const double ms = t.nsecsElapsed() / 1e6;
    char what[120];
    std::snprintf(what, sizeof(what), "journal %-6s 10,000 events (%8.0f events/s)", name, 10000.0 / (ms / 1000.0));
    Line(what, ms, 1000.0, "1 s");
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("b.db"));
    auto store = std::make_shared<clsSqliteVarStore>(db, kAlarms + 10);
    clsSqliteVarStore writer(db);
    for (int i = 1; i <= kAlarms; ++i) writer.SetValue(i, 10.0);
    auto journal = std::make_shared<clsSqliteAlarmJournal>(dir.filePath(QStringLiteral("b.alarms.db")));
    QString holder;
    journal->ClaimWriter(holder);
    clsAlarmServer server(Alarms(), store, journal);
    qint64 now = 1'700'000'000'000;
    server.Start(now);
    server.Cycle(now);

    // Idle cycles.
    const int idleRounds = 200;
    double cpu = CpuMs();
    for (int r = 0; r < idleRounds; ++r) server.Cycle(now += 100);
    Line("server cycle, nothing changed (CPU per cycle)", (CpuMs() - cpu) / idleRounds, kCycleMs, "a 100 ms cycle");

    // 1,000 changing per cycle; the values move but stay on one side of the limit
    // (no events), as a busy process does most of the time.
    const int busyRounds = 30;
    double busyCpu = 0;
    for (int r = 0; r < busyRounds; ++r) {
        for (int k = 0; k < 1000; ++k) writer.SetValue(1 + (r * 1000 + k) % kAlarms, 10.0 + (r % 7));
        cpu = CpuMs();
        server.Cycle(now += 100);
        busyCpu += CpuMs() - cpu;
    }
    Line("server cycle, 1,000 values changed (CPU per cycle)", busyCpu / busyRounds, kCycleMs, "a 100 ms cycle");

    // Flood: 1,000 alarms activate in one cycle; the window sees them.
    clsAlarmWatch watch;
    watch.Watch(QStringLiteral("sqlite:") + db, QString(), 3600000);
    clsAlarmListModel model;
    clsAlarmFilterModel filter;
    filter.setSourceModel(&model);
    filter.setSortRole(clsAlarmListModel::kSortRole);
    for (int k = 0; k < 1000; ++k) writer.SetValue(1 + k, 90.0);
    QElapsedTimer t;
    t.start();
    server.Cycle(now += 100);
    watch.Refresh();
    model.SetAlarms(watch.Shown());
    Line("flood: 1,000 activate -> journal -> window list", t.nsecsElapsed() / 1e6, 1000.0, "1 s");
    if (watch.Shown().size() != 1000) std::printf("  unexpected: %lld alarms shown\n", static_cast<long long>(watch.Shown().size()));

    for (int k = 1000; k < kAlarms; ++k) writer.SetValue(1 + k, 90.0);
    server.Cycle(now += 100);
    watch.Refresh();
    t.restart();
    model.SetAlarms(watch.Shown());
    Line("list of 10,000 rows rebuilt", t.nsecsElapsed() / 1e6, 1000.0, "1 s");
    t.restart();
    filter.SetPriority(2);
    const int shown = filter.rowCount();
    filter.SetPriority(0);
    Line("list of 10,000 rows: filter by priority and back", t.nsecsElapsed() / 1e6, 1000.0, "1 s");
    t.restart();
    filter.sort(clsAlarmListModel::ColTime, Qt::DescendingOrder);
    Line("list of 10,000 rows: sort by time", t.nsecsElapsed() / 1e6, 1000.0, "1 s");
    if (shown != kAlarms / 4) std::printf("  unexpected: %d rows of priority 2\n", shown);

    clsSqliteAlarmJournal sj(dir.filePath(QStringLiteral("rate.alarms.db")));
    JournalRate("sqlite", sj);
    if (RedisTestServer::Available()) {
        RedisTestServer redis;
        if (redis.Start()) {
            clsRedisAlarmJournal rj(clsVarStoreUrl::Parse(redis.UnixUrl()));
            JournalRate("redis", rj);
        }
    }
    return 0;
}
