#pragma once
// clsMainWindowHost: IPanelHost on the program's one main window (MainWindow()).
// It fetches the window on every call, so that after an unload the next client
// gets a fresh window; each window it has to make first goes through the
// program's own set-up (fnNewWindow: standalone flag, run cycle, signals), the
// same one the program gives the window it makes itself. Owns nothing.
#include "automation/IPanelHost.h"
#include <functional>

namespace qv {

class frmFormDsgn;

class clsMainWindowHost : public IPanelHost {
public:
    explicit clsMainWindowHost(std::function<void(frmFormDsgn&)> fnNewWindow = {});

    void AddRef() override;
    void Release() override;
    void Show() override;
    void Hide() override;
    bool Visible() override;
    void SetVisible(bool bVisible) override;
    qint32 TimeInterval() override;
    void SetTimeInterval(qint32 lInterval) override;
    qint32 WindowState() override;
    void SetWindowState(qint32 lState) override;
    qint32 Page() override;
    void SetPage(qint32 lPage) override;
    qint32 Mode() override;
    void PanelStart() override;
    void PanelStop() override;
    bool Modified() override;
    void ClearModified() override;
    bool OpenFile(const QString& strPath) override;
    bool SaveFile(const QString& strPath) override;

private:
    frmFormDsgn& Window();
    std::function<void(frmFormDsgn&)> m_fnNewWindow;
};

} // namespace qv
