#include "shell/clsDesignChanges.h"
#include "canvas/ILiveControl.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include "shell/clsPropertyEditing.h"
#include "platform/modWindows.h"
#include "shell/dialogs/clsPanelOptions.h"
#include "shell/modGlobals.h"
#include "shell/modWindow.h"
#include <exception>
#include <optional>

namespace qv {

namespace {

void Report(const char* where, const std::exception& e) {
    DebugPrint(QStringLiteral("clsDesignChanges::") + QLatin1String(where) + QStringLiteral(" - ") +
               QString::fromUtf8(e.what()));
}

} // namespace

bool clsDesignChanges::SetControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !ctl || rcTwips.width() < 0 || rcTwips.height() < 0) return false;
    try {
        const CtrlRef model = page->GetCurrentCtrlCls(ctl);
        if (!model || model->m_objCtrl != ctl) return false;
        if (model->Left() == rcTwips.x() && model->Top() == rcTwips.y() && model->Width() == rcTwips.width() &&
            model->Height() == rcTwips.height())
            return false;
        // Through the model, so the stored values and the live control agree.
        model->SetLeft(rcTwips.x());
        model->SetTop(rcTwips.y());
        model->SetWidth(rcTwips.width());
        model->SetHeight(rcTwips.height());
        g_bModified = true;
        return true;
    } catch (const std::exception& e) {
        Report("SetControlRect", e);
        // Part of the rectangle may have been applied: the panel did change.
        g_bModified = true;
        return false;
    }
}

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
        page->AddControl(model, kind, &canvas);
        g_bModified = true;
        return model->m_objCtrl.data();
    } catch (const std::exception& e) {
        Report("DrawControl", e);
        return nullptr;
    }
}

void clsDesignChanges::MarkModified() { g_bModified = true; }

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
            if (!model->CopyProperty(source.get())) return nullptr;
        }
        // The page's AddControl also moves the interception to a text box's or a
        // progress bar's new window.
        page->AddControl(model, kind, &canvas);
        if (!model->m_objCtrl) return nullptr;
        g_bModified = true;
        return model->m_objCtrl.data();
    } catch (const std::exception& e) {
        Report("PasteControl", e);
        return nullptr;
    }
}

bool clsDesignChanges::DeleteControl(uctlPage& canvas, QWidget* ctl) {
    const PageRef page = canvas.m_objPage.lock();
    if (!page || !ctl) return false;
    try {
        const ILiveControl* lc = AsLiveControl(ctl);
        if (!canvas.ReleaseSubClassControl(lc ? lc->Hwnd() : HwndOf(ctl))) return false;
        if (!page->RemoveControl(ctl)) return false;
        g_bModified = true;
        return true;
    } catch (const std::exception& e) {
        Report("DeleteControl", e);
        return false;
    }
}

void clsDesignChanges::SetPanelOptions(clsPages& pages, const clsPanelOptions& options) {
    options.ApplyTo(pages);
    g_bModified = true;
}

bool clsDesignChanges::ApplyControlOrder(uctlPage* canvas, const QList<qint32>& hwndsTopFirst) {
    bool ok = true;
    if (canvas) {
        ClearWindowList();
        g_colWindowList = hwndsTopFirst;
        ok = ApplyWindowOrder();
    }
    g_bModified = true;
    return ok;
}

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
