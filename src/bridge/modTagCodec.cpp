/*
 * Converts tag values between store Variants and the device side. DecodeRegisters and
 * EncodeRegisters go through Gather and Scatter, which apply word and byte order. DecodePayload
 * and EncodePayload treat an MQTT payload as plain UTF-8 text or as a JSON document holding the
 * value at the tag's dotted field. Writes go through DeviceNumber, which undoes scale and offset
 * and range-checks whole types; reads apply them through NumberValue or Scaled. No state is kept
 * between calls.
 */
#include "bridge/modTagCodec.h"
#include "platform/modVariant.h"
#include "runtime/modVarCodec.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace qv {

namespace {

// Exchanges the two bytes of a register: 0x1234 becomes 0x3412.
quint16 Swap(quint16 w) { return quint16((w >> 8) | (w << 8)); }

// The tag's registers as a big number, most significant word first.
quint64 Gather(const TagConfig& t, const quint16* words, int n) {
    quint64 v = 0;
    for (int i = 0; i < n; ++i) {
        // With LowFirst word order the last register is the most significant: words {0x0001,
        // 0x0002} give 0x00010002 for HighFirst and 0x00020001 for LowFirst.
        quint16 w = words[t.eWordOrder == Order::HighFirst ? i : n - 1 - i];
        if (t.eByteOrder == Order::LowFirst) w = Swap(w);
        v = (v << 16) | w;
    }
    return v;
}

// Inverse of Gather: fills the words from the least significant end, so n words take the low 16*n
// bits of v. With HighFirst, v = 0x00010002 and n = 2 give {0x0001, 0x0002}.
void Scatter(const TagConfig& t, quint64 v, int n, QVector<quint16>& words) {
    words.resize(n);
    for (int i = n - 1; i >= 0; --i) {
        quint16 w = quint16(v & 0xFFFF);
        v >>= 16;
        if (t.eByteOrder == Order::LowFirst) w = Swap(w);
        words[t.eWordOrder == Order::HighFirst ? i : n - 1 - i] = w;
    }
}

// An unscaled tag keeps its type's own plain value; a scaled one always becomes a double, e.g. raw
// 250 with scale 0.1 and offset -10 gives 15.0.
QVariant Scaled(const TagConfig& t, double raw, const QVariant& plain) {
    if (!t.Scaled()) return plain;
    return raw * t.dScale + t.dOffset;
}

bool IsIntType(TagType t) {
    return t == TagType::Int16 || t == TagType::UInt16 || t == TagType::Int32 || t == TagType::UInt32 ||
           t == TagType::Int64 || t == TagType::UInt64;
}

// Store values of whole numbers past 32 bits are reals (exact up to 2^53).
bool IsWideType(TagType t) { return t == TagType::UInt32 || t == TagType::Int64 || t == TagType::UInt64; }

// The default branch is UInt32's range; callers ask only for whole types.
void IntRange(TagType t, double& lo, double& hi) {
    switch (t) {
    case TagType::Int16: lo = -32768; hi = 32767; break;
    case TagType::UInt16: lo = 0; hi = 65535; break;
    case TagType::Int32: lo = -2147483648.0; hi = 2147483647.0; break;
    // The largest reals below 2^63 and 2^64: each converts to the integer type exactly.
    case TagType::Int64: lo = -9223372036854775808.0; hi = 9223372036854774784.0; break;
    case TagType::UInt64: lo = 0; hi = 18446744073709549568.0; break;
    default: lo = 0; hi = 4294967295.0; break;
    }
}

// The number the device holds for a store value: scale and offset undone, whole
// types rounded half to even and checked against their range.
bool DeviceNumber(const TagConfig& t, const QVariant& value, double& out, QString& error) {
    double d = 0;
    try {
        // Text is parsed as a number rather than converted, and a failure quotes at most 40 of its
        // characters.
        if (value.typeId() == QMetaType::QString) {
            if (!TryParseNumber(value.toString(), d)) {
                error = QStringLiteral("\"%1\" is not a number").arg(value.toString().left(40));
                return false;
            }
        } else {
            d = CDbl(value);
        }
    } catch (const clsError& e) {
        error = QStringLiteral("the value is not a number (%1)").arg(e.Description());
        return false;
    }
    // A Boolean True is -1 as a number; on a device a switched-on value is 1.
    if (value.typeId() == QMetaType::Bool) d = value.toBool() ? 1 : 0;
    // Undoes scale and offset: store 15 with scale 0.1 and offset -10 gives (15 + 10) / 0.1, about
    // 250, which a whole type then rounds to 250.
    const double raw = (d - t.dOffset) / t.dScale;
    if (IsIntType(t.eType)) {
        double lo = 0, hi = 0;
        IntRange(t.eType, lo, hi);
        // Half to even: 2.5 becomes 2 and 3.5 becomes 4; a NaN or infinite raw value fails the
        // isfinite test and is refused.
        const double r = RoundHalfEven(raw);
        if (!std::isfinite(raw) || r < lo || r > hi) {
            error = QStringLiteral("%1 does not fit %2").arg(NumberToText(d), TagTypeName(t.eType));
            return false;
        }
        out = r;
        return true;
    }
    // Finite values beyond the single range are refused instead of turning into infinity;
    // infinities and NaN themselves are passed on unchanged.
    if (t.eType == TagType::Float32 && std::isfinite(raw) && std::fabs(raw) > FLT_MAX) {
        error = QStringLiteral("%1 does not fit float32").arg(NumberToText(d));
        return false;
    }
    out = raw;
    return true;
}

// Accepts true/false, 1/0 and on/off in any case and with surrounding blanks; any other number
// counts as true unless it is zero, so "2.5" gives true.
bool TextToBool(const QString& text, bool& out) {
    const QString s = text.trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("on")) { out = true; return true; }
    if (s == QLatin1String("false") || s == QLatin1String("0") || s == QLatin1String("off")) { out = false; return true; }
    double d = 0;
    if (TryParseNumber(s, d)) { out = d != 0; return true; }
    return false;
}

// A store value for a number read from a payload, by the tag's type.
bool NumberValue(const TagConfig& t, double d, QVariant& value, QString& error) {
    // Whole types take only integral numbers within their range, so 3.5 for int16 or 70000 for
    // uint16 is refused.
    if (IsIntType(t.eType)) {
        double lo = 0, hi = 0;
        IntRange(t.eType, lo, hi);
        if (d != std::floor(d) || d < lo || d > hi) {
            // The article follows the type's name: "a uint16" but "an int32".
            error = QStringLiteral("%1 is not %2 %3")
                        .arg(NumberToText(d), TagTypeName(t.eType).startsWith(QLatin1Char('u')) ? QStringLiteral("a")
                                                                                                  : QStringLiteral("an"),
                             TagTypeName(t.eType));
            return false;
        }
        value = Scaled(t, d, IsWideType(t.eType) ? QVariant(d) : QVariant(qint32(d)));
        return true;
    }
    // An untyped, unscaled whole number that fits 32 bits becomes a Long: 3 gives Long 3, while
    // 3.5 or 5e9 gives a double.
    if (t.eType == TagType::Auto && !t.Scaled() && d == std::floor(d) && d >= -2147483648.0 && d <= 2147483647.0) {
        value = qint32(d);
        return true;
    }
    value = Scaled(t, d, d);
    return true;
}

bool FromText(const TagConfig& t, const QString& text, QVariant& value, QString& error) {
    switch (t.eType) {
    case TagType::String: value = text; return true;
    case TagType::Bool: {
        bool b = false;
        if (!TextToBool(text, b)) {
            error = QStringLiteral("\"%1\" is not true or false").arg(text.left(40));
            return false;
        }
        value = b;
        return true;
    }
    // Auto tries a number first, then the exact lowercase words true and false, and otherwise
    // keeps the text as it came: "12" becomes Long 12.
    case TagType::Auto: {
        double d = 0;
        if (TryParseNumber(text, d)) return NumberValue(t, d, value, error);
        const QString s = text.trimmed();
        if (s == QLatin1String("true") || s == QLatin1String("false")) { value = s == QLatin1String("true"); return true; }
        value = text;
        return true;
    }
    default: {
        double d = 0;
        if (!TryParseNumber(text, d)) {
            error = QStringLiteral("\"%1\" is not a number").arg(text.left(40));
            return false;
        }
        return NumberValue(t, d, value, error);
    }
    }
}

// Steps through objects by key and through arrays by index: "a.1.b" reads member b of the second
// element of a. A missing key, an index out of range or a step into a scalar gives Undefined.
QJsonValue FieldOf(const QJsonValue& root, const QString& path) {
    QJsonValue v = root;
    for (const QString& part : path.split(QLatin1Char('.'))) {
        if (v.isObject()) {
            v = v.toObject().value(part);
        } else if (v.isArray()) {
            bool ok = false;
            const int i = part.toInt(&ok);
            v = ok && i >= 0 && i < v.toArray().size() ? v.toArray().at(i) : QJsonValue(QJsonValue::Undefined);
        } else {
            return QJsonValue(QJsonValue::Undefined);
        }
        if (v.isUndefined()) break;
    }
    return v;
}

// Nests the leaf under each remaining part: parts ["a", "b"] with leaf 5 give {"a":{"b":5}}; with
// no parts left, the leaf itself is returned.
QJsonValue JsonOf(const QJsonValue& leaf, const QStringList& parts, int from) {
    if (from >= parts.size()) return leaf;
    QJsonObject o;
    o.insert(parts[from], JsonOf(leaf, parts, from + 1));
    return o;
}

// The device-side text or JSON value of a store value.
bool OutgoingValue(const TagConfig& t, const QVariant& value, QJsonValue& json, QString& error) {
    switch (t.eType) {
    case TagType::Bool: {
        bool b = false;
        // Text goes by TextToBool's words and any other value through CBool, so the JSON always
        // carries true or false.
        if (value.typeId() == QMetaType::QString) {
            if (!TextToBool(value.toString(), b)) { error = QStringLiteral("the value is not true or false"); return false; }
        } else {
            try { b = CBool(value); } catch (const clsError& e) { error = e.Description(); return false; }
        }
        json = b;
        return true;
    }
    case TagType::String:
        try { json = IsArrayVariant(value) ? VarArrayToJson(value) : CStr(value); } catch (const clsError& e) { error = e.Description(); return false; }
        return true;
    case TagType::Auto:
        // Auto keeps the store value's kind. Empty and Null become JSON null, and numbers pass
        // through DeviceNumber so scale and offset are undone. Dates become text, byte arrays
        // Base64 and arrays a JSON array.
        switch (VarTypeOf(value)) {
        case VarType::Empty:
        case VarType::Null: json = QJsonValue(QJsonValue::Null); return true;
        case VarType::Boolean: json = value.toBool(); return true;
        case VarType::Byte:
        case VarType::Integer:
        case VarType::Long:
        case VarType::Single:
        case VarType::Double: {
            double d = 0;
            if (!DeviceNumber(t, value, d, error)) return false;
            json = d;
            return true;
        }
        case VarType::Date: json = VarDateToText(value.value<VariantDate>().dDays); return true;
        default:
            if (value.typeId() == QMetaType::QByteArray) json = QString::fromLatin1(value.toByteArray().toBase64());
            else if (IsArrayVariant(value)) json = QJsonDocument::fromJson(VarArrayToJson(value).toUtf8()).array();
            else try { json = CStr(value); } catch (const clsError& e) { error = e.Description(); return false; }
            return true;
        }
    default: {
        double d = 0;
        if (!DeviceNumber(t, value, d, error)) return false;
        // The number is rounded to the nearest single first, so 0.1 goes out as the double equal
        // to 0.1f.
        json = t.eType == TagType::Float32 ? double(float(d)) : d;
        return true;
    }
    }
}

// Text of a plain payload: strings without quotes, numbers through NumberToText, arrays and
// objects as compact JSON, and null or undefined as an empty payload.
QByteArray PlainText(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Bool: return v.toBool() ? "true" : "false";
    case QJsonValue::Double: return NumberToText(v.toDouble()).toUtf8();
    case QJsonValue::String: return v.toString().toUtf8();
    case QJsonValue::Array: return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    case QJsonValue::Object: return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
    default: return QByteArray();
    }
}

} // namespace

// Reads only as many registers as the type needs. Int16 sign-extends through qint16, so 0xFFFF
// gives -1, while UInt16 gives 65535.
QVariant DecodeRegisters(const TagConfig& t, const quint16* words) {
    switch (t.eType) {
    case TagType::Bool: return Gather(t, words, 1) != 0;
    case TagType::Int16: {
        const qint16 v = qint16(Gather(t, words, 1));
        return Scaled(t, v, qint32(v));
    }
    case TagType::UInt16: {
        const quint16 v = quint16(Gather(t, words, 1));
        return Scaled(t, v, qint32(v));
    }
    case TagType::Int32: {
        // The cast through quint32 keeps the bit pattern: 0xFFFFFFFE gives -2.
        const qint32 v = qint32(quint32(Gather(t, words, 2)));
        return Scaled(t, v, v);
    }
    case TagType::UInt32: {
        const double v = double(quint32(Gather(t, words, 2)));
        return Scaled(t, v, v);
    }
    case TagType::Float32: {
        const quint32 bits = quint32(Gather(t, words, 2));
        float f = 0;
        std::memcpy(&f, &bits, sizeof f);
        // Stored as a single: a panel shows 75.2, not the double nearest to its bits.
        return Scaled(t, f, QVariant(f));
    }
    case TagType::Float64: {
        const quint64 bits = Gather(t, words, 4);
        double d = 0;
        std::memcpy(&d, &bits, sizeof d);
        return Scaled(t, d, d);
    }
    case TagType::Int64: {
        const double v = double(qint64(Gather(t, words, 4)));
        return Scaled(t, v, v);
    }
    case TagType::UInt64: {
        const double v = double(Gather(t, words, 4));
        return Scaled(t, v, v);
    }
    // Word order does not apply to text. Each register gives its high byte first after the
    // optional swap, so "AB" is 0x4142, and the text ends at lLength bytes or at the first NUL,
    // whichever comes first.
    case TagType::String: {
        QByteArray bytes;
        for (int i = 0; i < t.Count(); ++i) {
            quint16 w = words[i];
            if (t.eByteOrder == Order::LowFirst) w = Swap(w);
            bytes += char(w >> 8);
            bytes += char(w & 0xFF);
        }
        bytes.truncate(t.lLength);
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0) bytes.truncate(nul);
        return QString::fromUtf8(bytes);
    }
    case TagType::Auto: break;
    }
    // Auto has no register layout and decodes to an invalid QVariant.
    return QVariant();
}

bool EncodeRegisters(const TagConfig& t, const QVariant& value, QVector<quint16>& words, QString& error) {
    switch (t.eType) {
    case TagType::Bool: {
        bool b = false;
        // A Boolean takes one register holding 1 or 0.
        if (!EncodeBit(value, b, error)) return false;
        Scatter(t, b ? 1 : 0, 1, words);
        return true;
    }
    case TagType::String: {
        QByteArray bytes;
        try { bytes = CStr(value).toUtf8(); } catch (const clsError& e) { error = e.Description(); return false; }
        if (bytes.size() > t.lLength) {
            error = QStringLiteral("the text has %1 bytes, the tag holds %2").arg(bytes.size()).arg(t.lLength);
            return false;
        }
        // Pads with NUL bytes up to 2 * Count() so every register is filled; DecodeRegisters
        // strips that padding again at the first NUL.
        bytes.append(QByteArray(2 * t.Count() - bytes.size(), '\0'));
        words.resize(t.Count());
        for (int i = 0; i < t.Count(); ++i) {
            const quint16 w = quint16((quint8(bytes[2 * i]) << 8) | quint8(bytes[2 * i + 1]));
            words[i] = t.eByteOrder == Order::LowFirst ? Swap(w) : w;
        }
        return true;
    }
    case TagType::Auto: error = QStringLiteral("no type"); return false;
    default: break;
    }
    double d = 0;
    // Values arrive rounded and range-checked, so the casts below reproduce the intended bits:
    // int16 -1 becomes 0xFFFF through qint16 and then quint16.
    if (!DeviceNumber(t, value, d, error)) return false;
    switch (t.eType) {
    case TagType::Int16: Scatter(t, quint16(qint16(d)), 1, words); break;
    case TagType::UInt16: Scatter(t, quint16(d), 1, words); break;
    case TagType::Int32: Scatter(t, quint32(qint32(d)), 2, words); break;
    case TagType::UInt32: Scatter(t, quint32(d), 2, words); break;
    case TagType::Int64: Scatter(t, quint64(qint64(d)), 4, words); break;
    case TagType::UInt64: Scatter(t, quint64(d), 4, words); break;
    case TagType::Float32: {
        const float f = float(d);
        quint32 bits = 0;
        std::memcpy(&bits, &f, sizeof f);
        Scatter(t, bits, 2, words);
        break;
    }
    // Float64 is the only type left for this branch; its eight bytes fill four registers.
    default: {
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof d);
        Scatter(t, bits, 4, words);
        break;
    }
    }
    return true;
}

// Text goes by TextToBool's words; any other value goes through CBool, and a failure's description
// is kept in the error text.
bool EncodeBit(const QVariant& value, bool& bit, QString& error) {
    if (value.typeId() == QMetaType::QString) {
        if (TextToBool(value.toString(), bit)) return true;
        error = QStringLiteral("\"%1\" is not true or false").arg(value.toString().left(40));
        return false;
    }
    try {
        bit = CBool(value);
        return true;
    } catch (const clsError& e) {
        error = QStringLiteral("the value is not true or false (%1)").arg(e.Description());
        return false;
    }
}

bool DecodePayload(const TagConfig& t, const QByteArray& payload, QVariant& value, QString& error) {
    if (t.ePayload == Payload::Plain) {
        // The decoder reports invalid UTF-8 through hasError, so such a payload is refused.
        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        const QString text = decoder(payload);
        if (decoder.hasError()) {
            error = QStringLiteral("the payload is not UTF-8 text");
            return false;
        }
        return FromText(t, text, value, error);
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(payload, &pe);
    if (pe.error != QJsonParseError::NoError) {
        error = QStringLiteral("the payload is not JSON: %1").arg(pe.errorString());
        return false;
    }
    const QJsonValue root = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
    const QJsonValue v = FieldOf(root, t.strField);
    if (v.isUndefined()) {
        error = QStringLiteral("the payload has no field \"%1\"").arg(t.strField);
        return false;
    }
    // Null is accepted only for auto and string tags. A Boolean becomes 1 or 0 for numeric tags,
    // and a number becomes text for string tags or true-when-non-zero for bool tags. A string is
    // kept as it is for auto tags and parsed otherwise.
    switch (v.type()) {
    case QJsonValue::Null:
        if (t.eType != TagType::Auto && t.eType != TagType::String) {
            error = QStringLiteral("the field \"%1\" is null").arg(t.strField);
            return false;
        }
        value = MakeNull();
        return true;
    case QJsonValue::Bool:
        if (t.eType == TagType::Auto || t.eType == TagType::Bool) value = v.toBool();
        else if (t.eType == TagType::String) value = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        else return NumberValue(t, v.toBool() ? 1 : 0, value, error);
        return true;
    case QJsonValue::Double:
        if (t.eType == TagType::Bool) value = v.toDouble() != 0;
        else if (t.eType == TagType::String) value = NumberToText(v.toDouble());
        else return NumberValue(t, v.toDouble(), value, error);
        return true;
    case QJsonValue::String:
        if (t.eType == TagType::Auto) { value = v.toString(); return true; }
        return FromText(t, v.toString(), value, error);
    default:
        // Arrays and objects reach only auto and string tags, as compact JSON text.
        if (t.eType != TagType::Auto && t.eType != TagType::String) {
            error = QStringLiteral("the field \"%1\" is not a single value").arg(t.strField);
            return false;
        }
        value = QString::fromUtf8(PlainText(v));
        return true;
    }
}

bool EncodePayload(const TagConfig& t, const QVariant& value, QByteArray& payload, QString& error) {
    QJsonValue json;
    if (!OutgoingValue(t, value, json, error)) return false;
    if (t.ePayload == Payload::Plain) {
        payload = PlainText(json);
        return true;
    }
    // A JSON payload holds only the tag's own field, nested as an object along the dotted path.
    const QJsonValue doc = JsonOf(json, t.strField.split(QLatin1Char('.')), 0);
    payload = QJsonDocument(doc.toObject()).toJson(QJsonDocument::Compact);
    return true;
}

} // namespace qv
