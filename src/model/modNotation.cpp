/*
 * Implements the reading of property texts: splitting bindings, whole numbers, colours, switches,
 * run-time value conversions and font texts. The lenient readers strip every blank and take the
 * longest leading number through LeadingNumber, while the strict reader hands the whole text to
 * TryParseNumber. Both round half to even before checking the 32-bit range. Font sizes are written
 * back through ShortestSingleText, so a size read in keeps its single-precision value.
 */
#include "model/modNotation.h"
#include "platform/modVariant.h"
#include <cmath>
#include <limits>

#include "platform/modLocale.h"

namespace qv {

namespace {
// Checked after rounding: 2147483647.4 rounds to 2147483647 and passes, while 2147483647.5 rounds
// to the even 2147483648 and fails.
bool InLongRange(double d) { return d >= -2147483648.0 && d <= 2147483647.0; }

bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}
bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
// Gives -1 for a character that is no digit in this base, such as '8' in octal, which ends the
// scan below.
int DigitValue(QChar c, int base) {
    const ushort u = c.unicode();
    int d = -1;
    if (u >= '0' && u <= '9') d = u - '0';
    else if (u >= 'a' && u <= 'f') d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F') d = u - 'A' + 10;
    return d >= 0 && d < base ? d : -1;
}

// The longest leading number of a text without blanks; 0 when it starts with none.
// False only for a number that does not fit a double or the 32-bit pattern range.
bool LeadingNumber(const QString& t, double& out) {
    out = 0;
    const int n = t.size();
    // "&" alone, or "&" followed by anything other than H or O, counts as no number and gives 0
    // with true.
    if (n >= 1 && t[0] == QLatin1Char('&')) {
        if (n < 2) return true;
        const QChar f = t[1].toUpper();
        const int base = f == QLatin1Char('H') ? 16 : f == QLatin1Char('O') ? 8 : 0;
        if (!base) return true;
        quint64 u = 0;
        for (int i = 2; i < n; ++i) {
            const int d = DigitValue(t[i], base);
            if (d < 0) break;
            // Tested before multiplying so u cannot overflow 64 bits; a value past this bound
            // already exceeds 32 bits.
            if (u > (0xFFFFFFFFull * 16)) return false; // far beyond 32 bits already
            u = u * base + static_cast<quint64>(d);
        }
        if (u > 0xFFFFFFFFull) return false;
        // Up to 32 bits: the bit pattern of a signed Long, as colour texts need.
        out = static_cast<double>(static_cast<qint32>(static_cast<quint32>(u)));
        return true;
    }
    // Decimal form: after blanks are removed, "1 - Right Justify" becomes "1-RightJustify", and
    // the scan stops at '-' with the value 1.
    int i = 0;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < n && IsAsciiDigit(t[i])) { ++i; ++digits; }
    if (i < n && t[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && IsAsciiDigit(t[i])) { ++i; ++digits; }
    }
    // A sign or "." without digits is no number, so it gives 0 with true.
    if (!digits) return true;
    int end = i;
    // The exponent counts only when it has digits: "12e" reads 12, and "1e3x" reads 1000.
    if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) ++j;
        int ed = 0;
        while (j < n && IsAsciiDigit(t[j])) { ++j; ++ed; }
        if (ed) end = j;
    }
    bool ok = false;
    const double d = t.left(end).toDouble(&ok);
    // A prefix such as "1e999" that does not give a finite double fails.
    if (!ok || !std::isfinite(d)) return false;
    out = d;
    return true;
}
} // namespace

QString SplitPropertyPart(const QString& strText) {
    // Only the first separator counts.
    const int at = strText.indexOf(VarsSeparator());
    return at < 0 ? strText : strText.left(at);
}

bool ParseVarsProperty(const QString& strText, QString& strValue, qint32& lDirection, qint32& lNumber) {
    auto reset = [&] {
        strValue.clear();
        lDirection = VARS_DIR_NONE;
        lNumber = 0;
    };
    reset();
    if (!strText.contains(VarsSeparator())) return false;
    const QStringList pieces = strText.split(VarsSeparator());
    // For "Start;#*7" the pieces are "Start" and "*7". Text after a second separator is ignored.
    const QString& binding = pieces.at(1);
    // ";#" with nothing after it is no binding, and the outputs stay reset.
    if (binding.isEmpty()) return false;
    qint32 n = 0;
    // Example: "0;#+12" reads 12 from "12". The lowest Long is refused because it has no positive.
    // The reading is lenient, so "x;#+abc" is still a binding, with number 0.
    if (!TryReadLenientLong(binding.mid(1), n) || n == std::numeric_limits<qint32>::min()) {
        reset();
        return false;
    }
    strValue = pieces.at(0);
    // The number is made positive, so "x;#+-5" gives 5.
    lNumber = n < 0 ? -n : n;
    switch (binding.at(0).unicode()) {
    case '+': lDirection = VARS_DIR_IN; break;
    case '-': lDirection = VARS_DIR_OUT; break;
    case '*': lDirection = VARS_DIR_INOUT; break;
    default: lDirection = VARS_DIR_NONE; break;
    }
    return true;
}

QVariant SplitVarsList(const QString& strPropName, const QString& strValuePart) {
    if (strPropName == QLatin1String("List"))
        return QVariant(strValuePart.split(QLatin1Char(','), Qt::KeepEmptyParts));
    return QVariant(strValuePart);
}

bool TryReadStrictLong(const QString& text, qint32& out) {
    double d = 0;
    if (!TryParseNumber(text, d)) return false;
    // Half to even: "2.5" gives 2 and "3.5" gives 4.
    d = RoundHalfEven(d);
    if (!InLongRange(d)) return false;
    out = static_cast<qint32>(d);
    return true;
}

bool TryReadLenientLong(const QString& text, qint32& out) {
    QString t;
    t.reserve(text.size());
    // Blanks are removed everywhere, not only at the ends, so "1 2" reads 12.
    for (QChar c : text)
        if (!IsBlank(c)) t.append(c);
    double d = 0;
    if (!LeadingNumber(t, d)) return false;
    d = RoundHalfEven(d);
    if (!InLongRange(d)) return false;
    out = static_cast<qint32>(d);
    return true;
}

bool TryReadLenientNumber(const QString& text, double& out) {
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (!IsBlank(c)) t.append(c);
    return LeadingNumber(t, out);
}

qint32 LenientLong(const QString& text) {
    qint32 v = 0;
    return TryReadLenientLong(text, v) ? v : 0;
}

bool TryReadColor(const QString& text, qint32& out) {
    // Blank text is refused here, before the strict reading.
    if (text.trimmed().isEmpty()) return false;
    return TryReadStrictLong(text, out);
}

bool TryReadSwitch(const QString& text, bool& out) {
    try {
        out = CBool(QVariant(text));
        return true;
    } catch (const clsError&) {
        return false;
    }
}

bool TryVariantToLong(const QVariant& v, qint32& out) {
    try {
        out = CLng(v);
        return true;
    } catch (const clsError&) {
        return false;
    }
}

bool TryVariantToColor(const QVariant& v, qint32& out) { return TryVariantToLong(v, out); }

bool TryVariantToSwitch(const QVariant& v, bool& out) {
    try {
        out = CBool(v);
        return true;
    } catch (const clsError&) {
        return false;
    }
}

bool TryVariantToText(const QVariant& v, QString& out) {
    try {
        out = CStr(v);
        return true;
    } catch (const clsError&) {
        return false;
    }
}

bool TryVariantToAbsLong(const QVariant& v, qint32& out) {
    qint32 n = 0;
    // The lowest Long is refused because -n would overflow.
    if (!TryVariantToLong(v, n) || n == std::numeric_limits<qint32>::min()) return false;
    out = n < 0 ? -n : n;
    return true;
}

namespace {
bool SystemIsJapanese() {
    // The default font follows the language of the user interface, the one the
    // string tables are chosen by.
    return IsJapaneseUi();
}
} // namespace

QString DefaultFontText() {
    if (SystemIsJapanese())
        return QString::fromUtf8("ＭＳ Ｐゴシック,9,False,False,False,False");
    return QStringLiteral("Arial,9,False,False,False,False");
}

QString ShortestSingleText(double value) {
    // Narrowing first makes the text describe the single-precision value.
    const float f = static_cast<float>(value);
    if (!std::isfinite(f)) return QString::number(static_cast<double>(f));
    // Whole values below 1e9 are written without decimals: 9.0 gives "9".
    if (f == std::trunc(f) && std::fabs(f) < 1e9f) return QString::number(static_cast<qint64>(f));
    // Fixed notation with more decimals until the text reads back as the same float: 10.5 gives
    // "10.5".
    for (int decimals = 1; decimals <= 9; ++decimals) {
        const QString s = QString::number(static_cast<double>(f), 'f', decimals);
        if (s.toFloat() == f) return s;
    }
    // For 1e-20, nine fixed decimals read back as 0, so 'g' notation gives "1E-20".
    for (int prec = 1; prec <= 9; ++prec) {
        const QString s = QString::number(static_cast<double>(f), 'g', prec);
        if (s.toFloat() == f) return s.toUpper();
    }
    return QString::number(static_cast<double>(f), 'g', 9).toUpper();
}

QString FontTextFromParts(const QString& name, double size, bool bold, bool italic, bool strikethru,
                          bool underline) {
    return QStringList{name, ShortestSingleText(size), SwitchText(bold), SwitchText(italic),
                       SwitchText(strikethru), SwitchText(underline)}
        .join(QLatin1Char(','));
}

QString FontTextFromParts(const FontParts& p) {
    return FontTextFromParts(p.strName, p.dSize, p.bBold, p.bItalic, p.bStrikethru, p.bUnderline);
}

bool TryParseFontText(const QString& text, FontParts& out) {
    const QStringList parts = text.split(QLatin1Char(','));
    // The text is split on every comma, and fewer than six pieces fail.
    if (parts.size() < 6) return false;
    FontParts p;
    p.strName = parts[0];
    if (!TryParseNumber(parts[1], p.dSize)) return false;
    // Sizes are kept in single precision; one it cannot hold would be written
    // back as "inf", a text no reader takes.
    if (!std::isfinite(static_cast<float>(p.dSize))) return false;
    if (!TryReadSwitch(parts[2], p.bBold) || !TryReadSwitch(parts[3], p.bItalic) ||
        !TryReadSwitch(parts[4], p.bStrikethru) || !TryReadSwitch(parts[5], p.bUnderline))
        return false;
    // out is written only when every part has parsed.
    out = p;
    return true;
}

bool IsShowableFontText(const QString& text) {
    FontParts p;
    // Example: "Arial,0,False,False,False,False" fails on its size, and "
    // ,9,False,False,False,False" fails on its blank name.
    return TryParseFontText(text, p) && !p.strName.trimmed().isEmpty() && p.dSize > 0 && p.dSize <= kMaxFontSize;
}

} // namespace qv
