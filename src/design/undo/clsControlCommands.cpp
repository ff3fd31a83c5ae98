/*
 * Undo steps for control edits. Insert and remove steps keep the model's place from PlaceOfControl
 * and move it with DetachControl and ReattachControl. Geometry steps keep a before and an after
 * rectangle for each control, and runs of arrow-key nudges merge into one step. Property steps
 * keep only the snapshot differences, and group steps run their children in order.
 * RecordPropertyCommit links a grid commit to the history: it finds the page that owns the object,
 * builds the matching step before the commit runs, and records the step only when something
 * changed.
 */
#include "design/undo/clsControlCommands.h"
#include "canvas/ILiveControl.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "design/clsDesignHistory.h"
#include "design/IDesignHost.h"
#include "design/undo/clsPageCommands.h"

namespace qv {

namespace {

// A page that is null or has no counter for this kind reads as 0, so that 0 is what gets noted and
// later restored.
qint32 Counter(const PageRef& page, qint32 kind) {
    const qint32* c = page ? page->KeyCounterOfKind(kind) : nullptr;
    return c ? *c : 0;
}

// The write is dropped when the page is null or has no counter for the kind.
void SetCounter(const PageRef& page, qint32 kind, qint32 v) {
    if (qint32* c = page ? page->KeyCounterOfKind(kind) : nullptr) *c = v;
}

// The page of the panel whose collections hold the model.
PageRef PageOfModel(IDesignHost& w, const clsCtrlBase* model) {
    const PagesRef pages = w.Pages();
    if (!pages || !model) return nullptr;
    // Searches pages 1 to Count, and in each page only the collection of the model's kind. The
    // first page holding this very object, compared by pointer, is the result.
    const qint32 kind = KindOfModel(model);
    for (qint32 i = 1; i <= pages->Count(); ++i) {
        const PageRef page = pages->Item(i);
        const CollectionRef col = page ? page->GetControlCollectionByType(kind) : nullptr;
        if (!col) continue;
        for (int k = 1; k <= col->Count(); ++k)
            if (col->ObjectAt<clsCtrlBase>(k).get() == model) return page;
    }
    return nullptr;
}

// Returns the collection's own shared reference to obj, so a step can keep the model alive. Null
// when obj is not in the page's collection of its kind.
CtrlRef SharedModel(const PageRef& page, const clsObject* obj) {
    if (!page || !obj) return nullptr;
    const qint32 kind = KindOfModel(obj);
    const CollectionRef col = page->GetControlCollectionByType(kind);
    if (!col) return nullptr;
    for (int k = 1; k <= col->Count(); ++k)
        if (CtrlRef m = col->ObjectAt<clsCtrlBase>(k); m.get() == obj) return m;
    return nullptr;
}

} // namespace

// ============================================================ insert

clsCtrlInsertCommand::clsCtrlInsertCommand(IDesignHost& w, const PageRef& page, qint32 lKind, bool bPasted)
    : clsDesignCommand(w, bPasted ? LStr(8027) : LFormat(8026, LStr(2020 + lKind)), true), m_page(page),
      m_lCounterBefore(Counter(page, lKind)) {}

// Must be called after the insert, because the place is read from the page as it is now. The
// counter after is read for the place's kind.
void clsCtrlInsertCommand::Inserted(const CtrlRef& model) {
    m_place = PlaceOfControl(*Window(), m_page, model);
    m_lCounterAfter = Counter(m_page, m_place.lKind);
}

// Detaches first and then puts the kind counter back to its value from before the insert. Redo
// below does the same two steps in the opposite order.
void clsCtrlInsertCommand::Undo() {
    DetachControl(*Window(), m_page, m_place);
    SetCounter(m_page, m_place.lKind, m_lCounterBefore);
}

void clsCtrlInsertCommand::Redo() {
    SetCounter(m_page, m_place.lKind, m_lCounterAfter);
    ReattachControl(*Window(), m_page, m_place);
}

// ============================================================ remove

clsCtrlRemoveCommand::clsCtrlRemoveCommand(IDesignHost& w, const PageRef& page, const CtrlRef& model)
    : clsDesignCommand(w, LStr(8028), true), m_page(page), m_place(PlaceOfControl(w, page, model)) {}

void clsCtrlRemoveCommand::Undo() { ReattachControl(*Window(), m_page, m_place); }

void clsCtrlRemoveCommand::Redo() { DetachControl(*Window(), m_page, m_place); }

// ============================================================ move and size

clsCtrlGeometryCommand::clsCtrlGeometryCommand(IDesignHost& w, const CtrlRef& model, const QRect& rcBefore,
                                               const QRect& rcAfter, bool bNudge)
    : clsCtrlGeometryCommand(w, {clsGeometryChange{model, rcBefore, rcAfter}}, bNudge) {}

// m_bNamed is true only when the caller gave a text; otherwise the text comes from DefaultText and
// is recomputed after each merge.
clsCtrlGeometryCommand::clsCtrlGeometryCommand(IDesignHost& w, std::vector<clsGeometryChange> changes, bool bNudge,
                                               const QString& strText)
    : clsDesignCommand(w, strText, true), m_changes(std::move(changes)), m_bNudge(bNudge),
      m_bNamed(!strText.isEmpty()) {
    if (!m_bNamed) setText(DefaultText());
}

// Returns text 8030 when any change alters a size, and 8029 when every change keeps its size. For
// example, 0,0,100x50 to 10,0,100x50 gives 8029.
QString clsCtrlGeometryCommand::DefaultText() const {
    for (const clsGeometryChange& c : m_changes)
        if (c.rcBefore.size() != c.rcAfter.size()) return LStr(8030);
    return LStr(8029);
}

// Reads the model's Left, Top, Width and Height. If any of them throws a std::exception, it falls
// back to the stored m_l fields.
QRect clsCtrlGeometryCommand::RectOf(const CtrlRef& m) {
    if (!m) return {};
    try {
        return QRect(m->Left(), m->Top(), m->Width(), m->Height());
    } catch (const std::exception&) {
        return QRect(m->m_lLeft, m->m_lTop, m->m_lWidth, m->m_lHeight);
    }
}

void clsCtrlGeometryCommand::TakeAfter() {
    for (clsGeometryChange& c : m_changes) c.rcAfter = RectOf(c.model);
}

// Merges only when both steps are nudges with the same models in the same order. This step keeps
// its own before rectangles and view and takes the other step's after rectangles and view. For
// example, a nudge right followed by a nudge left ends where it began, so back stays true and the
// merged step is marked obsolete.
bool clsCtrlGeometryCommand::mergeWith(const QUndoCommand* other) {
    const auto* o = dynamic_cast<const clsCtrlGeometryCommand*>(other);
    if (!o || !m_bNudge || !o->m_bNudge || o->m_changes.size() != m_changes.size()) return false;
    for (size_t i = 0; i < m_changes.size(); ++i)
        if (o->m_changes[i].model != m_changes[i].model) return false;
    bool back = true;
    for (size_t i = 0; i < m_changes.size(); ++i) {
        m_changes[i].rcAfter = o->m_changes[i].rcAfter;
        back = back && m_changes[i].rcAfter == m_changes[i].rcBefore;
    }
    TakeViewAfter(*o);
    if (!m_bNamed) setText(DefaultText());
    // Nudged back to where the run began: nothing is left to take back.
    setObsolete(back);
    return true;
}

// Sets left, top, width and height in that order. An exception stops the setters that remain and
// is only printed to the debug channel, so the rectangle can end up partly applied.
void clsCtrlGeometryCommand::Apply(const CtrlRef& model, const QRect& rc) {
    try {
        model->SetLeft(rc.x());
        model->SetTop(rc.y());
        model->SetWidth(rc.width());
        model->SetHeight(rc.height());
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("clsCtrlGeometryCommand - ") + QString::fromUtf8(e.what()));
    }
}

// Applies the before rectangles last to first; Redo applies the after rectangles first to last.
void clsCtrlGeometryCommand::Undo() {
    for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) Apply(it->model, it->rcBefore);
}

void clsCtrlGeometryCommand::Redo() {
    for (const clsGeometryChange& c : m_changes) Apply(c.model, c.rcAfter);
}

// ============================================================ groups

clsDesignGroupCommand::clsDesignGroupCommand(IDesignHost& w, const QString& strText)
    : clsDesignCommand(w, strText, true) {}

// A null step is ignored, so Empty still means that no real step was added.
void clsDesignGroupCommand::Add(std::unique_ptr<clsDesignCommand> step) {
    if (step) m_steps.push_back(std::move(step));
}

// Children are undone last first through UndoStep, so they restore no view of their own; the group
// restores its view.
void clsDesignGroupCommand::Undo() {
    for (auto it = m_steps.rbegin(); it != m_steps.rend(); ++it) UndoStep(**it);
}

void clsDesignGroupCommand::Redo() {
    for (const auto& step : m_steps) RedoStep(*step);
}

// ============================================================ properties

clsCtrlPropertyCommand::clsCtrlPropertyCommand(IDesignHost& w, const CtrlRef& model, const QString& strProperty)
    : clsDesignCommand(w, LFormat(8025, strProperty), true), m_model(model), m_before(TakeSnapshot(model.get())) {}

// Takes the after snapshot and keeps two differences taken in opposite directions, one to go back
// and one to go forward. m_before is then cleared. The result is false when the forward difference
// is empty, which means nothing changed.
bool clsCtrlPropertyCommand::Committed() {
    const clsPropertySnapshot after = TakeSnapshot(m_model.get());
    m_undo = SnapshotDifference(after, m_before);
    m_redo = SnapshotDifference(m_before, after);
    m_before.clear();
    return !m_redo.empty();
}

void clsCtrlPropertyCommand::Undo() { ApplySnapshot(m_model.get(), m_undo); }

void clsCtrlPropertyCommand::Redo() { ApplySnapshot(m_model.get(), m_redo); }

// ============================================================ options and z-order

clsPanelOptionsCommand::clsPanelOptionsCommand(IDesignHost& w, const clsPanelOptions& before,
                                               const clsPanelOptions& after)
    : clsDesignCommand(w, LStr(8031), true), m_before(before), m_after(after) {}

// Applies the options to the pages when there are any, and then always to the window.
void clsPanelOptionsCommand::Apply(const clsPanelOptions& options) {
    IDesignHost& w = *Window();
    if (const PagesRef pages = w.Pages()) options.ApplyTo(*pages);
    w.ApplyPanelOptionsToWindow();
}

void clsPanelOptionsCommand::Undo() { Apply(m_before); }

void clsPanelOptionsCommand::Redo() { Apply(m_after); }

clsZOrderCommand::clsZOrderCommand(IDesignHost& w, const PageRef& page)
    : clsDesignCommand(w, LStr(8032), true), m_page(page), m_before(StackingOrder(w, page)) {}

// Must run after the reflect; the before order was taken in the constructor.
void clsZOrderCommand::Applied() { m_after = StackingOrder(*Window(), m_page); }

void clsZOrderCommand::Undo() { ApplyStackingOrder(*Window(), m_page, m_before); }

void clsZOrderCommand::Redo() { ApplyStackingOrder(*Window(), m_page, m_after); }

// First checks whether obj is one of the pages, by pointer. If not, it looks for the page and
// shared model of a control. The step is built before fnCommit runs so that its snapshot holds the
// old values. If nothing changed, the step is dropped and fnCommit's result is returned anyway. A
// changed step is marked applied so the push does not run the commit a second time.
bool RecordPropertyCommit(IDesignHost& w, clsObject* obj, const QString& strProperty,
                          const std::function<bool()>& fnCommit,
                          const std::function<void(std::unique_ptr<clsDesignCommand>)>& fnRecord) {
    if (!fnCommit) return false;
    PageRef page;
    CtrlRef model;
    if (const PagesRef pages = w.Pages())
        for (qint32 i = 1; i <= pages->Count() && !page; ++i)
            if (pages->Item(i).get() == obj) page = pages->Item(i);
    if (!page) {
        page = PageOfModel(w, dynamic_cast<clsCtrlBase*>(obj));
        model = SharedModel(page, obj);
    }
    // Not part of the panel (or nothing known): the commit goes on unrecorded.
    if (!page || w.History().Busy()) return fnCommit();
    std::unique_ptr<clsDesignCommand> cmd;
    if (model) cmd = std::make_unique<clsCtrlPropertyCommand>(w, model, strProperty);
    else cmd = std::make_unique<clsPagePropertyCommand>(w, page, strProperty);
    const bool ok = fnCommit();
    const bool changed = model ? static_cast<clsCtrlPropertyCommand&>(*cmd).Committed()
                               : static_cast<clsPagePropertyCommand&>(*cmd).Committed();
    if (!changed) return ok;
    cmd->MarkApplied();
    if (fnRecord) fnRecord(std::move(cmd));
    else w.History().Push(std::move(cmd));
    return ok;
}

} // namespace qv
