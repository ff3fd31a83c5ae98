/*
 * Runs the main designer window. The constructor builds toolbars, page area and tab strip, then
 * the menus and design helpers in an order where each later one takes references to earlier ones;
 * the destructor removes the menus and history before the tabs. Load runs once per window: it
 * localizes, reads window sizes, opens the variable link, creates a first page, installs a message
 * hook and an application-wide key filter, and ends in design mode. SwitchMode flips between
 * design mode and run mode, in which a precise timer calls IRunCycle::Tick, and LayoutWindow's
 * callback notes each mode's window size unless m_bHoldSizes is set. Unload, closeEvent, AddRef
 * and Release decide whether the window only hides or goes away; MainWindow() creates the single
 * instance on demand and deletes it later on Unloaded.
 */
#include "shell/frmFormDsgn.h"
#include "canvas/uctlPage.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "persistence/modPicLib.h"
#include "platform/clsError.h"
#include "platform/clsMessageHook.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "platform/modWindows.h"
#include "runtime/clsVarEngine.h"
#include "runtime/IRunCycle.h"
#include "design/clsDesignChanges.h"
#include "design/clsEditCommands.h"
#include "design/clsDesignHistory.h"
#include "shell/clsEditMenu.h"
#include "shell/clsFormatMenu.h"
#include "shell/clsInsertMenu.h"
#include "shell/clsViewMenu.h"
#include "shell/clsDesignContextMenu.h"
#include "design/clsPropertyEditing.h"
#include "properties/uctlPropertyGrid.h"
#include "shell/clsDesignToolbars.h"
#include "shell/clsPanelFiles.h"
#include "shell/clsPageArea.h"
#include "shell/clsPageTabs.h"
#include "shell/clsProfile.h"
#include "properties/frmPicMan.h"
#include "shell/dialogs/frmSetting.h"
#include "shell/dialogs/frmZOrderSetting.h"
#include "shell/modGlobals.h"
#include "shell/modWindowSettings.h"
#include "operate/clsRunAlarms.h"
#include "operate/clsRunTrends.h"
#include "runtime/clsVarStoreUrl.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTabBar>
#include <QThread>
#include <QToolBar>

// Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one; the constructor
// calls it first.
static void InitShellResources() { Q_INIT_RESOURCE(icons); }

namespace qv {

namespace {

// The text a design caption carries until LocalizeForm puts the table's text in.
QString DesignCaption(const QString& english, int id) { return english + QLatin1Char('#') + QString::number(id); }

// Built once. The rules with object names (lblInfo, fraTabClient, uctlPropertyGrid1, imgSeparate)
// apply only to widgets carrying those names.
const QString& StyleSheet() {
    static const QString css = QStringLiteral(R"(
QToolBar { background: #f4f5f7; border: none; border-bottom: 1px solid #dcdfe4; spacing: 2px; padding: 2px 4px; }
QToolBar QToolButton { border: 1px solid transparent; border-radius: 4px; padding: 3px; }
QToolBar QToolButton:hover { background: #e6eaf0; border-color: #d3d9e2; }
QToolBar QToolButton:checked { background: #dce7f7; border-color: #9dbbe6; }
QToolBar QToolButton:disabled { background: transparent; border-color: transparent; }
QToolBar::separator { background: #dcdfe4; width: 1px; margin: 4px 5px; }
QLabel#lblInfo { color: #4a5260; padding: 0 10px; }
QTabBar::tab { background: #eceef2; color: #3b4250; border: 1px solid #d3d7de; border-bottom: none;
               border-top-left-radius: 5px; border-top-right-radius: 5px; padding: 4px 14px; margin-right: 2px; }
QTabBar::tab:selected { background: #ffffff; color: #1d2330; }
QTabBar::tab:hover:!selected { background: #f5f6f8; }
QFrame#fraTabClient { background: #ffffff; border: 1px solid #d3d7de; }
QFrame#uctlPropertyGrid1 { background: #ffffff; border: 1px solid #d3d7de; }
QWidget#imgSeparate { background: transparent; }
QWidget#imgSeparate:hover { background: #dce7f7; }
)");
    return css;
}

// Sees every key of the application before its target does (the window's key
// preview), apart from the window's own event filter, which serves its parts.
class clsKeyPreview : public QObject {
public:
    explicit clsKeyPreview(std::function<bool(QObject*, QKeyEvent*)> fn) : m_fn(std::move(fn)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Eats only the key presses the function accepts; every other event passes on. Installed
        // on qApp, it sees the events of every object.
        return event->type() == QEvent::KeyPress && m_fn(watched, static_cast<QKeyEvent*>(event));
    }

private:
    std::function<bool(QObject*, QKeyEvent*)> m_fn;
};

// The single main window. MainWindow() sets it, and the destructor and the Unloaded handler clear
// it.
frmFormDsgn*& TheMainWindow() {
    static frmFormDsgn* w = nullptr;
    return w;
}

} // namespace

// ============================================================ construction

frmFormDsgn::frmFormDsgn(QWidget* parent) : QMainWindow(parent) {
    InitShellResources();
    setObjectName(QStringLiteral("frmFormDsgn"));
    setWindowTitle(DesignCaption(QStringLiteral("Operation Panel"), 2000));
    setStyleSheet(StyleSheet());
    m_wndClient = new QWidget(this);
    m_wndClient->setObjectName(QStringLiteral("wndClient"));
    // The client widget's resizes reach eventFilter, which lays the window out again.
    m_wndClient->installEventFilter(this);
    setCentralWidget(m_wndClient);
    m_objHistory = std::make_unique<clsDesignHistory>();
    // The cast picks which interface of the window the helper receives.
    m_objFiles = std::make_unique<clsPanelFiles>(static_cast<IPanelFileWindow&>(*this));
    BuildToolbars();
    BuildPageArea();
    BuildMenu();
    m_objDesignChanges = std::make_unique<clsDesignChanges>(this);
    m_objEditCommands = std::make_unique<clsEditCommands>(*this, *m_objDesignChanges);
    m_objPropertyEditing = std::make_unique<clsPropertyEditing>(*this, *PropertyGrid(), *m_objDesignChanges);
    // Each menu is placed relative to the one made before it. The view menu gets the insert menu's
    // action as its "before" entry, so it sits in front of the insert menu in the bar.
    m_objFormatMenu = new clsFormatMenu(*this, *this, *m_objDesignChanges, *m_objEditCommands, *m_objEditMenu->Menu(),
                                        *m_objToolbars->ToolBox());
    m_objInsertMenu = new clsInsertMenu(*this, *this, *m_objEditCommands, *m_objToolbars, m_objFormatMenu->Menu());
    m_objViewMenu = new clsViewMenu(*this, *this, *m_objArea, m_objInsertMenu->Menu()->menuAction());
    m_objContextMenu = new clsDesignContextMenu(*this, *this, *m_objEditMenu, *m_objFormatMenu, *m_objInsertMenu,
                                                *m_objEditCommands,
                                                [this] { PropertyGrid()->setFocus(Qt::OtherFocusReason); });
    // The views beside the page follow the document after every step, undo and
    // redo: the place shown on the toolbar, the z-order window's list.
    connect(m_objHistory.get(), &clsDesignHistory::Changed, this, [this] {
        // After Unload, history signals no longer touch the window.
        if (m_bUnloaded) return;
        RefreshCaption(); // the file name after Save As, Open and New
        m_objEditCommands->ShowCurrentPlace();
        if (m_frmZOrder && m_frmZOrder->isVisible()) m_frmZOrder->LoadZOrderList();
    });
    connect(m_objHistory.get(), &clsDesignHistory::ModifiedChanged, this, [this] {
        if (!m_bUnloaded) RefreshCaption();
    });
    m_objRunAlarms = new clsRunAlarms(*this);
    m_objRunTrends = new clsRunTrends(*this, static_cast<const IRunHost&>(*this));
    // A precise timer is requested for the run tick, whose interval can be as short as 50 ms.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &frmFormDsgn::Timer_Timer);
    // The window's own size until the settings or the user give another.
    resize(TwipsToPixelsX(16500), TwipsToPixelsY(11400));
}

frmFormDsgn::~frmFormDsgn() {
    // Cleared only when it points at this window, so a window that MainWindow() created later is
    // left alone.
    if (TheMainWindow() == this) TheMainWindow() = nullptr;
    // The application-wide key filter calls into this window, so it goes first.
    m_objKeyPreview.reset();
    m_timer.stop();
    // The steps hold models and the menus read the toolbar: they go first.
    delete m_objContextMenu;
    m_objContextMenu = nullptr;
    delete m_objInsertMenu;
    m_objInsertMenu = nullptr;
    delete m_objFormatMenu;
    m_objFormatMenu = nullptr;
    delete m_objEditMenu;
    m_objEditMenu = nullptr;
    m_objHistory.reset();
    // Canvases hold weak references to their pages and a pointer to this window;
    // they go before the panel and the rest of the window.
    m_objTabs.reset();
}

void frmFormDsgn::BuildToolbars() {
    // Command keys go to RunEditCommand. The second callback acts only on a real page: index 0 is
    // the template canvas, and a negative index means none.
    m_objToolbars = new clsDesignToolbars(
        m_wndClient, [this](const QString& key) { RunEditCommand(key); },
        [this] {
            const qint32 i = GetCurrentPageIndex();
            if (i > 0) {
                RefreshProperties();
                ShowHandles(false, i);
            }
        });
}

// Built-in keys are tested first, so a handler registered with SetEditCommandHandler under one of
// them is never reached. Unknown keys are only logged.
void frmFormDsgn::RunEditCommand(const QString& key) {
    if (key == QLatin1String("mode")) SwitchMode();
    else if (key == QLatin1String("fit")) Fit();
    else if (key == QLatin1String("addpage")) m_objDesignChanges->AddPage();
    else if (key == QLatin1String("delpage")) m_objDesignChanges->DeletePage();
    else if (key == QLatin1String("lockctrl"))
        m_objDesignChanges->LockPage(EditButton(key)->isChecked());
    else if (key == QLatin1String("option")) ShowSettingDialog();
    else if (key == QLatin1String("piclib")) {
        // The dialog works on the process-wide library itself; there is
        // nothing to take back after it closes. Its imports and removals
        // change files on disk: no undo step can take them back, so the
        // flag they set stays until the panel is saved.
        frmPicMan dlg(this);
        // The dialog lives on the stack, so the connection ends when the block ends.
        connect(&dlg, &frmPicMan::LibraryChanged, this, [this] { m_objDesignChanges->MarkOutsideChange(); });
        dlg.SetShowType(0);
        dlg.ShowPicMan();
    } else if (key == QLatin1String("zorder")) {
        ShowZOrderDialog();
    } else if (const auto fn = m_editHandlers.value(key)) {
        fn();
    } else {
        DebugPrint(QStringLiteral("frmFormDsgn: no command behind \"") + key + QLatin1Char('"'));
    }
}

void frmFormDsgn::BuildPageArea() {
    m_objArea = new clsPageArea(static_cast<IPageAreaWindow&>(*this), *m_wndClient);
    // A click on the tab already shown is how the user comes back from a control
    // to the page's own properties.
    connect(TabStrip(), &QTabBar::tabBarClicked, this, [this](int index) {
        // Only a click on the tab that is already current and in design mode counts. A click that
        // changes tabs is left to the tab strip's own handling.
        if (index < 0 || index != TabStrip()->currentIndex() || !m_bDesignMode) return;
        const PageRef page = m_objTabs->PageOfTabIndex(index);
        if (!page) return;
        ShowHandles(false, page->m_uctlPageIndex);
        RefreshPageProperties();
    });

    // Made after the page area because it needs the tab strip that area owns.
    m_objTabs = std::make_unique<clsPageTabs>(static_cast<IPageTabsWindow&>(*this), *TabStrip(), *m_wndClient);
    // Element 0 of the canvas array: the template, never shown.
    m_objTabs->LoadCanvas(0);
}

void frmFormDsgn::BuildMenu() {
    m_objFiles->BuildMenu(*menuBar());
    m_objEditMenu = new clsEditMenu(*this, *this, *m_objHistory);
    // The menu bar stays hidden until SetStandalone(true) shows it.
    menuBar()->setVisible(false);
}

void frmFormDsgn::SetStandalone(bool bStandalone) {
    m_bStandalone = bStandalone;
    menuBar()->setVisible(bStandalone);
    // The file commands work only in a window the user started himself.
    m_objFiles->SetEnabled(bStandalone);
}

void frmFormDsgn::SetEditCommandHandler(const QString& strKey, std::function<void()> fn) {
    // An empty function removes the key's handler.
    if (fn) m_editHandlers.insert(strKey, std::move(fn));
    else m_editHandlers.remove(strKey);
}

void frmFormDsgn::SetRunCycle(std::unique_ptr<IRunCycle> cycle) {
    m_objRunCycle = std::move(cycle);
    if (!m_objRunCycle) return;
    // Attaches the cycle to every existing canvas except the template (key 0). Canvases loaded
    // later get it in CanvasLoaded, and a null cycle attaches nothing.
    for (auto it = m_objTabs->Canvases().cbegin(); it != m_objTabs->Canvases().cend(); ++it)
        if (it.key() > 0 && it.value()) m_objRunCycle->AttachCanvas(*this, it.value());
}

// ============================================================ start-up

void frmFormDsgn::Load() {
    if (m_bLoaded) return;
    // Set before the body, so the nested Load calls of Present and Activate return at once, and a
    // failure partway is not retried. The later steps are then skipped and the user sees one
    // message box.
    m_bLoaded = true;
    try {
        // 1.
        LocalizeForm(this);
        // 2.
        LoadWindowSettings();
        // 3.
        m_objFiles->CreateSerializer();
        // 4.
        if (!OpenVarsLink()) throw clsError(5, QStringLiteral("variable link"));
        // 5. The pictures were given when the toolbars were built.
        ClearSelectToolbutton();
        // 6.
        m_bDesignMode = false;
        // Left false on purpose: the SwitchMode call in step 13 flips it to true.
        m_objTabs->ClearTabs();
        // 7. Qt desktops drag whole windows; the setting is kept as it was.
        g_bDragFullWindows = true;
        // 8.
        if (!m_objPages) m_objPages = std::make_shared<clsPages>();
        // A panel with no pages gets one empty page, and with it a temporary picture library.
        if (m_objPages->Count() == 0) {
            if (!AddPage(std::make_shared<clsPage>(), false)) throw clsError(7, QStringLiteral("first page"));
            m_objFiles->CreateTempLibrary();
        }
        // 9.
        qv::LoadPictureLibrary();
        RefreshToolbarState();
        // 10.
        g_lTimeInterval = 100;
        // Matches g_lTimeInterval, set just above.
        m_timer.setInterval(100);
        // 11.
        m_objPropertyEditing->InitPropertiesInfo();
        // 12.
        ApplyCanvasSize();
        // 13.
        EditButton(QStringLiteral("mode"))->setChecked(true);
        // The mode button is checked first; SwitchMode then turns m_bDesignMode from false to
        // true.
        SwitchMode();
        // 14.
        m_objEditCommands->m_objCopyCtrl.reset();
        // 15.
        m_clsHook = std::make_unique<clsMessageHook>();
        connect(m_clsHook.get(), &clsMessageHook::WindowMessage, this,
                [this](qint32, qint32& uMsg, qint32& wParam, qint32&, qint32& lResult, bool&, QEvent*) {
                    // Every hooked message reports 0. Only the deactivation case (QVMSG_ACTIVATE
                    // with wParam 0) goes further.
                    lResult = 0;
                    // A panel button held down while the user turns to another window
                    // would stay down (and keep its variable set) until he comes back.
                    if (uMsg != QVMSG_ACTIVATE || wParam != 0) return;
                    uctlPage* canvas = ShownCanvas();
                    if (!canvas || !canvas->MouseState()) return;
                    // Released at a point outside the button, the release is no
                    // click: the button's page switch must not follow.
                    SendWindowMessage(canvas->CommandHandle(), QVMSG_LBUTTONUP, 0, PackPoint(-1, -1));
                });
        m_clsHook->MessageHookHwnd(HwndOf(this), true);
        m_objKeyPreview = std::make_unique<clsKeyPreview>([this](QObject* watched, QKeyEvent* ke) {
            // Escape ends run mode wherever the focus is in the window.
            auto* w = qobject_cast<QWidget*>(watched);
            // A running timer marks run mode. Escape in another top-level window, such as a
            // dialog, is not taken.
            if (ke->key() != Qt::Key_Escape || !m_timer.isActive() || !w || w->window() != this) return false;
            SwitchMode();
            return true;
        });
        // Removed again in Unload's first step and in the destructor.
        qApp->installEventFilter(m_objKeyPreview.get());
        // 16.
        m_objHistory->Clear();
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("frmFormDsgn::Load - ") + QString::fromUtf8(e.what()));
        LMsgBox(100, MsgBox::Exclamation);
    }
}

bool frmFormDsgn::OpenVarsLink() {
    try {
        // Each call builds a new engine and controller, so a retry starts from nothing.
        m_objEngine = std::make_shared<clsVarEngine>();
        const VarWorkspaceRef ws = m_objEngine->Workspaces(0);
        const VarControllerRef ctl =
            ws->Controllers().Add(QString(), QStringLiteral("ZelkProv.DataStore"), QString(), QString());
        m_objVars = ctl->Variables().Add(QStringLiteral("@VARS"), QString());
        const VarVariableRef max = ctl->Variables().Add(QStringLiteral("@VARS_MAX"), QString());
        // The maximum's value is read and converted inside the try, so a failure there counts as a
        // failed link as well.
        CLng(max->Value());
        // The recovery note appears only when an earlier attempt had failed.
        if (!m_strVarsLinkFault.isEmpty()) WarnUser(QStringLiteral("the variable store works again"));
        m_strVarsLinkFault.clear();
        return true;
    } catch (const std::exception& e) {
        // Both are reset so that a null m_objVars marks the link as missing, which Timer_Timer
        // checks on each tick.
        m_objVars.reset();
        m_objEngine.reset();
        // Tried again on every tick: the same fault is told once, and in plain
        // words on standard error, as the user must know his values are not live.
        const QString fault = QString::fromUtf8(e.what());
        if (fault != m_strVarsLinkFault) WarnUser(QStringLiteral("the variable store cannot be used: ") + fault);
        m_strVarsLinkFault = fault;
        return false;
    }
}

bool frmFormDsgn::LoadWindowSettings() {
    WindowSizes sizes;
    // Values that were read are applied even when ReadWindowSizes reports false.
    const bool ok = ReadWindowSizes(sizes);
    if (sizes.lRunWidth) m_lRunWindowWidth = *sizes.lRunWidth;
    if (sizes.lRunHeight) m_lRunWindowHeight = *sizes.lRunHeight;
    if (const auto v = sizes.lEditWidth) {
        // An edit width of 300 twips or less is replaced by 12000. The noted width is the outer
        // width the window actually got.
        ResizeOuterTwips(*v <= 300 ? 12000 : *v, OuterHeightTwips());
        m_lEditWindowWidth = OuterWidthTwips();
    }
    if (const auto v = sizes.lEditHeight) {
        // An edit height of 200 twips or less is replaced by 7400.
        ResizeOuterTwips(OuterWidthTwips(), *v <= 200 ? 7400 : *v);
        m_lEditWindowHeight = OuterHeightTwips();
    }
    return ok;
}

bool frmFormDsgn::SaveWindowSettings() {
    return WriteWindowSizes(m_lRunWindowWidth, m_lRunWindowHeight, m_lEditWindowWidth, m_lEditWindowHeight);
}

// ============================================================ life cycle

void frmFormDsgn::Activate() {
    Load();
    // Flips the flag and the timer so that SwitchMode flips them back. In design mode: timer
    // stopped, flag false, button checked, and SwitchMode returns to design. So Activate re-enters
    // the current mode and refreshes it.
    const bool d = m_bDesignMode;
    if (!d) m_timer.start(g_lTimeInterval);
    else m_timer.stop();
    m_bDesignMode = !d;
    EditButton(QStringLiteral("mode"))->setChecked(d);
    SwitchMode();
}

void frmFormDsgn::AddRef() { ++m_lClientCount; }

void frmFormDsgn::Release() {
    // The count never drops below 0, so an extra Release is harmless.
    if (m_lClientCount > 0) --m_lClientCount;
    if (m_lClientCount != 0) return;
    if (!m_bStandalone) {
        Unload();
        return;
    }
    // A window the user started himself stays his. Hidden meanwhile (a client hid
    // it, or he closed it while clients held it) it would keep the program running
    // with nothing on screen, out of his reach: he gets it back, and closing it is
    // his to do.
    if (!isVisible())
        QTimer::singleShot(0, this, [this] {
            // Checked again when the queued call runs, since a new client, an Unload or a show may
            // have come in between.
            if (m_lClientCount != 0 || m_bUnloaded || isVisible()) return;
            Present();
        });
}

void frmFormDsgn::Unload() {
    if (m_bUnloaded) return;
    // Each step below runs in its own try, so one failing step does not skip the rest. Steps 1-6
    // run only if Load did.
    m_bUnloaded = true;
    auto step = [](auto&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            DebugPrint(QStringLiteral("frmFormDsgn::Unload - ") + QString::fromUtf8(e.what()));
        }
    };
    if (m_bLoaded) {
        // 1.
        step([&] {
            if (m_clsHook) m_clsHook->MessageHookHwnd(HwndOf(this), false);
            m_clsHook.reset();
            m_objKeyPreview.reset();
        });
        // 2. The desktop's drag setting was never changed (g_bDragFullWindows).
        // 3.
        step([&] { SaveWindowSettings(); });
        // 4. Dialogs of the window are its children; none outlives it.
        step([&] {
            for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (w->isWindow()) w->close();
        });
        // 5.
        step([&] {
            m_timer.stop();
            // Events already queued run, then the thread waits 100 ms, before step 6 drops the
            // models.
            QCoreApplication::processEvents();
            QThread::msleep(100);
        });
        // 6.
        step([&] {
            m_objHistory->Clear();
            m_objEditCommands->m_objCopyCtrl.reset();
            ClearPictureLibrary();
            m_objFiles->DropSerializer();
            DeleteAllPages();
            m_objPages.reset();
            m_objVars.reset();
            m_objEngine.reset();
        });
    }
    m_timer.stop();
    // With m_bUnloading set, the closeEvent that close() raises is accepted at once.
    m_bUnloading = true;
    hide();
    close();
    // MainWindow() connects to this signal to delete the window later.
    emit Unloaded();
}

void frmFormDsgn::closeEvent(QCloseEvent* event) {
    if (m_bUnloading) {
        event->accept();
        return;
    }
    if (m_lClientCount > 0 || !m_bStandalone) {
        // A close by the user only hides the window: the clients still hold it.
        m_bDesignMode = !m_timer.isActive();
        m_timer.stop();
        event->ignore();
        hide();
        return;
    }
    // If the user cancels the save question, the window stays open.
    if (!QuerySaveChanges()) {
        event->ignore();
        return;
    }
    event->ignore();
    // The event is ignored here; Unload's own close() is the one that gets accepted.
    Unload();
}

// ============================================================ automation members

void frmFormDsgn::Present() {
    Load();
    show();
    Activate();
    RaiseWindow(this);
    activateWindow();
}

qint32 frmFormDsgn::TimeInterval() { return g_lTimeInterval; }

void frmFormDsgn::SetTimeInterval(qint32 lInterval) {
    // Values from 50 to 500 ms are accepted; anything else throws.
    if (lInterval < 50 || lInterval > 500) throw clsError::SetNotPermitted();
    g_lTimeInterval = lInterval;
    m_timer.setInterval(lInterval);
}

qint32 frmFormDsgn::WindowState() {
    Load();
    const Qt::WindowStates s = windowState();
    // Returns 1 for minimized, 2 for maximized, 0 otherwise. Minimized wins when both flags are
    // set.
    if (s & Qt::WindowMinimized) return 1;
    if (s & Qt::WindowMaximized) return 2;
    return 0;
}

void frmFormDsgn::SetWindowState(qint32 lState) {
    Load();
    // Only 2 maximizes; any other value gives a normal window. Full screen is cleared in both
    // cases.
    if (lState == 2) setWindowState((windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
    else setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

qint32 frmFormDsgn::Page() {
    Load();
    // 1-based, so an empty tab strip (index -1) gives 0.
    return TabStrip()->currentIndex() + 1;
}

void frmFormDsgn::SetPage(qint32 lPage) {
    Load();
    // Accepts 1 to the tab count.
    if (lPage < 1 || lPage > TabStrip()->count()) throw clsError::SetNotPermitted();
    SelectTab(lPage);
}

qint32 frmFormDsgn::Mode() {
    Load();
    return m_bDesignMode ? 0 : 1;
}

void frmFormDsgn::PanelStart() {
    Load();
    if (!isVisible()) Present();
    if (m_timer.isActive()) return;
    // The window takes the run size before the switch, which would note that size
    // as the design size; the design size the user left stays what it was.
    const qint32 w = m_lEditWindowWidth, h = m_lEditWindowHeight;
    {
        // The rollback puts m_bHoldSizes back when the block ends.
        const QScopedValueRollback hold(m_bHoldSizes, true);
        if (!isMaximized()) ResizeOuterTwips(m_lRunWindowWidth, m_lRunWindowHeight);
    }
    EditButton(QStringLiteral("mode"))->setChecked(false);
    if (m_bDesignMode) SwitchMode();
    m_lEditWindowWidth = w;
    m_lEditWindowHeight = h;
}

void frmFormDsgn::PanelStop() {
    Load();
    if (!isVisible()) Present();
    if (!m_timer.isActive()) return;
    // Mirrors PanelStart: the run size the user left is kept across the move to design size.
    const qint32 w = m_lRunWindowWidth, h = m_lRunWindowHeight;
    {
        const QScopedValueRollback hold(m_bHoldSizes, true);
        if (!isMaximized()) ResizeOuterTwips(m_lEditWindowWidth, m_lEditWindowHeight);
    }
    EditButton(QStringLiteral("mode"))->setChecked(true);
    if (!m_bDesignMode) SwitchMode();
    m_lRunWindowWidth = w;
    m_lRunWindowHeight = h;
}

bool frmFormDsgn::Modified() { return clsDesignHistory::Modified(); }

void frmFormDsgn::ClearModified() {
    // The panel as it stands is the saved one: undoing back to it clears the flag.
    if (HasMainWindow()) MainWindow().History().SetClean();
    else clsDesignHistory::ClearModifiedBeside();
}

// ============================================================ modes

void frmFormDsgn::SwitchMode() {
    // 1.
    const qint32 i = GetCurrentPageIndex();
    // 2.-6.
    m_bDesignMode = !m_bDesignMode;
    // Flipped first, because every step below reads the new mode.
    SetCanvasesMode(m_bDesignMode);
    RefreshToolbarState();
    ShowDesignTools();
    RefreshCaption();
    // 7.
    if (m_bDesignMode) m_timer.stop();
    else m_timer.start(g_lTimeInterval);
    // Alarms and trends learn the mode, and the alarms get the variable store's URL.
    m_objRunAlarms->SetRunMode(!m_bDesignMode, CurrentVarStoreUrl());
    m_objRunTrends->SetRunMode(!m_bDesignMode);
    // 8.
    if (i > 0) {
        uctlPage* canvas = PageCanvas(i);
        // 9.
        if (canvas) {
            canvas->ClearCurrentControl();
            RefreshProperties();
            canvas->setFocus(Qt::OtherFocusReason);
        }
        // 10.
        if (!m_bDesignMode) {
            // True only during the first tick of this run, which Timer_Timer passes to
            // IRunCycle::Tick.
            m_bRunStart = true;
            DispInformaitionToToolBar(QString());
            {
                // The size the window has now is the design size, already noted.
                const QScopedValueRollback hold(m_bHoldSizes, true);
                // Keeping on top and hiding the toolbar come from the panel options and apply only
                // in run mode; the design branch undoes both.
                if (m_objPages && m_objPages->m_bShowOnTop) SetTopMost(true);
                if (m_objPages && m_objPages->m_bHideToolBar) m_objToolbars->EditBar()->hide();
                LayoutWindow();
            }
            // Outside the hold, so LayoutWindow notes this size as the run size, since the timer
            // is already running.
            if (!isMaximized()) ResizeOuterTwips(m_lRunWindowWidth, m_lRunWindowHeight);
            Timer_Timer();
            m_bRunStart = false;
        } else {
            {
                const QScopedValueRollback hold(m_bHoldSizes, true);
                SetTopMost(false);
                m_objToolbars->EditBar()->show();
                LayoutWindow();
            }
            // Leaving run mode tells the run cycle to stop its variables page.
            StopVarsPage();
            // The timer is stopped by now, so this size is noted as the design size.
            if (!isMaximized()) ResizeOuterTwips(m_lEditWindowWidth, m_lEditWindowHeight);
        }
        // 11.
        if (canvas) canvas->AllRefresh();
    }
    // 12.
    EditButton(QStringLiteral("mode"))->setChecked(m_bDesignMode);
}

// Skips the template (key 0) and empty slots. Each canvas drops the message handling of the old
// mode before taking on that of the new one.
void frmFormDsgn::SetCanvasesMode(bool bDesign) {
    for (auto it = m_objTabs->Canvases().cbegin(); it != m_objTabs->Canvases().cend(); ++it) {
        uctlPage* c = it.value();
        if (it.key() <= 0 || !c) continue;
        c->ShowHandles(false);
        if (bDesign) {
            c->ReleaseMessageHook();
            c->ReentrySubClass();
        } else {
            c->ReleaseSubClass();
            c->ReentryMssageHook();
        }
        // Set before ApplyZoom, which reads the mode to pick the window's scale or 100 %.
        c->m_bMode = bDesign;
        c->ApplyZoom(); // run mode shows the page at its own size
    }
    if (m_objViewMenu) m_objViewMenu->Refresh();
    ApplyCanvasSize();
}

void frmFormDsgn::SetTopMost(bool bTopMost) {
    // Returns early when nothing changes, which avoids the hide and show that changing the flags
    // causes.
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == bTopMost) return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, bTopMost);
    // Changing the flags takes the window off the screen; it comes back as it was.
    if (wasVisible) show();
}

void frmFormDsgn::ResizeOuterTwips(qint32 lWidth, qint32 lHeight) {
    // Subtracts the frame, so the outer frame, not the client area, takes the given size. At least
    // 1 pixel is kept in each direction.
    const QSize frame = frameGeometry().size() - geometry().size();
    resize(qMax(1, TwipsToPixelsX(lWidth) - frame.width()), qMax(1, TwipsToPixelsY(lHeight) - frame.height()));
    // The layout is activated first, so LayoutWindow sees the new sizes.
    if (layout()) layout()->activate();
    LayoutWindow();
}

void frmFormDsgn::Timer_Timer() {
    // A link that could not be opened (a store that was down, a refused password)
    // is tried again on every tick, so the panel comes live once the store can be
    // had; until then the run cycle reports the missing store once.
    if (m_bLoaded && !m_objVars) OpenVarsLink();
    if (m_objRunCycle) m_objRunCycle->Tick(*this, m_bRunStart);
}

void frmFormDsgn::StopVarsPage() {
    // Without a run cycle, nothing happens.
    if (m_objRunCycle) m_objRunCycle->StopVarsPage(*this);
}

// ============================================================ pages and tabs

qint32 frmFormDsgn::NextUniqueID() { return m_objTabs->NextUniqueID(); }
uctlPage* frmFormDsgn::PageCanvas(qint32 lIndex) const { return m_objTabs->PageCanvas(lIndex); }
qint32 frmFormDsgn::GetPageEmptyNo() const { return m_objTabs->GetPageEmptyNo(); }
QString frmFormDsgn::TabKey(qint32 lPosition) const { return m_objTabs->TabKey(lPosition); }
qint32 frmFormDsgn::TabCount() const { return m_objTabs->TabCount(); }
PageRef frmFormDsgn::PageOfTab(qint32 lPosition) const { return m_objTabs->PageOfTab(lPosition); }
PageRef frmFormDsgn::ShownPage() const { return m_objTabs->ShownPage(); }
uctlPage* frmFormDsgn::ShownCanvas() const { return m_objTabs->ShownCanvas(); }
qint32 frmFormDsgn::GetCurrentPageIndex() const { return m_objTabs->GetCurrentPageIndex(); }
void frmFormDsgn::SelectTab(qint32 lPosition) { m_objTabs->SelectTab(lPosition); }
void frmFormDsgn::RefreshTabLockImages() { m_objTabs->RefreshTabLockImages(); }
void frmFormDsgn::DeletePage(const PageRef& cPage, bool bConfirm) { m_objTabs->DeletePage(cPage, bConfirm); }
void frmFormDsgn::DeleteAllPages() { m_objTabs->DeleteAllPages(); }

bool frmFormDsgn::AddPage(const PageRef& cPage, bool bInteractive) {
    return m_objTabs->AttachPage(cPage, bInteractive, 0, QString(), 0);
}

bool frmFormDsgn::RestorePage(const PageRef& cPage, qint32 lPosition, const QString& strKey, qint32 lCanvasIndex) {
    // Controls are loaded only into a page that was attached; otherwise the call returns false.
    if (!m_objTabs->AttachPage(cPage, false, lPosition, strKey, lCanvasIndex)) return false;
    m_objFiles->LoadPageControls(cPage);
    return true;
}

void frmFormDsgn::RefreshPageLock() {
    // With no shown page the lock flag keeps its old value.
    if (const PageRef page = ShownPage()) m_bPageLocked = page->Locked();
    RefreshToolbarState();
    RefreshTabLockImages();
}

void frmFormDsgn::CanvasLoaded(uctlPage* canvas, qint32 lIndex) {
    canvas->SetShellServices(this);
    canvas->SetDesignChanges(m_objDesignChanges.get());
    // Every canvas, the template included, gets the shell services. Only real pages (index above
    // 0) get keys, the context menu, the run cycle and the zoom.
    if (lIndex > 0) {
        connect(canvas, &uctlPage::KeyDown, this, &frmFormDsgn::Canvas_KeyDown);
        connect(canvas, &uctlPage::DesignContextMenu, this,
                [this, canvas](QWidget* ctl, const QPoint& p) { m_objContextMenu->Show(*canvas, ctl, p); });
        if (m_objRunCycle) m_objRunCycle->AttachCanvas(*this, canvas);
        if (m_objViewMenu) m_objViewMenu->Attach(*canvas);
    }
    // Keeps the vertical scroll bar above the canvas.
    canvas->stackUnder(m_objArea->ScrollBar(Qt::Vertical));
}

void frmFormDsgn::CanvasUnloading(uctlPage* canvas) {
    // The pointers are cleared so an unloading canvas no longer calls into the window.
    canvas->SetShellServices(nullptr);
    canvas->SetDesignChanges(nullptr);
}

void frmFormDsgn::PageLeft(const PageRef& page) {
    ShowHandles(false, page->m_uctlPageIndex);
    m_bPageLocked = page->Locked();
}

void frmFormDsgn::PageEntered(const PageRef& page, uctlPage* canvas) {
    if (canvas) {
        canvas->stackUnder(m_objArea->ScrollBar(Qt::Vertical));
        // The mode is set before ApplyZoom, which shows 100 % in run mode.
        canvas->m_bMode = m_bDesignMode;
        canvas->ApplyZoom();
        canvas->show();
        ShowHandles(false, page->m_uctlPageIndex);
        if (m_bDesignMode) canvas->ReentrySubClass();
        if (auto shown = canvas->m_objPage.lock()) m_bPageLocked = shown->Locked();
    }
    ApplyCanvasSize();
    ShowDesignTools();
    RefreshPageProperties();
    RefreshToolbarState();
    RefreshTabLockImages();
}

void frmFormDsgn::PagesChanged() { RefreshToolbarState(); }

void frmFormDsgn::Canvas_KeyDown(qint16 KeyCode, qint16 Shift) {
    // The canvas reports its keys in design mode only; run mode keys are the
    // controls' own.
    if (m_bDesignMode && m_fnCanvasKey) m_fnCanvasKey(KeyCode, Shift);
}

// ============================================================ toolbars

QAction* frmFormDsgn::EditButton(const QString& strKey) const { return m_objToolbars->EditButton(strKey); }

QAction* frmFormDsgn::ToolBoxButton(const QString& strKey) const { return m_objToolbars->ToolBoxButton(strKey); }

void frmFormDsgn::EditToolbarClick(const QString& strKey) { m_objToolbars->ClickEdit(strKey); }

bool frmFormDsgn::EditCommandEnabled(const QString& strKey) const {
    const QAction* a = EditButton(strKey);
    // A key without a button counts as enabled.
    return !a || a->isEnabled();
}

void frmFormDsgn::ToolBoxClick(const QString& strKey) { m_objToolbars->ClickTool(strKey); }

void frmFormDsgn::RefreshToolbarState() {
    m_objToolbars->Refresh(m_bDesignMode, m_objPages && m_objPages->m_bSystem, m_bPageLocked, TabStrip()->count());
    // The shown canvas's handles follow the lock state.
    if (uctlPage* canvas = ShownCanvas()) canvas->HandlesTypeByLocked(m_bPageLocked);
    if (m_objEditMenu) m_objEditMenu->Refresh();
    if (m_objFormatMenu) m_objFormatMenu->Refresh();
}

void frmFormDsgn::ClearSelectToolbutton() { m_objToolbars->ClearSelectTool(); }

qint32 frmFormDsgn::GetSelectToolType() { return m_objToolbars->SelectedToolKind(); }

void frmFormDsgn::ShowHandles(bool bFlag, qint32 lPageIndex) {
    try {
        // A negative index means the canvas shown now. Errors are swallowed.
        uctlPage* canvas = lPageIndex >= 0 ? PageCanvas(lPageIndex) : ShownCanvas();
        if (!canvas) return;
        // Hiding the handles also clears the current control, so the property grid shows the page
        // again.
        if (!bFlag) {
            canvas->ClearCurrentControl();
            RefreshProperties();
        }
        canvas->ShowHandles(bFlag);
    } catch (const std::exception&) {
    }
}

void frmFormDsgn::DispInformaitionToToolBar(const QString& strInfo) { m_objToolbars->SetInfo(strInfo); }

QString frmFormDsgn::InformationText() const { return m_objToolbars->Info(); }

void frmFormDsgn::RefreshProperties() {
    if (m_objPropertyEditing) m_objPropertyEditing->RefreshProperties();
    if (m_objFormatMenu) m_objFormatMenu->Refresh(); // the chosen controls may have changed
    emit PropertiesRefreshRequested();
}

void frmFormDsgn::RefreshPageProperties() {
    if (m_objPropertyEditing) m_objPropertyEditing->RefreshPageProperties();
}

bool frmFormDsgn::GetShowGrid() { return m_objPages && m_objPages->m_bShowGrid; }

void frmFormDsgn::GetGridInterval(qint32& lGridWidth, qint32& lGridHeight) {
    if (GetShowGrid()) {
        lGridWidth = m_objPages->m_lFormGridWidth;
        lGridHeight = m_objPages->m_lFormGridHeight;
    } else {
        // With the grid off, positions step by 1.
        lGridWidth = 1;
        lGridHeight = 1;
    }
}

void frmFormDsgn::Fit() {
    // Works in run mode only. The window changes by the difference between the canvas's size and
    // the panel's canvas size, both in twips.
    if (m_bDesignMode || !m_objPages) return;
    uctlPage* canvas = ShownCanvas();
    if (!canvas) return;
    qint32 w = 0, h = 0;
    m_objPages->GetCanvasSize(w, h);
    const qint32 cw = PixelsToTwipsX(w);
    const qint32 ch = PixelsToTwipsY(h);
    qint32 dx = canvas->TwipsWidth() - cw;
    qint32 dy = canvas->TwipsHeight() - ch;
    // A scroll bar that is shown but about to be hidden frees its thickness, so the window shrinks
    // by that much more. A canvas 600 twips wider than the panel size, with the vertical bar
    // shown, narrows the window by 600 plus the bar's thickness.
    if (m_objArea->ScrollBarShown(Qt::Vertical)) dx += clsPageArea::ScrollBarThickness();
    if (m_objArea->ScrollBarShown(Qt::Horizontal)) dy += clsPageArea::ScrollBarThickness();
    m_objArea->ScrollBar(Qt::Vertical)->hide();
    m_objArea->ScrollBar(Qt::Horizontal)->hide();
    ResizeOuterTwips(OuterWidthTwips() - dx, OuterHeightTwips() - dy);
}

// ============================================================ dialogs

void frmFormDsgn::ShowSettingDialog() {
    // An OK is one step of the history (clsDesignChanges::SetPanelOptions).
    frmSetting dlg(*m_objDesignChanges, this);
    // The dialog shares the panel pointer and writes into that same panel.
    dlg.m_objPages = m_objPages;
    dlg.ShowSetting();
    // ShowSetting's result is not checked, so these follow-ups also run after Cancel.
    ApplyPanelOptionsToWindow();
}

void frmFormDsgn::ShowZOrderDialog() {
    // Created once. Each call points it at the shown canvas and reloads the list.
    if (!m_frmZOrder) {
        m_frmZOrder = new frmZOrderSetting(*m_objDesignChanges, this);
        connect(m_frmZOrder, &frmZOrderSetting::Reflected, this, [this] {
            // The reflect is a step of the history (ApplyControlOrder). The canvas
            // the dialog lists may no longer be the one shown.
            const uctlPage* listed = m_frmZOrder ? m_frmZOrder->Page() : nullptr;
            for (auto it = m_objTabs->Canvases().cbegin(); it != m_objTabs->Canvases().cend(); ++it)
                if (it.key() > 0 && it.value() && it.value() == listed) ShowHandles(false, it.key());
        });
    }
    m_frmZOrder->SetPage(ShownCanvas());
    m_frmZOrder->ShowForm();
}

void frmFormDsgn::ApplyPanelOptionsToWindow() {
    ApplyCanvasSize();
    if (uctlPage* canvas = ShownCanvas()) canvas->RefreshCanvas();
    LayoutWindow();
    RefreshCaption();
}

// ============================================================ layout

qint32 frmFormDsgn::OuterWidthTwips() const { return PixelsToTwipsX(frameGeometry().width()); }
qint32 frmFormDsgn::OuterHeightTwips() const { return PixelsToTwipsY(frameGeometry().height()); }

QTabBar* frmFormDsgn::TabStrip() const { return m_objArea->TabStrip(); }
QFrame* frmFormDsgn::PropertyGridPane() const { return m_objArea->PropertyGridPane(); }
uctlPropertyGrid* frmFormDsgn::PropertyGrid() const { return m_objArea->PropertyGrid(); }

QScrollBar* frmFormDsgn::CanvasScrollBar(Qt::Orientation o) const {
    return m_objArea->ScrollBar(o);
}

void frmFormDsgn::ShowDesignTools() {
    m_objToolbars->ToolBox()->setVisible(m_bDesignMode);
    m_objArea->ShowDesignTools(m_bDesignMode);
    LayoutWindow();
}

void frmFormDsgn::RefreshCaption() {
    qint32 w = 0, h = 0;
    if (m_objPages) m_objPages->GetCanvasSize(w, h);
    // The mode's text and the canvas size, for example " - 800x600", are handed to the file
    // helper, which builds the whole title.
    setWindowTitle(m_objFiles->WindowTitle(LStr(m_bDesignMode ? 108 : 109) + QStringLiteral(" - ") +
                                           QString::number(w) + QLatin1Char('x') + QString::number(h)));
}

void frmFormDsgn::ApplyCanvasSize() {
    if (!m_objPages) return;
    uctlPage* canvas = ShownCanvas();
    // With no page shown, the template canvas supplies the size.
    if (!canvas) canvas = PageCanvas(0);
    m_objArea->ApplyCanvasSize(*m_objPages, canvas);
}

void frmFormDsgn::LayoutWindow() {
    // Re-entry is blocked, because a resize inside the layout comes back through resizeEvent and
    // eventFilter.
    if (m_bInLayout || !m_wndClient || !m_objArea) return;
    const QScopedValueRollback guard(m_bInLayout, true);
    m_objArea->Layout(m_bDesignMode, *m_objToolbars->EditBar(), *m_objToolbars->ToolBox(), ShownCanvas(),
                      m_objPages.get(), [this] {
                          // The size is noted for the current mode: a running timer means run
                          // mode. Nothing is noted while m_bHoldSizes is set.
                          if (m_bHoldSizes) return;
                          if (m_timer.isActive()) {
                              m_lRunWindowWidth = OuterWidthTwips();
                              m_lRunWindowHeight = OuterHeightTwips();
                          } else {
                              m_lEditWindowWidth = OuterWidthTwips();
                              m_lEditWindowHeight = OuterHeightTwips();
                          }
                      });
}

void frmFormDsgn::MoveSeparator(qint32 lLeft) { m_objArea->MoveSeparator(lLeft); }

void frmFormDsgn::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    LayoutWindow();
}

void frmFormDsgn::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    LayoutWindow();
}

bool frmFormDsgn::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_wndClient) LayoutWindow();
        // Always returns false, so every event continues to its target.
        return false;
    default: return false;
    }
}

// ============================================================ panel files

bool frmFormDsgn::OpenFile(const QString& strPath) { return m_objFiles->OpenFile(strPath); }
bool frmFormDsgn::SaveFile(const QString& strPath) {
    const bool ok = m_objFiles->SaveFile(strPath);
    RefreshCaption(); // the name the panel has now
    return ok;
}
QString frmFormDsgn::FilePath() const { return m_objFiles->FilePath(); }
void frmFormDsgn::FileNew() { m_objFiles->FileNew(); }
void frmFormDsgn::FileOpen() { m_objFiles->FileOpen(); }
bool frmFormDsgn::FileSave() { return m_objFiles->FileSave(); }
bool frmFormDsgn::FileSaveAs() { return m_objFiles->FileSaveAs(); }
bool frmFormDsgn::QuerySaveChanges() { return m_objFiles->QuerySaveChanges(); }

// Only stores the panel. PanelShown carries out the window's follow-ups.
void frmFormDsgn::SetPanel(const PagesRef& pages) { m_objPages = pages; }

void frmFormDsgn::PanelShown() {
    ApplyCanvasSize();
    LayoutWindow();
    RefreshCaption();
    RefreshToolbarState();
}

void frmFormDsgn::ForgetCopiedControl() { m_objEditCommands->m_objCopyCtrl.reset(); }

// ============================================================ the one window

frmFormDsgn& MainWindow() {
    // Created on the first call. WA_DeleteOnClose is off, so the close() inside Unload does not
    // delete it. The Unloaded handler clears the pointer and deletes it later, so the next call
    // builds a new window.
    frmFormDsgn*& w = TheMainWindow();
    if (!w) {
        w = new frmFormDsgn();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(w, &frmFormDsgn::Unloaded, w, [] {
            frmFormDsgn*& cur = TheMainWindow();
            if (!cur) return;
            cur->deleteLater();
            cur = nullptr;
        });
    }
    return *w;
}

// Unlike MainWindow(), this never creates the window.
bool HasMainWindow() { return TheMainWindow() != nullptr; }

} // namespace qv
