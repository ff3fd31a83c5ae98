/*
 * Base of every design step. The view before the change is captured when the step is built. undo
 * runs Undo and then brings back that view. The first redo runs Redo only when the step was not
 * marked applied, and then notes the view after; later redos run Redo and restore that view. Both
 * do nothing once the host widget is gone.
 */
#include "design/undo/clsDesignCommand.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "design/clsDesignHistory.h"
#include "design/IDesignHost.h"
#include <QTabBar>

namespace qv {

// m_pGuard watches the host widget, so Window returns null once the host is gone. The view before
// is captured here, before the change is made.
clsDesignCommand::clsDesignCommand(IDesignHost& w, const QString& strText, bool bMarksModified)
    : m_pWindow(&w), m_pGuard(w.HostWidget()), m_bMarksModified(bMarksModified), m_viewBefore(CaptureView(w)) {
    setText(strText);
    // Before the change is made: a flag set by anything earlier is noted as a
    // change of its own.
    w.History().UpdateModified();
}

clsDesignCommand::~clsDesignCommand() = default;

void clsDesignCommand::undo() {
    if (!Window()) return;
    Undo();
    RestoreView(*m_pWindow, m_viewBefore);
}

// The push calls redo at once. For a step marked applied, this first call only records the view,
// because the change has already been made.
void clsDesignCommand::redo() {
    if (!Window()) return;
    if (!m_bDone) {
        m_bDone = true;
        if (!m_bApplied) Redo();
        m_viewAfter = CaptureView(*m_pWindow);
        return;
    }
    Redo();
    RestoreView(*m_pWindow, m_viewAfter);
}

// Others are collected only when more than one control is chosen. Controls without a model on the
// page are skipped, and with no current control, current stays empty.
clsDesignView clsDesignCommand::CaptureView(IDesignHost& w) {
    clsDesignView view;
    const std::shared_ptr<clsPage> page = w.ShownPage();
    view.page = page;
    if (uctlPage* canvas = page ? w.PageCanvas(page->m_uctlPageIndex) : nullptr) {
        QWidget* cur = canvas->GetCurrentControl();
        if (cur) view.current = page->GetCurrentCtrlCls(cur);
        if (cur && canvas->Selection().Count() > 1)
            for (QWidget* ctl : canvas->Selection().Items())
                if (ctl != cur)
                    if (const std::shared_ptr<clsCtrlBase> m = page->GetCurrentCtrlCls(ctl)) view.others.push_back(m);
    }
    return view;
}

// Tabs are searched 1 to TabCount. The selection comes back only when the current model's live
// control is still inside the canvas; other chosen controls that have no live control are skipped.
// Otherwise the handles are hidden.
void clsDesignCommand::RestoreView(IDesignHost& w, const clsDesignView& view) {
    const std::shared_ptr<clsPage> page = view.page.lock();
    if (!page) return;
    qint32 position = 0;
    for (qint32 p = 1; p <= w.TabCount() && position == 0; ++p)
        if (w.PageOfTab(p) == page) position = p;
    // A page the step took away: the window shows what the step left.
    if (position == 0) return;
    if (w.ShownPage() != page) w.SelectTab(position);
    uctlPage* canvas = w.PageCanvas(page->m_uctlPageIndex);
    if (!canvas) return;
    const std::shared_ptr<clsCtrlBase> model = view.current.lock();
    QWidget* ctl = model ? model->m_objCtrl.data() : nullptr;
    if (ctl && canvas->isAncestorOf(ctl)) {
        QList<QWidget*> chosen{ctl};
        for (const std::weak_ptr<clsCtrlBase>& o : view.others)
            if (const std::shared_ptr<clsCtrlBase> m = o.lock(); m && m->m_objCtrl) chosen.append(m->m_objCtrl.data());
        canvas->SetSelection(chosen, ctl);
        w.ShowHandles(true, page->m_uctlPageIndex);
        w.RefreshProperties();
    } else {
        w.ShowHandles(false, page->m_uctlPageIndex);
    }
}

} // namespace qv
