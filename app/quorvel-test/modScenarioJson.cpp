/*
 * Finds the source line of every value in a JSON file whose root must be an object, so that faults
 * can name FILE:LINE. LoadJsonObjectFile reads the file within the size limit and lets
 * QJsonDocument parse it. Only after that does ScanLines walk the same bytes with a stack of
 * Frames, filling JsonSource::lines with the line of each key or array element and noting repeated
 * keys. Because parsing comes first, the scanner can assume the text is well formed. LineOf and
 * Fault later map a JSON path back to a line, falling back to enclosing paths.
 */
#include "modScenarioJson.h"
#include "platform/modSafeFile.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <algorithm>
#include <vector>

namespace qv {

namespace {

// One open object or array during the scan. strPath is its own JSON path, empty for the root, and
// keys collects the object's keys so that repeats can be spotted.
struct Frame {
    bool bObject = false;
    QString strPath;
    int lIndex = 0;          // arrays: next element
    bool bExpectKey = true;  // objects: a key comes next
    QString strKey;          // objects: the key whose value comes next
    QSet<QString> keys;
};

// Gives the path of the value that comes next in f: the object's path plus ".key", or plus
// "[lIndex]" for an array. The root object's keys therefore carry no leading dot.
QString Child(const Frame& f) {
    if (f.bObject) return f.strPath.isEmpty() ? f.strKey : f.strPath + QLatin1Char('.') + f.strKey;
    return f.strPath + QStringLiteral("[%1]").arg(f.lIndex);
}

// Walks text that the parser accepted, noting where each value stands.
void ScanLines(const QByteArray& text, JsonSource& src) {
    std::vector<Frame> stack;
    int line = 1;
    int keyLine = 1;
    // Records where a value starts and returns its path. In an object the key has already set the
    // line, so the first entry stays. In an array each element gets its own line and moves the
    // index on, so the third element of steps becomes steps[2].
    auto valueStarts = [&](int at) -> QString {
        if (stack.empty()) return QString();
        Frame& f = stack.back();
        const QString path = Child(f);
        if (f.bObject) {
            if (!src.lines.contains(path)) src.lines.insert(path, keyLine);
        } else {
            src.lines.insert(path, at);
            ++f.lIndex;
        }
        return path;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == ',' || c == ':') continue;
        if (c == '"') {
            QByteArray raw;
            ++i;
            while (i < n && text[i] != '"') {
                // A backslash takes the next byte with it, so an escaped quote does not end the
                // string.
                if (text[i] == '\\' && i + 1 < n) raw += text[i++];
                if (text[i] == '\n') ++line;
                raw += text[i++];
            }
            if (!stack.empty() && stack.back().bObject && stack.back().bExpectKey) {
                Frame& f = stack.back();
                // Decodes escapes by parsing the body as a one-element JSON array, so lines and
                // keys hold the key text as QJsonDocument sees it.
                const QString key = QJsonDocument::fromJson("[\"" + raw + "\"]").array().at(0).toString();
                f.strKey = key;
                f.bExpectKey = false;
                keyLine = line;
                // A repeated key is reported at its later occurrence, and its line replaces the
                // earlier one.
                if (f.keys.contains(key)) src.duplicates.append(Child(f));
                f.keys.insert(key);
                src.lines.insert(Child(f), line);
                continue;
            }
            valueStarts(line);
            // After a value inside an object, a key comes next again.
            if (!stack.empty() && stack.back().bObject) stack.back().bExpectKey = true;
            continue;
        }
        if (c == '{' || c == '[') {
            const QString path = valueStarts(line);
            if (!stack.empty() && stack.back().bObject) stack.back().bExpectKey = true;
            Frame f;
            f.bObject = c == '{';
            f.strPath = path;
            stack.push_back(f);
            continue;
        }
        if (c == '}' || c == ']') {
            if (!stack.empty()) stack.pop_back();
            continue;
        }
        // A number or a literal: runs to the next delimiter.
        valueStarts(line);
        if (!stack.empty() && stack.back().bObject) stack.back().bExpectKey = true;
        // Skips the rest of a number or a literal such as true, stopping before the delimiter so
        // the outer loop still sees it.
        auto ends = [](char x) { return x == ',' || x == ']' || x == '}' || x == ' ' || x == '\t' || x == '\r' || x == '\n'; };
        while (i + 1 < n && !ends(text[i + 1])) ++i;
    }
}

int LineOfOffset(const QByteArray& text, qsizetype offset) {
    // Turns a parse error offset into a line, counted from 1, by counting the newlines before it.
    return int(text.left(offset).count('\n')) + 1;
}

} // namespace

// Strips the last ".key" or "[i]" until a known path is found. For example, steps[3].click.x falls
// back to steps[3].click, then steps[3], then steps, then the empty path, which ends the loop and
// yields 1.
int JsonSource::LineOf(const QString& path) const {
    QString p = path;
    while (!p.isEmpty()) {
        const auto it = lines.constFind(p);
        if (it != lines.constEnd()) return it.value();
        const qsizetype dot = p.lastIndexOf(QLatin1Char('.')), bracket = p.lastIndexOf(QLatin1Char('['));
        p = p.left(std::max<qsizetype>(std::max(dot, bracket), 0));
    }
    return 1;
}

QString JsonSource::Fault(const QString& path, const QString& reason) const {
    // The empty path is printed as "(root)".
    return QStringLiteral("%1:%2: %3: %4").arg(strFile).arg(LineOf(path)).arg(path.isEmpty() ? QStringLiteral("(root)") : path, reason);
}

bool LoadJsonObjectFile(const QString& path, qint64 maxBytes, QJsonObject& root, JsonSource& source,
                        QStringList& faults) {
    // The source is reset first, so a failed load never keeps lines from an earlier file.
    source = JsonSource();
    source.strFile = path;
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(path, maxBytes, bytes, &why)) {
        faults.append(QStringLiteral("%1:1: (root): %2").arg(path, why));
        return false;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) {
        faults.append(QStringLiteral("%1:%2: (root): %3").arg(path).arg(LineOfOffset(bytes, err.offset)).arg(err.errorString()));
        return false;
    }
    if (!doc.isObject()) {
        faults.append(QStringLiteral("%1:1: (root): a scenario is a JSON object").arg(path));
        return false;
    }
    // Runs only after a successful parse, because ScanLines does not handle malformed text.
    ScanLines(bytes, source);
    for (const QString& d : source.duplicates) faults.append(source.Fault(d, QStringLiteral("key given twice")));
    root = doc.object();
    // Also false when faults already held entries before this call, since the whole list is
    // checked.
    return faults.isEmpty();
}

} // namespace qv
