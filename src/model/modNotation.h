#pragma once
// modNotation: the property-text notation shared by pages, control models, the run
// cycle, the binding dialog and the property commit.
//
// A property text is a value part, optionally followed by a binding
// ";#" + direction character + variable number ("0;#+12", ";#-3", "Start;#*7").
// Only value parts ever reach live controls; the run cycle parses the binding.
// Value parts are read as texts, colours, switches, fonts, lists or whole numbers
// (strictly or leniently) by the functions below. None of them throws.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qv {

// Direction codes of a binding.
enum VarsDirection : qint32 {
    VARS_DIR_NONE = -1, // any other character: parses, but is neither refreshed nor written
    VARS_DIR_IN = 0,    // "+"
    VARS_DIR_OUT = 1,   // "-"
    VARS_DIR_INOUT = 2  // "*"
};

// The binding separator.
inline QString VarsSeparator() { return QStringLiteral(";#"); }

// The text before the first ";#", the whole text when there is none.
QString SplitPropertyPart(const QString& strText);

// Parses a binding. Outputs start as ("", -1, 0). True when the text is a binding;
// on False the outputs are reset to ("", -1, 0). The number is the lenient reading
// of the text after the direction character, made positive; a number outside the
// 32-bit range makes the text no binding.
bool ParseVarsProperty(const QString& strText, QString& strValue, qint32& lDirection, qint32& lNumber);

// The value the run cycle writes to a variable for a value part: for "List" (exact
// case) the texts between the commas as a QStringList (one element without commas),
// for every other name the value part as text.
QVariant SplitVarsList(const QString& strPropName, const QString& strValuePart);

// Whole number, strict: the whole text must be a number (blanks around it, sign,
// fraction, exponent, &H, &O), rounded half to even into the 32-bit range.
bool TryReadStrictLong(const QString& text, qint32& out);

// Whole number, lenient: the longest leading number of the text with every blank
// removed (&H / &O read hex / octal digits); no number at all gives 0. Rounded half
// to even. Fails only when the result lies outside the 32-bit range.
bool TryReadLenientLong(const QString& text, qint32& out);
// Same, the answer only (0 when the reading fails).
qint32 LenientLong(const QString& text);
// The lenient reading without rounding: the number at the start of the text, as
// the property grid turns an edited text back into a number ("1 - Right Justify"
// gives 1). False only when the number does not fit a double or, for &H/&O, 32 bits.
bool TryReadLenientNumber(const QString& text, double& out);

// Colour number: decimal or &H text; eight hex digits give the 32-bit pattern
// ("&H8000000F" == -2147483633). Empty text is no colour.
bool TryReadColor(const QString& text, qint32& out);

// Switch: "True"/"False" in any case, or a number (0 False, others True).
bool TryReadSwitch(const QString& text, bool& out);
inline QString SwitchText(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }

// Run-time values (what a variable holds) -> the forms a live control takes.
// Texts are read by the rules above, numbers and Booleans converted, Empty is 0 /
// False; Null, arrays and objects fail.
bool TryVariantToLong(const QVariant& v, qint32& out);
bool TryVariantToColor(const QVariant& v, qint32& out);
bool TryVariantToSwitch(const QVariant& v, bool& out);
bool TryVariantToText(const QVariant& v, QString& out);
// |n|: the whole number made positive (fails for the one Long that has no positive).
bool TryVariantToAbsLong(const QVariant& v, qint32& out);

// Fonts: "name,size,bold,italic,strikethru,underline".
struct FontParts {
    QString strName;
    double dSize = 9;
    bool bBold = false;
    bool bItalic = false;
    bool bStrikethru = false;
    bool bUnderline = false;
};

// The default font text of a new model and of every font that cannot be applied:
// "ＭＳ Ｐゴシック,9,False,False,False,False" on a Japanese system, else
// "Arial,9,False,False,False,False".
QString DefaultFontText();
// Joins the parts; the size in its shortest decimal form (single precision).
QString FontTextFromParts(const QString& name, double size, bool bold, bool italic, bool strikethru,
                          bool underline);
QString FontTextFromParts(const FontParts& parts);
// Splits a font text. False when it has fewer than six parts, a size that is not a
// number, or a switch that is not a switch. Parts after the sixth are ignored.
bool TryParseFontText(const QString& text, FontParts& out);

// The largest font size (points) a control shows; sizes must be above 0.
constexpr double kMaxFontSize = 2048;
// True when a control can show the font text as it stands: it parses, names a
// font (not blank) and its size is above 0 and at most kMaxFontSize. A model
// keeps only such texts, with a live control or without, so that every reader of
// a panel (the designer, the command line tool) keeps the same font.
bool IsShowableFontText(const QString& text);

// Shortest decimal text that reads back as the same single-precision number.
QString ShortestSingleText(double value);

} // namespace qv
