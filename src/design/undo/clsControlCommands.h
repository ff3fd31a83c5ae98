#pragma once
// The undo steps of the control edits that clsDesignChanges applies — a control
// drawn or pasted, deleted, moved or sized (with the mouse or the arrow keys) —
// and of a control property committed in the property grid. Each step is made
// before the change (it notes what it must restore), the change is applied, and
// the step is pushed as applied.
//
// What a step keeps: the model itself (shared) and where it sat (collection
// position, key, stacking place, kind counter) for inserts and deletes; the two
// rectangles for a move or size; only the properties that changed for a property
// commit. A run of arrow-key nudges on one control is one step (merged), and a
// run that ends where it began disappears from the history.
#include "design/undo/clsDesignCommand.h"
#include "design/clsPanelOptions.h"
#include "design/undo/modDesignState.h"
#include <QRect>
#include <functional>

namespace qv {

// A control drawn or pasted onto a page.
class clsCtrlInsertCommand : public clsDesignCommand {
public:
    // Notes the kind's key counter before the insert. bPasted names the step
    // "Paste", otherwise "Draw <kind>".
    clsCtrlInsertCommand(IDesignHost& w, const PageRef& page, qint32 lKind, bool bPasted);
    // The insert has happened: the new model's place and the counter after it.
    void Inserted(const CtrlRef& model);

protected:
    void Undo() override;
    void Redo() override;

private:
    PageRef m_page;
    qint32 m_lCounterBefore = 0;
    qint32 m_lCounterAfter = 0;
    clsCtrlPlace m_place;
};

// A control deleted from a page.
class clsCtrlRemoveCommand : public clsDesignCommand {
public:
    clsCtrlRemoveCommand(IDesignHost& w, const PageRef& page, const CtrlRef& model);

protected:
    void Undo() override;
    void Redo() override;

private:
    PageRef m_page;
    clsCtrlPlace m_place;
};

// Controls moved or sized, one or many at once (a drag of a selection, an
// alignment); rectangles are left, top, width, height in twips.
struct clsGeometryChange {
    CtrlRef model;
    QRect rcBefore, rcAfter;
};

class clsCtrlGeometryCommand : public clsDesignCommand {
public:
    static constexpr int kNudgeId = 0x4e75; // steps by arrow key merge with each other
    clsCtrlGeometryCommand(IDesignHost& w, const CtrlRef& model, const QRect& rcBefore, const QRect& rcAfter,
                           bool bNudge);
    // Several controls as one step; strText names it (empty: "Move" or "Size"
    // as the first change is).
    clsCtrlGeometryCommand(IDesignHost& w, std::vector<clsGeometryChange> changes, bool bNudge,
                           const QString& strText = QString());
    int id() const override { return m_bNudge ? kNudgeId : -1; }
    // Nudges of the same controls merge.
    bool mergeWith(const QUndoCommand* other) override;

    // The model's rectangle as the live control has it (the stored one without).
    static QRect RectOf(const CtrlRef& model);
    // The rectangle the (first) control took in the end.
    void SetAfter(const QRect& rc) { m_changes.front().rcAfter = rc; }
    // The rectangles every control took in the end.
    void TakeAfter();

protected:
    void Undo() override;
    void Redo() override;

private:
    static void Apply(const CtrlRef& model, const QRect& rc);
    QString DefaultText() const;
    std::vector<clsGeometryChange> m_changes;
    bool m_bNudge;
    bool m_bNamed = false;
};

// Several steps made as one (a selection deleted or pasted): undone last first,
// redone first first; the view is the group's own.
class clsDesignGroupCommand : public clsDesignCommand {
public:
    clsDesignGroupCommand(IDesignHost& w, const QString& strText);
    void Add(std::unique_ptr<clsDesignCommand> step);
    bool Empty() const { return m_steps.empty(); }

protected:
    void Undo() override;
    void Redo() override;

private:
    std::vector<std::unique_ptr<clsDesignCommand>> m_steps;
};

// A control's property committed in the grid (dialogs included). Made before the
// commit (it takes the properties as they are), told when the commit is done,
// then pushed applied; only the properties that differ are kept.
class clsCtrlPropertyCommand : public clsDesignCommand {
public:
    clsCtrlPropertyCommand(IDesignHost& w, const CtrlRef& model, const QString& strProperty);
    // The commit is done: what changed. False when nothing did (no step needed).
    bool Committed();

protected:
    void Undo() override;
    void Redo() override;

private:
    CtrlRef m_model;
    clsPropertySnapshot m_before;
    clsPropertySnapshot m_undo, m_redo;
};

// The panel-wide options confirmed in the options dialog.
class clsPanelOptionsCommand : public clsDesignCommand {
public:
    clsPanelOptionsCommand(IDesignHost& w, const clsPanelOptions& before, const clsPanelOptions& after);

protected:
    void Undo() override;
    void Redo() override;

private:
    void Apply(const clsPanelOptions& options);
    clsPanelOptions m_before, m_after;
};

// The stacking order of a page's controls reflected from the z-order dialog.
class clsZOrderCommand : public clsDesignCommand {
public:
    // Notes the order before the reflect.
    clsZOrderCommand(IDesignHost& w, const PageRef& page);
    // The reflect is done: the order after it.
    void Applied();

protected:
    void Undo() override;
    void Redo() override;

private:
    PageRef m_page;
    std::vector<CtrlRef> m_before, m_after; // top-most first
};

// Records a property commit of a page or a control model as one step: takes the
// snapshot, runs fnCommit (which writes the property and does its follow-ups; its
// result says whether the commit went through) and pushes what changed — or,
// when fnRecord is given, hands the applied step to it (a group gathering the
// commits of several objects). The result is fnCommit's.
bool RecordPropertyCommit(IDesignHost& w, clsObject* obj, const QString& strProperty,
                          const std::function<bool()>& fnCommit,
                          const std::function<void(std::unique_ptr<clsDesignCommand>)>& fnRecord = {});

} // namespace qv
