/*
 * Loads a hand-written JSON map for readers that validate it key by key. Load reads a regular file
 * within a size limit and hands the bytes to Parse. Parse keeps the document and has Scan record
 * the line of each value by path, along with any repeated keys. Readers then call Keys, Int, Text,
 * Real, Bool and Choice, which return a value or a default and record faults through Fail instead
 * of throwing. Summary returns the faults sorted by line.
 */
#include "alarms/clsInterimJsonMap.h"
#include "platform/modSafeFile.h"
#include <QJsonArray>
#include <QJsonParseError>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace qv::interim {

bool clsJsonMap::Load(qint64 maxBytes) {
    QByteArray text;
    QString error;
    if (!ReadRegularFile(m_strFileName, maxBytes, text, &error)) {
        m_faults.append({0, m_strFileName + QStringLiteral(": ") + error});
        return false;
    }
    return Parse(text);
}

bool clsJsonMap::Parse(const QByteArray& text) {
    QJsonParseError pe;
    m_doc = QJsonDocument::fromJson(text, &pe);
    if (pe.error != QJsonParseError::NoError) {
        const qsizetype end = std::clamp<qsizetype>(pe.offset, 0, text.size());
        const int line = 1 + int(std::count(text.constData(), text.constData() + end, '\n'));
        m_faults.append({line, QStringLiteral("%1:%2: not valid JSON: %3").arg(m_strFileName).arg(line).arg(pe.errorString())});
        // The document is reset, so a reader sees a non-object root.
        m_doc = QJsonDocument();
        return false;
    }
    Scan(text);
    return true;
}

// One pass over text known to be JSON: the line of every value, by path, and
// members whose key occurs twice in their object.
void clsJsonMap::Scan(const QByteArray& text) {
    // Each open object or array gets a frame holding its path; arrays count their position in
    // index, and objects collect keys already seen in keys.
    struct Frame { QString path; bool object; int index; QSet<QString> keys; };
    QList<Frame> stack;
    const char* s = text.constData();
    const qsizetype n = text.size();
    int line = 1;
    QString pendingKey;
    bool haveKey = false;
    int keyLine = 1;
    // A value inside an object is named by its pending key; a value inside an array is named by
    // its index.
    auto valuePath = [&]() -> QString {
        if (stack.isEmpty()) return QString();
        Frame& f = stack.last();
        if (f.object) return Join(f.path, pendingKey);
        return Index(f.path, f.index);
    };
    auto startValue = [&](int at) {
        const QString p = valuePath();
        // The first line recorded for a path wins. A value inside an object takes its key's line,
        // so a value written on the line after its key is reported at the key.
        if (!m_lines.contains(p)) m_lines.insert(p, stack.isEmpty() || !stack.last().object ? at : keyLine);
        haveKey = false;
        return p;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char c = s[i];
        if (c == '\n') { ++line; continue; }
        if (c == ' ' || c == '\t' || c == '\r' || c == ':') continue;
        if (c == ',') {
            // Only commas inside arrays move the index; inside objects each new key names the next
            // value.
            if (!stack.isEmpty() && !stack.last().object) ++stack.last().index;
            continue;
        }
        if (c == '{' || c == '[') {
            const QString p = startValue(line);
            stack.append({p, c == '{', 0, {}});
            continue;
        }
        if (c == '}' || c == ']') {
            // The text is already known to be valid JSON, so each close has a matching frame.
            stack.removeLast();
            continue;
        }
        if (c == '"') {
            const qsizetype start = ++i;
            while (i < n && s[i] != '"') i += s[i] == '\\' ? 2 : 1;
            if (!stack.isEmpty() && stack.last().object && !haveKey) {
                // The raw key bytes are decoded by wrapping them in a one-element JSON array, so
                // escaped keys come out the same as the keys QJsonObject holds.
                pendingKey = QJsonDocument::fromJson("[\"" + QByteArray(s + start, i - start) + "\"]").array().at(0).toString();
                haveKey = true;
                keyLine = line;
                // A repeated key overwrites the path's line with the later occurrence, so faults
                // on that key point at the repeat.
                if (stack.last().keys.contains(pendingKey)) {
                    m_lines.insert(Join(stack.last().path, pendingKey), line);
                    m_faults.append({line, QStringLiteral("%1:%2: %3: the key appears twice").arg(m_strFileName).arg(line).arg(Join(stack.last().path, pendingKey))});
                }
                stack.last().keys.insert(pendingKey);
                continue;
            }
            startValue(line);
            continue;
        }
        // number, true, false, null
        startValue(line);
        while (i + 1 < n && !QByteArray(",]} \t\r\n").contains(s[i + 1])) ++i;
    }
}

// Falls back to the nearest enclosing path with a known line, cutting at the last dot or bracket,
// and returns 1 if even the root is unknown. Example: "a.b[3].c" is tried as "a.b[3]", then "a.b",
// then "a", then the root.
int clsJsonMap::LineOf(const QString& path) const {
    QString p = path;
    while (true) {
        const auto it = m_lines.constFind(p);
        if (it != m_lines.constEnd()) return *it;
        if (p.isEmpty()) return 1;
        const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
        const qsizetype bracket = p.lastIndexOf(QLatin1Char('['));
        p = p.left(std::max<qsizetype>(0, std::max(dot, bracket)));
    }
}

// The path part is left out for the root. The reason is cut to 1000 characters.
void clsJsonMap::Fail(const QString& path, const QString& reason) {
    const int line = LineOf(path);
    m_faults.append({line, m_strFileName + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") +
                               (path.isEmpty() ? QString() : path + QStringLiteral(": ")) + reason.left(1000)});
}

// The stable sort keeps faults on the same line in the order they were recorded. After shown lines
// a count line follows. Example: with shown 20 and 25 faults, the output is 20 faults and then "5
// more faults not shown".
QStringList clsJsonMap::Summary(int shown) const {
    QList<QPair<int, QString>> sorted = m_faults;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList out;
    for (const auto& f : sorted) {
        if (out.size() == shown) {
            out << QStringLiteral("%1: %2 more faults not shown").arg(m_strFileName).arg(sorted.size() - shown);
            break;
        }
        out << f.second;
    }
    return out;
}

// Each unknown key is a separate fault listing the keys allowed here; the key itself is cut to 100
// characters.
void clsJsonMap::Keys(const QJsonObject& o, const QString& path, const QStringList& allowed) {
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!allowed.contains(it.key()))
            Fail(Join(path, it.key()), QStringLiteral("unknown key \"%1\" (known here: %2)")
                                           .arg(it.key().left(100), allowed.join(QStringLiteral(", "))));
}

// A missing key is a fault only when there is no default. On any failure the result is the
// default, or lo when there is none, so callers can always dereference it. Example: for 10 to
// 10000, both 2.5 and 20000 fail.
std::optional<qint64> clsJsonMap::Int(const QJsonObject& o, const QString& path, const QString& key, qint64 lo,
                                      qint64 hi, std::optional<qint64> def) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) {
        if (!def) Fail(path, QStringLiteral("\"%1\" is missing").arg(key));
        return def ? def : std::optional<qint64>(lo);
    }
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
    // An empty text counts as bad, the same as a non-text.
    if (!v.isString() || v.toString().isEmpty()) {
        Fail(Join(path, key), QStringLiteral("\"%1\" must be a non-empty text").arg(key));
        return def;
    }
    return v.toString();
}

double clsJsonMap::Real(const QJsonObject& o, const QString& path, const QString& key, double def) {
    const QJsonValue v = o.value(key);
    if (v.isUndefined()) return def;
    // Only finite numbers are accepted. A missing key is never a fault here, because Real has no
    // required mode.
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
        if (def < 0) Fail(path, QStringLiteral("\"%1\" is missing (%2)").arg(key, names.join(QStringLiteral(", "))));
        return def < 0 ? 0 : def;
    }
    const int i = v.isString() ? int(names.indexOf(v.toString())) : -1;
    if (i < 0) {
        const QString shown =
            v.isString() ? QLatin1Char('"') + v.toString().left(100) + QLatin1Char('"') : QStringLiteral("this value");
        Fail(Join(path, key), QStringLiteral("%1 is not a known %2 (%3)").arg(shown, key, names.join(QStringLiteral(", "))));
        return def < 0 ? 0 : def;
    }
    return i;
}

} // namespace qv::interim
