/*
 * Connects the window's run-cycle entry points to clsRunCycle and clsRunActions. It also answers
 * their host questions from the IWindowRunHost it is given. Every entry point binds that host
 * first, so tab, page and canvas queries and the "@VARS" reference follow the latest window.
 */
#include "shell/clsShellRunCycle.h"
#include "canvas/uctlPage.h"

namespace qv {

clsShellRunCycle::clsShellRunCycle() {
    m_cRunCycle.SetHost(this);
    m_cRunActions.SetHost(this);
}

clsShellRunCycle::~clsShellRunCycle() = default;

void clsShellRunCycle::Bind(IWindowRunHost& host) {
    m_pWindow = &host;
    const VarVariableRef vars = host.Vars();
    if (vars != m_cRunCycle.Vars()) m_cRunCycle.SetVars(vars);
}

void clsShellRunCycle::Tick(IWindowRunHost& host) {
    Bind(host);
    m_cRunCycle.Tick(host.RunStart());
}

void clsShellRunCycle::StopVarsPage(IWindowRunHost& host) {
    Bind(host);
    m_cRunCycle.StopVarsPage();
}

void clsShellRunCycle::AttachCanvas(IWindowRunHost& host, uctlPage* canvas) {
    Bind(host);
    if (canvas) m_cRunActions.ConnectCanvas(canvas);
}

// Before the first binding, these answer zero, an empty page or null, and SelectTab does nothing.
qint32 clsShellRunCycle::TabCount() { return m_pWindow ? m_pWindow->TabCount() : 0; }
PageRef clsShellRunCycle::PageOfTab(qint32 lPosition) { return m_pWindow ? m_pWindow->PageOfTab(lPosition) : PageRef(); }
PageRef clsShellRunCycle::ShownPage() { return m_pWindow ? m_pWindow->ShownPage() : PageRef(); }
uctlPage* clsShellRunCycle::ShownCanvas() { return m_pWindow ? m_pWindow->ShownCanvas() : nullptr; }
void clsShellRunCycle::SelectTab(qint32 lPosition) {
    if (m_pWindow) m_pWindow->SelectTab(lPosition);
}

} // namespace qv
