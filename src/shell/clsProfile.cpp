/*
 * Reads and writes the program's INI settings file while keeping every untouched byte. Each line
 * is parsed into an IniLine that keeps its raw bytes and line ending, and IniFile loads, searches,
 * inserts into and saves those lines. Each public clsProfile call loads a document, changes it and
 * saves it back. Load and Save go to the disk, unless a group opened by BeginUpdate is pending:
 * then they copy from and into m_pPending, and only the outermost EndUpdate, a Flush or the
 * destructor writes the file.
 */
#include "shell/clsProfile.h"
#include "platform/modSafeFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <limits>

namespace qv {

// Always this fixed file name, whatever the executable is called; the constructor's path follows
// the executable's base name instead.
QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorvel/Quorvel.ini");
}

namespace {
enum class LineKind { Other, Blank, Comment, Section, Key };

// One line of the file as read. Untouched lines are written back from raw/eol as
// they came, so bytes that are not UTF-8 survive a rewrite.
struct IniLine {
    QByteArray raw;            // without its line ending
    QByteArray eol;            // "\n", "\r\n", or empty for a last line without one
    LineKind kind = LineKind::Other;
    QString name;              // section or key name, trimmed
    qsizetype valueStart = 0;  // key lines: where the value begins in raw
};

// Lines are sorted in this order: blank, comment, section, key, then Other. So "[a=b" counts as a
// section and "=x", whose key is empty, stays Other. A section line without "]" takes the rest of
// the line as its name.
IniLine ParseLine(QByteArray raw, QByteArray eol) {
    IniLine line;
    line.raw = std::move(raw);
    line.eol = std::move(eol);
    const QString text = QString::fromUtf8(line.raw);
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        line.kind = LineKind::Blank;
    } else if (trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'))) {
        line.kind = LineKind::Comment;
    } else if (trimmed.startsWith(QLatin1Char('['))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char(']'));
        line.kind = LineKind::Section;
        line.name = (close < 0 ? trimmed.mid(1) : trimmed.mid(1, close - 1)).trimmed();
    } else {
        // The "=" is searched for in the raw bytes so that valueStart indexes raw directly. For "
        // Width =  640", eq is 8, valueStart skips two blanks to 11, and the name is "Width".
        const qsizetype eq = line.raw.indexOf('=');
        if (eq >= 0) {
            const QString key = QString::fromUtf8(line.raw.left(eq)).trimmed();
            if (!key.isEmpty()) {
                line.kind = LineKind::Key;
                line.name = key;
                qsizetype v = eq + 1;
                while (v < line.raw.size() && (line.raw[v] == ' ' || line.raw[v] == '\t')) ++v;
                line.valueStart = v;
            }
        }
    }
    return line;
}

// Trailing blanks are not part of the value, although a rewrite replaces everything from
// valueStart onwards.
QString ValueOf(const IniLine& line) { return QString::fromUtf8(line.raw.mid(line.valueStart)).trimmed(); }

bool SameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QString CutAtNul(const QString& s) {
    const qsizetype nul = s.indexOf(QChar(u'\0'));
    return nul < 0 ? s : s.left(nul);
}

bool HasBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) || s.contains(QChar(u'\0'));
}

struct IniFile {
    // A settings file is a few hundred bytes; a huge one is no settings file.
    static constexpr qint64 kMaxBytes = qint64(16) * 1024 * 1024;

    QList<IniLine> lines;
    QByteArray bom;
    QByteArray eol = "\n"; // line ending for new lines: the one of the file's first line

    // False when the file exists but cannot be read; a missing file is empty.
    bool Load(const QString& path) {
        lines.clear();
        bom.clear();
        if (path.isEmpty()) return false;
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
        QByteArray data;
        if (!ReadRegularFile(path, kMaxBytes, data)) return false;
        // The BOM is kept apart so that keys on the first line parse cleanly, and Save puts it
        // back in front.
        if (data.startsWith("\xEF\xBB\xBF")) {
            bom = data.left(3);
            data.remove(0, 3);
        }
        qsizetype pos = 0;
        bool firstEol = true;
        while (pos < data.size()) {
            const qsizetype nl = data.indexOf('\n', pos);
            QByteArray raw, end;
            if (nl < 0) {
                raw = data.mid(pos);
                pos = data.size();
            } else {
                raw = data.mid(pos, nl - pos);
                end = "\n";
                pos = nl + 1;
            }
            // A CR just before the split point belongs to the ending. For "a\r\nb", the lines are
            // "a" with "\r\n" and "b" with no ending, and the file's ending becomes "\r\n". A lone
            // CR closing the file gives the ending "\r", which is never chosen for new lines.
            if (raw.endsWith('\r')) {
                raw.chop(1);
                end.prepend('\r');
            }
            if (firstEol && !end.isEmpty()) {
                eol = end == "\n" || end == "\r\n" ? end : QByteArray("\n");
                firstEol = false;
            }
            lines.append(ParseLine(std::move(raw), std::move(end)));
        }
        return true;
    }

    bool Save(const QString& path) const {
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath())) return false;
        QByteArray out = bom;
        for (const IniLine& l : lines) out += l.raw + l.eol;
        return WriteFileAtomic(path, out);
    }

    // Index of the first key line named key in a section named section, or -1.
    qsizetype FindKey(const QString& section, const QString& key) const {
        bool inSection = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const IniLine& l = lines[i];
            if (l.kind == LineKind::Section) inSection = SameName(l.name, section);
            else if (inSection && l.kind == LineKind::Key && SameName(l.name, key)) return i;
        }
        return -1;
    }

    qsizetype FindSection(const QString& section) const {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section)) return i;
        return -1;
    }

    void Insert(qsizetype at, const QByteArray& raw) {
        // A lone CR closing the file (a write cut between CR and LF) ends no line
        // for a reader: whatever came after it would join the line before.
        if (at > 0 && !lines[at - 1].eol.endsWith('\n')) lines[at - 1].eol = eol;
        lines.insert(at, ParseLine(raw, eol));
    }
};

// A "]" would end the section name early on the next read.
bool ValidSection(const QString& s) {
    return !s.trimmed().isEmpty() && !HasBreak(s) && !s.contains(QLatin1Char(']'));
}

// "=" would split the key, and a leading "[", ";" or "#" would make the line read back as a
// section or a comment. Line breaks are checked on the untrimmed text.
bool ValidKey(const QString& k) {
    const QString t = k.trimmed();
    return !t.isEmpty() && !HasBreak(k) && !k.contains(QLatin1Char('=')) && !t.startsWith(QLatin1Char('[')) &&
           !t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#'));
}
} // namespace

struct clsProfile::clsDocument : IniFile {};

bool clsProfile::Load(clsDocument& doc) const {
    if (m_pPending) {
        doc = *m_pPending;
        return true;
    }
    return doc.Load(m_strFileName);
}

bool clsProfile::Save(const clsDocument& doc) {
    if (m_pPending) {
        *m_pPending = doc;
        return true;
    }
    return doc.Save(m_strFileName);
}

// Only the outermost call reads the file; nested calls just count. When the read fails the depth
// goes back to 0, so no group is left open.
bool clsProfile::BeginUpdate() {
    if (m_lUpdateDepth++ > 0) return true;
    auto doc = std::make_unique<clsDocument>();
    if (!doc->Load(m_strFileName)) {
        m_lUpdateDepth = 0;
        return false;
    }
    m_pPending = std::move(doc);
    return true;
}

// m_pPending is emptied before the write, so later calls use the disk again whether or not the
// write succeeds, and the grouped copy ends here.
bool clsProfile::EndUpdate() {
    if (m_lUpdateDepth == 0) return true;
    if (--m_lUpdateDepth > 0) return true;
    const std::unique_ptr<clsDocument> doc = std::move(m_pPending);
    return doc->Save(m_strFileName);
}

// All nesting levels are closed at once.
void clsProfile::CancelUpdate() {
    m_pPending.reset();
    m_lUpdateDepth = 0;
}

clsProfile::clsProfile() {
    QString base = QStringLiteral("Quorvel");
    if (QCoreApplication::instance()) {
        // completeBaseName drops only the last suffix. When there is no application object, the
        // fixed base name is used.
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        if (!exe.isEmpty()) base = exe;
    }
    m_strFileName = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/Quorvel/") + base + QStringLiteral(".ini");
}

clsProfile::~clsProfile() { Flush(); }

// A file that cannot be read is answered with the default, as a missing key is.
QString clsProfile::GetString(const QString& Section, const QString& Key, const QString& defVal) const {
    clsDocument ini;
    if (Load(ini)) {
        const qsizetype i = ini.FindKey(Section, Key);
        if (i >= 0) return CutAtNul(ValueOf(ini.lines[i]));
    }
    return CutAtNul(defVal);
}

// For the value "-12abc", the sign is read, then 12, and the scan stops at "a": the result is -12.
// A value with no digits, such as "abc", gives 0, not defVal.
qint32 clsProfile::GetInt(const QString& Section, const QString& Key, qint32 defVal) const {
    clsDocument ini;
    if (!Load(ini)) return defVal;
    const qsizetype i = ini.FindKey(Section, Key);
    if (i < 0) return defVal;
    const QString v = ValueOf(ini.lines[i]);
    qsizetype p = 0;
    bool negative = false;
    if (p < v.size() && (v[p] == QLatin1Char('-') || v[p] == QLatin1Char('+'))) negative = v[p++] == QLatin1Char('-');
    qint64 n = 0;
    for (; p < v.size() && v[p] >= QLatin1Char('0') && v[p] <= QLatin1Char('9'); ++p) {
        n = n * 10 + (v[p].unicode() - '0');
        // Stopping just past 2147483648 keeps n inside qint64 and still lets "-2147483648" reach
        // the qint32 minimum exactly. Longer numbers saturate to the maximum or minimum.
        if (n > qint64(std::numeric_limits<qint32>::max()) + 1) break;
    }
    if (negative) n = -n;
    if (n > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    if (n < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(n);
}

QStringList clsProfile::GetSectNames() const {
    clsDocument ini;
    QStringList names;
    if (!Load(ini)) return names;
    for (const IniLine& l : ini.lines) {
        // Duplicates are found without regard to case, and the first spelling is kept.
        if (l.kind != LineKind::Section || l.name.isEmpty()) continue;
        bool seen = false;
        for (const QString& n : names)
            if (SameName(n, l.name)) { seen = true; break; }
        if (!seen) names << l.name;
    }
    return names;
}

bool clsProfile::WriteString(const QString& Section, const QString& Key, const QString& Data) {
    // A null string differs from an empty one here: an empty but non-null Data writes "Key=".
    if (Section.isNull()) {
        if (Key.isNull() && Data.isNull()) {
            Flush();
            return true;
        }
        return false;
    }
    if (Key.isNull()) return DeleteSection(Section);
    if (Data.isNull()) return DeleteKey(Section, Key);
    if (!ValidSection(Section) || !ValidKey(Key) || HasBreak(Data)) return false;

    clsDocument ini;
    if (!Load(ini)) return false;
    const QByteArray value = Data.toUtf8();
    const qsizetype k = ini.FindKey(Section, Key);
    if (k >= 0) {
        IniLine& l = ini.lines[k];
        if (l.raw.mid(l.valueStart) == value) return true; // nothing to change
        // The key's spelling and the blanks before its value are kept, and the rest of the line is
        // replaced.
        l.raw = l.raw.left(l.valueStart) + value;
        return Save(ini);
    }
    const QByteArray line = Key.trimmed().toUtf8() + '=' + value;
    const qsizetype s = ini.FindSection(Section);
    if (s >= 0) {
        // The new key goes after the section's last Key or Other line, so blank and comment lines
        // that lead into the next section stay after it. In "[A]", "x=1", "", ";c", "[B]", it
        // lands at index 2. A section with no keys gets it right after its header.
        qsizetype at = s + 1;
        for (qsizetype i = s + 1; i < ini.lines.size() && ini.lines[i].kind != LineKind::Section; ++i)
            if (ini.lines[i].kind == LineKind::Key || ini.lines[i].kind == LineKind::Other) at = i + 1;
        ini.Insert(at, line);
    } else {
        // Insert gives a last line that lacks a newline an ending before the new header is
        // appended.
        ini.Insert(ini.lines.size(), '[' + Section.trimmed().toUtf8() + ']');
        ini.Insert(ini.lines.size(), line);
    }
    return Save(ini);
}

bool clsProfile::DeleteKey(const QString& Section, const QString& Key) {
    clsDocument ini;
    if (!Load(ini)) return false;
    bool inSection = false, removed = false;
    // Every matching key in every block of the section is removed. When nothing matched, the call
    // answers true without writing.
    for (qsizetype i = 0; i < ini.lines.size();) {
        const IniLine& l = ini.lines[i];
        if (l.kind == LineKind::Section) inSection = SameName(l.name, Section);
        if (inSection && l.kind == LineKind::Key && SameName(l.name, Key)) {
            ini.lines.removeAt(i);
            removed = true;
        } else {
            ++i;
        }
    }
    return !removed || Save(ini);
}

bool clsProfile::DeleteSection(const QString& Section) {
    clsDocument ini;
    if (!Load(ini)) return false;
    bool inSection = false, removed = false;
    for (qsizetype i = 0; i < ini.lines.size();) {
        if (ini.lines[i].kind == LineKind::Section) inSection = SameName(ini.lines[i].name, Section);
        // The header and every line up to the next non-matching header go, including comments and
        // blanks.
        if (inSection) {
            ini.lines.removeAt(i);
            removed = true;
        } else {
            ++i;
        }
    }
    // When a removal leaves a last line without a newline, for example deleting "[A]" from "[A]",
    // "a=1", "[B]", "b=2" leaves "b=2" last, that line gets the file's line ending.
    if (removed && !ini.lines.isEmpty() && !ini.lines.last().eol.endsWith('\n')) ini.lines.last().eol = ini.eol;
    return !removed || Save(ini);
}

void clsProfile::Flush() {
    // Outside a group each change is on disk before its call returns.
    if (m_lUpdateDepth == 0) return;
    // A depth of 1 makes the next EndUpdate the outermost one, however deep the nesting, so the
    // grouped copy is written and the group is closed. The result of the write is not passed on.
    m_lUpdateDepth = 1;
    EndUpdate();
}

} // namespace qv
