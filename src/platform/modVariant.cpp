/*
 * Implements the Variant rules: sorting a QVariant into a VarType, parsing and printing numbers,
 * and the C* conversions, which throw clsError on type mismatch or overflow. A date is a double
 * counting days from local midnight of 1899-12-30, with the time of day as the fraction.
 * VariantDate wraps that double so VarTypeOf can tell it from a Double. CDbl is the common path:
 * CLng, CInt, CSng, CBool and CDate end in it, and whole numbers round through RoundHalfEven.
 * MsSinceEpochToDays keeps a function-static offset cache shared across calls.
 */
#include "platform/modVariant.h"
#include "platform/clsObject.h"
#include <QElapsedTimer>
#include <QStringList>
#include <cmath>
#include <limits>

namespace qv {

namespace {
const QDateTime& Epoch() {
    // The epoch is local time, so day counts follow the local calendar, not UTC.
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
    return epoch;
}
} // namespace

QVariant MakeNull() { return QVariant::fromValue(nullptr); }
QVariant MakeDate(double days) { return QVariant::fromValue(VariantDate{days}); }
QVariant MakeDate(const QDateTime& when) { return MakeDate(DateTimeToDays(when)); }

double DateTimeToDays(const QDateTime& when) {
    const QDateTime local = when.toLocalTime();
    // daysTo counts calendar dates, so a day with a clock change still counts as one; 1899-12-29
    // 06:00 gives days -1 and frac 0.25, hence -1.25.
    const qint64 days = Epoch().date().daysTo(local.date());
    const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Dates before the epoch count the time of day away from zero.
    return days >= 0 ? days + frac : days - frac;
}

// Turns a UTC millisecond instant into the local day count and reuses the UTC offset while the
// instant stays inside the checked window and the cache is under a second old.
double MsSinceEpochToDays(qint64 llMs) {
    constexpr qint64 kDayMs = 86400000;
    constexpr qint64 kAround = 15 * 60 * 1000;
    // Days from 1899-12-30, the day count's zero, to 1970-01-01.
    constexpr qint64 kEpochDays = 25569;
    struct Offset {
        // From 1 and To 0 form an empty window, so the first call always looks the offset up.
        qint64 llFrom = 1, llTo = 0; // instants the offset holds for
        qint64 llOffsetMs = 0;
        qint64 llMadeAt = 0;         // monotonic ms when it was found
    };
    static Offset cached;
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    const qint64 now = clock.elapsed();
    // The one-second age limit means a change of time zone is picked up within a second.
    if (llMs < cached.llFrom || llMs >= cached.llTo || now - cached.llMadeAt > 1000) {
        auto offsetAt = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc() * qint64(1000); };
        cached.llOffsetMs = offsetAt(llMs);
        cached.llMadeAt = now;
        // A half hour with one offset at both ends has no change of offset within.
        const bool steady = offsetAt(llMs - kAround) == cached.llOffsetMs && offsetAt(llMs + kAround) == cached.llOffsetMs;
        // When the offset may change nearby, the window shrinks to this one millisecond, so any
        // other instant looks the offset up again.
        cached.llFrom = steady ? llMs - kAround : llMs;
        cached.llTo = steady ? llMs + kAround : llMs + 1;
    }
    const qint64 local = llMs + cached.llOffsetMs;
    // Floor division even for negative times: local -1 ms gives -((1+86399999)/86400000) = -1,
    // plus 25569 is 25568, and frac is 86399999/86400000.
    const qint64 days = (local >= 0 ? local / kDayMs : -((-local + kDayMs - 1) / kDayMs)) + kEpochDays;
    const double frac = double(local - (days - kEpochDays) * kDayMs) / double(kDayMs);
    return days >= 0 ? days + frac : days - frac;
}

// The whole part is the date and the absolute fraction the time, so -1.25 gives 1899-12-29 06:00.
// A fraction that rounds to a full day (0.99999999999) wraps to midnight of the same date through
// the modulo.
QDateTime DaysToDateTime(double days) {
    const double whole = std::trunc(days);
    const double frac = std::fabs(days - whole);
    QDate d = Epoch().date().addDays(static_cast<qint64>(whole));
    QTime t = QTime(0, 0).addMSecs(static_cast<int>(std::llround(frac * 86400000.0)) % 86400000);
    return QDateTime(d, t, Qt::LocalTime);
}

bool IsEmptyVariant(const QVariant& v) { return !v.isValid(); }
// Null is a variant holding std::nullptr_t, as MakeNull builds it.
bool IsNullVariant(const QVariant& v) { return v.metaType() == QMetaType::fromType<std::nullptr_t>(); }
bool IsArrayVariant(const QVariant& v) {
    const int id = v.typeId();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList;
}
bool IsObjectVariant(const QVariant& v) {
    return v.metaType() == QMetaType::fromType<ObjectRef>() || v.metaType() == QMetaType::fromType<QObject*>();
}

VarType VarTypeOf(const QVariant& v) {
    if (!v.isValid()) return VarType::Empty;
    if (IsNullVariant(v)) return VarType::Null;
    // Date is tested before the switch because VariantDate is a custom type that would otherwise
    // fall to Variant.
    if (v.metaType() == QMetaType::fromType<VariantDate>()) return VarType::Date;
    if (IsObjectVariant(v)) return VarType::Object;
    switch (v.typeId()) {
    case QMetaType::Bool: return VarType::Boolean;
    case QMetaType::Short: return VarType::Integer;
    case QMetaType::UChar: return VarType::Byte;
    case QMetaType::Int: return VarType::Long;
    // Unsigned and 64-bit integers all report as Double.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return VarType::Double;
    case QMetaType::Float: return VarType::Single;
    case QMetaType::QString: return VarType::String;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    // A QByteArray reports as Array, yet CStr turns it into text.
    case QMetaType::QByteArray: return VarType::Array;
    default: return VarType::Variant;
    }
}

// nearbyint follows the current rounding mode, to nearest even by default: 2.5 gives 2, 3.5 gives
// 4.
double RoundHalfEven(double d) { return std::nearbyint(d); } // default FE_TONEAREST is half-to-even

bool TryParseNumber(const QString& text, double& out) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // "&H"/"&O" prefix: "&HFFFF" gives 65535, "&HFFFFFFFF" gives -1 (the signed 32-bit pattern),
    // "&H100000000" gives 4294967296, "&HFF&" gives 255.
    if (t.size() >= 2 && t[0] == QLatin1Char('&')) {
        const QChar f = t[1].toUpper();
        int base = f == QLatin1Char('H') ? 16 : f == QLatin1Char('O') ? 8 : 0;
        if (!base) return false;
        QString digits = t.mid(2);
        if (digits.endsWith(QLatin1Char('&'))) digits.chop(1); // long-type suffix
        if (digits.isEmpty()) return false;
        bool ok = false;
        const quint64 u = digits.toULongLong(&ok, base);
        if (!ok) return false;
        if (u <= 0xFFFFFFFFull) {
            // Up to 32 bits: the bit pattern of a signed 32-bit number.
            out = static_cast<double>(static_cast<qint32>(static_cast<quint32>(u)));
        } else {
            out = static_cast<double>(u);
        }
        return true;
    }
    // Plain decimal: sign, digits, optional point and fraction, optional exponent.
    int i = 0;
    const int n = t.size();
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    // isDigit alone also accepts digits of other scripts; the check below 128 keeps to 0-9.
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { ++i; ++digits; }
    }
    // Digits count on both sides of the point, so ".5" and "5." pass while "." and "-" fail.
    if (!digits) return false;
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) ++j;
        int ed = 0;
        while (j < n && t[j].isDigit() && t[j].unicode() < 128) { ++j; ++ed; }
        // An exponent needs a digit: "1e" and "1e+" fail.
        if (!ed) return false;
        i = j;
    }
    // Any leftover text fails, such as "12abc" or "1,000".
    if (i != n) return false;
    bool ok = false;
    out = t.toDouble(&ok); // QString::toDouble is locale-independent (C locale)
    // Rejects values that overflow, such as "1e999".
    return ok && std::isfinite(out);
}

QString NumberToText(double d) {
    // Whole numbers under 1e15 print without an exponent; 1e20 prints as "1E+20" through the
    // 15-digit form.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    QString s = QString::number(d, 'g', 15);
    return s.toUpper();
}

QString CStr(const QVariant& v) {
    switch (VarTypeOf(v)) {
    case VarType::Empty: return QString();
    // Null raises error 94 rather than giving text.
    case VarType::Null: throw clsError(94, QStringLiteral("Invalid use of Null"));
    case VarType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte: return QString::number(v.toLongLong());
    case VarType::Single: {
        // A single holds about seven digits; the rest of its double are not the
        // value anyone wrote (75.2 would show as 75.1999969482422).
        const double d = static_cast<double>(v.toFloat());
        // With seven digits, 75.2f prints as "75.2".
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 7).toUpper();
    }
    case VarType::Double: return NumberToText(v.toDouble());
    // A date prints as ISO date and time in local time.
    case VarType::Date: return DaysToDateTime(v.value<VariantDate>().dDays).toString(Qt::ISODate);
    case VarType::String: return v.toString();
    default:
        // One character per byte, read as Latin-1.
        if (v.typeId() == QMetaType::QByteArray) return QString::fromLatin1(v.toByteArray());
        throw clsError::TypeMismatch();
    }
}

double CDbl(const QVariant& v) {
    switch (VarTypeOf(v)) {
    case VarType::Empty: return 0.0;
    // True is -1.
    case VarType::Boolean: return v.toBool() ? -1.0 : 0.0;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::Single:
    case VarType::Double: return v.toDouble();
    case VarType::Date: return v.value<VariantDate>().dDays;
    case VarType::String: {
        double d = 0;
        const QString s = v.toString();
        // A number is tried first, then True/False in any letter case: "  true " gives -1, "abc"
        // raises type mismatch.
        if (TryParseNumber(s, d)) return d;
        const QString t = s.trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return -1.0;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return 0.0;
        throw clsError::TypeMismatch();
    }
    default: throw clsError::TypeMismatch();
    }
}

qint32 CLng(const QVariant& v) {
    // Rounds before the range test: 2147483647.4 passes as 2147483647, and 2.5 becomes 2.
    const double d = RoundHalfEven(CDbl(v));
    // NaN compares false with every bound, so test for it before the range.
    if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0) throw clsError::Overflow();
    return static_cast<qint32>(d);
}

qint16 CInt(const QVariant& v) {
    const double d = RoundHalfEven(CDbl(v));
    if (!std::isfinite(d) || d < -32768.0 || d > 32767.0) throw clsError::Overflow();
    return static_cast<qint16>(d);
}

float CSng(const QVariant& v) {
    const double d = CDbl(v);
    // Magnitudes above the largest float overflow; smaller ones lose precision in the cast.
    if (std::fabs(d) > std::numeric_limits<float>::max()) throw clsError::Overflow();
    return static_cast<float>(d);
}

bool CBool(const QVariant& v) {
    if (VarTypeOf(v) == VarType::Boolean) return v.toBool();
    if (VarTypeOf(v) == VarType::String) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    }
    // Other strings go through CDbl: "0" is false, "2" is true, "abc" raises type mismatch.
    return CDbl(v) != 0.0;
}

double CDate(const QVariant& v) {
    if (VarTypeOf(v) == VarType::Date) return v.value<VariantDate>().dDays;
    if (VarTypeOf(v) == VarType::String) {
        double d;
        // Number text is a day count first: "45000" gives 45000.
        if (TryParseNumber(v.toString(), d)) return d;
        // Other text must be an ISO date or date and time, counted in local time by
        // DateTimeToDays.
        QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
        if (!dt.isValid()) throw clsError::TypeMismatch();
        return DateTimeToDays(dt);
    }
    // Everything else goes through CDbl, so True gives -1, which is 1899-12-29.
    return CDbl(v);
}

} // namespace qv
