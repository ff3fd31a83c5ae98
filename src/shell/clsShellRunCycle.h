#pragma once
// clsShellRunCycle: plugs the run cycle and the run-time user actions into the main
// window. The window drives it through IRunCycle (its timer ticks, the switch back
// to design mode, every canvas it loads); this class presents the window's run host
// as the host the run cycle and the action handlers work against.
// Owned by the main window (frmFormDsgn::SetRunCycle); it keeps no page or canvas
// alive, and the window outlives it.
#include "canvas/uctlPage.h"
#include "runtime/IRunHost.h"
#include "runtime/clsRunActions.h"
#include "runtime/clsRunCycle.h"
#include "shell/IRunCycle.h"
#include "shell/IWindowRunHost.h"

namespace qv {

class clsShellRunCycle : public IRunCycle, private IRunHost {
public:
    clsShellRunCycle();
    ~clsShellRunCycle() override;

    void Tick(IWindowRunHost& host) override;
    void StopVarsPage(IWindowRunHost& host) override;
    void AttachCanvas(IWindowRunHost& host, uctlPage* canvas) override;

    clsRunCycle& Cycle() { return m_cRunCycle; }

private:
    // The run cycle's host, answered from the window's.
    qint32 TabCount() override;
    PageRef PageOfTab(qint32 lPosition) override;
    PageRef ShownPage() override;
    uctlPage* ShownCanvas() override;
    void SelectTab(qint32 lPosition) override;

    // The window's "@VARS" may change between ticks (a new engine link after a
    // restart of the window); the cycle follows it.
    void Bind(IWindowRunHost& host);

    IWindowRunHost* m_pWindow = nullptr;
    clsRunCycle m_cRunCycle;
    clsRunActions m_cRunActions;
};

} // namespace qv
