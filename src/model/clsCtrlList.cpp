/*
 * Builds the list box's type info from the shared head, the items properties and the geometry, and
 * pushes items, looks and then geometry to the live control.
 */
#include "model/clsCtrlList.h"

namespace qv {

const clsTypeInfo& clsCtrlList::TypeInfo() const {
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlList> b(QStringLiteral("clsCtrlList"));
        AddCtrlCommonHead(b);
        AddItemsProperties(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

bool clsCtrlList::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return false;
    ApplyItemsAndLooks(lc, objCtrl);
    ApplyGeometry(lc);
    return true;
}

} // namespace qv
