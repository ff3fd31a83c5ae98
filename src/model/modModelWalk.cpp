/*
 * Reads one argument-less getter and accepts the result only when it is a scalar that converts to
 * text.
 */
#include "model/modModelWalk.h"
#include "platform/modVariant.h"

namespace qv {

bool ReadScalarText(clsObject& obj, const clsMemberInfo& member, QString& text) {
    try {
        QVariantList args;
        const QVariant v = member.fnInvoke(obj, args);
        switch (VarTypeOf(v)) {
        case VarType::Array:
        case VarType::Object:
        case VarType::Null:
        case VarType::Variant: return false;
        default: break;
        }
        // text is assigned only after CStr succeeds, so any exception leaves it untouched.
        text = CStr(v);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace qv
