/*
 * Passes each run-cycle call to the owned cycle and actions after Bind points both at the given
 * host and adopts the host's variables when they differ.
 */
#include "runtime/clsRunDriver.h"

namespace qv {

clsRunDriver::clsRunDriver() = default;

clsRunDriver::~clsRunDriver() = default;

void clsRunDriver::Bind(IRunHost& host) {
    m_cRunCycle.SetHost(&host);
    m_cRunActions.SetHost(&host);
    const VarVariableRef vars = host.Vars();
    if (vars != m_cRunCycle.Vars()) m_cRunCycle.SetVars(vars);
}

void clsRunDriver::Tick(IRunHost& host, bool bRunStart) {
    Bind(host);
    m_cRunCycle.Tick(bRunStart);
}

void clsRunDriver::StopVarsPage(IRunHost& host) {
    Bind(host);
    m_cRunCycle.StopVarsPage();
}

void clsRunDriver::AttachCanvas(IRunHost& host, IRunCanvas* canvas) {
    Bind(host);
    // A null canvas still binds the host but connects nothing.
    if (canvas) m_cRunActions.ConnectCanvas(canvas);
}

} // namespace qv
