/*
 * Applies design-time edits to a panel (moving and sizing controls, drawing, pasting, deleting and
 * restacking them, panel options, property writes and page commands) and records each as an undo
 * step in the host's design history. Each edit builds its step before changing anything so the
 * step can capture the old state, applies the change through the models, completes the step with
 * what actually took, and hands it to Record. Record either adds the step to an open group
 * (m_pGroup, opened by clsGroupScope for multi-control edits) or pushes it; when no step could be
 * made, it marks the panel modified beside the history. Recorder yields no host while the history
 * is busy, so changes made then are not recorded.
 */
#include "design/clsDesignChanges.h"
#include "canvas/ILiveControl.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modReflection.h"
#include "platform/modWindows.h"
#include "design/clsDesignHistory.h"
#include "design/clsPanelOptions.h"
#include "design/IDesignHost.h"
#include "platform/modWindowOrder.h"
#include "design/undo/clsControlCommands.h"
#include "design/undo/clsPageCommands.h"
#include "model/modNotation.h"
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include <exception>
#include <optional>

namespace qv {

namespace {

// Logs which method caught the exception together with its text; callers then return their failure
// value instead of letting the exception escape.
void Report(const char* where, const std::exception& e) {
    DebugPrint(QStringLiteral("clsDesignChanges::") + QLatin1String(where) + QStringLiteral(" - ") +
               QString::fromUtf8(e.what()));
}

// Properties whose grid value is a list text ("1 - Right Justify") that the model
// takes as the number it starts with. Compared exactly.
bool IsEnumeratedProperty(const QString& name) {
    // Built once on first call; contains() compares case-sensitively.
    static const QStringList names{QStringLiteral("Alignment"),   QStringLiteral("Appearance"),
                                   QStringLiteral("BorderStyle"), QStringLiteral("DrawMode"),
                                   QStringLiteral("BackStyle"),   QStringLiteral("FillStyle"),
                                   QStringLiteral("Shape"),       QStringLiteral("Orientation"),
                                   QStringLiteral("Scrolling"),   QStringLiteral("TickStyle"),
                                   QStringLiteral("chartType"),   QStringLiteral("seriesType"),
                                   QStringLiteral("MergeCells")};
    return names.contains(name);
}

} // namespace

// Null either without a host or while the history reports Busy, in which case callers skip
// building steps.
IDesignHost* clsDesignChanges::Recorder() const {
    return m_pWindow && !m_pWindow->History().Busy() ? m_pWindow : nullptr;
}

// Takes ownership of a step that may be null; a null step still marks the panel modified, because
// the change happened without being recorded.
void clsDesignChanges::Record(std::unique_ptr<clsDesignCommand> step) {
    // A step of a group is marked when the group is pushed: marked here, the
    // next step of the group would take the flag for a change beside the history.
    if (!m_pGroup || !step) clsDesignHistory::MarkModifiedBeside();
    if (!step) return;
    // Marked as already applied, since the change was made before the step reached the history.
    step->MarkApplied();
    if (m_pGroup) m_pGroup->Add(std::move(step));
    else m_pWindow->History().Push(std::move(step));
}

namespace {

// Gathers the steps made while it lives into one group step of the history.
class clsGroupScope {
public:
    // Opens a group only when there is a host and no group is open yet; a nested scope then owns
    // nothing and its steps join the outer group.
    clsGroupScope(IDesignHost* w, clsDesignGroupCommand*& slot, const QString& text) : m_w(w), m_slot(slot) {
        if (!w || slot) return;
        m_group = std::make_unique<clsDesignGroupCommand>(*w, text);
        slot = m_group.get();
    }
    // Only the scope that opened the group closes it: it clears the shared slot first so later
    // steps push directly, then drops an empty group or pushes the filled one.
    ~clsGroupScope() {
        if (!m_group) return;
        m_slot = nullptr;
        if (m_group->Empty()) return;
        m_group->MarkApplied();
        m_w->History().Push(std::move(m_group));
    }
    clsGroupScope(const clsGroupScope&) = delete;
    clsGroupScope& operator=(const clsGroupScope&) = delete;

private:
    IDesignHost* m_w;
    // A reference to the caller's group pointer, so Record sees the open group while this scope
    // lives.
    clsDesignGroupCommand*& m_slot;
    std::unique_ptr<clsDesignGroupCommand> m_group;
};

} // namespace

bool clsDesignChanges::SetControlRects(uctlPage& canvas, const QList<std::pair<QWidget*, QRect>>& rects) {
    return SetControlRects(canvas, rects, QString(), false);
}

// Returns true only when at least one control's rectangle differed and all changes were applied;
// the whole batch becomes one geometry step.
bool clsDesignChanges::SetControlRects(uctlPage& canvas, const QList<std::pair<QWidget*, QRect>>& rects,
                                       const QString& strStep, bool bNudge) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page) return false;
    std::vector<clsGeometryChange> changes;
    try {
        // First pass only gathers changes, so an exception here leaves every control untouched.
        for (const auto& [ctl, rc] : rects) {
            if (!ctl || rc.width() < 0 || rc.height() < 0) continue;
            const CtrlRef model = page->GetCurrentCtrlCls(ctl);
            // Skips controls this page's model does not own as its live control, and rectangles
            // with negative size.
            if (!model || model->m_objCtrl != ctl) continue;
            const QRect before = clsCtrlGeometryCommand::RectOf(model);
            if (before != rc) changes.push_back({model, before, rc});
        }
    } catch (const std::exception& e) {
        Report("SetControlRects", e);
        return false;
    }
    // Nothing differed: no step and no modified mark.
    if (changes.empty()) return false;
    std::unique_ptr<clsCtrlGeometryCommand> step;
    // The step is built before applying so it captures every control's old rectangle.
    if (IDesignHost* w = Recorder()) step = std::make_unique<clsCtrlGeometryCommand>(*w, changes, bNudge, strStep);
    try {
        // Through the models, so the stored values and the live controls agree.
        for (const clsGeometryChange& c : changes) {
            c.model->SetLeft(c.rcAfter.x());
            c.model->SetTop(c.rcAfter.y());
            c.model->SetWidth(c.rcAfter.width());
            c.model->SetHeight(c.rcAfter.height());
        }
    } catch (const std::exception& e) {
        Report("SetControlRects", e);
        // Some controls may already have moved, so the panel counts as changed though no step is
        // recorded.
        clsDesignHistory::MarkModifiedBeside();
        return false;
    }
    // What the controls took (a combo box keeps its own height).
    if (step) step->TakeAfter();
    // With a host the step is recorded; without one Record only marks the panel modified.
    Record(std::move(step));
    return true;
}

bool clsDesignChanges::SetControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips) {
    return ApplyControlRect(canvas, ctl, rcTwips, false);
}

bool clsDesignChanges::NudgeControl(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips) {
    return ApplyControlRect(canvas, ctl, rcTwips, true);
}

// Shared by SetControlRect and NudgeControl; bNudge is passed to the step to tell a nudge from a
// plain move.
bool clsDesignChanges::ApplyControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips, bool bNudge) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !ctl || rcTwips.width() < 0 || rcTwips.height() < 0) return false;
    try {
        const CtrlRef model = page->GetCurrentCtrlCls(ctl);
        if (!model || model->m_objCtrl != ctl) return false;
        // An unchanged rectangle is not an edit: no step and no modified mark.
        if (model->Left() == rcTwips.x() && model->Top() == rcTwips.y() && model->Width() == rcTwips.width() &&
            model->Height() == rcTwips.height())
            return false;
        std::unique_ptr<clsCtrlGeometryCommand> step;
        if (IDesignHost* w = Recorder())
            step = std::make_unique<clsCtrlGeometryCommand>(*w, model, clsCtrlGeometryCommand::RectOf(model), rcTwips,
                                                            bNudge);
        // Through the model, so the stored values and the live control agree.
        model->SetLeft(rcTwips.x());
        model->SetTop(rcTwips.y());
        model->SetWidth(rcTwips.width());
        model->SetHeight(rcTwips.height());
        // What the control took (a combo box keeps its own height).
        if (step) step->SetAfter(clsCtrlGeometryCommand::RectOf(model));
        Record(std::move(step));
        return true;
    } catch (const std::exception& e) {
        Report("SetControlRect", e);
        // Part of the rectangle may have been applied: the panel did change.
        clsDesignHistory::MarkModifiedBeside();
        return false;
    }
}

// The insert step is created before the control exists, and told its model only after AddControl
// produced a live control.
QWidget* clsDesignChanges::AddRecorded(uctlPage& canvas, const PageRef& page, const CtrlRef& model, qint32 kind,
                                       bool bPasted) {
    std::unique_ptr<clsCtrlInsertCommand> step;
    if (IDesignHost* w = Recorder()) step = std::make_unique<clsCtrlInsertCommand>(*w, page, kind, bPasted);
    // The page's AddControl also moves the interception to a text box's or a
    // progress bar's new window.
    page->AddControl(model, kind, &canvas);
    // When no live control was created, the step is dropped and nothing is recorded or marked.
    if (!model->m_objCtrl) return nullptr;
    if (step) step->Inserted(model);
    Record(std::move(step));
    return model->m_objCtrl.data();
}

// Size and place are set on the new model before it is added, so the live control is created with
// them.
QWidget* clsDesignChanges::DrawControl(uctlPage& canvas, qint32 kind, const QRect& rcTwips) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || rcTwips.width() < 0 || rcTwips.height() < 0) return nullptr;
    try {
        const CtrlRef model = canvas.NewControlBySelectType(kind);
        if (!model) return nullptr;
        model->SetHeight(rcTwips.height());
        model->SetWidth(rcTwips.width());
        model->SetTop(rcTwips.y());
        model->SetLeft(rcTwips.x());
        // Marked as new, as opposed to ADDTYPE_PASTED in PasteModel.
        model->SetAddType(ADDTYPE_NEW);
        return AddRecorded(canvas, page, model, kind, false);
    } catch (const std::exception& e) {
        Report("DrawControl", e);
        return nullptr;
    }
}

// Hands the mark to the history when there is a host, even while it is busy; otherwise only the
// static beside-history mark is set.
void clsDesignChanges::MarkOutsideChange() {
    if (m_pWindow) m_pWindow->History().MarkOutsideChange();
    else clsDesignHistory::MarkModifiedBeside();
}

// Unlike MarkOutsideChange, a busy history or missing host falls back to the beside-history mark.
void clsDesignChanges::MarkModified() {
    if (IDesignHost* w = Recorder()) w->History().MarkTouched();
    else clsDesignHistory::MarkModifiedBeside();
}

// Builds an unattached copy of source at ptTwips and reports its kind through the out parameter;
// returns null when the kind cannot be made or the copy fails.
CtrlRef clsDesignChanges::PasteModel(uctlPage& canvas, const CtrlRef& source, const QPoint& ptTwips, qint32& kind) {
    // The live control tells a toggle from a check box by its style; a source
    // that lost its control (deleted since the copy) is known by its model.
    kind = source->m_objCtrl ? canvas.GetClsTypeFromControl(source->m_objCtrl.data()) : source->CtrlKind();
    const CtrlRef model = canvas.NewControlBySelectType(kind);
    if (!model) return nullptr;
    model->SetAddType(ADDTYPE_PASTED);
    {
        // A source without its control answers with what it stored, as when
        // it is written to a file.
        std::optional<clsStoredReadScope> stored;
        // The stored-read scope lives only until CopyProperty returns and is opened only for a
        // source without a live control.
        if (!source->m_objCtrl) stored.emplace();
        if (!model->CopyProperty(source.get())) return nullptr;
    }
    // The copied position is replaced by the paste point.
    model->SetLeft(ptTwips.x());
    model->SetTop(ptTwips.y());
    return model;
}

QWidget* clsDesignChanges::PasteControl(uctlPage& canvas, const std::shared_ptr<clsCtrlBase>& source,
                                        const QPoint& ptTwips) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !source) return nullptr;
    try {
        qint32 kind = -1;
        const CtrlRef model = PasteModel(canvas, source, ptTwips, kind);
        return model ? AddRecorded(canvas, page, model, kind, true) : nullptr;
    } catch (const std::exception& e) {
        Report("PasteControl", e);
        return nullptr;
    }
}

// All pastes form one group step; a failed paste is skipped, so the result may hold fewer widgets
// than sources.
QList<QWidget*> clsDesignChanges::PasteControls(uctlPage& canvas, const std::vector<CtrlRef>& sources,
                                                const QList<QPoint>& places) {
    const clsGroupScope group(Recorder(), m_pGroup, LStr(8027));
    QList<QWidget*> out;
    // places.value returns a default QPoint (0, 0) when there are fewer places than sources.
    for (size_t i = 0; i < sources.size(); ++i)
        if (QWidget* ctl = PasteControl(canvas, sources[i], places.value(qsizetype(i)))) out.append(ctl);
    return out;
}

bool clsDesignChanges::DeleteControls(uctlPage& canvas, const QList<QWidget*>& ctls) {
    const clsGroupScope group(Recorder(), m_pGroup, LStr(8028));
    bool ok = true;
    // DeleteControl is called before && so every control is tried even after a failure; the result
    // is false if any failed.
    for (QWidget* ctl : ctls) ok = DeleteControl(canvas, ctl) && ok;
    return ok;
}

// Moves the chosen controls, in their current relative order, to the start of the stacking order
// when bToFront and to its end otherwise.
bool clsDesignChanges::RestackControls(uctlPage& canvas, const QList<QWidget*>& ctls, bool bToFront) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !m_pWindow) return false;
    const std::vector<CtrlRef> order = StackingOrder(*m_pWindow, page);
    std::vector<CtrlRef> chosen, rest;
    for (const CtrlRef& m : order) {
        const bool picked = m && m->m_objCtrl && ctls.contains(m->m_objCtrl.data());
        (picked ? chosen : rest).push_back(m);
    }
    // Example: order A B C D with B and D chosen gives B D A C toward the front and A C B D toward
    // the back.
    if (chosen.empty()) return false;
    std::vector<CtrlRef> after = bToFront ? chosen : rest;
    after.insert(after.end(), bToFront ? rest.begin() : chosen.begin(), bToFront ? rest.end() : chosen.end());
    // An unchanged order records nothing and returns false.
    if (after == order) return false;
    std::unique_ptr<clsZOrderCommand> step;
    if (IDesignHost* w = Recorder()) step = std::make_unique<clsZOrderCommand>(*w, page);
    ApplyStackingOrder(*m_pWindow, page, after);
    if (step) step->Applied();
    Record(std::move(step));
    return true;
}

bool clsDesignChanges::DeleteControl(uctlPage& canvas, QWidget* ctl) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !ctl) return false;
    try {
        const ILiveControl* lc = AsLiveControl(ctl);
        // The remove step needs the model, so it is built while the control is still on the page.
        std::unique_ptr<clsCtrlRemoveCommand> step;
        if (IDesignHost* w = Recorder())
            if (const CtrlRef model = page->GetCurrentCtrlCls(ctl))
                step = std::make_unique<clsCtrlRemoveCommand>(*w, page, model);
        // A live control supplies its own window handle; any other widget's handle is looked up.
        if (!canvas.ReleaseSubClassControl(lc ? lc->Hwnd() : HwndOf(ctl))) return false;
        // If release or removal fails, the prepared step is discarded unrecorded.
        if (!page->RemoveControl(ctl)) return false;
        Record(std::move(step));
        return true;
    } catch (const std::exception& e) {
        Report("DeleteControl", e);
        return false;
    }
}

// A step is recorded only when pages is the host's open panel; its old options are read before
// ApplyTo changes them.
void clsDesignChanges::SetPanelOptions(clsPages& pages, const clsPanelOptions& options) {
    std::unique_ptr<clsPanelOptionsCommand> step;
    if (IDesignHost* w = Recorder(); w && w->Pages().get() == &pages)
        step = std::make_unique<clsPanelOptionsCommand>(*w, clsPanelOptions::From(pages), options);
    options.ApplyTo(pages);
    Record(std::move(step));
}

// hwndsTopFirst replaces the global window list before ApplyWindowOrder reorders the windows;
// without a canvas nothing is reordered.
bool clsDesignChanges::ApplyControlOrder(uctlPage* canvas, const QList<qint32>& hwndsTopFirst) {
    bool ok = true;
    std::unique_ptr<clsZOrderCommand> step;
    const PageRef page = canvas ? canvas->m_objPage.lock() : nullptr;
    if (IDesignHost* w = Recorder(); w && page) step = std::make_unique<clsZOrderCommand>(*w, page);
    if (canvas) {
        ClearWindowList();
        g_colWindowList = hwndsTopFirst;
        ok = ApplyWindowOrder();
    }
    // The panel is marked modified on every call, whether or not a step follows.
    clsDesignHistory::MarkModifiedBeside();
    // The step is pushed straight to the history rather than through Record, so it is not added to
    // an open group.
    if (step) {
        step->Applied();
        m_pWindow->History().Push(std::move(step));
    } else if (IDesignHost* w = Recorder()) {
        // No page shown: nothing was restacked, yet the reflect counts as a change.
        w->History().MarkTouched();
    }
    return ok;
}

// Returns false when the write fails, after writing the old value back if it could be read; a
// successful write is not recorded as a step.
bool clsDesignChanges::CommitProperty(clsObject& target, const QString& strName, const QVariant& vValue,
                                      bool bMarkModified) {
    QVariant before;
    const bool haveBefore = GetPropertyByName(&target, strName, before);
    if (!WriteProperty(&target, strName, vValue)) {
        // A setter stores before its live control may refuse: put the old value
        // back so model, canvas and file keep agreeing.
        if (haveBefore) WriteProperty(&target, strName, before);
        return false;
    }
    if (bMarkModified) clsDesignHistory::MarkModifiedBeside();
    return true;
}

// Any exception, including a null object, is caught and turned into false.
bool clsDesignChanges::WriteProperty(clsObject* obj, const QString& strName, const QVariant& vValue) {
    try {
        if (!obj) throw clsError::NoObject();
        QVariant value = vValue;
        // A list text such as "1 - Right Justify" for an enumerated property becomes the number 1;
        // text with no readable number becomes 0.
        if (VarTypeOf(value) == VarType::String && IsEnumeratedProperty(strName)) {
            double d = 0;
            if (!TryReadLenientNumber(value.toString(), d)) d = 0;
            value = d;
        }
        LetPropertyByName(obj, strName, value);
        return true;
    } catch (const std::exception&) {
        DebugPrint(QStringLiteral("letproperty Error"));
        return false;
    }
}

// Without a host the commit runs unrecorded (a null function gives false); with one,
// RecordPropertyCommit wraps it.
bool clsDesignChanges::CommitWithFollowUps(clsObject* obj, const QString& strName,
                                           const std::function<bool()>& fnCommit) {
    if (!m_pWindow) return fnCommit ? fnCommit() : false;
    return RecordPropertyCommit(*m_pWindow, obj, strName, fnCommit);
}

// Returns true only if every non-null object committed; an empty list gives true.
bool clsDesignChanges::CommitOnEach(const std::vector<clsObject*>& objs, const QString& strName,
                                    const std::function<bool(clsObject&)>& fnCommit) {
    if (!fnCommit) return false;
    IDesignHost* w = Recorder();
    bool all = true, any = false;
    {
        // The scope opens before the loop so each object's recorded commit joins one group step.
        const clsGroupScope group(w, m_pGroup, LFormat(8025, strName));
        for (clsObject* obj : objs) {
            if (!obj) continue;
            // Without a host each commit runs unrecorded, and one modified mark is set after the
            // loop if any succeeded.
            if (!w) {
                const bool ok = fnCommit(*obj);
                all = ok && all;
                any = ok || any;
                continue;
            }
            // Steps go through Record so they land in the group opened above.
            all = RecordPropertyCommit(*w, obj, strName, [&] { return fnCommit(*obj); },
                                       [this](std::unique_ptr<clsDesignCommand> step) { Record(std::move(step)); }) &&
                  all;
        }
    }
    if (!w && any) clsDesignHistory::MarkModifiedBeside();
    return all;
}

// The page commands need the host; without one they do nothing.
void clsDesignChanges::AddPage() {
    if (m_pWindow) clsPageAddCommand::Run(*m_pWindow);
}

void clsDesignChanges::DeletePage() {
    if (m_pWindow) clsPageDeleteCommand::Run(*m_pWindow);
}

void clsDesignChanges::LockPage(bool bLocked) {
    if (m_pWindow) clsPageLockCommand::Run(*m_pWindow, bLocked);
}

} // namespace qv
