/*
 * Walks a JSON text once with a recursive scanner, recording for each JSON path the line where its
 * value starts, or where its key stands for an object member, and listing the paths of keys
 * repeated within one object. Object and Array build child paths such as "a.b" and "a[0]" and
 * recurse through Value. LineOf falls back to enclosing paths, and LineOfOffset counts the
 * newlines before a byte offset.
 */
#include "bridge/modJsonLines.h"
#include <QSet>

namespace qv {

namespace {

class Scanner {
public:
    Scanner(const QByteArray& text, JsonLines& out) : m_text(text), m_out(out) {}

    void Run() {
        SkipBlanks();
        Value(QString());
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }

    void SkipBlanks() {
        while (!AtEnd()) {
            const char c = m_text[m_pos];
            // Lines are counted only here, between tokens, so every blank that separates tokens
            // must pass through SkipBlanks for the line numbers to stay right.
            if (c == '\n') ++m_line;
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
            ++m_pos;
        }
    }

    // A string's raw text; escapes are decoded only as far as keys need them
    // (\" and \\); other escapes stay as written, which is enough to tell keys apart.
    QString String() {
        QByteArray raw;
        ++m_pos; // opening quote
        while (!AtEnd() && m_text[m_pos] != '"') {
            if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size()) {
                const char e = m_text[m_pos + 1];
                if (e == '"' || e == '\\' || e == '/') raw += e;
                else raw += m_text.mid(m_pos, 2);
                m_pos += 2;
                continue;
            }
            raw += m_text[m_pos++];
        }
        ++m_pos; // closing quote
        return QString::fromUtf8(raw);
    }

    void Value(const QString& path) {
        // The first line recorded for a path wins here. For a member, Object has already stored
        // the key's line, so the line of its value is not used; for a repeated key, Object's
        // insert overwrites it with the later key's line.
        if (!m_out.lines.contains(path)) m_out.lines.insert(path, m_line);
        if (++m_depth > 200) return; // the parser refused deeper texts already
        switch (Peek()) {
        case '{': Object(path); break;
        case '[': Array(path); break;
        case '"': String(); break;
        // Numbers, true, false and null are skipped up to the next comma, closing bracket or
        // blank.
        default:
            while (!AtEnd() && !QByteArrayView(",]} \t\r\n").contains(m_text[m_pos])) ++m_pos;
        }
        --m_depth;
    }

    void Object(const QString& path) {
        ++m_pos;
        QSet<QString> seen;
        SkipBlanks();
        while (!AtEnd() && Peek() != '}') {
            if (Peek() != '"') return;
            const int keyLine = m_line;
            const QString key = String();
            const QString member = path.isEmpty() ? key : path + QLatin1Char('.') + key;
            // The full member path is listed, e.g. {"a":1,"a":2} at the root gives "a".
            if (seen.contains(key)) m_out.duplicates << member;
            seen.insert(key);
            m_out.lines.insert(member, keyLine);
            SkipBlanks();
            if (Peek() != ':') return;
            ++m_pos;
            SkipBlanks();
            Value(member);
            SkipBlanks();
            if (Peek() == ',') {
                ++m_pos;
                SkipBlanks();
            }
        }
        ++m_pos;
    }

    void Array(const QString& path) {
        ++m_pos;
        int index = 0;
        SkipBlanks();
        while (!AtEnd() && Peek() != ']') {
            Value(path + QLatin1Char('[') + QString::number(index++) + QLatin1Char(']'));
            SkipBlanks();
            if (Peek() == ',') {
                ++m_pos;
                SkipBlanks();
            } else if (Peek() != ']') {
                return;
            }
        }
        ++m_pos;
    }

    const QByteArray& m_text;
    JsonLines& m_out;
    qsizetype m_pos = 0;
    int m_line = 1;
    int m_depth = 0;
};

} // namespace

int JsonLines::LineOf(const QString& path) const {
    QString p = path;
    while (true) {
        const auto it = lines.constFind(p);
        if (it != lines.constEnd()) return it.value();
        if (p.isEmpty()) return 1;
        // Cuts the last ".member" or "[n]": "devices[0].tags[3].type" tries "devices[0].tags[3]",
        // then "devices[0].tags", "devices[0]", "devices" and finally "".
        const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('.')), p.lastIndexOf(QLatin1Char('[')));
        p = cut < 0 ? QString() : p.left(cut);
    }
}

JsonLines ScanJsonLines(const QByteArray& text) {
    JsonLines out;
    Scanner(text, out).Run();
    return out;
}

int LineOfOffset(const QByteArray& text, int offset) {
    const int end = std::clamp(offset, 0, static_cast<int>(text.size()));
    return 1 + static_cast<int>(std::count(text.constData(), text.constData() + end, '\n'));
}

} // namespace qv
