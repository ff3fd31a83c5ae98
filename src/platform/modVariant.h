#pragma once
// modVariant: the tagged value of the system (Variant) on top of QVariant, and the
// conversions between its types with the rules the panel files and clients rely on
// (whole numbers round half to even, "True"/"False" texts, &H/&O numbers).
//
// Representation in QVariant:
//   Empty        -> invalid QVariant()
//   Null         -> QVariant holding std::nullptr_t (MakeNull)
//   Integer/Long -> qint16 / qint32;  Single/Double -> float / double
//   Boolean      -> bool;  String -> QString
//   Date         -> VariantDate (days since 1899-12-30, fraction = time of day)
//   arrays       -> QVariantList (one dimension) or QStringList; a two-dimensional
//                   array is a QVariantList of row QVariantLists
//   bytes        -> QByteArray;  object -> ObjectRef
#include "platform/clsError.h"
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace qv {

// Type codes; the numbers are the ones a panel file's VT attribute uses (8 = String).
enum class VarType : int {
    Empty = 0, Null = 1, Integer = 2, Long = 3, Single = 4, Double = 5, Currency = 6,
    Date = 7, String = 8, Object = 9, Error = 10, Boolean = 11, Variant = 12,
    Byte = 17, Array = 8192, Void = 24
};

struct VariantDate {
    double dDays = 0.0;
    bool operator==(const VariantDate& o) const { return dDays == o.dDays; }
    bool operator!=(const VariantDate& o) const { return dDays != o.dDays; }
};

VarType VarTypeOf(const QVariant& v);
bool IsEmptyVariant(const QVariant& v);
bool IsNullVariant(const QVariant& v);
bool IsArrayVariant(const QVariant& v);
bool IsObjectVariant(const QVariant& v);
QVariant MakeNull();
QVariant MakeDate(double days);
QVariant MakeDate(const QDateTime& when);

double DateTimeToDays(const QDateTime& when);
QDateTime DaysToDateTime(double days);
// DateTimeToDays of an instant given as milliseconds since 1970 UTC. The local
// offset is remembered for the half hour around the instant (and for a second at
// most, so a changed time zone is seen): a run tick converts thousands of stamps,
// and every full conversion asks the C library about the time zone file.
double MsSinceEpochToDays(qint64 llMs);

// Half-to-even rounding of the whole-number conversions.
double RoundHalfEven(double d);

// Strict reading of a text as a number: optional blanks around, optional sign,
// digits with optional fraction and exponent, or &H / &O forms. False when the
// whole text is not such a number. &H texts of up to 8 digits give the 32-bit
// pattern (so &H8000000F is negative); &O likewise.
bool TryParseNumber(const QString& text, double& out);

// Conversions with the implicit-conversion rules; they throw clsError
// (13 type mismatch, 6 overflow) where a value cannot be converted.
QString CStr(const QVariant& v);
qint32 CLng(const QVariant& v);
qint16 CInt(const QVariant& v);
bool CBool(const QVariant& v);
double CDbl(const QVariant& v);
float CSng(const QVariant& v);
double CDate(const QVariant& v);

// Number text in the form a file stores it: point as decimal separator, no leading
// blank or plus, shortest digits.
QString NumberToText(double d);

} // namespace qv

Q_DECLARE_METATYPE(qv::VariantDate)
