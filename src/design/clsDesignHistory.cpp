#include "design/clsDesignHistory.h"
#include "design/undo/clsDesignCommand.h"
#include <QScopedValueRollback>

namespace qv {

bool g_bModified = false;

namespace {

// The histories alive, told when the flag changes wherever it was written.
QList<clsDesignHistory*>& Histories() {
    static QList<clsDesignHistory*> list;
    return list;
}

void SetModifiedFlag(bool b) {
    if (g_bModified == b) return;
    g_bModified = b;
    for (clsDesignHistory* h : std::as_const(Histories())) emit h->ModifiedChanged(b);
}

} // namespace

bool clsDesignHistory::Modified() { return g_bModified; }
void clsDesignHistory::MarkModifiedBeside() { SetModifiedFlag(true); }
void clsDesignHistory::ClearModifiedBeside() { SetModifiedFlag(false); }

clsDesignHistory::clsDesignHistory(QObject* parent) : QObject(parent) {
    Histories().append(this);
    m_stack.setUndoLimit(kStepLimit);
    connect(&m_stack, &QUndoStack::indexChanged, this, &clsDesignHistory::OnIndexChanged);
    connect(&m_stack, &QUndoStack::cleanChanged, this, &clsDesignHistory::Changed);
    m_bLastSet = g_bModified;
}

clsDesignHistory::~clsDesignHistory() {
    Histories().removeAll(this);
    // The stack's own clear on the way out is no change anybody listens for.
    m_stack.disconnect(this);
    blockSignals(true);
}

void clsDesignHistory::Push(std::unique_ptr<clsDesignCommand> cmd) {
    if (!cmd) return;
    // A command reached while a step is being restored belongs to that restore.
    if (m_bBusy) return;
    // The step was made before its change (which may have set the flag itself);
    // changes beside the stack were looked for then.
    m_stack.push(cmd.release());
    m_bTouched = false;
    Recompute();
    emit Changed();
}

void clsDesignHistory::Undo() {
    if (m_bBusy || !m_stack.canUndo()) return;
    UpdateModified();
    {
        const QScopedValueRollback busy(m_bBusy, true);
        m_stack.undo();
    }
    m_bTouched = false;
    Recompute();
    emit Changed();
}

void clsDesignHistory::Redo() {
    if (m_bBusy || !m_stack.canRedo()) return;
    UpdateModified();
    {
        const QScopedValueRollback busy(m_bBusy, true);
        m_stack.redo();
    }
    m_bTouched = false;
    Recompute();
    emit Changed();
}

void clsDesignHistory::Clear() {
    m_stack.clear();
    m_stack.setClean();
    m_bOutside = m_bTouched = false;
    m_bLastSet = false;
    SetModifiedFlag(false);
    emit Changed();
}

void clsDesignHistory::Forget() {
    UpdateModified();
    const bool dirty = g_bModified;
    m_stack.clear();
    m_stack.setClean();
    m_bOutside = dirty;
    m_bTouched = false;
    Recompute();
    emit Changed();
}

void clsDesignHistory::SetClean() {
    m_stack.setClean();
    m_bOutside = m_bTouched = false;
    m_bLastSet = false;
    SetModifiedFlag(false);
    emit Changed();
}

void clsDesignHistory::MarkOutsideChange() {
    m_bOutside = true;
    Recompute();
}

void clsDesignHistory::MarkTouched() {
    m_bTouched = true;
    Recompute();
}

void clsDesignHistory::RunOutside(const std::function<void()>& fn) {
    if (!fn) return;
    // The flag as the stack and earlier outside changes have it; it is put back
    // together from those afterwards.
    UpdateModified();
    const int count = m_stack.count(), index = m_stack.index();
    m_bLastSet = false;
    SetModifiedFlag(false);
    fn();
    // Steps pushed by fn speak for themselves; only a flag set beside the stack
    // is a change it cannot take back.
    const bool moved = m_stack.count() != count || m_stack.index() != index;
    if (g_bModified && !moved) m_bOutside = true;
    Recompute();
}

void clsDesignHistory::UpdateModified() {
    if (g_bModified && !m_bLastSet) m_bOutside = true;
    Recompute();
}

void clsDesignHistory::Recompute() {
    bool dirty = m_bOutside || m_bTouched;
    if (!dirty) {
        const int clean = m_stack.cleanIndex();
        const int index = m_stack.index();
        // The saved state fell off the stack (limit, or new steps after undoing
        // below it): no undo reaches it again.
        if (clean < 0) dirty = true;
        for (int i = qMin(clean, index); !dirty && clean >= 0 && i < qMax(clean, index); ++i) {
            const auto* c = dynamic_cast<const clsDesignCommand*>(m_stack.command(i));
            dirty = !c || c->MarksModified();
        }
    }
    m_bLastSet = dirty;
    SetModifiedFlag(dirty);
}

void clsDesignHistory::OnIndexChanged() { emit Changed(); }

} // namespace qv
