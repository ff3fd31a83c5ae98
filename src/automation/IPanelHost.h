#pragma once
// IPanelHost: what the automation object needs from the main window, and nothing
// more. clsPanel drives the window only through this, so the D-Bus side can be
// tested against a small fake and the window can change behind it.
//
// Every member but AddRef, Release, TimeInterval and Modified starts the window
// when it has not started yet. Refusals are thrown as clsError (387 for a value
// that may not be set); window failures may throw anything derived from
// std::exception. The host is owned by whoever created the service; it outlives it.
#include <QString>

namespace qv {

class IPanelHost {
public:
    virtual ~IPanelHost() = default;

    // Client count: one per live clsPanel. Release at zero unloads the window
    // (a window the user started himself stays).
    virtual void AddRef() = 0;
    virtual void Release() = 0;

    virtual void Show() = 0;  // show, re-apply the mode, to the top
    virtual void Hide() = 0;  // run mode goes on while hidden
    virtual bool Visible() = 0;
    virtual void SetVisible(bool bVisible) = 0;  // without re-applying the mode
    virtual qint32 TimeInterval() = 0;
    virtual void SetTimeInterval(qint32 lInterval) = 0;
    virtual qint32 WindowState() = 0;            // 0 normal, 1 minimised, 2 maximised
    virtual void SetWindowState(qint32 lState) = 0;
    virtual qint32 Page() = 0;                   // shown tab from 1
    virtual void SetPage(qint32 lPage) = 0;      // 387 for a position with no tab
    virtual qint32 Mode() = 0;                   // 0 design, 1 run
    virtual void PanelStart() = 0;
    virtual void PanelStop() = 0;
    virtual bool Modified() = 0;
    virtual void ClearModified() = 0;
    virtual bool OpenFile(const QString& strPath) = 0;
    virtual bool SaveFile(const QString& strPath) = 0;  // leaves the modified flag alone
};

} // namespace qv
