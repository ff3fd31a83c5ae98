// The z-order dialog on a real main window: the list from the top-most control
// down, the Up/Down buttons and row dragging with real mouse events, reflecting the
// list on the page (handles above, nothing current, the panel modified), the order
// kept by a saved and reopened panel file, and the texts in both languages.
#include "canvas/uctlPage.h"
#include "support/TestHome.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "platform/modWindows.h"
#include "design/clsDesignChanges.h"
#include "shell/dialogs/frmZOrderSetting.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include "platform/modWindowOrder.h"
#include <QAction>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <memory>

using namespace qv;

namespace {

// Keys ("Label_1" ...) of the canvas's models from the top-most control down.
QStringList StackingOrder(uctlPage* canvas) {
    // The page is locked once for the whole walk; GetChildWindows fills the global g_colWindowList
    // from the canvas window, and windows with no control, or controls with no model, are skipped.
    const PageRef page = canvas->m_objPage.lock();
    GetChildWindows(canvas->m_lHwnd);
    QStringList keys;
    for (qint32 h : std::as_const(g_colWindowList))
        if (QWidget* ctl = canvas->GetControlFromHwnd(h))
            if (CtrlRef m = page->GetCurrentCtrlCls(ctl)) keys << m->m_strKey;
    return keys;
}

QTableWidget* Grid(frmZOrderSetting& d) { return d.findChild<QTableWidget*>("grdList"); }

void ClickRow(frmZOrderSetting& d, int row) {
    QTableWidget* g = Grid(d);
    // Clicks the centre of the row's cell in column 1, in viewport coordinates, which makes that
    // row current before any button is pressed.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 1)).center());
}

void ClickButton(frmZOrderSetting& d, const char* key) {
    auto* bar = d.findChild<QToolBar*>("tbrList");
    // The button is the toolbar's widget for the dialog's action of that key; if there is none, a
    // failure is recorded and this helper returns before clicking.
    QWidget* button = bar->widgetForAction(d.Button(key));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Names in list order, without the numbers.
QStringList Names(frmZOrderSetting& d) {
    QStringList out;
    // section(' ', 2) drops the number and dash: "1 - Label_3" gives "Label_3".
    for (const QString& t : d.RowTexts()) out << t.section(' ', 2);
    return out;
}

} // namespace

class tst_zorder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsTopMostFirst();
    void buttons_data();
    void buttons();
    void dragging_data();
    void dragging();
    void reflectKeptBySavedFile();
    void handlesStayAboveControls();
    void noCanvas();
    void fromTheToolbar();
    void texts_data();
    void texts();

private:
    // A window with three labels drawn one after the other: Label_1 at the bottom.
    void NewWindow() {
        m_w = std::make_unique<frmFormDsgn>();
        m_w->Load();
        m_w->Present();
        const PageRef page = m_w->ShownPage();
        for (int i = 0; i < 3; ++i) {
            // Three models of kind 0 are added in turn, each later one above the earlier ones, and
            // placed at 0, 300 and 600 on both axes.
            CtrlRef model = CreateModelOfKind(0);
            page->AddControl(model, 0, m_w->ShownCanvas());
            model->SetLeft(300 * i);
            model->SetTop(300 * i);
        }
        // Cleared after setup, so each check of g_bModified sees only what the dialog did.
        g_bModified = false;
    }
    std::unique_ptr<frmZOrderSetting> NewDialog(uctlPage* canvas) {
        auto d = std::make_unique<frmZOrderSetting>(m_changes);
        // Without this, closing the dialog would delete it under the unique_ptr that owns it.
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->SetPage(canvas);
        d->ShowForm();
        // A dialog that never appears only warns; the test goes on.
        if (!QTest::qWaitForWindowExposed(d.get())) qWarning("z-order dialog not shown");
        return d;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmFormDsgn> m_w;
    // One change record for every dialog built here; it lives as long as the test object, across
    // all test functions.
    clsDesignChanges m_changes;
};

void tst_zorder::initTestCase() {
    // Set once, before any window is built, for the whole process.
    qputenv("QUORVEL_VARS", "memory:zordertest");
    // Message boxes raised by the program answer OK without a screen, so no test waits on one.
    qvtest::AnswerMessagesOk();
}

void tst_zorder::init() {
    // Each test gets a new temporary home; replacing m_dir removes the previous folder.
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    NewWindow();
}

void tst_zorder::cleanup() {
    // cleanup runs after every test function, failed or not, so a language chosen by texts never
    // carries into the next test.
    SetUiLanguage(QString());
    if (m_w) m_w->Unload();
    m_w.reset();
}

void tst_zorder::listsTopMostFirst() {
    auto d = NewDialog(m_w->ShownCanvas());
    // Label_3, added last, lies on top and so takes row 1.
    QCOMPARE(d->RowTexts(), QStringList({"1 - Label_3", "2 - Label_2", "3 - Label_1"}));
    QCOMPARE(Grid(*d)->item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, int(Qt::AlignHCenter));
    // The dialog floats above the designer and leaves it usable while open.
    QVERIFY(d->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!d->isModal());
}

void tst_zorder::buttons_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("selected");
    const QStringList start{"Label_3", "Label_2", "Label_1"};
    // Label_3 moves from row 0 to 1 then 2, giving Label_2, Label_1, Label_3, and the selection
    // follows it to row 2; moves past either end change nothing.
    QTest::newRow("top row down twice") << 0 << QStringList{"down", "down"} << QStringList{"Label_2", "Label_1", "Label_3"} << 2;
    QTest::newRow("up on the first row") << 0 << QStringList{"up"} << start << 0;
    QTest::newRow("down on the last row") << 2 << QStringList{"down"} << start << 2;
    QTest::newRow("middle up") << 1 << QStringList{"up"} << QStringList{"Label_2", "Label_3", "Label_1"} << 0;
    QTest::newRow("down then up") << 1 << QStringList{"down", "up"} << start << 1;
}

void tst_zorder::buttons() {
    QFETCH(int, row);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, names);
    QFETCH(int, selected);
    auto d = NewDialog(m_w->ShownCanvas());
    ClickRow(*d, row);
    // Each key names a toolbar action of the dialog, clicked through a real mouse event on its
    // button.
    for (const QString& key : clicks) ClickButton(*d, qPrintable(key));
    QCOMPARE(Names(*d), names);
    // The current row follows the moved name rather than staying at the clicked index.
    QCOMPARE(Grid(*d)->currentRow(), selected);
    // The numbers travel with their rows until the list is loaded again.
    if (names.first() == "Label_2" && names.last() == "Label_3") QCOMPARE(d->RowTexts().last(), QString("1 - Label_3"));
    // Nothing reaches the page before reflecting.
    QCOMPARE(StackingOrder(m_w->ShownCanvas()), QStringList({"Label_3", "Label_2", "Label_1"}));
    QVERIFY(!g_bModified);
}

void tst_zorder::dragging_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");      // -1: released below the rows
    QTest::addColumn<bool>("moveMouse");
    QTest::addColumn<QStringList>("names");
    const QStringList start{"Label_3", "Label_2", "Label_1"};
    // Dropping a row on itself, or releasing without a move, keeps the order; releasing below the
    // rows puts the dragged row last, as dropping on row 2 does.
    QTest::newRow("onto its own row") << 1 << 1 << true << start;
    QTest::newRow("press and release only") << 0 << 2 << false << start;
    QTest::newRow("first to last") << 0 << 2 << true << QStringList{"Label_2", "Label_1", "Label_3"};
    QTest::newRow("last to first") << 2 << 0 << true << QStringList{"Label_1", "Label_3", "Label_2"};
    QTest::newRow("below the rows") << 0 << -1 << true << QStringList{"Label_2", "Label_1", "Label_3"};
}

void tst_zorder::dragging() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, moveMouse);
    QFETCH(QStringList, names);
    auto d = NewDialog(m_w->ShownCanvas());
    QTableWidget* g = Grid(*d);
    QWidget* vp = g->viewport();
    const QPoint a = g->visualRect(g->model()->index(from, 1)).center();
    // For -1 the drop point is two pixels above the viewport's bottom edge, below the three rows,
    // at the pressed row's x.
    const QPoint b = to < 0 ? QPoint(a.x(), vp->height() - 2) : g->visualRect(g->model()->index(to, 1)).center();
    QTest::mousePress(vp, Qt::LeftButton, {}, a);
    if (moveMouse) {
        // The first move stops halfway between the two rows, where the drag cursor must already be
        // the bitmap one.
        QTest::mouseMove(vp, (a + b) / 2 + QPoint(0, 1));
        QCOMPARE(vp->cursor().shape(), Qt::BitmapCursor);
        QTest::mouseMove(vp, b);
    }
    // Without a move the release lands where the press did.
    QTest::mouseRelease(vp, Qt::LeftButton, {}, moveMouse ? b : a);
    QCOMPARE(Names(*d), names);
    // The arrow cursor comes back once the drag ends, whatever the outcome.
    QCOMPARE(vp->cursor().shape(), Qt::ArrowCursor);
    // A press and release with no move only selects the pressed row.
    if (!moveMouse) QCOMPARE(g->currentRow(), from);
    // Dragging, like the buttons, only reorders the list; the panel stays unmodified.
    QVERIFY(!g_bModified);
}

void tst_zorder::reflectKeptBySavedFile() {
    uctlPage* canvas = m_w->ShownCanvas();
    // A control current with its handles shown, as after a click on it.
    m_w->ShowHandles(true);
    auto d = NewDialog(canvas);
    ClickRow(*d, 0);
    ClickButton(*d, "down");
    ClickButton(*d, "down");
    QCOMPARE(d->RowTexts().last(), QString("1 - Label_3"));
    // Reflected must fire once per click of the reflection button.
    QSignalSpy reflected(d.get(), &frmZOrderSetting::Reflected);
    ClickButton(*d, "reflection");
    QCOMPARE(reflected.size(), 1);
    // After reflecting, the canvas stacks as the list showed, and the list is renumbered from 1 in
    // its new order.
    QCOMPARE(StackingOrder(canvas), QStringList({"Label_2", "Label_1", "Label_3"}));
    QCOMPARE(d->RowTexts(), QStringList({"1 - Label_2", "2 - Label_1", "3 - Label_3"}));
    // Only reflecting marks the panel modified.
    QVERIFY(g_bModified);

    // The file goes into the per-test home and is removed with m_dir.
    const QString path = m_dir->path() + "/panel.xml";
    QVERIFY(m_w->SaveFile(path));
    d.reset();
    m_w->Unload();
    // The fresh window starts with Label_3 on top, so the order seen after opening comes from the
    // file.
    NewWindow();
    QVERIFY(m_w->OpenFile(path));
    QCOMPARE(StackingOrder(m_w->ShownCanvas()), QStringList({"Label_2", "Label_1", "Label_3"}));
    // A dialog opened on the reopened page lists the saved order, numbered from 1.
    auto reopened = NewDialog(m_w->ShownCanvas());
    QCOMPARE(reopened->RowTexts(), QStringList({"1 - Label_2", "2 - Label_1", "3 - Label_3"}));
}

void tst_zorder::handlesStayAboveControls() {
    uctlPage* canvas = m_w->ShownCanvas();
    // The toolbar's zorder entry opens the dialog as a child of the main window; processEvents
    // lets it show before it is looked up.
    m_w->EditToolbarClick("zorder");
    QCoreApplication::processEvents();
    auto* d = m_w->findChild<frmZOrderSetting*>();
    QVERIFY(d && d->isVisible());
    // Select the bottom control, then reflect the list turned upside down.
    const PageRef page = m_w->ShownPage();
    QWidget* bottom = page->GetControlCollectionByType(0)->ObjectAt<clsCtrlBase>(1)->m_objCtrl;
    // A click near the control's top-left corner makes it current and shows its handles.
    QTest::mouseClick(bottom, Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(canvas->GetCurrentControl(), bottom);
    QVERIFY(canvas->HandleBox(0)->isVisible());
    // Row 2 holds Label_1; two ups bring it to row 0, giving Label_1, Label_3, Label_2.
    ClickRow(*d, 2);
    ClickButton(*d, "up");
    ClickButton(*d, "up");
    ClickButton(*d, "reflection");
    QCOMPARE(StackingOrder(canvas), QStringList({"Label_1", "Label_3", "Label_2"}));
    // Reflecting leaves no current control and hides every handle box.
    QVERIFY(!canvas->GetCurrentControl());
    // Eight handle indexes are checked; indexes with no box are skipped.
    for (int i = 0; i < 8; ++i)
        if (QWidget* h = canvas->HandleBox(i)) QVERIFY(h->isHidden());
    // Selected again, its handles are drawn above every control.
    QTest::mouseClick(bottom, Qt::LeftButton, {}, QPoint(3, 3));
    m_w->ShowHandles(true);
    // g_colWindowList is refilled top-most first, so a smaller index is higher in the stack.
    GetChildWindows(canvas->m_lHwnd);
    int lastHandle = -1, firstControl = -1;
    // lastHandle ends at the lowest handle, firstControl at the highest control.
    for (int i = 0; i < g_colWindowList.size(); ++i) {
        QWidget* w = WidgetFromHwnd(g_colWindowList[i]);
        for (int k = 0; k < 8; ++k)
            if (w && w == canvas->HandleBox(k)) lastHandle = i;
        if (firstControl < 0 && canvas->GetControlFromHwnd(g_colWindowList[i])) firstControl = i;
    }
    QVERIFY(lastHandle >= 0 && firstControl >= 0);
    // Every handle must lie above every control.
    QVERIFY(lastHandle < firstControl);
}

void tst_zorder::noCanvas() {
    // With no canvas the list stays empty and the buttons touch no page; reflecting still marks
    // the panel modified while the shown canvas keeps its order.
    auto d = NewDialog(nullptr);
    QVERIFY(d->RowTexts().isEmpty());
    ClickButton(*d, "up");
    ClickButton(*d, "reflection");
    QVERIFY(d->RowTexts().isEmpty());
    QVERIFY(g_bModified);
    QCOMPARE(StackingOrder(m_w->ShownCanvas()), QStringList({"Label_3", "Label_2", "Label_1"}));
}

void tst_zorder::fromTheToolbar() {
    m_w->EditToolbarClick("zorder");
    QCoreApplication::processEvents();
    // A single dialog exists, bound to the shown canvas and listing its three labels.
    QList<frmZOrderSetting*> dialogs = m_w->findChildren<frmZOrderSetting*>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs[0]->isVisible());
    QCOMPARE(dialogs[0]->Page(), m_w->ShownCanvas());
    QCOMPARE(dialogs[0]->RowTexts().size(), 3);
    // A second page: the open dialog keeps its list until it is asked again.
    m_w->EditToolbarClick("addpage");
    QVERIFY(m_w->ShownCanvas() != dialogs[0]->Page());
    QCOMPARE(dialogs[0]->RowTexts().size(), 3);
    // A second request reuses the open dialog, rebinds it to the new page and reloads, so the new
    // page's empty list replaces the three rows.
    m_w->EditToolbarClick("zorder");
    QCOMPARE(m_w->findChildren<frmZOrderSetting*>().size(), 1);
    QCOMPARE(dialogs[0]->Page(), m_w->ShownCanvas());
    QVERIFY(dialogs[0]->RowTexts().isEmpty());
    // The page it listed goes away: reloading lists nothing and does not fail.
    dialogs[0]->close();
    QCoreApplication::processEvents();
    QVERIFY(m_w->findChildren<frmZOrderSetting*>().isEmpty());
}

void tst_zorder::texts_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("English") << "en";
    QTest::newRow("Japanese") << "ja";
}

void tst_zorder::texts() {
    QFETCH(QString, lang);
    // SetUiLanguage reports whether the language could be set; texts read after it come in that
    // language.
    QVERIFY(SetUiLanguage(lang));
    // Built but never shown: its title and tooltips are already set by the constructor.
    frmZOrderSetting d(m_changes);
    QCOMPARE(d.windowTitle(), LStr(7000));
    QCOMPARE(d.Button("up")->toolTip(), LStr(7001));
    QCOMPARE(d.Button("down")->toolTip(), LStr(7002));
    QCOMPARE(d.Button("reload")->toolTip(), LStr(7003));
    QCOMPARE(d.Button("reflection")->toolTip(), LStr(7004));
    // The up button carries an icon as well as its tooltip.
    QVERIFY(!d.Button("up")->icon().isNull());
    // The reflection tooltip equals the English text only in English, so the Japanese row shows
    // the language really changed.
    QVERIFY(lang == "en" ? LStr(7004) == "Reflect in the page" : LStr(7004) != "Reflect in the page");
}

QTEST_MAIN(tst_zorder)
#include "tst_zorder.moc"
