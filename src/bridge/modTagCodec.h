#pragma once
// modTagCodec: how a tag's value looks on the device side (Modbus registers and
// bits, MQTT payloads) and in the store (a Variant), both ways. Pure functions:
// the links call them on their own threads.
//
// Store values: bool -> Boolean; int16, uint16, int32 -> Long; uint32, float32,
// float64 and every scaled number -> Double; string -> String. Store = device
// value * scale + offset; writing goes back, whole-number types rounding half to
// even and refusing values that do not fit rather than wrapping them.
#include "bridge/clsTagMap.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

namespace qv {

// `words` holds t.Count() registers as the device sent them.
QVariant DecodeRegisters(const TagConfig& t, const quint16* words);
// False with `error` set when the value cannot be written as the tag's type.
bool EncodeRegisters(const TagConfig& t, const QVariant& value, QVector<quint16>& words, QString& error);
bool EncodeBit(const QVariant& value, bool& bit, QString& error);

bool DecodePayload(const TagConfig& t, const QByteArray& payload, QVariant& value, QString& error);
bool EncodePayload(const TagConfig& t, const QVariant& value, QByteArray& payload, QString& error);

} // namespace qv
