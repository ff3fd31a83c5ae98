// The main window against what its users rely on: the start-up and its settings,
// the mode switch (sizes, timer, caption, toolbars, topmost, Escape), the close
// that only hides, the automation members and their refusals, pages and tabs with
// their keys, canvases and confirmations, the page-area scroll bars, panel files
// with their z-order and picture library.
//
// Every test gets its own configuration and data folders and a memory variable
// store, and answers every message box through the message service.
#include "canvas/ILiveControl.h"
#include "support/TestHome.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "model/modNotation.h"
#include "persistence/clsPanelFile.h"
#include "persistence/modPicLib.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modSafeFile.h"
#include "platform/modUnits.h"
#include "platform/modWindows.h"
#include "properties/modPropertyCatalogue.h"
#include "runtime/clsVarVariable.h"
#include "runtime/IRunCycle.h"
#include "shell/clsProfile.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include "platform/modWindowOrder.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QToolBar>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <cerrno>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace qv;

namespace {

// Records what the window asks of its run cycle.
struct RunLog {
    // Counts the Tick calls whose bRunStart flag is set, the start pass of a run. lTicks counts
    // every other Tick call.
    int lStartTicks = 0;
    int lTicks = 0;
    // lStops counts StopVarsPage calls. lCanvases counts AttachCanvas calls, which happen once for
    // each page canvas the window hands to the cycle.
    int lStops = 0;
    int lCanvases = 0;
};

// Each override only bumps one counter in the shared RunLog. A test can therefore read how often
// the window ran each pass without any real variable work happening.
class FakeRunCycle : public IRunCycle {
public:
    // The log is held through a shared pointer. The test keeps its own copy after SetRunCycle
    // takes the cycle, so the counts stay readable while the window owns the cycle.
    explicit FakeRunCycle(std::shared_ptr<RunLog> log) : m_log(std::move(log)) {}
    // The flag picks which counter to increment: a start tick goes to lStartTicks, any other tick
    // to lTicks.
    void Tick(IRunHost&, bool bRunStart) override { (bRunStart ? m_log->lStartTicks : m_log->lTicks)++; }
    void StopVarsPage(IRunHost&) override { m_log->lStops++; }
    void AttachCanvas(IRunHost&, IRunCanvas*) override { m_log->lCanvases++; }

private:
    std::shared_ptr<RunLog> m_log;
};

// The parent folders are made first, so a path such as the config file under folders not yet
// created can be written. QVERIFY in a void helper only returns from the helper; the calling test
// goes on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A twips size as the window can take it: a whole number of pixels.
int OnPixelsX(int twips) { return PixelsToTwipsX(TwipsToPixelsX(twips)); }
// Converts twips to whole pixels and back. An expected size then matches what the window reports
// once Qt has sized it in pixels.
int OnPixelsY(int twips) { return PixelsToTwipsY(TwipsToPixelsY(twips)); }

// Gives the prompt of each request the message service recorded since its last ClearHistory, in
// the order they were asked. Tests compare this list to the exact messages shown.
QStringList Prompts() {
    QStringList out;
    for (const MessageRequest& r : clsMessageService::Instance().History()) out << r.strPrompt;
    return out;
}

// A live control of a kind on the page shown, through the page as the toolbox does.
CtrlRef AddControl(frmFormDsgn& w, qint32 kind) {
    // Uses the page and canvas shown now, so the control lands on whichever tab is current. The
    // model is returned so the caller can reach its live widget through m_objCtrl.
    const PageRef page = w.ShownPage();
    CtrlRef model = CreateModelOfKind(kind);
    page->AddControl(model, kind, w.ShownCanvas());
    return model;
}

// The keys of a page's models from the top-most control down.
QStringList StackingOrder(frmFormDsgn& w, const PageRef& page) {
    // GetChildWindows refills the global g_colWindowList with the canvas's child windows, top-most
    // first. Each call replaces that list. Children that map to no control or no model are
    // skipped.
    uctlPage* canvas = w.PageCanvas(page->m_uctlPageIndex);
    GetChildWindows(canvas->m_lHwnd);
    QStringList keys;
    for (qint32 h : std::as_const(g_colWindowList))
        if (QWidget* ctl = canvas->GetControlFromHwnd(h))
            if (CtrlRef m = page->GetCurrentCtrlCls(ctl)) keys << m->m_strKey;
    return keys;
}

// The picture is written as a 4 by 4 BMP. The save's result is not checked, so the target folder
// must already exist.
QString BmpFile(const QString& path) {
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(path, "BMP");
    return path;
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies the rows that its namesake runs
// once each.
class tst_formdsgn : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void settingsRead_data();
    void settingsRead();
    void settingsWrittenAtUnload();
    void settingsSurviveAFailingDisk_data();
    void settingsSurviveAFailingDisk();
    void variableLinkOpenedOnceTheStoreCanBeHad();
    void startUpState();
    void modeSwitch();
    void runWindowOptions_data();
    void runWindowOptions();
    void maximisedRunKeepsMaximised();
    void escapeOnlyEndsRunMode();
    void runCycleSeam();
    void deactivationReleasesHeldButton();
    void closeHidesAndShowResumes();
    void releaseUnloads();
    void automationRefusals_data();
    void automationRefusals();
    void panelStartKeepsDesignSize();
    void pageKeysAndCanvasReuse();
    void deletePageRules_data();
    void deletePageRules();
    void lockCommand();
    void readOnlyPanelLocksEverything();
    void scrollBarsReachLargeCanvas();
    void runModeCentresSmallCanvas();
    void splitterLimits();
    void fitMakesTheAreaTheCanvas();
    void standaloneCloseAsksToSave_data();
    void standaloneCloseAsksToSave();
    void saveOpenKeepsZOrderAndNames();
    void libraryMovedThenCopied();
    void saveFailsWhenAPictureCannotBeCarried();
    void designerSavesWhatAHeadlessReadKeeps();
    void manyPagesSelectOneTab();
    void failedOpenKeepsPanel_data();
    void failedOpenKeepsPanel();
    void openFileWithoutPages();
    void windowOrder();
    void catalogueLookups();

private:
    // With bLoad false the window is built but Load is not called. Every test here takes the
    // default.
    std::unique_ptr<frmFormDsgn> NewWindow(bool bLoad = true) {
        auto w = std::make_unique<frmFormDsgn>();
        if (bLoad) w->Load();
        return w;
    }
    // The window reads this file at Load and rewrites it at Unload. It lies under the test home,
    // so each test starts without one.
    QString ConfigFile() const { return m_dir->path() + "/config/Quorvel/Quorvel.ini"; }
    // This process's own: a second Quorvel has its own beside it.
    QString TempLibrary() const {
        // This is the picture library folder of a panel not yet saved. It is keyed by this
        // process's id.
        return m_dir->path() + "/data/Quorvel/ImgLib Temp/" + QString::number(QCoreApplication::applicationPid());
    }

    // Replaced in every init. Resetting the pointer deletes the previous test's folder along with
    // its files.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Handed to the message service at initTestCase. Tests set it just before a command that asks
    // a question, so it has to be read each time a message is answered.
    int m_lAnswer = MsgBox::OK;
};

void tst_formdsgn::initTestCase() {
    // Set before any window loads, so every Load opens a store held in memory. The one test that
    // changes it puts it back.
    qputenv("QUORVEL_VARS", "memory:shelltest");
    qvtest::AnswerMessagesFrom(m_lAnswer);
}

// Every test starts from a fresh home with the answer OK, an unmodified panel and an empty message
// history. g_bModified is global and would otherwise carry over from the previous test.
void tst_formdsgn::init() {
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    m_lAnswer = MsgBox::OK;
    g_bModified = false;
    clsMessageService::Instance().ClearHistory();
}

// The time interval is static and shared by all windows, so a test that changes it would change
// the next test's timer.
void tst_formdsgn::cleanup() { g_lTimeInterval = 100; }

// ---------------------------------------------------------------- settings

void tst_formdsgn::settingsRead_data() {
    // Run sizes are compared as read. Edit sizes are compared on whole pixels, since the window is
    // sized to them.
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("runWidth");
    QTest::addColumn<int>("runHeight");
    QTest::addColumn<int>("editWidth");  // -1: the window's own size
    QTest::addColumn<int>("editHeight");
    QTest::newRow("no file") << QByteArray() << 12000 << 7400 << -1 << -1;
    QTest::newRow("sizes") << QByteArray("[FormSize]\nRunWidth=9000\nRunHeight=6000\nWidth=15000\nHeight=9000\n")
                           << 9000 << 6000 << 15000 << 9000;
    // Section and key names are matched without regard to case. Edit sizes of 250 by 150 are too
    // small, so the edit size falls back to 12000 by 7400.
    QTest::newRow("too small") << QByteArray("[formsize]\nwidth=250\nHEIGHT=150\n") << 12000 << 7400 << 12000 << 7400;
    // 300 and 200 are still refused, while 301 and 201 in the next row are taken. A width must
    // exceed 300 and a height must exceed 200.
    QTest::newRow("at the limits") << QByteArray("[FormSize]\nWidth=300\nHeight=200\n") << 12000 << 7400 << 12000
                                   << 7400;
    QTest::newRow("just above") << QByteArray("[FormSize]\nWidth=301\nHeight=201\n") << 12000 << 7400 << 301 << 201;
    // Not a number: reading stops at that key, the keys before it stay.
    QTest::newRow("bad run height") << QByteArray("[FormSize]\nRunWidth=8000\nRunHeight=abc\nWidth=15000\n") << 8000
                                    << 0 << -1 << -1;
}

void tst_formdsgn::settingsRead() {
    QFETCH(QByteArray, ini);
    QFETCH(int, runWidth);
    QFETCH(int, runHeight);
    QFETCH(int, editWidth);
    QFETCH(int, editHeight);
    // An empty row writes no file at all, which tests the defaults.
    if (!ini.isEmpty()) WriteFile(ConfigFile(), ini);
    auto w = NewWindow();
    QCOMPARE(w->RunWindowWidth(), runWidth);
    QCOMPARE(w->RunWindowHeight(), runHeight);
    // Expects either the size the window opened with or the ini value rounded to pixels.
    QCOMPARE(w->EditWindowWidth(), editWidth < 0 ? w->OuterWidthTwips() : OnPixelsX(editWidth));
    QCOMPARE(w->EditWindowHeight(), editHeight < 0 ? w->OuterHeightTwips() : OnPixelsY(editHeight));
    // The window opens at its edit size, so the outer width equals the stored edit width.
    QCOMPARE(w->OuterWidthTwips(), w->EditWindowWidth());
    w->Unload();
}

void tst_formdsgn::settingsWrittenAtUnload() {
    // Another section and an unknown key are written in; Unload should drop both.
    WriteFile(ConfigFile(), "[Other]\nKey=1\n[FormSize]\nRunWidth=9000\nJunk=2\n");
    auto w = NewWindow();
    const int editWidth = w->EditWindowWidth();
    w->Unload();
    clsProfile p;
    p.SetFileName(ConfigFile());
    // Only FormSize is written back. RunHeight gets the default 7400 although the file had none,
    // Width gets the window's edit width, and Junk is gone.
    QCOMPARE(p.GetSectNames(), QStringList{"FormSize"});
    QCOMPARE(p.GetString("FormSize", "RunWidth", ""), QString("9000"));
    QCOMPARE(p.GetString("FormSize", "RunHeight", ""), QString("7400"));
    QCOMPARE(p.GetString("FormSize", "Width", ""), QString::number(editWidth));
    QCOMPARE(p.GetString("FormSize", "Junk", "gone"), QString("gone"));
}

// The settings are replaced in one piece at unload: a disk that fails on the way
// leaves the old file whole, never emptied by the sections deleted first.
void tst_formdsgn::settingsSurviveAFailingDisk_data() {
    QTest::addColumn<QString>("fault");
    // One row fails the write itself with ENOSPC. The other lets writes pass and fails the sync
    // with EIO.
    QTest::newRow("disk full") << "write";
    QTest::newRow("lost write reported at sync") << "sync";
}

void tst_formdsgn::settingsSurviveAFailingDisk() {
    QFETCH(QString, fault);
    const QByteArray old = "[Other]\nKey=1\n[FormSize]\nRunWidth=9000\n";
    WriteFile(ConfigFile(), old);
    auto w = NewWindow();
    // The hooks replace the low-level calls of the file layer. Each row sets only one hook and
    // leaves the rest as they are.
    FileFaultHooks hooks;
    if (fault == QLatin1String("write"))
        hooks.fnWrite = [](int, const char*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
    else
        hooks.fnSyncFile = [](int) {
            errno = EIO;
            return -1;
        };
    SetFileFaultHooks(hooks);
    w->Unload();
    // Cleared right after Unload, so reading the file back below goes through the real calls.
    SetFileFaultHooks({});
    QFile f(ConfigFile());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file must match the old bytes exactly, with neither the rewritten FormSize nor an
    // emptied file.
    QCOMPARE(f.readAll(), old);
}

// A store that cannot be had when the window starts (here: its folder is a file)
// fails the start-up as before, and the run timer tries the link again on every
// tick until the store can be had.
void tst_formdsgn::variableLinkOpenedOnceTheStoreCanBeHad() {
    // A plain file sits where the sqlite store needs a folder, so vars.db cannot be created under
    // it.
    const QString blocker = m_dir->path() + "/blocked";
    WriteFile(blocker, "a file where the store's folder should be");
    qputenv("QUORVEL_VARS", ("sqlite:" + blocker + "/vars.db").toUtf8());
    // The destructor runs on every return, including a failed QVERIFY, so later tests still get
    // the memory store.
    struct Restore {
        ~Restore() { qputenv("QUORVEL_VARS", "memory:shelltest"); }
    } restore;
    auto w = NewWindow();
    QVERIFY(!w->Vars());
    // The failure is shown to the user as this prompt, and the window has no store.
    QVERIFY(Prompts().contains(QStringLiteral("Loading Failed.")));
    w->Present(); // what a client does next: the window runs without a store
    QVERIFY(w->RunTimerActive());
    // Three intervals pass while the blocker is still there, and the retries keep failing.
    QTest::qWait(3 * w->RunTimerInterval());
    QVERIFY(!w->Vars());
    // Once the file is removed, QTRY_VERIFY polls until a later tick has linked the store.
    QVERIFY(QFile::remove(blocker));
    QTRY_VERIFY(w->Vars());
    // Setting an index and then a value, and reading it back, shows the linked store is live and
    // not just present.
    w->Vars()->SetIndex(3);
    w->Vars()->SetValue(QStringLiteral("live"));
    QCOMPARE(w->Vars()->Value(), QVariant(QStringLiteral("live")));
    w->Unload();
}

// ---------------------------------------------------------------- start-up and modes

void tst_formdsgn::startUpState() {
    auto w = NewWindow();
    QVERIFY(w->DesignMode());
    QVERIFY(!w->RunTimerActive());
    QCOMPARE(w->TabCount(), 1);
    QCOMPARE(w->TabStrip()->tabText(0), QString("Page1"));
    // TabKey counts tabs from 1 while tabText counts them from 0, so both refer to the one tab.
    QCOMPARE(w->TabKey(1), QString("Page1"));
    QCOMPARE(w->GetCurrentPageIndex(), 1);
    // A canvas at index 0 exists and stays hidden.
    QVERIFY(w->PageCanvas(0) && w->PageCanvas(0)->isHidden());
    // The caption holds the file name, the mode and the display size in pixels; an unsaved panel
    // is Untitled.
    QCOMPARE(w->windowTitle(), QString("Untitled - Operation Panel [Design] - 800x600"));
    QCOMPARE(frmFormDsgn::TimeInterval(), 100);
    QVERIFY(!g_bModified);
    QVERIFY(w->ToolBoxButton("pointer")->isChecked());
    // The pointer tool is chosen, and the tool type reads -1 while it is.
    QCOMPARE(w->GetSelectToolType(), -1);
    QVERIFY(w->EditButton("mode")->isChecked());
    // An unsaved panel works in the per-process temporary library, and Load creates that folder.
    QCOMPARE(g_strPicLibFolderPath, TempLibrary());
    QVERIFY(QFileInfo(TempLibrary()).isDir());
    w->Unload();
}

void tst_formdsgn::modeSwitch() {
    auto w = NewWindow();
    w->Present();
    // The design size is recorded so the return from run mode can be checked. It must not be 12000
    // wide, or a wrong restore to the run width would go unnoticed.
    const int designWidth = w->OuterWidthTwips();
    const int designHeight = w->OuterHeightTwips();
    QVERIFY(designWidth != 12000);

    // Run mode sizes the window to the run size of 12000 by 7400 on whole pixels and starts the
    // timer at 100. It disables every edit command but fit, hides the property grid and clears the
    // canvas's m_bMode.
    w->EditToolbarClick("mode");
    QVERIFY(!w->DesignMode());
    QCOMPARE(w->Mode(), 1);
    QVERIFY(w->RunTimerActive());
    QCOMPARE(w->RunTimerInterval(), 100);
    QCOMPARE(w->windowTitle(), QString("Untitled - Operation Panel [Run] - 800x600"));
    QCOMPARE(w->OuterWidthTwips(), OnPixelsX(12000));
    QCOMPARE(w->OuterHeightTwips(), OnPixelsY(7400));
    QVERIFY(!w->EditButton("mode")->isChecked());
    QVERIFY(w->EditButton("fit")->isEnabled());
    for (const char* k : {"addpage", "delpage", "copyctrl", "pastectrl", "delctrl", "lockctrl", "option", "piclib",
                          "zorder"})
        QVERIFY2(!w->EditButton(k)->isEnabled(), k);
    QVERIFY(!w->ToolBoxButton("label")->isEnabled());
    QVERIFY(w->PropertyGridPane()->isHidden());
    QVERIFY(!w->ShownCanvas()->m_bMode);

    // Back in design mode the design size returns, and the run size stays as it was rounded to
    // pixels. Switching mode does not mark the panel modified.
    w->EditToolbarClick("mode");
    QVERIFY(w->DesignMode());
    QVERIFY(!w->RunTimerActive());
    QCOMPARE(w->windowTitle(), QString("Untitled - Operation Panel [Design] - 800x600"));
    QCOMPARE(w->OuterWidthTwips(), designWidth);
    QCOMPARE(w->OuterHeightTwips(), designHeight);
    QCOMPARE(w->RunWindowWidth(), OnPixelsX(12000));
    QVERIFY(w->EditButton("mode")->isChecked());
    QVERIFY(!w->EditButton("fit")->isEnabled());
    QVERIFY(w->EditButton("addpage")->isEnabled());
    QVERIFY(!w->EditButton("delpage")->isEnabled()); // one tab only
    QVERIFY(w->ToolBoxButton("chart")->isEnabled());
    QVERIFY(!w->PropertyGridPane()->isHidden());
    QVERIFY(w->ShownCanvas()->m_bMode);
    QVERIFY(!g_bModified);
    w->Unload();
}

void tst_formdsgn::runWindowOptions_data() {
    QTest::addColumn<bool>("onTop");
    QTest::addColumn<bool>("hideToolBar");
    QTest::newRow("neither") << false << false;
    QTest::newRow("on top") << true << false;
    QTest::newRow("toolbar hidden") << false << true;
}

void tst_formdsgn::runWindowOptions() {
    QFETCH(bool, onTop);
    QFETCH(bool, hideToolBar);
    auto w = NewWindow();
    // The options are set on the panel before it is shown. PanelStart is what applies them.
    w->Pages()->m_bShowOnTop = onTop;
    w->Pages()->m_bHideToolBar = hideToolBar;
    w->Present();
    QToolBar* edit = w->findChild<QToolBar*>("tbrEdit");
    QVERIFY(edit);
    // Qt hides a visible widget when its window flags change, so the isVisible checks show the
    // window was shown again after each switch.
    w->PanelStart();
    QCOMPARE(bool(w->windowFlags() & Qt::WindowStaysOnTopHint), onTop);
    QCOMPARE(edit->isHidden(), hideToolBar);
    QVERIFY(w->isVisible());
    if (hideToolBar) // the page area starts right below the window's top
        QVERIFY(w->TabStrip()->y() <= TwipsToPixelsY(20) + 1);
    // PanelStop undoes both options whatever they were.
    w->PanelStop();
    QVERIFY(!(w->windowFlags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!edit->isHidden());
    QVERIFY(w->isVisible());
    w->Unload();
}

void tst_formdsgn::maximisedRunKeepsMaximised() {
    auto w = NewWindow();
    w->Present();
    // The test name treats state 2 as maximised.
    w->SetWindowState(2);
    QCOMPARE(w->WindowState(), 2);
    // Starting a maximised window keeps it maximised instead of sizing it to the run size.
    w->PanelStart();
    QCOMPARE(w->Mode(), 1);
    QCOMPARE(w->WindowState(), 2);
    w->SetWindowState(1); // anything but 2 gives a normal window
    QCOMPARE(w->WindowState(), 0);
    w->Unload();
}

void tst_formdsgn::escapeOnlyEndsRunMode() {
    auto w = NewWindow();
    w->Present();
    // In design mode Escape changes nothing. In run mode it returns to design mode, stops the
    // timer and checks the mode button again.
    QTest::keyClick(w->ShownCanvas(), Qt::Key_Escape);
    QVERIFY(w->DesignMode());
    QVERIFY(w->EditButton("mode")->isChecked());
    w->PanelStart();
    QTest::keyClick(w->ShownCanvas(), Qt::Key_Escape);
    QVERIFY(w->DesignMode());
    QVERIFY(!w->RunTimerActive());
    QVERIFY(w->EditButton("mode")->isChecked());
    w->Unload();
}

void tst_formdsgn::runCycleSeam() {
    auto log = std::make_shared<RunLog>();
    auto w = NewWindow();
    // SetRunCycle attaches the canvases that already exist at once, which is why the count is
    // already 1 before any page is added.
    w->SetRunCycle(std::make_unique<FakeRunCycle>(log));
    QCOMPARE(log->lCanvases, 1); // the canvas of Page1
    w->Present(); // re-entering design mode runs the stop pass too
    QCOMPARE(log->lStartTicks, 0);
    QCOMPARE(log->lStops, 1);
    // Each added page attaches its new canvas to the cycle.
    w->EditToolbarClick("addpage");
    QCOMPARE(log->lCanvases, 2);
    // PanelStart runs one start pass at once. RunStart is false afterwards, and the timer's ticks
    // count as plain ticks.
    w->PanelStart();
    QCOMPARE(log->lStartTicks, 1);
    QVERIFY(!w->RunStart());
    QTRY_VERIFY(log->lTicks >= 2);
    w->PanelStart(); // running already: nothing
    QCOMPARE(log->lStartTicks, 1);
    w->Present(); // re-applies run mode: a new start pass
    QCOMPARE(log->lStartTicks, 2);
    w->PanelStop();
    QCOMPARE(log->lStops, 2);
    // After PanelStop the tick count stays fixed for three intervals, which shows the timer is
    // stopped.
    const int ticks = log->lTicks;
    QTest::qWait(3 * w->RunTimerInterval());
    QCOMPARE(log->lTicks, ticks);
    w->PanelStop(); // stopped already: nothing
    QCOMPARE(log->lStops, 2);
    w->Unload();
}

void tst_formdsgn::deactivationReleasesHeldButton() {
    auto w = NewWindow();
    // Controls added in the order 0, 1, 2 stack as Button_1, Text_1, Label_1 from the top down,
    // and the newest control is on top. Kind 2 is therefore the button.
    const CtrlRef model = AddControl(*w, 2);
    w->Present();
    w->PanelStart();
    uctlPage* canvas = w->ShownCanvas();
    QSignalSpy clicks(canvas, &uctlPage::CommandClick);
    QWidget* button = model->m_objCtrl;
    // The press is never followed by a release, so the canvas still holds the mouse.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    QVERIFY(canvas->MouseState());
    QEvent deactivate(QEvent::WindowDeactivate);
    // Deactivation releases the button without a click: mouse state is cleared, the button is not
    // down, and CommandClick is never sent.
    QApplication::sendEvent(w.get(), &deactivate);
    QVERIFY(!canvas->MouseState());
    QVERIFY(!static_cast<QAbstractButton*>(button)->isDown());
    QCOMPARE(clicks.count(), 0);
    w->Unload();
}

void tst_formdsgn::closeHidesAndShowResumes() {
    auto log = std::make_shared<RunLog>();
    auto w = NewWindow();
    w->SetRunCycle(std::make_unique<FakeRunCycle>(log));
    // One client reference is taken, so closing is about hiding and not unloading.
    w->AddRef();
    w->PanelStart();
    QVERIFY(w->isVisible());
    // close returns false because the close is refused. The window only hides and stops the timer,
    // and keeps Mode 1.
    QVERIFY(!w->close());
    QVERIFY(!w->isVisible());
    QVERIFY(!w->RunTimerActive());
    QCOMPARE(w->Mode(), 1); // the mode is remembered
    QCOMPARE(w->ClientCount(), 1);
    // Showing again resumes run mode, which counts a second start pass.
    w->Present();
    QVERIFY(w->isVisible());
    QVERIFY(w->RunTimerActive());
    QCOMPARE(log->lStartTicks, 2);
    // Closing in design mode brings design mode back.
    w->PanelStop();
    QVERIFY(!w->close());
    w->Present();
    QCOMPARE(w->Mode(), 0);
    QVERIFY(!w->RunTimerActive());
    // Release drops the only client reference, which ends this test's window.
    w->Release();
}

void tst_formdsgn::releaseUnloads() {
    auto w = NewWindow();
    // With two references the first Release leaves the panel loaded. The second unloads it once
    // and Pages becomes null.
    QSignalSpy unloaded(w.get(), &frmFormDsgn::Unloaded);
    w->AddRef();
    w->AddRef();
    w->Release();
    QCOMPARE(unloaded.count(), 0);
    w->Release();
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!w->Pages());
    // A Release with no client left keeps the count at 0 and sends no second Unloaded.
    w->Release(); // no client left: nothing more
    QCOMPARE(w->ClientCount(), 0);
    QCOMPARE(unloaded.count(), 1);

    // A window the user started stays when the last client goes.
    auto own = NewWindow();
    // A standalone window is not unloaded when its last client goes. It has to be unloaded
    // explicitly.
    own->SetStandalone(true);
    QSignalSpy ownUnloaded(own.get(), &frmFormDsgn::Unloaded);
    own->AddRef();
    own->Release();
    QCOMPARE(ownUnloaded.count(), 0);
    own->Unload();
}

void tst_formdsgn::automationRefusals_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("refused");
    // Intervals from 50 to 500 are taken, and 49 and 501 are refused.
    QTest::newRow("interval 49") << "TimeInterval" << 49 << true;
    QTest::newRow("interval 50") << "TimeInterval" << 50 << false;
    QTest::newRow("interval 500") << "TimeInterval" << 500 << false;
    QTest::newRow("interval 501") << "TimeInterval" << 501 << true;
    // With two pages, 1 and 2 are taken, and 0 and 3 are refused.
    QTest::newRow("page 0") << "Page" << 0 << true;
    QTest::newRow("page 1") << "Page" << 1 << false;
    QTest::newRow("page 2") << "Page" << 2 << false;
    QTest::newRow("page 3") << "Page" << 3 << true;
}

void tst_formdsgn::automationRefusals() {
    QFETCH(QString, member);
    QFETCH(int, value);
    QFETCH(bool, refused);
    auto w = NewWindow();
    // A second page makes 2 a valid page. Page 1 is shown before the run starts, so a refused page
    // leaves 1.
    w->EditToolbarClick("addpage");
    w->SetPage(1);
    w->PanelStart();
    const int interval = frmFormDsgn::TimeInterval();
    int number = 0;
    // A refusal comes as a thrown clsError. number stays 0 when nothing is thrown.
    try {
        if (member == "Page") w->SetPage(value);
        else w->SetTimeInterval(value);
    } catch (const clsError& e) {
        number = e.Number();
    }
    QCOMPARE(number, refused ? 387 : 0);
    if (member == "Page") {
        // A refused page leaves page 1, and in every case the shown page is the one on the tab
        // Page names.
        QCOMPARE(w->Page(), refused ? 1 : value);
        QCOMPARE(w->ShownPage().get(), w->PageOfTab(w->Page()).get());
    } else {
        // A refused interval changes neither the shared value nor the running timer. The timer
        // keeps running either way.
        QCOMPARE(frmFormDsgn::TimeInterval(), refused ? interval : value);
        QCOMPARE(w->RunTimerInterval(), refused ? interval : value);
        QVERIFY(w->RunTimerActive());
    }
    w->Unload();
    g_lTimeInterval = 100;
}

void tst_formdsgn::panelStartKeepsDesignSize() {
    auto w = NewWindow();
    w->Present();
    // The edit size is kept through a run. Stopping restores it, and the run height stored on
    // pixels is used again by the next start.
    const int width = w->OuterWidthTwips();
    const int height = w->OuterHeightTwips();
    w->PanelStart();
    QCOMPARE(w->OuterWidthTwips(), OnPixelsX(12000));
    QCOMPARE(w->EditWindowWidth(), width);
    w->PanelStop();
    QCOMPARE(w->OuterWidthTwips(), width);
    QCOMPARE(w->OuterHeightTwips(), height);
    QCOMPARE(w->RunWindowHeight(), OnPixelsY(7400));
    w->PanelStart();
    QCOMPARE(w->OuterHeightTwips(), OnPixelsY(7400));
    w->Unload();
}

// ---------------------------------------------------------------- pages and tabs

void tst_formdsgn::pageKeysAndCanvasReuse() {
    auto w = NewWindow();
    // Adding a page marks the panel changed, shows the new page and enables delete now that there
    // are two tabs.
    w->EditToolbarClick("addpage");
    QVERIFY(g_bModified);
    QCOMPARE(w->TabCount(), 2);
    QCOMPARE(w->TabKey(2), QString("Page2"));
    QCOMPARE(w->TabStrip()->tabText(1), QString("Page2"));
    QCOMPARE(w->Page(), 2); // the new page is shown
    QCOMPARE(w->GetCurrentPageIndex(), 2);
    QVERIFY(w->EditButton("delpage")->isEnabled());

    // Deleting frees canvas index 2, so PageCanvas(2) returns null.
    w->EditToolbarClick("delpage"); // answered OK
    QCOMPARE(w->TabCount(), 1);
    QVERIFY(!w->PageCanvas(2));
    QCOMPARE(w->Page(), 1);
    QVERIFY(!w->EditButton("delpage")->isEnabled());

    w->EditToolbarClick("addpage");
    // Key numbers keep counting up and Page2 is not reused, while the canvas index 2 is reused.
    QCOMPARE(w->TabKey(2), QString("Page3")); // numbers are not used twice
    QCOMPARE(w->ShownPage()->Name(), QString("Page3"));
    QCOMPARE(w->GetCurrentPageIndex(), 2);    // the lowest free canvas index
    QCOMPARE(w->ShownPage()->m_strPageKey, QString("Page3"));
    QCOMPARE(w->Pages()->Count(), 2);

    // Only the shown page's canvas is visible.
    w->Present();
    w->SetPage(1);
    QVERIFY(w->PageCanvas(1)->isVisible());
    QVERIFY(!w->PageCanvas(2)->isVisible());
    // Changing the strip's current tab switches which canvas is visible, just as a click does.
    w->TabStrip()->setCurrentIndex(1); // as a click on the tab
    QVERIFY(!w->PageCanvas(1)->isVisible());
    QVERIFY(w->PageCanvas(2)->isVisible());
    QCOMPARE(w->ShownPage()->Name(), QString("Page3"));
    w->Unload();
}

void tst_formdsgn::deletePageRules_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<int>("tabsAfter");
    // The prompt names the page. A locked page gets a refusal and no question, and nothing is
    // deleted.
    QTest::newRow("confirmed") << false << int(MsgBox::OK) << "Page2 is deleted. Are you sure?" << 1;
    QTest::newRow("cancelled") << false << int(MsgBox::Cancel) << "Page2 is deleted. Are you sure?" << 2;
    QTest::newRow("locked") << true << int(MsgBox::OK) << "Delete failed because of page-locked." << 2;
}

void tst_formdsgn::deletePageRules() {
    QFETCH(bool, locked);
    QFETCH(int, answer);
    QFETCH(QString, prompt);
    QFETCH(int, tabsAfter);
    auto w = NewWindow();
    w->EditToolbarClick("addpage");
    // A label on Page2, so a kept page can be checked for its control. Locking here locks Page2,
    // the page shown.
    AddControl(*w, 0);
    if (locked) w->EditToolbarClick("lockctrl");
    // The flag and the history are reset after setup, so only the delete command's effects are
    // counted.
    g_bModified = false;
    clsMessageService::Instance().ClearHistory();
    m_lAnswer = answer;
    w->EditToolbarClick("delpage");
    QCOMPARE(Prompts(), QStringList{prompt});
    QCOMPARE(w->TabCount(), tabsAfter);
    QCOMPARE(w->Pages()->Count(), tabsAfter);
    // The command marks the panel changed even when the user changed his mind.
    QCOMPARE(g_bModified, !locked);
    // When the page stays, its label and the label's live widget stay too.
    if (tabsAfter == 2) {
        QCOMPARE(w->ShownPage()->m_colLabelCtrls->Count(), 1);
        QVERIFY(w->ShownPage()->m_colLabelCtrls->ObjectAt<clsCtrlBase>(1)->m_objCtrl);
    }
    w->Unload();
}

void tst_formdsgn::lockCommand() {
    auto w = NewWindow();
    AddControl(*w, 2);
    // Locking disables the editing commands and tools and puts a lock icon on the tab. It leaves
    // the page's controls enabled, and the panel is not marked changed.
    w->EditToolbarClick("lockctrl");
    QVERIFY(w->PageLocked());
    QVERIFY(w->ShownPage()->Locked());
    QVERIFY(w->ShownPage()->m_colButtonCtrls->ObjectAt<clsCtrlBase>(1)->m_bEnableCtrl);
    QVERIFY(!w->TabStrip()->tabIcon(0).isNull());
    QVERIFY(w->EditButton("lockctrl")->isChecked());
    for (const char* k : {"copyctrl", "pastectrl", "delctrl", "label", "chart"}) {
        // EditButton gives null for a tool name, so the tool is looked up in the toolbox instead.
        QAction* a = w->EditButton(k) ? w->EditButton(k) : w->ToolBoxButton(k);
        QVERIFY2(!a->isEnabled(), k);
    }
    QVERIFY(!g_bModified);
    w->EditToolbarClick("lockctrl");
    QVERIFY(!w->PageLocked());
    QVERIFY(w->TabStrip()->tabIcon(0).isNull());
    QVERIFY(w->ToolBoxButton("label")->isEnabled());
    QVERIFY(!g_bModified);
    w->Unload();
}

void tst_formdsgn::readOnlyPanelLocksEverything() {
    const QString path = m_dir->path() + "/system.xml";
    {
        auto w = NewWindow();
        // The system flag is saved with the panel. On open it locks the page and disables adding
        // pages, locking and options.
        w->Pages()->m_bSystem = true;
        QVERIFY(w->SaveFile(path));
        w->Unload();
    }
    auto w = NewWindow();
    QVERIFY(w->OpenFile(path));
    QVERIFY(w->ShownPage()->Locked());
    QVERIFY(w->PageLocked());
    for (const char* k : {"addpage", "lockctrl", "option"}) QVERIFY2(!w->EditButton(k)->isEnabled(), k);
    QVERIFY(!w->ToolBoxButton("label")->isEnabled());
    w->Unload();
}

// ---------------------------------------------------------------- layout

void tst_formdsgn::scrollBarsReachLargeCanvas() {
    auto w = NewWindow();
    // Size type 1 takes the canvas size in pixels from these two fields. ApplyCanvasSize has to
    // run before the window is shown.
    w->Pages()->m_lCanvasSizeType = 1;
    w->Pages()->m_lCanvasWidth = 3000;
    w->Pages()->m_lCanvasHeight = 2500;
    w->ApplyCanvasSize();
    w->Present();
    w->PanelStart();
    QScrollBar* h = w->CanvasScrollBar(Qt::Horizontal);
    QScrollBar* v = w->CanvasScrollBar(Qt::Vertical);
    // The scroll bars count in twips. The maximum is the whole canvas and the page step one
    // twentieth of it. A maximum above 32767 shows the range is not kept to 16 bits.
    QCOMPARE(h->maximum(), PixelsToTwipsX(3000));
    QCOMPARE(v->maximum(), PixelsToTwipsY(2500));
    QCOMPARE(v->pageStep(), qRound(PixelsToTwipsY(2500) / 20.0));
    QVERIFY(h->isVisible());
    QVERIFY(v->isVisible());
    QVERIFY(h->maximum() > 32767);
    // Each scroll value moves the page surface by the same number of twips in the opposite
    // direction.
    h->setValue(40000);
    v->setValue(37000);
    QCOMPARE(w->ShownCanvas()->SurfaceLeft(), -40000);
    QCOMPARE(w->ShownCanvas()->SurfaceTop(), -37000);
    w->Unload();
}

void tst_formdsgn::runModeCentresSmallCanvas() {
    // A run area of 20000 by 15000 twips is larger than a 640 by 480 canvas, so no scroll bar
    // shows and the surface is centred.
    WriteFile(ConfigFile(), "[FormSize]\nRunWidth=20000\nRunHeight=15000\n");
    auto w = NewWindow();
    w->Pages()->m_lDisplay = 0; // 640 x 480
    w->ApplyCanvasSize();
    w->Present();
    w->PanelStart();
    uctlPage* c = w->ShownCanvas();
    QVERIFY(!w->CanvasScrollBar(Qt::Horizontal)->isVisible());
    QVERIFY(!w->CanvasScrollBar(Qt::Vertical)->isVisible());
    QVERIFY(c->SurfaceLeft() > 0);
    QVERIFY(c->SurfaceTop() > 0);
    // Centring leaves equal margins. For example, a 1000-twip area with a 600-twip surface puts
    // the left edge at 200, and 2*200 + 600 - 1000 = 0. Two twips are allowed for pixel rounding.
    QVERIFY(qAbs(2 * c->SurfaceLeft() + c->SurfaceWidth() - c->TwipsWidth()) <= 2);
    // Back in design mode the page sits in the top-left corner again.
    w->PanelStop();
    QCOMPARE(c->SurfaceLeft(), 0);
    QCOMPARE(c->SurfaceTop(), 0);
    w->Unload();
}

void tst_formdsgn::splitterLimits() {
    auto w = NewWindow();
    w->Present();
    QWidget* split = w->findChild<QWidget*>("imgSeparate");
    QVERIFY(split);
    // The separator is held at least 1000 twips from the left and at most 1000 twips short of the
    // right, so 0 and a huge value land on those limits.
    w->MoveSeparator(0);
    w->LayoutWindow();
    QCOMPARE(split->x(), TwipsToPixelsX(1000));
    const int W = PixelsToTwipsX(w->centralWidget()->width());
    w->MoveSeparator(1 << 30);
    w->LayoutWindow();
    QCOMPARE(split->x(), TwipsToPixelsX(W - 1000));
    // The grid keeps its width from the splitter when the window changes size.
    const int gridWidth = w->PropertyGridPane()->width();
    // Widening the window by 100 pixels keeps the grid's width and moves the separator right by
    // those 100 pixels.
    w->resize(w->width() + 100, w->height());
    QCOMPARE(w->PropertyGridPane()->width(), gridWidth);
    QCOMPARE(split->x(), TwipsToPixelsX(W - 1000) + 100);
    w->Unload();
}

void tst_formdsgn::fitMakesTheAreaTheCanvas() {
    auto w = NewWindow();
    w->Present();
    const int designWidth = w->OuterWidthTwips();
    // Fit does nothing in design mode.
    w->Fit(); // design mode: nothing
    QCOMPARE(w->OuterWidthTwips(), designWidth);
    w->PanelStart();
    QVERIFY(w->CanvasScrollBar(Qt::Vertical)->isVisible()); // 600 pixels do not fit in 7400 twips
    // In run mode Fit resizes the window so the page area is the 800 by 600 canvas within a pixel.
    // The scroll bars go, and the run width becomes the new outer width.
    w->EditToolbarClick("fit");
    uctlPage* c = w->ShownCanvas();
    QVERIFY(qAbs(c->TwipsWidth() - PixelsToTwipsX(800)) <= PixelsToTwipsX(1));
    QVERIFY(qAbs(c->TwipsHeight() - PixelsToTwipsY(600)) <= PixelsToTwipsY(1));
    QVERIFY(!w->CanvasScrollBar(Qt::Vertical)->isVisible());
    QVERIFY(!w->CanvasScrollBar(Qt::Horizontal)->isVisible());
    QCOMPARE(w->RunWindowWidth(), w->OuterWidthTwips());
    w->Unload();
}

void tst_formdsgn::standaloneCloseAsksToSave_data() {
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("unloaded");
    QTest::addColumn<bool>("saved");
    // An unchanged panel closes without asking. Cancel keeps the window, No closes without saving,
    // and Yes saves to the path the file answerer gives.
    QTest::newRow("unchanged") << false << int(MsgBox::Cancel) << true << false;
    QTest::newRow("cancel") << true << int(MsgBox::Cancel) << false << false;
    QTest::newRow("no") << true << int(MsgBox::No) << true << false;
    QTest::newRow("yes") << true << int(MsgBox::Yes) << true << true;
}

void tst_formdsgn::standaloneCloseAsksToSave() {
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, unloaded);
    QFETCH(bool, saved);
    const QString path = m_dir->path() + "/asked.xml";
    // Only requests of kind 1 get the path; any other file request gets an empty string. The
    // answerer is removed right after the close so later tests do not get it.
    clsMessageService::Instance().SetFileAnswerer([&](const FileRequest& r) {
        return r.lKind == 1 ? path : QString();
    });
    auto w = NewWindow();
    w->SetStandalone(true);
    w->Present();
    QSignalSpy spy(w.get(), &frmFormDsgn::Unloaded);
    g_bModified = modified;
    m_lAnswer = answer;
    clsMessageService::Instance().ClearHistory();
    w->close();
    clsMessageService::Instance().SetFileAnswerer({});
    QCOMPARE(Prompts(), modified ? QStringList{"The panel has been modified. Save changes?"} : QStringList{});
    QCOMPARE(spy.count(), unloaded ? 1 : 0);
    QCOMPARE(QFile::exists(path), saved);
    // A save from the close question clears the modified flag.
    if (saved) QVERIFY(!g_bModified);
    // A cancelled close leaves the window shown and its panel loaded, so it is unloaded here.
    if (!unloaded) {
        QVERIFY(w->isVisible());
        QVERIFY(w->Pages());
        w->Unload();
    }
}

// ---------------------------------------------------------------- panel files

void tst_formdsgn::saveOpenKeepsZOrderAndNames() {
    const QString path = m_dir->path() + "/panel.xml";
    QStringList order;
    {
        auto w = NewWindow();
        w->ShownPage()->SetName("Main");
        AddControl(*w, 0);
        AddControl(*w, 1);
        AddControl(*w, 2);
        const PageRef page = w->ShownPage();
        // The newest control is on top, so the order reverses the order in which they were added.
        QCOMPARE(StackingOrder(*w, page), (QStringList{"Button_1", "Text_1", "Label_1"}));
        // The label to the top, the button below the text box.
        page->m_colLabelCtrls->ObjectAt<clsCtrlBase>(1)->m_objCtrl->raise();
        page->m_colButtonCtrls->ObjectAt<clsCtrlBase>(1)->m_objCtrl->lower();
        order = StackingOrder(*w, page);
        QCOMPARE(order, (QStringList{"Label_1", "Text_1", "Button_1"}));
        w->EditToolbarClick("addpage");
        QVERIFY(w->SaveFile(path));
        QVERIFY(g_bModified); // the automation object clears it, not the window
        // The saved z-order counts from the top, starting at 1. Label 1, text 2, and the button,
        // lowest of three, gets 3.
        QCOMPARE(page->m_colButtonCtrls->ObjectAt<clsCtrlBase>(1)->m_lZOrder, 3);
        w->Unload();
    }
    auto w = NewWindow();
    g_bModified = true;
    // Opening clears the modified flag. The page's name becomes the tab text, while its key stays
    // Page1.
    QVERIFY(w->OpenFile(path));
    QVERIFY(!g_bModified);
    QCOMPARE(w->TabCount(), 2);
    QCOMPARE(w->TabStrip()->tabText(0), QString("Main"));
    QCOMPARE(w->TabKey(1), QString("Page1"));
    QCOMPARE(w->TabKey(2), QString("Page2"));
    const PageRef page = w->PageOfTab(1);
    QCOMPARE(page->m_strPageKey, QString("Page1"));
    QCOMPARE(StackingOrder(*w, page), order);
    // Controls read from a file are marked ADDTYPE_LOADED and get live widgets.
    for (const CtrlRef& m : {page->m_colLabelCtrls->ObjectAt<clsCtrlBase>(1),
                             page->m_colTextCtrls->ObjectAt<clsCtrlBase>(1)}) {
        QVERIFY(m && m->m_objCtrl);
        QCOMPARE(m->AddType(), qint32(ADDTYPE_LOADED));
    }
    QCOMPARE(w->FilePath(), path);
    // The library of a saved panel is the folder beside the file, named after it with .img.
    QCOMPARE(g_strPicLibFolderPath, m_dir->path() + "/panel.img");
    w->Unload();
}

void tst_formdsgn::libraryMovedThenCopied() {
    auto w = NewWindow();
    // The first save moves the temporary library beside the file and removes the temporary folder.
    BmpFile(TempLibrary() + "/red.bmp");
    const QString panel = m_dir->path() + "/panel.xml";
    QVERIFY(w->SaveFile(panel));
    QCOMPARE(g_strPicLibFolderPath, m_dir->path() + "/panel.img");
    QVERIFY(QFile::exists(m_dir->path() + "/panel.img/red.bmp"));
    QVERIFY(!QFileInfo::exists(TempLibrary()));
    QCOMPARE(PictureLibrary().size(), 1);

    // Again to the same file: the library stays as it is.
    BmpFile(m_dir->path() + "/panel.img/blue.bmp");
    QVERIFY(w->SaveFile(panel));
    QCOMPARE(g_strPicLibFolderPath, m_dir->path() + "/panel.img");

    const QString other = m_dir->path() + "/other";
    // Saving under another name copies the library and leaves the old one in place. Both pictures
    // now count in the library.
    QVERIFY(w->SaveFile(other)); // no extension: "other.img"
    QCOMPARE(g_strPicLibFolderPath, m_dir->path() + "/other.img");
    QVERIFY(QFile::exists(m_dir->path() + "/other.img/red.bmp"));
    QVERIFY(QFile::exists(m_dir->path() + "/other.img/blue.bmp"));
    QVERIFY(QFile::exists(m_dir->path() + "/panel.img/red.bmp"));
    QCOMPARE(PictureLibrary().size(), 2);

    // Opening a file whose library is missing makes an empty one.
    QVERIFY(QFile::copy(panel, m_dir->path() + "/third.xml"));
    QVERIFY(w->OpenFile(m_dir->path() + "/third.xml"));
    QVERIFY(QFileInfo(m_dir->path() + "/third.img").isDir());
    QCOMPARE(PictureLibrary().size(), 0);
    w->Unload();
}

// A new panel saved to another file system: its pictures are copied through the
// safe write, and one whose sync fails fails the save (False) with the temporary
// library and its pictures kept and still in use.
void tst_formdsgn::saveFailsWhenAPictureCannotBeCarried() {
    // /dev/shm is tried as a second file system. The test is skipped when it cannot be used or is
    // on the same device as the test home.
    QTemporaryDir other(QStringLiteral("/dev/shm/quorvel-save-XXXXXX"));
    struct stat a {}, b {};
    if (!other.isValid() || ::stat(QFile::encodeName(other.path()).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(m_dir->path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("no second file system at /dev/shm");
    auto w = NewWindow();
    const QString temp = g_strPicLibFolderPath;
    QCOMPARE(temp, TempLibrary());
    BmpFile(temp + "/red.bmp");
    // Loads the library so it lists red.bmp before the save.
    QVERIFY(LoadPictureLibrary());
    FileFaultHooks hooks;
    // Each descriptor's file name is read from its /proc/self/fd link. Syncs of .bmp files fail
    // with EIO, and every other file is really synced.
    hooks.fnSyncFile = [](int fd) {
        // Only the pictures' copies meet the failing disk.
        const QString name = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(fd));
        if (name.contains(".bmp")) {
            errno = EIO;
            return -1;
        }
        return ::fdatasync(fd);
    };
    SetFileFaultHooks(hooks);
    const QString panel = other.path() + "/panel.xml";
    // The save returns false. The temporary library stays in use with its picture, and no
    // panel.img is left on the other file system.
    QVERIFY(!w->SaveFile(panel));
    SetFileFaultHooks({});
    QCOMPARE(g_strPicLibFolderPath, temp);
    QVERIFY(QFile::exists(temp + "/red.bmp"));
    QVERIFY(!QFileInfo::exists(other.path() + "/panel.img"));
    QCOMPARE(PictureLibrary().size(), 1);
    // Once the disk works, the same save carries them.
    QVERIFY(w->SaveFile(panel));
    QCOMPARE(g_strPicLibFolderPath, other.path() + "/panel.img");
    QVERIFY(QFile::exists(other.path() + "/panel.img/red.bmp"));
    QVERIFY(!QFileInfo::exists(temp));
    w->Unload();
}

// Values no control can hold (a font size beyond single precision or not a
// number, positions that are no 32-bit number or no number at all): the designer,
// which applies them to live controls, saves what the command line tool's read
// without a display keeps, so both write the same panel.
void tst_formdsgn::designerSavesWhatAHeadlessReadKeeps() {
    const QString path = m_dir->path() + "/numbers.xml";
    // Four labels carry values out of range or out of form. Label_3's font has an empty name, and
    // Label_4's font has lower-case booleans, 12.50 and an extra seventh field.
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<clsPages Object=\"True\">\n"
                    "<Collection Object=\"True\" Property=\"m_colPages\"><clsPage Object=\"True\" Index=\"1\">\n"
                    "<Collection Object=\"True\" Property=\"m_colLabelCtrls\">\n"
                    "<clsCtrlLabel Object=\"True\" Index=\"1\"><m_strKey VT=\"8\">Label_1</m_strKey>"
                    "<Font VT=\"8\">Arial,1e39,False,False,False,False</Font><Top>99999999999999999999</Top>"
                    "<Left>1;#*</Left></clsCtrlLabel>\n"
                    "<clsCtrlLabel Object=\"True\" Index=\"2\"><m_strKey VT=\"8\">Label_2</m_strKey>"
                    "<Font VT=\"8\">Arial,nan,False,False,False,False</Font><Left>1e308</Left></clsCtrlLabel>\n"
                    "<clsCtrlLabel Object=\"True\" Index=\"3\"><m_strKey VT=\"8\">Label_3</m_strKey>"
                    "<Font VT=\"8\">,12,False,False,False,False</Font><Width>5000</Width></clsCtrlLabel>\n"
                    "<clsCtrlLabel Object=\"True\" Index=\"4\"><m_strKey VT=\"8\">Label_4</m_strKey>"
                    "<Font VT=\"8\">Arial,12.50,false,TRUE,False,False,x</Font></clsCtrlLabel>\n"
                    "</Collection><Name VT=\"8\">P</Name></clsPage></Collection></clsPages>\n");
    // The designer path opens the file with live controls and saves it. The headless path reads
    // and writes the same file with no window.
    auto w = NewWindow();
    QVERIFY(w->OpenFile(path));
    QVERIFY(w->SaveFile(m_dir->path() + "/designer.xml"));
    w->Unload();
    clsPages headless;
    QVERIFY(ReadPanelFile(path, headless));
    QVERIFY(WritePanelFile(m_dir->path() + "/headless.xml", headless));
    // Collects every Font, Top, Left and Width element with its text, in file order. Reading as
    // Latin-1 keeps bytes one for one, so the comparison is byte-wise.
    auto elements = [](const QString& file) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return QStringList();
        const QString text = QString::fromLatin1(f.readAll());
        QStringList out;
        static const QRegularExpression re("<(Font|Top|Left|Width)[^>]*>[^<]*</\\1>");
        for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(0);
        return out;
    };
    const QStringList designer = elements(m_dir->path() + "/designer.xml");
    // Four labels with four elements each make 16. Every label gets all four written, even where
    // the input had fewer.
    QCOMPARE(designer.size(), 4 * 4);
    QCOMPARE(elements(m_dir->path() + "/headless.xml"), designer);
    // A font a control can show is written in the form a control gives back.
    QCOMPARE(designer.filter(QStringLiteral("<Font")),
             QStringList(3, QStringLiteral("<Font VT=\"8\">") + DefaultFontText() + QStringLiteral("</Font>"))
                 << QStringLiteral("<Font VT=\"8\">Arial,12.5,False,True,False,False</Font>"));
}

// A file of many pages selects one tab when it is open, not one per page as each
// is attached: every selection laid the strip out and refreshed the lock picture
// of every tab, so opening N pages cost N * N. The panel going before the next
// open selects none either. What shows at the end is what attaching one by one
// left: the last page with its canvas (the only one shown), a lock picture on the
// locked pages' tabs, canvases numbered 1..N in tab order.
void tst_formdsgn::manyPagesSelectOneTab() {
    // Forty pages, with pages 3 and 7 locked.
    constexpr int kPages = 40;
    QByteArray pages;
    for (int i = 1; i <= kPages; ++i)
        pages += "<clsPage Object=\"True\" Index=\"" + QByteArray::number(i) + "\"><Name VT=\"8\">P" +
                 QByteArray::number(i) + "</Name><Locked>" + (i == 3 || i == 7 ? "True" : "False") +
                 "</Locked></clsPage>\n";
    const QString path = m_dir->path() + "/many.xml";
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<clsPages Object=\"True\">\n"
                    "<Collection Object=\"True\" Property=\"m_colPages\">\n" +
                        pages + "</Collection></clsPages>\n");
    auto w = NewWindow();
    QTabBar* strip = w->TabStrip();
    // The second round opens the same file over the loaded panel. Replacing it must still emit
    // exactly one currentChanged.
    for (int round = 0; round < 2; ++round) {
        QSignalSpy selected(strip, &QTabBar::currentChanged);
        QVERIFY(w->OpenFile(path));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(w->TabCount(), kPages);
        QCOMPARE(strip->currentIndex(), kPages - 1);
        QCOMPARE(w->ShownPage()->Name(), QStringLiteral("P%1").arg(kPages));
        QVERIFY(!strip->isHidden());
        for (int t = 0; t < kPages; ++t) {
            const PageRef page = w->PageOfTab(t + 1);
            QVERIFY(page);
            QCOMPARE(page->m_uctlPageIndex, t + 1);
            QCOMPARE(strip->tabText(t), QStringLiteral("P%1").arg(t + 1));
            // Only the last page's canvas is not hidden.
            QCOMPARE(w->PageCanvas(t + 1)->isHidden(), t != kPages - 1);
            // Tab indexes count from 0, so 2 and 6 are the locked pages 3 and 7.
            QCOMPARE(!strip->tabIcon(t).isNull(), t == 2 || t == 6);
        }
    }
    // A page added after them takes the next canvas; one deleted leaves a gap
    // that the next page fills.
    w->EditToolbarClick("addpage");
    // A page added after the forty gets canvas 41. After tab 5 is deleted, the next page takes the
    // freed index 5.
    QCOMPARE(w->ShownPage()->m_uctlPageIndex, kPages + 1);
    w->DeletePage(w->PageOfTab(5), false);
    w->EditToolbarClick("addpage");
    QCOMPARE(w->ShownPage()->m_uctlPageIndex, 5);
    w->Unload();
}

void tst_formdsgn::failedOpenKeepsPanel_data() {
    // An empty row writes nothing, so the open finds no file.
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not XML") << QByteArray("this is no panel <<<");
    QTest::newRow("broken XML") << QByteArray("<?xml version=\"1.0\"?>\n<clsPages><m_bShowGrid>True</m_b");
}

void tst_formdsgn::failedOpenKeepsPanel() {
    QFETCH(QByteArray, content);
    auto w = NewWindow();
    w->ShownPage()->SetName("Keep");
    AddControl(*w, 0);
    w->EditToolbarClick("addpage");
    // The panel object is kept, so the failed open can be checked to leave that same object in
    // place.
    const std::shared_ptr<clsPages> before = w->Pages();
    const QString library = g_strPicLibFolderPath;
    g_bModified = true;
    const QString path = m_dir->path() + "/bad.xml";
    if (!content.isEmpty()) WriteFile(path, content);
    QVERIFY(!w->OpenFile(path));
    // A failed open keeps the panel, its tabs, names, controls, canvas, library path and modified
    // flag. It also creates no library for the bad file.
    QCOMPARE(w->Pages(), before);
    QCOMPARE(w->TabCount(), 2);
    QCOMPARE(w->TabStrip()->tabText(0), QString("Keep"));
    const PageRef first = w->PageOfTab(1);
    QVERIFY(first->m_colLabelCtrls->ObjectAt<clsCtrlBase>(1)->m_objCtrl);
    QVERIFY(w->PageCanvas(first->m_uctlPageIndex));
    QCOMPARE(g_strPicLibFolderPath, library);
    QVERIFY(g_bModified);
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/bad.img"));
    w->Unload();
}

void tst_formdsgn::openFileWithoutPages() {
    const QString path = m_dir->path() + "/empty.xml";
    // A panel with no pages and display 0. The caption then shows 640x480.
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<clsPages><m_lDisplay>0</m_lDisplay></clsPages>\n");
    auto w = NewWindow();
    QVERIFY(w->OpenFile(path));
    // No page means no tab and a current index of -1.
    QCOMPARE(w->TabCount(), 0);
    QCOMPARE(w->GetCurrentPageIndex(), -1);
    QCOMPARE(w->windowTitle(), QString("empty.xml - Operation Panel [Design] - 640x480"));
    w->Present();
    w->PanelStart(); // no page: the switch still happens
    QCOMPARE(w->Mode(), 1);
    w->Unload();
}

// ---------------------------------------------------------------- helpers of the window

void tst_formdsgn::windowOrder() {
    // c is created last, so it is on top. inner is a child of b.
    QWidget parent;
    QWidget* a = new QWidget(&parent);
    QWidget* b = new QWidget(&parent);
    QWidget* inner = new QWidget(b);
    QWidget* c = new QWidget(&parent);
    GetChildWindows(HwndOf(&parent));
    // Top-most first, with a window's children listed right after it, so inner follows b.
    QCOMPARE(g_colWindowList, (QList<qint32>{HwndOf(c), HwndOf(b), HwndOf(inner), HwndOf(a)}));
    // a on top, then c; b (not listed) stays above both.
    g_colWindowList = {HwndOf(a), HwndOf(c)};
    QVERIFY(ApplyWindowOrder());
    GetChildWindows(HwndOf(&parent));
    QCOMPARE(g_colWindowList, (QList<qint32>{HwndOf(b), HwndOf(inner), HwndOf(a), HwndOf(c)}));
    // A handle that is no window stops the walk; those before it are done.
    g_colWindowList = {HwndOf(b), 0, HwndOf(a)};
    QVERIFY(!ApplyWindowOrder());
    GetChildWindows(HwndOf(&parent));
    QCOMPARE(g_colWindowList.first(), HwndOf(a));
    QVERIFY(g_colWindowList.indexOf(HwndOf(b)) > g_colWindowList.indexOf(HwndOf(c)));
    // Empties the global list that GetChildWindows fills.
    ClearWindowList();
    QVERIFY(g_colWindowList.isEmpty());
}

void tst_formdsgn::catalogueLookups() {
    // The property name is matched without regard to case, so chartType finds ChartType.
    QVERIFY(FindCatalogueRow("clsCtrlChart", "chartType"));
    QCOMPARE(QString(FindCatalogueRow("clsCtrlChart", "chartType")->strKey), QString("clsCtrlChart.ChartType"));
    // AutoUpdate is not a label property, and m_strKey has no catalogue row.
    QVERIFY(!FindCatalogueRow("clsCtrlLabel", "AutoUpdate"));
    QVERIFY(!FindCatalogueRow("clsCtrlLabel", "m_strKey"));
    QCOMPARE(QString(PropertyCatalogueRows().front().strKey), QString("clsPage.Name"));
    // The catalogue's first row is clsPage.Name, and the table holds 273 rows.
    QCOMPARE(PropertyCatalogueRows().size(), size_t(273));
    // List texts are numbered from 0 without gaps, so a position is its number.
    for (const clsCatalogueRow& row : PropertyCatalogueRows()) {
        const QStringList texts = CatalogueListTexts(row);
        // Each list text starts with its position and " - ".
        for (int k = 0; k < texts.size(); ++k)
            QVERIFY2(texts[k].startsWith(QString::number(k) + " - "), row.strKey);
        // Rows of type 1 are all Name properties.
        if (row.lTypeID == 1) QVERIFY2(QString(row.strKey).endsWith(".Name"), row.strKey);
    }
    // The description is compared as the full stored UTF-8 text.
    QCOMPARE(CatalogueDescription(*FindCatalogueRow("clsCtrlButton", "BackColor")),
             QString::fromUtf8("オブジェクト内の背景色を設定します．(Vars使用可)"));
}

// QTEST_MAIN builds the QApplication the widgets need. The moc include is there because the
// Q_OBJECT test class is declared in this .cpp file.
QTEST_MAIN(tst_formdsgn)
#include "tst_formdsgn.moc"
