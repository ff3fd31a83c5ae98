// Opening and saving a large panel: 10 pages of 500 controls (all seventeen kinds in
// turn), written and read through the panel file procedure without a display, set
// against a bare QXmlStreamReader pass over the same file; then the same panel with
// live controls on offscreen page canvases (attach and save).
//
// Usage: bench_panelfile [pages] [controls per page] [repetitions] [--no-live]
//        (defaults 10, 500, 3)
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "persistence/clsNodesSerializer.h"
#include "persistence/clsPanelFile.h"
#include "platform/modReflection.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace qv;

namespace {

// A few property texts per kind, bindings included, so the file is not all defaults.
void Dress(clsCtrlBase& m, qint32 kind, qint32 n) {
    auto let = [&](const char* name, const QVariant& v) {
        try {
            LetPropertyByName(&m, QString::fromLatin1(name), v);
        } catch (const std::exception&) {
        }
    };
    m.SetLeft(120 + (n % 20) * 560);
    m.SetTop(120 + (n / 20) * 340);
    m.SetWidth(500);
    m.SetHeight(300);
    switch (kind) {
    case 0: let("Caption", QStringLiteral("Label %1;#+%2").arg(n).arg(n % 100 + 1)); break;
    case 1: let("Text", QStringLiteral(";#*%1").arg(n % 100 + 1)); break;
    case 2: let("Caption", QStringLiteral("Go %1").arg(n)); let("VarsValue", QStringLiteral(";#-%1").arg(n)); break;
    case 6: let("FillColor", QStringLiteral("&HFF;#+%1").arg(n % 50 + 1)); break;
    case 11:
    case 14: let("List", QStringLiteral("one,two,three")); break;
    case 15: let("Text", QStringLiteral(";#+8")); break;
    case 16: let("ChartData", QStringLiteral(";#+9")); break;
    default: let("Visible", QStringLiteral("True;#+4")); break;
    }
}

PagesRef BuildPanel(int pageCount, int perPage) {
    auto pages = std::make_shared<clsPages>();
    for (int p = 0; p < pageCount; ++p) {
        auto page = std::make_shared<clsPage>();
        page->SetName(QStringLiteral("Page %1").arg(p + 1));
        page->m_strPageKey = QStringLiteral("Page%1").arg(p + 1);
        pages->Add(page, page->m_strPageKey);
        for (int i = 0; i < perPage; ++i) {
            const qint32 kind = i % 17;
            CtrlRef m = CreateModelOfKind(kind);
            page->AddControl(m, kind, nullptr);
            Dress(*m, kind, i);
            m->m_lZOrder = perPage - i;
        }
    }
    return pages;
}

// Milliseconds of the fastest of reps runs.
template <class Fn> double Best(int reps, Fn fn) {
    double best = 1e300;
    for (int r = 0; r < reps; ++r) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.debug.debug=false"));
    QStringList args = app.arguments().mid(1);
    const bool bLive = !args.removeAll(QStringLiteral("--no-live"));
    const int pageCount = args.size() > 0 ? std::max(1, args[0].toInt()) : 10;
    const int perPage = args.size() > 1 ? std::max(1, args[1].toInt()) : 500;
    const int reps = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xml"));
    const PagesRef panel = BuildPanel(pageCount, perPage);

    const double writeMs = Best(reps, [&] {
        if (!WritePanelFile(path, *panel)) std::fprintf(stderr, "write failed\n");
    });
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();

    // The bare pass: the file read, decoded and tokenised, nothing else.
    qint64 tokens = 0;
    QString decoded;
    const double bareFileMs = Best(reps, [&] {
        QFile g(path);
        g.open(QIODevice::ReadOnly);
        QString text;
        clsNodesSerializer::DecodeShiftJis(g.readAll(), text);
        QXmlStreamReader r(text);
        tokens = 0;
        while (!r.atEnd()) {
            r.readNext();
            ++tokens;
        }
        decoded = text;
    });
    const double bareTextMs = Best(reps, [&] {
        QXmlStreamReader r(decoded);
        while (!r.atEnd()) r.readNext();
    });

    qint32 readControls = 0;
    const double readMs = Best(reps, [&] {
        clsPages target;
        QString error;
        if (!ReadPanelFile(path, target, &error)) std::fprintf(stderr, "read failed: %s\n", qPrintable(error));
        readControls = 0;
        for (int p = 1; p <= target.Count(); ++p)
            for (int k = 0; k < 17; ++k) readControls += target.Item(p)->GetControlCollectionByType(k)->Count();
    });

    std::printf("panel: %d pages x %d controls, file %.1f MB, %lld XML tokens, %d controls read back\n", pageCount,
                perPage, bytes.size() / 1048576.0, static_cast<long long>(tokens), readControls);
    std::printf("headless save:            %9.1f ms\n", writeMs);
    std::printf("headless open:            %9.1f ms\n", readMs);
    std::printf("bare pass over the file:  %9.1f ms  (read + decode + tokenise)\n", bareFileMs);
    std::printf("bare pass over the text:  %9.1f ms  (tokenise only)\n", bareTextMs);
    std::printf("open / bare file pass:    %9.2f\n", readMs / bareFileMs);
    std::printf("open / bare text pass:    %9.2f\n", readMs / bareTextMs);

    if (!bLive) return 0;
    // The same panel opened into live controls on offscreen canvases, then saved with
    // geometry and fonts read back from the controls.
    clsPages live;
    ReadPanelFile(path, live);
    std::vector<std::unique_ptr<uctlPage>> canvases;
    QElapsedTimer t;
    t.start();
    for (int p = 1; p <= live.Count(); ++p) {
        const PageRef page = live.Item(p);
        canvases.push_back(std::make_unique<uctlPage>());
        uctlPage* canvas = canvases.back().get();
        canvas->resize(800, 600);
        for (qint32 k = 0; k < 17; ++k) {
            const CollectionRef col = page->GetControlCollectionByType(k);
            for (int i = 1; i <= col->Count(); ++i) {
                const CtrlRef m = col->ObjectAt<clsCtrlBase>(i);
                m->SetAddType(ADDTYPE_LOADED);
                page->AddControl(m, k, canvas);
            }
        }
    }
    const double attachMs = t.nsecsElapsed() / 1e6;
    const QString livePath = dir.filePath(QStringLiteral("live.xml"));
    const double liveWriteMs = Best(reps, [&] { WritePanelFile(livePath, live); });
    std::printf("attach to live controls:  %9.1f ms\n", attachMs);
    std::printf("save with live controls:  %9.1f ms\n", liveWriteMs);
    // Delete canvases (and their controls) before the models that point at them.
    canvases.clear();
    return 0;
}
