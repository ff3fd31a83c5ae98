#pragma once
// The undo steps of the page commands: adding, deleting and locking a page, and
// changing a page's own properties (its name, back colour, lock) in the grid.
// Each Run... function is what the window's command does: it makes the change
// and records it on the window's history.
//
// A deleted page's step keeps the page with its models, its place among the
// pages and tabs, its key and canvas number and the stacking order of its
// controls, so that undoing it gives back the same file.
#include "design/undo/clsDesignCommand.h"
#include "design/undo/modDesignState.h"
#include <vector>

namespace qv {

// Where an attached page stands.
struct clsPagePlace {
    PageRef page;
    qint32 lPosition = 0;    // in the page collection, from 1
    qint32 lTab = 0;         // tab position, from 1
    QString strKey;          // collection key and m_strPageKey
    qint32 lCanvasIndex = 0;
    std::vector<CtrlRef> stacking;                   // top-most first
    std::vector<std::pair<CtrlRef, qint32>> addTypes; // as the models had them
};

class clsPageAddCommand : public clsDesignCommand {
public:
    explicit clsPageAddCommand(IDesignHost& w);
    // The Add Page command: a new page attached and recorded.
    static void Run(IDesignHost& w);
    bool Attached() const { return m_place.page != nullptr; }

protected:
    void Undo() override;
    void Redo() override;

private:
    clsPagePlace m_place;
};

class clsPageDeleteCommand : public clsDesignCommand {
public:
    // Notes the page's place; the caller deletes it and pushes the step applied.
    clsPageDeleteCommand(IDesignHost& w, const PageRef& page);
    // The Delete Page command for the page shown: a locked page is refused with
    // text 101; the user is asked (text 107). A cancelled question changes
    // nothing but still counts as a modification (clsDesignHistory::MarkTouched).
    static void Run(IDesignHost& w);

protected:
    void Undo() override;
    void Redo() override;

private:
    clsPagePlace m_place;
};

class clsPageLockCommand : public clsDesignCommand {
public:
    clsPageLockCommand(IDesignHost& w, const PageRef& page, bool bLocked);
    // The Lock command for the page shown, with the button's new state.
    static void Run(IDesignHost& w, bool bLocked);

protected:
    void Undo() override;
    void Redo() override;

private:
    void Apply(bool bLocked, bool bRestoreEach);
    PageRef m_page;
    bool m_bLocked;
    // The controls' own lock flags as they were (a file may hold them mixed).
    std::vector<std::pair<CtrlRef, bool>> m_before;
};

// A page's own properties committed in the grid (name, back colour, lock). Made
// before the commit, told when it is done, then pushed applied; these never count
// as a modification of the panel.
class clsPagePropertyCommand : public clsDesignCommand {
public:
    clsPagePropertyCommand(IDesignHost& w, const PageRef& page, const QString& strProperty);
    // The commit is done: what changed. False when nothing did (no step needed).
    bool Committed();

protected:
    void Undo() override;
    void Redo() override;

private:
    void Apply(const clsPropertySnapshot& values);
    PageRef m_page;
    QString m_strProperty;
    clsPropertySnapshot m_before;
    clsPropertySnapshot m_undo, m_redo;
};

// The page place as it stands, and attaching a page back at its place.
clsPagePlace PlaceOfPage(IDesignHost& w, const PageRef& page);
bool RestorePagePlace(IDesignHost& w, const clsPagePlace& place);
// Every tab's caption from its page's name (a page's Name setter only knows the
// selected tab).
void RefreshTabCaptions(IDesignHost& w);

} // namespace qv
