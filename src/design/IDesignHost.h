#pragma once
// IDesignHost: what the design layer needs of the window that shows the panel
// being edited — beside what the run cycle needs of it (IRunHost: the tabs with
// the page behind each, the page shown, selecting a tab) the panel and its design
// history, the canvases, attaching and detaching pages, and the parts
// of the view an edit brings up to date (handles, property grid, toolbar state,
// info text). The main window implements it; the edit commands, the property
// editing, the one path of design changes and every undo step work against it
// and never against the window's class.
//
// Ownership: the host owns the panel, the history, every page canvas and its live
// controls. Callers keep nothing they get from it beyond one call, except the
// steps of the history, which keep shared references to the pages and models they
// restore and a guarded pointer to the host (HostWidget()). Every member runs on
// the user-interface thread; none throws.
#include "canvas/uctlPage.h"
#include "runtime/IRunHost.h"
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QTabBar;
class QWidget;

namespace qv {

class clsPages;
class clsDesignHistory;

class IDesignHost : public IRunHost {
public:
    virtual ~IDesignHost() = default;

    // ---- the panel
    // The panel open now; null only while the host unloads.
    virtual std::shared_ptr<clsPages> Pages() const = 0;
    // The design history of the open panel (cleared on New and Open).
    virtual clsDesignHistory& History() const = 0;
    // True in design mode (edits are refused in run mode).
    virtual bool DesignMode() const = 0;
    // The host as a widget: the parent of the design layer's dialogs, and what
    // steps watch to learn that the host is gone.
    virtual QWidget* HostWidget() = 0;

    // ---- tabs, pages and canvases (TabCount, PageOfTab, ShownPage, SelectTab:
    // IRunHost)
    // The canvas of the page shown; null when none is shown.
    uctlPage* ShownCanvas() const override = 0;
    // The canvas at a page's canvas index (clsPage::m_uctlPageIndex); null when
    // none is loaded there.
    virtual uctlPage* PageCanvas(qint32 lIndex) const = 0;
    // The tab strip itself (tab texts follow page names).
    virtual QTabBar* TabStrip() const = 0;
    // Attaches a new page under a new tab (shown). False when it could not.
    virtual bool AddPage(const std::shared_ptr<clsPage>& cPage, bool bInteractive) = 0;
    // Detaches a page with its tab and canvas, after asking when bConfirm.
    virtual void DeletePage(const std::shared_ptr<clsPage>& cPage, bool bConfirm) = 0;
    // Attaches a page again where it stood: its tab at a position from 1, under
    // its key, on its canvas index when that is free, with the live controls of
    // its models. The page must be in the panel already. False when it failed.
    virtual bool RestorePage(const std::shared_ptr<clsPage>& cPage, qint32 lPosition, const QString& strKey,
                             qint32 lCanvasIndex) = 0;
    // The lock of the page shown, as the toolbar and the editors see it.
    virtual bool PageLocked() const = 0;
    virtual void SetPageLocked(bool bLocked) = 0;
    // The lock from the page shown, then the toolbar state and tab pictures.
    virtual void RefreshPageLock() = 0;
    virtual void RefreshTabLockImages() = 0;

    // ---- the view an edit brings up to date
    // Handles on (bFlag) or off on the canvas at an index (-1: the shown one);
    // off also makes no control current and refills the property grid.
    virtual void ShowHandles(bool bFlag, qint32 lPageIndex = -1) = 0;
    // The property grid refills itself for the current control (or the page).
    virtual void RefreshProperties() = 0;
    virtual void RefreshToolbarState() = 0;
    // The info text on the edit toolbar (size and place of the current control).
    virtual void DispInformaitionToToolBar(const QString& strInfo) = 0;
    // The snapping grid of the panel (1 x 1 when the grid is off).
    virtual void GetGridInterval(qint32& lGridWidth, qint32& lGridHeight) = 0;
    // After the panel-wide options changed: canvas size, grid, layout, caption.
    virtual void ApplyPanelOptionsToWindow() = 0;

    // ---- the commands of the edit toolbar and the canvas keys
    // Runs a toolbar command by key ("copyctrl", "pastectrl", ...) as a click on
    // its button does (nothing while the button is disabled).
    virtual void EditToolbarClick(const QString& strKey) = 0;
    // True while the button of that command is enabled.
    virtual bool EditCommandEnabled(const QString& strKey) const = 0;
    // The handler a toolbar command runs (empty: none).
    virtual void SetEditCommandHandler(const QString& strKey, std::function<void()> fn) = 0;
    // The design-time keys of the shown canvas (Delete, arrows, Ctrl+C/V).
    virtual void SetCanvasKeyHandler(std::function<void(qint16 KeyCode, qint16 Shift)> fn) = 0;
};

} // namespace qv
