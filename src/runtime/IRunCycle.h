#pragma once
// IRunCycle: the run cycle as the main window drives it. The window owns one and
// calls it on every tick of its run timer, when it leaves run mode, and for every
// page canvas it loads, so that the canvas's run-time user events reach the
// run-time actions; the window itself is the host every call works against.
// Without one the run timer ticks idly. Tests put in one that counts.
// User-interface thread only; nothing is kept of the host between calls.
namespace qv {

class IRunCanvas;
class IRunHost;

class IRunCycle {
public:
    virtual ~IRunCycle() = default;
    // One tick: the start pass over every page when bRunStart (the first tick
    // after a switch into run mode), else the periodic pass over the shown page.
    virtual void Tick(IRunHost& host, bool bRunStart) = 0;
    // The stop pass over the shown page (switch into design mode).
    virtual void StopVarsPage(IRunHost& host) = 0;
    // A canvas was loaded for a page; it lives until its page is detached.
    virtual void AttachCanvas(IRunHost& host, IRunCanvas* canvas) {}
};

} // namespace qv
