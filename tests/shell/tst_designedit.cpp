// Editing a page in the real main window with real mouse and key input: selecting
// and moving controls (snapping, the first press that only selects, drops off the
// surface), the handles (placement, colour, staying on top), sizing by a handle
// (inside-out bands, the combo box's fixed height), drawing every kind from the
// toolbox, the arrow keys, Copy/Paste/Delete with their buttons and keys, a locked
// page, run mode, and a saved result that reopens unchanged.
//
// Mouse input goes through the window system (QTEST_QPA_MOUSE_HANDLING), so each
// event reaches the widget under the cursor, or the one holding the mouse, as a
// user's would. Every message box is answered through the message service.
#define QTEST_QPA_MOUSE_HANDLING
#include "shell/DesignPageHelpers.h"
#include "canvas/ILiveControl.h"
#include "support/TestHome.h"
#include "canvas/clsDesignGestures.h"
#include "canvas/modLiveControls.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/clsCollection.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "platform/modReflection.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "design/clsDesignHistory.h"
#include "design/clsEditCommands.h"
#include "properties/uctlPropertyGrid.h"
#include "shell/dialogs/frmZOrderSetting.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTableWidget>
#include <QToolBar>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qv;

namespace {

using test::Models;
using test::Px;

// Opens the designer window on screen and edits its page with real mouse and key events. It checks
// the control models (twips), the widgets, the handles, the information text, the property grid
// and the modified flag after each step. Open lays out a 400 x 300 px canvas at 15 twips a pixel.
// Add places a control, then leaves nothing current and the page unmodified, so each test starts
// from a known state. Px maps twips to surface pixels, and the helpers below send their events to
// the surface or canvas. Data-driven tests list inputs and the expected twips, traced in their
// rows.
QRect RectOf(const CtrlRef& m) { return QRect(m->Left(), m->Top(), m->Width(), m->Height()); }

// Formats the numbered text with the rectangle's left, top, width and height, the same way the
// window builds its information line.
QString Info(qint32 text, const QRect& r) { return LFormat(text, {r.x(), r.y(), r.width(), r.height()}); }

// Collects the prompts of every message box shown since the last ClearHistory; an empty list means
// no box appeared.
QStringList Prompts() {
    QStringList out;
    for (const MessageRequest& r : clsMessageService::Instance().History()) out << r.strPrompt;
    return out;
}

// Indexed by kind number, so entry k must be the toolbox key for kind k; drawEveryKind relies on
// this order.
const char* const kToolKeys[KIND_COUNT] = {"label",    "text",   "button", "check", "hscroll", "vscroll",
                                           "shape",    "line",   "image",  "progress", "slider", "combo",
                                           "toggle",   "option", "list",   "grid",   "chart"};

} // namespace

class tst_designedit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void snapToGrid_data();
    void snapToGrid();
    void dragMovesAndSnaps_data();
    void dragMovesAndSnaps();
    void firstPressOnlySelects();
    void moveLeavesNothingBehind();
    void handlesFollowAndStayOnTop();
    void sizeByHandle_data();
    void sizeByHandle();
    void drawEveryKind_data();
    void drawEveryKind();
    void drawTooSmallCreatesNothing_data();
    void drawTooSmallCreatesNothing();
    void pressOnSurfaceDeselectsThenDraws();
    void nudgeByKeys_data();
    void nudgeByKeys();
    void copyPasteTakesStateAtPaste();
    void pasteTwiceGivesNewKeys();
    void pasteAfterSourceDeleted();
    void pastePlaces_data();
    void pastePlaces();
    void commandFailuresAndShortcuts();
    void deleteByKeyAndButton();
    void lockedPageOnlySelects();
    void runModeUntouched();
    void savedEditsReopenUnchanged();
    void viewsFollowEachStep();

private:
    // The designer on screen with one empty page; optionally the grid shown.
    void Open(bool bGrid = false, qint32 gx = 120, qint32 gy = 120);
    // A control placed on the page shown, then nothing current.
    CtrlRef Add(qint32 kind, qint32 left, qint32 top, qint32 width, qint32 height);
    // The canvas holds the surface; controls and handle boxes are children of the surface, and the
    // move and draw bands are positioned in canvas coordinates.
    QWidget* Surface() const { return m_w->ShownCanvas()->Surface(); }
    uctlPage* Canvas() const { return m_w->ShownCanvas(); }
    // Real mouse input, in pixels of the surface.
    void Press(const QPoint& p) { QTest::mousePress(Surface(), Qt::LeftButton, {}, p); }
    void MoveTo(const QPoint& p) { QTest::mouseMove(Surface(), p); }
    void Release(const QPoint& p) { QTest::mouseRelease(Surface(), Qt::LeftButton, {}, p); }
    // The middle move makes the gesture see motion before the release, as a real drag would.
    void Drag(const QPoint& from, const QPoint& to) {
        Press(from);
        MoveTo((from + to) / 2);
        MoveTo(to);
        Release(to);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(Canvas(), key, mods); }
    // A key to the window, as the keyboard gives it to whatever has the focus.
    void WindowKey(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* to = QApplication::focusWidget();
        // Falls back to the window when the focus is in no widget or in another window, such as a
        // dialog left open.
        QTest::keyClick(to && to->window() == m_w.get() ? to : m_w.get(), key, mods);
    }
    // The value a row of the property grid shows ("<no row>" when none).
    QString GridValue(const QString& name) {
        uctlPropertyGrid& grid = *m_w->PropertyGrid();
        for (int r = 0; r < grid.RowCount(); ++r)
            if (grid.CellText(r, 0) == name) return grid.CellText(r, 1);
        return QStringLiteral("<no row>");
    }
    // A click on a row's value in the property grid, then keys typed and Enter.
    void TypeIntoGrid(const QString& name, const QString& text);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmFormDsgn> m_w;
};

void tst_designedit::initTestCase() {
    qputenv("QUORVEL_VARS", "memory:designedit");
    qvtest::AnswerMessagesOk();
}

void tst_designedit::init() {
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    clsMessageService::Instance().ClearHistory();
}

void tst_designedit::cleanup() {
    m_w.reset();
    g_bModified = false;
}

void tst_designedit::Open(bool bGrid, qint32 gx, qint32 gy) {
    m_w = std::make_unique<frmFormDsgn>();
    m_w->Load();
    m_w->Present();
    // Waiting for exposure makes the window map its widgets, so clicks land on real geometry.
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    QVERIFY(m_w->DesignMode());
    m_w->Pages()->m_bShowGrid = bGrid;
    m_w->Pages()->m_lFormGridWidth = gx;
    m_w->Pages()->m_lFormGridHeight = gy;
    // A canvas of 400 x 300 pixels (6000 x 4500 twips), all of it in view.
    m_w->Pages()->m_lCanvasSizeType = 1;
    m_w->Pages()->m_lCanvasWidth = 400;
    m_w->Pages()->m_lCanvasHeight = 300;
    m_w->ApplyCanvasSize();
    Canvas()->RefreshCanvas();
    // ApplyCanvasSize and the refresh may mark the page modified; the flag is cleared so each test
    // sees only its own edits.
    g_bModified = false;
}

CtrlRef tst_designedit::Add(qint32 kind, qint32 left, qint32 top, qint32 width, qint32 height) {
    CtrlRef m = CreateModelOfKind(kind);
    m->SetLeft(left);
    m->SetTop(top);
    m->SetWidth(width);
    m->SetHeight(height);
    m_w->ShownPage()->AddControl(m, kind, Canvas());
    // Hides the handles, so the next press meets a page with no current control.
    m_w->ShowHandles(false);
    g_bModified = false;
    return m;
}

// ---------------------------------------------------------------- snapping

void tst_designedit::snapToGrid_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("snapped");
    // Snapping rounds to the nearest multiple of the step: 1010/120 = 8.42 gives 8 x 120 = 960;
    // 1085/120 = 9.04 gives 1080.
    QTest::newRow("1010 below the half") << 1010 << 120 << 960;
    QTest::newRow("1085 just past a line") << 1085 << 120 << 1080;
    QTest::newRow("1020 half to even (8)") << 1020 << 120 << 960;
    QTest::newRow("1140 half to even (10)") << 1140 << 120 << 1200;
    QTest::newRow("negative") << -70 << 120 << -120;
    // Halves go to the even multiple: -60/120 = -0.5 gives 0, while -70/120 = -0.58 gives -1, that
    // is -120.
    QTest::newRow("negative half to even") << -60 << 120 << 0;
    QTest::newRow("grid hidden") << 1013 << 1 << 1013;
    // 100/75 = 1.33 gives 75; a step of 1 returns any value as it is.
    QTest::newRow("other step") << 100 << 75 << 75;
}

void tst_designedit::snapToGrid() {
    QFETCH(int, value);
    QFETCH(int, step);
    QFETCH(int, snapped);
    QCOMPARE(clsDesignGestures::SnapToGrid(value, step), snapped);
}

// ---------------------------------------------------------------- moving

void tst_designedit::dragMovesAndSnaps_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QPoint>("dropPx");  // where the control's top-left is dropped, surface pixels
    QTest::addColumn<QPoint>("expected"); // left, top in twips
    // 68 px = 1020 twips (8.5 steps), 76 px = 1140 (9.5 steps), 72 px = 1080 (9).
    QTest::newRow("half steps to even") << true << QPoint(68, 76) << QPoint(960, 1200);
    QTest::newRow("on a line") << true << QPoint(72, 72) << QPoint(1080, 1080);
    QTest::newRow("grid hidden keeps the drop") << false << QPoint(67, 73) << QPoint(1005, 1095);
    // The surface does not clamp a drop: -30 px becomes -450 twips and -10 px becomes -150.
    QTest::newRow("off the surface, not clamped") << false << QPoint(-30, -10) << QPoint(-450, -150);
}

void tst_designedit::dragMovesAndSnaps() {
    QFETCH(bool, grid);
    QFETCH(QPoint, dropPx);
    QFETCH(QPoint, expected);
    Open(grid);
    const CtrlRef a = Add(KIND_BUTTON, 300, 300, 1200, 600);
    const CtrlRef b = Add(KIND_LABEL, 3000, 3000, 1200, 600);
    // b current: a press on a then moves a.
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(3300, 3300));
    QCOMPARE(Canvas()->GetCurrentControl(), b->m_objCtrl.data());
    g_bModified = false;
    QSignalSpy refresh(m_w.get(), &frmFormDsgn::PropertiesRefreshRequested);

    // The grab point and the drop point are both 10 px inside the control's corner, so the corner
    // lands at dropPx.
    const QPoint grab = Px(300, 300) + QPoint(10, 10);
    Drag(grab, dropPx + QPoint(10, 10));
    QCOMPARE(QPoint(a->Left(), a->Top()), expected);
    QCOMPARE(QSize(a->Width(), a->Height()), QSize(1200, 600));
    QCOMPARE(QPoint(b->Left(), b->Top()), QPoint(3000, 3000));
    QCOMPARE(Canvas()->GetCurrentControl(), a->m_objCtrl.data());
    QVERIFY(Canvas()->HandleBox(0)->isVisible());
    // At least one refresh is asked for; the press that selects and the release that moves may
    // each ask.
    QVERIFY(refresh.count() >= 1);
    QVERIFY(g_bModified);
    QCOMPARE(m_w->InformationText(), Info(544, RectOf(a)));
    QCOMPARE(Canvas()->Gestures().State(), clsDesignGestures::DragNone);
}

void tst_designedit::firstPressOnlySelects() {
    Open(true);
    const CtrlRef a = Add(KIND_TEXT, 600, 600, 1500, 600);
    const CtrlRef b = Add(KIND_CHECK, 3000, 600, 1500, 600);
    // Nothing current: pressing and dragging a only selects it.
    Drag(Px(600, 600) + QPoint(5, 5), Px(2400, 2400));
    // The drag's target is on the grid and far from the start, so an unchanged rect shows the
    // press did not move.
    QCOMPARE(RectOf(a), QRect(600, 600, 1500, 600));
    QCOMPARE(Canvas()->GetCurrentControl(), a->m_objCtrl.data());
    QVERIFY(!g_bModified);
    QCOMPARE(m_w->InformationText(), Info(544, RectOf(a)));
    // Now the next press moves whichever control it hits, which becomes current.
    Drag(Px(3000, 600) + QPoint(5, 5), Px(3000, 2400) + QPoint(5, 5));
    // The move is 1800 twips (120 px) down; 2400 is 20 grid steps, so snapping leaves it there.
    QCOMPARE(RectOf(b), QRect(3000, 2400, 1500, 600));
    QCOMPARE(RectOf(a), QRect(600, 600, 1500, 600));
    QCOMPARE(Canvas()->GetCurrentControl(), b->m_objCtrl.data());
    QVERIFY(g_bModified);
    // A press released where it was moves nothing.
    g_bModified = false;
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(600, 600) + QPoint(5, 5));
    QCOMPARE(RectOf(a), QRect(600, 600, 1500, 600));
    QCOMPARE(Canvas()->GetCurrentControl(), a->m_objCtrl.data());
    QVERIFY(!g_bModified);
}

void tst_designedit::moveLeavesNothingBehind() {
    Open();
    const CtrlRef a = Add(KIND_SHAPE, 600, 600, 1500, 900);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    const QPoint from = Px(700, 700);
    Press(from);
    MoveTo(from + QPoint(40, 30));
    // An outline of the control's size follows the mouse while the control stays.
    const QRect band = Canvas()->Gestures().BandGeometry();
    // During the drag the control stays put and only the band moves; it is in canvas coordinates,
    // hence the mapTo.
    QCOMPARE(band.size(), a->m_objCtrl->size());
    QCOMPARE(band.topLeft(), Surface()->mapTo(Canvas(), a->m_objCtrl->pos() + QPoint(40, 30)));
    QCOMPARE(QPoint(a->Left(), a->Top()), QPoint(600, 600));
    MoveTo(from + QPoint(60, 50));
    QCOMPARE(Canvas()->Gestures().BandGeometry().topLeft(),
             Surface()->mapTo(Canvas(), a->m_objCtrl->pos() + QPoint(60, 50)));
    // Escape takes the move back; the outline is gone.
    Key(Qt::Key_Escape);
    Release(from + QPoint(60, 50));
    QCOMPARE(QPoint(a->Left(), a->Top()), QPoint(600, 600));
    // Escape ends the gesture before the release, so the release that follows moves nothing.
    QVERIFY(Canvas()->Gestures().BandGeometry().isNull());
    // A finished move leaves no outline either, and the surface shows the page.
    Drag(from, from + QPoint(60, 50));
    // 60,50 px make 900,750 twips; with the grid hidden nothing snaps.
    QCOMPARE(QPoint(a->Left(), a->Top()), QPoint(600 + 900, 600 + 750));
    QVERIFY(Canvas()->Gestures().BandGeometry().isNull());
    const QImage shot = Canvas()->grab().toImage();
    const QPoint oldPlace = Surface()->mapTo(Canvas(), Px(700, 700));
    // A point far from both places serves as the page's background colour for the comparison.
    const QColor page = shot.pixelColor(Surface()->mapTo(Canvas(), Px(5500, 4000)));
    QCOMPARE(shot.pixelColor(oldPlace), page);
}

void tst_designedit::handlesFollowAndStayOnTop() {
    Open();
    const CtrlRef a = Add(KIND_LABEL, 600, 600, 1500, 600);
    const CtrlRef b = Add(KIND_BUTTON, 1500, 900, 1500, 600);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    QCOMPARE(Canvas()->GetCurrentControl(), a->m_objCtrl.data());
    // Black on an unlocked page, centred 2.5 px outside the corners.
    QWidget* h0 = Canvas()->HandleBox(0);
    QWidget* h4 = Canvas()->HandleBox(4);
    QCOMPARE(h0->palette().color(QPalette::Window), QColor(Qt::black));
    const QRect r = a->m_objCtrl->geometry();
    // The 0.5 turns the integer centre of the handle box into the exact centre before it is set
    // against the 2.5 px offset; 1 px of rounding is allowed.
    QVERIFY(qAbs(h0->geometry().center().x() + 0.5 - (r.left() - 2.5)) <= 1);
    QVERIFY(qAbs(h4->geometry().center().x() + 0.5 - (r.left() + r.width() + 2.5)) <= 1);
    // Whatever raises a control (the z-order dialog, a paste), the handles stay above.
    b->m_objCtrl->raise();
    const QObjectList kids = Surface()->children();
    // A later index among the surface's children means the widget is stacked above.
    QVERIFY(kids.indexOf(h0) > kids.indexOf(b->m_objCtrl.data()));
    QVERIFY(kids.indexOf(Canvas()->HandleBox(7)) > kids.indexOf(b->m_objCtrl.data()));
    // The handles go with the control when it is moved by key.
    Key(Qt::Key_Down);
    // The grid is hidden, so a key moves by one twip; Shift with an arrow changes the size
    // instead.
    QCOMPARE(a->Top(), 601);
    Key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(a->Width(), 1501);
    const QRect moved = a->m_objCtrl->geometry();
    QVERIFY(qAbs(h4->geometry().center().x() + 0.5 - (moved.left() + moved.width() + 2.5)) <= 1);
}

// ---------------------------------------------------------------- sizing

void tst_designedit::sizeByHandle_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("handle");
    QTest::addColumn<QPoint>("to");      // where the button is released, surface pixels
    QTest::addColumn<QRect>("expected"); // twips; height -1: the combo box's own
    // The control lies at 1200,1200 twips, 2400 x 1200: pixels 80..240 x 80..160.
    // The edges a handle moves follow the cursor.
    QTest::newRow("bottom-right grows") << int(KIND_BUTTON) << false << 4 << QPoint(260, 170)
                                        << QRect(1200, 1200, 2700, 1350);
    // Released at 70 px, the top would be 1050 twips; 1050/120 = 8.75 snaps to 1080. The bottom
    // stays at 2400, so the height is 1320.
    QTest::newRow("top edge, grid snaps") << int(KIND_LABEL) << true << 1 << QPoint(150, 70)
                                          << QRect(1200, 1080, 2400, 1320);
    // The opposite corner stays at 3600,2400; the cursor at 280,200 px is 4200,3000 twips, so the
    // rect is normalised to 3600,2400 with a size of 600 x 600.
    QTest::newRow("top-left past bottom-right turns inside out")
        << int(KIND_SHAPE) << false << 0 << QPoint(280, 200) << QRect(3600, 2400, 600, 600);
    // The right edge stays at 3600; the cursor at 260 px is 3900, so the rect runs from 3600 to
    // 3900, 300 wide.
    QTest::newRow("left edge past right edge") << int(KIND_LIST) << false << 7 << QPoint(260, 120)
                                               << QRect(3600, 1200, 300, 1200);
    QTest::newRow("combo bottom keeps its height") << int(KIND_COMBO) << false << 5 << QPoint(160, 200)
                                                   << QRect(1200, 1200, 2400, -1);
    // 253 px = 3795 twips; the width 3795 - 1200 = 2595 is no multiple of 120, so a combo box's
    // sizing skips the grid.
    QTest::newRow("combo right changes the width, unsnapped") << int(KIND_COMBO) << true << 3 << QPoint(253, 90)
                                                              << QRect(1200, 1200, 2595, -1);
}

void tst_designedit::sizeByHandle() {
    QFETCH(int, kind);
    QFETCH(bool, grid);
    QFETCH(int, handle);
    QFETCH(QPoint, to);
    QFETCH(QRect, expected);
    Open(grid);
    const CtrlRef m = Add(kind, 1200, 1200, 2400, 1200);
    const qint32 ownHeight = m->Height();
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(1500, 1300));
    QCOMPARE(Canvas()->GetCurrentControl(), m->m_objCtrl.data());
    g_bModified = false;
    QSignalSpy refresh(m_w.get(), &frmFormDsgn::PropertiesRefreshRequested);
    QWidget* box = Canvas()->HandleBox(handle);
    QVERIFY(box->isVisible());
    // The press goes on the handle box's centre, so the handle widget, not the control, takes the
    // gesture.
    const QPoint from = box->geometry().center();
    Press(from);
    MoveTo((from + to) / 2);
    // Checked halfway, while the button is still down: the gesture is sizing and the band is
    // shown.
    QCOMPARE(Canvas()->Gestures().State(), clsDesignGestures::DragSizing);
    QVERIFY(!Canvas()->Gestures().BandGeometry().isNull());
    QVERIFY(m_w->InformationText().startsWith(QStringLiteral("Pos : ")));
    MoveTo(to);
    Release(to);
    // The combo box's height is the one it took when added, read before any sizing.
    if (expected.height() < 0) expected.setHeight(ownHeight);
    QCOMPARE(RectOf(m), expected);
    // Sizing ends with text 543; moving and drawing end with 544, and keys and paste with 489.
    QCOMPARE(m_w->InformationText(), Info(543, expected));
    QVERIFY(Canvas()->HandleBox(0)->isVisible());
    QVERIFY(Canvas()->Gestures().BandGeometry().isNull());
    QVERIFY(refresh.count() >= 1);
    QVERIFY(g_bModified);
}

// ---------------------------------------------------------------- drawing

void tst_designedit::drawEveryKind_data() {
    QTest::addColumn<int>("kind");
    // One row per kind, named after its toolbox key.
    for (int kind = 0; kind < KIND_COUNT; ++kind) QTest::newRow(kToolKeys[kind]) << kind;
}

void tst_designedit::drawEveryKind() {
    QFETCH(int, kind);
    Open(true);
    const PageRef page = m_w->ShownPage();
    // Choosing a tool sets the kind to draw; after the drop the tool goes back to the pointer
    // (-1).
    m_w->ToolBoxClick(QLatin1String(kToolKeys[kind]));
    QCOMPARE(m_w->GetSelectToolType(), kind);
    // From 62,41 px (930,615 twips) to 202,101 px: 2100 x 900 twips.
    Drag(QPoint(62, 41), QPoint(202, 101));
    const QList<CtrlRef> models = Models(page);
    QCOMPARE(models.size(), 1);
    const CtrlRef m = models[0];
    QCOMPARE(m->CtrlKind(), kind);
    QCOMPARE(m->AddType(), qint32(ADDTYPE_NEW));
    QCOMPARE(Canvas()->GetClsTypeFromControl(m->m_objCtrl), kind);
    // Snapped: 930 -> 960, 615 -> 600; a combo box keeps its own height.
    const QRect r = RectOf(m);
    // The corner snaps: 930/120 = 7.75 gives 960, and 615/120 = 5.1 gives 600.
    QCOMPARE(r.topLeft(), QPoint(960, 600));
    // The size snaps on its own: 2100/120 = 17.5 goes to the even 18, that is 2160; 900/120 = 7.5
    // gives 960.
    QCOMPARE(r.width(), kind == KIND_COMBO ? 2100 : 2160);
    if (kind != KIND_COMBO) QCOMPARE(r.height(), 960);
    QCOMPARE(Canvas()->GetCurrentControl(), m->m_objCtrl.data());
    QVERIFY(Canvas()->HandleBox(0)->isVisible());
    QCOMPARE(m_w->GetSelectToolType(), -1);
    QVERIFY(m_w->ToolBoxButton("pointer")->isChecked());
    QVERIFY(g_bModified);
    QCOMPARE(m_w->InformationText(), Info(544, r));
    // Whatever the kind's widget is made of, a drag on it moves it and its handle
    // sizes it.
    const QPoint centre = m->m_objCtrl->geometry().center();
    Drag(centre, centre + QPoint(16, 24));
    // 16,24 px are 240,360 twips, both grid multiples, so the snapped place is the drop itself.
    QCOMPARE(RectOf(m), r.translated(240, 360));
    const QPoint corner = Canvas()->HandleBox(4)->geometry().center();
    Drag(corner, corner + QPoint(16, 0));
    // A combo box is sized without snapping, so only growth is checked.
    if (kind == KIND_COMBO) QVERIFY(RectOf(m).width() > r.width()); // unsnapped
    else QCOMPARE(RectOf(m).width(), r.width() + 240);
}

void tst_designedit::drawTooSmallCreatesNothing_data() {
    QTest::addColumn<QPoint>("to"); // from 40,40 px
    QTest::newRow("no movement") << QPoint(40, 40);
    // One pixel is 15 twips; 8-twip bands need a finer screen, so a band with no
    // width stands for every band of 10 twips or less.
    QTest::newRow("no width") << QPoint(40, 90);
    // Each of these rows gives a band of zero width or zero height, so the button tool must add
    // nothing.
    QTest::newRow("no height") << QPoint(120, 40);
}

void tst_designedit::drawTooSmallCreatesNothing() {
    QFETCH(QPoint, to);
    Open();
    m_w->ToolBoxClick(QStringLiteral("button"));
    Drag(QPoint(40, 40), to);
    // No model is added, the tool falls back to the pointer, and no band is left on the canvas.
    QVERIFY(Models(m_w->ShownPage()).isEmpty());
    QVERIFY(m_w->ToolBoxButton("pointer")->isChecked());
    QCOMPARE(m_w->GetSelectToolType(), -1);
    QCOMPARE(Canvas()->GetCurrentControl(), nullptr);
    QVERIFY(Canvas()->Gestures().BandGeometry().isNull());
}

void tst_designedit::pressOnSurfaceDeselectsThenDraws() {
    Open();
    const CtrlRef a = Add(KIND_LABEL, 600, 600, 1500, 600);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    // Choosing a kind clears the current control.
    m_w->ToolBoxClick(QStringLiteral("label")); // a kind chosen: no control stays current
    QCOMPARE(Canvas()->GetCurrentControl(), nullptr);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    QCOMPARE(Canvas()->GetCurrentControl(), a->m_objCtrl.data());
    // With a control current, the first press on the surface only deselects; the
    // second one draws.
    Drag(Px(3000, 3000), Px(4500, 3600));
    QCOMPARE(Canvas()->GetCurrentControl(), nullptr);
    QCOMPARE(Models(m_w->ShownPage()).size(), 1);
    Drag(Px(3000, 3000), Px(4500, 3600));
    QCOMPARE(Models(m_w->ShownPage()).size(), 2);
    // The first label added by Add took Label_1, so the drawn one is Label_2.
    QCOMPARE(m_w->ShownPage()->GetCurrentCtrlCls(Canvas()->GetCurrentControl())->m_strKey, QStringLiteral("Label_2"));
    // The band cannot leave the surface.
    m_w->ToolBoxClick(QStringLiteral("shape"));
    const QSize s = Surface()->size();
    Press(QPoint(s.width() - 50, s.height() - 40));
    MoveTo(QPoint(s.width() + 30, s.height() + 30));
    const QRect band = Canvas()->Gestures().BandGeometry();
    QCOMPARE(band.topLeft(), Surface()->mapTo(Canvas(), QPoint(s.width() - 50, s.height() - 40)));
    // The cursor goes past the corner, but the band stops at the surface's last pixel: 50 - 1 = 49
    // and 40 - 1 = 39.
    QCOMPARE(band.size(), QSize(49, 39));
    Release(QPoint(s.width() + 30, s.height() + 30));
    const CtrlRef shape = m_w->ShownPage()->GetCurrentCtrlCls(Canvas()->GetCurrentControl());
    QVERIFY(shape);
    QCOMPARE(shape->m_strKey, QStringLiteral("Shape_1"));
    // The grid is off, so the band is kept as drawn: 49 x 15 = 735 and 39 x 15 = 585 twips.
    QCOMPARE(RectOf(shape), QRect(PixelsToTwipsX(s.width() - 50), PixelsToTwipsY(s.height() - 40), 49 * 15, 39 * 15));
}

// ---------------------------------------------------------------- keys

void tst_designedit::nudgeByKeys_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QRect>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QList<QRect>>("after"); // after each press
    const QRect at240(240, 600, 600, 300);
    // With the grid on, a key moves by a whole step without snapping: 240, 120, 0, and at 0 the
    // control moves no further.
    QTest::newRow("left by grid steps to 0, then no more")
        << int(KIND_BUTTON) << true << at240 << int(Qt::Key_Left) << false
        << QList<QRect>{{120, 600, 600, 300}, {0, 600, 600, 300}, {0, 600, 600, 300}};
    // From 50 the first press still moves a full step, to -70; once left of 0 it stays.
    QTest::newRow("left from off the grid below 0")
        << int(KIND_BUTTON) << true << QRect(50, 600, 600, 300) << int(Qt::Key_Left) << false
        << QList<QRect>{{-70, 600, 600, 300}, {-70, 600, 600, 300}};
    QTest::newRow("grid hidden moves by a twip")
        << int(KIND_LABEL) << false << at240 << int(Qt::Key_Up) << false
        << QList<QRect>{{240, 599, 600, 300}, {240, 598, 600, 300}};
    // Canvas 400 x 300 px = 6000 x 4500 twips.
    QTest::newRow("right while the far edge is inside")
        << int(KIND_LABEL) << true << QRect(5300, 600, 600, 300) << int(Qt::Key_Right) << false
        << QList<QRect>{{5420, 600, 600, 300}, {5420, 600, 600, 300}};
    // Right from 5300: its far edge 5900 lies inside 6000, so it moves to 5420; now the edge is at
    // 6020 and it stops. Down goes the same way with 4100 + 300 = 4400 inside 4500.
    QTest::newRow("down while the far edge is inside")
        << int(KIND_LABEL) << true << QRect(600, 4100, 600, 300) << int(Qt::Key_Down) << false
        << QList<QRect>{{600, 4220, 600, 300}, {600, 4220, 600, 300}};
    QTest::newRow("shift-left narrows")
        << int(KIND_LABEL) << true << at240 << int(Qt::Key_Left) << true
        << QList<QRect>{{240, 600, 480, 300}, {240, 600, 360, 300}};
    // 150 - 120 = 30; the next step would go below nothing, so 30 stays.
    QTest::newRow("shift-left never below nothing")
        << int(KIND_LABEL) << true << QRect(240, 600, 150, 300) << int(Qt::Key_Left) << true
        << QList<QRect>{{240, 600, 30, 300}, {240, 600, 30, 300}};
    // Grid hidden: 31 goes to 30, then 29, and at 29 the height no longer shrinks.
    QTest::newRow("shift-up below 30 does nothing")
        << int(KIND_LABEL) << false << QRect(240, 600, 600, 31) << int(Qt::Key_Up) << true
        << QList<QRect>{{240, 600, 600, 30}, {240, 600, 600, 29}, {240, 600, 600, 29}};
    // 5100 + 600 grows to 720 and then 840 (right edge 5940); another step would reach 6060, past
    // the 6000 canvas, so 840 stays.
    QTest::newRow("shift-right up to the canvas edge")
        << int(KIND_LABEL) << true << QRect(5100, 600, 600, 300) << int(Qt::Key_Right) << true
        << QList<QRect>{{5100, 600, 720, 300}, {5100, 600, 840, 300}, {5100, 600, 840, 300}};
    QTest::newRow("shift-down grows the height")
        << int(KIND_LIST) << true << at240 << int(Qt::Key_Down) << true << QList<QRect>{{240, 600, 600, 420}};
}

void tst_designedit::nudgeByKeys() {
    QFETCH(int, kind);
    QFETCH(bool, grid);
    QFETCH(QRect, start);
    QFETCH(int, key);
    QFETCH(bool, shift);
    QFETCH(QList<QRect>, after);
    Open(grid);
    const CtrlRef m = Add(kind, start.x(), start.y(), start.width(), start.height());
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, m->m_objCtrl->geometry().center());
    QCOMPARE(Canvas()->GetCurrentControl(), m->m_objCtrl.data());
    g_bModified = false;
    QSignalSpy refresh(m_w.get(), &frmFormDsgn::PropertiesRefreshRequested);
    for (const QRect& expected : after) {
        Key(Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(RectOf(m), expected);
        // Text 489 shows the rect after each key press.
        QCOMPARE(m_w->InformationText(), Info(489, expected));
    }
    // Every press counts as an edit and refreshes the grid, changed or not.
    QVERIFY(g_bModified);
    // A press that changes nothing still counts as an edit and asks for one refresh, so the count
    // equals the number of presses.
    QCOMPARE(refresh.count(), after.size());
    QVERIFY(Canvas()->HandleBox(0)->isVisible());
    const QPoint offset = Canvas()->HandleBox(0)->geometry().center() - m->m_objCtrl->geometry().topLeft();
    // The handle should stay at the control's corner; the offset is printed when the check fails.
    QVERIFY2(offset.manhattanLength() <= 8, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
}

// ---------------------------------------------------------------- copy, paste, delete

void tst_designedit::copyPasteTakesStateAtPaste() {
    Open();
    const PageRef page = m_w->ShownPage();
    const CtrlRef src = Add(KIND_BUTTON, 1800, 1200, 2000, 700);
    LetPropertyByName(src.get(), QStringLiteral("Usage"), QStringLiteral("start the pump"));
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(1900, 1300));
    m_w->EditToolbarClick(QStringLiteral("copyctrl"));
    // Copy deselects: no control is current and the handles are hidden, and it does not count as
    // an edit.
    QCOMPARE(Canvas()->GetCurrentControl(), nullptr);
    QVERIFY(!Canvas()->HandleBox(0)->isVisible());
    QVERIFY(!g_bModified);
    // The copy is the model itself: what it is at paste time is pasted.
    LetPropertyByName(src.get(), QStringLiteral("Caption"), QStringLiteral("Pump on"));
    m_w->EditToolbarClick(QStringLiteral("pastectrl"));
    // No prompt: pasting with something copied raises no message box.
    QVERIFY(Prompts().isEmpty());
    QCOMPARE(Models(page).size(), 2);
    QWidget* pastedCtl = Canvas()->GetCurrentControl();
    QVERIFY(pastedCtl && pastedCtl != src->m_objCtrl.data());
    const CtrlRef pasted = page->GetCurrentCtrlCls(pastedCtl);
    // Selected as the user sees it: handles on it, its rows in the grid.
    QVERIFY(Canvas()->HandleBox(0)->isVisible());
    const QPoint corner = Canvas()->HandleBox(0)->geometry().center() - pastedCtl->geometry().topLeft();
    QVERIFY(corner.manhattanLength() <= 8);
    QCOMPARE(GridValue(QStringLiteral("Name")), pasted->m_strKey);
    QVariant caption, usage;
    QVERIFY(GetPropertyByName(pasted.get(), QStringLiteral("Caption"), caption));
    QCOMPARE(caption.toString(), QStringLiteral("Pump on"));
    QCOMPARE(AsLiveControl(pastedCtl)->GetProp("Caption").toString(), QStringLiteral("Pump on"));
    QVERIFY(GetPropertyByName(pasted.get(), QStringLiteral("Usage"), usage));
    // Usage was set before the copy but is empty on the paste.
    QCOMPARE(usage.toString(), QString());
    // Grid off: the paste lands 150 twips (10 px) right and down from the source.
    QCOMPARE(RectOf(pasted), QRect(1950, 1350, 2000, 700));
    QCOMPARE(m_w->InformationText(), Info(489, RectOf(pasted)));
    QCOMPARE(pasted->AddType(), qint32(ADDTYPE_PASTED));
    QVERIFY(g_bModified);
}

void tst_designedit::pasteTwiceGivesNewKeys() {
    Open();
    const PageRef page = m_w->ShownPage();
    const CtrlRef src = Add(KIND_TOGGLE, 1800, 1200, 2000, 700);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(1900, 1300));
    // The standard shortcuts reach the same commands.
    Key(Qt::Key_C, Qt::ControlModifier);
    // The copy holds the very model, not a snapshot of it.
    QCOMPARE(m_w->EditCommands().m_objCopyCtrl, src);
    Key(Qt::Key_V, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    const QList<CtrlRef> models = Models(page);
    QCOMPARE(models.size(), 3);
    QStringList keys;
    QList<QPoint> places;
    for (const CtrlRef& m : models) {
        keys << m->m_strKey;
        places << QPoint(m->Left(), m->Top());
        QCOMPARE(Canvas()->GetClsTypeFromControl(m->m_objCtrl), qint32(KIND_TOGGLE));
    }
    // Keys count up per kind; the source has 1 and each paste takes the next.
    QCOMPARE(keys, (QStringList{"Toggle_1", "Toggle_2", "Toggle_3"}));
    // Each paste one step further on: none hides another.
    QCOMPARE(places, (QList<QPoint>{{1800, 1200}, {1950, 1350}, {2100, 1500}}));
    QVERIFY(Prompts().isEmpty());
}

void tst_designedit::pasteAfterSourceDeleted() {
    Open();
    const PageRef page = m_w->ShownPage();
    const CtrlRef src = Add(KIND_LABEL, 1800, 1200, 2000, 700);
    LetPropertyByName(src.get(), QStringLiteral("Caption"), QStringLiteral("Level"));
    LetPropertyByName(src.get(), QStringLiteral("Font"), QStringLiteral("DejaVu Sans,14,True,False,False,False"));
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(1900, 1300));
    QVariant font;
    QVERIFY(GetPropertyByName(src.get(), QStringLiteral("Font"), font));
    Key(Qt::Key_C, Qt::ControlModifier);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(1900, 1300));
    Key(Qt::Key_Delete);
    QVERIFY(Models(page).isEmpty());
    // Deleting removes the widget; the model the copy holds remains, with no widget.
    QVERIFY(!src->m_objCtrl);
    // Cut and paste: the model left behind is pasted from what it stored.
    m_w->EditToolbarClick(QStringLiteral("pastectrl"));
    QVERIFY(Prompts().isEmpty());
    const QList<CtrlRef> models = Models(page);
    QCOMPARE(models.size(), 1);
    const CtrlRef pasted = models[0];
    // The key is new even though Label_1 was freed by the delete.
    QCOMPARE(pasted->m_strKey, QStringLiteral("Label_2"));
    // Cut and paste gives the place back.
    QCOMPARE(RectOf(pasted), QRect(1800, 1200, 2000, 700));
    QVariant caption, pastedFont;
    QVERIFY(GetPropertyByName(pasted.get(), QStringLiteral("Caption"), caption));
    QCOMPARE(caption.toString(), QStringLiteral("Level"));
    QVERIFY(GetPropertyByName(pasted.get(), QStringLiteral("Font"), pastedFont));
    QCOMPARE(pastedFont, font);
}

void tst_designedit::pastePlaces_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QRect>("source");
    QTest::addColumn<QList<QPoint>>("places"); // of three pastes in a row
    // The canvas is 6000 x 4500 twips.
    QTest::newRow("grid off: ten pixels a paste")
        << false << QRect(600, 600, 1200, 450) << QList<QPoint>{{750, 750}, {900, 900}, {1050, 1050}};
    QTest::newRow("grid of 120: two steps a paste")
        << true << QRect(600, 600, 1200, 480) << QList<QPoint>{{840, 840}, {1080, 1080}, {1320, 1320}};
    // 4500 + 1200 = 5700, then 5850; at 4800 the right edge reaches 6000 and the bottom 3900 + 600
    // = 4500, so the third paste stays at 4800,3900.
    QTest::newRow("held inside the canvas at its edge")
        << false << QRect(4500, 3600, 1200, 600) << QList<QPoint>{{4650, 3750}, {4800, 3900}, {4800, 3900}};
}

void tst_designedit::pastePlaces() {
    QFETCH(bool, grid);
    QFETCH(QRect, source);
    QFETCH(QList<QPoint>, places);
    Open(grid);
    const CtrlRef src = Add(KIND_LABEL, source.x(), source.y(), source.width(), source.height());
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, src->m_objCtrl->geometry().center());
    Key(Qt::Key_C, Qt::ControlModifier);
    for (const QPoint& expected : places) {
        Key(Qt::Key_V, Qt::ControlModifier);
        QWidget* ctl = Canvas()->GetCurrentControl();
        QVERIFY(ctl && ctl != src->m_objCtrl.data());
        const CtrlRef pasted = m_w->ShownPage()->GetCurrentCtrlCls(ctl);
        QCOMPARE(QPoint(pasted->Left(), pasted->Top()), expected);
        QVERIFY(Canvas()->HandleBox(4)->isVisible());
        QCOMPARE(GridValue(QStringLiteral("Name")), pasted->m_strKey);
        QCOMPARE(GridValue(QStringLiteral("Left")), QString::number(expected.x()));
    }
    // The paste is current for the keys too: an arrow moves it, not the source.
    const CtrlRef last = m_w->ShownPage()->GetCurrentCtrlCls(Canvas()->GetCurrentControl());
    Key(Qt::Key_Up);
    // The arrow moves the last paste; the source keeps its rect.
    QVERIFY(last->Top() < places.last().y());
    QCOMPARE(RectOf(src), source);
    // One undo takes back one paste.
    const int count = Models(m_w->ShownPage()).size();
    // The first Undo takes back the arrow move, so only the second removes a paste.
    m_w->History().Undo();
    m_w->History().Undo();
    QCOMPARE(Models(m_w->ShownPage()).size(), count - 1);
}

void tst_designedit::commandFailuresAndShortcuts() {
    Open();
    // Nothing copied: Paste fails with its text; Copy and Delete with nothing
    // current succeed quietly.
    m_w->EditToolbarClick(QStringLiteral("pastectrl"));
    // The paste fails with text 103.
    QCOMPARE(Prompts(), QStringList{LStr(103)});
    clsMessageService::Instance().ClearHistory();
    m_w->EditToolbarClick(QStringLiteral("copyctrl"));
    m_w->EditToolbarClick(QStringLiteral("delctrl"));
    Key(Qt::Key_Delete);
    QVERIFY(Prompts().isEmpty());
    QVERIFY(!g_bModified);
    // Ctrl with Shift or Alt is no copy.
    const CtrlRef a = Add(KIND_LABEL, 600, 600, 1500, 600);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    // Only Ctrl alone with C copies; Shift or Alt added, or no Ctrl, leaves the copy empty and the
    // selection as it was.
    Key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    Key(Qt::Key_C);
    QCOMPARE(m_w->EditCommands().m_objCopyCtrl, nullptr);
    QCOMPARE(Canvas()->GetCurrentControl(), a->m_objCtrl.data());
    // Delete on a canvas whose controls are not intercepted (run behaviour)
    // deletes nothing and says so.
    Canvas()->ReleaseSubClass();
    m_w->EditToolbarClick(QStringLiteral("delctrl"));
    QCOMPARE(Prompts(), QStringList{LStr(104)});
    QCOMPARE(Models(m_w->ShownPage()).size(), 1);
    Canvas()->ReentrySubClass();
}

void tst_designedit::deleteByKeyAndButton() {
    Open();
    const PageRef page = m_w->ShownPage();
    const CtrlRef a = Add(KIND_TEXT, 600, 600, 1500, 600);
    const CtrlRef b = Add(KIND_LABEL, 3000, 600, 1500, 600);
    const CtrlRef c = Add(KIND_LABEL, 3000, 1800, 1500, 600);
    QSignalSpy refresh(m_w.get(), &frmFormDsgn::PropertiesRefreshRequested);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    Key(Qt::Key_Delete);
    QCOMPARE(Models(page).size(), 2);
    QVERIFY(!a->m_objCtrl);
    QCOMPARE(Canvas()->GetCurrentControl(), nullptr);
    QVERIFY(!Canvas()->HandleBox(0)->isVisible());
    QCOMPARE(m_w->InformationText(), QString());
    QVERIFY(g_bModified);
    // At least two refreshes: one for the selecting press and one for the delete.
    QVERIFY(refresh.count() >= 2);
    // The button deletes the current control; its index is free for the next one.
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(3100, 700));
    const qint32 index = AsLiveControl(b->m_objCtrl)->Index();
    m_w->EditToolbarClick(QStringLiteral("delctrl"));
    QCOMPARE(Models(page), QList<CtrlRef>{c});
    // The next free number for a label is the deleted label's index.
    QCOMPARE(Canvas()->GetCtrlEmptyNo(KIND_LABEL), index);
    QVERIFY(Prompts().isEmpty());
}

void tst_designedit::lockedPageOnlySelects() {
    Open(true);
    const CtrlRef a = Add(KIND_BUTTON, 600, 600, 1500, 600);
    const CtrlRef b = Add(KIND_LABEL, 3000, 600, 1500, 600);
    m_w->ToolBoxClick(QStringLiteral("label")); // chosen before the lock
    m_w->EditToolbarClick(QStringLiteral("lockctrl"));
    QVERIFY(m_w->PageLocked());
    // The lock disables Copy, Paste and Delete and the toolbox buttons, though the kind chosen
    // earlier is still set.
    for (const char* key : {"copyctrl", "pastectrl", "delctrl"}) QVERIFY(!m_w->EditButton(key)->isEnabled());
    QVERIFY(!m_w->ToolBoxButton("label")->isEnabled());
    g_bModified = false;
    // The kind chosen before draws nothing on the locked page.
    Drag(Px(6000, 4000), Px(7500, 5000));
    QCOMPARE(Models(m_w->ShownPage()).size(), 2);
    // Presses select (white handles) and never move.
    Drag(Px(700, 700), Px(2000, 2000));
    QCOMPARE(Canvas()->GetCurrentControl(), a->m_objCtrl.data());
    // Handles on a locked page are white; they are black on an unlocked one.
    QCOMPARE(Canvas()->HandleBox(0)->palette().color(QPalette::Window), QColor(Qt::white));
    Drag(Px(3100, 700), Px(4000, 2000));
    QCOMPARE(Canvas()->GetCurrentControl(), b->m_objCtrl.data());
    QCOMPARE(RectOf(a), QRect(600, 600, 1500, 600));
    QCOMPARE(RectOf(b), QRect(3000, 600, 1500, 600));
    // Handles size nothing.
    const QPoint h4 = Canvas()->HandleBox(4)->geometry().center();
    Drag(h4, h4 + QPoint(40, 40));
    QCOMPARE(RectOf(b), QRect(3000, 600, 1500, 600));
    // Keys change nothing.
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) {
        Key(k);
        Key(k, Qt::ShiftModifier);
    }
    // Delete and Ctrl+C change nothing on a locked page and raise no prompt.
    Key(Qt::Key_Delete);
    Key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(RectOf(b), QRect(3000, 600, 1500, 600));
    QCOMPARE(Models(m_w->ShownPage()).size(), 2);
    QCOMPARE(m_w->EditCommands().m_objCopyCtrl, nullptr);
    QVERIFY(Prompts().isEmpty());
    QVERIFY(!g_bModified);
}

void tst_designedit::runModeUntouched() {
    Open();
    const CtrlRef a = Add(KIND_BUTTON, 600, 600, 1500, 600);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    m_w->PanelStart();
    QVERIFY(!m_w->DesignMode());
    QVERIFY(!Canvas()->HandleBox(0)->isVisible());
    // In run mode a press goes to the control as a user's would, so a click counts as a command
    // and a drag counts as none.
    QSignalSpy clicks(Canvas(), &uctlPage::CommandClick);
    Drag(Px(700, 700), Px(2500, 2500));
    QCOMPARE(RectOf(a), QRect(600, 600, 1500, 600));
    // The drag ends outside the button, so no click is counted, and the button has not moved.
    QCOMPARE(clicks.count(), 0); // released off the button: no click
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    QCOMPARE(clicks.count(), 1);
    for (Qt::Key k : {Qt::Key_Left, Qt::Key_Delete}) QTest::keyClick(Canvas(), k);
    QCOMPARE(RectOf(a), QRect(600, 600, 1500, 600));
    QCOMPARE(Models(m_w->ShownPage()).size(), 1);
    QVERIFY(!Canvas()->HandleBox(0)->isVisible());
    QCOMPARE(Canvas()->Gestures().State(), clsDesignGestures::DragNone);
    QVERIFY(!g_bModified);
}

void tst_designedit::savedEditsReopenUnchanged() {
    Open(true);
    m_w->ToolBoxClick(QStringLiteral("slider"));
    Drag(Px(600, 600), Px(3000, 1200));
    const QPoint grab = Canvas()->GetCurrentControl()->geometry().center();
    Drag(grab, grab + QPoint(40, 24));
    Key(Qt::Key_Right, Qt::ShiftModifier);
    m_w->ToolBoxClick(QStringLiteral("combo"));
    Drag(Px(600, 3000), Px(2900, 3300));
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_V, Qt::ControlModifier);
    const QString first = m_dir->path() + "/first.xml";
    const QString second = m_dir->path() + "/second.xml";
    // Saving, reopening and saving again must give the same bytes, so a reopened panel holds
    // everything the save wrote.
    QVERIFY(m_w->SaveFile(first));
    QVERIFY(m_w->OpenFile(first));
    QVERIFY(m_w->SaveFile(second));
    QFile a(first), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    QCOMPARE(b.readAll(), bytes);
    QVERIFY(bytes.contains("Slider_1"));
    // The combo was pasted, so its key is Combo_2.
    QVERIFY(bytes.contains("Combo_2"));
}

void tst_designedit::TypeIntoGrid(const QString& name, const QString& text) {
    uctlPropertyGrid& grid = *m_w->PropertyGrid();
    // The grid shows its rows in a table view; clicks go to the view's viewport.
    auto* list = grid.findChild<QTableView*>();
    QVERIFY(list);
    qint32 row = -1;
    for (int r = 0; r < grid.RowCount(); ++r)
        if (grid.CellText(r, 0) == name) row = r;
    QVERIFY2(row >= 0, qPrintable(name));
    // Clicking the value cell opens its editor, which takes the focus for the keys that follow.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 1)).center());
    for (QChar c : text) {
        QWidget* to = QApplication::focusWidget();
        // Each character is typed into the focused editor; the view takes it when the focus is
        // outside this window.
        QTest::keyClick(to && to->window() == m_w.get() ? to : list, c.toLatin1());
    }
    WindowKey(Qt::Key_Return);
    // After Return no editor is left open, so the value has been committed.
    QVERIFY(!grid.CurrentEditControl());
}

// The place on the toolbar and the z-order window's list follow the document
// after a drag, its undo and redo, a value typed into the grid, and the undo of
// a reflected order (which also gives back the saved state).
void tst_designedit::viewsFollowEachStep() {
    Open();
    const CtrlRef a = Add(KIND_LABEL, 600, 600, 1500, 600);
    Add(KIND_BUTTON, 3000, 1800, 1500, 600);
    // Activating the window lets Ctrl+Z and Ctrl+Y reach it through WindowKey.
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    const QRect start = RectOf(a);
    QTest::mouseClick(Surface(), Qt::LeftButton, {}, Px(700, 700));
    QCOMPARE(Canvas()->GetCurrentControl(), a->m_objCtrl.data());
    Drag(Px(700, 700), Px(700, 700) + QPoint(40, 20));
    // The drag of 40,20 px moves the label 600,300 twips.
    const QRect moved = start.translated(600, 300);
    QCOMPARE(RectOf(a), moved);
    QCOMPARE(m_w->InformationText(), Info(489, moved));
    // Undo and Redo restore the rect and the information text with it.
    WindowKey(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(RectOf(a), start);
    QCOMPARE(m_w->InformationText(), Info(489, start));
    WindowKey(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(RectOf(a), moved);
    QCOMPARE(m_w->InformationText(), Info(489, moved));
    TypeIntoGrid(QStringLiteral("Left"), QStringLiteral("2400"));
    const QRect typed(2400, moved.y(), moved.width(), moved.height());
    QCOMPARE(RectOf(a), typed);
    QCOMPARE(m_w->InformationText(), Info(489, typed));
    WindowKey(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(RectOf(a), moved);
    QCOMPARE(m_w->InformationText(), Info(489, moved));

    // The panel as it stands counts as saved; the z-order window reflects the
    // reverse order, then Ctrl+Z in the main window takes it back.
    m_w->History().SetClean();
    // The z-order window opens without blocking, so it is found as a child of the main window.
    m_w->EditToolbarClick(QStringLiteral("zorder"));
    auto* d = m_w->findChild<frmZOrderSetting*>();
    QVERIFY(d && d->isVisible());
    const QStringList before = d->RowTexts();
    QCOMPARE(before, (QStringList{"1 - Button_1", "2 - Label_1"}));
    auto* rows = d->findChild<QTableWidget*>(QStringLiteral("grdList"));
    // Selects the first row, Button_1, which Down then moves below Label_1.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(rows->model()->index(0, 1)).center());
    auto* bar = d->findChild<QToolBar*>(QStringLiteral("tbrList"));
    QTest::mouseClick(bar->widgetForAction(d->Button("down")), Qt::LeftButton);
    // Reflection applies the new order to the page and marks the panel modified.
    QTest::mouseClick(bar->widgetForAction(d->Button("reflection")), Qt::LeftButton);
    QCOMPARE(d->RowTexts(), (QStringList{"1 - Label_1", "2 - Button_1"}));
    QVERIFY(g_bModified);
    m_w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
    WindowKey(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(d->RowTexts(), before);
    // The order was the saved state, so undoing it clears the modified flag, and Redo sets it
    // again.
    QVERIFY(!g_bModified);
    WindowKey(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(d->RowTexts(), (QStringList{"1 - Label_1", "2 - Button_1"}));
    QVERIFY(g_bModified);
}

QTEST_MAIN(tst_designedit)
#include "tst_designedit.moc"
