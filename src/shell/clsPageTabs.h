#pragma once
// clsPageTabs: the pages of the open panel as the main window shows them — one tab
// of the page tab strip and one page canvas for each. It attaches a page (a new
// tab under a new key "Page<n>", or the key and position a page brought back by
// undo had; a canvas at the lowest free index, or the one the page had), detaches
// it again, selects tabs (leaving the page shown: its canvas hidden and released;
// entering the new one through the window), finds the page
// behind a tab, and shows a lock picture on the tabs of locked pages. Canvas index
// 0 is the hidden template every page area starts with.
//
// A tab carries its key and its page (the tab's data); a page keeps non-owning
// references to the tab strip and its canvas, a canvas to its page.
//
// Ownership: owned by the main window (IPageTabsWindow), which outlives it; owns
// every page canvas with its live controls (they are children of the page area
// widget given, deleted here when their page is detached or this object goes).
// The tab strip is the window's; the pages are the panel's. Failures of an attach
// are reported as False (an allocation failure also as a message box); nothing
// throws. User-interface thread only.
#include "canvas/uctlPage.h"
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class QTabBar;
class QWidget;

namespace qv {

class clsPage;
class clsPages;

// What the page tabs need of the main window.
class IPageTabsWindow {
public:
    virtual ~IPageTabsWindow() = default;
    // The panel whose pages are shown; null while there is none.
    virtual std::shared_ptr<clsPages> Pages() const = 0;
    virtual bool DesignMode() const = 0;
    // A canvas was made at an index (0: the template): the window gives it its
    // services and its place among the page area's widgets.
    virtual void CanvasLoaded(uctlPage* canvas, qint32 lIndex) = 0;
    // A canvas is about to be deleted: the window takes its services back.
    virtual void CanvasUnloading(uctlPage* canvas) = 0;
    // The page shown is left (its canvas is hidden already, and released after
    // this), or a page is entered (canvas null when the tab has none): the window
    // shows its canvas in its mode and brings handles, lock state, property grid
    // and toolbar up to date.
    virtual void PageLeft(const std::shared_ptr<clsPage>& page) = 0;
    virtual void PageEntered(const std::shared_ptr<clsPage>& page, uctlPage* canvas) = 0;
    // Pages were attached or detached: the toolbar follows (Delete Page needs two).
    virtual void PagesChanged() = 0;
};

class clsPageTabs : public QObject {
    Q_OBJECT
public:
    // tabs: the window's tab strip; area: the parent of every canvas.
    clsPageTabs(IPageTabsWindow& window, QTabBar& tabs, QWidget& area);
    ~clsPageTabs() override;

    // ---- canvases
    // The canvas at an index (0 the template); null when none is loaded there.
    uctlPage* PageCanvas(qint32 lIndex) const { return m_uctlPage1.value(lIndex).data(); }
    // Makes the canvas at an index (the template at start-up).
    uctlPage* LoadCanvas(qint32 lIndex);
    // The loaded canvases by index, the template included.
    const QMap<qint32, QPointer<uctlPage>>& Canvases() const { return m_uctlPage1; }
    // The lowest canvas index >= 1 with no canvas.
    qint32 GetPageEmptyNo() const;

    // ---- tabs
    qint32 TabCount() const;
    // The page of a tab at a position from 1 (or an index from 0); null when the
    // tab carries none or there is no such tab.
    std::shared_ptr<clsPage> PageOfTab(qint32 lPosition) const { return PageOfTabIndex(lPosition - 1); }
    std::shared_ptr<clsPage> PageOfTabIndex(int index) const;
    // The tab key at a position from 1; empty when there is none.
    QString TabKey(qint32 lPosition) const;
    std::shared_ptr<clsPage> ShownPage() const;
    uctlPage* ShownCanvas() const;
    // The canvas index of the page shown; -1 when none is shown.
    qint32 GetCurrentPageIndex() const;
    // Selects the tab at a position from 1 as a click on it does.
    void SelectTab(qint32 lPosition);
    // The lock picture on the tabs whose page is locked.
    void RefreshTabLockImages();
    // The next number for a new page's key.
    qint32 NextUniqueID() { return ++m_lUniqueID; }
    // Every tab goes and the numbering starts again (start-up: the template is
    // hidden; no page is attached yet).
    void ClearTabs();

    // ---- pages
    // Attaches a page: a tab at a position from 1 (the end when out of range)
    // under a key (a new one when empty), a canvas at an index (the lowest free
    // one when 0 or taken); the page is added to the panel when the panel does not
    // hold it yet; its tab is selected. False when it could not be attached (or,
    // for an allocation failure, bInteractive).
    bool AttachPage(const std::shared_ptr<clsPage>& cPage, bool bInteractive, qint32 lPosition,
                    const QString& strKey, qint32 lCanvasIndex);
    // Detaches a page with its tab and canvas (after asking, text 107, when
    // bConfirm) and removes it from the panel; the first tab is selected then.
    void DeletePage(const std::shared_ptr<clsPage>& cPage, bool bConfirm);
    // Every page goes, from the last tab on (a clsManyPages scope of its own).
    void DeleteAllPages();

    // Many pages attached or detached in a row (a file opened, a panel closed):
    // between Begin and End (nested pairs count) the strip is hidden and no tab is
    // selected; End selects the tab the last attach or delete would have selected,
    // once. Selecting a tab lays out the strip and refreshes the lock picture of
    // every tab, so doing it per page made opening N pages cost N * N.
    void BeginManyPages();
    void EndManyPages();

private:
    void UnloadCanvas(qint32 lIndex);
    int TabIndexOfPage(const clsPage* page) const;
    void OnTabCurrentChanged();
    void TabLeave(const std::shared_ptr<clsPage>& page);
    void TabEnter();

    IPageTabsWindow& m_w;
    QTabBar& m_tabPage;
    QWidget& m_area;
    QMap<qint32, QPointer<uctlPage>> m_uctlPage1;
    qint32 m_lUniqueID = 0;
    std::weak_ptr<clsPage> m_objShownPage; // the page whose canvas is shown
    bool m_bTabSwitching = false;
    int m_lMany = 0;            // depth of BeginManyPages
    qint32 m_lManySelect = 0;   // the tab (from 1) EndManyPages selects; 0 none
    bool m_bManyHidStrip = false;
};

// BeginManyPages / EndManyPages for a scope.
class clsManyPages {
public:
    explicit clsManyPages(clsPageTabs& tabs) : m_tabs(tabs) { m_tabs.BeginManyPages(); }
    ~clsManyPages() { m_tabs.EndManyPages(); }
    clsManyPages(const clsManyPages&) = delete;
    clsManyPages& operator=(const clsManyPages&) = delete;

private:
    clsPageTabs& m_tabs;
};

} // namespace qv
