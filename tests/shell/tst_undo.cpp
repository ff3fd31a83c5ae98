// The design history against what users rely on: a run of real edits undone
// gives back the saved file byte for byte, redone gives the file saved after the
// edits; a deleted page comes back with its controls, keys and stacking order;
// the modified flag follows the saved state through undo and redo and keeps the
// rules automation sees (lock and page properties never set it, a cancelled
// Delete Page does and stays); the Edit menu names the steps and is dead in run
// mode; the history is cleared by New and Open, kept by Save, and bounded.
//
// Every test gets its own configuration and data folders and a memory variable
// store, and answers every message box through the message service.
#include "canvas/ILiveControl.h"
#include "support/TestHome.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsCtrlCheck.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include "design/clsDesignChanges.h"
#include "design/clsDesignHistory.h"
#include "design/clsEditCommands.h"
#include "shell/clsEditMenu.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include "platform/modWindowOrder.h"
#include "design/clsPanelOptions.h"
#include "design/undo/clsControlCommands.h"
#include "design/undo/clsPageCommands.h"
#include "properties/frmVarsProperty.h"
#include "properties/uctlPropertyGrid.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qv;

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A live control of a kind on the page shown, through the page as the toolbox does.
CtrlRef AddControl(frmFormDsgn& w, qint32 kind, qint32 left, qint32 top) {
    CtrlRef model = CreateModelOfKind(kind);
    w.ShownPage()->AddControl(model, kind, w.ShownCanvas());
    model->SetLeft(left);
    model->SetTop(top);
    return model;
}

QStringList StackingKeys(frmFormDsgn& w, const PageRef& page) {
    uctlPage* canvas = w.PageCanvas(page->m_uctlPageIndex);
    GetChildWindows(canvas->m_lHwnd);
    QStringList keys;
    for (qint32 h : std::as_const(g_colWindowList))
        if (QWidget* ctl = canvas->GetControlFromHwnd(h))
            if (CtrlRef m = page->GetCurrentCtrlCls(ctl)) keys << m->m_strKey;
    return keys;
}

// Types a value into a row of the property grid and presses Enter; a list row
// (text "#n") gets its entry n chosen instead, a row edited in the binding dialog
// gets the text typed there and OK, the font row the font "Arial,14" bold.
void GridCommit(frmFormDsgn& w, const QString& name, const QString& text) {
    uctlPropertyGrid& grid = *w.PropertyGrid();
    bool dialog = false;
    clsMessageService::Instance().SetDialogAnswerer([&](QDialog& d) {
        auto* dlg = qobject_cast<frmVarsProperty*>(&d);
        if (!dlg) return int(QDialog::Rejected);
        dialog = true;
        dlg->txtInitValue()->setText(text);
        dlg->cmdOK()->click();
        return dlg->result();
    });
    clsMessageService::Instance().SetFontAnswerer([&](const FontRequest&) -> std::optional<QFont> {
        dialog = true;
        QFont f(QStringLiteral("Arial"));
        f.setPointSize(14);
        f.setBold(true);
        return f;
    });
    grid.SelectItem(name);
    grid.EditControlShow(0);
    clsMessageService::Instance().SetDialogAnswerer({});
    clsMessageService::Instance().SetFontAnswerer({});
    QWidget* editor = grid.CurrentEditControl();
    if (dialog) {
    } else if (auto* cmb = qobject_cast<QComboBox*>(editor); cmb && text.startsWith('#')) {
        cmb->hidePopup();
        cmb->setCurrentIndex(text.mid(1).toInt());
        emit cmb->activated(text.mid(1).toInt());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    } else {
        QFAIL(qPrintable("no editor for " + name));
    }
    QVERIFY(!grid.CurrentEditControl());
}

// A page property committed in the grid, as after a click on the page's tab.
void CommitPageProperty(frmFormDsgn& w, const QString& name, const QString& text) {
    w.ShowHandles(false);
    w.RefreshPageProperties();
    GridCommit(w, name, text);
}

// The model under a key on the page shown.
CtrlRef ModelOf(frmFormDsgn& w, const QString& key) {
    const PageRef page = w.ShownPage();
    for (qint32 kind = 0; kind < 17; ++kind) {
        const CollectionRef col = page->GetControlCollectionByType(kind);
        for (int i = 1; i <= col->Count(); ++i)
            if (CtrlRef m = col->ObjectAt<clsCtrlBase>(i); m && m->m_strKey == key) return m;
    }
    return nullptr;
}

// Chooses a control as a press on it does.
void Select(frmFormDsgn& w, const QString& key) {
    const CtrlRef m = ModelOf(w, key);
    QVERIFY2(m && m->m_objCtrl, qPrintable(key));
    w.ShownCanvas()->SetCurrentControl(m->m_objCtrl);
    w.ShowHandles(true);
}

QRect Rect(const QString& text) {
    const QStringList n = text.split(',');
    return n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
}

} // namespace

class tst_undo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void undoRedoGiveTheSavedFiles_data();
    void undoRedoGiveTheSavedFiles();
    void deletedPageComesBackWithItsControls();
    void nudgesMerge_data();
    void nudgesMerge();
    void controlStepsRestoreTheView();
    void modifiedFollowsTheSavedState_data();
    void modifiedFollowsTheSavedState();
    void editMenuNamesTheSteps();
    void keysOnlyInDesignMode();
    void newAndOpenClearSaveKeeps();
    void titleNamesTheFileAndItsChanges();
    void stepLimit();

private:
    std::unique_ptr<frmFormDsgn> NewWindow() {
        auto w = std::make_unique<frmFormDsgn>();
        w->Load();
        return w;
    }
    // A window with the fixture panel open (two pages with controls in a stacking
    // order of their own and a third, empty one), and the bytes it saves as opened.
    std::unique_ptr<frmFormDsgn> OpenFixture(QByteArray& saved);
    // One edit by name: "addpage", "delpage", "lock" (the Lock button clicked),
    // "tab:N", "rename:Text", "backcolor:Colour"; control edits by key on the page
    // shown: "draw:Kind:L,T,W,H", "rect:Key:L,T,W,H" (moved or sized as a
    // gesture ends), "nudge:Key:Code[:Shift]" (an arrow key on the canvas),
    // "delete:Key", "copy:Key", "paste", "prop:Key:Name=Value" (a grid commit).
    void Edit(frmFormDsgn& w, const QString& step);
    QString Path(const QString& name) const { return m_dir->path() + QLatin1Char('/') + name; }
    QByteArray SaveBytes(frmFormDsgn& w, const QString& name) {
        const bool modified = g_bModified;
        if (!w.SaveFile(Path(name))) return QByteArray("save failed");
        // The window's own save leaves the flag to its caller; these saves are
        // only looks at the panel.
        g_bModified = modified;
        return ReadAll(Path(name));
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    int m_lAnswer = MsgBox::OK;
};

void tst_undo::initTestCase() {
    qputenv("QUORVEL_VARS", "memory:undotest");
    qvtest::AnswerMessagesFrom(m_lAnswer);
}

void tst_undo::init() {
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    m_lAnswer = MsgBox::OK;
    g_bModified = false;
    clsMessageService::Instance().ClearHistory();
}

std::unique_ptr<frmFormDsgn> tst_undo::OpenFixture(QByteArray& saved) {
    const QString fixture = Path("fixture.xml");
    {
        auto w = NewWindow();
        w->ShownPage()->SetName("Main");
        AddControl(*w, 0, 120, 120);
        AddControl(*w, 1, 600, 240);
        AddControl(*w, 2, 1200, 480)->m_objCtrl->lower();
        AddControl(*w, 0, 240, 960);
        w->EditToolbarClick("addpage");
        AddControl(*w, 6, 300, 300);
        AddControl(*w, 7, 900, 300);
        AddControl(*w, 0, 300, 900)->m_objCtrl->lower();
        w->EditToolbarClick("addpage");
        if (!w->SaveFile(fixture)) return nullptr;
        w->Unload();
    }
    auto w = NewWindow();
    if (!w->OpenFile(fixture)) return nullptr;
    w->SetPage(1);
    saved = SaveBytes(*w, "opened.xml");
    return w;
}

void tst_undo::Edit(frmFormDsgn& w, const QString& step) {
    const QString arg = step.section(QLatin1Char(':'), 1);
    if (step == QLatin1String("addpage") || step == QLatin1String("delpage") || step == QLatin1String("lock"))
        w.EditToolbarClick(step == QLatin1String("lock") ? QStringLiteral("lockctrl") : step);
    else if (step.startsWith(QLatin1String("tab:"))) w.SetPage(arg.toInt());
    else if (step.startsWith(QLatin1String("rename:"))) CommitPageProperty(w, "Name", arg);
    else if (step.startsWith(QLatin1String("backcolor:"))) CommitPageProperty(w, "BackColor", arg);
    else if (step.startsWith(QLatin1String("draw:")))
        QVERIFY(w.DesignChanges().DrawControl(*w.ShownCanvas(), step.section(':', 1, 1).toInt(),
                                              Rect(step.section(':', 2))));
    else if (step.startsWith(QLatin1String("rect:"))) {
        Select(w, step.section(':', 1, 1));
        QVERIFY(w.DesignChanges().SetControlRect(*w.ShownCanvas(), w.ShownCanvas()->GetCurrentControl(),
                                                 Rect(step.section(':', 2))));
    } else if (step.startsWith(QLatin1String("nudge:"))) {
        Select(w, step.section(':', 1, 1));
        w.EditCommands().CanvasKeyDown(qint16(step.section(':', 2, 2).toInt()), qint16(step.section(':', 3).toInt()));
    } else if (step.startsWith(QLatin1String("delete:"))) {
        Select(w, arg);
        w.EditToolbarClick("delctrl");
    } else if (step.startsWith(QLatin1String("copy:"))) {
        Select(w, arg);
        w.EditToolbarClick("copyctrl");
    } else if (step == QLatin1String("paste")) w.EditToolbarClick("pastectrl");
    else if (step.startsWith(QLatin1String("options:"))) {
        // The dialog's OK: grid shown, grid steps, a custom canvas size.
        const QStringList n = arg.split(',');
        clsPanelOptions o = clsPanelOptions::From(*w.Pages());
        o.m_bShowGrid = n.value(0) == "1";
        o.m_lFormGridWidth = n.value(1).toInt();
        o.m_lFormGridHeight = n.value(2).toInt();
        o.m_lCanvasSizeType = 1;
        o.m_lCanvasWidth = n.value(3).toInt();
        o.m_lCanvasHeight = n.value(4).toInt();
        w.DesignChanges().SetPanelOptions(*w.Pages(), o);
        w.ApplyPanelOptionsToWindow();
    } else if (step.startsWith(QLatin1String("zorder:"))) {
        QList<qint32> hwnds;
        for (const QString& key : arg.split(',')) {
            const CtrlRef m = ModelOf(w, key);
            QVERIFY2(m && m->Live(), qPrintable(key));
            hwnds << m->Live()->Hwnd();
        }
        QVERIFY(w.DesignChanges().ApplyControlOrder(w.ShownCanvas(), hwnds));
        QCOMPARE(StackingKeys(w, w.ShownPage()), arg.split(','));
    } else if (step.startsWith(QLatin1String("prop:"))) {
        Select(w, step.section(':', 1, 1));
        w.RefreshProperties();
        const QString assignment = step.section(':', 2);
        GridCommit(w, assignment.section('=', 0, 0), assignment.section('=', 1));
    } else QFAIL(qPrintable("unknown step " + step));
}

// ---------------------------------------------------------------- files

void tst_undo::undoRedoGiveTheSavedFiles_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("add page") << QStringList{"addpage"};
    QTest::newRow("add pages between tabs") << QStringList{"tab:1", "addpage", "addpage", "tab:2", "addpage"};
    QTest::newRow("delete page with controls") << QStringList{"tab:2", "delpage"};
    QTest::newRow("delete first then last") << QStringList{"tab:1", "delpage", "tab:2", "delpage"};
    QTest::newRow("delete, add, delete the added") << QStringList{"tab:2", "delpage", "addpage", "delpage"};
    QTest::newRow("lock and unlock") << QStringList{"tab:2", "lock", "tab:1", "lock", "lock"};
    QTest::newRow("rename and colour") << QStringList{"rename:Overview", "tab:3", "rename:Alarms",
                                                      "backcolor:&H00FF00FF"};
    QTest::newRow("draw") << QStringList{"draw:0:1200,1200,900,300", "tab:2", "draw:16:120,120,3000,2000"};
    QTest::newRow("draw on a page, then delete it")
        << QStringList{"tab:3", "draw:2:240,240,1200,480", "draw:2:240,960,1200,480", "delpage"};
    QTest::newRow("move and size") << QStringList{"rect:Text_1:1200,240,1500,300", "rect:Label_2:240,960,3000,900"};
    QTest::newRow("nudges") << QStringList{"nudge:Button_1:39", "nudge:Button_1:39", "nudge:Button_1:40:1",
                                           "nudge:Label_1:37", "nudge:Label_1:38"};
    QTest::newRow("delete in the middle of the stack")
        << QStringList{"delete:Text_1", "delete:Label_1", "tab:2", "delete:Line_1"};
    QTest::newRow("copy and paste twice") << QStringList{"copy:Button_1", "paste", "paste", "tab:2", "paste"};
    QTest::newRow("draw, delete the drawn, draw again")
        << QStringList{"draw:0:1200,1200,900,300", "delete:Label_3", "draw:0:1800,1200,900,300"};
    QTest::newRow("properties") << QStringList{"prop:Label_1:Caption=Pump 1", "prop:Button_1:BackColor=&H000000FF",
                                               "prop:Text_1:Alignment=#2", "prop:Label_1:Caption=Pump 2",
                                               "prop:Label_1:Height=600", "prop:Button_1:Font=-"};
    QTest::newRow("slider follow-ups")
        << QStringList{"draw:10:240,2400,3000,600", "prop:Slider_1:SelectRange=#1", "prop:Slider_1:SelStart=8",
                       "prop:Slider_1:SelLength=5", "prop:Slider_1:Max=10", "prop:Slider_1:SelStart=8"};
    QTest::newRow("page rows") << QStringList{"rename:Overview", "backcolor:&H0000FF00", "tab:2", "rename:Second",
                                              "tab:1", "rename:Main again"};
    QTest::newRow("options") << QStringList{"options:1,240,240,1024,700", "options:0,60,90,640,480"};
    QTest::newRow("z-order") << QStringList{"zorder:Button_1,Label_2,Label_1,Text_1", "tab:2",
                                            "zorder:Line_1,Shape_1,Label_1", "tab:1",
                                            "zorder:Text_1,Label_1,Button_1,Label_2"};
    QTest::newRow("everything") << QStringList{"tab:2",
                                               "lock",
                                               "rename:Locked one",
                                               "tab:1",
                                               "addpage",
                                               "rename:New",
                                               "tab:3",
                                               "delpage",
                                               "tab:1",
                                               "draw:9:600,600,2000,300",
                                               "nudge:Progress_1:40",
                                               "prop:Progress_1:Orientation=#1",
                                               "copy:Progress_1",
                                               "paste",
                                               "delete:Progress_1",
                                               "tab:3",
                                               "paste",
                                               "options:1,120,240,900,900",
                                               "tab:1",
                                               "zorder:Label_1,Text_1,Label_2,Progress_2,Button_1",
                                               "tab:3",
                                               "delpage"};
}

void tst_undo::undoRedoGiveTheSavedFiles() {
    QFETCH(QStringList, steps);
    QByteArray original;
    auto w = OpenFixture(original);
    QVERIFY(w);
    QVERIFY(original.contains("Label_2"));
    for (const QString& s : steps) Edit(*w, s);
    const QByteArray edited = SaveBytes(*w, "edited.xml");
    QVERIFY(edited != original);

    clsDesignHistory& h = w->History();
    while (h.CanUndo()) h.Undo();
    QCOMPARE(SaveBytes(*w, "undone.xml"), original);
    QVERIFY(!g_bModified);
    while (h.CanRedo()) h.Redo();
    QCOMPARE(SaveBytes(*w, "redone.xml"), edited);
    // And once more down and up: restoring must not wear anything out.
    while (h.CanUndo()) h.Undo();
    QCOMPARE(SaveBytes(*w, "undone2.xml"), original);
    while (h.CanRedo()) h.Redo();
    QCOMPARE(SaveBytes(*w, "redone2.xml"), edited);
    w->Unload();
}

void tst_undo::deletedPageComesBackWithItsControls() {
    QByteArray original;
    auto w = OpenFixture(original);
    QVERIFY(w);
    w->SetPage(2);
    const PageRef page = w->ShownPage();
    const qint32 canvasIndex = page->m_uctlPageIndex;
    const QStringList order = StackingKeys(*w, page);
    QCOMPARE(order.size(), 3);
    const CtrlRef shape = page->m_colShapeCtrls->ObjectAt<clsCtrlBase>(1);
    const QString collectionKey = page->m_colShapeCtrls->KeyAt(1);
    w->ShownCanvas()->SetCurrentControl(shape->m_objCtrl);

    w->EditToolbarClick("delpage");
    QCOMPARE(w->TabCount(), 2);
    QVERIFY(!shape->m_objCtrl);
    QCOMPARE(w->History().UndoText(), QString("Delete Page"));

    w->History().Undo();
    QCOMPARE(w->TabCount(), 3);
    QCOMPARE(w->PageOfTab(2), page);
    QCOMPARE(w->Pages()->Item(2), page);
    QCOMPARE(w->TabKey(2), QString("Page2"));
    QCOMPARE(page->m_strPageKey, QString("Page2"));
    QCOMPARE(page->m_uctlPageIndex, canvasIndex);
    QCOMPARE(w->ShownPage(), page); // the page and its selection as they were
    QCOMPARE(w->ShownCanvas()->GetCurrentControl(), shape->m_objCtrl.data());
    QCOMPARE(page->m_colShapeCtrls->KeyAt(1), collectionKey);
    QCOMPARE(shape->m_strKey, QString("Shape_1"));
    QVERIFY(shape->m_objCtrl);
    QCOMPARE(page->GetCurrentCtrlCls(shape->m_objCtrl), shape);
    QCOMPARE(StackingKeys(*w, page), order);
    QCOMPARE(shape->Left(), 300);
    QVERIFY(!g_bModified);

    w->History().Redo();
    QCOMPARE(w->TabCount(), 2);
    QVERIFY(!shape->m_objCtrl);
    QVERIFY(g_bModified);
    w->Unload();
}

void tst_undo::nudgesMerge_data() {
    // Arrow keys on the canvas (37 left, 38 up, 39 right, 40 down; Shift sizes) on
    // controls by key; how many steps they make and what the first undo names.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("a run on one control") << QStringList{"nudge:Button_1:39", "nudge:Button_1:39", "nudge:Button_1:40"}
                                          << 1 << "Move";
    QTest::newRow("moving then sizing is one run")
        << QStringList{"nudge:Button_1:39", "nudge:Button_1:39:1"} << 1 << "Size";
    QTest::newRow("back where it began") << QStringList{"nudge:Button_1:39", "nudge:Button_1:37"} << 0 << "";
    QTest::newRow("two controls") << QStringList{"nudge:Button_1:39", "nudge:Text_1:39", "nudge:Text_1:39"} << 2
                                  << "Move";
    QTest::newRow("a mouse move ends the run")
        << QStringList{"nudge:Button_1:39", "rect:Button_1:0,0,900,300", "nudge:Button_1:39"} << 3 << "Move";
    QTest::newRow("at the edge: nothing to undo") << QStringList{"rect:Label_1:0,0,500,300", "nudge:Label_1:37"} << 1
                                                  << "Move";
}

void tst_undo::nudgesMerge() {
    QFETCH(QStringList, steps);
    QFETCH(int, count);
    QFETCH(QString, undoText);
    QByteArray original;
    auto w = OpenFixture(original);
    QVERIFY(w);
    QMap<QString, QRect> before;
    for (const char* key : {"Button_1", "Text_1", "Label_1"})
        before[key] = clsCtrlGeometryCommand::RectOf(ModelOf(*w, key));
    for (const QString& s : steps) Edit(*w, s);
    QCOMPARE(w->History().Count(), count);
    QCOMPARE(w->History().UndoText(), undoText);
    while (w->History().CanUndo()) w->History().Undo();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(clsCtrlGeometryCommand::RectOf(ModelOf(*w, it.key())), it.value());
    QCOMPARE(SaveBytes(*w, "undone.xml"), original);
    w->Unload();
}

void tst_undo::controlStepsRestoreTheView() {
    QByteArray original;
    auto w = OpenFixture(original);
    QVERIFY(w);
    const PageRef first = w->ShownPage();
    Edit(*w, "delete:Text_1");
    QVERIFY(!w->ShownCanvas()->GetCurrentControl());
    Edit(*w, "tab:2");
    w->History().Undo();
    // Back on the first page with the restored text box chosen.
    QCOMPARE(w->ShownPage(), first);
    const CtrlRef text = ModelOf(*w, "Text_1");
    QVERIFY(text && text->m_objCtrl);
    QCOMPARE(w->ShownCanvas()->GetCurrentControl(), text->m_objCtrl.data());
    QCOMPARE(w->History().RedoText(), QString("Delete"));
    w->History().Redo();
    QVERIFY(!text->m_objCtrl);
    QVERIFY(!w->ShownCanvas()->GetCurrentControl());

    // A drawn control is chosen again by its redo, and nothing is by its undo.
    Edit(*w, "draw:3:600,2400,1500,300");
    QCOMPARE(w->History().UndoText(), QString("Draw CheckBox"));
    const CtrlRef check = ModelOf(*w, "Check_1");
    QVERIFY(check);
    w->ShowHandles(false);
    w->History().Undo();
    QVERIFY(!check->m_objCtrl);
    QCOMPARE(w->ShownPage()->m_lCheckIndex, 0);
    w->History().Redo();
    QCOMPARE(w->ShownCanvas()->GetCurrentControl(), check->m_objCtrl.data());
    QCOMPARE(check->m_strKey, QString("Check_1"));
    QCOMPARE(w->ShownPage()->m_lCheckIndex, 1);

    // A grid commit with its follow-ups is one step; its undo shows the old value
    // in the grid again.
    const int steps = w->History().Count();
    Edit(*w, "prop:Check_1:Caption=Alarm");
    QCOMPARE(w->History().Count(), steps + 1);
    QCOMPARE(w->History().UndoText(), QString("Change Caption"));
    w->History().Undo();
    QCOMPARE(std::dynamic_pointer_cast<clsCtrlCheck>(check)->Caption(), QString("Check"));
    QCOMPARE(w->ShownCanvas()->GetCurrentControl(), check->m_objCtrl.data());
    const uctlPropertyGrid& grid = *w->PropertyGrid();
    QString shown;
    for (int r = 0; r < grid.RowCount(); ++r)
        if (grid.CellText(r, 0) == "Caption") shown = grid.CellText(r, 1);
    QCOMPARE(shown, QString("Check"));
    w->Unload();
}

// ---------------------------------------------------------------- modified flag

void tst_undo::modifiedFollowsTheSavedState_data() {
    // Steps: an edit, "undo", "redo", "save" (File Save), "cancel" (Delete Page
    // answered Cancel), "files" (a change beside the history, as the picture
    // library's imports make); after each the flag as automation's Modified reads it.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("flags");
    QTest::newRow("add, undo, redo") << QStringList{"addpage", "undo", "redo"} << "101";
    QTest::newRow("lock never sets it") << QStringList{"lock", "undo", "redo", "lock"} << "0000";
    QTest::newRow("lock keeps a set flag") << QStringList{"addpage", "lock", "undo", "undo"} << "1110";
    QTest::newRow("page name never sets it") << QStringList{"rename:X", "undo", "redo"} << "000";
    QTest::newRow("saved in the middle") << QStringList{"addpage", "save", "addpage", "undo", "undo", "redo"}
                                         << "101010";
    QTest::newRow("saved state left behind")
        << QStringList{"addpage", "addpage", "save", "undo", "undo", "addpage", "undo"} << "1101111";
    QTest::newRow("cancelled delete marks until the next undo")
        << QStringList{"cancel", "addpage", "cancel", "undo", "redo", "undo"} << "111010";
    QTest::newRow("changed files stay until saved")
        << QStringList{"addpage", "files", "undo", "redo", "save", "undo", "files", "save"} << "11110110";
    QTest::newRow("a control moved and put back")
        << QStringList{"rect:Text_1:0,0,900,300", "rect:Text_1:600,240,500,300", "undo", "undo"} << "1110";
    QTest::newRow("a nudge at the edge marks until the next undo")
        << QStringList{"rect:Label_1:0,0,500,300", "nudge:Label_1:37", "undo"} << "110";
    QTest::newRow("save clears outside changes") << QStringList{"cancel", "save", "addpage", "undo"} << "1010";
}

void tst_undo::modifiedFollowsTheSavedState() {
    QFETCH(QStringList, steps);
    QFETCH(QString, flags);
    QByteArray original;
    auto w = OpenFixture(original);
    QVERIFY(w);
    QVERIFY(!g_bModified);
    QString seen;
    for (const QString& s : steps) {
        if (s == "undo") w->History().Undo();
        else if (s == "redo") w->History().Redo();
        else if (s == "save") QVERIFY(w->FileSave());
        else if (s == "cancel") {
            m_lAnswer = MsgBox::Cancel;
            w->EditToolbarClick("delpage");
            m_lAnswer = MsgBox::OK;
        } else if (s == "files") {
            w->History().RunOutside([] { g_bModified = true; });
        } else Edit(*w, s);
        seen += g_bModified ? '1' : '0';
        QCOMPARE(frmFormDsgn::Modified(), g_bModified);
    }
    QCOMPARE(seen, flags);
    w->Unload();
}

// ---------------------------------------------------------------- menu and keys

void tst_undo::editMenuNamesTheSteps() {
    auto w = NewWindow();
    clsEditMenu& menu = w->EditMenu();
    QCOMPARE(menu.Menu()->title(), QString("&Edit"));
    QCOMPARE(menu.UndoAction()->text(), QString("&Undo"));
    QVERIFY(!menu.UndoAction()->isEnabled());
    QVERIFY(!menu.RedoAction()->isEnabled());

    w->EditToolbarClick("addpage");
    QCOMPARE(menu.UndoAction()->text(), QString("&Undo Add Page"));
    QVERIFY(menu.UndoAction()->isEnabled());
    w->EditToolbarClick("lockctrl");
    QCOMPARE(menu.UndoAction()->text(), QString("&Undo Lock Page"));
    // A locked page: the control commands are not available, as on the toolbar.
    QVERIFY(!menu.CopyAction()->isEnabled());
    QVERIFY(!menu.CutAction()->isEnabled());
    QVERIFY(!menu.DeleteAction()->isEnabled());
    menu.UndoAction()->trigger();
    QCOMPARE(menu.RedoAction()->text(), QString("&Redo Lock Page"));
    QVERIFY(menu.PasteAction()->isEnabled());
    QVERIFY(!w->PageLocked());

    // Run mode: nothing of it is available.
    w->EditToolbarClick("mode");
    QVERIFY(!w->DesignMode());
    for (QAction* a : {menu.UndoAction(), menu.RedoAction(), menu.CutAction(), menu.CopyAction(),
                       menu.PasteAction(), menu.DeleteAction()})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QCOMPARE(menu.UndoAction()->text(), QString("&Undo"));
    w->EditToolbarClick("mode");
    QVERIFY(menu.UndoAction()->isEnabled());
    w->Unload();
}

void tst_undo::keysOnlyInDesignMode() {
    auto w = NewWindow();
    w->Present();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    w->EditToolbarClick("addpage");
    w->EditToolbarClick("addpage");
    QCOMPARE(w->TabCount(), 3);

    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->TabCount(), 2);
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->TabCount(), 1);
    QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w->TabCount(), 2);
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w->TabCount(), 3);
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->TabCount(), 2);

    w->PanelStart();
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w->TabCount(), 2);
    QCOMPARE(w->History().Index(), 1);
    w->Unload();
}

void tst_undo::newAndOpenClearSaveKeeps() {
    auto w = NewWindow();
    w->EditToolbarClick("addpage");
    const QString path = Path("panel.xml");
    QVERIFY(w->SaveFile(path));
    QVERIFY(w->OpenFile(path));
    QVERIFY(!w->History().CanUndo());
    w->EditToolbarClick("addpage");
    QVERIFY(w->FileSave());
    QVERIFY(w->History().CanUndo()); // kept across Save
    QVERIFY(!g_bModified);
    // A file that cannot be read leaves the panel, and so its steps, as they were.
    QVERIFY(!w->OpenFile(Path("missing.xml")));
    QVERIFY(w->History().CanUndo());
    w->History().Undo();
    QCOMPARE(w->TabCount(), 2);
    QVERIFY(g_bModified); // away from the saved state
    m_lAnswer = MsgBox::No; // not saved
    w->FileNew();
    QVERIFY(!w->History().CanUndo());
    QVERIFY(!w->History().CanRedo());
    QCOMPARE(w->TabCount(), 1);
    w->Unload();
}

void tst_undo::titleNamesTheFileAndItsChanges() {
    auto w = NewWindow();
    w->SetStandalone(true);
    w->Present();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    const QString design = QStringLiteral(" - Operation Panel [Design] - 800x600");
    QCOMPARE(w->windowTitle(), "Untitled" + design);
    AddControl(*w, 0, 120, 120);
    QString answer = Path("panel.xml");
    clsMessageService::Instance().SetFileAnswerer([&](const FileRequest&) { return answer; });
    QVERIFY(w->FileSaveAs());
    QCOMPARE(w->windowTitle(), "panel.xml" + design);

    // An edit by a real key on the canvas marks the title; undoing it to the saved
    // state takes the mark away, redoing brings it back, saving clears it.
    Select(*w, "Label_1");
    uctlPage* canvas = w->ShownCanvas();
    canvas->setFocus();
    QTest::keyClick(canvas, Qt::Key_Right);
    QCOMPARE(w->windowTitle(), "panel.xml*" + design);
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->windowTitle(), "panel.xml" + design);
    QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w->windowTitle(), "panel.xml*" + design);
    QVERIFY(w->FileSave());
    QCOMPARE(w->windowTitle(), "panel.xml" + design);
    // Undone below the saved state, then saved under another name.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->windowTitle(), "panel.xml*" + design);
    answer = Path("copy of panel.xml");
    QVERIFY(w->FileSaveAs());
    QCOMPARE(w->windowTitle(), "copy of panel.xml" + design);
    // A change the history cannot take back (a picture imported) marks it too.
    w->DesignChanges().MarkOutsideChange();
    QCOMPARE(w->windowTitle(), "copy of panel.xml*" + design);
    w->EditToolbarClick("mode");
    QCOMPARE(w->windowTitle(), QStringLiteral("copy of panel.xml* - Operation Panel [Run] - 800x600"));
    w->EditToolbarClick("mode");
    m_lAnswer = MsgBox::No;
    w->FileNew();
    QCOMPARE(w->windowTitle(), "Untitled" + design);
    clsMessageService::Instance().SetFileAnswerer({});
    w->Unload();
}

void tst_undo::stepLimit() {
    auto w = NewWindow();
    for (int i = 0; i < clsDesignHistory::kStepLimit + 10; ++i) w->EditToolbarClick("lockctrl");
    QCOMPARE(w->History().Count(), clsDesignHistory::kStepLimit);
    while (w->History().CanUndo()) w->History().Undo();
    // The ten oldest steps are gone: the page stays as they left it (unlocked).
    QVERIFY(!w->ShownPage()->Locked());
    QVERIFY(w->History().CanRedo());
    w->Unload();
}

QTEST_MAIN(tst_undo)
#include "tst_undo.moc"
