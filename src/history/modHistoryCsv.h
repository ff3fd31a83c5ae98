#pragma once
// modHistoryCsv: the samples of some elements over a time range as CSV, for
// reports (quorvel-historian --export) and the trend window's export.
//   time,element,value
//   2026-12-15T18:30:00.123Z,12,21.5
// One row per sample, ordered by time (then element); times in UTC with
// milliseconds; numbers with up to 15 significant digits; Boolean as 1/0; text
// quoted where needed (RFC 4180). A text that a spreadsheet would run as a formula
// (starting with = + - @, a tab or a carriage return) gets a leading apostrophe.
// Reads the history in chunks, so memory stays bounded by the chunk size times
// the element count plus what the sink keeps.
#include "history/IHistory.h"
#include <QByteArray>
#include <functional>

namespace qv {

// Calls `sink` with pieces of the CSV text (the header first); returns the number
// of rows, or stops after `maxRows` rows (then `bCut` is set). History errors
// throw clsError 57 as the store does.
qint64 WriteHistoryCsv(IHistory& history, const QList<qint32>& elements, qint64 fromMs, qint64 toMs,
                       const std::function<void(const QByteArray&)>& sink, qint64 maxRows, bool* bCut = nullptr);

// One field as the CSV above writes it.
QByteArray CsvValue(const HistSample& s);

} // namespace qv
