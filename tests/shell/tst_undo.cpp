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
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include "shell/clsDesignHistory.h"
#include "shell/clsEditMenu.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include "shell/modWindow.h"
#include "shell/undo/clsPageCommands.h"
#include <QAction>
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

// A page property committed the way the property grid commits it.
void CommitPageProperty(frmFormDsgn& w, const QString& name, const QVariant& value) {
    const PageRef page = w.ShownPage();
    const clsPropertySnapshot before = TakeSnapshot(page.get());
    LetPropertyByName(page.get(), name, value);
    auto cmd = std::make_unique<clsPagePropertyCommand>(w, page, name, before);
    if (!cmd->Changed()) return;
    cmd->MarkApplied();
    w.History().Push(std::move(cmd));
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
    void modifiedFollowsTheSavedState_data();
    void modifiedFollowsTheSavedState();
    void editMenuNamesTheSteps();
    void keysOnlyInDesignMode();
    void newAndOpenClearSaveKeeps();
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
    // "tab:N", "rename:Text", "backcolor:Colour".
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
    clsMessageService::Instance().SetMessageAnswerer([this](const MessageRequest&) { return m_lAnswer; });
}

void tst_undo::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    qputenv("XDG_CONFIG_HOME", (m_dir->path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (m_dir->path() + "/data").toUtf8());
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
    else QFAIL(qPrintable("unknown step " + step));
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
    QTest::newRow("everything") << QStringList{"tab:2",     "lock",  "rename:Locked one", "tab:1", "addpage",
                                               "rename:New", "tab:1", "delpage",           "tab:1", "delpage"};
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

// ---------------------------------------------------------------- modified flag

void tst_undo::modifiedFollowsTheSavedState_data() {
    // Steps: an edit, "undo", "redo", "save" (File Save), "cancel" (Delete Page
    // answered Cancel); after each the flag as automation's Modified reads it.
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
    QTest::newRow("cancelled delete stays") << QStringList{"addpage", "cancel", "undo", "redo", "undo"} << "11111";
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
    w->Show();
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
    w->FileNew();
    QVERIFY(!w->History().CanUndo());
    QVERIFY(!w->History().CanRedo());
    QCOMPARE(w->TabCount(), 1);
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
