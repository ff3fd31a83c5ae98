#pragma once
// modRangeProps: reading the values that the range controls (scroll bar, progress
// bar, slider) accept. Models hand over texts, numbers or Booleans; whatever cannot
// be read, or lies outside what the control takes, is refused with clsError 380 so
// the model can skip it and keep the control's previous state.
#include "platform/clsError.h"
#include "platform/modVariant.h"

namespace qv {

// A whole number (rounded half to even) within [lo, hi].
inline qint32 RangePropValue(const QVariant& value, qint32 lo, qint32 hi) {
    qint32 n = 0;
    try {
        n = CLng(value);
    } catch (const clsError&) {
        throw clsError::InvalidProperty();
    }
    if (n < lo || n > hi) throw clsError::InvalidProperty();
    return n;
}

inline bool SwitchPropValue(const QVariant& value) {
    try {
        return CBool(value);
    } catch (const clsError&) {
        throw clsError::InvalidProperty();
    }
}

} // namespace qv
