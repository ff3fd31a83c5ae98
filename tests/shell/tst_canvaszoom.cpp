// The zoom of the design canvas in the real main window: the same gesture made
// at 50, 100, 200 and 400 % (the pointer where the same point of the page is
// shown) gives the same twips; handles sit on the scaled rectangle and keep
// their size; Ctrl+wheel, Ctrl++, Ctrl+=, Ctrl+- and Ctrl+0 step through the
// levels and stop at 50 and 400 %; zooming is no step of the history, leaves
// the modified mark and the saved file alone; run mode shows 100 % and design
// mode brings the scale back.
//
// Mouse input goes through the window system (QTEST_QPA_MOUSE_HANDLING); keys
// are typed on the canvas; the wheel is the window system's wheel event sent to
// the widget under the pointer.
#define QTEST_QPA_MOUSE_HANDLING
#include "shell/DesignPageHelpers.h"
#include "support/TestHome.h"
#include "canvas/clsDesignInput.h"
#include "canvas/clsLiveControlBase.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/modUnits.h"
#include "design/clsDesignHistory.h"
#include "shell/clsViewMenu.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <memory>

using namespace qv;

namespace {

using test::Models;

QString RectText(const CtrlRef& m) {
    return QStringLiteral("%1,%2,%3,%4").arg(m->Left()).arg(m->Top()).arg(m->Width()).arg(m->Height());
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_canvaszoom : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gestures_data();
    void gestures();
    void handlesOnScaledRect_data();
    void handlesOnScaledRect();
    void zoomSteps_data();
    void zoomSteps();
    void wheelKeepsPointOfPage();
    void viewSettingOnly();
    void runModeActualSize();
    void scaledFontsAndScrollRange();

private:
    // A label at 240,240 1500x360 and a text box at 3000,2400 1800x900 on a
    // canvas of 500 x 400 pixels with a grid of 120 twips.
    void Open();
    CtrlRef Add(qint32 kind, qint32 l, qint32 t, qint32 w, qint32 h) {
        return test::AddControl(*m_w, kind, l, t, w, h);
    }
    uctlPage* Canvas() const { return m_w->ShownCanvas(); }
    QWidget* Surface() const { return Canvas()->Surface(); }
    // A point given in surface pixels at 100 %, where the same point of the page
    // is shown at the canvas's scale.
    QPoint At(const QPoint& pt100) const {
        const double f = Canvas()->Zoom().Factor();
        return QPoint(qRound(pt100.x() * f), qRound(pt100.y() * f));
    }
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        Canvas()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(Canvas(), Qt::Key(key), mods);
    }
    // The window system's wheel, one notch, with Ctrl, over a widget's point.
    void CtrlWheel(QWidget* w, const QPoint& pt, int notches) {
        QWheelEvent e(QPointF(pt), QPointF(w->mapToGlobal(pt)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    bool DragDrop(QMimeData& mime, const QPoint& ptSurface) { return test::DragDrop(Surface(), mime, ptSurface); }
    QString StatusText() const {
        auto* l = m_w->statusBar()->findChild<QLabel*>(QStringLiteral("lblZoom"));
        return l ? l->text() : QString();
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmFormDsgn> m_w;
    CtrlRef m_label;
    CtrlRef m_text;
};

void tst_canvaszoom::initTestCase() {
    qputenv("QUORVEL_VARS", "memory:canvaszoom");
    qputenv("QUORVEL_LANG", "en");
    qvtest::AnswerMessagesOk();
}

void tst_canvaszoom::init() {
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    Open();
}

void tst_canvaszoom::cleanup() {
    m_label.reset();
    m_text.reset();
    m_w.reset();
    g_bModified = false;
}

void tst_canvaszoom::Open() {
    m_w = std::make_unique<frmFormDsgn>();
    m_w->Load();
    m_w->Present();
    m_w->resize(1100, 800);
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    m_w->activateWindow();
    test::UseGridPage(*m_w, 500, 400);
    m_label = Add(KIND_LABEL, 240, 240, 1500, 360);
    m_text = Add(KIND_TEXT, 3000, 2400, 1800, 900);
    m_w->ShowHandles(false);
    m_w->History().Clear();
    g_bModified = false;
}

// ---------------------------------------------------------------- gestures at every scale

void tst_canvaszoom::gestures_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("result"); // the new or changed control's L,T,W,H, or the band's choice
    // Points are surface pixels at 100 % (15 twips each); at another scale the
    // pointer goes where the same point of the page is shown. The results are
    // those of 100 %: the grid (120 twips) and the rectangles stay in twips.
    const struct {
        const char* gesture;
        const char* result;
    } cases[] = {
        // Drawn from 16,64 to 64,88: 240,960 to 960,1320.
        {"draw", "240,960,720,360"},
        // The label's middle (66,28) dragged by 16,8: 480 and 240 twips further.
        {"move", "480,360,1500,360"},
        // The bottom-right handle dragged to 120,48: the far corner at 1800,720.
        {"size", "240,240,1560,480"},
        // Right: one grid step; Shift+Down: one grid step taller.
        {"nudge", "360,240,1500,480"},
        // A band from 4,4 to 30,20 touches the label only.
        {"band", "label"},
        // A label dropped at 82,98 (1230,1470): its top-left snaps to 1200,1440.
        {"drop", "1200,1440,500,300"},
    };
    for (int zoom : {50, 100, 200, 400})
        for (const auto& c : cases)
            QTest::addRow("%s at %d %%", c.gesture, zoom) << zoom << QString::fromLatin1(c.gesture)
                                                         << QString::fromLatin1(c.result);
}

void tst_canvaszoom::gestures() {
    QFETCH(int, zoom);
    QFETCH(QString, gesture);
    QFETCH(QString, result);
    m_w->ViewMenu().SetPercent(zoom);
    QCOMPARE(Canvas()->Zoom().Percent(), zoom);
    QWidget* label = m_label->m_objCtrl.data();
    // The controls are shown at the scale.
    QCOMPARE(label->geometry(), QRect(At(QPoint(16, 16)), At(QPoint(116, 40))).adjusted(0, 0, -1, -1));
    const QList<CtrlRef> before = Models(m_w->ShownPage());
    auto made = [&]() -> CtrlRef {
        for (const CtrlRef& m : Models(m_w->ShownPage()))
            if (!before.contains(m)) return m;
        return nullptr;
    };
    if (gesture == "draw") {
        m_w->ToolBoxClick(QStringLiteral("label"));
        QTest::mousePress(Surface(), Qt::LeftButton, {}, At({16, 64}));
        QTest::mouseMove(Surface(), At({40, 76}));
        QTest::mouseMove(Surface(), At({64, 88}));
        QTest::mouseRelease(Surface(), Qt::LeftButton, {}, At({64, 88}));
        const CtrlRef m = made();
        QVERIFY(m);
        QCOMPARE(RectText(m), result);
    } else if (gesture == "move") {
        QTest::mouseClick(Surface(), Qt::LeftButton, {}, At({66, 28}));
        QCOMPARE(Canvas()->GetCurrentControl(), label);
        QTest::mousePress(Surface(), Qt::LeftButton, {}, At({66, 28}));
        QTest::mouseMove(Surface(), At({74, 32}));
        QTest::mouseMove(Surface(), At({82, 36}));
        QTest::mouseRelease(Surface(), Qt::LeftButton, {}, At({82, 36}));
        QCOMPARE(RectText(m_label), result);
    } else if (gesture == "size") {
        QTest::mouseClick(Surface(), Qt::LeftButton, {}, At({66, 28}));
        QWidget* handle = Canvas()->HandleBox(4);
        QVERIFY(handle && handle->isVisible());
        const QPoint from = handle->geometry().center();
        QTest::mousePress(Surface(), Qt::LeftButton, {}, from);
        QTest::mouseMove(Surface(), (from + At({120, 48})) / 2);
        QTest::mouseMove(Surface(), At({120, 48}));
        QTest::mouseRelease(Surface(), Qt::LeftButton, {}, At({120, 48}));
        QCOMPARE(RectText(m_label), result);
    } else if (gesture == "nudge") {
        QTest::mouseClick(Surface(), Qt::LeftButton, {}, At({66, 28}));
        Key(Qt::Key_Right);
        Key(Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(RectText(m_label), result);
    } else if (gesture == "band") {
        QTest::mousePress(Surface(), Qt::LeftButton, {}, At({4, 4}));
        QTest::mouseMove(Surface(), At({16, 12}));
        QTest::mouseMove(Surface(), At({30, 20}));
        QTest::mouseRelease(Surface(), Qt::LeftButton, {}, At({30, 20}));
        QStringList chosen;
        for (QWidget* w : Canvas()->Selection().Items())
            chosen << (w == label ? QStringLiteral("label") : w == m_text->m_objCtrl ? QStringLiteral("text") : w->objectName());
        QCOMPARE(chosen.join(' '), result);
        QCOMPARE(m_w->History().Count(), 0);
        return;
    } else if (gesture == "drop") {
        QMimeData mime;
        mime.setData(QLatin1String(clsDesignInput::kControlKindMime), QByteArray("0"));
        QVERIFY(DragDrop(mime, At({82, 98})));
        const CtrlRef m = made();
        QVERIFY(m);
        QCOMPARE(RectText(m), result);
    }
    QCOMPARE(m_w->History().Count(), 1);
    // The scale is untouched by the gesture, and the changed control is shown
    // at it: its pixels are its twips at the scale.
    QCOMPARE(Canvas()->Zoom().Percent(), zoom);
    QWidget* cur = Canvas()->GetCurrentControl();
    QVERIFY(cur);
    const QRect t = clsCanvasSelection::TwipsRectOf(cur, Canvas()->Zoom());
    QCOMPARE(cur->geometry().topLeft(), QPoint(Canvas()->Zoom().ToPixelsX(t.x()), Canvas()->Zoom().ToPixelsY(t.y())));
}

// ---------------------------------------------------------------- handles

void tst_canvaszoom::handlesOnScaledRect_data() {
    QTest::addColumn<int>("zoom");
    for (int zoom : {50, 67, 100, 150, 200, 400}) QTest::addRow("%d %%", zoom) << zoom;
}

void tst_canvaszoom::handlesOnScaledRect() {
    QFETCH(int, zoom);
    m_w->ViewMenu().SetPercent(zoom);
    QWidget* label = m_label->m_objCtrl.data();
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, label->geometry().center());
    QCOMPARE(Canvas()->GetCurrentControl(), label);
    const QRect g = label->geometry();
    // Each box keeps its 8 x 8 pixels and is centred 2.5 pixels outside the
    // scaled rectangle's corner or edge middle (within the pixel's rounding).
    const QPointF at[8] = {{g.left() - 2.5, g.top() - 2.5},
                           {g.left() + g.width() / 2.0, g.top() - 2.5},
                           {g.left() + g.width() + 2.5, g.top() - 2.5},
                           {g.left() + g.width() + 2.5, g.top() + g.height() / 2.0},
                           {g.left() + g.width() + 2.5, g.top() + g.height() + 2.5},
                           {g.left() + g.width() / 2.0, g.top() + g.height() + 2.5},
                           {g.left() - 2.5, g.top() + g.height() + 2.5},
                           {g.left() - 2.5, g.top() + g.height() / 2.0}};
    for (int i = 0; i < 8; ++i) {
        QWidget* box = Canvas()->HandleBox(i);
        QVERIFY(box && box->isVisible());
        QCOMPARE(box->size(), QSize(8, 8));
        const QPointF c = QRectF(box->geometry()).center();
        QVERIFY2(qAbs(c.x() - at[i].x()) <= 1.0 && qAbs(c.y() - at[i].y()) <= 1.0,
                 qPrintable(QStringLiteral("box %1 at %2,%3, expected about %4,%5")
                                .arg(i).arg(c.x()).arg(c.y()).arg(at[i].x()).arg(at[i].y())));
    }
    // Zooming with a control chosen moves its handles along.
    m_w->ViewMenu().SetPercent(zoom == 400 ? 200 : 400);
    const QRect g2 = label->geometry();
    QVERIFY(g2 != g);
    QVERIFY(qAbs(QRectF(Canvas()->HandleBox(4)->geometry()).center().x() - (g2.left() + g2.width() + 2.5)) <= 1.0);
}

// ---------------------------------------------------------------- keys and wheel

void tst_canvaszoom::zoomSteps_data() {
    QTest::addColumn<QString>("inputs"); // "+", "=", "-", "0", "w+" / "w-" wheel over the surface, "l+" over the label
    QTest::addColumn<QString>("levels"); // the scale after each input
    QTest::newRow("in to the top and held") << "+ + + + + + +" << "125 150 200 300 400 400 400";
    QTest::newRow("out to the bottom and held") << "- - - - -" << "75 67 50 50 50";
    QTest::newRow("= is + without Shift; 0 back to 100") << "= = 0 - 0" << "125 150 100 75 100";
    QTest::newRow("wheel over the surface and over a control")
        << "w+ w+ l+ w- l- l- l- l- l-" << "125 150 200 150 125 100 75 67 50";
    QTest::newRow("wheel held at the ends") << "w- w- w- w- 0 w+ w+ w+ w+ w+ w+ w+"
                                            << "75 67 50 50 100 125 150 200 300 400 400 400";
}

void tst_canvaszoom::zoomSteps() {
    QFETCH(QString, inputs);
    QFETCH(QString, levels);
    QCOMPARE(StatusText(), QStringLiteral("Zoom 100%"));
    QVERIFY(m_w->statusBar()->isVisible());
    QStringList seen;
    for (const QString& in : inputs.split(' ')) {
        if (in == "+") Key(Qt::Key_Plus, Qt::ControlModifier);
        else if (in == "=") Key(Qt::Key_Equal, Qt::ControlModifier);
        else if (in == "-") Key(Qt::Key_Minus, Qt::ControlModifier);
        else if (in == "0") Key(Qt::Key_0, Qt::ControlModifier);
        else if (in.startsWith('w')) CtrlWheel(Surface(), Surface()->rect().center(), in.endsWith('+') ? 1 : -1);
        else if (in.startsWith('l')) {
            QWidget* label = m_label->m_objCtrl.data();
            CtrlWheel(label, label->rect().center(), in.endsWith('+') ? 1 : -1);
        }
        seen << QString::number(Canvas()->Zoom().Percent());
        QCOMPARE(m_w->ViewMenu().Percent(), Canvas()->Zoom().Percent());
        QCOMPARE(StatusText(), QStringLiteral("Zoom %1%").arg(Canvas()->Zoom().Percent()));
    }
    QCOMPARE(seen.join(' '), levels);
    // The menu's own entries say where the ends are.
    QCOMPARE(m_w->ViewMenu().Action("zoomin")->isEnabled(), Canvas()->Zoom().Percent() < 400);
    QCOMPARE(m_w->ViewMenu().Action("zoomout")->isEnabled(), Canvas()->Zoom().Percent() > 50);
}

void tst_canvaszoom::wheelKeepsPointOfPage() {
    // At 200 % the page (1,000 x 800 pixels) scrolls; the wheel over a point
    // keeps the page's point under the pointer where the scroll bars reach, the
    // keys the point at the view's corner.
    m_w->ViewMenu().SetPercent(200);
    QVERIFY(m_w->CanvasScrollBar(Qt::Horizontal)->isVisible());
    QVERIFY(m_w->CanvasScrollBar(Qt::Vertical)->isVisible());
    const QPoint global = Canvas()->mapToGlobal(QPoint(300, 200));
    auto pageAt = [&] {
        const QPoint sp = Surface()->mapFromGlobal(global);
        return QPointF(sp.x() * Canvas()->Zoom().TwipsPerPixelX(), sp.y() * Canvas()->Zoom().TwipsPerPixelY());
    };
    const QPointF before = pageAt();
    for (int notch : {1, 1, -1, -1}) {
        CtrlWheel(Surface(), Surface()->mapFromGlobal(global), notch);
        const QPointF now = pageAt();
        // Within a pixel of the scale.
        QVERIFY2(qAbs(now.x() - before.x()) <= Canvas()->Zoom().TwipsPerPixelX() &&
                     qAbs(now.y() - before.y()) <= Canvas()->Zoom().TwipsPerPixelY(),
                 qPrintable(QStringLiteral("at %1 %: %2,%3 under the pointer, %4,%5 before")
                                .arg(Canvas()->Zoom().Percent()).arg(now.x()).arg(now.y()).arg(before.x()).arg(before.y())));
    }
    QCOMPARE(Canvas()->Zoom().Percent(), 200);

    // Scrolled into the page, the keys keep the point at the view's top-left
    // corner there (they went back to the page's corner).
    QScrollBar* h = m_w->CanvasScrollBar(Qt::Horizontal);
    QScrollBar* v = m_w->CanvasScrollBar(Qt::Vertical);
    h->setValue(h->maximum() / 2);
    v->setValue(v->maximum() / 2);
    QVERIFY(h->value() > 0 && v->value() > 0);
    const QPoint corner = Canvas()->mapToGlobal(QPoint(0, 0));
    auto pageAtCorner = [&] {
        const QPoint sp = Surface()->mapFromGlobal(corner);
        return QPointF(sp.x() * Canvas()->Zoom().TwipsPerPixelX(), sp.y() * Canvas()->Zoom().TwipsPerPixelY());
    };
    const QPointF seen = pageAtCorner();
    QVERIFY(seen.x() > 0 && seen.y() > 0);
    for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus}) {
        Key(key, Qt::ControlModifier);
        const QPointF now = pageAtCorner();
        QVERIFY2(qAbs(now.x() - seen.x()) <= Canvas()->Zoom().TwipsPerPixelX() &&
                     qAbs(now.y() - seen.y()) <= Canvas()->Zoom().TwipsPerPixelY(),
                 qPrintable(QStringLiteral("at %1 %: %2,%3 at the corner, %4,%5 before")
                                .arg(Canvas()->Zoom().Percent()).arg(now.x()).arg(now.y()).arg(seen.x()).arg(seen.y())));
    }
    QCOMPARE(Canvas()->Zoom().Percent(), 200);
}

void tst_canvaszoom::viewSettingOnly() {
    // The panel saved at 100 %, and again after zooming: the same file, no step,
    // no modified mark.
    const QString at100 = m_dir->filePath(QStringLiteral("at100.xml"));
    const QString zoomed = m_dir->filePath(QStringLiteral("zoomed.xml"));
    QVERIFY(m_w->SaveFile(at100));
    m_w->History().Clear();
    g_bModified = false;
    Key(Qt::Key_Plus, Qt::ControlModifier);
    Key(Qt::Key_Plus, Qt::ControlModifier);
    CtrlWheel(Surface(), QPoint(40, 40), 1);
    QCOMPARE(Canvas()->Zoom().Percent(), 200);
    QCOMPARE(m_w->History().Count(), 0);
    QVERIFY(!g_bModified);
    QVERIFY(!m_w->windowTitle().contains('*'));
    QVERIFY(m_w->SaveFile(zoomed));
    QCOMPARE(ReadAll(zoomed), ReadAll(at100));
    QVERIFY(!ReadAll(zoomed).isEmpty());
    // The model keeps its twips and font whatever is shown.
    QCOMPARE(RectText(m_label), QStringLiteral("240,240,1500,360"));
    QCOMPARE(m_w->History().Count(), 0);
}

void tst_canvaszoom::runModeActualSize() {
    QWidget* label = m_label->m_objCtrl.data();
    const QRect at100 = label->geometry();
    const QSize surface100 = Surface()->size();
    m_w->ViewMenu().SetPercent(200);
    const QRect at200 = label->geometry();
    QCOMPARE(at200.size(), at100.size() * 2);
    m_w->PanelStart();
    QCOMPARE(Canvas()->Zoom().Percent(), 100);
    QCOMPARE(label->geometry(), at100);
    QCOMPARE(Surface()->size(), surface100);
    QVERIFY(!m_w->statusBar()->isVisible());
    // The keys do nothing while the panel runs.
    Key(Qt::Key_Plus, Qt::ControlModifier);
    CtrlWheel(Surface(), QPoint(20, 20), 1);
    QCOMPARE(Canvas()->Zoom().Percent(), 100);
    QCOMPARE(label->geometry(), at100);
    m_w->PanelStop();
    QCOMPARE(Canvas()->Zoom().Percent(), 200);
    QCOMPARE(label->geometry(), at200);
    QCOMPARE(Surface()->size(), surface100 * 2);
    QVERIFY(m_w->statusBar()->isVisible());
    QCOMPARE(StatusText(), QStringLiteral("Zoom 200%"));
}

void tst_canvaszoom::scaledFontsAndScrollRange() {
    QWidget* label = m_label->m_objCtrl.data();
    QWidget* text = m_text->m_objCtrl.data();
    ILiveControl* lcText = AsLiveControl(text);
    const double size100 = text->font().pointSizeF();
    const QFont labelFont100 = label->font();
    QScrollBar* h = m_w->CanvasScrollBar(Qt::Horizontal);
    m_w->ViewMenu().SetPercent(400);
    // The widget shows the font scaled; the property keeps the page's size.
    QCOMPARE(text->font().pointSizeF(), size100 * 4);
    QCOMPARE(lcText->GetProp(QStringLiteral("FontSize")).toFloat(), float(size100));
    // A size given at 400 % is the page's size, shown scaled.
    lcText->SetProp(QStringLiteral("FontSize"), 12);
    QCOMPARE(lcText->GetProp(QStringLiteral("FontSize")).toFloat(), 12.0f);
    QCOMPARE(text->font().pointSizeF(), 48.0);
    // The page is 2,000 pixels wide at 400 %: the scroll bar reaches all of it.
    QCOMPARE(Surface()->width(), 2000);
    QVERIFY(h->isVisible());
    QCOMPARE(h->maximum(), 7500 * 4);
    h->setValue(h->maximum());
    QVERIFY(Surface()->geometry().right() < Canvas()->width());
    m_w->ViewMenu().ActualSize();
    QCOMPARE(text->font().pointSizeF(), 12.0);
    QCOMPARE(label->font(), labelFont100);
    QCOMPARE(Surface()->width(), 500);

    // A grid's rows of the font's own height keep their twips at every scale, so
    // the grid shows as many rows scaled as at 100 %.
    const CtrlRef grid = Add(KIND_GRID, 600, 600, 2400, 1500);
    ILiveControl* lcGrid = AsLiveControl(grid->m_objCtrl.data());
    const QVariant row100 = lcGrid->GetProp(QStringLiteral("RowHeight(0)"));
    QVERIFY(row100.toInt() > 0);
    for (int percent : {50, 67, 200, 400}) {
        m_w->ViewMenu().SetPercent(percent);
        QCOMPARE(lcGrid->GetProp(QStringLiteral("RowHeight(0)")), row100);
    }
    m_w->ViewMenu().ActualSize();
}

QTEST_MAIN(tst_canvaszoom)
#include "tst_canvaszoom.moc"
