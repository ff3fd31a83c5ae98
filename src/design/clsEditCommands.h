#pragma once
// clsEditCommands: the control commands of the designer — Copy, Paste and Delete on
// the edit toolbar (and Ctrl+C, Ctrl+V and the Delete key on the canvas), moving and
// sizing the current control with the arrow keys, and the info texts that go with
// them. It answers the window's "copyctrl", "pastectrl" and "delctrl" buttons and
// its canvas keys; every change it makes goes through clsDesignChanges.
//
// Copy keeps a reference to the model itself (m_objCopyCtrl), not a snapshot:
// Paste takes the model's state at the time of pasting, as often as wanted. A
// model deleted after it was copied is pasted from what it stored.
//
// Ownership: owned by the main window, which it serves; keeps references to the
// window and to the window's clsDesignChanges (both outlive it) and shares the
// copied model with its page.
#include <QString>
#include <QtGlobal>
#include <memory>

namespace qv {

class clsCtrlBase;
class clsDesignChanges;
class IDesignHost;

class clsEditCommands {
public:
    // Takes over the window's control buttons and canvas keys.
    clsEditCommands(IDesignHost& window, clsDesignChanges& changes);
    ~clsEditCommands();
    clsEditCommands(const clsEditCommands&) = delete;
    clsEditCommands& operator=(const clsEditCommands&) = delete;

    // True on success (nothing to do counts as success); no message of their own.
    bool CopyControl();
    bool PasteControl();
    bool DeleteControl();
    // Arrow key codes 37-40; bit 1 of iShift sizes instead of moving. False only
    // when no control is current on a shown page.
    bool MoveControlByKey(qint32 lKeyCode, qint16 iShift);

    // The toolbar buttons: the command, then texts 102-104 when it failed.
    void CopyButton();
    void PasteButton();
    void DeleteButton();
    // A key on the canvas in design mode: Delete (text 105 on failure), the arrows
    // (handles follow), Ctrl+C and Ctrl+V.
    void CanvasKeyDown(qint16 KeyCode, qint16 Shift);

    // The model last copied, or none.
    std::shared_ptr<clsCtrlBase> m_objCopyCtrl;

private:
    IDesignHost& m_window;
    clsDesignChanges& m_changes;
};

} // namespace qv
