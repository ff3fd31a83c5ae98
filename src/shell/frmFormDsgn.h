#pragma once
// frmFormDsgn: the one main window of the program — the designer in which pages
// and controls are edited and the runner in which the same pages are live. It
// starts up in a fixed order (Load), switches between design and run mode, keeps
// its window sizes in the settings file, opens and saves panel files, shows each
// page under a tab and on a canvas of its own, and answers the automation object.
// Closing it by the user only hides it while automation clients hold it.
//
// Ownership: the window owns the panel (clsPages) with its pages and models, its
// panel files (clsPanelFiles), the engine link ("@VARS"), the run cycle, every page
// canvas (uctlPage1, element 0 the hidden template) with their live controls, the
// toolbars (clsDesignToolbars), the property-grid pane and the design layer's parts
// (clsDesignChanges, clsEditCommands, clsPropertyEditing, clsDesignHistory), to
// which it is the design host (IDesignHost) as it is the run cycle's (IRunHost). Pages keep only non-owning references to the
// tab strip and their canvas; canvases to their page and to this window's shell
// services. One instance per process: MainWindow().
#include "canvas/IShellServices.h"
#include "design/IDesignHost.h"
#include "shell/clsPageArea.h"
#include "shell/clsPageTabs.h"
#include "shell/clsPanelFiles.h"
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QScrollBar;
class QTabBar;
class QToolBar;
namespace qv { class clsRunAlarms; class clsRunTrends; }
class QFrame;

namespace qv {

class clsPage;
class clsPages;
class clsPanelFile;
class clsCtrlBase;
class clsObject;
class clsVarEngine;
class clsVarVariable;
class clsMessageHook;
class clsDesignChanges;
class clsEditCommands;
class clsDesignHistory;
class clsEditMenu;
class clsFormatMenu;
class clsInsertMenu;
class clsViewMenu;
class clsDesignContextMenu;
class clsDesignToolbars;
class frmZOrderSetting;
class clsPropertyEditing;
class uctlPropertyGrid;
class IRunCycle;
class uctlPage;

class frmFormDsgn : public QMainWindow,
                    public IShellServices,
                    public IDesignHost,
                    private IPanelFileWindow,
                    private IPageTabsWindow,
                    private IPageAreaWindow {
    Q_OBJECT
public:
    explicit frmFormDsgn(QWidget* parent = nullptr);
    ~frmFormDsgn() override;

    // ---------------------------------------------------------------- life cycle
    // The start-up (load handler); runs once, the first time something needs the
    // window. A failing step shows text 100 and ends it where it stands.
    void Load() override;
    bool IsLoaded() const { return m_bLoaded; }
    // Re-applies the current mode (entering run mode again repeats the start pass).
    void Activate();
    // Client count of the automation objects. Release at zero unloads the window,
    // unless the user started it (standalone).
    void AddRef();
    void Release();
    qint32 ClientCount() const { return m_lClientCount; }
    // Unloads in its order (settings written, timer stopped, panel and engine link
    // dropped); the window then deletes itself and MainWindow() makes a new one.
    void Unload();
    // Standalone use: the File menu is shown, and a close by the user with no
    // client asks to save unsaved changes and ends the program (signal Unloaded).
    void SetStandalone(bool bStandalone);

    // ---------------------------------------------------------------- automation
    // The members the automation object forwards to. Each starts the window when
    // it has not started. Errors 387 are thrown as clsError::SetNotPermitted().
    // Shown, the mode re-applied (Activate), on top of the other windows. (Hiding
    // and showing without the re-application are the automation host's, on the
    // window as a widget.)
    void Present();
    static qint32 TimeInterval();       // g_lTimeInterval (the window need not start)
    void SetTimeInterval(qint32 lInterval); // 50..500, else 387
    qint32 WindowState();               // 0 normal, 1 minimised, 2 maximised
    void SetWindowState(qint32 lState); // 2 maximises, anything else normal
    qint32 Page();                      // position of the selected tab from 1, 0 none
    void SetPage(qint32 lPage);         // 1..tab count, else 387
    qint32 Mode();                      // 0 design, 1 run
    void PanelStart();
    void PanelStop();
    static bool Modified();             // the design history's modified flag
    static void ClearModified();        // the panel counts as saved (after an automation save)
    // Panel files. True on success; no message of their own. A failed open keeps
    // the panel that was open. SaveFile leaves the modified flag alone.
    bool OpenFile(const QString& strPath);
    bool SaveFile(const QString& strPath);

    // ---------------------------------------------------------------- pages
    qint32 NextUniqueID();
    bool AddPage(const std::shared_ptr<clsPage>& cPage, bool bInteractive) override;
    void DeletePage(const std::shared_ptr<clsPage>& cPage, bool bConfirm) override;
    void DeleteAllPages() override;
    qint32 GetPageEmptyNo() const;
    qint32 GetCurrentPageIndex() const;
    void RefreshTabLockImages() override;
    // The page canvas at an index of uctlPage1 (0 is the hidden template); null
    // when that element is not loaded.
    uctlPage* PageCanvas(qint32 lIndex) const override;
    // The tab key of a position from 1 ("Page1" ...); empty when there is none.
    QString TabKey(qint32 lPosition) const;
    QTabBar* TabStrip() const override;
    bool PageLocked() const override { return m_bPageLocked; }
    // Attaches a page again where it stood: its tab at a position from 1 (the end
    // when out of range), under its key (a new one when empty), on its canvas
    // index when that is free, with the live controls of its models. The page
    // must be in the panel's page collection already. False when it could not be
    // attached.
    bool RestorePage(const std::shared_ptr<clsPage>& cPage, qint32 lPosition, const QString& strKey,
                     qint32 lCanvasIndex) override;
    // m_bPageLocked from the page shown, then the toolbar state and tab pictures.
    void RefreshPageLock() override;

    // ---------------------------------------------------------------- undo
    // The design history of the open panel (cleared on New and Open, kept across
    // Save) and the Edit menu that shows it.
    clsDesignHistory& History() const override { return *m_objHistory; }
    clsEditMenu& EditMenu() const { return *m_objEditMenu; }
    // The Format menu and buttons (align, distribute, size, order, Select All).
    clsFormatMenu& FormatMenu() const { return *m_objFormatMenu; }
    clsInsertMenu& InsertMenu() const { return *m_objInsertMenu; }
    // The View menu: the zoom of the design canvas, its keys and status bar.
    clsViewMenu& ViewMenu() const { return *m_objViewMenu; }
    // The canvas's context menu in design mode.
    clsDesignContextMenu& ContextMenu() const { return *m_objContextMenu; }
    // The lock flag of the page shown, as a committed page property sets it.
    void SetPageLocked(bool bLocked) override { m_bPageLocked = bLocked; }

    // ---------------------------------------------------------------- commands
    // The edit toolbar's commands by key ("mode", "fit", "addpage", "delpage",
    // "copyctrl", "pastectrl", "delctrl", "lockctrl", "option", "piclib", "zorder"),
    // as a click on the button runs them.
    void EditToolbarClick(const QString& strKey) override;
    bool EditCommandEnabled(const QString& strKey) const override;
    // A toolbox button by key ("pointer", "label" ... "chart").
    void ToolBoxClick(const QString& strKey);
    // Handlers for the commands whose dialogs and edits live elsewhere
    // ("copyctrl", "pastectrl", "delctrl", "option", "piclib", "zorder"): the
    // handler runs on the click instead of the window's own placeholder.
    void SetEditCommandHandler(const QString& strKey, std::function<void()> fn) override;
    // The design-time keys of the shown canvas (Delete, arrows), for the edit
    // commands that move, size and delete controls.
    void SetCanvasKeyHandler(std::function<void(qint16 KeyCode, qint16 Shift)> fn) override {
        m_fnCanvasKey = std::move(fn);
    }
    QAction* EditButton(const QString& strKey) const;
    QAction* ToolBoxButton(const QString& strKey) const;
    void RefreshToolbarState() override;
    void Fit();
    void ShowHandles(bool bFlag, qint32 lPageIndex = -1) override;
    QString InformationText() const;
    // The one place design changes are applied, and the control commands.
    clsDesignChanges& DesignChanges() const { return *m_objDesignChanges; }
    clsEditCommands& EditCommands() const { return *m_objEditCommands; }
    clsPropertyEditing& PropertyEditing() const { return *m_objPropertyEditing; }

    // ---------------------------------------------------------------- dialogs
    // After the panel-wide options changed (the options dialog, or a step that puts
    // them back): canvas size and scroll ranges, grid on the shown canvas, layout
    // and caption.
    void ApplyPanelOptionsToWindow() override;

    // ---------------------------------------------------------------- layout
    void ApplyCanvasSize();
    void ShowDesignTools();
    void RefreshCaption();
    void MoveSeparator(qint32 lLeft);
    void LayoutWindow() override;
    // The pane beside the page area that holds the property grid (empty until the
    // grid is put into it; it has a layout without margins for that).
    QFrame* PropertyGridPane() const;
    uctlPropertyGrid* PropertyGrid() const;
    // Shows the page's own properties in the grid (a tab clicked).
    void RefreshPageProperties();
    QScrollBar* CanvasScrollBar(Qt::Orientation o) const;
    // Remembered outer window sizes, twips.
    qint32 EditWindowWidth() const { return m_lEditWindowWidth; }
    qint32 EditWindowHeight() const { return m_lEditWindowHeight; }
    qint32 RunWindowWidth() const { return m_lRunWindowWidth; }
    qint32 RunWindowHeight() const { return m_lRunWindowHeight; }
    // Outer window size in twips.
    qint32 OuterWidthTwips() const override;
    qint32 OuterHeightTwips() const;
    bool DesignMode() const override { return m_bDesignMode; }
    bool RunTimerActive() const { return m_timer.isActive(); }
    qint32 RunTimerInterval() const { return m_timer.interval(); }

    // ---------------------------------------------------------------- document
    std::shared_ptr<clsPages> Pages() const override { return m_objPages; }
    QWidget* HostWidget() override { return this; }
    // The file New/Save use in standalone mode; empty for a panel never saved.
    QString FilePath() const;
    // The run cycle the run timer drives (owned from then on).
    void SetRunCycle(std::unique_ptr<IRunCycle> cycle);

    // ---------------------------------------------------------------- IShellServices
    void RefreshProperties() override;
    void DispInformaitionToToolBar(const QString& strInfo) override;
    void GetGridInterval(qint32& lGridWidth, qint32& lGridHeight) override;
    bool GetShowGrid() override;
    void ClearSelectToolbutton() override;
    qint32 GetSelectToolType() override;

    // ---------------------------------------------------------------- IRunHost
    // True only while the first tick after a switch into run mode runs (the start
    // pass over every page).
    bool RunStart() const { return m_bRunStart; }
    qint32 TabCount() const override;
    std::shared_ptr<clsPage> PageOfTab(qint32 lPosition) const override;
    std::shared_ptr<clsPage> ShownPage() const override;
    uctlPage* ShownCanvas() const override;
    std::shared_ptr<clsVarVariable> Vars() const override { return m_objVars; }
    void SelectTab(qint32 lPosition) override;

    // ---------------------------------------------------------------- standalone
    // File menu commands; each asks before dropping unsaved changes.
    void FileNew();
    void FileOpen();
    bool FileSave();
    bool FileSaveAs();
    // Asks to save unsaved changes: False when the user cancelled.
    bool QuerySaveChanges();

signals:
    // The property grid refills itself for the current control (or the page).
    void PropertiesRefreshRequested();
    // The window has unloaded and is about to be deleted.
    void Unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // start-up pieces
    void BuildToolbars();
    // What a click on an edit toolbar button does.
    void RunEditCommand(const QString& key);
    void BuildMenu();
    void BuildPageArea();
    bool OpenVarsLink();
    bool LoadWindowSettings();
    bool SaveWindowSettings();

    // dialogs of the edit toolbar
    void ShowSettingDialog();
    void ShowZOrderDialog();

    // modes
    void SwitchMode();
    void SetCanvasesMode(bool bDesign);
    void SetTopMost(bool bTopMost);
    void ResizeOuterTwips(qint32 lWidth, qint32 lHeight);
    void Timer_Timer();
    void StopVarsPage();

    // IPageTabsWindow (clsPageTabs)
    void CanvasLoaded(uctlPage* canvas, qint32 lIndex) override;
    void CanvasUnloading(uctlPage* canvas) override;
    void PageLeft(const std::shared_ptr<clsPage>& page) override;
    void PageEntered(const std::shared_ptr<clsPage>& page, uctlPage* canvas) override;
    void PagesChanged() override;
    void Canvas_KeyDown(qint16 KeyCode, qint16 Shift);

    // IPanelFileWindow (clsPanelFiles)
    IDesignHost& DesignHost() override { return *this; }
    void SetPanel(const std::shared_ptr<clsPages>& pages) override;
    void PanelShown() override;
    void ForgetCopiedControl() override;
    clsPageTabs& PageTabs() override { return *m_objTabs; }

    // ---- state
    bool m_bLoaded = false;
    bool m_bUnloading = false;
    bool m_bUnloaded = false;
    bool m_bStandalone = false;
    bool m_bDesignMode = false;
    bool m_bRunStart = false;
    bool m_bPageLocked = false;
    bool m_bHoldSizes = false;     // programmatic resizes that must not be remembered
    bool m_bInLayout = false;
    qint32 m_lClientCount = 0;
    qint32 m_lEditWindowWidth = 0;
    qint32 m_lEditWindowHeight = 0;
    qint32 m_lRunWindowWidth = 0;
    qint32 m_lRunWindowHeight = 0;

    QTimer m_timer; // the run timer
    std::shared_ptr<clsPages> m_objPages;
    std::unique_ptr<clsPanelFiles> m_objFiles; // panel files and the File menu
    std::shared_ptr<clsVarEngine> m_objEngine;
    std::shared_ptr<clsVarVariable> m_objVars;
    QString m_strVarsLinkFault; // the last reason the link could not be opened
    std::unique_ptr<IRunCycle> m_objRunCycle;
    std::unique_ptr<clsMessageHook> m_clsHook;
    std::unique_ptr<QObject> m_objKeyPreview;
    std::unique_ptr<clsDesignChanges> m_objDesignChanges;
    std::unique_ptr<clsEditCommands> m_objEditCommands;
    std::unique_ptr<clsDesignHistory> m_objHistory;
    clsEditMenu* m_objEditMenu = nullptr; // a child of the window
    clsFormatMenu* m_objFormatMenu = nullptr; // a child of the window
    clsInsertMenu* m_objInsertMenu = nullptr; // a child of the window
    clsViewMenu* m_objViewMenu = nullptr; // a child of the window
    clsDesignContextMenu* m_objContextMenu = nullptr; // a child of the window
    QPointer<frmZOrderSetting> m_frmZOrder; // the z-order tool window while it is open
    std::unique_ptr<clsPropertyEditing> m_objPropertyEditing;
    QHash<QString, std::function<void()>> m_editHandlers;
    std::function<void(qint16, qint16)> m_fnCanvasKey;

    // ---- widgets
    QWidget* m_wndClient = nullptr;          // the client area every measure refers to
    clsDesignToolbars* m_objToolbars = nullptr; // the edit toolbar and the toolbox
    clsPageArea* m_objArea = nullptr;        // tab strip, canvas place, scroll bars, grid pane
    std::unique_ptr<clsPageTabs> m_objTabs; // the tabs and page canvases
    clsRunAlarms* m_objRunAlarms = nullptr; // the alarm banner and window of run mode (a child)
    clsRunTrends* m_objRunTrends = nullptr; // the trend window from a control or the menu in run mode (a child)
};

// The main window of the process; made on first use and again after it unloaded.
frmFormDsgn& MainWindow();
// True while a main window exists (not yet unloaded).
bool HasMainWindow();

} // namespace qv
