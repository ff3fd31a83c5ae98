// Placing controls on a page in the real main window beyond drawing them:
// dropping a kind dragged from the toolbox (on the empty surface, on a drawn
// control, on a text box that takes drops itself; refused on a locked page, in
// run mode and for anything that is no control kind), and the alignment guides
// that pull a moved or sized control onto another's edges and centres.
//
// The drops are the window system's drag events sent to the widget under the
// point (QDrag's own loop needs a real pointer: the end-to-end test
// e2e_canvas_placing.sh drags from the toolbox with the X server's mouse). Mouse
// input goes through the window system (QTEST_QPA_MOUSE_HANDLING).
#define QTEST_QPA_MOUSE_HANDLING
#include "shell/DesignPageHelpers.h"
#include "support/TestHome.h"
#include "canvas/clsDesignGestures.h"
#include "canvas/clsDesignInput.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/clsCollection.h"
#include "platform/modUnits.h"
#include "design/clsDesignHistory.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qv;

namespace {

using test::Models;
using test::Px;

QString RectText(const CtrlRef& m) {
    return QStringLiteral("%1,%2,%3,%4").arg(m->Left()).arg(m->Top()).arg(m->Width()).arg(m->Height());
}

} // namespace

class tst_canvasplacing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropFromToolbox_data();
    void dropFromToolbox();
    void guides_data();
    void guides();

private:
    // A label at 600,600 1500x360 and a text box at 3000,2400 1800x900 on a
    // canvas of 500 x 400 pixels with a grid of 120 twips.
    void Open();
    CtrlRef Add(qint32 kind, qint32 l, qint32 t, qint32 w, qint32 h) {
        return test::AddControl(*m_w, kind, l, t, w, h);
    }
    uctlPage* Canvas() const { return m_w->ShownCanvas(); }
    QWidget* Surface() const { return Canvas()->Surface(); }
    // Sends a drag of mime data over the surface point (surface pixels) to the
    // widget under it, then drops it there when it was taken: whether it was.
    bool DragDrop(QMimeData& mime, const QPoint& ptSurface) { return test::DragDrop(Surface(), mime, ptSurface); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmFormDsgn> m_w;
    CtrlRef m_label;
    CtrlRef m_text;
};

void tst_canvasplacing::initTestCase() {
    qputenv("QUORVEL_VARS", "memory:canvasplacing");
    qvtest::AnswerMessagesOk();
}

void tst_canvasplacing::init() {
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    Open();
}

void tst_canvasplacing::cleanup() {
    m_label.reset();
    m_text.reset();
    m_w.reset();
    g_bModified = false;
}

void tst_canvasplacing::Open() {
    m_w = std::make_unique<frmFormDsgn>();
    m_w->Load();
    m_w->Present();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    m_w->activateWindow();
    test::UseGridPage(*m_w, 500, 400);
    m_label = Add(KIND_LABEL, 600, 600, 1500, 360);
    m_text = Add(KIND_TEXT, 3050, 2430, 1800, 900); // off the grid, to tell a guide's pull from it
    m_w->ShowHandles(false);
    m_w->History().Clear();
    g_bModified = false;
}

// ---------------------------------------------------------------- drops from the toolbox

void tst_canvasplacing::dropFromToolbox_data() {
    QTest::addColumn<QString>("state"); // "", "locked", "run"
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QPoint>("at");      // twips of the surface
    QTest::addColumn<QString>("target"); // what is under the point: "surface", "label", "text"
    QTest::addColumn<QString>("made");   // "KIND L,T,W,H" of the new control, or "" for none
    const QString kind = QLatin1String(clsDesignInput::kControlKindMime);
    // The top-left snaps to the grid (120 twips); the kind's own size stays.
    QTest::newRow("label on the empty surface") << "" << kind << QByteArray("0") << QPoint(4230, 4470) << "surface"
                                                << "0 4200,4440,500,300";
    QTest::newRow("button on a drawn label") << "" << kind << QByteArray("2") << QPoint(900, 750) << "label"
                                             << "2 960,720,500,300";
    QTest::newRow("chart on a text box, which takes drops itself")
        << "" << kind << QByteArray("16") << QPoint(3600, 2880) << "text"
        << "16 3600,2880,500,300";
    QTest::newRow("on a locked page: refused") << "locked" << kind << QByteArray("0") << QPoint(4230, 4470)
                                               << "surface" << "";
    QTest::newRow("in run mode: refused") << "run" << kind << QByteArray("0") << QPoint(4230, 4470) << "surface"
                                          << "";
    QTest::newRow("a kind beyond the seventeen") << "" << kind << QByteArray("17") << QPoint(4230, 4470)
                                                 << "surface" << "";
    QTest::newRow("no number") << "" << kind << QByteArray("x") << QPoint(4230, 4470) << "surface" << "";
    QTest::newRow("dragged text is no control") << "" << "text/plain" << QByteArray("0") << QPoint(3600, 2880)
                                                << "text" << "";
}

void tst_canvasplacing::dropFromToolbox() {
    QFETCH(QString, state);
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(QPoint, at);
    QFETCH(QString, target);
    QFETCH(QString, made);
    if (state == "locked") m_w->EditToolbarClick(QStringLiteral("lockctrl"));
    if (state == "run") m_w->PanelStart();
    m_w->History().Clear();
    g_bModified = false;
    const QPoint pt = Px(at.x(), at.y());
    QWidget* under = Surface()->childAt(pt);
    QWidget* expectedUnder = target == "label" ? m_label->m_objCtrl.data()
                             : target == "text" ? m_text->m_objCtrl.data()
                                                : nullptr;
    while (under && under->parentWidget() != Surface()) under = under->parentWidget();
    QCOMPARE(under, expectedUnder);
    QMimeData mime;
    mime.setData(format, data);
    const QList<CtrlRef> before = Models(m_w->ShownPage());
    QCOMPARE(DragDrop(mime, pt), !made.isEmpty());
    const QList<CtrlRef> after = Models(m_w->ShownPage());
    if (made.isEmpty()) {
        QCOMPARE(after.size(), before.size());
        QCOMPARE(m_w->History().Count(), 0);
        QVERIFY(!g_bModified);
        return;
    }
    QCOMPARE(after.size(), before.size() + 1);
    CtrlRef added;
    for (const CtrlRef& m : after)
        if (!before.contains(m)) added = m;
    QVERIFY(added);
    QCOMPARE(QString::number(added->CtrlKind()) + ' ' + RectText(added), made);
    // Chosen with its handles, the canvas has the keys; one step, undone whole.
    QCOMPARE(Canvas()->GetCurrentControl(), added->m_objCtrl.data());
    QVERIFY(Canvas()->HandleBox(0)->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Canvas()));
    QCOMPARE(m_w->History().Count(), 1);
    QVERIFY(g_bModified);
    QCOMPARE(m_w->ToolBoxButton("pointer")->isChecked(), true); // the chosen tool stays
    m_w->History().Undo();
    QCOMPARE(Models(m_w->ShownPage()).size(), before.size());
    QVERIFY(!g_bModified);
}

// ---------------------------------------------------------------- alignment guides

void tst_canvasplacing::guides_data() {
    QTest::addColumn<QString>("how");    // "move": the label by its middle; "size": its right handle
    QTest::addColumn<QPoint>("delta");   // mouse pixels
    QTest::addColumn<QString>("lines");  // guides while held: "x=V" vertical, "y=V" horizontal
    QTest::addColumn<QString>("result"); // the label's L,T,W,H afterwards (twips)
    // The label: 600,600 1500x360, middle 1350,780. The text box: 3050,2430
    // 1800x900, middle 3950,2880, right edge 4850, bottom 3330. Grid 120 twips,
    // guides pull within 5 pixels (75 twips).
    QTest::newRow("left edges: the guide wins over the grid")
        << "move" << QPoint(165, 62) << "x=3050" << "3050,1560,1500,360";
    QTest::newRow("centres across")
        << "move" << QPoint(173, 62) << "x=3950" << "3200,1560,1500,360";
    QTest::newRow("top edges; across, the grid")
        << "move" << QPoint(80, 123) << "y=2430" << "1800,2430,1500,360";
    QTest::newRow("both axes at once")
        << "move" << QPoint(165, 123) << "x=3050 y=2430" << "3050,2430,1500,360";
    QTest::newRow("nothing near: the grid alone") << "move" << QPoint(80, 62) << "" << "1800,1560,1500,360";
    QTest::newRow("the right edge sized onto the other's")
        << "size" << QPoint(4845, 0) << "x=4850" << "600,600,4250,360";
    QTest::newRow("sized onto nothing: the grid") << "size" << QPoint(4500, 0) << "" << "600,600,3840,360";
}

void tst_canvasplacing::guides() {
    QFETCH(QString, how);
    QFETCH(QPoint, delta);
    QFETCH(QString, lines);
    QFETCH(QString, result);
    QWidget* label = m_label->m_objCtrl.data();
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, label->geometry().center());
    QCOMPARE(Canvas()->GetCurrentControl(), label);
    QPoint from = label->geometry().center();
    QPoint to = from + delta;
    if (how == "size") {
        // The right handle, dragged to the pixel of a twips value.
        QWidget* handle = Canvas()->HandleBox(3);
        from = handle->geometry().center();
        to = QPoint(TwipsToPixelsX(delta.x()), from.y());
    }
    QTest::mousePress(Surface(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Surface(), (from + to) / 2);
    QTest::mouseMove(Surface(), to);
    QStringList shown;
    for (const QLine& l : Canvas()->Gestures().Guides().Lines())
        shown << (l.x1() == l.x2() ? QStringLiteral("x=%1").arg(l.x1()) : QStringLiteral("y=%1").arg(l.y1()));
    shown.sort();
    QCOMPARE(shown.join(' '), lines);
    QCOMPARE(Canvas()->Gestures().Guides().Shown(), !lines.isEmpty());
    // The overlay lies over the controls and lets the mouse through.
    if (!lines.isEmpty()) {
        auto* overlay = Surface()->findChild<QWidget*>(QStringLiteral("guideOverlay"));
        QVERIFY(overlay && overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    QTest::mouseRelease(Surface(), Qt::LeftButton, {}, to);
    QCOMPARE(RectText(m_label), result);
    // Gone at the release; one step.
    QVERIFY(!Canvas()->Gestures().Guides().Shown());
    QVERIFY(Canvas()->Gestures().Guides().Lines().isEmpty());
    QCOMPARE(m_w->History().Count(), 1);
}

QTEST_MAIN(tst_canvasplacing)
#include "tst_canvasplacing.moc"
