#pragma once
// clsDesignChanges: the single place that applies every design change a user makes
// to the controls of a panel — a control moved, sized, nudged, drawn, pasted or
// deleted — and marks the panel modified (g_bModified). The canvas gestures reach it
// through IDesignChanges, the edit commands (clsEditCommands) call it directly;
// nothing else writes a control's place, adds a control or removes one in design
// mode. Undo is meant to wrap these members, one step per call, instead of every
// caller.
//
// Each member works on the page shown by the canvas it is given (its m_objPage) and
// reports what it did; selection, handles, info texts and the property grid are the
// callers' business. Errors are caught here and answered as failure, never thrown.
//
// Ownership: owned by the main window; holds no state of its own, so it owns
// nothing and keeps no reference to pages, models or widgets between calls.
#include "canvas/IDesignChanges.h"
#include <memory>

namespace qv {

class clsCtrlBase;

class clsDesignChanges : public IDesignChanges {
public:
    // ---- IDesignChanges (the canvas gestures; nudging uses SetControlRect too)
    bool SetControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips) override;
    QWidget* DrawControl(uctlPage& canvas, qint32 kind, const QRect& rcTwips) override;
    void MarkModified() override;

    // Attaches a copy of a control model to the canvas's page: a new model of the
    // source's kind marked pasted (AddType 2), with the source's properties as they
    // are now (placed at 300/300, no usage text) and a new key. The source may have
    // lost its live control (deleted since it was copied); its stored values are
    // taken then. The new live control, current on the canvas without handles, or
    // null when nothing could be pasted.
    QWidget* PasteControl(uctlPage& canvas, const std::shared_ptr<clsCtrlBase>& source);
    // Removes a live control and its model from the canvas's page: the canvas stops
    // intercepting the control's window first (which must succeed: a canvas in run
    // mode deletes nothing), then the page drops the model and unloads the control.
    // False when either step fails.
    bool DeleteControl(uctlPage& canvas, QWidget* ctl);
};

} // namespace qv
