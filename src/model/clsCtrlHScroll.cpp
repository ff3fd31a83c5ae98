/*
 * Builds the horizontal scroll bar's type information once, on first call, through the shared
 * scroll builder.
 */
#include "model/clsCtrlHScroll.h"

namespace qv {

const clsTypeInfo& clsCtrlHScroll::TypeInfo() const {
    static const clsTypeInfo info = BuildScrollTypeInfo<clsCtrlHScroll>("clsCtrlHScroll");
    return info;
}

} // namespace qv
