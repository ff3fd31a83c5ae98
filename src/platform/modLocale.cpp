/*
 * Provides the user-interface texts, fonts, message boxes, mouse pointer and error reports.
 * Numbered texts are read once per language from tab-separated resource tables, and the language
 * comes from SetUiLanguage, then QUORVEL_LANG, then the desktop, cached until reset. LFormat and
 * LMsgBox fill %n% markers in those texts, and LocalizeForm walks a form, replacing every caption
 * ending in "#number" with the table text and setting the chosen font family. ChangeMousePointer
 * and UnChangeMousePointer keep a stack of override cursors and must be called in pairs.
 */
#include "platform/modLocale.h"
#include "platform/modErrorReport.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modVariant.h"
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QMainWindow>
#include <QMdiArea>
#include <QMetaProperty>
#include <QSet>
#include <QSysInfo>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBox>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>
#include <vector>

// The tables live in a static library; its resource initialiser is only linked in
// when something refers to it.
static void InitStringResources() { Q_INIT_RESOURCE(strings); }

namespace qv {

namespace {

// ---- tables ---------------------------------------------------------------

QString Unescape(QStringView s) {
    QString out;
    out.reserve(s.size());
    // A backslash as the last character has nothing to escape and is copied as it is; "\\q" stays
    // as both characters.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != QLatin1Char('\\') || i + 1 == s.size()) {
            out += c;
            continue;
        }
        const QChar e = s[++i];
        switch (e.unicode()) {
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += e; break; // unknown escapes stay as written
        }
    }
    return out;
}

// Each line is a decimal id, a tab and the text. Blank lines and lines starting with '#' are
// skipped, and a missing file gives an empty table, so every lookup then yields an empty string.
QHash<qint32, QString> ReadTable(const QString& path) {
    InitStringResources();
    QHash<qint32, QString> table;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        DebugPrint(QStringLiteral("String table missing: ") + path);
        return table;
    }
    const QString all = QString::fromUtf8(file.readAll());
    const auto lines = QStringView(all).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        // A tab at position 0 or no tab at all gives no id and the line is skipped; "12\tHello\\n"
        // gives id 12 and the text "Hello" with a newline. For a repeated id the later line
        // replaces the earlier one.
        const qint32 id = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (!ok || id < 0 || id > 65535) {
            DebugPrint(QStringLiteral("String table line skipped: ") + line.toString());
            continue;
        }
        table.insert(id, Unescape(line.mid(tab + 1)));
    }
    return table;
}

// Both tables are read on the first call, once each, through function-local statics. Any language
// id other than Japanese gets the English table.
const QHash<qint32, QString>& Table(qint32 langId) {
    static const QHash<qint32, QString> en = ReadTable(QStringLiteral(":/quorvel/strings/strings_en.tsv"));
    static const QHash<qint32, QString> ja = ReadTable(QStringLiteral(":/quorvel/strings/strings_ja.tsv"));
    return langId == LangJapanese ? ja : en;
}

// ---- language -------------------------------------------------------------

struct LanguageState {
    qint32 lForced = 0;   // set by SetUiLanguage; 0 = not set
    qint32 lResolved = 0; // cached choice; 0 = not yet decided
};

LanguageState& Lang() {
    static LanguageState state;
    return state;
}

// Only the bare codes are known, ignoring case and outer spaces: " JA " gives Japanese, while
// "ja-JP" gives 0.
qint32 LangFromCode(const QString& code) {
    const QString c = code.trimmed().toLower();
    if (c == QLatin1String("ja")) return LangJapanese;
    if (c == QLatin1String("en")) return LangEnglish;
    return 0;
}

qint32 DesktopLanguage() {
    // The first preferred UI language decides; the locale's own language is used only when the
    // system lists none.
    const QStringList ui = QLocale::system().uiLanguages();
    const bool japanese = ui.isEmpty()
        ? QLocale::system().language() == QLocale::Japanese
        : QLocale(ui.first()).language() == QLocale::Japanese;
    return japanese ? LangJapanese : LangEnglish;
}

// Priority: a forced language, then QUORVEL_LANG, then the desktop. An unrecognised QUORVEL_LANG
// value falls through to the desktop.
qint32 ResolveLanguage() {
    LanguageState& s = Lang();
    if (s.lForced) return s.lForced;
    if (const qint32 env = LangFromCode(qEnvironmentVariable("QUORVEL_LANG"))) return env;
    return DesktopLanguage();
}

QString ValueText(const QVariant& v) {
    try {
        // A value that cannot be converted gives an empty text, so its marker is blanked rather
        // than the whole message failing.
        return CStr(v);
    } catch (...) {
        return QString();
    }
}

// ---- form pass ------------------------------------------------------------

template <typename F>
void Quietly(F&& step) {
    // Every exception is swallowed, so one failing text or font step does not stop the rest of a
    // form pass.
    try {
        step();
    } catch (...) {
    }
}

// Writes a QString property through the caption rule when it is writable and the
// rule changes it. Unchanged texts are not written back: writing a QLabel's text
// would drop its pixmap, writing a QLineEdit's text its undo history.
void ResolveProperty(QObject* obj, const char* name) {
    const QMetaObject* mo = obj->metaObject();
    // Only writable QString properties take part; a widget without the property is left alone.
    const int index = mo->indexOfProperty(name);
    if (index < 0) return;
    const QMetaProperty prop = mo->property(index);
    if (!prop.isWritable() || prop.metaType() != QMetaType::fromType<QString>()) return;
    const QString before = prop.read(obj).toString();
    const QString after = ResolveCaption(before);
    if (after != before) prop.write(obj, after);
}

template <typename Get, typename Set>
void ResolveText(Get get, Set set) {
    const QString before = get();
    const QString after = ResolveCaption(before);
    if (after != before) set(after);
}

void LocalizeAction(QAction* a) {
    // Each of the five texts is resolved on its own, so a failure in one still lets the others be
    // replaced.
    Quietly([&] { ResolveText([&] { return a->text(); }, [&](const QString& t) { a->setText(t); }); });
    Quietly([&] { ResolveText([&] { return a->iconText(); }, [&](const QString& t) { a->setIconText(t); }); });
    Quietly([&] { ResolveText([&] { return a->toolTip(); }, [&](const QString& t) { a->setToolTip(t); }); });
    Quietly([&] { ResolveText([&] { return a->statusTip(); }, [&](const QString& t) { a->setStatusTip(t); }); });
    Quietly([&] { ResolveText([&] { return a->whatsThis(); }, [&](const QString& t) { a->setWhatsThis(t); }); });
}

// Combo boxes and spin boxes carry their entries and values in inner widgets (an
// editable combo's line edit shows the current entry); those are not captions.
bool InsideEntryWidget(QWidget* w, QWidget* form) {
    // The walk starts at the parent, so a combo or spin box itself is still localized; only
    // widgets inside one, up to the form, are skipped.
    for (QWidget* p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p)) return true;
    return false;
}

void SetFamily(QWidget* w, const QString& family) {
    // Only the family is marked as set, so size, weight and style stay inherited
    // (or as the widget had them itself).
    QFont f = w->testAttribute(Qt::WA_SetFont) ? w->font() : QFont();
    f.setFamilies({family});
    w->setFont(f);
}

void LocalizeWidget(QWidget* w, const QString& family) {
    // Only windows and widgets with a font of their own get the family; the rest inherit it from
    // them.
    if (!family.isEmpty() && (w->isWindow() || w->testAttribute(Qt::WA_SetFont)))
        Quietly([&] { SetFamily(w, family); });
    for (const char* name : {"text", "title", "placeholderText", "windowTitle"})
        Quietly([&] { ResolveProperty(w, name); });
    Quietly([&] { ResolveText([&] { return w->toolTip(); }, [&](const QString& t) { w->setToolTip(t); }); });
    Quietly([&] { ResolveText([&] { return w->statusTip(); }, [&](const QString& t) { w->setStatusTip(t); }); });
    Quietly([&] { ResolveText([&] { return w->whatsThis(); }, [&](const QString& t) { w->setWhatsThis(t); }); });

    // Tab, tool-box and header item texts are not widget properties, so they are resolved item by
    // item.
    if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i) {
            Quietly([&] { ResolveText([&] { return bar->tabText(i); }, [&](const QString& t) { bar->setTabText(i, t); }); });
            Quietly([&] { ResolveText([&] { return bar->tabToolTip(i); }, [&](const QString& t) { bar->setTabToolTip(i, t); }); });
        }
    } else if (auto* box = qobject_cast<QToolBox*>(w)) {
        for (int i = 0; i < box->count(); ++i) {
            Quietly([&] { ResolveText([&] { return box->itemText(i); }, [&](const QString& t) { box->setItemText(i, t); }); });
            Quietly([&] { ResolveText([&] { return box->itemToolTip(i); }, [&](const QString& t) { box->setItemToolTip(i, t); }); });
        }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        if (QTreeWidgetItem* header = tree->headerItem())
            for (int c = 0; c < header->columnCount(); ++c)
                Quietly([&] { ResolveText([&] { return header->text(c); }, [&](const QString& t) { header->setText(c, t); }); });
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (QTableWidgetItem* item = table->horizontalHeaderItem(c))
                Quietly([&] { ResolveText([&] { return item->text(); }, [&](const QString& t) { item->setText(t); }); });
        for (int r = 0; r < table->rowCount(); ++r)
            if (QTableWidgetItem* item = table->verticalHeaderItem(r))
                Quietly([&] { ResolveText([&] { return item->text(); }, [&](const QString& t) { item->setText(t); }); });
    }
}

bool IsMultipleDocumentFrame(QWidget* form) {
    // True for an MDI area itself or for a main window whose central widget is one; LocalizeForm
    // leaves such a frame's font untouched.
    if (qobject_cast<QMdiArea*>(form)) return true;
    auto* main = qobject_cast<QMainWindow*>(form);
    return main && qobject_cast<QMdiArea*>(main->centralWidget());
}

// The family for an explicit font name: the name itself, or the table text when
// the name is a text number; then texts 12 and 13 as fallbacks.
QString PickNamedFamily(const QString& fontName, const QStringList& installed) {
    bool isNumber = false;
    // A name such as " 42 " trims to a number, so table text 42 is looked up instead; the match is
    // case-insensitive and returns the installed spelling.
    const int id = fontName.trimmed().toInt(&isNumber);
    const QString wanted = isNumber ? LoadStringById(id) : fontName;
    for (const QString& name : {wanted, LoadStringById(12), LoadStringById(13)}) {
        if (name.isEmpty()) continue;
        for (const QString& family : installed)
            if (family.compare(name, Qt::CaseInsensitive) == 0) return family;
    }
    return QString();
}

// A process with only a QCoreApplication has no GUI, so the font and cursor steps are skipped
// there.
bool HaveGui() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// ---- pointer stack ----------------------------------------------------------

struct SavedPointer {
    int lPointer = 0;
    bool bOverride = false; // an override cursor was pushed for it
};

// Each ChangeMousePointer pushes one entry and each UnChangeMousePointer pops one, so the depth
// reported is the number of unmatched calls.
std::vector<SavedPointer>& PointerStack() {
    static std::vector<SavedPointer> stack;
    return stack;
}

} // namespace

// ---- language ---------------------------------------------------------------

bool SetUiLanguage(const QString& lang) {
    LanguageState& s = Lang();
    // An empty code clears both the forced and the cached language, so the next UiLanguageId
    // resolves afresh.
    if (lang.trimmed().isEmpty()) {
        s.lForced = 0;
        s.lResolved = 0;
        return true;
    }
    const qint32 id = LangFromCode(lang);
    // An unknown code returns false and leaves the current language unchanged.
    if (!id) return false;
    s.lForced = id;
    s.lResolved = id;
    return true;
}

qint32 UiLanguageId() {
    LanguageState& s = Lang();
    // The environment and the desktop are read once; later changes to them are not seen until
    // SetUiLanguage("") resets the cache.
    if (!s.lResolved) s.lResolved = ResolveLanguage();
    return s.lResolved;
}

bool IsJapaneseUi() { return UiLanguageId() == LangJapanese; }

// ---- texts ----------------------------------------------------------------------

QString LoadStringById(qint32 lId) { return LoadStringById(lId, UiLanguageId()); }

// An id missing from the table gives an empty string.
QString LoadStringById(qint32 lId, qint32 lLangId) { return Table(lLangId).value(lId); }

QList<qint32> StringTableIds(qint32 lLangId) {
    QList<qint32> ids = Table(lLangId).keys();
    // QHash keys come in no set order, so they are sorted ascending.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString LStr(const QVariant& id) {
    // A string is returned as the text itself, so LStr("12") gives "12" while LStr(12) gives table
    // text 12.
    switch (VarTypeOf(id)) {
    case VarType::String: return id.toString();
    case VarType::Empty:
    case VarType::Null:
    case VarType::Object:
    case VarType::Array: return QString();
    default: break;
    }
    if (IsArrayVariant(id)) return QString();
    try {
        return LoadStringById(CLng(id));
    } catch (...) {
        return QString();
    }
}

QString ReplaceParam(const QString& text, qint32 n, const QString& value) {
    // For n = 2 the marker is "%2%".
    const QString marker = QLatin1Char('%') + QString::number(n) + QLatin1Char('%');
    // QString::replace continues after each insertion, never inside it.
    return QString(text).replace(marker, value);
}

QString LFormat(const QVariant& id, const QVariantList& values) {
    QString text = LStr(id);
    // values[0] fills %1%, values[1] fills %2%, and so on: "Saved %1% of %2%" with {3, 5} gives
    // "Saved 3 of 5".
    for (qsizetype i = 0; i < values.size(); ++i)
        text = ReplaceParam(text, static_cast<qint32>(i + 1), ValueText(values[i]));
    return text;
}

QString ResolveCaption(const QString& text) {
    // Only the last '#' counts, and everything after it must be digits: "&File#101" becomes table
    // text 101 as a whole, discarding "&File". "File#" and "File#1a" stay unchanged.
    const qsizetype hash = text.lastIndexOf(QLatin1Char('#'));
    if (hash < 0) return text;
    const QStringView rest = QStringView(text).mid(hash + 1);
    if (rest.isEmpty()) return text;
    for (QChar c : rest)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return text;
    bool ok = false;
    const qint32 id = rest.toInt(&ok);
    // A digit run too long for a 32-bit number fails to convert and leaves the caption as written.
    if (!ok) return text;
    return LoadStringById(id);
}

// ---- fonts and forms ---------------------------------------------------------------

qint32 GetOSMajorVersion() {
    // Linux desktops are all "modern" for the font rule; the kernel's major number
    // only ever raises it.
    bool ok = false;
    // A kernel "5.15.0" gives 5, raised to 6, and an unreadable version gives 6, so the result is
    // at least 6 and PickInterfaceFamily starts from text 11.
    const qint32 major = QSysInfo::kernelVersion().section(QLatin1Char('.'), 0, 0).toInt(&ok);
    return ok ? std::max(major, 6) : 6;
}

QString PickInterfaceFamily(qint32 lOSMajor, const QStringList& installedFamilies) {
    // Candidates are tried in order, text 10 or 11 and then texts 12 and 13. The first one
    // installed wins, and an empty string means none is.
    const QString first = LoadStringById(lOSMajor < 6 ? 10 : 11);
    for (const QString& name : {first, LoadStringById(12), LoadStringById(13)}) {
        if (name.isEmpty()) continue;
        for (const QString& family : installedFamilies)
            if (family.compare(name, Qt::CaseInsensitive) == 0) return family;
    }
    return QString();
}

QFont InterfaceFont() {
    if (!HaveGui()) return QFont();
    // Starting from the application font keeps its size, weight and style; only the family may
    // change.
    QFont font = QApplication::font();
    const QString family = PickInterfaceFamily(GetOSMajorVersion(), QFontDatabase::families());
    if (!family.isEmpty()) font.setFamilies({family});
    return font;
}

// Order: the family is chosen, then the form's own title and tooltip, then all actions, then every
// descendant widget. A null form does nothing.
void LocalizeForm(QWidget* form, const QString& fontName) {
    if (!form) return;
    QString family;
    Quietly([&] {
        if (!HaveGui()) return;
        // An empty fontName uses the interface family, and a given name is looked up among the
        // installed families.
        family = fontName.isEmpty() ? InterfaceFont().family()
                                    : PickNamedFamily(fontName, QFontDatabase::families());
        // An explicit name nobody has installed falls back to the desktop font.
        if (family.isEmpty()) family = QApplication::font().family();
    });
    if (!IsMultipleDocumentFrame(form) && !family.isEmpty())
        Quietly([&] { SetFamily(form, family); });
    Quietly([&] { ResolveText([&] { return form->windowTitle(); }, [&](const QString& t) { form->setWindowTitle(t); }); });
    Quietly([&] { ResolveText([&] { return form->toolTip(); }, [&](const QString& t) { form->setToolTip(t); }); });

    // Actions first: tool buttons and menus take their texts from them.
    QSet<QAction*> actions;
    // Actions are gathered into a set from the form's children, the form and every widget, so an
    // action shared by a menu and a toolbar is resolved once.
    Quietly([&] {
        for (QAction* a : form->findChildren<QAction*>()) actions.insert(a);
        for (QAction* a : form->actions()) actions.insert(a);
        for (QWidget* w : form->findChildren<QWidget*>())
            for (QAction* a : w->actions()) actions.insert(a);
    });
    for (QAction* a : std::as_const(actions)) LocalizeAction(a);

    // findChildren is recursive, so nested widgets are included.
    const QList<QWidget*> widgets = form->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (InsideEntryWidget(w, form)) continue;
        LocalizeWidget(w, family);
    }
}

// ---- message box ---------------------------------------------------------------

int LMsgBox(const QVariant& prompt, int buttons, const QVariant& title, const QVariant& values) {
    MessageRequest request;
    request.lButtons = buttons;
    request.strPrompt = LStr(prompt);
    // Without a title the executable's base name is used, or the application name when the path is
    // unknown.
    if (IsEmptyVariant(title)) {
        const QString exe = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
        request.strTitle = exe.isEmpty() ? QCoreApplication::applicationName() : QFileInfo(exe).completeBaseName();
    } else {
        request.strTitle = LStr(title);
    }
    // An array fills %1%, %2% and so on in order; a single non-empty value fills %1% only.
    if (IsArrayVariant(values)) {
        const QVariantList list = values.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            request.strPrompt = ReplaceParam(request.strPrompt, static_cast<qint32>(i + 1), ValueText(list[i]));
    } else if (!IsEmptyVariant(values)) {
        request.strPrompt = ReplaceParam(request.strPrompt, 1, ValueText(values));
    }
    return clsMessageService::Instance().Show(request);
}

// ---- mouse pointer -------------------------------------------------------------

Qt::CursorShape MousePointerShape(int pointer) {
    // Any number not listed, including negatives, gives the arrow.
    switch (pointer) {
    case 0:
    case 1: return Qt::ArrowCursor;
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 4: return Qt::ArrowCursor;
    case 5: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    case 15: return Qt::SizeAllCursor;
    case 99: return Qt::PointingHandCursor;
    default: return Qt::ArrowCursor;
    }
}

qint16 ChangeMousePointer(int pointer) {
    auto& stack = PointerStack();
    SavedPointer saved{pointer, false};
    if (HaveGui()) {
        // Qt keeps its own stack of override cursors, and each restore undoes one push.
        QGuiApplication::setOverrideCursor(QCursor(MousePointerShape(pointer)));
        saved.bOverride = true;
    }
    stack.push_back(saved);
    // Returns the new depth, clamped to 32767 to fit the 16-bit result.
    return static_cast<qint16>(std::min<size_t>(stack.size(), 32767));
}

qint16 UnChangeMousePointer() {
    auto& stack = PointerStack();
    if (stack.empty()) {
        DebugPrint(QStringLiteral("Error in UnChangeMousePointer"));
        return 0;
    }
    const SavedPointer saved = stack.back();
    stack.pop_back();
    // The override is restored only if one was pushed for this entry and Qt still has one, so an
    // unbalanced restore elsewhere is not undone twice.
    if (saved.bOverride && HaveGui() && QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    return static_cast<qint16>(std::min<size_t>(stack.size(), 32767));
}

std::optional<QCursor> GetHandCursor() {
    if (!HaveGui()) return std::nullopt;
    return QCursor(Qt::PointingHandCursor);
}

// ---------------------------------------------------------------- error reports (modErrorReport.h)

int LErrorReport(qint32 lNumber, const QString& strDescription) {
    // The number is shown as its 32-bit pattern, so -1 becomes "0xFFFFFFFF:" followed by the
    // description.
    const QString text = ErrorReportText(lNumber, strDescription);
    if (clsMessageService::Instance().IsShowing()) {
        DebugPrint(text);
        return 0;
    }
    return LMsgBox(text, MsgBox::OKOnly);
}

int LErrorReport(const std::exception& e) {
    // An error of ours keeps its own number and description; anything else is reported as error 5
    // with its what() text.
    if (const auto* err = dynamic_cast<const clsError*>(&e)) return LErrorReport(err->Number(), err->Description());
    return LErrorReport(5, QString::fromUtf8(e.what()));
}

} // namespace qv
