/*
 * Applies every design change to a panel's controls: place and size, drawing, pasting and deleting
 * a control, the panel options, the stacking order and a single property. Each member that changes
 * something first asks Recorder for the window; when it gets one, it builds the undo step before
 * the change, so the step can capture the old state. It then applies the change, sets g_bModified,
 * marks the step applied and pushes it onto the window's history. Exceptions are caught, written
 * to the debug channel through Report, and returned as failure.
 */
#include "shell/clsDesignChanges.h"
#include "canvas/ILiveControl.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include "shell/clsPropertyEditing.h"
#include "platform/modWindows.h"
#include "shell/clsDesignHistory.h"
#include "shell/dialogs/clsPanelOptions.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include "shell/modWindow.h"
#include "shell/undo/clsControlCommands.h"
#include <exception>
#include <optional>

namespace qv {

namespace {

// Writes the member's name and the exception text to the debug channel, as
// "clsDesignChanges::DrawControl - " followed by the text.
void Report(const char* where, const std::exception& e) {
    DebugPrint(QStringLiteral("clsDesignChanges::") + QLatin1String(where) + QStringLiteral(" - ") +
               QString::fromUtf8(e.what()));
}

} // namespace

// Returns null when there is no window or while its history reports Busy. A change made then is
// applied but records no undo step.
frmFormDsgn* clsDesignChanges::Recorder() const {
    return m_pWindow && !m_pWindow->History().Busy() ? m_pWindow : nullptr;
}

// SetControlRect and NudgeControl differ only in the bNudge flag that is handed to the geometry
// step.
bool clsDesignChanges::SetControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips) {
    return ApplyControlRect(canvas, ctl, rcTwips, false);
}

bool clsDesignChanges::NudgeControl(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips) {
    return ApplyControlRect(canvas, ctl, rcTwips, true);
}

// Fails before changing anything when the canvas's page has expired, the control is null, or the
// width or height is negative. Zero width or height passes.
bool clsDesignChanges::ApplyControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips, bool bNudge) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !ctl || rcTwips.width() < 0 || rcTwips.height() < 0) return false;
    try {
        const CtrlRef model = page->GetCurrentCtrlCls(ctl);
        // The page's current model must be the one that owns this very widget; otherwise the call
        // does nothing.
        if (!model || model->m_objCtrl != ctl) return false;
        // A rectangle equal to the stored one, for example 120/240/900/300 against
        // 120/240/900/300, returns false without marking the panel modified or recording a step.
        if (model->Left() == rcTwips.x() && model->Top() == rcTwips.y() && model->Width() == rcTwips.width() &&
            model->Height() == rcTwips.height())
            return false;
        // The step is built before the setters run, so RectOf still reads the old rectangle.
        std::unique_ptr<clsCtrlGeometryCommand> step;
        if (frmFormDsgn* w = Recorder())
            step = std::make_unique<clsCtrlGeometryCommand>(*w, model, clsCtrlGeometryCommand::RectOf(model), rcTwips,
                                                            bNudge);
        // Through the model, so the stored values and the live control agree.
        model->SetLeft(rcTwips.x());
        model->SetTop(rcTwips.y());
        model->SetWidth(rcTwips.width());
        model->SetHeight(rcTwips.height());
        g_bModified = true;
        if (step) {
            // What the control took (a combo box keeps its own height).
            step->SetAfter(clsCtrlGeometryCommand::RectOf(model));
            step->MarkApplied();
            m_pWindow->History().Push(std::move(step));
        }
        return true;
    } catch (const std::exception& e) {
        Report("SetControlRect", e);
        // Part of the rectangle may have been applied: the panel did change.
        g_bModified = true;
        return false;
    }
}

// Makes a model of the chosen kind, gives it the drawn rectangle and marks it new before the page
// attaches it. Returns the new live widget, or null on an expired page, a negative size, an
// unknown kind or an exception.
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
        model->SetAddType(ADDTYPE_NEW);
        std::unique_ptr<clsCtrlInsertCommand> step;
        // The insert step is created before AddControl and only learns its model afterwards
        // through Inserted.
        if (frmFormDsgn* w = Recorder()) step = std::make_unique<clsCtrlInsertCommand>(*w, page, kind, false);
        page->AddControl(model, kind, &canvas);
        g_bModified = true;
        if (step) {
            step->Inserted(model);
            step->MarkApplied();
            m_pWindow->History().Push(std::move(step));
        }
        return model->m_objCtrl.data();
    } catch (const std::exception& e) {
        Report("DrawControl", e);
        return nullptr;
    }
}

// With a recorder the history is told it was touched; without one, only g_bModified is set.
void clsDesignChanges::MarkModified() {
    if (frmFormDsgn* w = Recorder()) w->History().MarkTouched();
    else g_bModified = true;
}

QWidget* clsDesignChanges::PasteControl(uctlPage& canvas, const std::shared_ptr<clsCtrlBase>& source) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !source) return nullptr;
    try {
        // The live control tells a toggle from a check box by its style; a source
        // that lost its control (deleted since the copy) is known by its model.
        const qint32 kind = source->m_objCtrl ? canvas.GetClsTypeFromControl(source->m_objCtrl.data())
                                              : source->CtrlKind();
        const CtrlRef model = canvas.NewControlBySelectType(kind);
        if (!model) return nullptr;
        model->SetAddType(ADDTYPE_PASTED);
        {
            // A source without its control answers with what it stored, as when
            // it is written to a file.
            std::optional<clsStoredReadScope> stored;
            if (!source->m_objCtrl) stored.emplace();
            // A failed copy returns null before the page is touched, so nothing is added or
            // marked.
            if (!model->CopyProperty(source.get())) return nullptr;
        }
        std::unique_ptr<clsCtrlInsertCommand> step;
        if (frmFormDsgn* w = Recorder()) step = std::make_unique<clsCtrlInsertCommand>(*w, page, kind, true);
        // The page's AddControl also moves the interception to a text box's or a
        // progress bar's new window.
        page->AddControl(model, kind, &canvas);
        // When the page left the model without a live control, the call returns null; the step
        // built above is dropped and the panel is not marked.
        if (!model->m_objCtrl) return nullptr;
        g_bModified = true;
        if (step) {
            step->Inserted(model);
            step->MarkApplied();
            m_pWindow->History().Push(std::move(step));
        }
        return model->m_objCtrl.data();
    } catch (const std::exception& e) {
        Report("PasteControl", e);
        return nullptr;
    }
}

// Fails with nothing changed for an expired page or a null control.
bool clsDesignChanges::DeleteControl(uctlPage& canvas, QWidget* ctl) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !ctl) return false;
    try {
        const ILiveControl* lc = AsLiveControl(ctl);
        std::unique_ptr<clsCtrlRemoveCommand> step;
        // The remove step is built before anything is released, while the page still holds the
        // model. A control with no model is still deleted, just without a step.
        if (frmFormDsgn* w = Recorder())
            if (const CtrlRef model = page->GetCurrentCtrlCls(ctl))
                step = std::make_unique<clsCtrlRemoveCommand>(*w, page, model);
        // Uses the live control's own window handle when the widget is an ILiveControl, else the
        // widget's handle. If the release fails, the page keeps the control.
        if (!canvas.ReleaseSubClassControl(lc ? lc->Hwnd() : HwndOf(ctl))) return false;
        if (!page->RemoveControl(ctl)) return false;
        g_bModified = true;
        if (step) {
            step->MarkApplied();
            m_pWindow->History().Push(std::move(step));
        }
        return true;
    } catch (const std::exception& e) {
        Report("DeleteControl", e);
        return false;
    }
}

// Records a step only when the pages passed are the window's own. The step takes the options read
// from the pages before ApplyTo overwrites them. The panel is marked modified in every case.
void clsDesignChanges::SetPanelOptions(clsPages& pages, const clsPanelOptions& options) {
    std::unique_ptr<clsPanelOptionsCommand> step;
    if (frmFormDsgn* w = Recorder(); w && w->Pages().get() == &pages)
        step = std::make_unique<clsPanelOptionsCommand>(*w, clsPanelOptions::From(pages), options);
    options.ApplyTo(pages);
    g_bModified = true;
    if (step) {
        step->MarkApplied();
        m_pWindow->History().Push(std::move(step));
    }
}

// hwndsTopFirst replaces the global window list and is applied as the new stacking order. A null
// canvas restacks nothing and returns true, yet still marks the panel modified.
bool clsDesignChanges::ApplyControlOrder(uctlPage* canvas, const QList<qint32>& hwndsTopFirst) {
    bool ok = true;
    std::unique_ptr<clsZOrderCommand> step;
    const PageRef page = canvas ? canvas->m_objPage.lock() : nullptr;
    // A step needs a recorder and a live page. A canvas whose page has expired is restacked, but
    // only marks the history touched.
    if (frmFormDsgn* w = Recorder(); w && page) step = std::make_unique<clsZOrderCommand>(*w, page);
    if (canvas) {
        ClearWindowList();
        g_colWindowList = hwndsTopFirst;
        ok = ApplyWindowOrder();
    }
    g_bModified = true;
    if (step) {
        step->Applied();
        m_pWindow->History().Push(std::move(step));
    } else if (frmFormDsgn* w = Recorder()) {
        // No page shown: nothing was restacked, yet the reflect counts as a change.
        w->History().MarkTouched();
    }
    return ok;
}

// Reads the old value first, so a refused new value can be written back. No undo step is recorded
// here. bMarkModified decides whether g_bModified is set on success.
bool clsDesignChanges::CommitProperty(clsObject& target, const QString& strName, const QVariant& vValue,
                                      bool bMarkModified) {
    QVariant before;
    const bool haveBefore = GetPropertyByName(&target, strName, before);
    if (!clsPropertyEditing::LetPropertyByName(&target, strName, vValue)) {
        // A setter stores before its live control may refuse: put the old value
        // back so model, canvas and file keep agreeing.
        if (haveBefore) clsPropertyEditing::LetPropertyByName(&target, strName, before);
        return false;
    }
    if (bMarkModified) g_bModified = true;
    return true;
}

} // namespace qv
