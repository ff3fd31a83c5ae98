/*
 * Loads a hand-written JSON map, keeps Qt's parsed document for the program's reader, and records
 * each fault with the file and line it sits on. After Qt accepts the text, Scan walks the same
 * bytes again to build m_nodes, a flat table of every value in document order with its line,
 * subtree size, parent and key offset. Child and Element index a container's members from that
 * table on first use; LineOf follows a path down through them and PathOf climbs back up. The
 * checked getters report through Fail, and Faults and Summary sort what was kept.
 */
#include "service/clsJsonMap.h"
#include "platform/modSafeFile.h"
#include <QJsonArray>
#include <QJsonParseError>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace qv {

namespace {
constexpr int kMaxFaultChars = 1000;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

clsJsonMap::clsJsonMap(const QString& fileName) : m_strFileName(fileName) {}

bool clsJsonMap::Load(qint64 maxBytes) {
    QByteArray text;
    QString error;
    // The reader's error already names the file, so the name is cut out of it and the fault is
    // recorded with line key 0, which sorts before every fault of the content.
    if (!ReadRegularFile(m_strFileName, maxBytes, text, &error)) {
        // The reason names the file already; the fault begins with it instead.
        QString reason = error.replace(m_strFileName, QString()).simplified().replace(QStringLiteral(" :"), QStringLiteral(":"));
        // With the default limit this reads "... too large (a map holds at most 67108864 bytes)",
        // since 64 << 20 is 67108864.
        if (reason.endsWith(QLatin1String("too large")))
            reason += QStringLiteral(" (a map holds at most %1 bytes)").arg(maxBytes);
        FailAt(0, m_strFileName + QStringLiteral(": ") + reason);
        return false;
    }
    return Parse(text);
}

bool clsJsonMap::Parse(const QByteArray& text) {
    // Every table from an earlier parse is cleared, because node numbers and key offsets refer to
    // the text being replaced; faults and their count are not cleared, so they add up across
    // calls.
    m_text = text;
    m_nodes.clear();
    m_duplicates.clear();
    m_arrayIndex.clear();
    m_objectIndex.clear();
    QJsonParseError pe;
    m_doc = QJsonDocument::fromJson(m_text, &pe);
    if (pe.error != QJsonParseError::NoError) {
        const qsizetype end = std::clamp<qsizetype>(pe.offset, 0, m_text.size());
        const int line = 1 + int(std::count(m_text.constData(), m_text.constData() + end, '\n'));
        FailAt(line, QStringLiteral("%1:%2: not valid JSON: %3").arg(m_strFileName).arg(line).arg(pe.errorString()));
        // Scan does not run, so m_nodes stays empty and LineOf answers 1 for any path.
        m_doc = QJsonDocument();
        return false;
    }
    Scan(m_text);
    // Each duplicate becomes a fault at its own path until the kept list is full; after that the
    // rest are only counted.
    for (qint32 d : m_duplicates) {
        if (m_faults.size() >= kMaxKeptFaults) {
            m_llFaults += m_duplicates.size() - (&d - m_duplicates.constData());
            break;
        }
        Fail(PathOf(d), QStringLiteral("the key appears twice"));
    }
    return true;
}

// One pass over text already known to be JSON, without recursion (nesting depth
// costs one small frame) and without copying keys (the keys of open objects are
// views into the text, for spotting duplicates).
void clsJsonMap::Scan(const QByteArray& text) {
    // One frame per open container; its key set is dropped with the frame, so keys are compared
    // only within one object.
    struct Frame {
        qint32 lNode;
        bool bObject;
        QSet<QByteArray> keys;
    };
    const char* s = text.constData();
    const qsizetype n = text.size();
    qsizetype pos = 0;
    int line = 1;
    auto skipBlanks = [&] {
        while (pos < n && IsBlank(s[pos])) {
            if (s[pos] == '\n') ++line;
            ++pos;
        }
    };
    // A backslash skips two bytes so that an escaped quote does not end the string.
    auto skipString = [&] { // at the opening quote; after it, past the closing one
        ++pos;
        while (pos < n && s[pos] != '"') pos += s[pos] == '\\' ? 2 : 1;
        ++pos;
    };
    QVector<Frame> stack;
    // Appends one node (members get their key's line) and moves pos past the value: a brace or
    // bracket pushes a frame and leaves the members to the main loop, a string is skipped to its
    // closing quote, and any other literal runs to the next blank, comma or closer.
    auto value = [&](qint32 parent, qint32 key, int keyLine) {
        const qint32 node = qint32(m_nodes.size());
        m_nodes.append({keyLine, 1, parent, key});
        if (pos >= n) return;
        const char c = s[pos];
        if (c == '{' || c == '[') {
            ++pos;
            stack.append({node, c == '{', {}});
        } else if (c == '"') {
            skipString();
        } else {
            while (pos < n && !IsBlank(s[pos]) && s[pos] != ',' && s[pos] != ']' && s[pos] != '}') ++pos;
        }
    };
    skipBlanks();
    value(-1, -1, line);
    while (!stack.isEmpty() && pos < n) {
        skipBlanks();
        if (pos >= n) break;
        const char c = s[pos];
        Frame& top = stack.last();
        if (c == '}' || c == ']') {
            ++pos;
            // For {"a":[1,2],"b":3} the array is node 1 and closes when four nodes exist, so its
            // size is 3; the root closes at five nodes, size 5.
            m_nodes[top.lNode].lSize = qint32(m_nodes.size()) - top.lNode;
            stack.removeLast();
            continue;
        }
        if (c == ',') {
            ++pos;
            continue;
        }
        if (!top.bObject) {
            value(top.lNode, -1, line);
            continue;
        }
        if (c != '"') break; // not JSON after all
        // The key's offset is that of its opening quote; the node keeps only this, and KeyAt
        // decodes the key when it is needed.
        const qint32 keyAt = qint32(pos);
        const int keyLine = line;
        skipString();
        const QByteArray raw = QByteArray::fromRawData(s + keyAt + 1, std::max<qsizetype>(0, pos - keyAt - 2));
        const bool again = top.keys.contains(raw);
        if (!again) top.keys.insert(raw);
        skipBlanks();
        if (pos >= n || s[pos] != ':') break;
        ++pos;
        skipBlanks();
        // The member about to be appended gets node number m_nodes.size(), so that is the number
        // recorded.
        if (again) m_duplicates.append(qint32(m_nodes.size()));
        value(top.lNode, keyAt, keyLine);
    }
    // Containers left open by broken text end with the text.
    for (const Frame& f : stack) m_nodes[f.lNode].lSize = qint32(m_nodes.size()) - f.lNode;
}

QString clsJsonMap::KeyAt(qint32 offset) const {
    if (offset < 0 || offset >= m_text.size()) return QString();
    // The key as one JSON string: the parser decodes its escapes.
    qsizetype end = offset + 1;
    while (end < m_text.size() && m_text[end] != '"') end += m_text[end] == '\\' ? 2 : 1;
    const QByteArray raw = m_text.mid(offset, end + 1 - offset);
    if (!raw.contains('\\')) return QString::fromUtf8(raw.constData() + 1, raw.size() - 2);
    const QJsonDocument d = QJsonDocument::fromJson('[' + raw + ']');
    return d.array().at(0).toString();
}

qint32 clsJsonMap::Child(qint32 node, const QString& key) const {
    auto it = m_objectIndex.find(node);
    if (it == m_objectIndex.end()) {
        QHash<QString, qint32> index;
        const qint32 end = node + m_nodes[node].lSize;
        // Adding each child's subtree size jumps over its descendants, so only direct children are
        // visited: in the example above c goes 1, then 4, then stops at 5.
        for (qint32 c = node + 1; c < end; c += std::max<qint32>(1, m_nodes[c].lSize))
            if (m_nodes[c].lKey >= 0) index.insert(KeyAt(m_nodes[c].lKey), c);
        it = m_objectIndex.insert(node, index);
    }
    return it.value().value(key, -1);
}

qint32 clsJsonMap::Element(qint32 node, qint32 index) const {
    auto it = m_arrayIndex.find(node);
    if (it == m_arrayIndex.end()) {
        QVector<qint32> elements;
        const qint32 end = node + m_nodes[node].lSize;
        for (qint32 c = node + 1; c < end; c += std::max<qint32>(1, m_nodes[c].lSize))
            if (m_nodes[c].lKey < 0) elements.append(c);
        it = m_arrayIndex.insert(node, elements);
    }
    return index >= 0 && index < it.value().size() ? it.value()[index] : -1;
}

// Climbs parents up to the root: members give their decoded key, elements their position in the
// parent's sorted element list, so node 3 of the example gives "a[1]".
QString clsJsonMap::PathOf(qint32 node) const {
    QStringList parts;
    while (node > 0) {
        const Node& x = m_nodes[node];
        if (x.lKey >= 0) {
            parts.prepend(KeyAt(x.lKey));
        } else {
            Element(x.lParent, 0); // builds the parent's index
            const QVector<qint32>& el = m_arrayIndex[x.lParent];
            const auto at = std::lower_bound(el.begin(), el.end(), node);
            parts.prepend(QStringLiteral("[%1]").arg(at - el.begin()));
        }
        node = x.lParent;
    }
    QString path;
    for (const QString& p : parts) path += (path.isEmpty() || p.startsWith(QLatin1Char('['))) ? p : QLatin1Char('.') + p;
    return path;
}

// A bracket step goes through Element and a name runs to the next dot or bracket through Child; an
// unclosed bracket, a bad index or a missing member stops the walk at the node reached so far.
int clsJsonMap::LineOf(const QString& path) const {
    if (m_nodes.isEmpty()) return 1;
    qint32 node = 0;
    qsizetype i = 0;
    const qsizetype n = path.size();
    while (i < n) {
        qint32 next = -1;
        if (path[i] == QLatin1Char('[')) {
            const qsizetype close = path.indexOf(QLatin1Char(']'), i);
            if (close < 0) break;
            bool ok = false;
            const int index = path.mid(i + 1, close - i - 1).toInt(&ok);
            if (ok) next = Element(node, index);
            i = close + 1;
        } else {
            if (path[i] == QLatin1Char('.')) ++i;
            qsizetype end = i;
            while (end < n && path[end] != QLatin1Char('.') && path[end] != QLatin1Char('[')) ++end;
            next = Child(node, path.mid(i, end - i));
            i = end;
        }
        if (next < 0) break;
        node = next;
    }
    return m_nodes[node].lLine;
}

QString clsJsonMap::Shown(const QString& text) {
    return text.size() <= kMaxFaultChars ? text : text.left(kMaxFaultChars) + QStringLiteral("...");
}

void clsJsonMap::Fail(const QString& path, const QString& reason) {
    ++m_llFaults;
    if (m_faults.size() >= kMaxKeptFaults) return;
    const int line = LineOf(path);
    m_faults.append({line, Shown(m_strFileName + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") +
                                 (path.isEmpty() ? QString() : path + QStringLiteral(": ")) + reason)});
}

void clsJsonMap::FailAt(int line, const QString& text) {
    ++m_llFaults;
    if (m_faults.size() < kMaxKeptFaults) m_faults.append({line, Shown(text)});
}

QStringList clsJsonMap::Faults() const {
    QList<QPair<int, QString>> sorted = m_faults;
    // The stable sort keeps faults of one line in the order found; file-level faults, recorded
    // with line key 0, come first.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& f : sorted) out << f.second;
    return out;
}

QStringList clsJsonMap::Summary(int shown) const {
    QStringList out = Faults().mid(0, shown);
    // m_llFaults also counts faults that were never kept, so with 1,200 faults and shown 50 the
    // last line says 1150 more.
    if (m_llFaults > out.size())
        out << QStringLiteral("%1: %2 more faults not shown").arg(m_strFileName).arg(m_llFaults - out.size());
    return out;
}

void clsJsonMap::Keys(const QJsonObject& o, const QString& path, const QStringList& allowed) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!allowed.contains(it.key()))
            Fail(Join(path, it.key()), QStringLiteral("unknown key \"%1\" (known here: %2)")
                                           .arg(it.key().left(100), allowed.join(QStringLiteral(", "))));
}

std::optional<qint64> clsJsonMap::Int(const QJsonObject& o, const QString& path, const QString& key, qint64 lo,
                                      qint64 hi, std::optional<qint64> def) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) {
        if (!def) Fail(path, QStringLiteral("\"%1\" is missing").arg(key));
        return def ? def : std::optional<qint64>(lo);
    }
    // NaN as the fallback makes a non-number fail the checks, since NaN equals nothing; for lo 1
    // and hi 10, the value 2.5 fails because its floor is 2, and 11 fails the range.
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || d != std::floor(d) || d < double(lo) || d > double(hi)) {
        Fail(Join(path, key), QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(key).arg(lo).arg(hi));
        return def ? def : std::optional<qint64>(lo);
    }
    return static_cast<qint64>(d);
}

QString clsJsonMap::Text(const QJsonObject& o, const QString& path, const QString& key, bool required,
                         const QString& def) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) {
        if (required) Fail(path, QStringLiteral("\"%1\" is missing").arg(key));
        return def;
    }
    if (!v.isString() || v.toString().isEmpty()) {
        Fail(Join(path, key), QStringLiteral("\"%1\" must be a non-empty text").arg(key));
        return def;
    }
    return v.toString();
}

double clsJsonMap::Real(const QJsonObject& o, const QString& path, const QString& key, double def) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) return def;
    if (!v.isDouble() || !std::isfinite(v.toDouble())) {
        Fail(Join(path, key), QStringLiteral("\"%1\" must be a number").arg(key));
        return def;
    }
    return v.toDouble();
}

bool clsJsonMap::Bool(const QJsonObject& o, const QString& path, const QString& key, bool def) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) return def;
    if (!v.isBool()) {
        Fail(Join(path, key), QStringLiteral("\"%1\" must be true or false").arg(key));
        return def;
    }
    return v.toBool();
}

int clsJsonMap::Choice(const QJsonObject& o, const QString& path, const QString& key, const QStringList& names,
                       int def) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) {
        // A negative def makes the key required; on any fault the result is def, or 0 when
        // required, so the caller always gets a position within names.
        if (def < 0) Fail(path, QStringLiteral("\"%1\" is missing (%2)").arg(key, names.join(QStringLiteral(", "))));
        return def < 0 ? 0 : def;
    }
    // Only a string can match, and it must equal an entry exactly: with names {"ro","rw"}, "rw"
    // gives 1.
    const int i = v.isString() ? int(names.indexOf(v.toString())) : -1;
    if (i < 0) {
        const QString shown =
            v.isString() ? QLatin1Char('"') + v.toString().left(100) + QLatin1Char('"') : QStringLiteral("this value");
        Fail(Join(path, key), QStringLiteral("%1 is not a known %2 (%3)").arg(shown, key, names.join(QStringLiteral(", "))));
        return def < 0 ? 0 : def;
    }
    return i;
}

} // namespace qv
