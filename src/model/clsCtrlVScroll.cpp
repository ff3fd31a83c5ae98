/*
 * Supplies the vertical scroll bar's type description, built once from the shared scroll-bar
 * template.
 */
#include "model/clsCtrlVScroll.h"

namespace qv {

const clsTypeInfo& clsCtrlVScroll::TypeInfo() const {
    static const clsTypeInfo info = BuildScrollTypeInfo<clsCtrlVScroll>("clsCtrlVScroll");
    return info;
}

} // namespace qv
