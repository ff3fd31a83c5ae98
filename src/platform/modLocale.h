#pragma once
// modLocale: every text the user sees, by number, in the user-interface language;
// the form pass that swaps design captions ("Add Page#2038") for table texts and
// sets the interface font; message boxes by text number; the mouse pointer stack.
//
// String tables. Two tables with one numbering, English (1033) and Japanese (1041),
// are resources of the program: ":/quorvel/strings/strings_en.tsv" and
// ":/quorvel/strings/strings_ja.tsv" (sources in src/platform/strings/). Format,
// UTF-8, one text a line:
//     <number> TAB <text>
// The text runs to the end of the line, trailing blanks included. Escapes in the
// text: \n line feed, \r carriage return, \t tab, \\ backslash. Lines starting
// with "#" and empty lines are skipped. A number with no line has no text and
// gives the empty text. The Japanese table has every English number plus 545 and
// 546; list texts of the property catalogue begin with the same "N - " in both,
// because the grid turns a chosen list text back into its leading number.
//
// Language. Japanese when the primary user-interface language of the desktop is
// Japanese, English otherwise. The environment variable QUORVEL_LANG ("ja"/"en")
// overrides the desktop, and SetUiLanguage (the apps' --lang option) overrides both.
//
// The module keeps process-wide state (chosen language, loaded tables, pointer
// stack); it is meant for the user-interface thread.
#include <QCursor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <type_traits>

class QWidget;

namespace qv {

constexpr qint32 LangEnglish = 1033;
constexpr qint32 LangJapanese = 1041;

// "ja" or "en" (letter case ignored) fixes the language; an empty text drops the
// fixed choice so that QUORVEL_LANG and the desktop decide again. False (and no
// change) for any other text.
bool SetUiLanguage(const QString& lang);
// 1033 or 1041.
qint32 UiLanguageId();
bool IsJapaneseUi();

// The text with number lId in the table in use (or in the table of language
// lLangId); empty when there is none.
QString LoadStringById(qint32 lId);
QString LoadStringById(qint32 lId, qint32 lLangId);
// Every number that has a text in the table of lLangId, ascending.
QList<qint32> StringTableIds(qint32 lLangId);

// A text is returned unchanged; a number gives the table's text with that number.
// Anything else (Empty, Null, arrays, objects, numbers outside the table) gives "".
QString LStr(const QVariant& id);

// LStr(id) with %1% replaced by values[0], %2% by values[1], ...
QString LFormat(const QVariant& id, const QVariantList& values);

namespace localedetail {
template <typename T>
QVariant ToVariant(const T& value) {
    if constexpr (std::is_constructible_v<QVariant, const T&>)
        return QVariant(value);
    else
        return QVariant::fromValue(value);
}
} // namespace localedetail

// LFormat(106, 3), LFormat(107, "%1%"): each further argument is one value.
template <typename... Args>
    requires(sizeof...(Args) > 0)
QString LFormat(const QVariant& id, const Args&... values) {
    return LFormat(id, QVariantList{localedetail::ToVariant(values)...});
}

// Every %n% of text replaced by value. What a replacement inserts is not searched
// again, so a value that holds the marker itself goes in literally.
QString ReplaceParam(const QString& text, qint32 n, const QString& value);

// The caption rule: when the part after the last "#" is a whole number, the whole
// text becomes the table text of that number (empty if the table has none);
// otherwise the text is returned unchanged.
QString ResolveCaption(const QString& text);

// The operating system's major version for the interface font rule; on Linux the
// kernel's major version, never below 6.
qint32 GetOSMajorVersion();

// The interface font family by the rule text 11 (text 10 below version 6), then
// text 12, then text 13, the first one found in installedFamilies (letter case
// ignored; the installed spelling is returned); empty when none is installed.
QString PickInterfaceFamily(qint32 lOSMajor, const QStringList& installedFamilies);
// The font of the user interface: the application font with the family chosen by
// PickInterfaceFamily among the installed families, or the application font as it
// is when none of them is installed.
QFont InterfaceFont();

// Localises a loaded form: window title and, for every child widget and action,
// texts, titles, placeholders, tool tips, status tips, tab and tool box item texts,
// header texts of tree and table widgets go through the caption rule; the form
// (and each child window or child with a font of its own) gets the interface font
// family, or the font named by fontName (a font name, or a text number). Entries
// of combo and list boxes are left alone. Every failure is ignored.
void LocalizeForm(QWidget* form, const QString& fontName = {});

// A message box through clsMessageService. prompt and title are LStr'd; an Empty
// title means the executable's name. values: Empty for none, an array (QVariantList
// or QStringList) for %1%, %2%, ... by position, any other value for %1%.
// Returns the MsgBox result.
int LMsgBox(const QVariant& prompt, int buttons, const QVariant& title = {},
            const QVariant& values = {});

// Pointer numbers: 0 default, 1 arrow, 2 cross, 3 I-beam, 4 icon, 5 size,
// 6 size NE-SW, 7 size N-S, 8 size NW-SE, 9 size W-E, 10 up arrow, 11 hourglass,
// 12 no drop, 13 arrow and hourglass, 14 arrow and question, 15 size all,
// 99 custom (the hand). Unknown numbers give the arrow.
Qt::CursorShape MousePointerShape(int pointer);
// Saves the current pointer and shows `pointer`; returns the number saved.
qint16 ChangeMousePointer(int pointer);
// Brings back the pointer saved last; returns the number still saved. With nothing
// saved it writes "Error in UnChangeMousePointer" to the debug channel and changes
// nothing.
qint16 UnChangeMousePointer();
// The system's hand cursor for use as a control's mouse icon; none without a
// windowing system.
std::optional<QCursor> GetHandCursor();

} // namespace qv
