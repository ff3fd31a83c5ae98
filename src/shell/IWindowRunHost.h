#pragma once
// IWindowRunHost: what the run cycle asks of the main window. The window implements it;
// the run cycle keeps no reference beyond one call. Pages and canvases are the
// window's; the "@VARS" variable is shared with the window, which drops it when it
// unloads.
#include <QString>
#include <memory>

namespace qv {

class clsPage;
class clsVarVariable;
class uctlPage;

class IWindowRunHost {
public:
    virtual ~IWindowRunHost() = default;

    // True only while the first tick after a switch into run mode runs (the start
    // pass over every page); the periodic pass otherwise.
    virtual bool RunStart() const = 0;
    // Tabs of the page tab strip, and the page of the tab at a position counted
    // from 1 (null when the tab carries none or there is no such tab).
    virtual qint32 TabCount() const = 0;
    virtual std::shared_ptr<clsPage> PageOfTab(qint32 lPosition) const = 0;
    // The page of the selected tab and its canvas; null when none is shown.
    virtual std::shared_ptr<clsPage> ShownPage() const = 0;
    virtual uctlPage* ShownCanvas() const = 0;
    // The "@VARS" variable of the engine link; null when the link is not open.
    virtual std::shared_ptr<clsVarVariable> Vars() const = 0;
    // Selects the tab at a position (from 1) exactly as a click on it does; a
    // position with no tab does nothing.
    virtual void SelectTab(qint32 lPosition) = 0;
    // The run-time error report: "0x" + number in upper-case hex + ":" +
    // description in an OK box, or on the debug channel while another box is open.
    virtual void ReportRunError(qint32 lNumber, const QString& strDescription) = 0;
};

} // namespace qv
