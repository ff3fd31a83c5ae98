#pragma once
// modDesignState: the small pieces of design state that undo steps take and put
// back — a page's stacking order, where a control model sits in its page (its
// collection position and key, its kind's key counter, its place in the stacking
// order) and a snapshot of an object's properties as the panel file sees them.
// Each holds only what it needs to restore, with shared references to the models
// so that a model taken off its page lives on in the step that may bring it back.
#include <QString>
#include <QVariant>
#include <memory>
#include <utility>
#include <vector>

namespace qv {

class IDesignHost;
class clsObject;
class clsPage;
class clsCtrlBase;
using PageRef = std::shared_ptr<clsPage>;
using CtrlRef = std::shared_ptr<clsCtrlBase>;

// The models of a page's live controls, the top-most first.
std::vector<CtrlRef> StackingOrder(IDesignHost& w, const PageRef& page);
// Stacks the live controls of the listed models in that order (top-most first),
// below the page's other windows; models without a live control are passed over.
void ApplyStackingOrder(IDesignHost& w, const PageRef& page, const std::vector<CtrlRef>& order);

// Where a control model sits on its page.
struct clsCtrlPlace {
    CtrlRef model;
    qint32 lKind = -1;
    qint32 lPosition = 0;     // in the kind's collection, from 1
    QString strKey;           // its key in that collection
    qint32 lStackIndex = -1;  // in the stacking order, top-most 0
    qint32 lAddType = 0;
};

// The place of a model on a page; lKind stays -1 when the page does not hold it.
clsCtrlPlace PlaceOfControl(IDesignHost& w, const PageRef& page, const CtrlRef& model);
// Takes the model off the page: its live control unloaded, out of its collection.
bool DetachControl(IDesignHost& w, const PageRef& page, const clsCtrlPlace& place);
// Puts the model back where the place says: into its collection at its position
// under its key, a live control made for it on the page's canvas (when the page
// is attached), and that control back at its place in the stacking order.
bool ReattachControl(IDesignHost& w, const PageRef& page, const clsCtrlPlace& place);

// The properties of an object as the panel file sees them: every property with a
// getter and a setter (public fields included), read in declaration order, that
// holds a plain value. The key and the live-control reference are not part of it.
using clsPropertySnapshot = std::vector<std::pair<QString, QVariant>>;
clsPropertySnapshot TakeSnapshot(clsObject* obj);
// Writes the snapshot's values that differ from the object's present ones, in
// declaration order; a value the object or its live control refuses is passed
// over. A live control that got a new window on the way is subclassed again.
void ApplySnapshot(clsObject* obj, const clsPropertySnapshot& snapshot);
// Only the names whose values differ between two snapshots of one object.
clsPropertySnapshot SnapshotDifference(const clsPropertySnapshot& from, const clsPropertySnapshot& to);

} // namespace qv
