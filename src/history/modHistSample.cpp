/*
 * Converts between run-time variant values and stored history samples. FromVariant sorts a variant
 * into a kind code plus a double or a text, and Value turns that pair back into a variant.
 * Booleans, integers, reals and dates all travel as one double, so the kind code is the only thing
 * that tells them apart on the way back. HistBucket::Points lists a bucket's first, min, max and
 * last points in time order, without repeats.
 */
#include "history/IHistory.h"
#include "platform/modVariant.h"
#include <cmath>

namespace qv {

QVariant HistSample::Value() const {
    switch (eKind) {
    case HistKind::Null: return MakeNull();
    case HistKind::Bool: return QVariant(dValue != 0.0);
    case HistKind::Integer:
        // A value inside the 32-bit range comes back as qint32. A larger one, such as 3e9, stays a
        // double instead of being cut down.
        if (dValue >= -2147483648.0 && dValue <= 2147483647.0) return QVariant(static_cast<qint32>(dValue));
        return QVariant(dValue);
    case HistKind::Real: return QVariant(dValue);
    case HistKind::Date: return MakeDate(dValue);
    case HistKind::Text: return QVariant(strText);
    }
    return MakeNull();
}

bool HistSample::FromVariant(qint32 element, qint64 timeMs, const QVariant& value, HistSample& out) {
    // out is reset before anything else, so no text or value of an earlier sample survives in it.
    // On a refused type it holds only the element and time.
    out = HistSample{};
    out.lElement = element;
    out.llTimeMs = timeMs;
    switch (VarTypeOf(value)) {
    case VarType::Empty:
    case VarType::Null: out.eKind = HistKind::Null; return true;
    case VarType::Boolean: out.eKind = HistKind::Bool; out.dValue = value.toBool() ? 1.0 : 0.0; return true;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte: out.eKind = HistKind::Integer; out.dValue = value.toDouble(); return true;
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency: {
        const double d = value.toDouble();
        // NaN and infinities are no trend values; they are kept as "no value".
        if (!std::isfinite(d)) { out.eKind = HistKind::Null; return true; }
        out.eKind = HistKind::Real;
        out.dValue = d;
        return true;
    }
    case VarType::Date: out.eKind = HistKind::Date; out.dValue = CDate(value); return true;
    case VarType::String: out.eKind = HistKind::Text; out.strText = value.toString(); return true;
    // Any variant type not listed is refused with false.
    default: return false;
    }
}

QList<HistPoint> HistBucket::Points() const {
    QList<HistPoint> pts{first};
    // min and max in the order they happened, then last; a point equal to the one
    // before it (same time) is the same sample.
    const HistPoint& a = min.llTimeMs <= max.llTimeMs ? min : max;
    const HistPoint& b = min.llTimeMs <= max.llTimeMs ? max : min;
    for (const HistPoint* p : {&a, &b, &last})
        if (p->llTimeMs != pts.last().llTimeMs) pts.append(*p);
    return pts;
}

} // namespace qv
