#pragma once
// clsDesignHistory: the undo history of the panel that is open. Every design
// change that can be taken back is one step on its QUndoStack; the history ties
// the stack's clean state to the process-wide modified flag g_bModified, so that
// undoing back to the state last opened or saved clears the flag again and the
// automation interface's Modified tells the truth.
//
// The flag keeps the rules its readers know: steps whose change does not count
// as a modification (locking a page, a page's own properties) leave it as it was;
// commands that mark the panel without changing it (a Delete Page the user then
// cancelled, a gesture released where it began, a nudge at the canvas edge) set
// it until the next step, undo or redo; changes made outside the stack
// (picture-library imports and removals, which change files on disk) set it and
// keep it set until the next save, whatever is undone.
//
// Ownership: the main window owns one history for the panel it shows; the
// history owns its stack and the steps on it. The steps hold shared references
// to the models and pages they restore, never the panel as a whole.
#include <QObject>
#include <QUndoStack>
#include <functional>
#include <memory>

namespace qv {

class clsDesignCommand;

// The panel was changed since it was last opened or saved. Written only by
// clsDesignHistory (design edits set it; start-up, a successful open, a save and
// the automation save clear it; run mode never touches it); read anywhere on the
// user-interface thread.
extern bool g_bModified;

class clsDesignHistory : public QObject {
    Q_OBJECT
public:
    // The number of steps kept; the oldest go first.
    static constexpr int kStepLimit = 200;

    explicit clsDesignHistory(QObject* parent = nullptr);
    ~clsDesignHistory() override;

    // Records a step. A step made with MarkApplied() is recorded as it stands;
    // any other is carried out now (its first redo). A null step is ignored.
    void Push(std::unique_ptr<clsDesignCommand> cmd);
    void Undo();
    void Redo();
    bool CanUndo() const { return m_stack.canUndo(); }
    bool CanRedo() const { return m_stack.canRedo(); }
    // What the next undo or redo takes back or makes again (empty when nothing).
    QString UndoText() const { return m_stack.undoText(); }
    QString RedoText() const { return m_stack.redoText(); }
    int Count() const { return m_stack.count(); }
    int Index() const { return m_stack.index(); }
    // True while an undo or redo is being carried out: steps must not be
    // recorded then (a command reached through a restore is part of the restore).
    bool Busy() const { return m_bBusy; }

    // A new panel (New, Open): every step goes, the panel as it is now is the
    // saved state and g_bModified is False.
    void Clear();
    // Every step goes, g_bModified stays as it is (the panel they belong to was
    // replaced by one that is not known to be saved).
    void Forget();
    // The panel was saved: the state now is the saved one, g_bModified False.
    void SetClean();
    // A change that no step holds: g_bModified True until the next save.
    void MarkOutsideChange();
    // A command that counts as a modification but changed nothing: g_bModified
    // True until the next step, undo or redo decides again.
    void MarkTouched();
    // Runs fn, and when it set g_bModified, counts that as a change outside the
    // stack (even when the flag was set already before).
    void RunOutside(const std::function<void()>& fn);
    // Brings g_bModified in line with the stack; a flag set since the history
    // last set it counts as a change outside the stack. Steps call it when they
    // are made, before their change.
    void UpdateModified();

    QUndoStack& Stack() { return m_stack; }

    // The modified flag (g_bModified).
    static bool Modified();
    // A change made where no history records it (no design host; a restore that
    // a step is carrying out): the flag is set, and the history counts it as a
    // change outside its stack when it next looks (UpdateModified).
    static void MarkModifiedBeside();
    // The flag cleared where no history holds the panel (an automation save before
    // the window started).
    static void ClearModifiedBeside();

signals:
    // The stack or its texts changed: menus refresh.
    void Changed();
    // g_bModified took another value (by any history, or beside them): the window
    // title's mark follows it.
    void ModifiedChanged(bool bModified);

private:
    void OnIndexChanged();
    // g_bModified from the outside changes and the steps between the saved state
    // and now.
    void Recompute();

    QUndoStack m_stack;
    bool m_bOutside = false; // a change the stack does not hold, since the clean state
    bool m_bTouched = false; // marked without a change since the last step, undo or redo
    bool m_bLastSet = false; // the value this history last gave g_bModified
    bool m_bBusy = false;
};

} // namespace qv
