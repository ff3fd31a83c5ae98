#pragma once
// modJsonLines: where in a JSON text each value stands, so that a refused tag map
// can name the line a person has to look at, not only the JSON path. The JSON
// parser of Qt gives neither lines for values nor duplicate keys; this scanner
// walks the same text once and records both.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace qv {

struct JsonLines {
    // JSON path ("devices[0].tags[3].type", "" for the root) -> line (from 1) where
    // the value starts; for object members the line of the member's key.
    QHash<QString, int> lines;
    // Paths of members whose key occurs twice in one object (the later one).
    QStringList duplicates;

    // The line of `path`, else of the nearest enclosing path that has one, else 1.
    int LineOf(const QString& path) const;
};

// `text` must already be known to be valid JSON; on broken text the result is
// whatever could be scanned before the fault.
JsonLines ScanJsonLines(const QByteArray& text);

// Line (from 1) of a byte offset, for the parser's own error position.
int LineOfOffset(const QByteArray& text, int offset);

} // namespace qv
