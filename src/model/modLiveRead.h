#pragma once
// modLiveRead: reading a property back from a model's live control where the model
// reports what the control shows rather than what it stored (the shape's and the
// line's border and fill settings, which the live control may have refused).
#include "model/clsCtrlBase.h"

namespace qv {

// The live control's whole number under liveName when the model is attached and the
// control can say; otherwise the stored value.
inline qint32 LiveLongOr(const clsCtrlBase& model, const char* liveName, qint32 stored) {
    ILiveControl* lc = model.Live();
    if (!lc) return stored;
    try {
        return CLng(lc->GetProp(QString::fromLatin1(liveName)));
    } catch (const std::exception&) {
        return stored;
    }
}

} // namespace qv
