#pragma once
// clsEditCommands: the control commands of the designer — Copy, Paste and Delete on
// the edit toolbar (and Ctrl+C, Ctrl+V and the Delete key on the canvas), moving and
// sizing the current control with the arrow keys, and the info texts that go with
// them. It answers the window's "copyctrl", "pastectrl" and "delctrl" buttons and
// its canvas keys; every change it makes goes through clsDesignChanges.
//
// Every command acts on all the controls chosen on the page shown (the canvas's
// selection) as one step: Copy takes them all, Paste puts them all down at the
// same distances from each other (chosen afterwards, the paste of the primary
// the primary), Delete and the arrow keys act on each of them, Ctrl+A chooses
// every control of the page, and Bring to Front / Send to Back restack them.
//
// Copy keeps a reference to the model itself (m_objCopyCtrl), not a snapshot:
// Paste takes the model's state at the time of pasting, as often as wanted. A
// model deleted after it was copied is pasted from what it stored. Each paste
// lands one step further down and right of the source than the one before
// (a cut source's first paste takes its own place), so that repeated pastes
// never hide one another, and is selected with its rows in the grid.
//
// Ownership: owned by the main window, which it serves; keeps references to the
// window and to the window's clsDesignChanges (both outlive it) and shares the
// copied model with its page.
#include <QPoint>
#include <QString>
#include <QtGlobal>
#include <QList>
#include <memory>
#include <vector>

class QWidget;

namespace qv {

class clsCtrlBase;
class uctlPage;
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
    // Every control of the page shown chosen, the current one (else the first)
    // the primary; handles and grid follow.
    void SelectAll();
    // The chosen controls to the top or bottom of the stacking order (one step).
    bool BringToFront();
    // The chosen controls copied and pasted at once (Ctrl+D), the copy kept by
    // Copy left as it was; the duplicates are chosen. False when nothing could
    // be pasted.
    bool Duplicate();
    bool SendToBack();
    // A control of a kind 0-16 made without the mouse (the Insert menu): its
    // kind's own size, at the first place down and right of the page's top-left,
    // one paste step at a time, where no control of the page starts, held inside
    // the canvas; chosen with its rows, the keys going to the canvas. One step.
    // The control made; null outside design mode, on a locked page, for another
    // kind or when the page refuses it.
    QWidget* InsertControl(qint32 kind);
    // The live controls chosen on the shown canvas, the primary first; empty
    // without a canvas.
    QList<QWidget*> Chosen() const;

    // The toolbar buttons: the command, then texts 102-104 when it failed.
    void CopyButton();
    void PasteButton();
    void DeleteButton();
    // The info text of the edit toolbar from the document as it is now: the
    // place and size of the current control on the page shown, or nothing.
    // Run after every step, undo and redo, so the text never shows a place the
    // control has left.
    void ShowCurrentPlace();
    // A key on the canvas in design mode: Delete (text 105 on failure), the arrows
    // (handles follow), Ctrl+C and Ctrl+V.
    void CanvasKeyDown(qint16 KeyCode, qint16 Shift);

    // The model last copied (the primary of the copied selection), or none.
    std::shared_ptr<clsCtrlBase> m_objCopyCtrl;
    // Every model of that copy, m_objCopyCtrl among them.
    std::vector<std::shared_ptr<clsCtrlBase>> m_colCopied;

    // The distance in twips between a source and its paste: about ten pixels,
    // rounded up to whole grid steps (gx, gy; 1 when the grid is off).
    static QPoint PasteStep(qint32 gx, qint32 gy);

private:
    // The chosen controls to the top (or bottom) of the stacking order, one step.
    bool Restack(bool bToFront);
    // Handles on the chosen controls, their rows and place (or the page's).
    void ShowChosen(uctlPage& canvas);
    // Where the next paste goes: the source's place moved on by the pastes made
    // since the copy, held inside the canvas (cw x ch twips) when the control fits.
    QPoint NextPastePlace();

    qint32 m_lPastes = 0; // pastes of m_objCopyCtrl since it was copied
    IDesignHost& m_window;
    clsDesignChanges& m_changes;
};

} // namespace qv
