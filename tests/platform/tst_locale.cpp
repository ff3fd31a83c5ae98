// Localisation: both string tables, the language choice, substitution, the caption
// rule, the form pass, message boxes by text number and the mouse pointer stack.
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include <QtTest>
#include <QtWidgets>

using namespace qv;

namespace {
// Switches the language for one test and back to English afterwards.
struct LanguageScope {
    // The constructor sets the given language and the destructor puts English back, so a QCOMPARE
    // that fails and returns early from a slot still leaves English for the next case. The return
    // value of SetUiLanguage is ignored, so a code it refuses leaves the earlier language in
    // force.
    explicit LanguageScope(const QString& lang) { SetUiLanguage(lang); }
    ~LanguageScope() { SetUiLanguage(QStringLiteral("en")); }
};

// Returns the digits before " - " at the very start of a text, or an empty string when there is no
// such prefix. For example, "10 - VtChChartType2dPie" gives "10". The static pattern is built once
// and reused on every call.
QString LeadingListNumber(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^(\\d+) - "));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

// Each private slot is a QtTest case. A slot ending in _data supplies the rows for the slot of the
// same name, which then runs once per row.
class TestLocale : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any case. Starting in English is what lets rows without a language column
    // compare against English texts.
    void initTestCase() {
        SetUiLanguage(QStringLiteral("en"));
        // Debug output is turned on here because pointerStack expects a debug line from
        // UnChangeMousePointer.
        EnableDebugOutput(true); // the debug lines some cases expect are off unless asked for
    }
    // Runs after every case, including failed ones. It resets the language, removes the message
    // answerer and empties the history, so later cases see only their own message requests.
    void cleanup() {
        SetUiLanguage(QStringLiteral("en"));
        clsMessageService::Instance().SetMessageAnswerer({});
        clsMessageService::Instance().ClearHistory();
    }

    // Each row gives a text number and the exact text expected from the English table and from the
    // Japanese table. Trailing blanks, \r\n breaks and quotes must match character for character.
    // Rows with two empty strings (5, 208 and 70000) are numbers with no entry. Rows 545 and 546
    // exist only in Japanese, so English gives empty for them.
    void textByNumber_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("ja");
        QTest::newRow("null entry") << 0 << "#RES_NULL#" << "#RES_NULL#";
        QTest::newRow("font before 6") << 10 << "Tahoma" << "MS UI Gothic";
        QTest::newRow("font from 6") << 11 << "Segoe UI" << QString::fromUtf8("メイリオ");
        QTest::newRow("first fallback") << 12 << "FixedSys" << "MS UI Gothic";
        QTest::newRow("last fallback") << 13 << "System" << "System";
        QTest::newRow("charset") << 14 << "0" << "128";
        QTest::newRow("unused 15") << 15 << "1" << "0";
        QTest::newRow("page pattern") << 106 << "Page%1%" << QString::fromUtf8("ページ%1%");
        QTest::newRow("caption") << 2038 << "Add Page" << QString::fromUtf8("ページの追加");
        QTest::newRow("key prefix caption") << 2002 << "Label" << "Label";
        QTest::newRow("access key") << 3001 << "&Remove" << QString::fromUtf8("削除(&R)");
        QTest::newRow("trailing blank") << 130
            << "Sets a Font object. Then comes Font Name, Size, Bold, Italic, Strikeout and Underline in that order. "
            << QString::fromUtf8("フォントを設定します。フォント名、サイズ、太字、斜体、取り消し線、下線の順に指定します。");
        QTest::newRow("trailing blank 4002") << 4002 << "Tool Bar hides when Operation Panel runs "
            << QString::fromUtf8("操作パネルの実行中はツール バーを隠す");
        QTest::newRow("line break") << 137 << "Returns/sets the text contained in the \r\ncontrol. (Vars available)"
            << QString::fromUtf8("コントロールに表示する\r\nテキストを設定します。(Vars使用可)");
        QTest::newRow("quotes") << 502 << "\"#\", \";\" and \"*\" are not available. "
            << QString::fromUtf8("\"#\"、\";\"、\"*\" は使用できません。");
        QTest::newRow("leading blank") << 535 << " \"%1% is Numeric expression from 1 through 32727.\""
            << QString::fromUtf8(" \"%1% には 1 から 32727 までの数値を指定してください。\"");
        QTest::newRow("image failure") << 547
            << "Failed to Load Image.\r\n\r\nFactor is thought\r\n\r\n  ?Image file is broken.\r\n  ?Cannot be loaded by this file type. "
            << QString::fromUtf8("画像を読み込めませんでした。\r\n\r\n次の原因が考えられます。\r\n\r\n  ・画像ファイルが壊れている。\r\n  ・この種類のファイルは読み込めない。");
        QTest::newRow("filter") << 492 << "Picture File (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif"
            << QString::fromUtf8("画像ファイル (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif");
        QTest::newRow("list text") << 119 << "2 - Center" << QString::fromUtf8("2 - 中央揃え");
        QTest::newRow("ten in list") << 464 << "10 - VtChChartType2dPie" << QString::fromUtf8("10 - 2D 円");
        QTest::newRow("shared description") << 446 << "Object Name" << QString::fromUtf8("オブジェクト名");
        QTest::newRow("grid widths: ja only") << 545 << "" << QString::fromUtf8(
            "グリッドの列の幅 (twip) を \"|\" 区切りで設定します。値が 1 つだけのとき、または 2 番目が \"%\" のときはすべての列を同じ幅にします。(Vars使用可)");
        QTest::newRow("grid heights: ja only") << 546 << "" << QString::fromUtf8(
            "グリッドの行の高さ (twip) を \"|\" 区切りで設定します。値が 1 つだけのとき、または 2 番目が \"%\" のときはすべての行を同じ高さにします。(Vars使用可)");
        QTest::newRow("gap") << 5 << "" << "";
        QTest::newRow("gap in descriptions") << 208 << "" << "";
        QTest::newRow("app menu") << 8004 << "Save &As..." << QString::fromUtf8("名前を付けて保存(&A)...");
        QTest::newRow("app filter") << 8006 << "Panel File (*.xml)|*.xml|All Files (*.*)|*.*"
            << QString::fromUtf8("パネル ファイル (*.xml)|*.xml|すべてのファイル (*.*)|*.*");
        QTest::newRow("last app text") << 8009 << "Couldn't save the panel file."
            << QString::fromUtf8("パネル ファイルを保存できませんでした。");
        QTest::newRow("beyond range") << 70000 << "" << "";
    }
    // Reads the same number three ways: through LStr in the current language, and through
    // LoadStringById with each table forced. It then switches to Japanese to show that LStr
    // follows the language choice.
    void textByNumber() {
        QFETCH(int, id);
        QFETCH(QString, en);
        QFETCH(QString, ja);
        // initTestCase and cleanup leave English in force here, so LStr must match the English
        // column.
        QCOMPARE(LStr(id), en);
        QCOMPARE(LoadStringById(id, LangEnglish), en);
        QCOMPARE(LoadStringById(id, LangJapanese), ja);
        // The scope lasts until the slot returns, which restores English before the next row runs.
        LanguageScope scope(QStringLiteral("ja"));
        QCOMPARE(UiLanguageId(), LangJapanese);
        QCOMPARE(LStr(id), ja);
    }

    // The QVariant form of LStr returns text unchanged, even text made of digits such as "2038".
    // Integer types are looked up as text numbers. Empty, Null, lists, negative and overflowing
    // values all give an empty string. The value 2038.5 must find text 2038, which rounding half
    // to even gives, whereas rounding half up would ask for 2039.
    void lstrOfValues_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text stays text") << QVariant(QStringLiteral("Add Page")) << "Add Page";
        QTest::newRow("digits as text stay text") << QVariant(QStringLiteral("2038")) << "2038";
        QTest::newRow("empty text") << QVariant(QString()) << "";
        QTest::newRow("long") << QVariant(qint32(2038)) << "Add Page";
        QTest::newRow("integer") << QVariant(qint16(2047)) << "Fit to canvas";
        QTest::newRow("double rounds half to even") << QVariant(2038.5) << "Add Page";
        QTest::newRow("Empty") << QVariant() << "";
        QTest::newRow("Null") << QVariant::fromValue(nullptr) << "";
        QTest::newRow("array") << QVariant(QVariantList{2038}) << "";
        QTest::newRow("negative") << QVariant(-1) << "";
        QTest::newRow("overflow") << QVariant(1e12) << "";
    }
    void lstrOfValues() {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QCOMPARE(LStr(value), expected);
    }

    // The Japanese table must serve wherever the English one does, and the grid
    // turns a chosen list text back into its leading number in either language.
    void tablesHaveTheSameNumbers() {
        // These are the text numbers each table holds. The English list must lack 545 and 546.
        // Adding those two and sorting must give exactly the Japanese list, so StringTableIds has
        // to return ascending numbers without duplicates.
        const QList<qint32> en = StringTableIds(LangEnglish);
        const QList<qint32> ja = StringTableIds(LangJapanese);
        QVERIFY(!en.contains(545) && !en.contains(546));
        QList<qint32> expected = en;
        expected << 545 << 546;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ja, expected);
        // Every Japanese entry must be non-empty. For numbers 112 through 488 whose English text
        // starts with "<digits> - ", the Japanese text must start with the same digits. For
        // example, 119 gives "2" from both "2 - Center" and its Japanese text.
        for (qint32 id : ja) {
            const QString jaText = LoadStringById(id, LangJapanese);
            QVERIFY2(!jaText.isEmpty(), qPrintable(QString::number(id)));
            const QString enNumber = LeadingListNumber(LoadStringById(id, LangEnglish));
            if (id >= 112 && id <= 488 && !enNumber.isEmpty())
                QVERIFY2(LeadingListNumber(jaText) == enNumber, qPrintable(QString::number(id) + " " + jaText));
        }
    }

    void languageChoice() {
        // The current QUORVEL_LANG is saved so the guard can put it back and reset English however
        // the case ends.
        const QByteArray saved = qgetenv("QUORVEL_LANG");
        auto restore = qScopeGuard([&] {
            qputenv("QUORVEL_LANG", saved);
            SetUiLanguage(QStringLiteral("en"));
        });
        qputenv("QUORVEL_LANG", "ja");
        // An empty argument hands the choice back to the variable. With "ja" set, the language
        // becomes Japanese and IsJapaneseUi agrees.
        QVERIFY(SetUiLanguage(QString())); // back to environment and desktop
        QCOMPARE(UiLanguageId(), LangJapanese);
        QVERIFY(IsJapaneseUi());
        // A named language overrides the variable and is matched without regard to case, as "EN"
        // shows.
        QVERIFY(SetUiLanguage(QStringLiteral("EN"))); // the command line wins
        QCOMPARE(UiLanguageId(), LangEnglish);
        // An unknown code such as "fr" returns false and keeps the language that was already set.
        QVERIFY(!SetUiLanguage(QStringLiteral("fr")));
        QCOMPARE(UiLanguageId(), LangEnglish);
        // After the variable changes to "en", an empty argument gives English. This shows the
        // variable is read again on each call.
        qputenv("QUORVEL_LANG", "en");
        QVERIFY(SetUiLanguage(QString()));
        QCOMPARE(UiLanguageId(), LangEnglish);
        QVERIFY(SetUiLanguage(QStringLiteral("ja")));
        QCOMPARE(LStr(106), QString::fromUtf8("ページ%1%"));
    }

    // Rows give a language, a text number or literal text, the values, and the result. %n% takes
    // the nth value, counting from 1. Markers without a value stay in place, and every occurrence
    // of a marker is replaced. %1% does not match inside %10%, and a value that is itself a marker
    // is not substituted again. true prints as "True", and Empty and unconvertible values print as
    // nothing. A number with no text gives "" even when values are given.
    void substitution_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("expected");
        QTest::newRow("page name") << "en" << QVariant(106) << QVariantList{3} << "Page3";
        QTest::newRow("page name ja") << "ja" << QVariant(106) << QVariantList{3} << QString::fromUtf8("ページ3");
        QTest::newRow("marker as value") << "en" << QVariant(107) << QVariantList{QStringLiteral("%1%")}
                                         << "%1% is deleted. Are you sure?";
        QTest::newRow("four values") << "en" << QVariant(489) << QVariantList{120, 240, 1200, 600}
                                     << "Pos : 120,240   Size : 1200x600";
        QTest::newRow("missing values keep markers") << "en" << QVariant(489) << QVariantList{7}
                                                     << "Pos : 7,%2%   Size : %3%x%4%";
        QTest::newRow("no values") << "en" << QVariant(106) << QVariantList{} << "Page%1%";
        QTest::newRow("every occurrence") << "en" << QVariant(QStringLiteral("%1%+%1%")) << QVariantList{QStringLiteral("a")}
                                          << "a+a";
        QTest::newRow("%1% is not %10%") << "en" << QVariant(QStringLiteral("%1%/%10%")) << QVariantList{QStringLiteral("x")}
                                         << "x/%10%";
        QTest::newRow("value types") << "en" << QVariant(QStringLiteral("%1% %2% %3%"))
                                     << QVariantList{2.5, true, QVariant()} << "2.5 True ";
        QTest::newRow("unconvertible value gives empty") << "en" << QVariant(QStringLiteral("[%1%]"))
                                                         << QVariantList{QVariant::fromValue(nullptr)} << "[]";
        QTest::newRow("missing text") << "en" << QVariant(5) << QVariantList{1} << "";
    }
    void substitution() {
        QFETCH(QString, lang);
        QFETCH(QVariant, id);
        QFETCH(QVariantList, values);
        QFETCH(QString, expected);
        LanguageScope scope(lang);
        // The id travels as a QVariant, so literal text and text numbers go through the same
        // lookup as LStr.
        QCOMPARE(LFormat(id, values), expected);
    }

    // The variadic overloads must give the same results as the list form, and 4.0 prints as "4".
    // The ReplaceParam case replaces %2% with "%2%" and must leave the text unchanged, so
    // replacement never rescans its own output.
    void substitutionOverloads() {
        QCOMPARE(LFormat(106, 3), QStringLiteral("Page3"));
        QCOMPARE(LFormat(107, "%1%"), QStringLiteral("%1% is deleted. Are you sure?"));
        QCOMPARE(LFormat(489, 1, 2, QStringLiteral("3"), 4.0), QStringLiteral("Pos : 1,2   Size : 3x4"));
        QCOMPARE(ReplaceParam(QStringLiteral("%2%%2%%1%"), 2, QStringLiteral("%2%")), QStringLiteral("%2%%2%%1%"));
    }

    // A text ending in '#' plus plain digits is replaced whole by that number's text in the
    // current language. The design text before '#' is dropped, so "Fit Canvas#2047" gives "Fit to
    // canvas". Only the last '#' counts, as in "a#1#2038". An empty tail, letters, a sign, a
    // trailing blank or a number too large leaves the text unchanged. A number with no entry
    // empties it.
    void captionRule_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("button caption") << "en" << "Add Page#2038" << "Add Page";
        QTest::newRow("design text differs") << "en" << "Fit Canvas#2047" << "Fit to canvas";
        QTest::newRow("blank before hash") << "en" << "Vars No : #6008" << "Vars No :";
        QTest::newRow("japanese") << "ja" << "Add Page#2038" << QString::fromUtf8("ページの追加");
        QTest::newRow("last hash counts") << "en" << "a#1#2038" << "Add Page";
        QTest::newRow("number without text") << "en" << "Caption#5" << "";
        QTest::newRow("only a number") << "en" << "#4015" << "OK";
        QTest::newRow("ends with hash") << "en" << "Caption#" << "Caption#";
        QTest::newRow("letters after hash") << "en" << "Item#12a" << "Item#12a";
        QTest::newRow("letters only") << "en" << "Color#red" << "Color#red";
        QTest::newRow("sign") << "en" << "Item#-5" << "Item#-5";
        QTest::newRow("blank after number") << "en" << "Item#2038 " << "Item#2038 ";
        QTest::newRow("overflowing number") << "en" << "Item#99999999999999" << "Item#99999999999999";
        QTest::newRow("no hash") << "en" << "Plain" << "Plain";
        QTest::newRow("empty") << "en" << "" << "";
    }
    void captionRule() {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        LanguageScope scope(lang);
        QCOMPARE(ResolveCaption(text), expected);
    }

    // Rows give the OS major version and the installed families. English prefers text 11 from
    // version 6, or text 10 below version 6, and then falls back to 12 and 13 in that order.
    // Japanese uses its own texts 10 to 13. For example, with System and FixedSys installed,
    // FixedSys wins because of the preference order. Matching ignores case and returns the
    // installed spelling ("system"), and no match gives an empty string.
    void interfaceFamily_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("os");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        const QStringList all{"Tahoma", "Segoe UI", "FixedSys", "System"};
        QTest::newRow("en modern") << "en" << 6 << all << "Segoe UI";
        QTest::newRow("en old") << "en" << 5 << all << "Tahoma";
        QTest::newRow("en first fallback") << "en" << 10 << QStringList{"System", "FixedSys"} << "FixedSys";
        QTest::newRow("en last fallback, case ignored") << "en" << 6 << QStringList{"system"} << "system";
        QTest::newRow("en none") << "en" << 6 << QStringList{"DejaVu Sans"} << "";
        QTest::newRow("ja modern") << "ja" << 6 << QStringList{"MS UI Gothic", QString::fromUtf8("メイリオ")}
                                   << QString::fromUtf8("メイリオ");
        QTest::newRow("ja old") << "ja" << 5 << QStringList{QString::fromUtf8("メイリオ"), "MS UI Gothic"} << "MS UI Gothic";
        QTest::newRow("ja fallback") << "ja" << 6 << QStringList{"ms ui gothic"} << "ms ui gothic";
    }
    void interfaceFamily() {
        QFETCH(QString, lang);
        QFETCH(int, os);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        LanguageScope scope(lang);
        QCOMPARE(PickInterfaceFamily(os, installed), expected);
    }

    // This case runs on the real desktop and needs major version 6 or above. InterfaceFont must
    // use the picked family, or the application font's family when none is found. Its point size
    // always stays the application's.
    void interfaceFontOnThisDesktop() {
        QVERIFY(GetOSMajorVersion() >= 6);
        const QString picked = PickInterfaceFamily(GetOSMajorVersion(), QFontDatabase::families());
        const QFont font = InterfaceFont();
        QCOMPARE(font.family(), picked.isEmpty() ? QApplication::font().family() : picked);
        QCOMPARE(font.pointSizeF(), QApplication::font().pointSizeF());
    }

    void localizeForm_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("ja") << "ja";
    }
    // Builds a window whose captions use the "text#number" rule in every place LocalizeForm
    // handles: the title, labels, button text and tooltip, check box, group box title,
    // placeholder, tab texts and tooltips, toolbar actions, and menu title and items. Combo and
    // list entries are included too.
    void localizeForm() {
        QFETCH(QString, lang);
        LanguageScope scope(lang);
        // The expected toolbar text is read before the pass, from the table of the active
        // language.
        const QString jaOrEn2038 = LoadStringById(2038, UiLanguageId());

        QMainWindow form;
        form.setWindowTitle(QStringLiteral("Option#4000"));
        auto* central = new QWidget(&form);
        form.setCentralWidget(central);
        auto* layout = new QVBoxLayout(central);
        auto* label = new QLabel(QStringLiteral("Size :#4007"), central);
        auto* plain = new QLabel(QStringLiteral("Plain text"), central);
        // "Nothing#5" points at a number without text, so the label must end up empty.
        auto* gone = new QLabel(QStringLiteral("Nothing#5"), central);
        auto* button = new QPushButton(QStringLiteral("OK#4015"), central);
        button->setToolTip(QStringLiteral("Cancel#4016"));
        auto* check = new QCheckBox(QStringLiteral("Show grid#4011"), central);
        auto* group = new QGroupBox(QStringLiteral("Grid#4010"), central);
        auto* edit = new QLineEdit(central);
        edit->setPlaceholderText(QStringLiteral("Vars No : #6008"));
        auto* tabs = new QTabWidget(central);
        tabs->addTab(new QWidget, QStringLiteral("Canvas#4004"));
        tabs->addTab(new QWidget, QStringLiteral("Window#4001"));
        tabs->setTabToolTip(1, QStringLiteral("Display#4005"));
        auto* combo = new QComboBox(central);
        combo->addItems({QStringLiteral("Add Page#2038"), QStringLiteral("Fit Canvas#2047")});
        auto* editableCombo = new QComboBox(central);
        editableCombo->setEditable(true);
        editableCombo->addItem(QStringLiteral("Add Page#2038"));
        auto* list = new QListWidget(central);
        list->addItem(QStringLiteral("Add Page#2038"));
        for (QWidget* w : std::initializer_list<QWidget*>{label, plain, gone, button, check, group, edit, tabs,
                                                          combo, editableCombo, list})
            layout->addWidget(w);
        QToolBar* toolbar = form.addToolBar(QStringLiteral("Tools"));
        QAction* addPage = toolbar->addAction(QStringLiteral("Add Page#2038"));
        // An action without '#' keeps its text while its tooltip is still replaced, so text and
        // tooltip are resolved separately.
        QAction* fit = toolbar->addAction(QStringLiteral("fit"));
        fit->setToolTip(QStringLiteral("Fit Canvas#2047"));
        QMenu* menu = form.menuBar()->addMenu(QStringLiteral("&File#8000"));
        QAction* open = menu->addAction(QStringLiteral("&Open...#8002"));

        LocalizeForm(&form);

        // T reads the language set by the scope, so the same checks hold in both rows.
        auto T = [](int id) { return LStr(id); };
        QCOMPARE(form.windowTitle(), T(4000));
        QCOMPARE(label->text(), T(4007));
        QCOMPARE(plain->text(), QStringLiteral("Plain text"));
        QCOMPARE(gone->text(), QString());
        QCOMPARE(button->text(), T(4015));
        QCOMPARE(button->toolTip(), T(4016));
        QCOMPARE(check->text(), T(4011));
        QCOMPARE(group->title(), T(4010));
        QCOMPARE(edit->placeholderText(), T(6008));
        QCOMPARE(tabs->tabText(0), T(4004));
        QCOMPARE(tabs->tabText(1), T(4001));
        QCOMPARE(tabs->tabToolTip(1), T(4005));
        QCOMPARE(addPage->text(), jaOrEn2038);
        QCOMPARE(fit->text(), QStringLiteral("fit"));
        QCOMPARE(fit->toolTip(), T(2047));
        QCOMPARE(menu->title(), T(8000));
        QCOMPARE(open->text(), T(8002));
        // Entries are data, not captions.
        QCOMPARE(combo->itemText(0), QStringLiteral("Add Page#2038"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Fit Canvas#2047"));
        // An editable combo keeps its current text as well as its items.
        QCOMPARE(editableCombo->currentText(), QStringLiteral("Add Page#2038"));
        QCOMPARE(list->item(0)->text(), QStringLiteral("Add Page#2038"));
        // The form and its popup menu take the interface font family.
        QCOMPARE(form.font().family(), InterfaceFont().family());
        QCOMPARE(menu->font().family(), InterfaceFont().family());
        // Only the family changes; the point size stays the application's.
        QCOMPARE(form.font().pointSizeF(), QApplication::font().pointSizeF());

        // A second pass changes nothing more.
        LocalizeForm(&form);
        // This holds because the replaced texts contain no '#' followed by digits, so the caption
        // rule finds nothing to replace.
        QCOMPARE(addPage->text(), jaOrEn2038);
        QCOMPARE(form.windowTitle(), T(4000));
    }

    // When a family is named, it reaches both the form and a child that set its own font. Other
    // font properties, such as bold, must survive.
    void localizeFormNamedFont() {
        QWidget form;
        auto* label = new QLabel(QStringLiteral("x"), &form);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        // The first installed family is used, and the case is skipped when the desktop reports
        // none.
        const QString installed = QFontDatabase::families().value(0);
        if (installed.isEmpty()) QSKIP("no font installed");
        LocalizeForm(&form, installed);
        QCOMPARE(form.font().family(), installed);
        QCOMPARE(label->font().family(), installed);
        QVERIFY(label->font().bold()); // only the family changes
        // A null form must return without effect or crash.
        LocalizeForm(nullptr); // ignored
    }

    // The prompt is a number or text, and the buttons value is passed through unchanged. The title
    // may be a number, text, Empty or an empty string, and the values may be one value, a list or
    // a string list. An Empty title becomes the executable's base name, while an empty string
    // stays empty. Title 2000 gives "Operation Panel".
    void messageBox_data() {
        QTest::addColumn<QVariant>("prompt");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QVariant>("title");
        QTest::addColumn<QVariant>("values");
        QTest::addColumn<QString>("expectedPrompt");
        QTest::addColumn<QString>("expectedTitle");
        // completeBaseName drops only the last suffix, giving the program file name without its
        // extension.
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        QTest::newRow("prompt by number, default title") << QVariant(100) << 48 << QVariant() << QVariant()
                                                         << "Loading Failed." << exe;
        QTest::newRow("title by number, one value") << QVariant(107) << 36 << QVariant(2000)
                                                    << QVariant(QStringLiteral("Page2"))
                                                    << "Page2 is deleted. Are you sure?" << "Operation Panel";
        QTest::newRow("array of values") << QVariant(489) << 0 << QVariant(QStringLiteral("Info"))
                                         << QVariant(QVariantList{1, 2, 3, 4}) << "Pos : 1,2   Size : 3x4" << "Info";
        QTest::newRow("string list of values") << QVariant(QStringLiteral("%1%-%2%")) << 0 << QVariant()
                                               << QVariant(QStringList{"a", "b"}) << "a-b" << exe;
        // A single number counts as a value, not a text number. Here 12 fills the marker of text
        // 501, giving "12Vars is not available."
        QTest::newRow("number as single value") << QVariant(501) << 48 << QVariant() << QVariant(12)
                                                << "12Vars is not available." << exe;
        QTest::newRow("empty title given") << QVariant(102) << 48 << QVariant(QString()) << QVariant()
                                           << "Copy Failed." << "";
    }
    void messageBox() {
        QFETCH(QVariant, prompt);
        QFETCH(int, buttons);
        QFETCH(QVariant, title);
        QFETCH(QVariant, values);
        QFETCH(QString, expectedPrompt);
        QFETCH(QString, expectedTitle);
        auto& service = clsMessageService::Instance();
        service.ClearHistory();
        // The answerer stands in for the dialog. LMsgBox must return its answer and record exactly
        // one request, with the prompt and title already looked up and substituted.
        service.SetMessageAnswerer([](const MessageRequest&) { return int(MsgBox::No); });
        QCOMPARE(LMsgBox(prompt, buttons, title, values), int(MsgBox::No));
        QCOMPARE(service.History().size(), 1);
        const MessageRequest& r = service.History().first();
        QCOMPARE(r.strPrompt, expectedPrompt);
        QCOMPARE(r.strTitle, expectedTitle);
        QCOMPARE(r.lButtons, buttons);
    }

    // Text 107 and title 2000 come from the Japanese table here. The value is a plain QString, and
    // the return value goes unused because the history is checked instead.
    void messageBoxJapanese() {
        LanguageScope scope(QStringLiteral("ja"));
        auto& service = clsMessageService::Instance();
        service.SetMessageAnswerer([](const MessageRequest&) { return int(MsgBox::OK); });
        LMsgBox(107, 36, 2000, QString::fromUtf8("ページ1"));
        QCOMPARE(service.History().last().strPrompt, QString::fromUtf8("ページ1 を削除します。よろしいですか？"));
        QCOMPARE(service.History().last().strTitle, QString::fromUtf8("操作パネル"));
    }

    // ChangeMousePointer pushes an override cursor and returns the new depth. UnChangeMousePointer
    // pops one and returns the depth left. Pushing 11 and then 99 gives depths 1 and 2, and
    // popping returns to the wait cursor and then to none.
    void pointerStack() {
        QVERIFY(!QGuiApplication::overrideCursor());
        QCOMPARE(ChangeMousePointer(11), qint16(1));
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QCOMPARE(ChangeMousePointer(99), qint16(2));
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
        QCOMPARE(UnChangeMousePointer(), qint16(1));
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QCOMPARE(UnChangeMousePointer(), qint16(0));
        QVERIFY(!QGuiApplication::overrideCursor());

        // Nothing saved: someone else's pointer stays as it is.
        QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
        // The guard removes the cross cursor pushed here, whatever the outcome.
        auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        // At depth 0, UnChangeMousePointer logs this debug line, which appears only because
        // initTestCase enabled debug output. ignoreMessage also makes the case fail if the line is
        // missing.
        QTest::ignoreMessage(QtDebugMsg, "Error in UnChangeMousePointer");
        QCOMPARE(UnChangeMousePointer(), qint16(0));
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    }

    // Maps pointer numbers to Qt shapes. 99 gives the pointing hand, and numbers without a
    // mapping, such as 42, fall back to the arrow.
    void pointerNumbers_data() {
        QTest::addColumn<int>("pointer");
        QTest::addColumn<int>("shape");
        QTest::newRow("default") << 0 << int(Qt::ArrowCursor);
        QTest::newRow("cross") << 2 << int(Qt::CrossCursor);
        QTest::newRow("size W-E") << 9 << int(Qt::SizeHorCursor);
        QTest::newRow("hourglass") << 11 << int(Qt::WaitCursor);
        QTest::newRow("no drop") << 12 << int(Qt::ForbiddenCursor);
        QTest::newRow("arrow and hourglass") << 13 << int(Qt::BusyCursor);
        QTest::newRow("custom") << 99 << int(Qt::PointingHandCursor);
        QTest::newRow("unknown") << 42 << int(Qt::ArrowCursor);
    }
    void pointerNumbers() {
        QFETCH(int, pointer);
        QFETCH(int, shape);
        QCOMPARE(int(MousePointerShape(pointer)), shape);
    }

    // GetHandCursor must return a value, and its shape must be the pointing hand used for pointer
    // 99.
    void handCursor() {
        const std::optional<QCursor> hand = GetHandCursor();
        QVERIFY(hand.has_value());
        QCOMPARE(hand->shape(), Qt::PointingHandCursor);
    }
};

// QTEST_MAIN supplies main. It creates the application object that the widget, font and cursor
// cases need, then runs the slots.
QTEST_MAIN(TestLocale)
#include "tst_locale.moc"
