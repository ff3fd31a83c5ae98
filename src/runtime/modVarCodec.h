#pragma once
// modVarCodec: how a Variant is kept in a store row or hash as the pair
// (type name, value), readable and writable by hand with sqlite3 or redis-cli.
// docs/variables.md describes the format for people; this is the one place that
// implements it. The stores only move the raw value between the codec and their
// medium.
//
// Raw values are: invalid QVariant (no value / SQL NULL), qint64, double, QString
// or QByteArray. Decoding is lenient about the medium (a number may arrive as text),
// strict about content: a value that does not fit its type throws clsError 13.
#include <QString>
#include <QVariant>

namespace qv {

struct EncodedVar {
    QString strType;  // canonical type name: empty null bool byte short int single double text date strings array bytes
    QVariant varRaw;  // invalid, qint64, double, QString or QByteArray
};

// Throws clsError 13 for values a variable cannot hold (object references).
EncodedVar EncodeVarValue(const QVariant& value);
// `index` only names the element in error texts. An empty type name infers the
// type from the raw value (integer, real, text, bytes, nothing).
QVariant DecodeVarValue(const QString& type, const QVariant& raw, qint32 index);

// Raw value as bytes for media that hold only bytes (Redis).
QByteArray RawVarToBytes(const QVariant& raw);

// Array values in the JSON form of the "array" and "strings" types.
QString VarArrayToJson(const QVariant& array);
// Throws clsError 13 when the text is not a JSON array of storable values.
QVariant JsonToVarArray(const QString& json, bool asStrings);

// Dates as text "yyyy-MM-ddTHH:mm:ss.zzz" (local wall-clock time, no zone), the
// same clock the Date type counts in; exact to the millisecond.
QString VarDateToText(double days);
bool TextToVarDate(const QString& text, double& days);

} // namespace qv
