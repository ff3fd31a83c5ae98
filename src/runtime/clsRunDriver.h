#pragma once
// clsRunDriver: the run cycle and the run-time user actions of a running panel,
// driven by the main window through IRunCycle. Each call works against the host it
// is given (the window) directly, and follows the host's "@VARS" variable, which
// may change between ticks (the engine link opened again after a store came back).
// Owned by the main window (frmFormDsgn::SetRunCycle); it keeps no page or canvas
// alive beyond what clsRunCycle's caches share during a run. User-interface thread
// only.
#include "runtime/IRunCycle.h"
#include "runtime/clsRunActions.h"
#include "runtime/clsRunCycle.h"

namespace qv {

class clsRunDriver : public IRunCycle {
public:
    clsRunDriver();
    ~clsRunDriver() override;

    void Tick(IRunHost& host, bool bRunStart) override;
    void StopVarsPage(IRunHost& host) override;
    void AttachCanvas(IRunHost& host, IRunCanvas* canvas) override;

    clsRunCycle& Cycle() { return m_cRunCycle; }

private:
    void Bind(IRunHost& host);

    clsRunCycle m_cRunCycle;
    clsRunActions m_cRunActions;
};

} // namespace qv
