// Several controls at once in the real main window, with real mouse and key
// input: choosing them (Ctrl and Shift clicks that add and take out, a band
// dragged over the empty canvas, Ctrl+A) with filled handles on the primary and
// hollow ones on the others, then each command on the whole selection as one
// step of the history — Delete, Copy and Paste, the arrow keys, a drag, every
// Format command from its toolbar button, Bring to Front and Send to Back —
// which one undo takes back whole and one redo makes again.
//
// Mouse input goes through the window system (QTEST_QPA_MOUSE_HANDLING), so each
// event reaches the widget under the cursor, as a user's would.
#define QTEST_QPA_MOUSE_HANDLING
#include "shell/DesignPageHelpers.h"
#include "support/TestHome.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/clsCollection.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "properties/uctlPropertyGrid.h"
#include "platform/modUnits.h"
#include "design/clsDesignHistory.h"
#include "design/clsFormatCommands.h"
#include "design/undo/modDesignState.h"
#include "shell/clsFormatMenu.h"
#include "shell/clsDesignContextMenu.h"
#include "shell/clsInsertMenu.h"
#include "model/modCtrlKinds.h"
#include <QMenu>
#include "shell/frmFormDsgn.h"
#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <memory>

using namespace qv;

namespace {

using test::Models;
using test::Px;

} // namespace

class tst_multiselect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void chooseBy_data();
    void chooseBy();
    void ctrlClickTakesOut();
    void keyboardChoosing_data();
    void keyboardChoosing();
    void ctrlTabLeavesCanvas();
    void arrangeArithmetic_data();
    void arrangeArithmetic();
    void actionsOnSelection_data();
    void actionsOnSelection();
    void contextMenu();
    void insertWithoutMouse_data();
    void insertWithoutMouse();
    void insertRefused();

private:
    // Three labels and a button away from them on a canvas of 400 x 300 pixels
    // with a grid of 120 twips.
    void Open();
    // Chooses the labels: "ctrl-clicks", "shift-clicks", "band"; "ctrl+a" all four;
    // "button" the button alone.
    void Choose(const QString& how);
    // What the page holds: each label's rectangle ("L,T,W,H" joined by blanks),
    // or "count:N" of all controls, or "top:KEY" of the top-most control.
    QString State(const QString& kind);
    CtrlRef Model(const QString& key);
    QWidget* Surface() const { return m_w->ShownCanvas()->Surface(); }
    uctlPage* Canvas() const { return m_w->ShownCanvas(); }
    void Click(const QPoint& p, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(Surface(), Qt::LeftButton, mods, p);
    }
    void Drag(const QPoint& from, const QPoint& to) {
        QTest::mousePress(Surface(), Qt::LeftButton, {}, from);
        QTest::mouseMove(Surface(), (from + to) / 2);
        QTest::mouseMove(Surface(), to);
        QTest::mouseRelease(Surface(), Qt::LeftButton, {}, to);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* to = QApplication::focusWidget();
        QTest::keyClick(to && to->window() == m_w.get() ? to : Canvas(), key, mods);
    }
    // A click on the Format button of a key on the toolbox row.
    void FormatButton(const QString& key);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmFormDsgn> m_w;
};

void tst_multiselect::initTestCase() {
    qputenv("QUORVEL_VARS", "memory:multiselect");
    qvtest::AnswerMessagesOk();
}

void tst_multiselect::init() {
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    Open();
}

void tst_multiselect::cleanup() {
    m_w.reset();
    g_bModified = false;
}

void tst_multiselect::Open() {
    m_w = std::make_unique<frmFormDsgn>();
    m_w->Load();
    m_w->Present();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    m_w->activateWindow();
    m_w->Pages()->m_bShowGrid = true;
    m_w->Pages()->m_lFormGridWidth = 120;
    m_w->Pages()->m_lFormGridHeight = 120;
    m_w->Pages()->m_lCanvasSizeType = 1;
    m_w->Pages()->m_lCanvasWidth = 400;
    m_w->Pages()->m_lCanvasHeight = 300;
    m_w->ApplyCanvasSize();
    const struct {
        qint32 kind, l, t, w, h;
    } specs[] = {{0, 480, 240, 1800, 360}, {0, 1200, 960, 1440, 360}, {0, 720, 1440, 2040, 360},
                 {2, 4200, 3000, 1200, 480}};
    for (const auto& s : specs) {
        CtrlRef m = CreateModelOfKind(s.kind);
        m->SetLeft(s.l);
        m->SetTop(s.t);
        m->SetWidth(s.w);
        m->SetHeight(s.h);
        m_w->ShownPage()->AddControl(m, s.kind, Canvas());
    }
    m_w->ShowHandles(false);
    m_w->History().Clear();
}

CtrlRef tst_multiselect::Model(const QString& key) {
    for (const CtrlRef& m : Models(m_w->ShownPage()))
        if (m->m_strKey == key) return m;
    return nullptr;
}

QString tst_multiselect::State(const QString& kind) {
    const QList<CtrlRef> all = Models(m_w->ShownPage());
    if (kind == QLatin1String("count")) return QStringLiteral("count:%1").arg(all.size());
    if (kind == QLatin1String("top")) {
        const auto order = StackingOrder(*m_w, m_w->ShownPage());
        return order.empty() ? QStringLiteral("top:") : QStringLiteral("top:") + order.front()->m_strKey;
    }
    QStringList out;
    for (const char* key : {"Label_1", "Label_2", "Label_3"}) {
        const CtrlRef m = Model(QLatin1String(key));
        out << (m ? QStringLiteral("%1,%2,%3,%4").arg(m->Left()).arg(m->Top()).arg(m->Width()).arg(m->Height())
                  : QStringLiteral("-"));
    }
    return out.join(QLatin1Char(' '));
}

void tst_multiselect::Choose(const QString& how) {
    auto centre = [this](const char* key) { return Model(QLatin1String(key))->m_objCtrl->geometry().center(); };
    if (how == QLatin1String("ctrl-clicks") || how == QLatin1String("shift-clicks")) {
        const Qt::KeyboardModifiers mods = how.startsWith('c') ? Qt::ControlModifier : Qt::ShiftModifier;
        Click(centre("Label_1"));
        Click(centre("Label_2"), mods);
        Click(centre("Label_3"), mods);
    } else if (how == QLatin1String("band")) {
        Drag(Px(120, 120), Px(3000, 2100));
    } else if (how == QLatin1String("button")) {
        Click(centre("Button_1"));
    } else if (how == QLatin1String("ctrl+a")) {
        Click(Px(5800, 4300)); // the canvas has the keys
        Key(Qt::Key_A, Qt::ControlModifier);
    } else {
        QFAIL(qPrintable("no way " + how));
    }
}

void tst_multiselect::FormatButton(const QString& key) {
    QAction* a = m_w->FormatMenu().Action(key);
    QVERIFY2(a, qPrintable(key));
    QVERIFY2(a->isEnabled(), qPrintable(key));
    auto* bar = m_w->findChild<QToolBar*>(QStringLiteral("tbrToolBox"));
    QWidget* button = bar ? bar->widgetForAction(a) : nullptr;
    QVERIFY2(button && button->isVisible(), qPrintable(key + " has no button in view"));
    QTest::mouseClick(button, Qt::LeftButton);
}

// ---------------------------------------------------------------- choosing

void tst_multiselect::chooseBy_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("primary");
    QTest::newRow("ctrl-clicks") << "ctrl-clicks" << 3 << "Label_3";
    QTest::newRow("shift-clicks") << "shift-clicks" << 3 << "Label_3";
    QTest::newRow("band: the control nearest its start") << "band" << 3 << "Label_1";
    QTest::newRow("ctrl+a: every control, the top-left first") << "ctrl+a" << 4 << "Label_1";
}

void tst_multiselect::chooseBy() {
    QFETCH(QString, how);
    QFETCH(int, count);
    QFETCH(QString, primary);
    Choose(how);
    QCOMPARE(Canvas()->Selection().Count(), count);
    QCOMPARE(Canvas()->GetCurrentControl(), Model(primary)->m_objCtrl.data());
    // Filled handles on the primary, eight hollow boxes on each of the others.
    QVERIFY(Canvas()->HandleBox(0)->isVisible());
    QCOMPARE(Canvas()->HandleBox(0)->geometry().center().y() < Model(primary)->m_objCtrl->geometry().top(), true);
    const QList<QWidget*> others = Canvas()->Surface()->findChildren<QWidget*>(QStringLiteral("picHandle"));
    int hollow = 0;
    for (QWidget* w : others)
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->isVisible()) ++hollow;
    QCOMPARE(hollow, 1); // one overlay draws them all
    // Choosing changes nothing of the panel.
    QCOMPARE(m_w->History().Count(), 0);
    QVERIFY(!g_bModified);
    // A click on the empty surface chooses nothing again.
    Click(Px(5800, 4300));
    QCOMPARE(Canvas()->Selection().Count(), 0);
}

void tst_multiselect::ctrlClickTakesOut() {
    Choose(QStringLiteral("ctrl-clicks"));
    const QPoint c3 = Model("Label_3")->m_objCtrl->geometry().center();
    Click(c3, Qt::ControlModifier);
    QCOMPARE(Canvas()->Selection().Count(), 2);
    // The one chosen before the primary that went out takes its part.
    QCOMPARE(Canvas()->GetCurrentControl(), Model("Label_2")->m_objCtrl.data());
    // A plain click on a chosen control chooses it alone.
    Click(Model("Label_1")->m_objCtrl->geometry().center());
    QCOMPARE(Canvas()->Selection().Count(), 1);
    QCOMPARE(Canvas()->GetCurrentControl(), Model("Label_1")->m_objCtrl.data());
}

// ---------------------------------------------------------------- choosing by keys

void tst_multiselect::keyboardChoosing_data() {
    QTest::addColumn<QString>("how"); // "none": a click on the empty canvas first
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("primary"); // empty: the page itself
    // Loaded in this order, the controls stack Label_1 (back-most) to Button_1.
    QTest::newRow("Tab from nothing: the back-most") << "none" << "Tab" << "Label_1";
    QTest::newRow("Tab steps in stacking order") << "none" << "Tab Tab Tab" << "Label_3";
    QTest::newRow("Tab wraps round") << "none" << "Tab Tab Tab Tab Tab" << "Label_1";
    QTest::newRow("Shift+Tab from nothing: the front-most") << "none" << "Shift+Tab" << "Button_1";
    QTest::newRow("Shift+Tab wraps round backwards") << "none" << "Tab Shift+Tab" << "Button_1";
    QTest::newRow("Tab from a band: alone, after the primary") << "band" << "Tab" << "Label_2";
    QTest::newRow("Shift+Tab from a click") << "button" << "Shift+Tab" << "Label_3";
    QTest::newRow("Escape leaves the control for the page") << "button" << "Escape" << "";
    QTest::newRow("Escape leaves a band's choice") << "band" << "Escape" << "";
    QTest::newRow("Escape with nothing chosen") << "none" << "Escape" << "";
    QTest::newRow("Tab after Escape starts again") << "button" << "Escape Tab" << "Label_1";
}

void tst_multiselect::keyboardChoosing() {
    QFETCH(QString, how);
    QFETCH(QString, keys);
    QFETCH(QString, primary);
    if (how == "none") Click(Px(5800, 4300));
    else Choose(how);
    for (const QString& k : keys.split(' ')) {
        if (k == "Tab") Key(Qt::Key_Tab);
        else if (k == "Shift+Tab") Key(Qt::Key_Tab, Qt::ShiftModifier);
        else Key(Qt::Key_Escape);
        // The keys stay on the canvas.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Canvas()));
    }
    auto gridValue = [this](const QString& name) {
        uctlPropertyGrid* grid = m_w->PropertyGrid();
        for (qint32 r = 0; r < grid->RowCount(); ++r)
            if (grid->CellText(r, 0) == name) return grid->CellText(r, 1);
        return QStringLiteral("(no row)");
    };
    if (primary.isEmpty()) {
        QCOMPARE(Canvas()->Selection().Count(), 0);
        QVERIFY(!Canvas()->HandleBox(0)->isVisible());
        QCOMPARE(m_w->InformationText(), QString());
        QCOMPARE(gridValue("Left"), QString("(no row)")); // the page's rows
    } else {
        const CtrlRef m = Model(primary);
        QCOMPARE(Canvas()->Selection().Count(), 1);
        QCOMPARE(Canvas()->GetCurrentControl(), m->m_objCtrl.data());
        // Handles around it, its place on the toolbar, its rows in the grid.
        QVERIFY(Canvas()->HandleBox(0)->isVisible());
        const QRect g = m->m_objCtrl->geometry();
        QVERIFY(Canvas()->HandleBox(0)->geometry().center().y() < g.top());
        QVERIFY(Canvas()->HandleBox(4)->geometry().center().x() > g.right());
        QCOMPARE(m_w->InformationText(), LFormat(544, {m->Left(), m->Top(), m->Width(), m->Height()}));
        QCOMPARE(gridValue("Left"), QString::number(m->Left()));
        // What the keyboard chose the keyboard moves: one step.
        const qint32 left = m->Left();
        Key(Qt::Key_Right);
        QCOMPARE(m->Left(), left + 120);
        QCOMPARE(m_w->History().Count(), 1);
        return;
    }
    QCOMPARE(m_w->History().Count(), 0);
}

void tst_multiselect::ctrlTabLeavesCanvas() {
    Choose("button");
    Key(Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(QApplication::focusWidget() != static_cast<QWidget*>(Canvas()));
    // The choice stays as it was.
    QCOMPARE(Canvas()->GetCurrentControl(), Model("Button_1")->m_objCtrl.data());
}

// ---------------------------------------------------------------- the arithmetic

void tst_multiselect::arrangeArithmetic_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("rects");
    QTest::addColumn<int>("primary");
    QTest::addColumn<QString>("expected");
    using F = clsFormatCommands;
    const QString three = "0,0,100,50 300,200,51,20 100,600,200,31";
    QTest::newRow("left") << int(F::AlignLeft) << three << 1 << "300,0,100,50 300,200,51,20 300,600,200,31";
    QTest::newRow("right") << int(F::AlignRight) << three << 1 << "251,0,100,50 300,200,51,20 151,600,200,31";
    QTest::newRow("top") << int(F::AlignTop) << three << 0 << "0,0,100,50 300,0,51,20 100,0,200,31";
    QTest::newRow("bottom") << int(F::AlignBottom) << three << 2 << "0,581,100,50 300,611,51,20 100,600,200,31";
    QTest::newRow("centres, odd widths keep their half")
        << int(F::AlignCentres) << three << 1 << "275,0,100,50 300,200,51,20 225,600,200,31";
    QTest::newRow("middles") << int(F::AlignMiddles) << three << 0 << "0,0,100,50 300,15,51,20 100,9,200,31";
    QTest::newRow("distribute across, outermost stay")
        << int(F::DistributeAcross) << "0,0,100,10 500,0,100,10 120,0,100,10" << 0
        << "0,0,100,10 500,0,100,10 250,0,100,10";
    QTest::newRow("distribute down, rounded gaps, last exact")
        << int(F::DistributeDown) << "0,0,10,10 0,100,10,10 0,11,10,10 0,50,10,10" << 0
        << "0,0,10,10 0,100,10,10 0,33,10,10 0,67,10,10";
    QTest::newRow("distribute needs three") << int(F::DistributeAcross) << "0,0,1,1 9,0,1,1" << 0 << "0,0,1,1 9,0,1,1";
    QTest::newRow("same width") << int(F::SameWidth) << three << 2 << "0,0,200,50 300,200,200,20 100,600,200,31";
    QTest::newRow("same height") << int(F::SameHeight) << three << 2 << "0,0,100,31 300,200,51,31 100,600,200,31";
    QTest::newRow("same size") << int(F::SameSize) << three << 0 << "0,0,100,50 300,200,100,50 100,600,100,50";
    QTest::newRow("one alone stays") << int(F::AlignLeft) << "5,5,5,5" << 0 << "5,5,5,5";
}

void tst_multiselect::arrangeArithmetic() {
    QFETCH(int, action);
    QFETCH(QString, rects);
    QFETCH(int, primary);
    QFETCH(QString, expected);
    std::vector<QRect> in;
    for (const QString& r : rects.split(' ')) {
        const QStringList n = r.split(',');
        in.push_back(QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()));
    }
    QStringList out;
    for (const QRect& r : clsFormatCommands::Arrange(clsFormatCommands::Action(action), in, size_t(primary)))
        out << QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    QCOMPARE(out.join(' '), expected);
}

// ---------------------------------------------------------------- commands on the selection

void tst_multiselect::actionsOnSelection_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("look"); // "rects", "count" or "top"
    QTest::addColumn<QString>("after");
    QTest::newRow("band, Delete") << "band" << "key:Delete" << "count" << "count:1";
    QTest::newRow("ctrl+a, Delete") << "ctrl+a" << "key:Delete" << "count" << "count:0";
    QTest::newRow("band, Ctrl+C Ctrl+V") << "band" << "copypaste" << "count" << "count:7";
    QTest::newRow("ctrl-clicks, Right twice (one step)")
        << "ctrl-clicks" << "key:Right,Right" << "rects" << "720,240,1800,360 1440,960,1440,360 960,1440,2040,360";
    QTest::newRow("shift-clicks, Shift+Down sizes")
        << "shift-clicks" << "key:Shift+Down" << "rects" << "480,240,1800,480 1200,960,1440,480 720,1440,2040,480";
    QTest::newRow("band, drag on a chosen control")
        << "band" << "drag" << "rects" << "720,360,1800,360 1440,1080,1440,360 960,1560,2040,360";
    QTest::newRow("band, align left") << "band" << "alignleft" << "rects"
                                      << "480,240,1800,360 480,960,1440,360 480,1440,2040,360";
    QTest::newRow("ctrl-clicks, align right")
        << "ctrl-clicks" << "alignright" << "rects" << "960,240,1800,360 1320,960,1440,360 720,1440,2040,360";
    QTest::newRow("band, align horizontal centres")
        << "band" << "aligncentres" << "rects" << "480,240,1800,360 660,960,1440,360 360,1440,2040,360";
    QTest::newRow("band, align bottom") << "band" << "alignbottom" << "rects"
                                        << "480,240,1800,360 1200,240,1440,360 720,240,2040,360";
    QTest::newRow("band, distribute down")
        << "band" << "distributedown" << "rects" << "480,240,1800,360 1200,840,1440,360 720,1440,2040,360";
    QTest::newRow("ctrl-clicks, same width")
        << "ctrl-clicks" << "samewidth" << "rects" << "480,240,2040,360 1200,960,2040,360 720,1440,2040,360";
    QTest::newRow("band, same size") << "band" << "samesize" << "rects"
                                     << "480,240,1800,360 1200,960,1800,360 720,1440,1800,360";
    // Loaded last, the button is on top; the labels keep their order among themselves.
    QTest::newRow("band, bring to front") << "band" << "front" << "top" << "top:Label_3";
    QTest::newRow("one control, send to back") << "button" << "back" << "top" << "top:Label_3";
}

void tst_multiselect::actionsOnSelection() {
    QFETCH(QString, how);
    QFETCH(QString, action);
    QFETCH(QString, look);
    QFETCH(QString, after);
    const QString before = State(look);
    const QString rectsBefore = State("rects");
    Choose(how);
    const int steps = m_w->History().Count();
    if (action.startsWith("key:")) {
        for (const QString& k : action.mid(4).split(',')) {
            const bool shift = k.startsWith("Shift+");
            const QString name = shift ? k.mid(6) : k;
            const Qt::Key key = name == "Delete" ? Qt::Key_Delete
                                : name == "Right" ? Qt::Key_Right
                                                  : Qt::Key_Down;
            Key(key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        }
    } else if (action == "copypaste") {
        Key(Qt::Key_C, Qt::ControlModifier);
        Key(Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Canvas()->Selection().Count(), 3); // the pasted ones are chosen
    } else if (action == "drag") {
        const QPoint c = Model("Label_2")->m_objCtrl->geometry().center();
        Drag(c, c + QPoint(16, 8));
    } else {
        FormatButton(action);
    }
    QCOMPARE(State(look), after);
    QCOMPARE(m_w->History().Count(), steps + 1);
    QVERIFY(g_bModified);
    m_w->History().Undo();
    QCOMPARE(State(look), before);
    QCOMPARE(State("rects"), rectsBefore);
    QVERIFY(!g_bModified);
    m_w->History().Redo();
    QCOMPARE(State(look), after);
}

void tst_multiselect::contextMenu() {
    QMenu* menu = m_w->ContextMenu().Menu();
    auto click = [menu](const QString& name) {
        for (QAction* a : menu->actions())
            if (a->objectName() == name) {
                QVERIFY2(a->isEnabled(), qPrintable(name));
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        QFAIL(qPrintable("no entry " + name));
    };
    // The menu key on the canvas with a band's choice: the selection stays.
    Choose("band");
    QTest::keyClick(Canvas(), Qt::Key_Menu);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(Canvas()->Selection().Count(), 3);
    QVERIFY(menu->findChild<QMenu*>("mnuAlign"));
    // Duplicate: three new labels, chosen, one step.
    const int steps = m_w->History().Count();
    click("actDuplicate");
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(State("count"), QString("count:7"));
    QCOMPARE(Canvas()->Selection().Count(), 3);
    QCOMPARE(m_w->History().Count(), steps + 1);
    // A right click on a control that is not chosen chooses it alone.
    QWidget* button = Model("Button_1")->m_objCtrl.data();
    QTest::mouseClick(Surface(), Qt::RightButton, {}, button->geometry().center());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(Canvas()->Selection().Count(), 1);
    QCOMPARE(Canvas()->GetCurrentControl(), button);
    click("actDelete");
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(!Model("Button_1"));
    // Ctrl+D from the keyboard, on the empty canvas's menu nothing is chosen.
    m_w->activateWindow(); // the closed menu had the keyboard
    QTRY_VERIFY(m_w->isActiveWindow());
    Choose("ctrl-clicks");
    Key(Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(State("count"), QString("count:9"));
    QTest::mouseClick(Surface(), Qt::RightButton, {}, Px(5800, 4300));
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!menu->isVisible());
}

// A control placed without the mouse: Alt+I, the kind's entry by the arrow keys,
// Enter. The kind's own size at the first free place down from the page's
// top-left, chosen with its rows and the keys on the canvas, one step; the next
// insert does not land on it. From the empty canvas's context menu the control
// goes where the menu was opened.
void tst_multiselect::insertWithoutMouse_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("label") << int(KIND_LABEL);
    QTest::newRow("text box, a live widget") << int(KIND_TEXT);
    QTest::newRow("grid") << int(KIND_GRID);
    QTest::newRow("chart, the last entry") << int(KIND_CHART);
}

void tst_multiselect::insertWithoutMouse() {
    QFETCH(int, kind);
    m_w->SetStandalone(true);
    const CtrlRef sized = CreateModelOfKind(kind);
    const QList<CtrlRef> before = Models(m_w->ShownPage());
    auto made = [&] {
        for (const CtrlRef& m : Models(m_w->ShownPage()))
            if (!before.contains(m)) return m;
        return CtrlRef();
    };
    QMenu* menu = m_w->InsertMenu().Menu();
    auto insert = [&] {
        QTest::keyClick(m_w.get(), Qt::Key_I, Qt::AltModifier);
        QTRY_VERIFY(menu->isVisible());
        for (int i = 0; i < kind; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), m_w->InsertMenu().Action(kind));
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!menu->isVisible());
    };
    const int steps = m_w->History().Count();
    insert();
    const CtrlRef first = made();
    QVERIFY(first);
    QCOMPARE(first->CtrlKind(), kind);
    // Grid 120 twips: one paste step is 240.
    QCOMPARE(QPoint(first->Left(), first->Top()), QPoint(240, 240));
    QCOMPARE(first->Width(), sized->m_lWidth);
    QCOMPARE(Canvas()->Selection().Count(), 1);
    QCOMPARE(Canvas()->GetCurrentControl(), first->m_objCtrl.data());
    QVERIFY(Canvas()->HandleBox(0)->isVisible());
    QCOMPARE(m_w->PropertyGrid()->CellText(0, 1), first->m_strKey);
    QCOMPARE(m_w->History().Count(), steps + 1);
    QVERIFY(Canvas()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == Canvas());
    // The keys go on with it: a nudge moves the inserted control.
    Key(Qt::Key_Right);
    QCOMPARE(first->Left(), 360);
    Key(Qt::Key_Left);

    QList<CtrlRef> withFirst = Models(m_w->ShownPage());
    insert();
    CtrlRef second;
    for (const CtrlRef& m : Models(m_w->ShownPage()))
        if (!withFirst.contains(m)) second = m;
    QVERIFY(second);
    QCOMPARE(QPoint(second->Left(), second->Top()), QPoint(480, 480));
    QCOMPARE(Canvas()->GetCurrentControl(), second->m_objCtrl.data());

    // The empty canvas's menu: where it was opened, on the grid.
    QMenu* context = m_w->ContextMenu().Menu();
    QTest::mouseClick(Surface(), Qt::RightButton, {}, Px(3010, 2170));
    QTRY_VERIFY(context->isVisible());
    QMenu* here = context->findChild<QMenu*>(QStringLiteral("mnuInsertHere"));
    QVERIFY(here);
    QList<QAction*> entries = here->actions();
    QCOMPARE(entries.size(), int(KIND_COUNT));
    QVERIFY(entries[kind]->isEnabled());
    const QList<CtrlRef> withTwo = Models(m_w->ShownPage());
    entries[kind]->trigger();
    context->close();
    CtrlRef third;
    for (const CtrlRef& m : Models(m_w->ShownPage()))
        if (!withTwo.contains(m)) third = m;
    QVERIFY(third);
    QCOMPARE(QPoint(third->Left(), third->Top()), QPoint(3000, 2160));

    // Each was one step: three undos leave the page as it was.
    for (int i = 0; i < 3; ++i) m_w->History().Undo();
    QCOMPARE(Models(m_w->ShownPage()).size(), before.size());
    QCOMPARE(m_w->History().Count(), steps + 3);
}

// Insert makes nothing on a locked page or in run mode: the entries are off and
// the command refuses.
void tst_multiselect::insertRefused() {
    m_w->SetStandalone(true);
    const int count = Models(m_w->ShownPage()).size();
    auto tryAll = [&] {
        m_w->InsertMenu().Refresh();
        for (qint32 kind = 0; kind < KIND_COUNT; ++kind) {
            QVERIFY(!m_w->InsertMenu().Action(kind)->isEnabled());
            m_w->InsertMenu().Action(kind)->trigger();
        }
        QCOMPARE(Models(m_w->ShownPage()).size(), count);
    };
    m_w->EditToolbarClick(QStringLiteral("lockctrl"));
    QVERIFY(m_w->PageLocked());
    tryAll();
    m_w->EditToolbarClick(QStringLiteral("lockctrl"));
    QVERIFY(!m_w->PageLocked());
    m_w->InsertMenu().Refresh();
    QVERIFY(m_w->InsertMenu().Action(0)->isEnabled());
    m_w->PanelStart();
    QVERIFY(!m_w->DesignMode());
    tryAll();
}

QTEST_MAIN(tst_multiselect)
#include "tst_multiselect.moc"
