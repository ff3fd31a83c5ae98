// Large pages through the main window as the program runs them (offscreen display,
// real canvases, live controls and painting):
//   open  read + attach + first paint of one page of 1,000 and of 5,000 labels, of
//         100 and of 500 empty pages, and (opened again in one process only) of
//         1,000 and of 4,000 empty pages; CPU time of the process and its ratio to
//         the smaller size (linear: 5x the controls costs about 5x), opened again
//         in one process and as the first open of a fresh process.
//   run   one page of 1,000 and of 5,000 labels whose captions are bound to an
//         element each, every element written before every tick, on the memory
//         and on the SQLite store: CPU per tick (the writer's own time taken out),
//         per value shown, the share of a core at 10 ticks a second, and how many
//         labels (and pixels) were painted per tick.
//   soak  the 5,000-label page on SQLite at the real run timer for 60 s, run in a
//         process of its own: share of a core, peak resident memory, resident
//         memory after 10 s and at the end.
// CPU is the process's CPU clock, so other work on a shared machine changes the
// wall time but hardly the figures.
//   live  a page of N = 5,000 framed number labels (sunken frame, 60 x 20 pixels),
//         all in view of the window shown on the offscreen display, each caption
//         bound to an element that another process writes once every 100 ms at a
//         phase of its own (one tenth of them every 10 ms), on SQLite, the program
//         at its real run timer: CPU seconds of the process per wall second over a
//         fixed window, and its peak resident memory, against the floor program in
//         the same run (the changed values read with the sqlite3 C API every
//         100 ms, N framed numbers drawn with a QPainter into an image, no widgets;
//         the frame of eight fillRects). Each side in a process of its own, rounds
//         in turns; the writer's CPU is its own process's. Also the CPU per tick of
//         the timer (a tenth of it is the core at a full 10 ticks a second: a busy
//         machine lets fewer ticks through) and the share of the labels painted
//         with a new value per tick.
//
// Usage: bench_pagescale [all|open|run|soak] [seconds per run (8)] [soak seconds (60)]
//        bench_pagescale live [seconds per round (20)] [rounds (3)] [labels (5000)]
//        bench_pagescale live-files DIR N (DIR/live.xml, DIR/live.db), then
//        bench_pagescale live-writer DB N | live-run PANEL DB N S | live-floor DB N S
//                                                   one side alone (for a profiler)
//        bench_pagescale one-open labels|pages N    one open alone (for a profiler)
//        bench_pagescale one-run memory|sqlite N S  one run of N labels for S seconds
#include "canvas/modDrawnControls.h"
#include "canvas/uctlLabel.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "persistence/clsPanelFile.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include "platform/modUnits.h"
#include "runtime/modVarStore.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/IRunCycle.h"
#include "runtime/clsRunDriver.h"
#include "shell/frmFormDsgn.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <sqlite3.h>

using namespace qv;

namespace {

// Label cells of 40 x 16 pixels, 100 to a row: 5,000 labels fill 4,000 x 800 pixels,
// all of them in view of a window that large.
constexpr int kCellW = 40, kCellH = 16, kColumns = 100;
constexpr int kWindowW = 4300, kWindowH = 1100;

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Resident memory of this process in MB: now (VmRSS) or its peak (VmHWM).
double ResidentMb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void WriteSettings(const QString& configHome, int windowW = kWindowW, int windowH = kWindowH) {
    QDir().mkpath(configHome + QStringLiteral("/Quorvel"));
    QFile f(configHome + QStringLiteral("/Quorvel/Quorvel.ini"));
    f.open(QIODevice::WriteOnly);
    const qint32 w = PixelsToTwipsX(windowW), h = PixelsToTwipsY(windowH);
    f.write(QStringLiteral("[FormSize]\nRunWidth=%1\nRunHeight=%2\nWidth=%1\nHeight=%2\n").arg(w).arg(h).toUtf8());
}

// One page of `labels` labels, each caption bound to its own element 1..labels.
bool WriteLabelPanel(const QString& path, int labels) {
    clsPages pages;
    pages.m_lCanvasSizeType = 1;
    pages.m_lCanvasWidth = kColumns * kCellW;
    pages.m_lCanvasHeight = (labels + kColumns - 1) / kColumns * kCellH;
    auto page = std::make_shared<clsPage>();
    page->SetName(QStringLiteral("Numbers"));
    page->m_strPageKey = QStringLiteral("Page1");
    pages.Add(page, page->m_strPageKey);
    for (int i = 0; i < labels; ++i) {
        CtrlRef m = CreateModelOfKind(0);
        page->AddControl(m, 0, nullptr);
        LetPropertyByName(m.get(), QStringLiteral("Caption"), QStringLiteral(";#+%1").arg(i + 1));
        m->SetLeft(PixelsToTwipsX((i % kColumns) * kCellW));
        m->SetTop(PixelsToTwipsY((i / kColumns) * kCellH));
        m->SetWidth(PixelsToTwipsX(kCellW - 2));
        m->SetHeight(PixelsToTwipsY(kCellH - 1));
        m->m_lZOrder = i + 1;
    }
    return WritePanelFile(path, pages);
}

bool WriteEmptyPages(const QString& path, int count) {
    clsPages pages;
    for (int i = 0; i < count; ++i) {
        auto page = std::make_shared<clsPage>();
        page->SetName(QStringLiteral("Page %1").arg(i + 1));
        page->m_strPageKey = QStringLiteral("Page%1").arg(i + 1);
        pages.Add(page, page->m_strPageKey);
    }
    return WritePanelFile(path, pages);
}

// Counts the paints of labels (and of everything else) with the area they covered.
class clsPaintCounter : public QObject {
public:
    qint64 llLabels = 0, llLabelPixels = 0, llOther = 0, llOtherPixels = 0;
    void Reset() { llLabels = llLabelPixels = llOther = llOtherPixels = 0; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        qint64 px = 0;
        for (const QRect& r : static_cast<QPaintEvent*>(e)->region()) px += qint64(r.width()) * r.height();
        if (qobject_cast<uctlLabel*>(o)) {
            ++llLabels;
            llLabelPixels += px;
        } else {
            ++llOther;
            llOtherPixels += px;
        }
        return false;
    }
};

// The program's run cycle, with the variables written just before each periodic
// tick (their CPU time noted, to be taken out of the panel's).
class clsBenchCycle : public IRunCycle {
public:
    std::function<void()> fnWrite;
    double dWriterMs = 0;
    double dCycleMs = 0; // CPU inside the run cycle's tick (the rest is mostly painting)
    int lTicks = 0;
    void Tick(IRunHost& host, bool bRunStart) override {
        if (!bRunStart) {
            // A tick that comes late (a busy machine) must not find the last one
            // still unpainted: every tick's values are painted and counted.
            QCoreApplication::sendPostedEvents();
            ++lTicks;
            if (fnWrite) {
                const double t0 = CpuMs();
                fnWrite();
                dWriterMs += CpuMs() - t0;
            }
        }
        const double t0 = CpuMs();
        m_cInner.Tick(host, bRunStart);
        dCycleMs += CpuMs() - t0;
    }
    void StopVarsPage(IRunHost& host) override { m_cInner.StopVarsPage(host); }
    void AttachCanvas(IRunHost& host, IRunCanvas* canvas) override { m_cInner.AttachCanvas(host, canvas); }

private:
    clsRunDriver m_cInner;
};

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
    }
}

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct OpenResult {
    double dCpuMs = 0, dWallMs = 0;
};

OpenResult MeasureOpen(const QString& path, clsPaintCounter& paints) {
    auto w = std::make_unique<frmFormDsgn>();
    w->Load();
    w->Present();
    Settle();
    paints.Reset();
    QElapsedTimer wall;
    wall.start();
    const double c0 = CpuMs();
    if (!w->OpenFile(path)) std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
    Settle();
    OpenResult r{CpuMs() - c0, wall.nsecsElapsed() / 1e6};
    return r;
}

struct Pair {
    const char* what;
    int small, large;
    bool labels;
};

// The CPU of one open as the first in a process of its own (quickest of three
// processes): what starting the program on a panel costs, with the heap new.
double FreshOpenCpu(bool labels, int n) {
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("one-open"), labels ? QStringLiteral("labels") : QStringLiteral("pages"),
                     QString::number(n)});
        child.waitForFinished(-1);
        // "<n> <kind>: <cpu> ms CPU, <wall> ms wall"
        const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
        bool ok = false;
        const double cpu = words.value(2).toDouble(&ok);
        if (ok && (best < 0 || cpu < best)) best = cpu;
    }
    return best;
}

void BenchOpen(const QString& dir, clsPaintCounter& paints) {
    std::printf("\nopen (read + attach + first paint), CPU ms of the process\n");
    std::printf("%-22s %10s %10s %10s %14s\n", "panel", "cpu ms", "wall ms", "ratio", "labels painted");
    for (const Pair& p : {Pair{"labels on one page", 1000, 5000, true}, Pair{"empty pages", 100, 500, false},
                          Pair{"empty pages", 1000, 4000, false}}) {
        double smallCpu = 0;
        for (int n : {p.small, p.large}) {
            const QString path = dir + QStringLiteral("/open_%1_%2.xml").arg(p.labels ? "labels" : "pages").arg(n);
            if (!(p.labels ? WriteLabelPanel(path, n) : WriteEmptyPages(path, n))) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                continue;
            }
            // The quicker of three opens of each size, so that both sizes are the same
            // statistic and a first open's warming up (fonts, glyphs, the heap) or a
            // busy moment of the machine counts for neither.
            OpenResult r = MeasureOpen(path, paints);
            for (int again = 0; again < 2; ++again) {
                const OpenResult next = MeasureOpen(path, paints);
                if (next.dCpuMs < r.dCpuMs) r = next;
            }
            if (n == p.small) smallCpu = r.dCpuMs;
            std::printf("%5d %-16s %10.0f %10.0f %10.2f %14lld\n", n, p.what, r.dCpuMs, r.dWallMs,
                        r.dCpuMs / smallCpu, static_cast<long long>(paints.llLabels));
        }
    }
    // Again opening in the same process, the larger panels' memory was given back
    // to the system when their window closed and is faulted in anew (kernel time);
    // the first open in a fresh process pays for its heap once at either size.
    std::printf("\nopen as the first in a fresh process, CPU ms (quickest of three processes)\n");
    std::printf("%-22s %10s %10s\n", "panel", "cpu ms", "ratio");
    for (const Pair& p : {Pair{"labels on one page", 1000, 5000, true}, Pair{"empty pages", 100, 500, false}}) {
        const double small = FreshOpenCpu(p.labels, p.small);
        const double large = FreshOpenCpu(p.labels, p.large);
        std::printf("%5d %-16s %10.0f %10.2f\n", p.small, p.what, small, 1.0);
        std::printf("%5d %-16s %10.0f %10.2f\n", p.large, p.what, large, small > 0 ? large / small : 0.0);
    }
}

struct RunResult {
    double dCpuPerTickMs = 0, dCpuMs = 0, dWallMs = 0, dCyclePerTickMs = 0;
    int lTicks = 0;
    double dLabelsPerTick = 0, dPixelsPerLabel = 0, dOtherPerTick = 0;
    double dRssOpen = 0, dRssStart = 0, dRss10 = 0, dRssEnd = 0, dRssMax = 0, dHwm = 0;
};

// Opens the panel, starts run mode and lets the run timer tick for `ms`.
RunResult MeasureRun(const QString& panel, const QString& storeUrl, int labels, int ms, clsPaintCounter& paints,
                     bool bSample) {
    SetCurrentVarStoreUrl(storeUrl);
    const VarStoreRef store = OpenVarStore(storeUrl, 10000);
    sqlite3* raw = nullptr;
    sqlite3_stmt* upd = nullptr;
    const clsVarStoreUrl url = clsVarStoreUrl::Parse(storeUrl);
    if (url.eKind == clsVarStoreUrl::Kind::Sqlite) {
        // Another program's writes: a connection of its own, all elements in one go.
        sqlite3_open(QFile::encodeName(url.strPath).constData(), &raw);
        sqlite3_busy_timeout(raw, 5000);
        sqlite3_prepare_v2(raw, "UPDATE vars SET type = 'int', value = ?1 WHERE idx BETWEEN 1 AND ?2", -1, &upd,
                           nullptr);
    }
    qint32 value = 0;
    auto writeAll = [&] {
        ++value;
        if (upd) {
            sqlite3_bind_int(upd, 1, value);
            sqlite3_bind_int(upd, 2, labels);
            sqlite3_step(upd);
            sqlite3_reset(upd);
        } else {
            for (qint32 i = 1; i <= labels; ++i) store->SetValue(i, value + i);
        }
    };
    RunResult r;
    {
        auto w = std::make_unique<frmFormDsgn>();
        auto cycle = std::make_unique<clsBenchCycle>();
        clsBenchCycle* bc = cycle.get();
        w->SetRunCycle(std::move(cycle));
        w->Load();
        w->Present();
        if (!w->OpenFile(panel)) std::fprintf(stderr, "cannot open %s\n", qPrintable(panel));
        Settle();
        r.dRssOpen = ResidentMb("VmRSS:");
        w->PanelStart();
        Settle();
        r.dRssStart = ResidentMb("VmRSS:");
        bc->fnWrite = writeAll;
        // A few ticks to settle, then the measured stretch.
        Wait(500);
        paints.Reset();
        bc->dWriterMs = 0;
        bc->dCycleMs = 0;
        bc->lTicks = 0;
        QElapsedTimer wall;
        wall.start();
        const double c0 = CpuMs();
        QTimer sampler;
        if (bSample) {
            QObject::connect(&sampler, &QTimer::timeout, [&] {
                const double rss = ResidentMb("VmRSS:");
                r.dRssMax = std::max(r.dRssMax, rss);
                if (r.dRss10 == 0 && wall.elapsed() >= 10000) r.dRss10 = rss;
            });
            sampler.start(1000);
        }
        Wait(ms);
        sampler.stop();
        r.dCpuMs = CpuMs() - c0 - bc->dWriterMs;
        r.dWallMs = wall.nsecsElapsed() / 1e6;
        r.lTicks = std::max(1, bc->lTicks);
        r.dCpuPerTickMs = r.dCpuMs / r.lTicks;
        r.dCyclePerTickMs = bc->dCycleMs / r.lTicks;
        r.dLabelsPerTick = double(paints.llLabels) / r.lTicks;
        r.dPixelsPerLabel = paints.llLabels ? double(paints.llLabelPixels) / paints.llLabels : 0;
        r.dOtherPerTick = double(paints.llOther) / r.lTicks;
        r.dRssEnd = ResidentMb("VmRSS:");
        r.dHwm = ResidentMb("VmHWM:");
        bc->fnWrite = nullptr;
        w->PanelStop();
    }
    if (upd) sqlite3_finalize(upd);
    if (raw) sqlite3_close(raw);
    return r;
}

void BenchRun(const QString& dir, int seconds, clsPaintCounter& paints) {
    std::printf("\nrun: every bound element written before every tick; CPU of the process without the writer\n");
    std::printf("%-7s %6s %6s %12s %10s %12s %12s %12s %12s %12s\n", "store", "labels", "ticks", "cpu ms/tick",
                "of it cycle", "us/value", "core@10Hz", "painted/tick", "px/label", "other/tick");
    for (int labels : {1000, 5000}) {
        const QString panel = dir + QStringLiteral("/run_%1.xml").arg(labels);
        WriteLabelPanel(panel, labels);
        for (const char* kind : {"memory", "sqlite"}) {
            const QString url = QByteArray(kind) == "memory"
                                    ? QStringLiteral("memory:bench%1").arg(labels)
                                    : QStringLiteral("sqlite:") + dir + QStringLiteral("/vars_%1.db").arg(labels);
            const RunResult r = MeasureRun(panel, url, labels, seconds * 1000, paints, false);
            std::printf("%-7s %6d %6d %12.2f %12.2f %10.2f %12.2f %12.0f %12.0f %12.1f\n", kind, labels, r.lTicks,
                        r.dCpuPerTickMs, r.dCyclePerTickMs, r.dCpuPerTickMs * 1000.0 / labels, r.dCpuPerTickMs / 100.0,
                        r.dLabelsPerTick, r.dPixelsPerLabel, r.dOtherPerTick);
        }
    }
}

void BenchSoak(const QString& dir, int seconds, clsPaintCounter& paints) {
    const int labels = 5000;
    const QString panel = dir + QStringLiteral("/soak.xml");
    WriteLabelPanel(panel, labels);
    const RunResult r = MeasureRun(panel, QStringLiteral("sqlite:") + dir + QStringLiteral("/soak.db"), labels,
                                   seconds * 1000, paints, true);
    std::printf("\nsoak: %d labels on SQLite, %d s at the run timer\n", labels, seconds);
    std::printf("ticks %d in %.1f s; cpu %.2f ms/tick; %.2f of a core at 10 Hz; %.2f of a core over the run\n",
                r.lTicks, r.dWallMs / 1000, r.dCpuPerTickMs, r.dCpuPerTickMs / 100.0, r.dCpuMs / r.dWallMs);
    std::printf("resident MB: opened %.0f, run started %.0f, after 10 s %.0f, at the end %.0f, highest sample %.0f, "
                "process peak %.0f\n",
                r.dRssOpen, r.dRssStart, r.dRss10, r.dRssEnd, r.dRssMax, r.dHwm);
}


// ------------------------------------------------------------------ live

// The live page: framed number labels of 60 x 20 pixels, 100 to a row (5,000 fill
// 6,000 x 1,000 pixels), in a window that shows them all.
constexpr int kLiveW = 60, kLiveH = 20, kLiveColumns = 100;
constexpr int kLiveWindowW = 6300, kLiveWindowH = 1300;

QRect LiveCell(int i) { return QRect((i % kLiveColumns) * kLiveW, (i / kLiveColumns) * kLiveH, kLiveW, kLiveH); }

bool WriteLivePanel(const QString& path, int labels) {
    clsPages pages;
    pages.m_lCanvasSizeType = 1;
    pages.m_lCanvasWidth = kLiveColumns * kLiveW;
    pages.m_lCanvasHeight = (labels + kLiveColumns - 1) / kLiveColumns * kLiveH;
    auto page = std::make_shared<clsPage>();
    page->SetName(QStringLiteral("Numbers"));
    page->m_strPageKey = QStringLiteral("Page1");
    pages.Add(page, page->m_strPageKey);
    for (int i = 0; i < labels; ++i) {
        CtrlRef m = CreateModelOfKind(0);
        page->AddControl(m, 0, nullptr);
        const QRect r = LiveCell(i);
        LetPropertyByName(m.get(), QStringLiteral("Caption"), QStringLiteral(";#+%1").arg(i + 1));
        LetPropertyByName(m.get(), QStringLiteral("BorderStyle"), 1);
        LetPropertyByName(m.get(), QStringLiteral("Appearance"), 1);
        m->SetLeft(PixelsToTwipsX(r.left()));
        m->SetTop(PixelsToTwipsY(r.top()));
        m->SetWidth(PixelsToTwipsX(r.width()));
        m->SetHeight(PixelsToTwipsY(r.height()));
        m->m_lZOrder = i + 1;
    }
    return WritePanelFile(path, pages);
}

// Another program that keeps the elements 1..n changing: each once every 100 ms,
// at a phase of its own (element i in the tenth (i * 7919) % 10 of the period),
// one transaction every 10 ms. Runs until it is killed.
int LiveWriter(const QString& db, int n) {
    sqlite3* raw = nullptr;
    if (sqlite3_open(QFile::encodeName(db).constData(), &raw) != SQLITE_OK) return 1;
    sqlite3_busy_timeout(raw, 5000);
    sqlite3_stmt* upd = nullptr;
    sqlite3_prepare_v2(raw, "UPDATE vars SET type = 'int', value = ?2 WHERE idx = ?1", -1, &upd, nullptr);
    std::vector<std::vector<int>> tenths(10);
    for (int i = 1; i <= n; ++i) tenths[size_t((i * 7919) % 10)].push_back(i);
    QElapsedTimer clock;
    clock.start();
    // While a side opens the store, the writer waits (DB.pause exists): a store
    // locked at every moment would fail the opening, which is not what is measured.
    const QString pause = db + QStringLiteral(".pause");
    for (qint64 step = 0;; ++step) {
        const qint64 due = step * 10;
        if (const qint64 wait = due - clock.elapsed(); wait > 0) QThread::msleep(static_cast<unsigned long>(wait));
        if (QFile::exists(pause)) continue;
        sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i : tenths[size_t(step % 10)]) {
            sqlite3_bind_int(upd, 1, i);
            sqlite3_bind_int(upd, 2, int((qint64(i) * 7919 + step * 31) % 100000));
            sqlite3_step(upd);
            sqlite3_reset(upd);
        }
        sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    }
}

// What one side of the live run reports: "cpu_s wall_s ticks peak_mb painted_per_tick".
struct LiveResult {
    double dCpuS = 0, dWallS = 0, dTicks = 0, dPeakMb = 0, dPainted = 0;
    double Core() const { return dWallS > 0 ? dCpuS / dWallS : 0; }
    // CPU per tick of the timer; at 10 ticks a second, a tenth of it is the core.
    double MsPerTick() const { return dTicks > 0 ? dCpuS * 1000 / dTicks : 0; }
};

void PrintLive(const LiveResult& r) {
    std::printf("%.4f %.4f %.0f %.1f %.1f\n", r.dCpuS, r.dWallS, r.dTicks, r.dPeakMb, r.dPainted);
}

// Counts the run timer's ticks.
class clsCountingCycle : public IRunCycle {
public:
    int lTicks = 0;
    void Tick(IRunHost& host, bool bRunStart) override {
        if (!bRunStart) ++lTicks;
        m_cInner.Tick(host, bRunStart);
    }
    void StopVarsPage(IRunHost& host) override { m_cInner.StopVarsPage(host); }
    void AttachCanvas(IRunHost& host, IRunCanvas* canvas) override { m_cInner.AttachCanvas(host, canvas); }

private:
    clsRunDriver m_cInner;
};

// The program: the panel opened in the window, run mode, the run timer ticking.
LiveResult LiveRun(const QString& panel, const QString& db, int n, int seconds, clsPaintCounter& paints) {
    const QString url = QStringLiteral("sqlite:") + db;
    SetCurrentVarStoreUrl(url);
    auto w = std::make_unique<frmFormDsgn>();
    auto cycle = std::make_unique<clsCountingCycle>();
    clsCountingCycle* cc = cycle.get();
    w->SetRunCycle(std::move(cycle));
    w->Load();
    w->Present();
    if (!w->OpenFile(panel)) std::fprintf(stderr, "cannot open %s\n", qPrintable(panel));
    Settle();
    w->PanelStart();
    Settle();
    QFile::remove(db + QStringLiteral(".pause"));
    // A second to settle, with the labels' paints counted (all of them should be
    // painted at every tick); the measured window without the counter.
    QCoreApplication::instance()->installEventFilter(&paints);
    paints.Reset();
    cc->lTicks = 0;
    Wait(1000);
    QCoreApplication::instance()->removeEventFilter(&paints);
    LiveResult r;
    if (paints.llLabels == 0) std::fprintf(stderr, "live-run: no label painted while settling\n");
    cc->lTicks = 0;
    // Captions laid out: each label painted with a new value lays its caption out once.
    auto layouts = [&] {
        qint64 sum = 0;
        for (const uctlLabel* l : w->findChildren<uctlLabel*>()) sum += l->CaptionLayouts();
        return sum;
    };
    const qint64 layoutsBefore = layouts();
    QElapsedTimer wall;
    wall.start();
    const double c0 = CpuMs();
    Wait(seconds * 1000);
    r.dCpuS = (CpuMs() - c0) / 1000;
    r.dWallS = wall.nsecsElapsed() / 1e9;
    r.dTicks = cc->lTicks;
    r.dPainted = double(layouts() - layoutsBefore) / std::max(1, cc->lTicks) / n;
    r.dPeakMb = ResidentMb("VmHWM:");
    w->PanelStop();
    return r;
}

// The floor: the changed values read with the sqlite3 C API and N framed numbers
// drawn into an image at a timer of 100 ms, no widgets.
LiveResult LiveFloor(const QString& db, int n, int seconds) {
    sqlite3* reader = nullptr;
    sqlite3_open(QFile::encodeName(db).constData(), &reader);
    sqlite3_busy_timeout(reader, 5000);
    sqlite3_stmt* changed = nullptr;
    sqlite3_prepare_v2(reader, "SELECT idx, value, chg FROM vars WHERE chg > ?1", -1, &changed, nullptr);
    QFile::remove(db + QStringLiteral(".pause"));
    qint64 seenChg = 0;
    std::vector<qint64> values(size_t(n) + 1, 0);
    const QRect last = LiveCell(n - 1);
    QImage image(QSize(kLiveColumns * kLiveW, last.bottom() + 1), QImage::Format_ARGB32_Premultiplied);
    const QPalette pal = QApplication::palette();
    const QColor back = pal.color(QPalette::Button), fore = pal.color(QPalette::ButtonText);
    const QFont font = QApplication::font();
    int ticks = 0;
    auto tick = [&] {
        ++ticks;
        sqlite3_bind_int64(changed, 1, seenChg);
        while (sqlite3_step(changed) == SQLITE_ROW) {
            const int idx = sqlite3_column_int(changed, 0);
            if (idx >= 1 && idx <= n) values[size_t(idx)] = sqlite3_column_int64(changed, 1);
            seenChg = std::max<qint64>(seenChg, sqlite3_column_int64(changed, 2));
        }
        sqlite3_reset(changed);
        QPainter p(&image);
        p.setFont(font);
        p.setPen(fore);
        for (int i = 0; i < n; ++i) {
            const QRect r = LiveCell(i);
            p.fillRect(r, back);
            DrawWinPanel(p, r, pal, true);
            p.drawText(r.adjusted(4, 3, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QString::number(values[size_t(i + 1)]));
        }
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start(100);
    Wait(1000);
    ticks = 0;
    QElapsedTimer wall;
    wall.start();
    const double c0 = CpuMs();
    Wait(seconds * 1000);
    LiveResult r;
    r.dCpuS = (CpuMs() - c0) / 1000;
    r.dWallS = wall.nsecsElapsed() / 1e9;
    r.dTicks = ticks;
    r.dPeakMb = ResidentMb("VmHWM:");
    r.dPainted = 1;
    timer.stop();
    sqlite3_finalize(changed);
    sqlite3_close(reader);
    return r;
}

LiveResult LiveChild(const QStringList& args) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    LiveResult r;
    if (words.size() >= 5) {
        r.dCpuS = words[0].toDouble();
        r.dWallS = words[1].toDouble();
        r.dTicks = words[2].toDouble();
        r.dPeakMb = words[3].toDouble();
        r.dPainted = words[4].toDouble();
    } else {
        std::fprintf(stderr, "%s: no result\n", qPrintable(args.value(0)));
    }
    return r;
}

void BenchLive(const QString& dir, int seconds, int rounds, int n) {
    const QString panel = dir + QStringLiteral("/live.xml");
    const QString db = dir + QStringLiteral("/live.db");
    WriteLivePanel(panel, n);
    OpenVarStore(QStringLiteral("sqlite:") + db, 10000); // the file, before either side opens it
    QProcess writer;
    writer.setProcessChannelMode(QProcess::ForwardedChannels);
    writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("live-writer"), db, QString::number(n)});
    writer.waitForStarted();
    std::printf("\nlive: %d framed labels on SQLite, all in view, each changed every 100 ms at its own phase; "
                "%d rounds of %d s\n",
                n, rounds, seconds);
    std::printf("%-8s %7s %8s %8s %8s %12s %8s %12s %8s %10s\n", "round", "side", "cpu s", "wall s", "ticks/s",
                "painted/tick", "core", "ms/tick", "core@10", "peak MB");
    std::vector<LiveResult> q, f;
    const auto paused = [&](const QStringList& args) {
        QFile pause(db + QStringLiteral(".pause"));
        pause.open(QIODevice::WriteOnly);
        pause.close();
        return LiveChild(args);
    };
    for (int round = 1; round <= rounds; ++round) {
        const QString secs = QString::number(seconds), count = QString::number(n);
        f.push_back(paused({QStringLiteral("live-floor"), db, count, secs}));
        q.push_back(paused({QStringLiteral("live-run"), panel, db, count, secs}));
        for (const auto& [side, r] : {std::pair{"floor", f.back()}, std::pair{"quorvel", q.back()}})
            std::printf("%-8d %7s %8.2f %8.2f %8.1f %12.2f %8.3f %12.1f %8.3f %10.0f\n", round, side, r.dCpuS,
                        r.dWallS, r.dTicks / std::max(1e-9, r.dWallS), r.dPainted, r.Core(), r.MsPerTick(),
                        r.MsPerTick() / 100, r.dPeakMb);
    }
    writer.kill();
    writer.waitForFinished();
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> qc, fc, qm, fm;
    for (const LiveResult& r : q) qc.push_back(r.Core()), qm.push_back(r.dPeakMb);
    for (const LiveResult& r : f) fc.push_back(r.Core()), fm.push_back(r.dPeakMb);
    std::vector<double> qt, ft;
    for (const LiveResult& r : q) qt.push_back(r.MsPerTick());
    for (const LiveResult& r : f) ft.push_back(r.MsPerTick());
    std::printf("median: quorvel %.3f core, %.1f ms per tick, peak %.0f MB; floor %.3f core, %.1f ms per tick, peak %.0f "
                "MB; quorvel / floor %.2fx CPU per second, %.2fx per tick\n",
                median(qc), median(qt), median(qm), median(fc), median(ft), median(fm),
                median(qc) / std::max(1e-9, median(fc)), median(qt) / std::max(1e-9, median(ft)));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.debug.debug=false"));
    clsMessageService::Instance().SetMessageAnswerer([](const MessageRequest& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.strPrompt));
        return int(MsgBox::OK);
    });
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    if (mode.startsWith(QLatin1String("live"))) WriteSettings(dir.path() + QStringLiteral("/config"), kLiveWindowW, kLiveWindowH);
    else WriteSettings(dir.path() + QStringLiteral("/config"));
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 8;
    const int soakSeconds = argc > 3 ? std::max(1, atoi(argv[3])) : 60;

    clsPaintCounter paints;
    if (!mode.startsWith(QLatin1String("live"))) app.installEventFilter(&paints);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (mode == QLatin1String("all") || mode == QLatin1String("open")) BenchOpen(dir.path(), paints);
    if (mode == QLatin1String("all") || mode == QLatin1String("run")) BenchRun(dir.path(), seconds, paints);
    if (mode == QLatin1String("soak")) BenchSoak(dir.path(), soakSeconds, paints);
    if (mode == QLatin1String("live"))
        BenchLive(dir.path(), argc > 2 ? std::max(1, atoi(argv[2])) : 20, argc > 3 ? std::max(1, atoi(argv[3])) : 3,
                  argc > 4 ? std::max(1, atoi(argv[4])) : 5000);
    if (mode == QLatin1String("live-files") && argc > 3) {
        // The panel and the store of a live run in a folder, for the sides alone.
        const QString to = QString::fromLocal8Bit(argv[2]);
        WriteLivePanel(to + QStringLiteral("/live.xml"), std::max(1, atoi(argv[3])));
        OpenVarStore(QStringLiteral("sqlite:") + to + QStringLiteral("/live.db"), 10000);
    }
    if (mode == QLatin1String("live-writer") && argc > 3) return LiveWriter(QString::fromLocal8Bit(argv[2]), atoi(argv[3]));
    if (mode == QLatin1String("live-run") && argc > 5)
        PrintLive(LiveRun(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::max(1, atoi(argv[4])),
                          std::max(1, atoi(argv[5])), paints));
    if (mode == QLatin1String("live-floor") && argc > 4)
        PrintLive(LiveFloor(QString::fromLocal8Bit(argv[2]), std::max(1, atoi(argv[3])), std::max(1, atoi(argv[4]))));
    if (mode == QLatin1String("one-run") && argc > 4) {
        const QByteArray kind = argv[2];
        const int n = std::max(1, atoi(argv[3]));
        const QString panel = dir.path() + QStringLiteral("/one.xml");
        WriteLabelPanel(panel, n);
        const QString url = kind == "memory" ? QStringLiteral("memory:one")
                                             : QStringLiteral("sqlite:") + dir.path() + QStringLiteral("/one.db");
        const RunResult r = MeasureRun(panel, url, n, std::max(1, atoi(argv[4])) * 1000, paints, false);
        std::printf("%d labels, %s: %d ticks, %.2f ms CPU per tick (%.2f in the run cycle), %.0f labels painted "
                    "per tick\n",
                    n, kind.constData(), r.lTicks, r.dCpuPerTickMs, r.dCyclePerTickMs, r.dLabelsPerTick);
    }
    if (mode == QLatin1String("one-open") && argc > 3) {
        const bool labels = QByteArray(argv[2]) == "labels";
        const int n = std::max(1, atoi(argv[3]));
        const QString path = dir.path() + QStringLiteral("/one.xml");
        if (labels ? WriteLabelPanel(path, n) : WriteEmptyPages(path, n)) {
            const OpenResult r = MeasureOpen(path, paints);
            std::printf("%d %s: %.0f ms CPU, %.0f ms wall\n", n, argv[2], r.dCpuMs, r.dWallMs);
        }
    }
    if (mode == QLatin1String("all")) {
        // In a process of its own, so that its peak memory is the run's alone.
        QProcess soak;
        soak.setProcessChannelMode(QProcess::ForwardedChannels);
        soak.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("soak"), QString::number(seconds), QString::number(soakSeconds)});
        soak.waitForFinished(-1);
    }
    return 0;
}
