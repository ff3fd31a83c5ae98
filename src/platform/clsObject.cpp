/*
 * Gives the class name recorded in the object's member table.
 */
#include "platform/clsObject.h"
#include "platform/clsTypeInfo.h"

namespace qv {

QString clsObject::ClassName() const { return TypeInfo().ClassName(); }

} // namespace qv
