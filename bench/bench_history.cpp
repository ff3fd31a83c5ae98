// What the history costs:
//   ingest   10,000 changed values per second followed by the historian engine
//            (change stamps, recording rules, batches) into the history: the
//            share of one core its turns take, for SQLite and (when the server
//            programs are installed) a private PostgreSQL server
//   trend    one element at 1 Hz over 7 days (604,800 samples) read decimated for
//            a 1,000 pixel wide plot, and four such elements; then the same in
//            the trend window (query, decimation, and the chart painted), with
//            four series against one and paint against the whole as ratios
//   size     history file bytes per million samples (SQLite)
// Run: build/bench/bench_history [seconds of ingest, default 10]
#include "history/clsHistorian.h"
#include "operate/frmTrend.h"
#include "history/clsSqliteHistory.h"
#include "history/PgTestServer.h"
#include "runtime/modVarStore.h"
#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QPainter>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace qv;

namespace {

qint64 ThreadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Ingest(const char* name, const QString& historyUrl, int seconds) {
    static int run = 0;
    VarStoreRef vars = OpenVarStore(QStringLiteral("memory:bench%1").arg(++run), 9999);
    HistoryRef history = OpenHistory(historyUrl);
    HistorianConfig cfg;
    RecordRule rule;
    rule.lFirst = 0;
    rule.lLast = 9999;
    cfg.rules = {rule};
    qint64 simNow = QDateTime::currentMSecsSinceEpoch();
    clsHistorian historian(cfg, vars, history, [](const QString&, const QString& t) { std::fprintf(stderr, "%s\n", qPrintable(t)); },
                           [&simNow] { return simNow; });
    historian.Start();
    // 20 turns a second, 500 changed values each: 10,000 a second.
    qint64 cpu = 0;
    int value = 0;
    QElapsedTimer wall;
    wall.start();
    for (int turn = 0; turn < seconds * 20; ++turn) {
        for (int i = 0; i < 500; ++i) vars->SetValue((turn * 500 + i) % 10000, ++value);
        simNow += 50;
        const qint64 before = ThreadCpuNs();
        historian.Turn();
        cpu += ThreadCpuNs() - before;
    }
    const qint64 before = ThreadCpuNs();
    historian.Flush();
    cpu += ThreadCpuNs() - before;
    std::printf("%-10s ingest 10,000 values/s for %d s: %lld samples written, %.1f %% of a core\n", name, seconds,
                static_cast<long long>(historian.Stats().llWritten), 100.0 * double(cpu) / (double(seconds) * 1e9));
}

void Trend(const QString& path) {
    HistoryRef history = OpenHistory(QStringLiteral("sqlite:") + path);
    const qint64 end = 1765000000000;
    const qint64 start = end - 7LL * 86400000;
    for (qint32 e = 1; e <= 4; ++e) {
        std::vector<HistSample> batch;
        for (qint64 t = start; t < end; t += 1000) {
            HistSample s;
            s.lElement = e;
            s.llTimeMs = t;
            s.eKind = HistKind::Real;
            s.dValue = std::sin(double(t) / 3.6e6 * e) * 50 + double((t / 1000) % 7);
            batch.push_back(s);
            if (batch.size() == 50000) {
                history->Write(batch);
                batch.clear();
            }
        }
        history->Write(batch);
    }
    for (int n : {1, 4}) {
        double best = 1e18;
        qint64 points = 0;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            points = 0;
            for (qint32 e = 1; e <= n; ++e)
                for (const HistBucket& b : history->ReadDecimated(e, start, end, 1000)) points += b.Points().size();
            best = std::min(best, t.nsecsElapsed() / 1e6);
        }
        std::printf("sqlite     trend of %d x 604,800 samples (7 days at 1 Hz), 1,000 px: %.1f ms query + decimation, %lld points\n",
                    n, best, static_cast<long long>(points));
    }
    // The trend window itself: a reload (query and decimation for the plot's
    // width, the series replaced) and a paint of the chart, best of three.
    double total[5] = {}, paint[5] = {};
    for (int n : {1, 4}) {
        frmTrend w(history);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(1100, 600);
        w.show();
        QCoreApplication::processEvents();
        for (qint32 e = 1; e <= n; ++e) w.AddSeries({e, QStringLiteral("E%1").arg(e), QString()});
        w.SetRange(start, end);
        QImage img(w.ChartView()->size(), QImage::Format_ARGB32_Premultiplied);
        double bestLoad = 1e18, bestPaint = 1e18;
        for (int round = 0; round < 3; ++round) {
            QElapsedTimer t;
            t.start();
            w.Reload();
            const double load = t.nsecsElapsed() / 1e6;
            t.restart();
            img.fill(Qt::white);
            QPainter painter(&img);
            w.ChartView()->render(&painter);
            painter.end();
            const double drawn = t.nsecsElapsed() / 1e6;
            if (load + drawn < bestLoad + bestPaint) {
                bestLoad = load;
                bestPaint = drawn;
            }
        }
        total[n] = bestLoad + bestPaint;
        paint[n] = bestPaint;
        std::printf("sqlite     trend window, %d x 7 days at 1 Hz, plot %d px: %.1f ms (reload %.1f + paint %.1f), %lld points in the first line\n",
                    n, int(w.ChartView()->chart()->plotArea().width()), total[n], bestLoad, bestPaint,
                    static_cast<long long>(w.PointCount(0)));
    }
    std::printf("sqlite     trend window ratios: 4 series / 1 series %.2f; paint / whole %.2f (1 series), %.2f (4 series); "
                "against the aims (1 series 200 ms, 4 series 500 ms): %.2f, %.2f\n",
                total[4] / total[1], paint[1] / total[1], paint[4] / total[4], total[1] / 200.0, total[4] / 500.0);
}

void Size(const QString& path) {
    {
        clsSqliteHistory history(path);
        std::vector<HistSample> batch;
        for (qint32 e = 0; e < 10; ++e)
            for (qint64 i = 0; i < 100000; ++i) {
                HistSample s;
                s.lElement = e;
                s.llTimeMs = 1765000000000 + i * 1000;
                s.eKind = (e % 2) ? HistKind::Real : HistKind::Integer;
                s.dValue = (e % 2) ? double(i) * 0.37 : double(i % 1000);
                batch.push_back(s);
                if (batch.size() == 50000) {
                    history.Write(batch);
                    batch.clear();
                }
            }
        history.Write(batch);
    }
    std::printf("sqlite     file size per million samples (half whole numbers, half reals): %.1f MB\n",
                QFileInfo(path).size() / 1e6);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    QTemporaryDir dir;
    Ingest("sqlite", QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("ingest.db")), seconds);
    if (PgTestServer::Available()) {
        PgTestServer pg;
        if (pg.Start()) Ingest("postgresql", pg.NewDatabase(), seconds);
        else std::printf("postgresql: the test server did not start: %s\n", qPrintable(pg.Error()));
    } else {
        std::printf("postgresql: not installed, not measured\n");
    }
    Trend(dir.filePath(QStringLiteral("trend.db")));
    Size(dir.filePath(QStringLiteral("size.db")));
    return 0;
}
