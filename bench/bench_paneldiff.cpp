// Comparing two panels by meaning against reading them: two panel files of 5,000
// controls each (10 pages of 500, all seventeen kinds in turn, bindings in some
// texts), the second with a few hundred edits (captions, positions, a raised
// control per page, controls added and removed). Reported: the time to read both
// files through the panel file procedure, the time of `diff` on them (reading both
// into images and comparing), and their ratio; the same for `show` of one file.
//
// Usage: bench_paneldiff [pages] [controls per page] [repetitions]  (defaults 10, 500, 3)
#include "model/clsCtrlBase.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "paneldiff/modPanelDiff.h"
#include "persistence/clsPanelFile.h"
#include "platform/modReflection.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace qv;

namespace {

void Let(clsCtrlBase& m, const char* name, const QVariant& v) {
    try {
        LetPropertyByName(&m, QString::fromLatin1(name), v);
    } catch (const std::exception&) {
    }
}

PagesRef BuildPanel(int pageCount, int perPage, bool bEdited) {
    auto pages = std::make_shared<clsPages>();
    pages->m_bShowGrid = bEdited;
    for (int p = 0; p < pageCount; ++p) {
        auto page = std::make_shared<clsPage>();
        page->SetName(QStringLiteral("Page %1").arg(p + 1));
        page->m_strPageKey = QStringLiteral("Page%1").arg(p + 1);
        pages->Add(page, page->m_strPageKey);
        for (int i = 0; i < perPage; ++i) {
            const qint32 kind = i % 17;
            // The edited panel leaves out every 97th control and adds two at the end.
            if (bEdited && i % 97 == 50) continue;
            CtrlRef m = CreateModelOfKind(kind);
            m->m_strKey = page->KeyPrefixOfKind(kind) + QString::number(i + 1);
            page->GetControlCollectionByType(kind)->Add(QVariant::fromValue(ObjectRef(m)), m->m_strKey);
            m->SetLeft(120 + (i % 20) * 560 + (bEdited && i % 13 == 0 ? 60 : 0));
            m->SetTop(120 + (i / 20) * 340);
            m->SetWidth(500);
            m->SetHeight(300);
            m->m_lZOrder = i + 1;
            if (kind == 0) Let(*m, "Caption", QStringLiteral("Label %1;#+%2").arg(i).arg(i % 100 + 1 + (bEdited && i % 7 == 0)));
            if (kind == 2) Let(*m, "Caption", QStringLiteral("Go %1").arg(i));
            if (kind == 6) Let(*m, "FillColor", QStringLiteral("&HFF;#+%1").arg(i % 50 + 1));
            if (kind == 11 || kind == 14) Let(*m, "List", QStringLiteral("one,two,three"));
        }
        if (bEdited) {
            // One control raised to the top of each page.
            if (const CtrlRef first = page->GetControlCollectionByType(0)->ObjectAt<clsCtrlBase>(1))
                first->m_lZOrder = perPage + 10;
            for (int extra = 0; extra < 2; ++extra) {
                CtrlRef m = CreateModelOfKind(0);
                m->m_strKey = QStringLiteral("Label_%1").arg(perPage + 1 + extra);
                page->GetControlCollectionByType(0)->Add(QVariant::fromValue(ObjectRef(m)), m->m_strKey);
            }
        }
    }
    return pages;
}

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
    const QStringList args = app.arguments().mid(1);
    const int pageCount = args.size() > 0 ? std::max(1, args[0].toInt()) : 10;
    const int perPage = args.size() > 1 ? std::max(1, args[1].toInt()) : 500;
    const int reps = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;

    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.xml")), b = dir.filePath(QStringLiteral("b.xml"));
    if (!WritePanelFile(a, *BuildPanel(pageCount, perPage, false)) ||
        !WritePanelFile(b, *BuildPanel(pageCount, perPage, true))) {
        std::fprintf(stderr, "cannot write the panels\n");
        return 1;
    }

    const double readBoth = Best(reps, [&] {
        clsPages x, y;
        if (!ReadPanelFile(a, x) || !ReadPanelFile(b, y)) std::fprintf(stderr, "read failed\n");
    });
    qsizetype changes = 0;
    const double diff = Best(reps, [&] {
        PanelImage x, y;
        QString error;
        if (!ReadPanelImage(a, x, nullptr, &error) || !ReadPanelImage(b, y, nullptr, &error))
            std::fprintf(stderr, "image failed: %s\n", qPrintable(error));
        changes = DiffPanelImages(x, y).size();
    });
    const double readOne = Best(reps, [&] {
        clsPages x;
        ReadPanelFile(a, x);
    });
    qsizetype showBytes = 0;
    const double show = Best(reps, [&] {
        PanelImage x;
        ReadPanelImage(a, x);
        showBytes = PanelShowText(x).size();
    });

    std::printf("two panels of %d pages x %d controls; %lld changes found; show text %lld characters\n", pageCount,
                perPage, static_cast<long long>(changes), static_cast<long long>(showBytes));
    std::printf("read both           %9.1f ms\n", readBoth);
    std::printf("diff (read + image + compare) %9.1f ms   ratio %.2f (diff / read both; goal <= 2)\n", diff,
                diff / readBoth);
    std::printf("read one            %9.1f ms\n", readOne);
    std::printf("show (read + image + text)    %9.1f ms   ratio %.2f (show / read one)\n", show, show / readOne);
    return 0;
}
