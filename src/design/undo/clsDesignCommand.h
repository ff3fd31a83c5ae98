#pragma once
// clsDesignCommand: one step of the design history (clsDesignHistory). A step
// knows how to take its change back (Undo) and make it again (Redo), and brings
// back the view the user had on either side of it: the page shown and the
// current control of that page.
//
// A step is either carried out by its first redo, or recorded after the change
// was made elsewhere (MarkApplied): then the first redo only notes the view.
// Whether a step counts as a modification of the panel (MarksModified) follows
// the rules of the modified flag: locking a page and a page's own properties do not.
//
// Ownership: the step keeps a guarded pointer to the design host and shared
// references to the pages and models it restores; the history owns the step.
#include <QObject>
#include <QPointer>
#include <QUndoCommand>
#include <memory>
#include <vector>

namespace qv {

class IDesignHost;
class clsPage;
class clsCtrlBase;

// The page the user looks at, its current control and the others chosen with it.
struct clsDesignView {
    std::weak_ptr<clsPage> page;
    std::weak_ptr<clsCtrlBase> current;
    std::vector<std::weak_ptr<clsCtrlBase>> others;
};

class clsDesignCommand : public QUndoCommand {
public:
    clsDesignCommand(IDesignHost& w, const QString& strText, bool bMarksModified);
    ~clsDesignCommand() override;

    bool MarksModified() const { return m_bMarksModified; }
    // The change has been made already; the push only records it.
    void MarkApplied() { m_bApplied = true; }

    void undo() final;
    void redo() final;

    // The view as the window shows it now, and bringing one back (the page's tab
    // selected when it is attached, its current control with handles).
    static clsDesignView CaptureView(IDesignHost& w);
    static void RestoreView(IDesignHost& w, const clsDesignView& view);

protected:
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    IDesignHost* Window() const { return m_pGuard ? m_pWindow : nullptr; }
    // A step that merges another keeps its own view before and takes the other's
    // view after.
    void TakeViewAfter(const clsDesignCommand& other) { m_viewAfter = other.m_viewAfter; }
    void SetMarksModified(bool b) { m_bMarksModified = b; }
    // A step held by a group, undone or redone without a view of its own.
    static void UndoStep(clsDesignCommand& step) { step.Undo(); }
    static void RedoStep(clsDesignCommand& step) { step.Redo(); }

private:
    IDesignHost* m_pWindow;
    QPointer<QObject> m_pGuard; // null once the host is gone
    bool m_bMarksModified;
    bool m_bApplied = false;
    bool m_bDone = false; // the first redo has run
    clsDesignView m_viewBefore;
    clsDesignView m_viewAfter;
};

} // namespace qv
