#pragma once
// clsJsonMap: the one loader of the hand-written JSON maps that Quorvel's
// long-running programs read (the bridge's tag map, and the maps of the programs
// that follow it). A map is accepted whole or refused whole; this class reads the
// file, parses it, knows the line of every value and collects the faults that the
// program's own reader finds while it walks the document:
//
//   - the file: regular files only (a FIFO, a device or a folder is refused
//     without blocking on it), at most `maxBytes`, a limit held while reading;
//   - faults read "FILE:LINE: json.path: reason", sorted by line; keys that occur
//     twice in one object are faults of their own;
//   - the checked getters (Int, Text, Real, Bool, Choice, Keys) each add one fault
//     when a value is missing, of the wrong kind or out of range, and return the
//     default, so one run shows every fault of a map;
//   - the fault list is capped: the first kMaxKeptFaults are kept (and line
//     lookups stop after them), the rest only counted; Summary() gives the lines a
//     program prints (the first `shown` and a count of the others).
//
// Memory: beside the parsed document, the line table holds 16 bytes per JSON
// value (a value takes at least 2 bytes of text, so at most 8 times the file's
// size), and containers whose members are looked up by path get an index of their
// members (at most about as much again): about 16 times the file's size at most,
// whatever the nesting or the length of keys. A fault's text is cut at 1,000
// characters, so a hostile key cannot make the fault list large.
//
// Not thread-safe; one map is read on one thread. Paths: "devices[3].tags[0].type",
// "" for the root; keys holding "." or "[" are found as far as the path allows.
#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace qv {

class clsJsonMap {
public:
    static constexpr qint64 kDefaultMaxBytes = 64 << 20;
    static constexpr int kMaxKeptFaults = 1000;

    // `fileName` is the name faults begin with.
    explicit clsJsonMap(const QString& fileName = QString());

    // Reads and parses the file; false (with the fault recorded) when it cannot be
    // read, is not a regular file, is larger than `maxBytes` or is not JSON.
    bool Load(qint64 maxBytes = kDefaultMaxBytes);
    // The same for text at hand; `fileName` of the constructor still names it.
    bool Parse(const QByteArray& text);

    const QString& FileName() const { return m_strFileName; }
    const QJsonDocument& Document() const { return m_doc; }

    // Line (from 1) where the value at `path` starts (for members: their key's
    // line); for a path that does not exist, the line of its nearest ancestor.
    int LineOf(const QString& path) const;
    static QString Join(const QString& path, const QString& key) {
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    }
    static QString Index(const QString& path, int i) { return path + QStringLiteral("[%1]").arg(i); }

    // Adds the fault "FILE:LINE: path: reason" ("FILE:LINE: reason" for the root).
    void Fail(const QString& path, const QString& reason);
    // Adds a fault at a known line, as it stands.
    void FailAt(int line, const QString& text);

    bool Ok() const { return m_llFaults == 0; }
    qint64 FaultCount() const { return m_llFaults; }
    // The kept faults, sorted by line (the order found among equal lines).
    QStringList Faults() const;
    // The first `shown` faults and, when there are more, a last line counting them.
    QStringList Summary(int shown = 50) const;

    // Checked getters of members of `o` (at `path`), as described above.
    // Keys: every key of `o` is one of `allowed`.
    void Keys(const QJsonObject& o, const QString& path, const QStringList& allowed);
    // A whole number within [lo, hi]; `def` when absent (nullopt: required, and
    // then `lo` comes back after the fault).
    std::optional<qint64> Int(const QJsonObject& o, const QString& path, const QString& key, qint64 lo, qint64 hi,
                              std::optional<qint64> def);
    // A non-empty text; `def` when absent (`required`: a fault too).
    QString Text(const QJsonObject& o, const QString& path, const QString& key, bool required,
                 const QString& def = QString());
    // A finite number.
    double Real(const QJsonObject& o, const QString& path, const QString& key, double def);
    bool Bool(const QJsonObject& o, const QString& path, const QString& key, bool def);
    // One of `names`: its position; `def` when absent (-1: required, 0 after the fault).
    int Choice(const QJsonObject& o, const QString& path, const QString& key, const QStringList& names, int def);

private:
    struct Node {
        qint32 lLine = 1;
        qint32 lSize = 1;     // nodes in its subtree, itself included
        qint32 lParent = -1;
        qint32 lKey = -1;     // member: offset of its key's opening quote; element: -1
    };

    void Scan(const QByteArray& text);
    QString KeyAt(qint32 offset) const;
    qint32 Child(qint32 node, const QString& key) const;
    qint32 Element(qint32 node, qint32 index) const;
    QString PathOf(qint32 node) const;
    static QString Shown(const QString& text);

    QString m_strFileName;
    QByteArray m_text;
    QJsonDocument m_doc;
    QVector<Node> m_nodes;                          // in document order; 0 is the root
    QVector<qint32> m_duplicates;                   // members whose key occurred before in their object
    mutable QHash<qint32, QVector<qint32>> m_arrayIndex;            // array node -> its elements
    mutable QHash<qint32, QHash<QString, qint32>> m_objectIndex;    // object node -> key -> last member
    QList<QPair<int, QString>> m_faults;
    qint64 m_llFaults = 0;
};

} // namespace qv
