#pragma once
// frmFormDsgn: the one main window of the program — the designer in which pages
// and controls are edited and the runner in which the same pages are live. It
// starts up in a fixed order (Load), switches between design and run mode, keeps
// its window sizes in the settings file, opens and saves panel files, shows each
// page under a tab and on a canvas of its own, and answers the automation object.
// Closing it by the user only hides it while automation clients hold it.
//
// Ownership: the window owns the panel (clsPages) with its pages and models, the
// panel-file serializer, the engine link ("@VARS"), the run cycle, every page
// canvas (uctlPage1, element 0 the hidden template) with their live controls, the
// toolbars and the property-grid pane. Pages keep only non-owning references to the
// tab strip and their canvas; canvases to their page and to this window's shell
// services. One instance per process: MainWindow().
#include "canvas/IShellServices.h"
#include "shell/IWindowRunHost.h"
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
namespace qv { class clsRunAlarms; }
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
class frmZOrderSetting;
class clsPropertyEditing;
class uctlPropertyGrid;
class IRunCycle;
class uctlPage;

class frmFormDsgn : public QMainWindow, public IShellServices, public IWindowRunHost {
    Q_OBJECT
public:
    explicit frmFormDsgn(QWidget* parent = nullptr);
    ~frmFormDsgn() override;

    // ---------------------------------------------------------------- life cycle
    // The start-up (load handler); runs once, the first time something needs the
    // window. A failing step shows text 100 and ends it where it stands.
    void Load();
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
    void Show();                        // show, Activate, to the top
    void Hide();                        // run mode goes on while hidden
    bool Visible();
    void SetVisible(bool bVisible);     // without the mode re-application
    static qint32 TimeInterval();       // g_lTimeInterval (the window need not start)
    void SetTimeInterval(qint32 lInterval); // 50..500, else 387
    qint32 WindowState();               // 0 normal, 1 minimised, 2 maximised
    void SetWindowState(qint32 lState); // 2 maximises, anything else normal
    qint32 Page();                      // position of the selected tab from 1, 0 none
    void SetPage(qint32 lPage);         // 1..tab count, else 387
    qint32 Mode();                      // 0 design, 1 run
    void PanelStart();
    void PanelStop();
    static bool Modified();             // g_bModified
    static void ClearModified();        // g_bModified = False (after an automation save)
    // Panel files. True on success; no message of their own. A failed open keeps
    // the panel that was open. SaveFile leaves g_bModified alone.
    bool OpenFile(const QString& strPath);
    bool SaveFile(const QString& strPath);

    // ---------------------------------------------------------------- pages
    qint32 NextUniqueID();
    bool AddPage(const std::shared_ptr<clsPage>& cPage, bool bInteractive);
    void DeletePage(const std::shared_ptr<clsPage>& cPage, bool bConfirm);
    void DeleteAllPages();
    qint32 GetPageEmptyNo() const;
    qint32 GetCurrentPageIndex() const;
    void RefreshTabLockImages();
    // The page canvas at an index of uctlPage1 (0 is the hidden template); null
    // when that element is not loaded.
    uctlPage* PageCanvas(qint32 lIndex) const;
    // The tab key of a position from 1 ("Page1" ...); empty when there is none.
    QString TabKey(qint32 lPosition) const;
    QTabBar* TabStrip() const { return m_tabPage; }
    bool PageLocked() const { return m_bPageLocked; }
    // Attaches a page again where it stood: its tab at a position from 1 (the end
    // when out of range), under its key (a new one when empty), on its canvas
    // index when that is free, with the live controls of its models. The page
    // must be in the panel's page collection already. False when it could not be
    // attached.
    bool RestorePage(const std::shared_ptr<clsPage>& cPage, qint32 lPosition, const QString& strKey,
                     qint32 lCanvasIndex);
    // m_bPageLocked from the page shown, then the toolbar state and tab pictures.
    void RefreshPageLock();

    // ---------------------------------------------------------------- undo
    // The design history of the open panel (cleared on New and Open, kept across
    // Save) and the Edit menu that shows it.
    clsDesignHistory& History() const { return *m_objHistory; }
    clsEditMenu& EditMenu() const { return *m_objEditMenu; }
    // The lock flag of the page shown, as a committed page property sets it.
    void SetPageLocked(bool bLocked) { m_bPageLocked = bLocked; }

    // ---------------------------------------------------------------- commands
    // The edit toolbar's commands by key ("mode", "fit", "addpage", "delpage",
    // "copyctrl", "pastectrl", "delctrl", "lockctrl", "option", "piclib", "zorder"),
    // as a click on the button runs them.
    void EditToolbarClick(const QString& strKey);
    // A toolbox button by key ("pointer", "label" ... "chart").
    void ToolBoxClick(const QString& strKey);
    // Handlers for the commands whose dialogs and edits live elsewhere
    // ("copyctrl", "pastectrl", "delctrl", "option", "piclib", "zorder"): the
    // handler runs on the click instead of the window's own placeholder.
    void SetEditCommandHandler(const QString& strKey, std::function<void()> fn);
    // The design-time keys of the shown canvas (Delete, arrows), for the edit
    // commands that move, size and delete controls.
    void SetCanvasKeyHandler(std::function<void(qint16 KeyCode, qint16 Shift)> fn) { m_fnCanvasKey = std::move(fn); }
    QAction* EditButton(const QString& strKey) const;
    QAction* ToolBoxButton(const QString& strKey) const;
    void RefreshToolbarState();
    void Fit();
    void ShowHandles(bool bFlag, qint32 vPageIndex = -1);
    QString InformationText() const;
    // The one place design changes are applied, and the control commands.
    clsDesignChanges& DesignChanges() const { return *m_objDesignChanges; }
    clsEditCommands& EditCommands() const { return *m_objEditCommands; }
    clsPropertyEditing& PropertyEditing() const { return *m_objPropertyEditing; }

    // ---------------------------------------------------------------- dialogs
    // After the panel-wide options changed (the options dialog, or a step that puts
    // them back): canvas size and scroll ranges, grid on the shown canvas, layout
    // and caption.
    void ApplyPanelOptionsToWindow();

    // ---------------------------------------------------------------- layout
    void ApplyCanvasSize();
    void ShowDesignTools();
    void RefreshCaption();
    void MoveSeparator(qint32 lLeft);
    void LayoutWindow();
    // The pane beside the page area that holds the property grid (empty until the
    // grid is put into it; it has a layout without margins for that).
    QFrame* PropertyGridPane() const { return m_uctlPropertyGrid1; }
    uctlPropertyGrid* PropertyGrid() const { return m_grdProperties; }
    // Shows the page's own properties in the grid (a tab clicked).
    void RefreshPageProperties();
    QScrollBar* CanvasScrollBar(Qt::Orientation o) const;
    // Remembered outer window sizes, twips.
    qint32 EditWindowWidth() const { return m_lEditWindowWidth; }
    qint32 EditWindowHeight() const { return m_lEditWindowHeight; }
    qint32 RunWindowWidth() const { return m_lRunWindowWidth; }
    qint32 RunWindowHeight() const { return m_lRunWindowHeight; }
    // Outer window size in twips.
    qint32 OuterWidthTwips() const;
    qint32 OuterHeightTwips() const;
    bool DesignMode() const { return m_bDesignMode; }
    bool RunTimerActive() const { return m_timer.isActive(); }
    qint32 RunTimerInterval() const { return m_timer.interval(); }

    // ---------------------------------------------------------------- document
    std::shared_ptr<clsPages> Pages() const { return m_objPages; }
    // The file New/Save use in standalone mode; empty for a panel never saved.
    QString FilePath() const { return m_strFilePath; }
    // The run cycle the run timer drives (owned from then on).
    void SetRunCycle(std::unique_ptr<IRunCycle> cycle);

    // ---------------------------------------------------------------- IShellServices
    void RefreshProperties() override;
    void DispInformaitionToToolBar(const QString& strInfo) override;
    void GetGridInterval(qint32& lGridWidth, qint32& lGridHeight) override;
    bool GetShowGrid() override;
    void ClearSelectToolbutton() override;
    qint32 GetSelectToolType() override;

    // ---------------------------------------------------------------- IWindowRunHost
    bool RunStart() const override { return m_bRunStart; }
    qint32 TabCount() const override;
    std::shared_ptr<clsPage> PageOfTab(qint32 lPosition) const override;
    std::shared_ptr<clsPage> ShownPage() const override;
    uctlPage* ShownCanvas() const override;
    std::shared_ptr<clsVarVariable> Vars() const override { return m_objVars; }
    void SelectTab(qint32 lPosition) override;
    void ReportRunError(qint32 lNumber, const QString& strDescription) override;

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
    void BuildMenu();
    void BuildPageArea();
    bool OpenVarsLink();
    bool LoadWindowSettings();
    bool SaveWindowSettings();
    void CreateTempLibrary();
    void LoadPictureLibrary();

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

    // tabs
    bool AttachPage(const std::shared_ptr<clsPage>& cPage, bool bInteractive, qint32 lPosition,
                    const QString& strKey, qint32 lCanvasIndex);
    void TabLeave(const std::shared_ptr<clsPage>& page);
    void TabEnter();
    void OnTabCurrentChanged(int index);
    std::shared_ptr<clsPage> PageOfTabIndex(int index) const;
    int TabIndexOfPage(const clsPage* page) const;
    uctlPage* LoadCanvas(qint32 lIndex);
    void UnloadCanvas(qint32 lIndex);
    void Canvas_KeyDown(qint16 KeyCode, qint16 Shift);

    // panel files
    bool LoadPanelPages();
    void LoadPageControls(const std::shared_ptr<clsPage>& page);
    void LoadPanelControl(const std::shared_ptr<clsPage>& page, qint32 kind);
    bool ReapplyProperties(clsObject* obj);
    bool StoreControlZOrder();
    bool LoadControlZOrder();
    void ResetToNewPanel();

    // layout
    void SplitterMouse(QEvent* event);
    void ScrollChanged(Qt::Orientation o, int value);
    qint32 TwipsX(int px) const;
    qint32 TwipsY(int px) const;

    // ---- state
    bool m_bLoaded = false;
    bool m_bUnloading = false;
    bool m_bUnloaded = false;
    bool m_bStandalone = false;
    bool m_bDesignMode = false;
    bool m_bRunStart = false;
    bool m_bPageLocked = false;
    bool m_bSeparatorDrag = false;
    bool m_bHoldSizes = false;     // programmatic resizes that must not be remembered
    bool m_bInLayout = false;
    bool m_bTabSwitching = false;
    qint32 m_lClientCount = 0;
    qint32 m_lUniqueID = 0;
    qint32 m_lEditWindowWidth = 0;
    qint32 m_lEditWindowHeight = 0;
    qint32 m_lRunWindowWidth = 0;
    qint32 m_lRunWindowHeight = 0;
    qint32 m_lSeparatorGrab = 0;   // twips from the splitter's left where it was grabbed
    QString m_strFilePath;

    QTimer m_timer; // the run timer
    std::shared_ptr<clsPages> m_objPages;
    std::unique_ptr<clsPanelFile> m_objSerializer;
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
    QPointer<frmZOrderSetting> m_frmZOrder; // the z-order tool window while it is open
    std::unique_ptr<clsPropertyEditing> m_objPropertyEditing;
    std::weak_ptr<clsPage> m_objShownPage; // the page whose canvas is shown
    QHash<QString, std::function<void()>> m_editHandlers;
    std::function<void(qint16, qint16)> m_fnCanvasKey;

    // ---- widgets
    QWidget* m_wndClient = nullptr;          // the client area every measure refers to
    QToolBar* m_tbrEdit = nullptr;
    clsRunAlarms* m_objRunAlarms = nullptr; // the alarm banner and window of run mode (a child)
    QToolBar* m_tbrToolBox = nullptr;
    QLabel* m_lblInfo = nullptr;
    QTabBar* m_tabPage = nullptr;
    QFrame* m_fraTabClient = nullptr;        // the tab strip's client area
    QScrollBar* m_scrlCanvasH = nullptr;
    QScrollBar* m_scrlCanvasV = nullptr;
    QWidget* m_imgSeparate = nullptr;
    QFrame* m_uctlPropertyGrid1 = nullptr;
    uctlPropertyGrid* m_grdProperties = nullptr; // the grid inside the pane
    QMap<qint32, QPointer<uctlPage>> m_uctlPage1;
    QHash<QString, QAction*> m_editButtons;
    QHash<QString, QAction*> m_toolButtons;
    QList<QAction*> m_toolOrder;             // "pointer", then the kinds 0-16
    QList<QAction*> m_fileActions;
    // Geometry of the tab strip (tab bar and client) in twips, as last laid out.
    qint32 m_lTabLeft = 0, m_lTabTop = 0, m_lTabWidth = 0, m_lTabHeight = 0;
    qint32 m_lSplitLeft = 0;
    qint32 m_lGridWidth = 2895;
};

// The main window of the process; made on first use and again after it unloaded.
frmFormDsgn& MainWindow();
// True while a main window exists (not yet unloaded).
bool HasMainWindow();

} // namespace qv
