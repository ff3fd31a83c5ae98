#pragma once
// modScenarioJson: a hand-written JSON file read the way every Quorvel map is read —
// regular files only, a size limit held while reading, the whole text parsed before
// anything is used, and each value's line known so that a fault can be reported as
// "FILE:LINE: json.path: reason". Kept in this one place so that the scenario reader
// can move to the shared map loader without touching the rules it checks.
//
// Plain functions, any thread; nothing is kept between calls.
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace qv {

struct JsonSource {
    QString strFile;
    QHash<QString, int> lines;  // JSON path ("steps[2].click") -> line of its key or value
    QStringList duplicates;     // paths of keys given twice in one object (the later one)
    // The line of path, else of the nearest enclosing path that has one, else 1.
    int LineOf(const QString& path) const;
    // "FILE:LINE: path: reason"
    QString Fault(const QString& path, const QString& reason) const;
};

// Reads and parses the file; False with faults (already in the form above) for a
// file that cannot be read, is too large, is no JSON or whose root is no object.
bool LoadJsonObjectFile(const QString& path, qint64 maxBytes, QJsonObject& root, JsonSource& source,
                        QStringList& faults);

} // namespace qv
