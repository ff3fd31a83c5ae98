// The run-time user actions on real canvases, live controls and models, with the
// run cycle writing what they mark: marking models changed, a command button held
// and released within one tick, page switches by PageIndex, image area points in
// pixels, combo and list choices (a press on the empty part of a list), toggle and
// option groups, and the release of a held button when the window is deactivated.
#include "RunFixture.h"
#include "canvas/ctlListBox.h"
#include "canvas/uctlImage.h"
#include "model/clsCtrlImage.h"
#include "model/clsCtrlToggle.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QSignalSpy>
#include <QtTest>

using namespace qv;

namespace {

// The numbers are the kind codes handed to CreateModelOfKind through RunFixture::Add. 6, 7 and 9
// are left out because no test in this file creates those kinds.
enum Kind : qint32 {
    LABEL = 0, TEXT = 1, BUTTON = 2, CHECK = 3, HSCROLL = 4, VSCROLL = 5, IMAGE = 8, SLIDER = 10, COMBO = 11,
    TOGGLE = 12, OPTION = 13, LIST = 14
};

// Each value names a canvas signal that the run actions hear once RunFixture::AddPage has passed
// the canvas to ConnectCanvas. Raising the signal directly tests the actions without real input.
enum Event { TextChange, CommandMouseDown, CommandMouseUp, CheckClick, HScrollChange, VScrollChange, SliderChange };

// Raises the signal as if `ctl` had produced it. The button, shift and point arguments are fixed,
// since the tests that use Emit only check which model ends up marked.
void Emit(uctlPage* canvas, Event e, QWidget* ctl) {
    switch (e) {
    case TextChange: emit canvas->TextChange(ctl); break;
    case CommandMouseDown: emit canvas->CommandMouseDown(ctl, 1, 0, 10, 10); break;
    case CommandMouseUp: emit canvas->CommandMouseUp(ctl, 2, 1, 10, 10); break;
    case CheckClick: emit canvas->CheckClick(ctl); break;
    case HScrollChange: emit canvas->HScrollChange(ctl); break;
    case VScrollChange: emit canvas->VScrollChange(ctl); break;
    case SliderChange: emit canvas->SliderChange(ctl); break;
    }
}

// A toggle that, when marked, makes the actions hear a click on another toggle,
// as a toggle changed by a group would.
class ReenteringToggle : public clsCtrlToggle {
public:
    clsRunActions* pActions = nullptr;
    QPointer<QWidget> other;
    // The base call comes first, so this model is already marked when the nested click arrives.
    // The nested click is sent only when marking (b true), only while pActions is set, and only
    // while the other widget still exists: the QPointer turns null once that widget is destroyed.
    void ICtrl_LetModifyData(bool b) override {
        clsCtrlToggle::ICtrl_LetModifyData(b);
        if (b && pActions && other) pActions->ToggleClick(other);
    }
};

} // namespace

class tst_runactions : public QObject {
    Q_OBJECT
private slots:
    void eventsMarkModels_data();
    void eventsMarkModels();
    void realClicksMarkModels();
    void buttonPressedAndReleasedWithinOneTick_data();
    void buttonPressedAndReleasedWithinOneTick();
    void pageSwitchByButton_data();
    void pageSwitchByButton();
    void controlWithoutModel_data();
    void controlWithoutModel();
    void imagePointsInPixels_data();
    void imagePointsInPixels();
    void imageDragTwipsExample();
    void imageDragOnTheCanvas();
    void comboMarkedOnlyWithChoice_data();
    void comboMarkedOnlyWithChoice();
    void toggleGroup();
    void toggleClickIsNotReentered();
    void optionGroup();
    void listMouseDown();
    void heldButtonReleasedOnDeactivation();
};

// ---------------------------------------------------------------- mark modified

void tst_runactions::eventsMarkModels_data() {
    // Each row pairs a control kind with the signal its live control raises. Both columns are ints
    // because QFETCH reads them back as int.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("event");
    QTest::newRow("TextChange") << int(TEXT) << int(TextChange);
    QTest::newRow("CommandMouseDown") << int(BUTTON) << int(CommandMouseDown);
    QTest::newRow("CommandMouseUp") << int(BUTTON) << int(CommandMouseUp);
    QTest::newRow("CheckClick") << int(CHECK) << int(CheckClick);
    QTest::newRow("HScrollChange") << int(HSCROLL) << int(HScrollChange);
    QTest::newRow("VScrollChange") << int(VSCROLL) << int(VScrollChange);
    QTest::newRow("SliderChange") << int(SLIDER) << int(SliderChange);
}

void tst_runactions::eventsMarkModels() {
    QFETCH(int, kind);
    QFETCH(int, event);
    RunFixture f;
    const PageRef p1 = f.AddPage();
    const PageRef p2 = f.AddPage();
    const CtrlRef shown = f.Add(p1, kind);
    const CtrlRef hidden = f.Add(p2, kind);
    const CtrlRef neighbour = f.Add(p1, kind);
    // `shown` and `neighbour` are of the same kind on the same page. Only `shown` may be marked,
    // so the actions must find the model by its widget, not by its kind.
    Emit(f.CanvasOf(p1), Event(event), shown->m_objCtrl);
    QVERIFY(shown->ICtrl_ModifyData());
    QVERIFY(!neighbour->ICtrl_ModifyData());
    // The model is looked for on the shown page only.
    Emit(f.CanvasOf(p2), Event(event), hidden->m_objCtrl);
    QVERIFY(!hidden->ICtrl_ModifyData());
}

void tst_runactions::realClicksMarkModels() {
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef check = f.Add(page, CHECK, {{"Value", "0;#-4"}, {"Width", 1500}});
    const CtrlRef slider = f.Add(page, SLIDER, {{"Value", "0;#-5"}, {"Top", 1200}, {"Width", 3000}});
    // Start writes the initial 0 into elements 4 and 5. The first Tick lets both models take in
    // the stamps of those writes before the user input arrives.
    f.Start();
    f.Tick();
    // The Width of 1500 twips gives the check box room, so that the click at (8, 8) falls on it.
    QTest::mouseClick(check->m_objCtrl, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::keyClick(slider->m_objCtrl, Qt::Key_Right);
    QVERIFY(check->ICtrl_ModifyData());
    QVERIFY(slider->ICtrl_ModifyData());
    f.Tick();
    QCOMPARE(f.Var(4), QVariant(true));
    QVERIFY(CLng(f.Var(5)) > 0);
    QVERIFY(!check->ICtrl_ModifyData());
}

void tst_runactions::buttonPressedAndReleasedWithinOneTick_data() {
    QTest::addColumn<bool>("hold");
    QTest::newRow("plain") << false;
    QTest::newRow("hold") << true;
}

void tst_runactions::buttonPressedAndReleasedWithinOneTick() {
    QFETCH(bool, hold);
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef button = f.Add(page, BUTTON, {{"VarsValue", ";#-4"}, {"Hold", hold}, {"Width", 1500}});
    f.Start();
    // Held across a tick: the pressed state is written, and a holding button latches.
    QTest::mousePress(button->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    // The press is still held when the tick runs, so the pressed state reaches element 4 while the
    // button is down.
    f.Tick();
    QCOMPARE(f.Var(4), QVariant(true));
    // After the release, a plain button writes false. A holding button keeps reporting true, so
    // element 4 stays true.
    QTest::mouseRelease(button->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    f.Tick();
    QCOMPARE(f.Var(4), QVariant(hold));
    // Pressed and released between two ticks: both events mark the model, the
    // tick writes the state after the release, once.
    const qint32 before = f.Count(4);
    // The press and the release each mark the model. Only one tick follows, and it writes once, so
    // the counter rises by exactly 1.
    QTest::mouseClick(button->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(button->ICtrl_ModifyData());
    f.Tick();
    QCOMPARE(f.Count(4), before + 1);
    QCOMPARE(f.Var(4), QVariant(hold));
    // The button has no PageIndex, so no tab is ever selected.
    QVERIFY(f.selectCalls.isEmpty());
}

// ---------------------------------------------------------------- page switch

void tst_runactions::pageSwitchByButton_data() {
    QTest::addColumn<int>("pageIndex");
    QTest::addColumn<QList<qint32>>("selects");
    // Out of range in three ways: 0, below 1, and 3 against the fixture's two pages. In each case
    // SelectTab is never called.
    QTest::newRow("zero") << 0 << QList<qint32>{};
    QTest::newRow("negative") << -1 << QList<qint32>{};
    QTest::newRow("too large") << 3 << QList<qint32>{};
    QTest::newRow("second page") << 2 << QList<qint32>{2};
    // Even the page that is already shown is selected again, so SelectTab is called with 1.
    QTest::newRow("own page") << 1 << QList<qint32>{1};
}

void tst_runactions::pageSwitchByButton() {
    QFETCH(int, pageIndex);
    QFETCH(QList<qint32>, selects);
    RunFixture f;
    const PageRef p1 = f.AddPage();
    f.AddPage();
    const CtrlRef button = f.Add(p1, BUTTON, {{"PageIndex", pageIndex}, {"VarsValue", ";#-4"}, {"Width", 1500}});
    f.Start();
    QSignalSpy clicks(f.CanvasOf(p1), &uctlPage::CommandClick);
    QTest::mouseClick(button->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    // The spy proves the real click reached the canvas as exactly one CommandClick.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(f.selectCalls, selects);
    // When no select was expected, `selected` keeps its initial 1.
    QCOMPARE(f.selected, selects.isEmpty() ? 1 : selects.last());
    // The button's bindings are processed as usual.
    QVERIFY(button->ICtrl_ModifyData());
}

void tst_runactions::controlWithoutModel_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("debugText");
    QTest::newRow("click") << int(BUTTON) << "Page_CommandButton Click Error";
    QTest::newRow("image down") << int(IMAGE) << "Image_MouseDown Error";
    QTest::newRow("image up") << int(IMAGE) << "Image_MouseUp Error";
}

void tst_runactions::controlWithoutModel() {
    QFETCH(int, kind);
    QFETCH(QString, debugText);
    // The capture is made before the fixture, so it is still alive to record the debug lines the
    // fixture's actions write.
    DebugCapture debug;
    RunFixture f;
    f.AddPage();
    const PageRef p2 = f.AddPage();
    // Tab 1 is shown and this model sits on p2. The actions search only the shown page, so they
    // find no model and report the error text on the debug channel instead.
    const CtrlRef other = f.Add(p2, kind); // not on the shown page
    const QVariant x(150.0f), y(300.0f);
    // The two image rows differ only by their text, and the text chooses between the down handler
    // and the up handler.
    if (kind == BUTTON) f.actions.CommandClick(other->m_objCtrl);
    else if (debugText.contains("Down")) f.actions.ImageMouseDown(other->m_objCtrl, 1, 0, x, y);
    else f.actions.ImageMouseUp(other->m_objCtrl, 1, 0, x, y);
    QVERIFY(debug.Contains(debugText));
    QVERIFY(f.selectCalls.isEmpty());
    QVERIFY(!other->ICtrl_ModifyData());
}

// ---------------------------------------------------------------- image

void tst_runactions::imagePointsInPixels_data() {
    QTest::addColumn<double>("xTwips");
    QTest::addColumn<double>("yTwips");
    QTest::addColumn<int>("button");
    // Whole twips (rounded half to even) divided by the whole twips per pixel,
    // the remainder dropped.
    const int tx = int(RoundHalfEven(TwipsPerPixelX()));
    const int ty = int(RoundHalfEven(TwipsPerPixelY()));
    // With 15 twips per pixel, 150 and 600 twips give 10 and 40 pixels exactly.
    QTest::newRow("exact") << double(10 * tx) << double(20 * ty) << 1;
    // With 15 twips per pixel, 164 twips gives 164 / 15 = 10, not 11: the remainder is dropped.
    QTest::newRow("remainder dropped") << double(11 * tx - 1) << double(21 * ty - 1) << 1;
    // With 15 twips per pixel, x is 44.5, which rounds to the even 44 and gives 2 pixels. y is
    // 15.5, which rounds to 16 and gives 1 pixel.
    QTest::newRow("half twip to even") << double(3 * tx) - 0.5 << double(ty) + 0.5 << 1;
    QTest::newRow("right button") << double(5 * tx) << double(6 * ty) << 2;
    // The button number is passed through unchanged; only the points are checked.
    QTest::newRow("origin") << 0.0 << 0.0 << 4;
}

void tst_runactions::imagePointsInPixels() {
    QFETCH(double, xTwips);
    QFETCH(double, yTwips);
    QFETCH(int, button);
    RunFixture f;
    const PageRef page = f.AddPage();
    auto image = f.Add<clsCtrlImage>(page, IMAGE);
    const qint32 tx = CLng(RoundHalfEven(TwipsPerPixelX()));
    const qint32 ty = CLng(RoundHalfEven(TwipsPerPixelY()));
    // The expected point is computed the same way the rows describe: CLng rounds the twips, and
    // integer division drops the remainder.
    const QVariantList expected{CLng(xTwips) / tx, CLng(yTwips) / ty};
    f.actions.ImageMouseDown(image->m_objCtrl, qint16(button), qint16(0), float(xTwips), float(yTwips));
    QCOMPARE(image->m_varAreaPosSt, QVariant(expected));
    QVERIFY(image->ICtrl_ModifyData());
    // A press sets only the start point; the end point stays invalid until a release.
    QVERIFY(!image->m_varAreaPosEd.isValid());
    // The mark is cleared here so that the release can be shown to mark the model again on its
    // own.
    image->ICtrl_LetModifyData(false);
    f.actions.ImageMouseUp(image->m_objCtrl, qint16(button), qint16(0), float(xTwips), float(yTwips));
    QCOMPARE(image->m_varAreaPosEd, QVariant(expected));
    QVERIFY(image->ICtrl_ModifyData());
}

void tst_runactions::imageDragTwipsExample() {
    // The fixed numbers below hold only at 15 twips per pixel: 150, 300, 450 and 600 twips become
    // 10, 20, 30 and 40 pixels.
    if (TwipsPerPixelX() != 15.0 || TwipsPerPixelY() != 15.0) QSKIP("screen is not 15 twips per pixel");
    RunFixture f;
    const PageRef page = f.AddPage();
    auto image = f.Add<clsCtrlImage>(page, IMAGE, {{"AreaBoxStart", ";#-8"}, {"AreaBoxEnd", ";#-9"}});
    f.Start();
    f.actions.ImageMouseDown(image->m_objCtrl, qint16(1), qint16(0), 150.0f, 300.0f);
    f.actions.ImageMouseUp(image->m_objCtrl, qint16(1), qint16(0), 450.0f, 600.0f);
    QCOMPARE(image->m_varAreaPosSt, QVariant(QVariantList{10, 20}));
    QCOMPARE(image->m_varAreaPosEd, QVariant(QVariantList{30, 40}));
    // AreaBoxStart and AreaBoxEnd are outputs to elements 8 and 9, so this tick writes both
    // points.
    f.Tick();
    QCOMPARE(f.Var(8), QVariant(QVariantList{10, 20}));
    QCOMPARE(f.Var(9), QVariant(QVariantList{30, 40}));
}

void tst_runactions::imageDragOnTheCanvas() {
    RunFixture f;
    const PageRef page = f.AddPage();
    auto image = f.Add<clsCtrlImage>(page, IMAGE, {{"Width", 3000}, {"Height", 3000}, {"AreaBoxEnd", ";#-9"}});
    // Real mouse events reach the widget only once its window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(f.CanvasOf(page)));
    f.Start();
    QWidget* w = image->m_objCtrl;
    // The points are given in the image widget's own pixels, and the stored points come out equal
    // to them.
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(w, QPoint(30, 40));
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(30, 40));
    QCOMPARE(image->m_varAreaPosSt, QVariant(QVariantList{10, 20}));
    QCOMPARE(image->m_varAreaPosEd, QVariant(QVariantList{30, 40}));
    f.Tick();
    QCOMPARE(f.Var(9), QVariant(QVariantList{30, 40}));
}

// ---------------------------------------------------------------- combo and list

void tst_runactions::comboMarkedOnlyWithChoice_data() {
    QTest::addColumn<int>("listIndex");
    QTest::addColumn<bool>("marked");
    // A ListIndex of -1 means nothing is chosen: the click neither marks the model nor leads to a
    // write.
    QTest::newRow("nothing chosen") << -1 << false;
    QTest::newRow("first") << 0 << true;
    QTest::newRow("second") << 1 << true;
}

void tst_runactions::comboMarkedOnlyWithChoice() {
    QFETCH(int, listIndex);
    QFETCH(bool, marked);
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef combo = f.Add(page, COMBO, {{"List", "a,b,c"}, {"SelectIndex", ";#-5"}});
    f.Start();
    combo->Live()->SetProp("ListIndex", listIndex);
    // The signal is raised directly, after the live control's index has been set without any user
    // input.
    emit f.CanvasOf(page)->ComboClick(combo->m_objCtrl);
    QCOMPARE(combo->ICtrl_ModifyData(), marked);
    f.Tick();
    // SelectIndex has an empty value part, so Start writes nothing to element 5. A count of 0
    // therefore shows that no tick wrote it either.
    QCOMPARE(f.Count(5), marked ? 1 : 0);
    if (marked) QCOMPARE(CLng(f.Var(5)), listIndex);
}

void tst_runactions::listMouseDown() {
    RunFixture f;
    const PageRef page = f.AddPage();
    const CtrlRef list =
        f.Add(page, LIST, {{"List", "a,b,c"}, {"SelectIndex", ";#-5"}, {"Width", 2000}, {"Height", 3000}});
    QVERIFY(QTest::qWaitForWindowExposed(f.CanvasOf(page)));
    f.Start();
    // The list is reached through its viewport because item rectangles are given in viewport
    // coordinates.
    auto* box = qobject_cast<ctlListBox*>(list->m_objCtrl.data());
    QVERIFY(box);
    // On an item: chosen and written.
    const QRect second = box->visualItemRect(box->item(1));
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(list->Live()->GetProp("Selected(1)").toBool());
    QVERIFY(list->ICtrl_ModifyData());
    f.Tick();
    QCOMPARE(f.Var(5), QVariant(1));
    // On the empty part below the last item: every item deselected, nothing written.
    const QRect last = box->visualItemRect(box->item(2));
    // 20 pixels below the last item's bottom is a point in the empty part of the list, given the
    // Height of 3000 twips.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 20));
    for (int i = 0; i < 3; ++i) QVERIFY(!list->Live()->GetProp(QStringLiteral("Selected(%1)").arg(i)).toBool());
    QVERIFY(!list->ICtrl_ModifyData());
    f.Tick();
    // The count stays at the single write made after the first click.
    QCOMPARE(f.Count(5), 1);
    // The handler itself, with twips from the list's corner.
    const QPoint first = box->viewport()->mapTo(box, box->visualItemRect(box->item(0)).center());
    // The handler takes twips measured from the list widget's corner, not from the viewport's. The
    // point is therefore mapped to the box first, then scaled by twips per pixel.
    f.actions.ListMouseDown(box, 1, 0, float(first.x() * TwipsPerPixelX()), float(first.y() * TwipsPerPixelY()));
    QVERIFY(list->Live()->GetProp("Selected(0)").toBool());
    QVERIFY(list->ICtrl_ModifyData());
}

// ---------------------------------------------------------------- groups

void tst_runactions::toggleGroup() {
    RunFixture f;
    const PageRef page = f.AddPage();
    QList<CtrlRef> group;
    // Tops 600 twips apart, with a Height of 450, keep the toggles from overlapping, so the click
    // at (10, 10) lands on group[1] alone.
    for (int i = 0; i < 3; ++i)
        group << f.Add(page, TOGGLE, {{"Group", "g"}, {"Value", QStringLiteral("0;#-%1").arg(21 + i)},
                                      {"Top", 300 + 600 * i}, {"Width", 1500}, {"Height", 450}});
    // Group "h" has only this toggle, so a change within group "g" must leave it untouched.
    const CtrlRef alone = f.Add(page, TOGGLE, {{"Group", "h"}, {"Value", "1;#-24"}, {"Top", 2400}, {"Width", 1500}});
    f.Start();
    // The value is set on the live control only, without marking. The click below then has to turn
    // it off.
    group[0]->Live()->SetProp("Value", 1);
    const qint32 aloneCount = f.Count(24);
    QTest::mouseClick(group[1]->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(CLng(group[0]->Live()->GetProp("Value")), 0);
    QCOMPARE(CLng(group[1]->Live()->GetProp("Value")), 1);
    QCOMPARE(CLng(group[2]->Live()->GetProp("Value")), 0);
    // Every member of the group is marked, including the two that were switched off, so the tick
    // writes all three.
    for (const CtrlRef& m : group) QVERIFY(m->ICtrl_ModifyData());
    QVERIFY(!alone->ICtrl_ModifyData());
    f.Tick();
    QCOMPARE(f.Var(21), QVariant(false));
    QCOMPARE(f.Var(22), QVariant(true));
    QCOMPARE(f.Var(23), QVariant(false));
    // The unchanged counter shows that the toggle in the other group was not written.
    QCOMPARE(f.Count(24), aloneCount);
    QCOMPARE(CLng(alone->Live()->GetProp("Value")), 1);
}

void tst_runactions::toggleClickIsNotReentered() {
    RunFixture f;
    const PageRef page = f.AddPage();
    // `other` is in group "h" and the spy in "g", so the only way `other` can be marked here is
    // the nested click.
    const CtrlRef other = f.Add(page, TOGGLE, {{"Group", "h"}, {"Top", 2400}});
    auto spy = std::make_shared<ReenteringToggle>();
    f.Attach(page, spy, {{"Group", "g"}});
    spy->pActions = &f.actions;
    spy->other = other->m_objCtrl;
    f.actions.ToggleClick(spy->m_objCtrl);
    QVERIFY(spy->ICtrl_ModifyData());
    QVERIFY(!other->ICtrl_ModifyData()); // the nested click returned at once
    // Once the first click is done, the next one is handled.
    spy->pActions = nullptr;
    // pActions is null now, so marking `other` triggers no further click.
    f.actions.ToggleClick(other->m_objCtrl);
    QVERIFY(other->ICtrl_ModifyData());
}

void tst_runactions::optionGroup() {
    RunFixture f;
    const PageRef page = f.AddPage();
    QList<CtrlRef> options;
    // No Group is given: the three options form one set of choices on the canvas.
    for (int i = 0; i < 3; ++i)
        options << f.Add(page, OPTION, {{"Value", QStringLiteral(";#-%1").arg(31 + i)}, {"Top", 300 + 600 * i},
                                        {"Width", 2000}});
    QVERIFY(QTest::qWaitForWindowExposed(f.CanvasOf(page)));
    f.Start();
    // A click on the third option clears the other two, as the three checks on elements 31 to 33
    // after the next tick show.
    QTest::mouseClick(options[2]->m_objCtrl, Qt::LeftButton, {}, QPoint(8, 8));
    // The canvas makes the choice and marks the models; the actions take no part.
    f.Tick();
    QCOMPARE(f.Var(31), QVariant(false));
    QCOMPARE(f.Var(32), QVariant(false));
    QCOMPARE(f.Var(33), QVariant(true));
}

// ---------------------------------------------------------------- deactivation

void tst_runactions::heldButtonReleasedOnDeactivation() {
    RunFixture f;
    const PageRef p1 = f.AddPage();
    f.AddPage();
    const CtrlRef button = f.Add(p1, BUTTON, {{"VarsValue", ";#-4"}, {"PageIndex", 2}, {"Width", 1500}});
    uctlPage* canvas = f.CanvasOf(p1);
    QWidget window;
    // A plain QWidget stands in as the window whose deactivation the actions watch.
    f.actions.WatchWindow(&window);
    f.Start();
    // ReleaseHeldButton returns false when no button is held.
    QVERIFY(!f.actions.ReleaseHeldButton()); // nothing held

    QSignalSpy clicks(canvas, &uctlPage::CommandClick);
    QSignalSpy ups(canvas, &uctlPage::CommandMouseUp);
    // PageIndex 2 makes any click visible through selectCalls. The press alone leaves the canvas
    // mouse state set.
    QTest::mousePress(button->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(canvas->MouseState());
    f.Tick();
    QCOMPARE(f.Var(4), QVariant(true));

    // The event is sent synchronously to the watched widget, so the release has already happened
    // when sendEvent returns.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&window, &deactivate);
    QVERIFY(!canvas->MouseState());
    QVERIFY(!qobject_cast<QAbstractButton*>(button->m_objCtrl)->isDown());
    QCOMPARE(ups.count(), 1);
    // Deactivation raises only CommandMouseUp, so the page stays as it was.
    QCOMPARE(clicks.count(), 0); // no click: no page switch
    QVERIFY(f.selectCalls.isEmpty());
    QVERIFY(button->ICtrl_ModifyData());
    f.Tick();
    QCOMPARE(f.Var(4), QVariant(false));
    // A later real click still works as a click.
    QTest::mouseClick(button->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    // After the forced release, a new press and release counts as a click again and switches to
    // page 2.
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(f.selectCalls, QList<qint32>{2});
}

// QTEST_MAIN builds the application object that the canvases and live widgets need, then runs
// every slot.
QTEST_MAIN(tst_runactions)
#include "tst_runactions.moc"
