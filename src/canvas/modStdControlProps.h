#pragma once
// modStdControlProps: value checks shared by the standard live controls (text box,
// command button, check box): what they accept for colours and enumerations, so
// that a refused value leaves the control unchanged and throws clsError 380
// (13 when the value is no number at all).
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include <QVariant>

namespace qv {

// An explicit colour 0..&HFFFFFF or a system colour &H800000nn.
inline qint32 StdCheckedColor(const QVariant& value) {
    const qint32 n = CLng(value);
    const auto u = static_cast<quint32>(n);
    if ((n >= 0 && n <= 0xFFFFFF) || (u & 0xFFFFFF00u) == 0x80000000u) return n;
    throw clsError::InvalidProperty();
}

// A whole number within [lo, hi].
inline qint32 StdCheckedLong(const QVariant& value, qint32 lo, qint32 hi) {
    const qint32 n = CLng(value);
    if (n < lo || n > hi) throw clsError::InvalidProperty();
    return n;
}

} // namespace qv
