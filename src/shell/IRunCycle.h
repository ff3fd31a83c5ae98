#pragma once
// IRunCycle: the run cycle as the main window drives it. The window owns one
// (frmFormDsgn::SetRunCycle) and calls it on every tick of its run timer, when it
// leaves run mode, and for every page canvas it loads, so that the canvas's
// run-time user events can be connected. Without one the run timer ticks idly.
namespace qv {

class IWindowRunHost;
class uctlPage;

class IRunCycle {
public:
    virtual ~IRunCycle() = default;
    // One tick: the start pass while host.RunStart() is True, else the periodic
    // pass over the shown page.
    virtual void Tick(IWindowRunHost& host) = 0;
    // The stop pass over the shown page (switch into design mode).
    virtual void StopVarsPage(IWindowRunHost& host) = 0;
    // A canvas was loaded for a page; it lives until its page is detached.
    virtual void AttachCanvas(IWindowRunHost& host, uctlPage* canvas) {}
};

} // namespace qv
