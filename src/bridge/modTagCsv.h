#pragma once
// modTagCsv: the tags of a map as a CSV table, both ways, for the spreadsheets
// engineers keep their tag lists in. Devices stay in the JSON map (their settings
// do not fit one row per tag); the table holds one row per tag, named by its
// device:
//
//   device,element,direction,table,address,unit,type,length,word_order,byte_order,
//   scale,offset,topic,payload,field,qos,retain,comment
//
// Empty cells are left out (the map's defaults apply). Import replaces the tags
// of every device named in the table and keeps the rest of the map; the result is
// checked by the tag map reader like any map, and its faults name the table's
// lines. CSV as RFC 4180 has it: commas, double quotes around cells that hold
// them, "" for a quote, line breaks inside quotes; a header row first; UTF-8.
//
// Pure functions, any thread.
#include "bridge/clsTagMap.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qv {

// The table of an accepted map.
QByteArray ExportTagCsv(const clsTagMap& map);

// The map text `mapText` (from `mapName`) with the tags of the table `csv` (from
// `csvName`). False with `faults` ("FILE:LINE: ...", at most fifty and a count)
// when the table or the resulting map is refused; then `out` is empty.
bool ImportTagCsv(const QByteArray& csv, const QString& csvName, const QByteArray& mapText, const QString& mapName,
                  QByteArray& out, QStringList& faults);

} // namespace qv
