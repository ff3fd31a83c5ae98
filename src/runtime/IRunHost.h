#pragma once
// IRunHost: what the run cycle and the run-time actions need of the window that
// runs the panel — its tabs, the page behind each tab, the page shown now and the
// canvas that shows it, selecting a tab, and the "@VARS" variable of its engine
// link. The main window implements it; tests implement it over a clsPages and a
// canvas. Pages and canvases stay owned by the host; callers hold them only for
// the length of one call. User-interface thread only.
#include "model/clsPage.h"
#include "runtime/clsVarVariable.h"

namespace qv {

class IRunCanvas;

class IRunHost {
public:
    virtual ~IRunHost() = default;

    // Number of tabs of the page tab strip.
    virtual qint32 TabCount() const = 0;
    // The page behind the tab at a position (1 .. TabCount()); null when that tab
    // has no page.
    virtual PageRef PageOfTab(qint32 lPosition) const = 0;
    // The page of the selected tab; null when no tab is selected.
    virtual PageRef ShownPage() const = 0;
    // The canvas that shows ShownPage(). The default is the page's own canvas
    // reference (m_objuctlPage); null when there is none.
    virtual IRunCanvas* ShownCanvas() const;
    // Selects the tab at a position, which shows its page exactly as a click on
    // the tab does.
    virtual void SelectTab(qint32 lPosition) = 0;
    // The "@VARS" variable of the host's engine link; null while the link is not
    // open (and by default: a host that gives the run cycle its variable itself).
    virtual VarVariableRef Vars() const { return nullptr; }
};

} // namespace qv
