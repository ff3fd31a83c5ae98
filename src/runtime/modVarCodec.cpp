/*
 * Encodes Variant values as a (type name, raw value) pair and decodes them back, with arrays
 * carried as JSON text inside the raw value. EncodeVarValue picks the canonical type and raw form;
 * array elements go through AppendJson, which writes plain JSON for text, bool, int, finite double
 * and empty, and a {"type","value"} object for every other scalar. DecodeVarValue folds alias
 * names through Canonical, reads numbers leniently through RawToInteger and RawToDouble, and
 * parses array text with clsJsonReader before FromJson turns tagged objects back into Variants by
 * calling DecodeVarValue again. Content that does not fit its type throws through BadContent.
 */
#include "runtime/modVarCodec.h"
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include <QDate>
#include <QLocale>
#include <QVariantMap>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>

namespace qv {

namespace {

// Day 0 of the Date type's day count; a function-local static, so it is built once on first use.
const QDate& EpochDate() {
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// A negative index means the value stands alone (JsonToVarArray passes -1); otherwise the message
// names the variable number.
[[noreturn]] void BadContent(qint32 index, const QString& what) {
    if (index < 0) throw clsError(13, QStringLiteral("Type mismatch: the value %1").arg(what));
    throw clsError(13, QStringLiteral("Type mismatch: variable %1 %2").arg(index).arg(what));
}

// Trims and lower-cases before folding aliases, so "  Long " becomes "int"; an unknown name passes
// through lower-cased for DecodeVarValue to reject.
QString Canonical(const QString& type) {
    const QString t = type.trimmed().toLower();
    if (t == QLatin1String("string")) return QStringLiteral("text");
    if (t == QLatin1String("boolean")) return QStringLiteral("bool");
    if (t == QLatin1String("long")) return QStringLiteral("int");
    if (t == QLatin1String("integer")) return QStringLiteral("short");
    if (t == QLatin1String("real")) return QStringLiteral("double");
    return t;
}

// Non-finite values get the words TextToDouble reads back; finite ones get the shortest text that
// parses to the same double, so 0.1 is written "0.1".
QString DoubleText(double d) {
    if (std::isnan(d)) return QStringLiteral("nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// nan, inf, +inf and -inf are matched in any case and with blanks around them; anything else goes
// to TryParseNumber on the untrimmed text.
bool TextToDouble(const QString& text, double& d) {
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("nan")) { d = std::numeric_limits<double>::quiet_NaN(); return true; }
    if (t == QLatin1String("inf") || t == QLatin1String("+inf")) { d = std::numeric_limits<double>::infinity(); return true; }
    if (t == QLatin1String("-inf")) { d = -std::numeric_limits<double>::infinity(); return true; }
    return TryParseNumber(text, d);
}

// Integers become decimal, doubles go through DoubleText, bytes are read as UTF-8.
QString RawText(const QVariant& raw) {
    switch (raw.typeId()) {
    case QMetaType::LongLong: return QString::number(raw.toLongLong());
    case QMetaType::Double: return DoubleText(raw.toDouble());
    case QMetaType::QByteArray: return QString::fromUtf8(raw.toByteArray());
    default: return raw.toString();
    }
}

QString Quoted(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

void AppendJson(QString& out, const QVariant& v, int depth);

// An empty valueJson leaves the value member out, giving {"type":"null"}.
void AppendTagged(QString& out, const QString& type, const QString& valueJson) {
    out += QLatin1String("{\"type\":") + Quoted(type);
    if (!valueJson.isEmpty()) out += QLatin1String(",\"value\":") + valueJson;
    out += QLatin1Char('}');
}

void AppendJson(QString& out, const QVariant& v, int depth) {
    // The outermost array is depth 0 and each nested list adds one, so any value at depth 17 or
    // more throws; clsJsonReader keeps the same limit on reading.
    if (depth > 16) throw clsError(13, QStringLiteral("Type mismatch: arrays nest too deeply"));
    // Text lists become plain JSON strings; ParseJsonArray with asStrings turns them back into a
    // QStringList.
    if (v.typeId() == QMetaType::QStringList) {
        out += QLatin1Char('[');
        const QStringList list = v.toStringList();
        for (int i = 0; i < list.size(); ++i) {
            if (i) out += QLatin1Char(',');
            out += Quoted(list[i]);
        }
        out += QLatin1Char(']');
        return;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        out += QLatin1Char('[');
        const QVariantList list = v.toList();
        for (int i = 0; i < list.size(); ++i) {
            if (i) out += QLatin1Char(',');
            AppendJson(out, list[i], depth + 1);
        }
        out += QLatin1Char(']');
        return;
    }
    // Scalars go through the same encoder as a whole variable, so an element keeps the type a
    // stored value of its own would have.
    const EncodedVar e = EncodeVarValue(v);
    if (e.strType == QLatin1String("empty")) { out += QLatin1String("null"); return; }
    if (e.strType == QLatin1String("text")) { out += Quoted(e.varRaw.toString()); return; }
    if (e.strType == QLatin1String("bool")) {
        out += e.varRaw.toLongLong() ? QLatin1String("true") : QLatin1String("false");
        return;
    }
    if (e.strType == QLatin1String("int")) { out += QString::number(e.varRaw.toLongLong()); return; }
    // Only a finite double has a Double raw; a non-finite one is text and falls through to the
    // tagged form, e.g. {"type":"double","value":"inf"}.
    if (e.strType == QLatin1String("double") && e.varRaw.typeId() == QMetaType::Double) {
        QString s = DoubleText(e.varRaw.toDouble());
        // A point or exponent keeps an integral double a double when read back.
        if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'))) s += QLatin1String(".0");
        // E.g. 2.0 is written 2.0 and 0.5 stays 0.5, while 1e+20 already carries an exponent.
        out += s;
        return;
    }
    if (e.strType == QLatin1String("null") || e.strType == QLatin1String("empty")) {
        AppendTagged(out, e.strType, QString());
        return;
    }
    // Reaches here: byte, short, single, date, bytes and non-finite double. Doubles go as quoted
    // text so the reader's split between qint32 and double cannot change them.
    QString valueJson;
    switch (e.varRaw.typeId()) {
    case QMetaType::LongLong: valueJson = QString::number(e.varRaw.toLongLong()); break;
    case QMetaType::Double: valueJson = Quoted(DoubleText(e.varRaw.toDouble())); break;
    // JSON strings hold text, so bytes go as base64; FromJson decodes them for the bytes type.
    case QMetaType::QByteArray: valueJson = Quoted(QString::fromLatin1(e.varRaw.toByteArray().toBase64())); break;
    default: valueJson = Quoted(e.varRaw.toString()); break;
    }
    AppendTagged(out, e.strType, valueJson);
}

// A small JSON reader: Qt's reader turns 2.0 into the integer 2, and an array
// element's kind (Long or Double) must survive the trip through the store.
class clsJsonReader {
public:
    // m_s keeps a reference to text, so the reader must not outlive the string it was given; index
    // only feeds error messages.
    clsJsonReader(const QString& text, qint32 index) : m_s(text), m_lIndex(index) {}

    // The document must be exactly one array with nothing but blanks after it; a top-level scalar
    // or object fails.
    QVariant ReadDocument() {
        SkipBlanks();
        if (Peek() != QLatin1Char('[')) Fail();
        QVariant v = ReadValue(0);
        SkipBlanks();
        if (m_i != m_s.size()) Fail();
        return v;
    }

private:
    [[noreturn]] void Fail() { BadContent(m_lIndex, QStringLiteral("holds an array that is not valid JSON")); }
    // A null QChar past the end matches no token, so every branch that peeks at the end falls to
    // Fail.
    QChar Peek() const { return m_i < m_s.size() ? m_s[m_i] : QChar(); }
    void SkipBlanks() {
        while (m_i < m_s.size() && (m_s[m_i] == QLatin1Char(' ') || m_s[m_i] == QLatin1Char('\n') ||
                                    m_s[m_i] == QLatin1Char('\r') || m_s[m_i] == QLatin1Char('\t')))
            ++m_i;
    }
    // Matches the word literally at the cursor; "trueX" takes "true" and leaves X for the caller
    // to reject.
    bool Take(const char* word) {
        const QLatin1String w(word);
        if (m_s.mid(m_i, w.size()) != w) return false;
        m_i += w.size();
        return true;
    }
    QVariant ReadValue(int depth) {
        if (depth > 16) BadContent(m_lIndex, QStringLiteral("holds arrays nested too deeply"));
        SkipBlanks();
        const QChar c = Peek();
        if (c == QLatin1Char('[')) {
            ++m_i;
            QVariantList list;
            SkipBlanks();
            // An empty array returns at once. A trailing comma, as in [1,], sends ']' through
            // ReadValue into ReadNumber with an empty token, which fails.
            if (Peek() == QLatin1Char(']')) { ++m_i; return list; }
            for (;;) {
                list.append(ReadValue(depth + 1));
                SkipBlanks();
                if (Peek() == QLatin1Char(',')) { ++m_i; continue; }
                if (Peek() == QLatin1Char(']')) { ++m_i; return list; }
                Fail();
            }
        }
        if (c == QLatin1Char('{')) {
            ++m_i;
            // Objects occur only as tagged elements; a repeated key keeps its last value, as
            // QVariantMap::insert replaces.
            QVariantMap map;
            SkipBlanks();
            if (Peek() == QLatin1Char('}')) { ++m_i; return map; }
            for (;;) {
                SkipBlanks();
                if (Peek() != QLatin1Char('"')) Fail();
                const QString key = ReadString();
                SkipBlanks();
                if (Peek() != QLatin1Char(':')) Fail();
                ++m_i;
                map.insert(key, ReadValue(depth + 1));
                SkipBlanks();
                if (Peek() == QLatin1Char(',')) { ++m_i; continue; }
                if (Peek() == QLatin1Char('}')) { ++m_i; return map; }
                Fail();
            }
        }
        if (c == QLatin1Char('"')) return ReadString();
        // true and false become Qt bools, and null becomes an invalid QVariant, the same value
        // DecodeVarValue returns for the empty type; FromJson passes all three through unchanged.
        if (Take("true")) return true;
        if (Take("false")) return false;
        if (Take("null")) return QVariant();
        return ReadNumber();
    }
    QString ReadString() {
        ++m_i; // opening quote
        QString out;
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i++];
            if (c == QLatin1Char('"')) return out;
            // JSON requires control characters to be escaped, so a literal newline inside a string
            // fails.
            if (c.unicode() < 0x20) Fail();
            if (c != QLatin1Char('\\')) { out += c; continue; }
            if (m_i >= m_s.size()) Fail();
            const QChar e = m_s[m_i++];
            switch (e.unicode()) {
            case '"': out += QLatin1Char('"'); break;
            case '\\': out += QLatin1Char('\\'); break;
            case '/': out += QLatin1Char('/'); break;
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u': {
                bool ok = false;
                const ushort u = m_s.mid(m_i, 4).toUShort(&ok, 16);
                if (!ok || m_s.mid(m_i, 4).size() != 4) Fail();
                m_i += 4;
                out += QChar(u); // surrogate pairs arrive as two escapes and join up here
                break;
            }
            default: Fail();
            }
        }
        // Running off the end without a closing quote fails.
        Fail();
    }
    QVariant ReadNumber() {
        const int start = m_i;
        bool isInt = true;
        if (Peek() == QLatin1Char('-')) ++m_i;
        while (m_i < m_s.size()) {
            const QChar c = m_s[m_i];
            // Only ASCII digits count; isDigit alone also accepts digits of other scripts.
            if (c.isDigit() && c.unicode() < 128) { ++m_i; continue; }
            if (c == QLatin1Char('.') || c == QLatin1Char('e') || c == QLatin1Char('E') ||
                ((c == QLatin1Char('+') || c == QLatin1Char('-')) && m_i > start)) {
                isInt = false;
                ++m_i;
                continue;
            }
            break;
        }
        const QString token = m_s.mid(start, m_i - start);
        if (token.isEmpty() || token == QLatin1String("-")) Fail();
        bool ok = false;
        // Whole numbers that fit 32 bits become qint32, larger ones double: 2 is a Long,
        // 3000000000 a Double, and 2.0 stays a Double.
        if (isInt) {
            const qint64 ll = token.toLongLong(&ok);
            if (ok && ll >= std::numeric_limits<qint32>::min() && ll <= std::numeric_limits<qint32>::max())
                return static_cast<qint32>(ll);
        }
        const double d = token.toDouble(&ok);
        if (!ok) Fail();
        return d;
    }

    const QString& m_s;
    qint32 m_lIndex;
    // Cursor into m_s; every read advances it, and ReadDocument requires it to reach the end.
    int m_i = 0;
};

// Turns the reader's tree into Variant values: objects are tagged scalars.
QVariant FromJson(const QVariant& j, qint32 index) {
    if (j.typeId() == QMetaType::QVariantList) {
        QVariantList list = j.toList();
        for (QVariant& e : list) e = FromJson(e, index);
        return list;
    }
    // Strings, bools, nulls, qint32 and doubles are already the Variant values they stand for.
    if (j.typeId() != QMetaType::QVariantMap) return j;
    const QVariantMap o = j.toMap();
    const QString type = o.value(QStringLiteral("type")).toString();
    // An empty type would make DecodeVarValue infer one, so tagged elements must name theirs.
    if (type.isEmpty()) BadContent(index, QStringLiteral("holds an array element without a type"));
    QVariant raw = o.value(QStringLiteral("value"));
    // Reshapes the JSON value into the raw forms DecodeVarValue knows: a reader qint32 widens to
    // qint64, a bool becomes 0 or 1, base64 text becomes bytes for the bytes type, and a nested
    // list or object becomes JSON text again for the array types.
    switch (raw.typeId()) {
    case QMetaType::Int: raw = qint64(raw.toInt()); break;
    case QMetaType::Bool: raw = qint64(raw.toBool() ? 1 : 0); break;
    case QMetaType::QString:
        if (Canonical(type) == QLatin1String("bytes")) raw = QByteArray::fromBase64(raw.toString().toLatin1());
        break;
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap: raw = VarArrayToJson(FromJson(raw, index)); break;
    default: break;
    }
    return DecodeVarValue(type, raw, index);
}

// qint64 is taken as is; doubles and text that TryParseNumber reads count only when finite, whole
// and no larger than 9e15 in size, so 3.0 gives 3 while 3.5 fails.
bool RawToInteger(const QVariant& raw, qint64& out) {
    if (raw.typeId() == QMetaType::LongLong) { out = raw.toLongLong(); return true; }
    double d = 0;
    if (raw.typeId() == QMetaType::Double) d = raw.toDouble();
    else if (!TryParseNumber(RawText(raw), d)) return false;
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return false;
    out = static_cast<qint64>(d);
    return true;
}

// Integers widen to double; text also admits the nan and inf words through TextToDouble.
bool RawToDouble(const QVariant& raw, double& out) {
    if (raw.typeId() == QMetaType::LongLong) { out = static_cast<double>(raw.toLongLong()); return true; }
    if (raw.typeId() == QMetaType::Double) { out = raw.toDouble(); return true; }
    return TextToDouble(RawText(raw), out);
}

// ReadDocument demands '[', so the tree is always a list here; with asStrings every element must
// be a JSON string.
QVariant ParseJsonArray(const QString& json, bool asStrings, qint32 index) {
    const QVariant tree = clsJsonReader(json, index).ReadDocument();
    if (asStrings) {
        QStringList list;
        const QVariantList items = tree.toList();
        list.reserve(items.size());
        for (const QVariant& e : items) {
            if (e.typeId() != QMetaType::QString) BadContent(index, QStringLiteral("holds a text list with a non-text element"));
            list.append(e.toString());
        }
        return list;
    }
    return FromJson(tree, index);
}

} // namespace

// The fraction's size is the time of day for either sign, so -1.25 is the day before the epoch at
// 06:00. Rounding is capped at 23:59:59.999, so a fraction just below 1 does not roll over to the
// next midnight.
QString VarDateToText(double days) {
    const double whole = std::trunc(days);
    qint64 ms = std::llround(std::fabs(days - whole) * 86400000.0);
    if (ms > 86399999) ms = 86399999;
    const QDate d = EpochDate().addDays(static_cast<qint64>(whole));
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') + t.toString(QStringLiteral("HH:mm:ss.zzz"));
}

bool TextToVarDate(const QString& text, double& days) {
    // Accepts a date alone, or with HH:mm, HH:mm:ss and up to nine fraction digits, joined by T or
    // a blank.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,9}))?)?)?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return false;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return false;
    qint64 ms = 0;
    if (m.capturedLength(4)) {
        const int h = m.captured(4).toInt(), mi = m.captured(5).toInt();
        const int s = m.capturedLength(6) ? m.captured(6).toInt() : 0;
        if (h > 23 || mi > 59 || s > 59) return false;
        QString frac = m.captured(7);
        int fracMs = 0;
        // Pads to three digits and keeps the first three, so fractions are cut, not rounded: ".5"
        // is 500 ms, ".1239" is 123 ms.
        if (!frac.isEmpty()) fracMs = (frac + QLatin1String("00")).left(3).toInt();
        ms = ((h * 60LL + mi) * 60LL + s) * 1000LL + fracMs;
    }
    const qint64 whole = EpochDate().daysTo(d);
    const double frac = ms / 86400000.0;
    // Mirrors VarDateToText: before the epoch the time is subtracted, so 06:00 on the day before
    // gives -1 - 0.25 = -1.25.
    days = whole >= 0 ? whole + frac : whole - frac;
    return true;
}

QString VarArrayToJson(const QVariant& array) {
    QString out;
    AppendJson(out, array, 0);
    return out;
}

// -1 tells error messages that no variable number applies.
QVariant JsonToVarArray(const QString& json, bool asStrings) { return ParseJsonArray(json, asStrings, -1); }

EncodedVar EncodeVarValue(const QVariant& value) {
    // Byte arrays and both list kinds are matched by Qt type before VarTypeOf is asked, and the
    // lists travel as JSON text.
    if (value.typeId() == QMetaType::QByteArray) return {QStringLiteral("bytes"), value.toByteArray()};
    if (value.typeId() == QMetaType::QStringList) return {QStringLiteral("strings"), VarArrayToJson(value)};
    if (value.typeId() == QMetaType::QVariantList) return {QStringLiteral("array"), VarArrayToJson(value)};
    switch (VarTypeOf(value)) {
    case VarType::Empty: return {QStringLiteral("empty"), QVariant()};
    case VarType::Null: return {QStringLiteral("null"), QVariant()};
    // Booleans and the integer kinds all widen to a qint64 raw, the one integer form the raw
    // values use.
    case VarType::Boolean: return {QStringLiteral("bool"), qint64(value.toBool() ? 1 : 0)};
    case VarType::Byte: return {QStringLiteral("byte"), qint64(value.value<uchar>())};
    case VarType::Integer: return {QStringLiteral("short"), qint64(value.value<qint16>())};
    case VarType::Long: return {QStringLiteral("int"), qint64(value.toInt())};
    case VarType::Single: {
        // A single is widened to double; NaN or infinity goes as text, as for double below.
        const double d = value.toFloat();
        if (!std::isfinite(d)) return {QStringLiteral("single"), DoubleText(d)};
        return {QStringLiteral("single"), d};
    }
    case VarType::Double: {
        const double d = value.toDouble();
        // SQLite turns NaN into NULL; non-finite numbers travel as text.
        if (!std::isfinite(d)) return {QStringLiteral("double"), DoubleText(d)};
        return {QStringLiteral("double"), d};
    }
    // Dates travel as text in the form TextToVarDate reads, exact to the millisecond.
    case VarType::Date: return {QStringLiteral("date"), VarDateToText(value.value<VariantDate>().dDays)};
    case VarType::String: return {QStringLiteral("text"), value.toString()};
    // Any other Qt type throws with its type name in the message.
    default:
        throw clsError(13, QStringLiteral("Type mismatch: a variable cannot hold a value of type %1")
                               .arg(QString::fromLatin1(value.metaType().name())));
    }
}

// An empty type name infers from the raw form: a qint64 gives qint32 when it fits 32 bits and
// double otherwise, so 5 stays 5 and 5000000000 becomes 5e9.
QVariant DecodeVarValue(const QString& typeName, const QVariant& raw, qint32 index) {
    QString type = Canonical(typeName);
    if (type.isEmpty()) {
        switch (raw.typeId()) {
        case QMetaType::LongLong: {
            const qint64 ll = raw.toLongLong();
            if (ll >= std::numeric_limits<qint32>::min() && ll <= std::numeric_limits<qint32>::max())
                return static_cast<qint32>(ll);
            return static_cast<double>(ll);
        }
        case QMetaType::Double: return raw.toDouble();
        case QMetaType::QByteArray: return raw.toByteArray();
        case QMetaType::QString: return raw.toString();
        default: return QVariant();
        }
    }
    if (type == QLatin1String("empty")) return QVariant();
    if (type == QLatin1String("null")) return MakeNull();
    // No raw value decodes to empty text here and to empty bytes below; every type after these
    // needs a value.
    if (type == QLatin1String("text")) return raw.isValid() ? RawText(raw) : QString();
    if (type == QLatin1String("bytes")) {
        if (!raw.isValid()) return QByteArray();
        if (raw.typeId() == QMetaType::QByteArray) return raw.toByteArray();
        // Text in a bytes element is base64, so that it can be typed by hand.
        const QByteArray in = RawText(raw).toLatin1();
        // Aborting rejects characters outside the base64 alphabet instead of skipping them.
        auto r = QByteArray::fromBase64Encoding(in, QByteArray::AbortOnBase64DecodingErrors);
        if (!r) BadContent(index, QStringLiteral("holds bytes that are not valid base64 text"));
        return *r;
    }
    if (!raw.isValid()) BadContent(index, QStringLiteral("has type '%1' but no value").arg(type));
    if (type == QLatin1String("bool")) {
        // The words true and false are tried first, in any case, then any number: nonzero is True,
        // 0 is False, NaN is rejected.
        const QString t = RawText(raw).trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        double d = 0;
        if (!RawToDouble(raw, d) || std::isnan(d)) BadContent(index, QStringLiteral("holds '%1', not a bool").arg(t));
        return d != 0.0;
    }
    // All three integer kinds go through RawToInteger, then their own range: 32-bit, -32768..32767
    // and 0..255; 300 as byte throws.
    if (type == QLatin1String("int") || type == QLatin1String("short") || type == QLatin1String("byte")) {
        qint64 ll = 0;
        if (!RawToInteger(raw, ll)) BadContent(index, QStringLiteral("holds '%1', not a whole number").arg(RawText(raw)));
        if (type == QLatin1String("int")) {
            if (ll < std::numeric_limits<qint32>::min() || ll > std::numeric_limits<qint32>::max())
                BadContent(index, QStringLiteral("holds %1, outside the 32-bit range").arg(ll));
            return static_cast<qint32>(ll);
        }
        if (type == QLatin1String("short")) {
            if (ll < -32768 || ll > 32767) BadContent(index, QStringLiteral("holds %1, outside the 16-bit range").arg(ll));
            return QVariant::fromValue(static_cast<qint16>(ll));
        }
        if (ll < 0 || ll > 255) BadContent(index, QStringLiteral("holds %1, outside the byte range").arg(ll));
        return QVariant::fromValue(static_cast<uchar>(ll));
    }
    if (type == QLatin1String("double") || type == QLatin1String("single")) {
        double d = 0;
        if (!RawToDouble(raw, d)) BadContent(index, QStringLiteral("holds '%1', not a number").arg(RawText(raw)));
        // Singles are read as double, then narrowed to float.
        if (type == QLatin1String("single")) return static_cast<float>(d);
        return d;
    }
    if (type == QLatin1String("date")) {
        double days = 0;
        // Numbers are day counts already; text is tried in the date form first, then as a plain
        // number of days.
        if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Double) days = raw.toDouble();
        else if (!TextToVarDate(RawText(raw), days) && !TryParseNumber(RawText(raw), days))
            BadContent(index, QStringLiteral("holds '%1', not a date").arg(RawText(raw)));
        return MakeDate(days);
    }
    // The array text is parsed again, with this element's index in any error.
    if (type == QLatin1String("array") || type == QLatin1String("strings"))
        return ParseJsonArray(RawText(raw), type == QLatin1String("strings"), index);
    // The message names the type as given, before folding.
    BadContent(index, QStringLiteral("has unknown type '%1'").arg(typeName));
}

// A bytes-only medium cannot tell apart no value and empty text: both give empty bytes.
QByteArray RawVarToBytes(const QVariant& raw) {
    switch (raw.typeId()) {
    case QMetaType::QByteArray: return raw.toByteArray();
    case QMetaType::LongLong: return QByteArray::number(raw.toLongLong());
    case QMetaType::Double: return DoubleText(raw.toDouble()).toLatin1();
    case QMetaType::QString: return raw.toString().toUtf8();
    default: return QByteArray();
    }
}

} // namespace qv
