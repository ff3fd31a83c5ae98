// What one tick of the run cycle costs on the shown page, for the memory and the
// SQLite store:
//   idle         no variable changed since the last tick (quickest of 20 batches)
//   floor        a loop that only reads the same stamps from the store's snapshot
//                and compares them with remembered ones (what no tick can beat)
//   all changed  every bound variable was written since the last tick
//   +others      the same, while 10,000 elements in all were written (at 2,500
//                bound: 7,500 that no control shows, whose stamps a store still
//                has to take in)
// Pages: labels with four input-bound properties each (Caption, BackColor,
// ForeColor, Enabled), plus as many labels again without any binding ("+unbound"),
// which must not change the cost per bound property. Sizes 2,500 and 10,000 bound
// properties show that the all-changed tick grows linearly.
// Times are the thread's CPU time, so that other work on a shared machine hardly
// moves them; the last lines set the SQLite store's all-changed tick against the
// memory store's.
// paint: pages of N = 100, 1,000 and 5,000 framed labels (sunken frame, caption
// bound to an element each), all in view, every element changed before every
// tick by another connection of the SQLite store: one tick (run cycle and the
// paint of the changed labels) against the floor, a program that reads the
// changed values with the sqlite3 C API and draws N numbers with a QPainter into
// an image of the page's size, no widgets: once with the toolkit's frame
// (qDrawWinPanel), once with the frame of eight fillRects. Thread CPU time, the
// median of 15 ticks each, taken in turns.
// Run: build/bench/bench_runtick [idle rounds] [memory|sqlite|paint [labels]]
#include "canvas/modDrawnControls.h"
#include "canvas/uctlLabel.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include "platform/modUnits.h"
#include "runtime/clsMemoryVarStore.h"
#include "runtime/clsRunCycle.h"
#include "runtime/clsSqliteVarStore.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <limits>
#include <QPainter>
#include <qdrawutil.h>
#include <sqlite3.h>

using namespace qv;

namespace {

constexpr qint32 kMax = 20000;

class BenchHost : public IRunHost {
public:
    PagesRef pages = std::make_shared<clsPages>();
    qint32 TabCount() const override { return pages->Count(); }
    PageRef PageOfTab(qint32 pos) const override { return pages->Item(pos); }
    PageRef ShownPage() const override { return pages->Item(1); }
    void SelectTab(qint32) override {}
};

struct Panel {
    BenchHost host;
    std::unique_ptr<uctlPage> canvas = std::make_unique<uctlPage>();
    PageRef page = std::make_shared<clsPage>();
    clsRunCycle cycle;
    QList<qint32> elements; // bound element numbers in visiting order
    int unboundProps = 0;

    Panel(VarVariableRef vars, int boundLabels, int unboundLabels) {
        page->m_strPageKey = QStringLiteral("P1");
        host.pages->Add(page, page->m_strPageKey);
        canvas->m_objPage = page;
        page->m_objuctlPage = canvas.get();
        const char* props[] = {"Caption", "BackColor", "ForeColor", "Enabled"};
        qint32 n = 1;
        for (int i = 0; i < boundLabels + unboundLabels; ++i) {
            CtrlRef m = CreateModelOfKind(0);
            m->SetAddType(ADDTYPE_LOADED);
            if (i < boundLabels) {
                for (const char* p : props) {
                    LetPropertyByName(m.get(), QString::fromLatin1(p), QStringLiteral(";#+%1").arg(n));
                    elements << n++;
                }
            }
            page->AddControl(m, 0, canvas.get());
        }
        // Scalar properties of a label the passes look at, minus the bound ones.
        int scalars = 0;
        CtrlRef probe = page->m_colLabelCtrls->ObjectAt<clsCtrlBase>(1);
        for (const clsMemberInfo& mi : probe->TypeInfo().Members())
            if (mi.eKind == MemberKind::PropertyGet && mi.lArgCount == 0) ++scalars;
        unboundProps = (boundLabels + unboundLabels) * scalars - elements.size();
        cycle.SetHost(&host);
        cycle.SetVars(std::move(vars));
    }
};

// The calling thread's CPU clock, started and read like a QElapsedTimer.
class clsCpuTimer {
public:
    void start() { m_llStart = Now(); }
    qint64 nsecsElapsed() const { return Now() - m_llStart; }

private:
    static qint64 Now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    qint64 m_llStart = 0;
};

// One store under test: how to read its snapshot and how another process writes.
struct Store {
    const char* name;
    IVarStore* reader;
    VarVariableRef vars;
    std::function<void(qint32 value, qint32 count)> writeFirst; // elements 1..count := value
    // All-changed ns per bound property by page; [others changing].
    std::map<std::pair<int, bool>, double> changed[2];
};

double NsPer(qint64 ns, int rounds, int count) { return double(ns) / rounds / std::max(1, count); }

// Every store gets the same pages; the all-changed ticks of the stores take turns,
// so that a change in the machine's load falls on all of them alike.
void Run(std::vector<Store>& stores, int idleRounds) {
    std::printf("\n%-7s %-22s %8s %9s %12s %12s %8s %14s %14s\n", "store", "page", "bound", "unbound", "idle ns/b",
                "floor ns/b", "ratio", "changed ns/b", "+others ns/b");
    qint32 value = 0;
    for (int bound : {2500, 10000}) {
        for (bool withUnbound : {false, true}) {
            const int labels = bound / 4;
            std::vector<std::unique_ptr<Panel>> panels;
            std::vector<double> idle, floor;
            clsCpuTimer t;
            for (Store& store : stores) {
                panels.push_back(std::make_unique<Panel>(store.vars, labels, withUnbound ? labels : 0));
                Panel& panel = *panels.back();
                IVarStore& reader = *store.reader;
                panel.cycle.Tick(true);
                store.writeFirst(++value, 10000);
                panel.cycle.Tick(false);
                panel.cycle.Tick(false);

                // The floor: the same stamps, read from the snapshot and compared.
                std::vector<VarStamp> seen;
                for (qint32 e : panel.elements) seen.push_back(reader.CachedStamp(e));
                int differ = 0;
                auto floorLoop = [&] {
                    reader.Poll();
                    for (int i = 0; i < panel.elements.size(); ++i)
                        if (reader.CachedStamp(panel.elements[i]) != seen[static_cast<size_t>(i)]) ++differ;
                };
                // Batches of ticks and of floor loops in turn; the quickest batch of
                // each counts, so that other work on the machine does not.
                qint64 idleBest = std::numeric_limits<qint64>::max();
                qint64 floorBest = std::numeric_limits<qint64>::max();
                const int batch = std::max(1, idleRounds / 20);
                for (int b = 0; b < 20; ++b) {
                    t.start();
                    for (int r = 0; r < batch; ++r) panel.cycle.Tick(false);
                    idleBest = std::min(idleBest, t.nsecsElapsed());
                    t.start();
                    for (int r = 0; r < batch; ++r) floorLoop();
                    floorBest = std::min(floorBest, t.nsecsElapsed());
                }
                idle.push_back(NsPer(idleBest, batch, bound));
                floor.push_back(NsPer(floorBest, batch, bound));
                if (differ) std::printf("  unexpected: %d stamps changed while idle\n", differ);
            }

            // Elements 1..bound are the page's, in order.
            for (int others = 0; others < 2; ++others) {
                std::vector<qint64> best(stores.size(), std::numeric_limits<qint64>::max());
                for (int r = 0; r < 15; ++r) {
                    for (size_t k = 0; k < stores.size(); ++k) {
                        stores[k].writeFirst(++value, others ? 10000 : bound);
                        t.start();
                        panels[k]->cycle.Tick(false);
                        best[k] = std::min(best[k], t.nsecsElapsed());
                    }
                }
                for (size_t k = 0; k < stores.size(); ++k)
                    stores[k].changed[others][{bound, withUnbound}] = NsPer(best[k], 1, bound);
            }
            for (size_t k = 0; k < stores.size(); ++k)
                std::printf("%-7s %-22s %8d %9d %12.1f %12.1f %8.2f %14.1f %14.1f\n", stores[k].name,
                            withUnbound ? "labels +unbound labels" : "bound labels", bound, panels[k]->unboundProps,
                            idle[k], floor[k], idle[k] / floor[k], stores[k].changed[0][{bound, withUnbound}],
                            stores[k].changed[1][{bound, withUnbound}]);
        }
    }
}

// One tick of a page of `n` framed number labels against the floor.
void PaintRun(int n) {
    constexpr int kCols = 50, kW = 60, kH = 20;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("paint.db"));
    auto store = std::make_shared<clsSqliteVarStore>(path, kMax);
    sqlite3* writer = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &writer);
    sqlite3_busy_timeout(writer, 5000);
    qint32 round = 0;
    auto writeAll = [&] {
        ++round;
        const QByteArray sql = "UPDATE vars SET type = 'int', value = (idx * 7919 + " + QByteArray::number(round) +
                               " * 31) % 100000 WHERE idx BETWEEN 1 AND " + QByteArray::number(n);
        sqlite3_exec(writer, sql.constData(), nullptr, nullptr, nullptr);
    };

    BenchHost host;
    auto canvas = std::make_unique<uctlPage>();
    PageRef page = std::make_shared<clsPage>();
    page->m_strPageKey = QStringLiteral("P1");
    host.pages->Add(page, page->m_strPageKey);
    const double tx = TwipsPerPixelX(), ty = TwipsPerPixelY();
    const QSize pageSize(kCols * kW, ((n + kCols - 1) / kCols) * kH);
    canvas->SetTwipsSize(qRound(pageSize.width() * tx), qRound(pageSize.height() * ty));
    canvas->SetCanvasSize(qRound(pageSize.width() * tx), qRound(pageSize.height() * ty));
    canvas->m_objPage = page;
    canvas->m_bMode = false; // run behaviour
    page->m_objuctlPage = canvas.get();
    for (int i = 0; i < n; ++i) {
        CtrlRef m = CreateModelOfKind(0);
        m->SetAddType(ADDTYPE_LOADED);
        LetPropertyByName(m.get(), QStringLiteral("Left"), qRound((i % kCols) * kW * tx));
        LetPropertyByName(m.get(), QStringLiteral("Top"), qRound((i / kCols) * kH * ty));
        LetPropertyByName(m.get(), QStringLiteral("Width"), qRound(kW * tx));
        LetPropertyByName(m.get(), QStringLiteral("Height"), qRound(kH * ty));
        LetPropertyByName(m.get(), QStringLiteral("BorderStyle"), 1);
        LetPropertyByName(m.get(), QStringLiteral("Appearance"), 1);
        LetPropertyByName(m.get(), QStringLiteral("Caption"), QStringLiteral(";#+%1").arg(i + 1));
        page->AddControl(m, 0, canvas.get());
    }
    canvas->show();
    clsRunCycle cycle;
    cycle.SetHost(&host);
    cycle.SetVars(std::make_shared<clsVarVariable>(QStringLiteral("@VARS"), clsVarVariable::Kind::Array, store));
    cycle.Tick(true);
    QCoreApplication::processEvents();

    // The floor's own connection and image.
    sqlite3* reader = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &reader);
    sqlite3_stmt* changed = nullptr;
    sqlite3_prepare_v2(reader, "SELECT idx, value, chg FROM vars WHERE chg > ?1", -1, &changed, nullptr);
    qint64 seenChg = 0;
    std::vector<qint64> values(size_t(n) + 1, 0);
    QImage image(pageSize, QImage::Format_ARGB32_Premultiplied);
    const QPalette pal = canvas->palette();
    const QColor back = pal.color(QPalette::Button), fore = pal.color(QPalette::ButtonText);
    const QFont font = canvas->font();
    auto floorTick = [&](bool toolkitFrame) {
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
            const QRect r((i % kCols) * kW, (i / kCols) * kH, kW, kH);
            p.fillRect(r, back);
            if (toolkitFrame) qDrawWinPanel(&p, r, pal, true);
            else DrawWinPanel(p, r, pal, true);
            p.drawText(r.adjusted(4, 3, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                       QString::number(values[size_t(i + 1)]));
        }
    };
    auto quorvelTick = [&] {
        cycle.Tick(false);
        // The window system asks for the paint on a timer of its own: the changed
        // labels are painted here at once instead, as that paint would.
        QCoreApplication::sendPostedEvents();
        canvas->repaint();
    };
    // Warm both up once.
    writeAll();
    quorvelTick();
    floorTick(true);
    std::vector<qint64> q, fToolkit, fRects;
    clsCpuTimer t;
    const uctlLabel* last = canvas->findChildren<uctlLabel*>().constLast(); // the page's last label
    const qint64 layoutsBefore = last->CaptionLayouts();
    for (int r = 0; r < 15; ++r) {
        writeAll();
        t.start();
        quorvelTick();
        q.push_back(t.nsecsElapsed());
        writeAll();
        t.start();
        floorTick(true);
        fToolkit.push_back(t.nsecsElapsed());
        writeAll();
        t.start();
        floorTick(false);
        fRects.push_back(t.nsecsElapsed());
        quorvelTick(); // the floor's two rounds of values shown as well
    }
    const qint64 layouts = last->CaptionLayouts() - layoutsBefore;
    auto median = [](std::vector<qint64> v) {
        std::sort(v.begin(), v.end());
        return double(v[v.size() / 2]) / 1e6;
    };
    const double mq = median(q), mt = median(fToolkit), mr = median(fRects);
    std::printf("%6d labels  tick %8.2f ms   floor, toolkit frame %7.2f ms (%.2fx)   floor, rect frame %7.2f ms (%.2fx)"
                "   %.0f%% of a core at 10 ticks/s%s\n",
                n, mq, mt, mq / mt, mr, mq / mr, mq * 100.0 / 100.0,
                layouts > 0 ? "" : "   (no caption was laid out: nothing painted?)");
    sqlite3_finalize(changed);
    sqlite3_close(reader);
    sqlite3_close(writer);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An error report must never wait for a click here.
    clsMessageService::Instance().SetMessageAnswerer([](const MessageRequest& r) {
        std::fprintf(stderr, "report: %s\n", qPrintable(r.strPrompt));
        return int(MsgBox::OK);
    });
    const int idleRounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 200;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    if (only == "paint") {
        std::printf("a run tick of a page of framed number labels, all changed, against the floor of the same look\n");
        // A size given after "paint" runs that page alone (for a profiler).
        const int one = argc > 3 ? QByteArray(argv[3]).toInt() : 0;
        for (int n : {100, 1000, 5000})
            if (one <= 0 || n == one) PaintRun(n);
        if (one > 0 && one != 100 && one != 1000 && one != 5000) PaintRun(one);
        return 0;
    }
    std::printf("ns/b: nanoseconds per bound property and tick; ratio: idle / floor\n");
    std::vector<Store> stores;
    std::shared_ptr<clsMemoryVarStore> memory;
    if (only.isEmpty() || only == "memory") {
        memory = std::make_shared<clsMemoryVarStore>(kMax);
        stores.push_back({"memory", memory.get(),
                          std::make_shared<clsVarVariable>(QStringLiteral("@VARS"), clsVarVariable::Kind::Array, memory),
                          [&](qint32 value, qint32 count) {
                              for (qint32 i = 1; i <= count; ++i) memory->SetValue(i, value);
                          },
                          {}});
    }
    QTemporaryDir dir;
    std::shared_ptr<clsSqliteVarStore> sqlite;
    sqlite3* raw = nullptr;
    if (only.isEmpty() || only == "sqlite") {
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        sqlite = std::make_shared<clsSqliteVarStore>(path, kMax);
        // Another process's writes: one connection of its own, one statement.
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
        sqlite3_busy_timeout(raw, 5000);
        stores.push_back({"sqlite", sqlite.get(),
                          std::make_shared<clsVarVariable>(QStringLiteral("@VARS"), clsVarVariable::Kind::Array, sqlite),
                          [&](qint32 value, qint32 count) {
                              const QByteArray sql = "UPDATE vars SET type = 'int', value = " +
                                                     QByteArray::number(value) + " WHERE idx BETWEEN 1 AND " +
                                                     QByteArray::number(count);
                              sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr);
                          },
                          {}});
    }
    Run(stores, idleRounds);
    if (stores.size() == 2) {
        std::printf("\nall changed, SQLite / memory per bound property:   changed   +others\n");
        for (const auto& [key, mem] : stores[0].changed[0])
            std::printf("  %5d bound%-10s %30.2f %9.2f\n", key.first, key.second ? " +unbound" : "",
                        stores[1].changed[0][key] / mem, stores[1].changed[1][key] / stores[0].changed[1][key]);
    }
    stores.clear();
    sqlite3_close(raw);
    return 0;
}
