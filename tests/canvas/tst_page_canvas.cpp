// The page canvas with real live controls: numbering and reuse of array indexes,
// kind detection, look-up by handle, exclusive groups, surface placement and
// scrolling, the design grid, design-mode interception, the image area and the
// events of the run mode.
#include "canvas/clsLiveControlBase.h"
#include "canvas/modLiveControls.h"
#include "canvas/uctlImage.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/modModels.h"
#include "platform/clsError.h"
#include "platform/modColor.h"
#include "platform/modReflection.h"
#include "platform/modUnits.h"
#include "platform/modWindows.h"
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <cstdlib>

using namespace qv;

namespace {

// The widgets painted, with the area of each paint in surface coordinates.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* surface) : m_surface(surface) { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    // Number of paint events seen per widget, keyed by the widget; a widget never painted has no
    // entry, so value() gives 0.
    QHash<QObject*, int> counts;
    // Union of every logged paint region, already moved into surface coordinates, so one bounding
    // rectangle can be checked against the changed controls.
    QRegion area;

protected:
    // Only paints of the surface itself and of its direct children are logged; grandchildren such
    // as inner viewports are ignored. A child's region arrives in its own coordinates and is
    // shifted by its position. Returning false lets every paint go through unchanged.
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() != QEvent::Paint || !w || (w != m_surface && w->parentWidget() != m_surface)) return false;
        ++counts[o];
        area += static_cast<QPaintEvent*>(e)->region().translated(w == m_surface ? QPoint() : w->pos());
        return false;
    }

private:
    QWidget* m_surface;
};

// What the main window would answer; records what the canvas asks of it.
class FakeShell : public IShellServices {
public:
    // Grid state and the chosen tool are plain fields, so a test can flip them between two
    // refreshes of the canvas.
    bool m_bShowGrid = false;
    qint32 m_lGridX = 120, m_lGridY = 120;
    // -1 stands for no kind chosen; designPressOnSurfaceDeselects relies on it to tell a plain
    // press from the start of drawing.
    qint32 m_lTool = -1;
    int m_iRefreshes = 0;
    // Every text sent to the toolbar, in order; the last entry is what the user would see.
    QStringList m_infos;

    void RefreshProperties() override { ++m_iRefreshes; }
    void DispInformaitionToToolBar(const QString& s) override { m_infos << s; }
    // With the grid hidden the interval reported is 1 x 1, not the stored spacing. Only with
    // m_bShowGrid set do the 120-twip values reach the canvas.
    void GetGridInterval(qint32& gx, qint32& gy) override {
        gx = m_bShowGrid ? m_lGridX : 1;
        gy = m_bShowGrid ? m_lGridY : 1;
    }
    bool GetShowGrid() override { return m_bShowGrid; }
    void ClearSelectToolbutton() override { m_lTool = -1; }
    qint32 GetSelectToolType() override { return m_lTool; }
};

// A control that claims to be a check box of a style no real one has.
class OddCheck : public QWidget, public clsLiveControlBase {
public:
    // The base is built with KIND_CHECK and the widget binds itself through AttachWidget.
    // kindOfOddControls expects kind detection to answer 0 for it all the same.
    explicit OddCheck(QWidget* parent) : QWidget(parent), clsLiveControlBase(KIND_CHECK) { AttachWidget(this); }

protected:
    // Only the name Style is answered, always with 2; any other name returns false.
    bool GetKindProp(const QString& name, QVariant& out) const override {
        if (name != QLatin1String("Style")) return false;
        out = 2;
        return true;
    }
};

// shell is declared before page, so it is destroyed after the page that holds a pointer to it.
// model is linked to page in both directions by the constructor.
struct Canvas {
    FakeShell shell;
    uctlPage page;
    PageRef model = std::make_shared<clsPage>();
    // Page and model are linked both ways before anything is loaded. Page and canvas get the same
    // size of 12000 x 9000 twips, and the page is shown last, so tests that need real input only
    // have to wait for exposure.
    explicit Canvas(bool design) {
        page.m_objPage = model;
        model->m_objuctlPage = &page;
        page.SetShellServices(&shell);
        page.m_bMode = design;
        page.SetTwipsSize(12000, 9000);
        page.SetCanvasSize(12000, 9000);
        page.DragInit();
        page.show();
    }
    // Tests that grab pixels or send real mouse and key input call this first and fail if the
    // window never appears.
    bool Exposed() { return QTest::qWaitForWindowExposed(&page); }
    // Loads at the lowest free index, then sets the geometry in twips through properties. The
    // defaults are 600, 600, 1500 x 600. A failed load returns null with no property set; the
    // tests that need a kind skip on null.
    QWidget* Load(qint32 kind, qint32 left = 600, qint32 top = 600, qint32 width = 1500, qint32 height = 600) {
        QWidget* w = page.LoadControl(kind, page.GetCtrlEmptyNo(kind));
        if (ILiveControl* lc = AsLiveControl(w)) {
            lc->SetProp("Left", left);
            lc->SetProp("Top", top);
            lc->SetProp("Width", width);
            lc->SetProp("Height", height);
        }
        return w;
    }
    // A model of a kind attached through the page, as the designer does it.
    CtrlRef Attach(qint32 kind, const QString& group = {}) {
        // The model is made first, and its Group is set by reflected name before AddControl, so
        // the live control built through the page already sees the group. An empty ref means the
        // kind has no model.
        CtrlRef m = CreateModelOfKind(kind);
        if (!m) return {};
        if (!group.isEmpty()) LetPropertyByName(m.get(), "Group", group);
        model->AddControl(m, kind, &page);
        return m;
    }
    // Run behaviour as the main window sets it up.
    void EnterRun() {
        // Handles are hidden and the current control cleared before the hooks change. Design mode
        // is turned off only as the last step. runClickRaisesCommandEvents returns to design mode
        // by reversing the two hook calls.
        page.ShowHandles(false);
        page.ClearCurrentControl();
        page.ReleaseSubClass();
        page.ReentryMssageHook();
        page.m_bMode = false;
    }
};

// Converts a point given in twips to surface pixels. Tests use it to compare widget positions and
// to aim clicks at a twips location.
QPoint PixelOfTwips(qint32 x, qint32 y) { return {TwipsToPixelsX(x), TwipsToPixelsY(y)}; }

// The tables of scrollBarsNeeded and centring are worked out at exactly 15 twips per pixel, where
// 800 x 600 pixels are 12000 x 9000 twips; other screens skip them.
bool FifteenTwipsPerPixel() { return TwipsPerPixelX() == 15.0 && TwipsPerPixelY() == 15.0; }

} // namespace

class tst_page_canvas : public QObject {
    Q_OBJECT
private slots:
    void indexesAreLowestFreeAndReused();
    void labelsRepaintWhatChanged_data();
    void labelsRepaintWhatChanged();
    void lowestFreeIndexAfterChanges_data();
    void lowestFreeIndexAfterChanges();
    void pageKeysAndCanvasIndexesDiffer();
    void modelOfControlFollowsChanges();
    void loadRefusesBadKindsAndTakenIndexes();
    void kindOfEveryLiveControl_data();
    void kindOfEveryLiveControl();
    void kindOfOddControls();
    void controlFromHwndNeverSurfaceHandleOrTemplate();
    void controlsListSurfaceHandlesTemplatesAndLive();
    void templatesMadeOnFirstUse();
    void scrollBarsNeeded_data();
    void scrollBarsNeeded();
    void twipsSizeFollowsPixelResize();
    void centring_data();
    void centring();
    void scrolling_data();
    void scrolling();
    void gridOnlyInDesignMode();
    void gridIsSeenOnPageColours_data();
    void gridIsSeenOnPageColours();
    void backColorOfSurface();
    void handlesAroundCurrentControl();
    void designPressSelectsAndSwallows();
    void designPressOnSurfaceDeselects();
    void designKeysGoToCanvas();
    void runClickRaisesCommandEvents();
    void heldCommandButtonIsReleased();
    void runUserChangesOnly();
    void runKeysPreviewedThenControl();
    void imageAreaDrag_data();
    void imageAreaDrag();
    void imageAreaFromVariables();
    void imageAreaNeedsImageModel();
    void unloadedControlLeavesCanvas();
    void exclusiveGroups_data();
    void exclusiveGroups();
    void exclusiveGroupsNeedModels();
    void runOptionClickChoosesInGroup();
};

// Three labels get indexes 1, 2, 3. After index 2 is unloaded it is offered again, and once it is
// refilled the next free index is 4.
void tst_page_canvas::indexesAreLowestFreeAndReused() {
    Canvas c(true);
    QList<QWidget*> labels;
    for (int i = 0; i < 3; ++i) labels << c.Load(KIND_LABEL);
    QVERIFY(labels[2]);
    QCOMPARE(AsLiveControl(labels[0])->Index(), 1);
    QCOMPARE(AsLiveControl(labels[1])->Index(), 2);
    QCOMPARE(AsLiveControl(labels[2])->Index(), 3);
    // The array name is shared by every element of the kind: even the label with index 3 reports
    // uctlLabel1.
    QCOMPARE(AsLiveControl(labels[2])->ArrayName(), QStringLiteral("uctlLabel1"));
    // Loading makes the new control current, so the last of the three is selected.
    QCOMPARE(c.page.GetCurrentControl(), labels[2]);

    QVERIFY(c.page.UnloadLiveControl(labels[1]));
    // Unloading index 2 out of 1, 2, 3 leaves it as the lowest gap, ahead of 4.
    QCOMPARE(c.page.GetCtrlEmptyNo(KIND_LABEL), 2);
    QWidget* again = c.Load(KIND_LABEL);
    QCOMPARE(AsLiveControl(again)->Index(), 2);
    QCOMPARE(c.page.GetCtrlEmptyNo(KIND_LABEL), 4);
    // Each kind counts on its own.
    QCOMPARE(c.page.GetCtrlEmptyNo(KIND_BUTTON), 1);
}

// Rows run 0..24 and columns 0..39. Each label is flagged new or not by row range and column.
void tst_page_canvas::labelsRepaintWhatChanged_data() {
    // A grid of 40 x 25 labels; the rows from `first` to `last` get a new caption
    // (none when first > last), every other label its own caption again.
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("column"); // -1 all columns of those rows, else that one
    // first 1 with last 0 is an empty range, so every label gets its old caption again.
    QTest::newRow("nothing new") << 1 << 0 << -1;
    // Only row 7, column 12 changes, which is label number 7 * 40 + 12 = 292.
    QTest::newRow("one label") << 7 << 7 << 12;
    QTest::newRow("one row") << 3 << 3 << -1;
    QTest::newRow("a block of rows") << 5 << 14 << -1;
    QTest::newRow("every label") << 0 << 24 << -1;
}

// The labels sit 300 x 180 twips apart but are 285 x 165 twips wide and high, so none overlap and
// each paint can be blamed on one label. Captions are set to 0, paints are allowed to settle, and
// only then is logging started. After that, unchanged labels get the same caption again and must
// not repaint. Changed ones must repaint exactly once, and the surface only inside their combined
// rectangle.
void tst_page_canvas::labelsRepaintWhatChanged() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, column);
    // Run mode, so design-mode handles and the grid add no paints of their own.
    Canvas c(false);
    QVERIFY(c.Exposed());
    QList<QWidget*> grid;
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 40; ++col) {
            QWidget* w = c.Load(KIND_LABEL, col * 300, row * 180, 285, 165);
            QVERIFY(w);
            AsLiveControl(w)->SetProp("Caption", "0");
            grid << w;
        }
    // Lets the first paints of all 1000 labels finish before the log starts, so they are not
    // counted.
    QTest::qWait(50);
    PaintLog log(c.page.Surface());
    QSet<QWidget*> changed;
    QRect around;
    for (int i = 0; i < grid.size(); ++i) {
        const int row = i / 40, col = i % 40;
        const bool isNew = row >= first && row <= last && (column < 0 || col == column);
        AsLiveControl(grid[i])->SetProp("Caption", isNew ? "1" : "0");
        if (!isNew) continue;
        changed.insert(grid[i]);
        around |= grid[i]->geometry();
    }
    QTest::qWait(50);
    // Exactly one paint for each new caption and none for a caption set to the value it already
    // had.
    for (QWidget* w : grid) QCOMPARE(log.counts.value(w), changed.contains(w) ? 1 : 0);
    // With nothing new, not even the surface may repaint.
    if (changed.isEmpty()) QVERIFY(log.area.isEmpty());
    else QVERIFY(around.contains(log.area.boundingRect()));
}

// Worked rows: L 3 leaves 1 and 2 free, so the answer is 1. F L 5 F F F fills 1, then 5, then 2,
// 3, 4, so the answer is 6. D 2 deletes the widget without the canvas's help, and its index must
// still show up as free.
void tst_page_canvas::lowestFreeIndexAfterChanges_data() {
    // Steps on the label array: "L n" loads index n, "F" loads the free index,
    // "U n" unloads index n through the canvas, "D n" destroys its widget directly.
    QTest::addColumn<QString>("steps");
    // The expected result of GetCtrlEmptyNo after all steps.
    QTest::addColumn<int>("free");
    QTest::newRow("in a row") << "F F F" << 4;
    QTest::newRow("placed above a gap") << "L 3" << 1;
    QTest::newRow("gap filled") << "L 3 F" << 2;
    QTest::newRow("gap filled, then past the placed one") << "L 3 F F" << 4;
    QTest::newRow("far one left alone") << "F L 5 F F F" << 6;
    QTest::newRow("lowest unloaded first") << "F F F U 3 U 1" << 1;
    QTest::newRow("unloaded then reused") << "F F F U 2 F" << 4;
    QTest::newRow("destroyed by someone else") << "F F F D 2" << 2;
    QTest::newRow("destroyed, asked, refilled") << "F F F D 1 F" << 4;
}

// The steps are read as tokens. F uses one token. Any other letter is followed by a number: ++i
// moves onto the number and t[i - 1] is then the letter. Any letter other than L or U deletes the
// widget.
void tst_page_canvas::lowestFreeIndexAfterChanges() {
    QFETCH(QString, steps);
    QFETCH(int, free);
    Canvas c(true);
    const QStringList t = steps.split(' ');
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == "F") {
            QVERIFY(c.Load(KIND_LABEL));
            continue;
        }
        const int n = t[++i].toInt();
        if (t[i - 1] == "L") QVERIFY(c.page.LoadControl(KIND_LABEL, n));
        else if (t[i - 1] == "U") QVERIFY(c.page.UnloadLiveControl(c.page.ArrayElement(KIND_LABEL, n)));
        else delete c.page.ArrayElement(KIND_LABEL, n);
    }
    // After the steps, two rules are checked on top of the number: the index given is empty, and
    // the one just below it is taken, so it really is the lowest free index above a filled run.
    QCOMPARE(c.page.GetCtrlEmptyNo(KIND_LABEL), free);
    // The index given is free, and the one below it taken.
    QCOMPARE(c.page.ArrayElement(KIND_LABEL, free), nullptr);
    if (free > 1) QVERIFY(c.page.ArrayElement(KIND_LABEL, free - 1));
}

// Page keys and canvas indexes are numbered apart. After Label_2's control is removed the canvas
// reuses index 2, while the page key counts on to Label_4. The attached control also becomes the
// current one.
void tst_page_canvas::pageKeysAndCanvasIndexesDiffer() {
    Canvas c(true);
    QList<CtrlRef> labels;
    for (int i = 0; i < 3; ++i) labels << c.Attach(KIND_LABEL);
    QVERIFY(labels[2] && labels[2]->m_objCtrl);
    QCOMPARE(AsLiveControl(labels[2]->m_objCtrl)->Index(), 3);
    QCOMPARE(labels[2]->m_strKey, QStringLiteral("Label_3"));
    // GetCurrentCtrlCls finds the model of a live widget; here it must return the second model
    // object itself.
    QCOMPARE(c.model->GetCurrentCtrlCls(labels[1]->m_objCtrl), labels[1]);

    QVERIFY(c.model->RemoveControl(labels[1]->m_objCtrl));
    CtrlRef next = c.Attach(KIND_LABEL);
    QCOMPARE(AsLiveControl(next->m_objCtrl)->Index(), 2);
    QCOMPARE(next->m_strKey, QStringLiteral("Label_4"));
    QCOMPARE(c.page.GetCurrentControl(), next->m_objCtrl.data());
    QCOMPARE(c.model->GetCurrentCtrlCls(next->m_objCtrl), next);
}

// The page finds the model of a live control however the two were paired since it
// last looked.
void tst_page_canvas::modelOfControlFollowsChanges() {
    Canvas c(true);
    QList<CtrlRef> m;
    for (int i = 0; i < 4; ++i) m << c.Attach(KIND_LABEL);
    for (const CtrlRef& x : m) QCOMPARE(c.model->GetCurrentCtrlCls(x->m_objCtrl), x);
    // Paired anew behind the collection's back.
    QPointer<QWidget> w0 = m[0]->m_objCtrl, w2 = m[2]->m_objCtrl;
    m[0]->m_objCtrl = w2;
    m[2]->m_objCtrl = w0;
    QCOMPARE(c.model->GetCurrentCtrlCls(w0), m[2]);
    QCOMPARE(c.model->GetCurrentCtrlCls(w2), m[0]);
    // Removed, and its index taken by a newcomer.
    QWidget* w1 = m[1]->m_objCtrl;
    // RemoveControl takes the widget, not the model; the index it frees, 2, is taken by the
    // newcomer.
    QVERIFY(c.model->RemoveControl(w1));
    const CtrlRef next = c.Attach(KIND_LABEL);
    QCOMPARE(AsLiveControl(next->m_objCtrl)->Index(), 2);
    QCOMPARE(c.model->GetCurrentCtrlCls(next->m_objCtrl), next);
    // No model: a control loaded by hand, and the template.
    QWidget* stray = c.page.LoadControl(KIND_LABEL, c.page.GetCtrlEmptyNo(KIND_LABEL));
    QVERIFY(stray);
    QCOMPARE(c.model->GetCurrentCtrlCls(stray), nullptr);
    QCOMPARE(c.model->GetCurrentCtrlCls(c.page.ArrayElement(KIND_LABEL, 0)), nullptr);
    QCOMPARE(c.model->GetCurrentCtrlCls(m[3]->m_objCtrl), m[3]);
}

// Kinds 17 and -1 are refused, and GetCtrlEmptyNo answers 0 for them. A refused load also clears
// the current control, as the comparison right after it shows. Index 0 holds the template and
// index 1 is taken, so loads there are refused and slot 1 keeps the first label. The template
// cannot be unloaded either.
void tst_page_canvas::loadRefusesBadKindsAndTakenIndexes() {
    Canvas c(true);
    QWidget* first = c.Load(KIND_LABEL);
    QVERIFY(first);
    QCOMPARE(c.page.GetCurrentControl(), first);
    QCOMPARE(c.page.LoadControl(17, 1), nullptr);
    QCOMPARE(c.page.GetCurrentControl(), nullptr);
    QCOMPARE(c.page.LoadControl(-1, 1), nullptr);
    QCOMPARE(c.page.GetCtrlEmptyNo(17), 0);
    QCOMPARE(c.page.GetCtrlEmptyNo(-1), 0);
    // The template and a control in use keep their places.
    QCOMPARE(c.page.LoadControl(KIND_LABEL, 0), nullptr);
    QCOMPARE(c.page.LoadControl(KIND_LABEL, 1), nullptr);
    QCOMPARE(c.page.ArrayElement(KIND_LABEL, 1), first);
    QVERIFY(!c.page.UnloadLiveControl(c.page.ArrayElement(KIND_LABEL, 0)));
}

void tst_page_canvas::kindOfEveryLiveControl_data() {
    QTest::addColumn<int>("kind");
    // One row per kind from 0 to KIND_COUNT - 1, each named after the kind's array name.
    for (int k = 0; k < KIND_COUNT; ++k) QTest::newRow(qPrintable(ArrayNameOfKind(k))) << k;
}

// For each kind that can be built, detection, array name and look-up by handle must all lead back
// to the control just loaded. Kinds that are not built are skipped, not failed.
void tst_page_canvas::kindOfEveryLiveControl() {
    QFETCH(int, kind);
    Canvas c(true);
    QWidget* w = c.Load(kind);
    if (!w) QSKIP("live control of this kind not built");
    QCOMPARE(c.page.GetClsTypeFromControl(w), kind);
    QCOMPARE(AsLiveControl(w)->ArrayName(), ArrayNameOfKind(kind));
    QCOMPARE(c.page.GetControlFromHwnd(HwndOf(w)), w);
}

// Null gives -1, a widget that is no live control gives 0, and OddCheck gives 0 despite claiming
// KIND_CHECK. Real check boxes and toggles are compared to the fixed numbers 3 and 12, not to the
// kind constants.
void tst_page_canvas::kindOfOddControls() {
    Canvas c(true);
    QCOMPARE(c.page.GetClsTypeFromControl(nullptr), -1);
    QWidget plain;
    QCOMPARE(c.page.GetClsTypeFromControl(&plain), 0);
    OddCheck odd(nullptr);
    QCOMPARE(c.page.GetClsTypeFromControl(&odd), 0);
    QWidget* check = c.Load(KIND_CHECK);
    QWidget* toggle = c.Load(KIND_TOGGLE);
    if (!check || !toggle) QSKIP("check box not built");
    QCOMPARE(c.page.GetClsTypeFromControl(check), 3);
    QCOMPARE(c.page.GetClsTypeFromControl(toggle), 12);
}

// Look-up by handle answers only for live array elements. The surface, the eight handle boxes, the
// template, handle 0 and the page's own m_lHwnd all give null.
void tst_page_canvas::controlFromHwndNeverSurfaceHandleOrTemplate() {
    Canvas c(true);
    QWidget* label = c.Load(KIND_LABEL);
    QVERIFY(label);
    QCOMPARE(c.page.GetControlFromHwnd(HwndOf(c.page.Surface())), nullptr);
    for (int i = 0; i < 8; ++i) {
        QVERIFY(c.page.HandleBox(i));
        QCOMPARE(c.page.GetControlFromHwnd(HwndOf(c.page.HandleBox(i))), nullptr);
    }
    QCOMPARE(c.page.GetControlFromHwnd(HwndOf(c.page.ArrayElement(KIND_LABEL, 0))), nullptr);
    QCOMPARE(c.page.GetControlFromHwnd(0), nullptr);
    QCOMPARE(c.page.GetControlFromHwnd(c.page.m_lHwnd), nullptr);
    QCOMPARE(c.page.GetControlFromHwnd(HwndOf(label)), label);
    // The text box's widget is itself a QTextEdit, so its viewport is a child window inside the
    // control; that child must not count as a control.
    if (QWidget* text = c.Load(KIND_TEXT)) {
        // Inner windows of a live control are not controls of the canvas.
        auto* edit = qobject_cast<QTextEdit*>(text);
        QVERIFY(edit);
        QCOMPARE(c.page.GetControlFromHwnd(HwndOf(edit->viewport())), nullptr);
    }
}

// The surface is always first in the list. Handle boxes and hidden templates are listed next to
// the live controls, so anyone going through the list must skip them.
void tst_page_canvas::controlsListSurfaceHandlesTemplatesAndLive() {
    Canvas c(true);
    QWidget* label = c.Load(KIND_LABEL);
    const QList<QWidget*> all = c.page.GetControls();
    QCOMPARE(all.value(0), c.page.Surface());
    QVERIFY(all.contains(label));
    QVERIFY(all.contains(c.page.HandleBox(7)));
    QVERIFY(all.contains(c.page.ArrayElement(KIND_LABEL, 0)));
    QVERIFY(c.page.ArrayElement(KIND_LABEL, 0)->isHidden());
}

// A page costs only what it shows: a kind's template comes with its first control
// (or when asked for), not with the canvas.
void tst_page_canvas::templatesMadeOnFirstUse() {
    // The counter treats every live control with index 0 in GetControls as a template.
    Canvas c(true);
    auto templates = [&] {
        int n = 0;
        for (QWidget* w : c.page.GetControls())
            if (ILiveControl* lc = AsLiveControl(w); lc && lc->Index() == 0) ++n;
        return n;
    };
    // A fresh canvas lists no template at all.
    QCOMPARE(templates(), 0);
    QWidget* label = c.Load(KIND_LABEL);
    QVERIFY(label);
    QCOMPARE(templates(), 1);
    QWidget* tpl = c.page.ArrayElement(KIND_LABEL, 0);
    QVERIFY(tpl && tpl != label && tpl->isHidden());
    // Asking for the template again returns the same widget, not a new one.
    QCOMPARE(c.page.ArrayElement(KIND_LABEL, 0), tpl);
    c.Load(KIND_LABEL);
    QCOMPARE(templates(), 1);
    // Asking for index 0 of a kind with no control yet builds that kind's template on demand.
    QWidget* chart = c.page.ArrayElement(KIND_CHART, 0);
    if (!chart) QSKIP("chart not built");
    QCOMPARE(templates(), 2);
    QCOMPARE(c.page.GetClsTypeFromControl(chart), int(KIND_CHART));
}

// Widths and heights of the page are in twips; canvas sizes are in pixels. The shown flags are the
// bar state going in; the needed flags are the expected answer. 11800 fits with the vertical bar's
// room given back, but 11700 does not. So that room lies between 200 and 299 twips. The last row
// expects no bars for a 0 x 0 canvas.
void tst_page_canvas::scrollBarsNeeded_data() {
    QTest::addColumn<int>("ctlWidth");
    QTest::addColumn<int>("ctlHeight");
    QTest::addColumn<int>("canvasWd");
    QTest::addColumn<int>("canvasHt");
    QTest::addColumn<bool>("vShown");
    QTest::addColumn<bool>("hShown");
    QTest::addColumn<bool>("vNeeded");
    QTest::addColumn<bool>("hNeeded");
    // 800 x 600 pixels = 12000 x 9000 twips.
    QTest::newRow("fits with the vertical bar shown") << 12100 << 9100 << 800 << 600 << true << false << false << false;
    QTest::newRow("fits, no bars") << 12100 << 9100 << 800 << 600 << false << false << false << false;
    QTest::newRow("exact fit") << 12000 << 9000 << 800 << 600 << false << false << false << false;
    QTest::newRow("one twip too narrow") << 11999 << 9000 << 800 << 600 << false << false << false << true;
    QTest::newRow("too narrow, but the vertical bar's room comes back")
        << 11800 << 9000 << 800 << 600 << true << false << false << false;
    QTest::newRow("too narrow even with the bar's room") << 11700 << 9000 << 800 << 600 << true << false << false << true;
    QTest::newRow("too low, horizontal bar's room comes back")
        << 12000 << 8800 << 800 << 600 << false << true << false << false;
    QTest::newRow("both too small") << 6000 << 4000 << 800 << 600 << false << false << true << true;
    QTest::newRow("empty canvas") << 100 << 100 << 0 << 0 << false << false << false << false;
}

// A bare page, not shown, is enough: the check works only on the sizes. v and h carry the shown
// state in and the needed state out.
void tst_page_canvas::scrollBarsNeeded() {
    if (!FifteenTwipsPerPixel()) QSKIP("needs 15 twips per pixel");
    QFETCH(int, ctlWidth);
    QFETCH(int, ctlHeight);
    QFETCH(int, canvasWd);
    QFETCH(int, canvasHt);
    QFETCH(bool, vShown);
    QFETCH(bool, hShown);
    QFETCH(bool, vNeeded);
    QFETCH(bool, hNeeded);
    uctlPage page;
    page.SetTwipsSize(ctlWidth, ctlHeight);
    QCOMPARE(page.TwipsWidth(), ctlWidth);
    bool v = vShown, h = hShown;
    page.GetStatePicCanvas(canvasWd, canvasHt, v, h);
    QCOMPARE(v, vNeeded);
    QCOMPARE(h, hNeeded);
}

// A pixel resize replaces the twips size set before, so 12100 x 9100 becomes the twips of 100 x 50
// pixels. A canvas one pixel wider then needs a horizontal bar; with equal heights no vertical bar
// is needed.
void tst_page_canvas::twipsSizeFollowsPixelResize() {
    uctlPage page;
    page.SetTwipsSize(12100, 9100);
    QCOMPARE(page.TwipsWidth(), 12100);
    QCOMPARE(page.TwipsHeight(), 9100);
    page.resize(100, 50);
    QCOMPARE(page.TwipsWidth(), PixelsToTwipsX(100));
    QCOMPARE(page.TwipsHeight(), PixelsToTwipsY(50));
    bool v = false, h = false;
    page.GetStatePicCanvas(101, 50, v, h);
    QVERIFY(h);
    QVERIFY(!v);
}

// Canvas sizes are in pixels; left, top and the scroll positions are in twips. When the canvas is
// wider, its excess is split: 840 px is 12600 twips, 600 more than 12000, so the surface moves 300
// to the left and the scroll value is 300. A page larger than its canvas centres it: (13000 -
// 12000) / 2 = 500.
void tst_page_canvas::centring_data() {
    QTest::addColumn<int>("ctlWidth");
    QTest::addColumn<int>("ctlHeight");
    QTest::addColumn<int>("canvasWd");
    QTest::addColumn<int>("canvasHt");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("hPos");
    QTest::addColumn<int>("vPos");
    // Out-arguments start at -7 so that "left unchanged" shows.
    QTest::newRow("wider by 600 twips") << 12000 << 9000 << 840 << 600 << false << -300 << 0 << 300 << 0;
    QTest::newRow("higher by 600 twips") << 12000 << 9000 << 800 << 640 << false << 0 << -300 << 0 << 300;
    QTest::newRow("smaller: centred, no scrolling") << 13000 << 10000 << 800 << 600 << false << 500 << 500 << 0 << 0;
    // 12001 / 2 = 6000.5 rounds to the even 6000.
    QTest::newRow("halves round to even") << 12001 << 9003 << 800 << 600 << false << 0 << 2 << 0 << 0;
    // Reset puts the surface at 0, 0 and leaves the out-arguments untouched at -7.
    QTest::newRow("reset") << 12000 << 9000 << 840 << 640 << true << 0 << 0 << -7 << -7;
}

// Both scroll bars are set to 450 first. The expected 300 or 0 then shows that centring replaces
// the old positions rather than keeping them. The canvas is sized in twips by the same 15 per
// pixel as the table.
void tst_page_canvas::centring() {
    if (!FifteenTwipsPerPixel()) QSKIP("needs 15 twips per pixel");
    QFETCH(int, ctlWidth);
    QFETCH(int, ctlHeight);
    QFETCH(int, canvasWd);
    QFETCH(int, canvasHt);
    QFETCH(bool, reset);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, hPos);
    QFETCH(int, vPos);
    uctlPage page;
    page.SetTwipsSize(ctlWidth, ctlHeight);
    page.SetCanvasSize(canvasWd * 15, canvasHt * 15);
    page.ChangeHScrollBar(450);
    page.ChangeVScrollBar(450);
    qint32 v = -7, h = -7;
    page.SetCenterPicCanvas(canvasWd, canvasHt, v, h, reset);
    QCOMPARE(page.SurfaceLeft(), left);
    QCOMPARE(page.SurfaceTop(), top);
    QCOMPARE(h, hPos);
    QCOMPARE(v, vPos);
    // The surface widget itself must sit at the twips position given, converted to pixels, and
    // keep the canvas's pixel size.
    QCOMPARE(page.Surface()->pos(), PixelOfTwips(left, top));
    QCOMPARE(page.Surface()->size(), QSize(canvasWd, canvasHt));
}

// Both bars start at 300, so the surface starts at -300, -300. A positive value moves that edge to
// minus the value, zero brings it back to 0, and a negative value is ignored. The other axis stays
// at -300 throughout.
void tst_page_canvas::scrolling_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("edge");
    QTest::newRow("h positive") << false << 600 << -600;
    QTest::newRow("h zero goes back") << false << 0 << 0;
    QTest::newRow("h negative stays") << false << -5 << -300;
    QTest::newRow("v positive") << true << 600 << -600;
    QTest::newRow("v zero goes back") << true << 0 << 0;
    QTest::newRow("v negative stays") << true << -5 << -300;
}

// The page of 6000 x 6000 twips is smaller than the canvas of 12000 x 9000 on both axes, so both
// axes can be scrolled.
void tst_page_canvas::scrolling() {
    QFETCH(bool, vertical);
    QFETCH(int, value);
    QFETCH(int, edge);
    uctlPage page;
    page.SetTwipsSize(6000, 6000);
    page.SetCanvasSize(12000, 9000);
    page.ChangeHScrollBar(300);
    page.ChangeVScrollBar(300);
    if (vertical) page.ChangeVScrollBar(value);
    else page.ChangeHScrollBar(value);
    QCOMPARE(vertical ? page.SurfaceTop() : page.SurfaceLeft(), edge);
    QCOMPARE(vertical ? page.SurfaceLeft() : page.SurfaceTop(), -300);
    QCOMPARE(page.Surface()->pos(), PixelOfTwips(page.SurfaceLeft(), page.SurfaceTop()));
}

// The probe at gx, gy / 2 lies on the first vertical grid line and between horizontal ones; at 15
// twips per pixel gx is 8 pixels. The grid is asked for while still in run mode, and only design
// mode may draw it.
void tst_page_canvas::gridOnlyInDesignMode() {
    Canvas c(false);
    QVERIFY(c.Exposed());
    c.shell.m_bShowGrid = true;
    c.page.SetPropertyValue("BackColor", 0x00FFFFFF); // white page
    QPalette pal = c.page.Surface()->palette();
    // The grid's colour number is resolved against the surface palette. It must differ from white,
    // or the checks below could not tell grid from page.
    const QColor grid = ColorFromNumber(static_cast<qint32>(0x8000000B), &pal);
    QVERIFY(grid != Qt::white);
    const int gx = TwipsToPixelsX(120), gy = TwipsToPixelsY(120);
    auto pixel = [&](int x, int y) { return c.page.Surface()->grab().toImage().pixelColor(x, y); };

    c.page.RefreshCanvas();
    QCOMPARE(pixel(gx, gy / 2).rgb(), QColor(Qt::white).rgb());

    c.page.m_bMode = true;
    c.page.RefreshCanvas();
    QCOMPARE(pixel(gx, gy / 2).rgb(), grid.rgb()); // vertical line
    QCOMPARE(pixel(gx / 2, gy).rgb(), grid.rgb()); // horizontal line
    QCOMPARE(pixel(gx / 2, gy / 2).rgb(), QColor(Qt::white).rgb());
    // The grid is the persistent background: it stays under a control and after
    // the surface was painted again.
    QWidget* label = c.Load(KIND_LABEL, 6000, 6000, 500, 300);
    QVERIFY(label);
    c.page.AllRefresh();
    QCOMPARE(pixel(3 * gx, gy / 2).rgb(), grid.rgb());

    c.shell.m_bShowGrid = false;
    c.page.RefreshCanvas();
    QCOMPARE(pixel(gx, gy / 2).rgb(), QColor(Qt::white).rgb());
}

void tst_page_canvas::gridIsSeenOnPageColours_data() {
    QTest::addColumn<qint32>("backColor");
    // The first three rows use colour numbers resolved from the system palette, the last two plain
    // RGB numbers.
    QTest::newRow("default page colour") << static_cast<qint32>(0x8000000F);
    QTest::newRow("window background") << static_cast<qint32>(0x80000005);
    QTest::newRow("menu") << static_cast<qint32>(0x80000004);
    QTest::newRow("white") << qint32(0x00FFFFFF);
    QTest::newRow("black") << qint32(0);
}

// The same pixel is grabbed with the grid off and on. Between the lines the pixel must equal the
// plain page. On a line the summed channel difference must reach 60, whatever colour the page has.
void tst_page_canvas::gridIsSeenOnPageColours() {
    QFETCH(qint32, backColor);
    Canvas c(false);
    QVERIFY(c.Exposed());
    c.page.m_bMode = true;
    c.page.SetPropertyValue("BackColor", backColor);
    const int gx = TwipsToPixelsX(120), gy = TwipsToPixelsY(120);
    auto pixel = [&](int x, int y) { return c.page.Surface()->grab().toImage().pixelColor(x, y); };
    c.shell.m_bShowGrid = false;
    c.page.RefreshCanvas();
    const QColor plain = pixel(gx, gy / 2);
    c.shell.m_bShowGrid = true;
    c.page.RefreshCanvas();
    const QColor line = pixel(gx, gy / 2);
    QCOMPARE(pixel(gx / 2, gy / 2), plain);
    // Seen, not merely different: a sum of channel differences a user can make out.
    const int difference = std::abs(line.red() - plain.red()) + std::abs(line.green() - plain.green()) +
                           std::abs(line.blue() - plain.blue());
    QVERIFY2(difference >= 60, qPrintable(QStringLiteral("grid %1 on page %2").arg(line.name(), plain.name())));
}

// Red is read from the low byte of the number: 0x000000FF gives 255, 0, 0. Property names are
// matched exactly, so a lower-case name changes nothing and does not throw. A string in &H form is
// read as hex, 0xFF0000, which is blue. A word throws clsError and leaves the colour as it was.
void tst_page_canvas::backColorOfSurface() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    auto pixel = [&] { return c.page.Surface()->grab().toImage().pixelColor(5, 5); };
    c.page.SetPropertyValue("BackColor", 0x000000FF); // red is the low byte
    QCOMPARE(pixel(), QColor(255, 0, 0));
    c.page.SetPropertyValue("backcolor", 0x00FF0000); // names are exact
    QCOMPARE(pixel(), QColor(255, 0, 0));
    c.page.SetPropertyValue("BackColor", QStringLiteral("&HFF0000"));
    QCOMPARE(pixel(), QColor(0, 0, 255));
    QVERIFY_THROWS_EXCEPTION(clsError, c.page.SetPropertyValue("BackColor", QStringLiteral("blue")));
    QCOMPARE(pixel(), QColor(0, 0, 255));
}

// The label spans 1500, 1200 to 4500, 2700 twips. Boxes are numbered clockwise from the top-left
// corner: 0 top-left, 2 top-right, 4 bottom-right, 6 bottom-left, with the odd ones on edge
// middles. Each box is 8 x 8 pixels, so its centre is its top-left plus 4. One pixel of tolerance
// allows for rounding the half pixels.
void tst_page_canvas::handlesAroundCurrentControl() {
    Canvas c(true);
    QWidget* label = c.Load(KIND_LABEL, 1500, 1200, 3000, 1500);
    QVERIFY(label);
    c.page.HandlesTypeByLocked(true);
    c.page.ShowHandles(true);
    const QRect r = label->geometry();
    // Each box is centred 2.5 pixels outside its corner or edge middle.
    const QPointF expected[8] = {{r.left() - 2.5, r.top() - 2.5},
                                 {r.left() + r.width() / 2.0, r.top() - 2.5},
                                 {r.left() + r.width() + 2.5, r.top() - 2.5},
                                 {r.left() + r.width() + 2.5, r.top() + r.height() / 2.0},
                                 {r.left() + r.width() + 2.5, r.top() + r.height() + 2.5},
                                 {r.left() + r.width() / 2.0, r.top() + r.height() + 2.5},
                                 {r.left() - 2.5, r.top() + r.height() + 2.5},
                                 {r.left() - 2.5, r.top() + r.height() / 2.0}};
    for (int i = 0; i < 8; ++i) {
        QWidget* h = c.page.HandleBox(i);
        QVERIFY(h->isVisible());
        QCOMPARE(h->size(), QSize(8, 8));
        const QPointF centre = QPointF(h->geometry().topLeft()) + QPointF(4, 4);
        QVERIFY2(qAbs(centre.x() - expected[i].x()) <= 1 && qAbs(centre.y() - expected[i].y()) <= 1,
                 qPrintable(QString("handle %1 at %2,%3").arg(i).arg(centre.x()).arg(centre.y())));
        // HandlesTypeByLocked(true) paints the boxes white; false turns them black.
        QCOMPARE(h->palette().color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(c.page.GetControls().indexOf(h) >= 0, true);
    }
    // The cursor follows the box's place: the top-right corner resizes diagonally, the left edge
    // middle horizontally.
    QCOMPARE(c.page.HandleBox(2)->cursor().shape(), Qt::SizeBDiagCursor);
    QCOMPARE(c.page.HandleBox(7)->cursor().shape(), Qt::SizeHorCursor);
    c.page.HandlesTypeByLocked(false);
    QCOMPARE(c.page.HandleBox(0)->palette().color(QPalette::Window), QColor(Qt::black));
    c.page.ShowHandles(false);
    QVERIFY(!c.page.HandleBox(0)->isVisible());
    QCOMPARE(c.page.GetCurrentControl(), label); // hiding does not deselect
}

// In design mode a press on a button is taken by the canvas. The button emits no clicked signal
// and the page raises no command event, but the button becomes current with its handles shown. The
// shell is told to refresh, and the toolbar shows position and size in twips. Before the press the
// label is current, since it was loaded last.
void tst_page_canvas::designPressSelectsAndSwallows() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    QWidget* button = c.Load(KIND_BUTTON, 600, 600, 1500, 600);
    QWidget* label = c.Load(KIND_LABEL, 3000, 600, 1500, 600);
    if (!button) QSKIP("command button not built");
    QSignalSpy clicked(qobject_cast<QAbstractButton*>(button), &QAbstractButton::clicked);
    QSignalSpy pageClick(&c.page, &uctlPage::CommandClick);
    QSignalSpy pageDown(&c.page, &uctlPage::CommandMouseDown);
    QCOMPARE(c.page.GetCurrentControl(), label);

    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(pageClick.count(), 0);
    QCOMPARE(pageDown.count(), 0);
    QCOMPARE(c.page.GetCurrentControl(), button);
    QVERIFY(c.page.HandleBox(0)->isVisible());
    QVERIFY(c.shell.m_iRefreshes >= 1);
    QCOMPARE(c.shell.m_infos.value(c.shell.m_infos.size() - 1), QStringLiteral("Pos : 600,600   Size : 1500x600"));

    // A text box takes neither the press nor the focus.
    if (QWidget* text = c.Load(KIND_TEXT, 600, 3000, 3000, 900)) {
        auto* edit = qobject_cast<QTextEdit*>(text);
        QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(c.page.GetCurrentControl(), text);
        c.page.activateWindow();
        edit->setFocus();
        QTRY_VERIFY(!edit->hasFocus());
    }
}

// 6000, 6000 twips lies on no control, so the press hits the bare surface. It deselects, hides the
// handles, refreshes once and clears the toolbar text with an empty string. A second press with
// nothing selected refreshes again. With a kind chosen the press only starts drawing. A press in
// run mode leaves the count at 2.
void tst_page_canvas::designPressOnSurfaceDeselects() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    QWidget* label = c.Load(KIND_LABEL, 600, 600, 1500, 600);
    QVERIFY(label);
    c.page.ShowHandles(true);
    const QPoint empty = PixelOfTwips(6000, 6000);
    QTest::mouseClick(c.page.Surface(), Qt::LeftButton, {}, empty);
    QCOMPARE(c.page.GetCurrentControl(), nullptr);
    QVERIFY(!c.page.HandleBox(0)->isVisible());
    QCOMPARE(c.shell.m_iRefreshes, 1);
    QCOMPARE(c.shell.m_infos, QStringList{QString()});
    // Without a current control and with the pointer chosen: refresh and clear again.
    QTest::mouseClick(c.page.Surface(), Qt::LeftButton, {}, empty);
    QCOMPARE(c.shell.m_iRefreshes, 2);
    // With a kind chosen the press starts drawing and does nothing else.
    c.shell.m_lTool = KIND_LABEL;
    QTest::mouseClick(c.page.Surface(), Qt::LeftButton, {}, empty);
    QCOMPARE(c.shell.m_iRefreshes, 2);
    // Other buttons are ignored, and run mode ignores presses on the surface.
    c.page.m_bMode = false;
    c.shell.m_lTool = -1;
    QTest::mouseClick(c.page.Surface(), Qt::LeftButton, {}, empty);
    QCOMPARE(c.shell.m_iRefreshes, 2);
}

// In design mode every key goes to the canvas, even one sent straight to the text box. The text
// stays abc, each key is reported as KeyDown with its code, and TextKeyDown is never raised. The
// first argument is the key code (46 for Delete, 88 for X) and the second the shift state.
void tst_page_canvas::designKeysGoToCanvas() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    QWidget* text = c.Load(KIND_TEXT, 600, 600, 3000, 900);
    if (!text) QSKIP("text box not built");
    auto* edit = qobject_cast<QTextEdit*>(text);
    AsLiveControl(text)->SetProp("Text", QStringLiteral("abc"));
    QSignalSpy keyDown(&c.page, &uctlPage::KeyDown);
    QSignalSpy textKey(&c.page, &uctlPage::TextKeyDown);
    // Even a key sent straight to the text box is the canvas's.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_X);
    QCOMPARE(edit->toPlainText(), QStringLiteral("abc"));
    QCOMPARE(keyDown.count(), 2);
    QCOMPARE(keyDown[0][0].value<qint16>(), qint16(46));
    QCOMPARE(keyDown[1][0].value<qint16>(), qint16(88));
    QCOMPARE(textKey.count(), 0);
    // Keys on the canvas itself, with the shift state (the Shift key itself
    // comes first).
    QTest::keyClick(&c.page, Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(keyDown.count(), 4);
    QCOMPARE(keyDown[2][0].value<qint16>(), qint16(16));
    QCOMPARE(keyDown[3][0].value<qint16>(), qint16(37));
    QCOMPARE(keyDown[3][1].value<qint16>(), qint16(1));
}

// After EnterRun a Ctrl-click raises one MouseDown, one MouseUp and one Click, each carrying the
// button widget. MouseDown's arguments are button 1 for left, shift 2 for Control, then x and y in
// twips as floats. At 15 twips per pixel the point 10, 20 becomes 150, 300. When the click is over
// the page no longer counts the mouse as held.
void tst_page_canvas::runClickRaisesCommandEvents() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    QWidget* button = c.Load(KIND_BUTTON, 600, 600, 1500, 600);
    if (!button) QSKIP("command button not built");
    c.EnterRun();
    QSignalSpy down(&c.page, &uctlPage::CommandMouseDown);
    QSignalSpy up(&c.page, &uctlPage::CommandMouseUp);
    QSignalSpy click(&c.page, &uctlPage::CommandClick);
    QTest::mouseClick(button, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 20));
    QCOMPARE(click.count(), 1);
    QCOMPARE(click[0][0].value<QWidget*>(), button);
    QCOMPARE(down.count(), 1);
    QCOMPARE(up.count(), 1);
    QCOMPARE(down[0][0].value<QWidget*>(), button);
    QCOMPARE(down[0][1].value<qint16>(), qint16(1));
    QCOMPARE(down[0][2].value<qint16>(), qint16(2));
    QCOMPARE(down[0][3].value<float>(), float(10 * TwipsPerPixelX()));
    QCOMPARE(down[0][4].value<float>(), float(20 * TwipsPerPixelY()));
    QVERIFY(!c.page.MouseState());

    // Back in design mode the same click is swallowed again.
    c.page.m_bMode = true;
    c.page.ReleaseMessageHook();
    c.page.ReentrySubClass();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 20));
    QCOMPARE(click.count(), 1);
}

// A press with no release leaves the button down, and the page remembers its handle as the held
// command. ReleaseHeldCommand lets go of it, clears the state and the handle, and raises a single
// MouseUp. It must raise no Click and no clicked signal.
void tst_page_canvas::heldCommandButtonIsReleased() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    QWidget* button = c.Load(KIND_BUTTON, 600, 600, 1500, 600);
    if (!button) QSKIP("command button not built");
    c.EnterRun();
    QSignalSpy up(&c.page, &uctlPage::CommandMouseUp);
    QSignalSpy click(&c.page, &uctlPage::CommandClick);
    QSignalSpy buttonClicked(qobject_cast<QAbstractButton*>(button), &QAbstractButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(c.page.MouseState());
    QCOMPARE(c.page.CommandHandle(), HwndOf(button));
    QVERIFY(qobject_cast<QAbstractButton*>(button)->isDown());
    c.page.ReleaseHeldCommand();
    QVERIFY(!c.page.MouseState());
    QCOMPARE(c.page.CommandHandle(), 0);
    QCOMPARE(up.count(), 1);
    QVERIFY(!qobject_cast<QAbstractButton*>(button)->isDown());
    // Letting go of a held button is no click: a click may switch the page.
    QCOMPARE(click.count(), 0);
    QCOMPARE(buttonClicked.count(), 0);
}

// In run mode only user actions are reported. Values set by code raise nothing. triggerAction
// counts as a user action; setValue does not, and neither does a step at the maximum, which
// changes nothing. Clicks on the check box and the toggle raise their own event each, without
// raising the other. Typing into the focused text box raises TextChange once.
void tst_page_canvas::runUserChangesOnly() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    QWidget* slider = c.Load(KIND_SLIDER, 600, 600, 3000, 600);
    QWidget* hscroll = c.Load(KIND_HSCROLL, 600, 1500, 3000, 300);
    QWidget* check = c.Load(KIND_CHECK, 600, 2100, 1500, 300);
    QWidget* toggle = c.Load(KIND_TOGGLE, 600, 2700, 1500, 450);
    QWidget* text = c.Load(KIND_TEXT, 600, 3600, 3000, 900);
    if (!slider || !hscroll || !check || !toggle || !text) QSKIP("live controls not built");
    c.EnterRun();
    QSignalSpy sliderChange(&c.page, &uctlPage::SliderChange);
    QSignalSpy hChange(&c.page, &uctlPage::HScrollChange);
    QSignalSpy checkClick(&c.page, &uctlPage::CheckClick);
    QSignalSpy toggleClick(&c.page, &uctlPage::ToggleClick);
    QSignalSpy textChange(&c.page, &uctlPage::TextChange);

    // Values set by code (the run cycle) are no user action.
    AsLiveControl(slider)->SetProp("Value", 3);
    AsLiveControl(hscroll)->SetProp("Value", 3);
    AsLiveControl(check)->SetProp("Value", 1);
    AsLiveControl(toggle)->SetProp("Value", 1);
    AsLiveControl(text)->SetProp("Text", QStringLiteral("set"));
    QCOMPARE(sliderChange.count() + hChange.count() + checkClick.count() + toggleClick.count() + textChange.count(),
             0);

    auto* sl = qobject_cast<QAbstractSlider*>(slider);
    sl->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(sliderChange.count(), 1);
    QCOMPARE(sliderChange[0][0].value<QWidget*>(), slider);
    sl->setValue(sl->maximum());
    sl->triggerAction(QAbstractSlider::SliderSingleStepAdd); // at the end: no change
    sl->setValue(0);
    QCOMPARE(sliderChange.count(), 1);
    qobject_cast<QAbstractSlider*>(hscroll)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(hChange.count(), 1);

    // The click lands 5 pixels from the left at half height, so it falls inside the control's own
    // area.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    QCOMPARE(checkClick.count(), 1);
    QCOMPARE(checkClick[0][0].value<QWidget*>(), check);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(5, toggle->height() / 2));
    QCOMPARE(toggleClick.count(), 1);
    QCOMPARE(toggleClick[0][0].value<QWidget*>(), toggle);
    // The toggle click must not be reported as a check box click as well: CheckClick stays at one.
    QCOMPARE(checkClick.count(), 1);

    auto* edit = qobject_cast<QTextEdit*>(text);
    c.page.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_A);
    QCOMPARE(textChange.count(), 1);
    QCOMPARE(textChange[0][0].value<QWidget*>(), text);
}

// In run mode the page sees each key first, as KeyDown, then the focused control's event follows.
// KeyPress carries 98, the code of the b typed, and comes only for a key that gives a character;
// F5 gives none. The text box ignores F5, yet F5 is still reported once. Releasing Space over the
// button raises only CommandKeyUp, since a release is no KeyDown. The lambdas log 1 when the
// widget is the expected one.
void tst_page_canvas::runKeysPreviewedThenControl() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    QWidget* text = c.Load(KIND_TEXT, 600, 600, 3000, 900);
    QWidget* button = c.Load(KIND_BUTTON, 600, 2000, 1500, 600);
    if (!text || !button) QSKIP("live controls not built");
    c.EnterRun();
    QList<QString> order;
    // Every handler writes to one shared list, so the final comparison checks the order of events
    // across all signals, not just their counts.
    connect(&c.page, &uctlPage::KeyDown, this, [&](qint16 k, qint16 s) { order << QString("KeyDown %1 %2").arg(k).arg(s); });
    connect(&c.page, &uctlPage::KeyPress, this, [&](qint16 a) { order << QString("KeyPress %1").arg(a); });
    connect(&c.page, &uctlPage::TextKeyDown, this, [&](QWidget* w, qint16 k, qint16) {
        order << QString("TextKeyDown %1 %2").arg(w == text).arg(k);
    });
    connect(&c.page, &uctlPage::CommandKeyUp, this, [&](QWidget* w, qint16 k, qint16) {
        order << QString("CommandKeyUp %1 %2").arg(w == button).arg(k);
    });
    auto* edit = qobject_cast<QTextEdit*>(text);
    c.page.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClick(edit, Qt::Key_B);
    QCOMPARE(edit->toPlainText(), QStringLiteral("b"));
    // F5 is left unused by the text box; it is reported once all the same.
    QTest::keyClick(edit, Qt::Key_F5);
    QTest::keyRelease(button, Qt::Key_Space);
    QCOMPARE(order, (QList<QString>{"KeyDown 66 0", "TextKeyDown 1 66", "KeyPress 98", "KeyDown 116 0",
                                    "TextKeyDown 1 116", "CommandKeyUp 1 32"}));
}

// One drag down and right, one up and left, so corners are checked in both orders.
void tst_page_canvas::imageAreaDrag_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("down and right") << QPoint(10, 20) << QPoint(30, 40);
    QTest::newRow("up and left") << QPoint(60, 80) << QPoint(10, 20);
}

// Press and release in run mode store the two corners in press and release order, not normalised.
// Up and left from 60, 80 to 10, 20 keeps 60, 80 first. MouseDown and MouseUp give the button as 1
// and x, y in twips; element 2 is not checked. The red box drawn from these corners is checked on
// the image and again after a hide and show, which forces a fresh paint.
void tst_page_canvas::imageAreaDrag() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    Canvas c(true);
    QVERIFY(c.Exposed());
    auto* img = qobject_cast<uctlImage*>(c.Load(KIND_IMAGE, 300, 300, 1500, 1500));
    if (!img) QSKIP("drawn image not built");
    AsLiveControl(img)->SetProp("BorderStyle", 0);
    c.EnterRun();
    QSignalSpy downs(&c.page, &uctlPage::ImageMouseDown);
    QSignalSpy ups(&c.page, &uctlPage::ImageMouseUp);
    // m_bImageButtonDown is set by the press and cleared by the release.
    QTest::mousePress(img, Qt::LeftButton, {}, from);
    QVERIFY(c.page.m_bImageButtonDown);
    QTest::mouseMove(img, to);
    QTest::mouseRelease(img, Qt::LeftButton, {}, to);
    QVERIFY(!c.page.m_bImageButtonDown);

    QCOMPARE(img->m_tPaintRect, clsRect(from.x(), from.y(), to.x(), to.y()));
    QCOMPARE(c.page.m_cAreaRect.Left(), from.x());
    QCOMPARE(c.page.m_cAreaRect.Bottom(), to.y());
    QCOMPARE(downs.count(), 1);
    QCOMPARE(downs[0][0].value<QWidget*>(), img);
    QCOMPARE(downs[0][1].value<QVariant>().toInt(), 1);
    QCOMPARE(downs[0][3].value<QVariant>().toDouble(), from.x() * TwipsPerPixelX());
    QCOMPARE(downs[0][4].value<QVariant>().toDouble(), from.y() * TwipsPerPixelY());
    QCOMPARE(ups.count(), 1);
    QCOMPARE(ups[0][3].value<QVariant>().toDouble(), to.x() * TwipsPerPixelX());
    QCOMPARE(ups[0][4].value<QVariant>().toDouble(), to.y() * TwipsPerPixelY());

    // The box stays on the image at every repaint: red on its edges, nothing
    // red inside or outside.
    const QRect box(QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())),
                    QPoint(qMax(from.x(), to.x()), qMax(from.y(), to.y())));
    auto redOn = [&](const QImage& shot) {
        int red = 0;
        for (int x = box.left(); x <= box.right(); ++x)
            if (shot.pixelColor(x, box.top()) == QColor(255, 0, 0)) ++red;
        return red;
    };
    const QImage shot = img->grab().toImage();
    // Only a quarter of the top edge needs to be red, which leaves room for dashed or clipped
    // lines. The box centre and a point 3 pixels past the bottom-right corner must not be red.
    QVERIFY(redOn(shot) >= box.width() / 4);
    QVERIFY(shot.pixelColor(box.center()) != QColor(255, 0, 0));
    QVERIFY(shot.pixelColor(box.right() + 3, box.bottom() + 3) != QColor(255, 0, 0));
    img->hide();
    img->show();
    QVERIFY(redOn(img->grab().toImage()) >= box.width() / 4);

    // A right press repaints with the stored box; it changes no corner.
    QTest::mouseClick(img, Qt::RightButton, {}, QPoint(2, 2));
    QCOMPARE(img->m_tPaintRect, clsRect(from.x(), from.y(), to.x(), to.y()));
    QCOMPARE(downs.count(), 2);
    QCOMPARE(downs[1][1].value<QVariant>().toInt(), 2);
}

// The model is paired with the widget by hand, not through Attach. The start and end positions
// given through the model fill both the image's rectangle and the page's area. The red pixels are
// counted along row 40, the bottom edge; at least 10 of the 41 must be red.
void tst_page_canvas::imageAreaFromVariables() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    auto* img = qobject_cast<uctlImage*>(c.Load(KIND_IMAGE, 300, 300, 1500, 1500));
    CtrlRef model = CreateModelOfKind(KIND_IMAGE);
    if (!img || !model) QSKIP("image not built");
    AsLiveControl(img)->SetProp("BorderStyle", 0);
    model->m_objCtrl = img;
    c.EnterRun();
    c.page.ShapeInImageStartPos(model.get(), 10, 20);
    c.page.ShapeInImageEndPos(model.get(), 50, 40);
    QCOMPARE(img->m_tPaintRect, clsRect(10, 20, 50, 40));
    QCOMPARE(c.page.m_cAreaRect, clsRect(10, 20, 50, 40));
    const QImage shot = img->grab().toImage();
    int red = 0;
    for (int x = 10; x <= 50; ++x)
        if (shot.pixelColor(x, 40) == QColor(255, 0, 0)) ++red;
    QVERIFY(red >= 10);
}

// Errors are told apart by number. Null, and a model with no live control, both give 91. A label
// model paired with a label gives 438. The lambda returns 0 when nothing is thrown, so a missing
// error shows as a mismatch. The area rectangle stays empty in all three cases.
void tst_page_canvas::imageAreaNeedsImageModel() {
    Canvas c(true);
    QWidget* label = c.Load(KIND_LABEL);
    CtrlRef model = CreateModelOfKind(KIND_LABEL);
    if (!model) QSKIP("label model not built");
    auto number = [&](clsObject* m) {
        try {
            c.page.ShapeInImageStartPos(m, 1, 2);
        } catch (const clsError& e) {
            return e.Number();
        }
        return 0;
    };
    QCOMPARE(number(nullptr), 91);
    QCOMPARE(number(model.get()), 91); // no live control
    model->m_objCtrl = label;
    QCOMPARE(number(model.get()), 438);
    QCOMPARE(c.page.m_cAreaRect, clsRect());
}

// A second unload of the same widget fails. The gone control leaves look-up, the list and the
// selection. Releasing and re-entering subclassing must cope with its stale handle. The widget is
// destroyed only once the posted deferred deletions run, and after that IsWindow reports its
// handle as gone.
void tst_page_canvas::unloadedControlLeavesCanvas() {
    Canvas c(true);
    QWidget* label = c.Load(KIND_LABEL);
    const qint32 h = HwndOf(label);
    QVERIFY(c.page.UnloadLiveControl(label));
    QVERIFY(!c.page.UnloadLiveControl(label));
    QCOMPARE(c.page.GetControlFromHwnd(h), nullptr);
    QVERIFY(!c.page.GetControls().contains(label));
    QCOMPARE(c.page.GetCurrentControl(), nullptr);
    // Releasing and subclassing again also covers the handle of the gone control.
    c.page.ReleaseSubClass();
    c.page.ReentrySubClass();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!IsWindow(h));
    c.page.ReleaseSubClass();
}

// Element 0 is the one clicked; groups, before, after and modified all follow element order. Group
// names match without regard to case, so A clears a. A toggle without a group is independent.
// Option buttons without a group form a group among themselves but not with grouped ones. The
// clicked option goes from 0 to 1, while a released toggle changes nothing.
void tst_page_canvas::exclusiveGroups_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QList<int>>("before"); // values, the clicked one (0) included
    QTest::addColumn<QList<int>>("after");
    QTest::addColumn<QList<bool>>("modified");
    const int T = KIND_TOGGLE, O = KIND_OPTION;
    QTest::newRow("toggles A and a") << T << QStringList{"A", "a"} << QList<int>{1, 1} << QList<int>{1, 0}
                                     << QList<bool>{true, true};
    QTest::newRow("toggles without groups stay independent")
        << T << QStringList{"", ""} << QList<int>{1, 1} << QList<int>{1, 1} << QList<bool>{false, false};
    QTest::newRow("toggles of other groups") << T << QStringList{"A", "B", "a"} << QList<int>{1, 1, 1}
                                             << QList<int>{1, 1, 0} << QList<bool>{true, false, true};
    QTest::newRow("grouped toggle beside an ungrouped one")
        << T << QStringList{"A", ""} << QList<int>{1, 1} << QList<int>{1, 1} << QList<bool>{true, false};
    QTest::newRow("released toggle clears nothing")
        << T << QStringList{"A", "A"} << QList<int>{0, 1} << QList<int>{0, 1} << QList<bool>{false, false};
    QTest::newRow("options without groups are one group")
        << O << QStringList{"", ""} << QList<int>{0, 1} << QList<int>{1, 0} << QList<bool>{true, true};
    QTest::newRow("options G and g, not the empty one")
        << O << QStringList{"G", "g", ""} << QList<int>{0, 1, 1} << QList<int>{1, 0, 1}
        << QList<bool>{true, true, false};
    QTest::newRow("options of other groups") << O << QStringList{"A", "B"} << QList<int>{0, 1} << QList<int>{1, 1}
                                             << QList<bool>{true, false};
}

// Option values are set as strings and toggle values as numbers, as each kind takes them. Modify
// flags are reset after the values are set, so only ClearOptionGroup's changes are counted. Values
// are read back through CDbl and rounded, so strings and numbers compare alike.
void tst_page_canvas::exclusiveGroups() {
    QFETCH(int, kind);
    QFETCH(QStringList, groups);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    QFETCH(QList<bool>, modified);
    Canvas c(false);
    QList<CtrlRef> models;
    for (const QString& g : groups) {
        models << c.Attach(kind, g);
        // A kind whose model or live control is missing skips the whole row.
        if (!models.last() || !models.last()->m_objCtrl) QSKIP("kind not built");
    }
    auto live = [&](int i) { return AsLiveControl(models[i]->m_objCtrl); };
    auto value = [&](int i) { return qRound(CDbl(live(i)->GetProp("Value"))); };
    for (int i = 0; i < models.size(); ++i) {
        live(i)->SetProp("Value", kind == KIND_OPTION ? QVariant(QString::number(before[i])) : QVariant(before[i]));
        models[i]->ICtrl_LetModifyData(false);
    }
    c.page.ClearOptionGroup(models[0]->m_objCtrl);
    for (int i = 0; i < models.size(); ++i) {
        QCOMPARE(value(i), after[i]);
        QCOMPARE(models[i]->ICtrl_ModifyData(), modified[i]);
    }
}

// Only controls with a model on this canvas take part. A stray option's value stays the empty
// string it was never given, and o1 keeps 1. A check box is in no group, so clearing from it
// changes neither it nor o1, nor marks o1 modified. A control of another canvas and null change
// nothing and throw nothing.
void tst_page_canvas::exclusiveGroupsNeedModels() {
    Canvas c(false);
    CtrlRef o1 = c.Attach(KIND_OPTION);
    CtrlRef check = c.Attach(KIND_CHECK);
    if (!o1 || !o1->m_objCtrl || !check || !check->m_objCtrl) QSKIP("kinds not built");
    // An option button with no model takes no part, and cannot be chosen that way.
    QWidget* stray = c.page.LoadControl(KIND_OPTION, c.page.GetCtrlEmptyNo(KIND_OPTION));
    AsLiveControl(o1->m_objCtrl)->SetProp("Value", "1");
    c.page.ClearOptionGroup(stray);
    QCOMPARE(AsLiveControl(stray)->GetProp("Value").toString(), QString());
    QCOMPARE(AsLiveControl(o1->m_objCtrl)->GetProp("Value").toString(), QStringLiteral("1"));
    // A check box is no member of any group.
    AsLiveControl(check->m_objCtrl)->SetProp("Value", 1);
    c.page.ClearOptionGroup(check->m_objCtrl);
    QCOMPARE(AsLiveControl(check->m_objCtrl)->GetProp("Value").toInt(), 1);
    QCOMPARE(AsLiveControl(o1->m_objCtrl)->GetProp("Value").toString(), QStringLiteral("1"));
    QVERIFY(!o1->ICtrl_ModifyData());
    // A control of another canvas is not this canvas's.
    Canvas other(false);
    CtrlRef foreign = other.Attach(KIND_OPTION);
    c.page.ClearOptionGroup(foreign->m_objCtrl);
    QCOMPARE(AsLiveControl(o1->m_objCtrl)->GetProp("Value").toString(), QStringLiteral("1"));
    c.page.ClearOptionGroup(nullptr);
}

// The two option buttons are moved 600 twips apart so that a click lands on o1 only. In design
// mode the click selects o1 and leaves o2 chosen. In run mode the same click chooses o1, clears
// o2, and marks both models as modified.
void tst_page_canvas::runOptionClickChoosesInGroup() {
    Canvas c(true);
    QVERIFY(c.Exposed());
    CtrlRef o1 = c.Attach(KIND_OPTION);
    CtrlRef o2 = c.Attach(KIND_OPTION);
    if (!o1 || !o1->m_objCtrl) QSKIP("option button not built");
    AsLiveControl(o1->m_objCtrl)->SetProp("Top", 300);
    AsLiveControl(o2->m_objCtrl)->SetProp("Top", 900);
    AsLiveControl(o2->m_objCtrl)->SetProp("Value", "1");
    // In design mode a click only selects.
    QTest::mouseClick(o1->m_objCtrl, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(c.page.GetCurrentControl(), o1->m_objCtrl.data());
    QCOMPARE(AsLiveControl(o2->m_objCtrl)->GetProp("Value").toString(), QStringLiteral("1"));
    c.EnterRun();
    QTest::mouseClick(o1->m_objCtrl, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(AsLiveControl(o1->m_objCtrl)->GetProp("Value").toString(), QStringLiteral("1"));
    QCOMPARE(AsLiveControl(o2->m_objCtrl)->GetProp("Value").toString(), QStringLiteral("0"));
    QVERIFY(o1->ICtrl_ModifyData());
    QVERIFY(o2->ICtrl_ModifyData());
}

// QTEST_MAIN builds the application object, which every widget test here needs before the first
// widget is made.
QTEST_MAIN(tst_page_canvas)
#include "tst_page_canvas.moc"
