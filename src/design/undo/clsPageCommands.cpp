/*
 * Records page changes in the design window as undo steps: adding, deleting and locking a page,
 * and changing a page's own properties. Add and delete steps share one path. PlaceOfPage notes
 * where an attached page stands: its collection position, tab, key, canvas number, stacking order
 * and each model's add type. DetachPage takes the page off through the window's DeletePage, and
 * RestorePagePlace puts it back from that note. Add and delete make the change in Run, then push
 * their step marked applied. Lock and property steps keep before-values and write them back
 * through their Apply.
 */
#include "design/undo/clsPageCommands.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "design/clsDesignHistory.h"
#include "design/IDesignHost.h"
#include "model/modCtrlKinds.h"
#include <QTabBar>

namespace qv {

namespace {

// Searches tabs 1..TabCount one by one; 0 means the page has no tab, which the callers treat as
// not attached.
qint32 TabOfPage(IDesignHost& w, const PageRef& page) {
    for (qint32 p = 1; p <= w.TabCount(); ++p)
        if (w.PageOfTab(p) == page) return p;
    return 0;
}

// Returns the page's position in the window's page collection, from 1. It returns 0 when there is
// no collection or page, or when the page is not in the collection.
qint32 PositionInPanel(IDesignHost& w, const PageRef& page) {
    const PagesRef pages = w.Pages();
    if (!pages || !page) return 0;
    for (qint32 i = 1; i <= pages->Count(); ++i)
        if (pages->Item(i) == page) return i;
    return 0;
}

void ForEachModel(const PageRef& page, const std::function<void(const CtrlRef&)>& fn) {
    // Visits the collection of every kind from 0 to KIND_COUNT-1; kinds without a collection and
    // null entries are passed over.
    for (qint32 kind = 0; kind < KIND_COUNT; ++kind) {
        const CollectionRef col = page->GetControlCollectionByType(kind);
        if (!col) continue;
        for (int i = 1; i <= col->Count(); ++i)
            if (CtrlRef m = col->ObjectAt<clsCtrlBase>(i)) fn(m);
    }
}

void DetachPage(IDesignHost& w, const PageRef& page) {
    // Only a page that still has a tab is deleted, so a second detach of the same page does
    // nothing. The flag is false here, unlike the user command's true.
    if (page && TabOfPage(w, page) > 0) w.DeletePage(page, false);
}

} // namespace

// Take this while the page is attached. Otherwise the position and tab are 0, and the stacking
// order is empty when the page has no canvas.
clsPagePlace PlaceOfPage(IDesignHost& w, const PageRef& page) {
    clsPagePlace place;
    if (!page) return place;
    place.page = page;
    place.lPosition = PositionInPanel(w, page);
    place.lTab = TabOfPage(w, page);
    place.strKey = page->m_strPageKey;
    place.lCanvasIndex = page->m_uctlPageIndex;
    place.stacking = StackingOrder(w, page);
    ForEachModel(page, [&](const CtrlRef& m) { place.addTypes.emplace_back(m, m->AddType()); });
    return place;
}

bool RestorePagePlace(IDesignHost& w, const clsPagePlace& place) {
    const PagesRef pages = w.Pages();
    // A page that already has a tab counts as attached and is not restored again.
    if (!pages || !place.page || TabOfPage(w, place.page) > 0) return false;
    const CollectionRef col = pages->m_colPages;
    QString key = place.strKey;
    try {
        // A key taken meanwhile (a change the history does not hold) cannot be
        // given twice; the window then gives the page a new one.
        if (key.isEmpty() || col->IndexOfKey(key) != 0) key.clear();
        const QVariant item = QVariant::fromValue(ObjectRef(place.page));
        const QVariant vKey = key.isEmpty() ? QVariant() : QVariant(key);
        // The page is added only when the collection does not hold it already. An out-of-range
        // position appends: for example, position 5 in a collection that now holds 3 goes to the
        // end.
        if (PositionInPanel(w, place.page) == 0) {
            if (place.lPosition >= 1 && place.lPosition <= col->Count()) col->Add(item, vKey, QVariant(place.lPosition));
            else col->Add(item, vKey);
        }
    } catch (const clsError& e) {
        DebugPrint(QStringLiteral("RestorePagePlace - ") + e.Description());
        return false;
    }
    // With no usable key the page drops its old one too, so it cannot carry a key the collection
    // already gives another page.
    if (key.isEmpty()) place.page->m_strPageKey.clear();
    // The stacking order and add types are set only after the window has attached the page,
    // because they need its canvas and live controls.
    if (!w.RestorePage(place.page, place.lTab, key, place.lCanvasIndex)) return false;
    ApplyStackingOrder(w, place.page, place.stacking);
    for (const auto& [m, addType] : place.addTypes) m->SetAddType(addType);
    return true;
}

void RefreshTabCaptions(IDesignHost& w) {
    // Tab p (from 1) is the QTabBar's 0-based index p-1.
    QTabBar* bar = w.TabStrip();
    for (qint32 p = 1; p <= w.TabCount(); ++p)
        if (const PageRef page = w.PageOfTab(p)) bar->setTabText(p - 1, page->Name());
}

// ============================================================ add

clsPageAddCommand::clsPageAddCommand(IDesignHost& w) : clsDesignCommand(w, LStr(8020), true) {}

void clsPageAddCommand::Run(IDesignHost& w) {
    auto cmd = std::make_unique<clsPageAddCommand>(w);
    const auto page = std::make_shared<clsPage>();
    // When the window refuses the page, nothing is recorded.
    if (!w.AddPage(page, true)) return;
    if (TabOfPage(w, page) == 0) {
        // The window reported the page added although it could not attach it
        // (no room for another canvas): the flag follows the report.
        w.History().MarkTouched();
        return;
    }
    // The place is taken after the add, so undo and redo know the tab and canvas the window chose.
    cmd->m_place = PlaceOfPage(w, page);
    cmd->MarkApplied();
    w.History().Push(std::move(cmd));
}

void clsPageAddCommand::Undo() {
    // A step whose page was never attached has nothing to undo.
    if (!m_place.page) return;
    DetachPage(*Window(), m_place.page);
}

void clsPageAddCommand::Redo() {
    if (m_place.page) RestorePagePlace(*Window(), m_place);
}

// ============================================================ delete

clsPageDeleteCommand::clsPageDeleteCommand(IDesignHost& w, const PageRef& page)
    : clsDesignCommand(w, LStr(8021), true), m_place(PlaceOfPage(w, page)) {}

void clsPageDeleteCommand::Run(IDesignHost& w) {
    const PageRef page = w.ShownPage();
    if (!page) return;
    if (page->Locked()) {
        LMsgBox(101, MsgBox::Exclamation);
        return;
    }
    // The step notes the page's place before the delete; once deleted, the page has no tab or
    // position left to record.
    auto cmd = std::make_unique<clsPageDeleteCommand>(w, page);
    w.DeletePage(page, true);
    // A page still in the collection after DeletePage means the delete did not complete.
    if (PositionInPanel(w, page) != 0) {
        // Cancelled: the command still counts as a change, though none was made.
        // Stopped half-way (the canvas gone, the page kept): a change no step holds.
        if (w.PageCanvas(page->m_uctlPageIndex)) w.History().MarkTouched();
        else w.History().MarkOutsideChange();
        return;
    }
    cmd->MarkApplied();
    w.History().Push(std::move(cmd));
}

void clsPageDeleteCommand::Undo() { RestorePagePlace(*Window(), m_place); }

void clsPageDeleteCommand::Redo() { DetachPage(*Window(), m_place.page); }

// ============================================================ lock

clsPageLockCommand::clsPageLockCommand(IDesignHost& w, const PageRef& page, bool bLocked)
    : clsDesignCommand(w, LStr(bLocked ? 8022 : 8023), false), m_page(page), m_bLocked(bLocked) {
    // Each control's m_bEnableCtrl is noted at construction, so undo can give every control back
    // its own flag rather than one value for all.
    if (page) ForEachModel(page, [&](const CtrlRef& m) { m_before.emplace_back(m, m->m_bEnableCtrl); });
}

void clsPageLockCommand::Run(IDesignHost& w, bool bLocked) {
    const PageRef page = w.ShownPage();
    if (!page) return;
    // A page already in the wanted state records nothing, but the lock display is still refreshed.
    if (page->Locked() == bLocked) {
        w.RefreshPageLock();
        return;
    }
    w.History().Push(std::make_unique<clsPageLockCommand>(w, page, bLocked));
}

void clsPageLockCommand::Apply(bool bLocked, bool bRestoreEach) {
    m_page->SetLocked(bLocked);
    // Only undo restores the per-control flags; redo sets the page flag alone.
    if (bRestoreEach)
        for (const auto& [m, b] : m_before) m->m_bEnableCtrl = b;
    Window()->RefreshPageLock();
}

void clsPageLockCommand::Undo() { Apply(!m_bLocked, true); }

void clsPageLockCommand::Redo() { Apply(m_bLocked, false); }

// ============================================================ page properties

clsPagePropertyCommand::clsPagePropertyCommand(IDesignHost& w, const PageRef& page, const QString& strProperty)
    : clsDesignCommand(w, QString(), false), m_page(page), m_strProperty(strProperty),
      m_before(TakeSnapshot(page.get())) {}

bool clsPagePropertyCommand::Committed() {
    const clsPropertySnapshot after = TakeSnapshot(m_page.get());
    // SnapshotDifference(from, to) keeps the entries of `to` that differ. So a name changed from A
    // to B gives m_undo {Name: A} and m_redo {Name: B}.
    m_undo = SnapshotDifference(after, m_before);
    m_redo = SnapshotDifference(m_before, after);
    m_before.clear();
    if (m_strProperty == QLatin1String("Name")) setText(LStr(8024));
    else if (m_strProperty == QLatin1String("Locked")) setText(LStr(m_page->Locked() ? 8022 : 8023));
    else setText(LFormat(8025, m_strProperty));
    // False when no property changed, so no step is needed.
    return !m_redo.empty();
}

void clsPagePropertyCommand::Apply(const clsPropertySnapshot& values) {
    IDesignHost& w = *Window();
    ApplySnapshot(m_page.get(), values);
    // All captions, the lock display and the canvas are refreshed, since the snapshot may hold any
    // of name, lock or back colour.
    RefreshTabCaptions(w);
    w.RefreshPageLock();
    if (uctlPage* canvas = w.PageCanvas(m_page->m_uctlPageIndex)) canvas->RefreshCanvas();
}

void clsPagePropertyCommand::Undo() { Apply(m_undo); }

void clsPagePropertyCommand::Redo() { Apply(m_redo); }

} // namespace qv
