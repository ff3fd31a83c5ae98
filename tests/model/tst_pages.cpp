// Pages and the panel: member order, canvas sizes, page look-up and removal, keys
// and counters when controls are attached, classification of live controls, and
// the side effects of the page properties.
#include "FakePageCanvas.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModelMessage.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include <QTabBar>
#include <QtTest>

using namespace qv;

namespace {

// Collects member names in table order. An entry equal to the one just before it counts once; only
// neighbouring repeats are folded, so a name that comes back later is listed again.
QStringList MemberNames(const clsObject& o) {
    QStringList names;
    for (const auto& m : o.TypeInfo().Members())
        if (names.isEmpty() || names.last() != m.strName) names << m.strName;
    return names;
}

// Holds only debug-level messages of the "quorvel.debug" category while a DebugCapture is alive;
// other categories and message types are dropped.
QStringList g_debugLines;
void CaptureDebug(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (type == QtDebugMsg && ctx.category && QByteArray(ctx.category) == "quorvel.debug") g_debugLines << msg;
}

// Clears the captured lines, switches debug output on and installs CaptureDebug. The destructor
// puts back the previous handler and switches output off, so the capture lasts only for the scope
// that holds it.
struct DebugCapture {
    QtMessageHandler old;
    DebugCapture() {
        g_debugLines.clear();
        EnableDebugOutput(true); // off unless asked for
        old = qInstallMessageHandler(CaptureDebug);
    }
    ~DebugCapture() {
        qInstallMessageHandler(old);
        EnableDebugOutput(false);
    }
};

// Sets only m_strPageKey. Add is given its collection key separately, so tests can make the page
// key and the collection key differ.
PageRef PageWithKey(const QString& key) {
    auto p = std::make_shared<clsPage>();
    p->m_strPageKey = key;
    return p;
}

} // namespace

class TestPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Every message box is answered OK at once, so code under test that shows a message does
        // not wait for a user.
        clsMessageService::Instance().SetMessageAnswerer([](const MessageRequest&) { return int(MsgBox::OK); });
    }
    // The history is cleared before each test, so pageValidation counts only the messages its own
    // row caused.
    void init() { clsMessageService::Instance().ClearHistory(); }

    // ---------------------------------------------------------------- member tables

    void memberOrderIsTheFileFormat() {
        clsPages pages;
        // The whole name list is compared in order, so adding, removing or reordering any clsPages
        // member fails here.
        QCOMPARE(MemberNames(pages),
                 (QStringList{"m_bSystem", "m_bShowGrid", "m_lFormGridWidth", "m_lFormGridHeight", "m_lCanvasSizeType",
                              "m_lDisplay", "m_lCanvasWidth", "m_lCanvasHeight", "m_bShowOnTop", "m_bHideToolBar",
                              "m_colPages", "Clear", "Add", "Item", "Count", "Remove", "NewEnum", "GetCanvasSize"}));
        // Pages are written once, inside m_colPages: the panel has no enumerator member.
        QVERIFY(!pages.TypeInfo().FindEnumerator());

        clsPage page;
        // The collection names and the counter names differ only in the capitals of
        // "Hscroll"/"HScroll" and "Vscroll"/"VScroll", so the two lists are kept apart. Both have
        // 17 kinds in the same order.
        const QStringList kinds{"Label", "Text", "Button", "Check", "Hscroll", "Vscroll", "Shape", "Line", "Image",
                                "Progress", "Slider", "Combo", "Toggle", "Option", "List", "Grid", "Chart"};
        const QStringList counters{"Label", "Text", "Button", "Check", "HScroll", "VScroll", "Shape", "Line", "Image",
                                   "Progress", "Slider", "Combo", "Toggle", "Option", "List", "Grid", "Chart"};
        QStringList expected{"m_objCtrl", "m_objuctlPage"};
        for (const QString& k : kinds) expected << "m_col" + k + "Ctrls";
        expected << "m_lPictureIndex";
        for (const QString& k : counters) expected << "m_l" + k + "Index";
        expected << "m_strPageKey" << "m_uctlPageIndex" << "AddControl" << "RemoveControl" << "GetCurrentCtrlCls"
                 << "GetControlCollection" << "GetControlCollectionByType" << "CheckPropertyValue"
                 << "SplitPropertyPart" << "Name" << "BackColor" << "Locked";
        QCOMPARE(MemberNames(page), expected);
        // The factory must build both classes from their class names alone.
        QCOMPARE(CreateModelByClassName("clsPage")->ClassName(), QStringLiteral("clsPage"));
        QCOMPARE(CreateModelByClassName("clsPages")->ClassName(), QStringLiteral("clsPages"));
    }

    void initialValues() {
        clsPages pages;
        QCOMPARE(pages.m_lFormGridWidth, 120);
        QCOMPARE(pages.m_lFormGridHeight, 120);
        QCOMPARE(pages.m_lDisplay, 1);
        QCOMPARE(pages.m_lCanvasWidth, 800);
        QCOMPARE(pages.m_lCanvasHeight, 600);
        QCOMPARE(pages.Count(), 0);
        clsPage page;
        QCOMPARE(page.BackColor(), QStringLiteral("&H8000000F"));
        QCOMPARE(page.Locked(), false);
        // Kinds 0 to 16 each have an empty collection from the start; 17 and -1 fall outside and
        // give null.
        for (int k = 0; k < 17; ++k) {
            QVERIFY(page.GetControlCollectionByType(k));
            QCOMPARE(page.GetControlCollectionByType(k)->Count(), 0);
        }
        QVERIFY(!page.GetControlCollectionByType(17));
        QVERIFY(!page.GetControlCollectionByType(-1));
        // A null collection from a file never leaves the page without one.
        LetPropertyByName(&page, "m_colTextCtrls", QVariant::fromValue(ObjectRef()));
        QVERIFY(page.m_colTextCtrls);
    }

    // ---------------------------------------------------------------- panel

    void canvasSize_data() {
        // GetCanvasSize uses the custom m_lCanvasWidth/m_lCanvasHeight only when the size type is
        // 1. Any other type looks m_lDisplay up in a table of 10 presets and gives 0 x 0 outside
        // 0-9.
        QTest::addColumn<int>("sizeType");
        QTest::addColumn<int>("display");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const int presets[10][2] = {{640, 480},   {800, 600},   {1024, 768},  {1280, 768},  {1440, 900},
                                    {1280, 1024}, {1400, 1050}, {1680, 1050}, {1600, 1200}, {1920, 1200}};
        for (int d = 0; d < 10; ++d)
            QTest::addRow("preset %d", d) << 0 << d << presets[d][0] << presets[d][1];
        QTest::newRow("unknown preset") << 0 << 10 << 0 << 0;
        QTest::newRow("negative preset") << 0 << -1 << 0 << 0;
        QTest::newRow("custom ignores the preset") << 1 << 10 << 1000 << 700;
        // Type 2 behaves like type 0: display 3 gives the fourth preset, 1280 x 768.
        QTest::newRow("other type uses the preset") << 2 << 3 << 1280 << 768;
    }
    void canvasSize() {
        QFETCH(int, sizeType);
        QFETCH(int, display);
        QFETCH(int, width);
        QFETCH(int, height);
        clsPages pages;
        pages.m_lCanvasSizeType = sizeType;
        pages.m_lDisplay = display;
        // The custom size is set to 1000 x 700 in every row, so only the custom-size row may
        // return it.
        pages.m_lCanvasWidth = 1000;
        pages.m_lCanvasHeight = 700;
        qint32 w = -1, h = -1;
        pages.GetCanvasSize(w, h);
        QCOMPARE(w, width);
        QCOMPARE(h, height);
        // Called by name, GetCanvasSize writes its two results back into the argument list, in
        // place of the two empty values.
        QVariantList args{QVariant(), QVariant()};
        CallByName(&pages, "GetCanvasSize", args);
        QCOMPARE(args, (QVariantList{width, height}));
    }

    void pageLookUpAndRemoval() {
        clsPages pages;
        // Item accepts a 1-based position or a key, and the key ignores case. Positions 0 and 4
        // give null, and Add refuses "PAGE1" because it matches "Page1" when case is ignored.
        pages.Add(PageWithKey("Page1"), "Page1");
        pages.Add(PageWithKey("Page2"), "Page2");
        pages.Add(PageWithKey("Page3"), "Page3");
        QCOMPARE(pages.Count(), 3);
        QCOMPARE(pages.Item(2)->m_strPageKey, QStringLiteral("Page2"));
        QCOMPARE(pages.Item("page3")->m_strPageKey, QStringLiteral("Page3")); // keys ignore case
        QVERIFY(!pages.Item(0));
        QVERIFY(!pages.Item(4));
        QVERIFY(!pages.Item("Page9"));
        QVERIFY_THROWS_EXCEPTION(clsError, pages.Add(PageWithKey("x"), "PAGE1"));

        // Remove compares the page key exactly; a miss is an error and removes nothing.
        QVERIFY_THROWS_EXCEPTION(clsError, pages.Remove("page2"));
        // A number is not taken as a position by Remove: Remove(2) throws too, and all three pages
        // stay.
        QVERIFY_THROWS_EXCEPTION(clsError, pages.Remove(2));
        QCOMPARE(pages.Count(), 3);
        pages.Remove("Page2");
        QCOMPARE(pages.Count(), 2);
        // Removing the middle page closes the gap, so Page3 moves from position 3 to 2.
        QCOMPARE(pages.Item(2)->m_strPageKey, QStringLiteral("Page3"));

        // Remove goes by m_strPageKey, not by the collection key.
        pages.Item(1)->m_strPageKey = QStringLiteral("Renamed");
        pages.Remove("Renamed");
        QCOMPARE(pages.Count(), 1);

        const QVariantList all = pages.NewEnum();
        QCOMPARE(all.size(), 1);
        // NewEnum returns each page as a variant holding an object reference, in collection order.
        QCOMPARE(std::dynamic_pointer_cast<clsPage>(VariantToObject(all[0]))->m_strPageKey, QStringLiteral("Page3"));

        // By name, as clients call them: a missing page is a null reference.
        QVariantList args{QStringLiteral("nope")};
        // The call goes through CallByName with a key that no page has.
        const QVariant v = CallByName(&pages, "Item", args);
        QVERIFY(!VariantToObject(v));

        pages.m_bShowGrid = true;
        pages.m_lDisplay = 5;
        // Clear empties only the page collection; panel settings such as m_bShowGrid and
        // m_lDisplay keep their values.
        pages.Clear();
        QCOMPARE(pages.Count(), 0);
        QVERIFY(pages.m_bShowGrid);
        QCOMPARE(pages.m_lDisplay, 5);
    }

    // ---------------------------------------------------------------- keys

    void newControlsGetNewKeys() {
        FakePageCanvas canvas;
        clsPage page;
        // The counter is raised before the key is built: starting from 4, the label becomes
        // "Label_5" and the counter ends at 5.
        page.m_lLabelIndex = 4;
        CtrlRef first = CreateModelOfKind(KIND_LABEL);
        page.AddControl(first, KIND_LABEL, &canvas);
        QCOMPARE(first->m_strKey, QStringLiteral("Label_5"));
        QCOMPARE(page.m_lLabelIndex, 5);
        QCOMPARE(page.m_colLabelCtrls->IndexOfKey("Label_5"), 1);

        // The canvas may not build a live control. Without one, the entry is taken out of the
        // collection by key, so the count is 0 either way.
        if (first->m_objCtrl) QVERIFY(page.RemoveControl(first->m_objCtrl));
        else page.m_colLabelCtrls->Remove("Label_5");
        QCOMPARE(page.m_colLabelCtrls->Count(), 0);

        // The counter is not lowered when a control is removed, so the next label gets Label_6 and
        // never reuses Label_5.
        CtrlRef second = CreateModelOfKind(KIND_LABEL);
        page.AddControl(second, KIND_LABEL, &canvas);
        QCOMPARE(second->m_strKey, QStringLiteral("Label_6"));
        QCOMPARE(page.m_lLabelIndex, 6);
    }

    // Button_1 is put straight into the collection, bypassing the counter. AddControl must skip a
    // key already taken: with the counter at 0, Button_1 is in use, so Button_2 is chosen and the
    // counter ends at 2.
    void keysAPanelFileAlreadyUsesArePassedOver() {
        FakePageCanvas canvas;
        clsPage page;
        CtrlRef stored = CreateModelOfKind(KIND_BUTTON);
        stored->m_strKey = QStringLiteral("Button_1");
        page.m_colButtonCtrls->Add(QVariant::fromValue(ObjectRef(stored)), "Button_1");
        CtrlRef fresh = CreateModelOfKind(KIND_BUTTON);
        page.AddControl(fresh, KIND_BUTTON, &canvas);
        QCOMPARE(fresh->m_strKey, QStringLiteral("Button_2"));
        QCOMPARE(page.m_lButtonIndex, 2);
    }

    // A model marked ADDTYPE_LOADED that is already in the collection keeps its key. It is not
    // added a second time and the counter stays at 3. It still gets a live control, which receives
    // only the value part "kept" of "kept;#*2".
    void modelFromFileKeepsItsKey() {
        FakePageCanvas canvas;
        clsPage page;
        page.m_lTextIndex = 3;
        CtrlRef stored = CreateModelOfKind(KIND_TEXT);
        stored->m_strKey = QStringLiteral("Text_3");
        stored->SetAddType(ADDTYPE_LOADED);
        LetPropertyByName(stored.get(), "Text", QStringLiteral("kept;#*2"));
        page.m_colTextCtrls->Add(QVariant::fromValue(ObjectRef(stored)), "Text_3");
        page.AddControl(stored, KIND_TEXT, &canvas);
        QCOMPARE(stored->m_strKey, QStringLiteral("Text_3"));
        QCOMPARE(page.m_colTextCtrls->Count(), 1);
        QCOMPARE(page.m_lTextIndex, 3);
        QVERIFY(stored->m_objCtrl);
        QCOMPARE(stored->Live()->GetProp("Text").toString(), QStringLiteral("kept"));
        // A text box may get a new window when its properties are applied: the
        // canvas is told to move its interception and to remember the handle.
        const qint32 hwnd = stored->Live()->Hwnd();
        QCOMPARE(canvas.m_reentry, (QList<QPair<qint32, qint32>>{{hwnd, hwnd}}));
        QCOMPARE(canvas.m_subclassList, QList<qint32>{hwnd});
    }

    // Failures to build the live control are logged, not thrown. The model still gets its key and
    // its place in the collection, but no m_objCtrl. A canvas that refuses the load and a widget
    // that is not a canvas log different lines.
    void liveControlFailuresAreOnlyReported() {
        FakePageCanvas canvas;
        canvas.m_bRefuseLoad = true;
        clsPage page;
        CtrlRef m = CreateModelOfKind(KIND_BUTTON);
        {
            DebugCapture capture;
            page.AddControl(m, KIND_BUTTON, &canvas);
        }
        QCOMPARE(g_debugLines, QStringList{"Err NewControl : 2"});
        QVERIFY(!m->m_objCtrl);
        QCOMPARE(m->m_strKey, QStringLiteral("Button_1"));
        QCOMPARE(page.m_colButtonCtrls->Count(), 1);

        // A widget that is no canvas.
        QWidget notACanvas;
        CtrlRef m2 = CreateModelOfKind(KIND_LABEL);
        {
            DebugCapture capture;
            page.AddControl(m2, KIND_LABEL, &notACanvas);
        }
        QCOMPARE(g_debugLines, QStringList{"Err NewControl : 0"});
        QCOMPARE(m2->m_strKey, QStringLiteral("Label_1"));

        // A kind outside 0-16 attaches nothing.
        canvas.m_bRefuseLoad = false;
        // With kind 17 the canvas is never asked to load, and the model gets no key.
        const int loads = canvas.m_lLoadCalls;
        CtrlRef m3 = CreateModelOfKind(KIND_LABEL);
        page.AddControl(m3, 17, &canvas);
        QCOMPARE(canvas.m_lLoadCalls, loads);
        QVERIFY(m3->m_strKey.isEmpty());
    }

    // Adding an object that is not a control model throws after a live control has been made for
    // it. The canvas and the label collection are then both left with no control.
    void objectThatIsNoModel() {
        FakePageCanvas canvas;
        clsPage page;
        {
            DebugCapture capture;
            QVERIFY_THROWS_EXCEPTION(clsError, page.AddControl(std::make_shared<clsPage>(), KIND_LABEL, &canvas));
        }
        // The live control made for it does not stay behind on the canvas.
        QCOMPARE(canvas.ControlCount(KIND_LABEL), 0);
        QCOMPARE(page.m_colLabelCtrls->Count(), 0);
    }

    // ---------------------------------------------------------------- live controls

    void classifiesLiveControls_data() {
        QTest::addColumn<int>("kind");
        // One row for each kind from 0 to 16, the range that has collections.
        for (int k = 0; k < 17; ++k) QTest::addRow("kind %d", k) << k;
    }
    void classifiesLiveControls() {
        QFETCH(int, kind);
        FakePageCanvas canvas;
        clsPage page;
        // Two controls of one kind are added, so the look-ups must tell them apart by live
        // control, not only by kind. Kinds with no model, or with no live control on the fake
        // canvas, are skipped.
        CtrlRef a = CreateModelOfKind(kind);
        CtrlRef b = CreateModelOfKind(kind);
        if (!a) QSKIP("model of this kind not built");
        page.AddControl(a, kind, &canvas);
        page.AddControl(b, kind, &canvas);
        if (!a->m_objCtrl) QSKIP("live control of this kind not built");
        QCOMPARE(page.GetControlCollection(b->m_objCtrl), page.GetControlCollectionByType(kind));
        QCOMPARE(page.GetCurrentCtrlCls(a->m_objCtrl), a);
        QCOMPARE(page.GetCurrentCtrlCls(b->m_objCtrl), b);
        // The same reached by name, as the shell calls it.
        QVariantList args{QVariant::fromValue(static_cast<QObject*>(b->m_objCtrl.data()))};
        QCOMPARE(VariantToObject(CallByName(&page, "GetCurrentCtrlCls", args)), ObjectRef(b));
    }

    // A toggle's live control has Style 1, like a check box of graphical style. It must still be
    // filed and keyed as a toggle, and the check box must stay under checks.
    void toggleIsACheckBoxOfGraphicalStyle() {
        FakePageCanvas canvas;
        clsPage page;
        CtrlRef check = CreateModelOfKind(KIND_CHECK);
        CtrlRef toggle = CreateModelOfKind(KIND_TOGGLE);
        page.AddControl(check, KIND_CHECK, &canvas);
        page.AddControl(toggle, KIND_TOGGLE, &canvas);
        QVERIFY(check->m_objCtrl && toggle->m_objCtrl);
        QCOMPARE(toggle->Live()->GetProp("Style").toInt(), 1);
        QCOMPARE(page.GetControlCollection(toggle->m_objCtrl), page.m_colToggleCtrls);
        QCOMPARE(page.GetControlCollection(check->m_objCtrl), page.m_colCheckCtrls);
        QCOMPARE(page.m_colToggleCtrls->Count(), 1);
        QCOMPARE(page.m_colCheckCtrls->Count(), 1);
        QCOMPARE(toggle->m_strKey, QStringLiteral("Toggle_1"));
        // Both live controls have index 1 in their own arrays; each is found in its own kind.
        QCOMPARE(page.GetCurrentCtrlCls(toggle->m_objCtrl), toggle);
        QCOMPARE(page.GetCurrentCtrlCls(check->m_objCtrl), check);
    }

    void noControlOrForeignWidget() {
        clsPage page;
        QWidget plain;
        // Look-ups with a null or foreign widget give null, while RemoveControl returns true for
        // both.
        QVERIFY(!page.GetControlCollection(nullptr));
        QVERIFY(!page.GetControlCollection(&plain));
        QVERIFY(!page.GetCurrentCtrlCls(&plain));
        QVERIFY(page.RemoveControl(nullptr));
        QVERIFY(page.RemoveControl(&plain));
    }

    void removeControl() {
        FakePageCanvas canvas;
        clsPage page;
        CtrlRef a = CreateModelOfKind(KIND_BUTTON);
        CtrlRef b = CreateModelOfKind(KIND_BUTTON);
        page.AddControl(a, KIND_BUTTON, &canvas);
        page.AddControl(b, KIND_BUTTON, &canvas);
        QVERIFY(a->m_objCtrl);
        // While the canvas refuses to unload, RemoveControl returns false and both buttons stay.
        // Once unloading works, b moves to position 1 and a loses its live control.
        canvas.m_bRefuseUnload = true;
        QVERIFY(!page.RemoveControl(a->m_objCtrl));
        QCOMPARE(page.m_colButtonCtrls->Count(), 2);
        canvas.m_bRefuseUnload = false;
        QVERIFY(page.RemoveControl(a->m_objCtrl));
        QCOMPARE(page.m_colButtonCtrls->Count(), 1);
        QCOMPARE(page.m_colButtonCtrls->ObjectAt<clsCtrlBase>(1), b);
        QVERIFY(!a->m_objCtrl);
        // The freed index is used again; the key is not.
        CtrlRef c = CreateModelOfKind(KIND_BUTTON);
        page.AddControl(c, KIND_BUTTON, &canvas);
        // The new control takes live index 1, which a freed. Its key is Button_3 because the
        // counter only grows.
        QCOMPARE(c->Live()->Index(), 1);
        QCOMPARE(c->m_strKey, QStringLiteral("Button_3"));
    }

    // ---------------------------------------------------------------- page properties

    void lockedReachesEveryKind() {
        FakePageCanvas canvas;
        clsPage page;
        // Each kind whose model is built is added; at least 6 must be, so the check is not empty.
        QList<CtrlRef> models;
        for (int k = 0; k < 17; ++k) {
            CtrlRef m = CreateModelOfKind(k);
            if (!m) continue;
            page.AddControl(m, k, &canvas);
            models << m;
        }
        QVERIFY(models.size() >= 6);
        // Each model's m_bEnableCtrl follows Locked in the same direction: true after Locked is
        // set, false after SetLocked(false).
        LetPropertyByName(&page, "Locked", true);
        for (const CtrlRef& m : models) QVERIFY2(m->m_bEnableCtrl, qPrintable(m->m_strKey));
        QCOMPARE(page.Locked(), true);
        page.SetLocked(false);
        for (const CtrlRef& m : models) QVERIFY2(!m->m_bEnableCtrl, qPrintable(m->m_strKey));
    }

    // BackColor always stores the full text, but only the value part before ";#" goes to the
    // canvas, as an integer colour. A text with only a binding sends nothing.
    void backColorGoesToTheCanvas_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<int>("color");
        QTest::newRow("hex") << "&HFF" << true << 255;
        QTest::newRow("system colour with binding") << "&H8000000F;#+2" << true << int(0x8000000F);
        QTest::newRow("binding only") << ";#+12" << false << 0;
    }
    void backColorGoesToTheCanvas() {
        QFETCH(QString, text);
        QFETCH(bool, applied);
        QFETCH(int, color);
        FakePageCanvas canvas;
        clsPage page;
        // The page sends its colour to m_objuctlPage, so the fake canvas is set there to record
        // the SetProperty calls.
        page.m_objuctlPage = &canvas;
        LetPropertyByName(&page, "BackColor", text);
        QCOMPARE(page.BackColor(), text);
        if (applied) {
            QCOMPARE(canvas.m_setProperty.size(), 1);
            QCOMPARE(canvas.m_setProperty[0].first, QStringLiteral("BackColor"));
            QCOMPARE(canvas.m_setProperty[0].second.toInt(), color);
        } else {
            QVERIFY(canvas.m_setProperty.isEmpty());
        }
    }

    // With no canvas, a text that is not a colour is stored without error. With a canvas, it is
    // still stored, but the call throws and nothing is sent.
    void backColorThatIsNoColour() {
        FakePageCanvas canvas;
        clsPage page;
        page.SetBackColor(QStringLiteral("navy")); // not shown: stored only
        QCOMPARE(page.BackColor(), QStringLiteral("navy"));
        page.m_objuctlPage = &canvas;
        QVERIFY_THROWS_EXCEPTION(clsError, page.SetBackColor(QStringLiteral("teal")));
        QCOMPARE(page.BackColor(), QStringLiteral("teal"));
        QVERIFY(canvas.m_setProperty.isEmpty());
    }

    void nameBecomesTheTabCaption() {
        QTabBar tabs;
        tabs.addTab("Page1");
        tabs.addTab("Page2");
        tabs.setCurrentIndex(1);
        clsPage page;
        page.SetName(QStringLiteral("Before"));
        QCOMPARE(tabs.tabText(1), QStringLiteral("Page2"));
        // Once m_objCtrl is the tab bar, setting Name renames only the current tab, index 1.
        // Before that, SetName changed no tab.
        page.m_objCtrl = &tabs;
        LetPropertyByName(&page, "Name", QStringLiteral("Boiler"));
        QCOMPARE(page.Name(), QStringLiteral("Boiler"));
        QCOMPARE(tabs.tabText(1), QStringLiteral("Boiler"));
        QCOMPARE(tabs.tabText(0), QStringLiteral("Page1"));
    }

    // CheckPropertyValue refuses an empty BackColor, given either as an empty string or as an
    // empty variant. A refusal shows one Information message with text 539. A binding-only value
    // passes, and other names, including "backcolor" in lower case, are accepted even when empty.
    void pageValidation_data() {
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty back colour") << "BackColor" << QVariant(QString()) << false;
        QTest::newRow("empty variant back colour") << "BackColor" << QVariant() << false;
        QTest::newRow("binding only back colour") << "BackColor" << QVariant(";#+1") << true;
        QTest::newRow("empty name") << "Name" << QVariant(QString()) << true;
        QTest::newRow("name case counts") << "backcolor" << QVariant(QString()) << true;
    }
    void pageValidation() {
        QFETCH(QString, prop);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        clsPage page;
        QVariantList args{prop, value};
        QCOMPARE(CallByName(&page, "CheckPropertyValue", args).toBool(), accepted);
        const auto& history = clsMessageService::Instance().History();
        QCOMPARE(history.size(), accepted ? 0 : 1);
        if (!accepted) {
            QCOMPARE(history[0].strPrompt, ModelMessageText(539));
            QCOMPARE(history[0].lButtons, int(MsgBox::Information));
        }
    }

    void splitPropertyPartByName() {
        clsPage page;
        // The page offers SplitPropertyPart by name and gives the same value part as the free
        // function.
        QVariantList args{QStringLiteral("abc;#+1")};
        QCOMPARE(CallByName(&page, "SplitPropertyPart", args).toString(), QStringLiteral("abc"));
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
