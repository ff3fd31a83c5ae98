/*
 * Takes and gives back the pieces of design state that undo steps need: a page's control stacking
 * order, a control model's place on its page, and property snapshots of an object. Stacking order
 * passes through the shared g_colWindowList. GetChildWindows fills that list and ApplyWindowOrder
 * reads it, so the list is copied or cleared around each use. PlaceOfControl notes a model's kind,
 * collection position, key, stack index and add type. DetachControl and ReattachControl use that
 * note to remove the model, with its live control, and to put it back. Snapshots are read and
 * written by property name through reflection.
 */
#include "design/undo/modDesignState.h"
#include "canvas/ILiveControl.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/modModels.h"
#include "platform/clsError.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include "platform/modVariant.h"
#include "design/IDesignHost.h"
#include "platform/modWindowOrder.h"
#include <algorithm>

namespace qv {

namespace {

uctlPage* CanvasOf(IDesignHost& w, const PageRef& page) {
    // Null for a null page or for a canvas index with no canvas; callers take that as a detached
    // page.
    return page ? w.PageCanvas(page->m_uctlPageIndex) : nullptr;
}

uctlPage* CanvasOfControl(QWidget* ctl) {
    // Walks up the parent widgets to the first uctlPage, the canvas the control sits on.
    for (QWidget* p = ctl; p; p = p->parentWidget())
        if (auto* c = qobject_cast<uctlPage*>(p)) return c;
    return nullptr;
}

// Geometry is read from the live control; reading it keeps it in the model's
// fields, which is what a control made again from the model takes.
void KeepLiveGeometry(const CtrlRef& m) {
    if (!m || !m->Live()) return;
    // An exception from a getter is swallowed; geometry is kept only as far as it can be read.
    try {
        m->Height();
        m->Width();
        m->Top();
        m->Left();
    } catch (const std::exception&) {
    }
}

bool IsSnapshotName(const QString& name) {
    // Leaves out the live-control link, the canvas link, both keys and the canvas index. Writing
    // an old snapshot back therefore never re-points a model at another window, canvas or key.
    return name != QLatin1String("m_objCtrl") && name != QLatin1String("m_strKey") &&
           name != QLatin1String("m_objuctlPage") && name != QLatin1String("m_strPageKey") &&
           name != QLatin1String("m_uctlPageIndex");
}

// Types must match as well as values, so an integer 1 and a double 1.0 count as different.
bool SameValue(const QVariant& a, const QVariant& b) { return a.metaType() == b.metaType() && a == b; }

} // namespace

std::vector<CtrlRef> StackingOrder(IDesignHost& w, const PageRef& page) {
    std::vector<CtrlRef> order;
    uctlPage* canvas = CanvasOf(w, page);
    if (!canvas) return order;
    GetChildWindows(canvas->m_lHwnd);
    // The global list is copied at once, because ApplyStackingOrder clears and refills it.
    const QList<qint32> handles = g_colWindowList;
    for (const qint32 h : handles) {
        QWidget* ctl = canvas->GetControlFromHwnd(h);
        // Handles that are not controls of this canvas, and controls with no model on the page,
        // are skipped.
        if (!ctl) continue;
        if (CtrlRef m = page->GetCurrentCtrlCls(ctl)) order.push_back(std::move(m));
    }
    return order;
}

void ApplyStackingOrder(IDesignHost& w, const PageRef& page, const std::vector<CtrlRef>& order) {
    if (!CanvasOf(w, page)) return;
    // The list is cleared before use so no leftover handles are reordered, and cleared after so
    // the next user finds it empty.
    ClearWindowList();
    for (const CtrlRef& m : order)
        if (m && m->Live()) g_colWindowList.append(m->Live()->Hwnd());
    ApplyWindowOrder();
    ClearWindowList();
}

clsCtrlPlace PlaceOfControl(IDesignHost& w, const PageRef& page, const CtrlRef& model) {
    clsCtrlPlace place;
    place.model = model;
    if (!page || !model) return place;
    const qint32 kind = KindOfModel(model.get());
    const CollectionRef col = page->GetControlCollectionByType(kind);
    if (!col) return place;
    // Matched by shared-pointer identity. When nothing matches, lKind stays -1, which
    // DetachControl and ReattachControl refuse.
    for (int i = 1; i <= col->Count(); ++i) {
        if (col->ObjectAt<clsCtrlBase>(i) != model) continue;
        place.lKind = kind;
        place.lPosition = i;
        place.strKey = col->KeyAt(i);
        break;
    }
    const std::vector<CtrlRef> order = StackingOrder(w, page);
    const auto it = std::find(order.begin(), order.end(), model);
    // -1 when the model has no live control in the order; ReattachControl then puts it on top.
    place.lStackIndex = it == order.end() ? -1 : qint32(it - order.begin());
    place.lAddType = model->AddType();
    return place;
}

bool DetachControl(IDesignHost& w, const PageRef& page, const clsCtrlPlace& place) {
    if (!page || !place.model || place.lKind < 0) return false;
    const CollectionRef col = page->GetControlCollectionByType(place.lKind);
    if (!col) return false;
    // Geometry is read before the live control is removed, so the model keeps its last size and
    // position for a later reattach.
    KeepLiveGeometry(place.model);
    if (QWidget* ctl = place.model->m_objCtrl.data()) {
        uctlPage* canvas = CanvasOfControl(ctl);
        if (canvas) {
            // The canvas drops its current control and its hook on this window before the page
            // removes the window.
            if (canvas->GetCurrentControl() == ctl) canvas->ClearCurrentControl();
            if (ILiveControl* lc = place.model->Live()) canvas->ReleaseSubClassControl(lc->Hwnd());
        }
        // When the page refuses the removal, the model stays in its collection and false is
        // returned.
        if (!page->RemoveControl(ctl)) return false;
    }
    // Without a live control (or when the page let it be) the model still has to
    // leave its collection.
    for (int i = 1; i <= col->Count(); ++i)
        if (col->ObjectAt<clsCtrlBase>(i) == place.model) {
            // Only the first entry of this model is removed.
            col->Remove(i);
            break;
        }
    return true;
}

bool ReattachControl(IDesignHost& w, const PageRef& page, const clsCtrlPlace& place) {
    if (!page || !place.model || place.lKind < 0) return false;
    const CollectionRef col = page->GetControlCollectionByType(place.lKind);
    if (!col) return false;
    try {
        // The place's key wins; the model's own m_strKey is used only when the place has none.
        QString key = place.strKey.isEmpty() ? place.model->m_strKey : place.strKey;
        // A key taken meanwhile (a change the history does not hold) cannot be
        // given twice; the model then goes in without one.
        if (!key.isEmpty() && col->IndexOfKey(key) != 0) key.clear();
        const QVariant item = QVariant::fromValue(ObjectRef(place.model));
        const QVariant vKey = key.isEmpty() ? QVariant() : QVariant(key);
        // An out-of-range position appends: position 4 in a collection of 2 goes to the end.
        if (place.lPosition >= 1 && place.lPosition <= col->Count()) col->Add(item, vKey, QVariant(place.lPosition));
        else col->Add(item, vKey);
    } catch (const clsError& e) {
        DebugPrint(QStringLiteral("ReattachControl - ") + e.Description());
        return false;
    }
    // Only a page with a canvas gets a live control back; otherwise the model returns to its
    // collection alone.
    if (uctlPage* canvas = CanvasOf(w, page)) {
        QWidget* previous = canvas->GetCurrentControl();
        try {
            // A failing AddControl leaves the model in its collection without a live control; the
            // step still goes on.
            page->AddControl(place.model, place.lKind, canvas);
        } catch (const std::exception&) {
            DebugPrint(QStringLiteral("ReattachControl - no live control"));
        }
        // Making the control does not choose it; the step's view does.
        canvas->SetCurrentControl(previous);
        if (!canvas->m_bMode) {
            // A canvas in run mode does not intercept its controls' windows.
            if (ILiveControl* lc = place.model->Live()) canvas->ReleaseSubClassControl(lc->Hwnd());
        }
        std::vector<CtrlRef> order = StackingOrder(w, page);
        order.erase(std::remove(order.begin(), order.end(), place.model), order.end());
        // The index is clamped to the current order: lStackIndex 5 among 3 other controls gives 3,
        // below them all; -1 gives 0, the top.
        const qint32 at = place.lStackIndex < 0 ? 0 : qMin<qint32>(place.lStackIndex, qint32(order.size()));
        order.insert(order.begin() + at, place.model);
        ApplyStackingOrder(w, page, order);
    }
    // The add type is set last, after AddControl.
    place.model->SetAddType(place.lAddType);
    return true;
}

clsPropertySnapshot TakeSnapshot(clsObject* obj) {
    clsPropertySnapshot snap;
    if (!obj) return snap;
    const clsTypeInfo& info = obj->TypeInfo();
    for (const clsMemberInfo& m : info.Members()) {
        // Only a getter taking no arguments, with a matching zero-argument setter and a name not
        // excluded, is read.
        if (m.eKind != MemberKind::PropertyGet || m.lArgCount != 0 || !IsSnapshotName(m.strName)) continue;
        const clsMemberInfo* put = info.FindPutter(m.strName);
        if (!put || put->lArgCount != 0) continue;
        QVariant v;
        if (!GetPropertyByName(obj, m.strName, v)) continue;
        // Arrays, objects, null and empty values are not kept, so ApplySnapshot never writes them.
        if (IsArrayVariant(v) || IsObjectVariant(v) || IsNullVariant(v) || IsEmptyVariant(v)) continue;
        snap.emplace_back(m.strName, std::move(v));
    }
    return snap;
}

clsPropertySnapshot SnapshotDifference(const clsPropertySnapshot& from, const clsPropertySnapshot& to) {
    clsPropertySnapshot diff;
    for (const auto& [name, value] : to) {
        // Captured by an init-capture: clang before 16 refuses a lambda naming a
        // structured binding, and the fuzz build is clang's.
        const auto it = std::find_if(from.begin(), from.end(), [&n = name](const auto& e) { return e.first == n; });
        // A name present in `to` but missing from `from` counts as changed; names only in `from`
        // are dropped.
        if (it == from.end() || !SameValue(it->second, value)) diff.emplace_back(name, value);
    }
    return diff;
}

void ApplySnapshot(clsObject* obj, const clsPropertySnapshot& snapshot) {
    if (!obj) return;
    auto* model = dynamic_cast<clsCtrlBase*>(obj);
    // The handle before writing shows whether a setter replaced the live control's window.
    const qint32 hwndBefore = model && model->Live() ? model->Live()->Hwnd() : 0;
    for (const auto& [name, value] : snapshot) {
        QVariant now;
        // No setter is called for a value the object already holds.
        if (GetPropertyByName(obj, name, now) && SameValue(now, value)) continue;
        try {
            LetPropertyByName(obj, name, value);
        } catch (const std::exception&) {
            // A refused value is logged, and the remaining values are still written.
            DebugPrint(QStringLiteral("letproperty Error"));
        }
    }
    // Some properties make the live control anew (a progress bar's orientation, a
    // text box's alignment); its new window is intercepted like the old one.
    const qint32 hwndAfter = model && model->Live() ? model->Live()->Hwnd() : 0;
    if (hwndAfter != 0 && hwndAfter != hwndBefore) {
        if (uctlPage* canvas = CanvasOfControl(model->m_objCtrl.data())) {
            // Only a canvas with m_bMode set moves its subclassing from the old handle to the new
            // one; a model of kind 1 also puts the new handle in the canvas's subclass list.
            if (canvas->m_bMode) canvas->ReentrySubClassControl(hwndAfter, hwndBefore);
            if (KindOfModel(model) == 1) canvas->SetSubClassHwndList(hwndAfter);
        }
    }
}

} // namespace qv
