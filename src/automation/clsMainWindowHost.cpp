/*
 * Implements IPanelHost by forwarding each call to the program's main window. Window() notes
 * whether a window already existed and runs the set-up callback only on a window that MainWindow()
 * has just made. Release, TimeInterval, Modified and ClearModified never fetch a window, so they
 * never create one.
 */
#include "automation/clsMainWindowHost.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"

namespace qv {

clsMainWindowHost::clsMainWindowHost(std::function<void(frmFormDsgn&)> fnNewWindow)
    : m_fnNewWindow(std::move(fnNewWindow)) {}

// HasMainWindow is read before MainWindow(), so that a window made by this call can be told apart
// from one that already existed. An empty callback skips the set-up.
frmFormDsgn& clsMainWindowHost::Window() {
    const bool bNew = !HasMainWindow();
    frmFormDsgn& w = MainWindow();
    if (bNew && m_fnNewWindow) m_fnNewWindow(w);
    return w;
}

void clsMainWindowHost::AddRef() { Window().AddRef(); }

void clsMainWindowHost::Release() {
    // No window, nobody to release: never make one only to unload it.
    if (HasMainWindow()) MainWindow().Release();
}

void clsMainWindowHost::Show() { Window().Present(); }

// Load runs before the window is hidden, so the hidden window still holds its panel.
void clsMainWindowHost::Hide() {
    frmFormDsgn& w = Window();
    w.Load();
    w.hide();
}

// Load also runs before the visibility is read, so even a query leaves the window loaded.
bool clsMainWindowHost::Visible() {
    frmFormDsgn& w = Window();
    w.Load();
    return w.isVisible();
}

void clsMainWindowHost::SetVisible(bool bVisible) {
    frmFormDsgn& w = Window();
    w.Load();
    w.setVisible(bVisible);
}
// A static member of frmFormDsgn, read without fetching or making a window.
qint32 clsMainWindowHost::TimeInterval() { return frmFormDsgn::TimeInterval(); }
void clsMainWindowHost::SetTimeInterval(qint32 lInterval) { Window().SetTimeInterval(lInterval); }
qint32 clsMainWindowHost::WindowState() { return Window().WindowState(); }
void clsMainWindowHost::SetWindowState(qint32 lState) { Window().SetWindowState(lState); }
qint32 clsMainWindowHost::Page() { return Window().Page(); }
void clsMainWindowHost::SetPage(qint32 lPage) { Window().SetPage(lPage); }
qint32 clsMainWindowHost::Mode() { return Window().Mode(); }
void clsMainWindowHost::PanelStart() { Window().PanelStart(); }
void clsMainWindowHost::PanelStop() { Window().PanelStop(); }
// Also static: the modified flag is read and cleared without a window.
bool clsMainWindowHost::Modified() { return frmFormDsgn::Modified(); }
void clsMainWindowHost::ClearModified() { frmFormDsgn::ClearModified(); }
bool clsMainWindowHost::OpenFile(const QString& strPath) { return Window().OpenFile(strPath); }
bool clsMainWindowHost::SaveFile(const QString& strPath) { return Window().SaveFile(strPath); }

} // namespace qv
