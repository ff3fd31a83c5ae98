// Panels compared and merged by meaning: a table of edits made through the model
// and the one line each must produce, forms of one panel that must compare equal
// (encodings, member order), and three-way cases (independent edits, conflicts,
// removal against change, key collisions, stacking and page order).
#include "model/clsCtrlBase.h"
#include "model/clsPages.h"
#include "model/modCtrlKinds.h"
#include "model/modModels.h"
#include "paneldiff/modPanelDiff.h"
#include "paneldiff/modPanelMerge.h"
#include "persistence/clsPanelFile.h"
#include "platform/modReflection.h"
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

namespace {

// Creates a model of the kind and adds it to the page. The Caption is set only for a non-null
// caption, so QString() skips it while an empty string still sets it. The z-order is set last, and
// the model is returned so a caller can go on to set, e.g., Left. The tests expect the page to
// give the next label on Page1 the key Label_3.
CtrlRef AddCtrl(clsPage& page, qint32 kind, const QString& caption, qint32 z) {
    CtrlRef m = CreateModelOfKind(kind);
    page.AddControl(m, kind, nullptr);
    if (!caption.isNull()) LetPropertyByName(m.get(), QStringLiteral("Caption"), caption);
    m->m_lZOrder = z;
    return m;
}

// Three pages; Page1 holds Label_1 "Title", Label_2 bound to variable 1, Button_1.
PagesRef BasePanel() {
    // Three pages named Overview, Detail and Trends, keyed Page1 to Page3 and added in that order,
    // which is their tab position.
    auto pages = std::make_shared<clsPages>();
    const char* names[] = {"Overview", "Detail", "Trends"};
    for (int p = 0; p < 3; ++p) {
        auto page = std::make_shared<clsPage>();
        page->SetName(QString::fromLatin1(names[p]));
        page->m_strPageKey = QStringLiteral("Page%1").arg(p + 1);
        pages->Add(page, page->m_strPageKey);
    }
    // Item is 1-based, so Item(1) is Page1 and Item(2) is Page2.
    clsPage& p1 = *pages->Item(1);
    // Label_1 at Left 360, the "from" value in the geometry diff row.
    AddCtrl(p1, KIND_LABEL, QStringLiteral("Title"), 1)->SetLeft(360);
    // Label_2's caption carries the binding ";#+1", which the "binding" edit changes to ";#+7".
    AddCtrl(p1, KIND_LABEL, QStringLiteral(";#+1"), 2);
    AddCtrl(p1, KIND_BUTTON, QStringLiteral("Go"), 3);
    // Page2 holds one label of its own.
    AddCtrl(*pages->Item(2), KIND_LABEL, QStringLiteral("Other"), 1);
    return pages;
}

// Makes an independent copy by writing the pages to UTF-8 text and reading them back, and returns
// nullptr if either step fails. The copy's pages are read from text, so PageByKey has to find them
// by m_strPageKey.
PagesRef Copy(const clsPages& pages) {
    clsPanelFile file;
    QString text;
    if (!file.WriteToText(pages, text, PanelEncoding::Utf8)) return nullptr;
    auto out = std::make_shared<clsPages>();
    if (!file.ReadFromText(text, *out)) return nullptr;
    return out;
}

// Pages read from a file sit in their collection without keys: found by m_strPageKey.
PageRef PageByKey(clsPages& pages, const QString& pageKey) {
    // The collection is 1-based; the first page whose m_strPageKey matches wins, and nullptr comes
    // back when none does.
    for (qint32 i = 1; i <= pages.Count(); ++i)
        if (pages.Item(i)->m_strPageKey == pageKey) return pages.Item(i);
    return nullptr;
}

// Searches each kind's collection on the page in kind order and returns the first control with the
// key. The optional outputs give its collection and 1-based position, which the remove and move
// edits pass to Remove. A page that is not found ends the loop at once through the "page &&" test.
CtrlRef Find(clsPages& pages, const QString& pageKey, const QString& key, CollectionRef* colOut = nullptr,
             int* posOut = nullptr) {
    const PageRef page = PageByKey(pages, pageKey);
    for (qint32 kind = 0; page && kind < KIND_COUNT; ++kind) {
        const CollectionRef col = page->GetControlCollectionByType(kind);
        for (int i = 1; i <= col->Count(); ++i) {
            CtrlRef m = col->ObjectAt<clsCtrlBase>(i);
            if (m && m->m_strKey == key) {
                if (colOut) *colOut = col;
                if (posOut) *posOut = i;
                return m;
            }
        }
    }
    return nullptr;
}

// One named edit, as a designer would make it.
void Apply(clsPages& pages, const QString& edit) {
    // The name is the text before the first '='; the argument is everything after it. So
    // "caption=" gives an empty argument and "caption=a=b" gives "a=b".
    const QString name = edit.section(QLatin1Char('='), 0, 0);
    const QString arg = edit.section(QLatin1Char('='), 1);
    // A failed QVERIFY2 here returns only from the lambda, with the failure still recorded for the
    // test.
    auto let = [&](const QString& page, const QString& key, const char* prop, const QVariant& v) {
        const CtrlRef m = Find(pages, page, key);
        QVERIFY2(m, qPrintable(key));
        LetPropertyByName(m.get(), QString::fromLatin1(prop), v);
    };
    // caption changes Label_1's Caption, while caption2 and binding change Label_2's; the
    // BackColor value "&HFF" shows up in the diff as &H000000FF.
    if (name == QLatin1String("caption")) let(QStringLiteral("Page1"), QStringLiteral("Label_1"), "Caption", arg);
    else if (name == QLatin1String("caption2")) let(QStringLiteral("Page1"), QStringLiteral("Label_2"), "Caption", arg);
    else if (name == QLatin1String("binding"))
        let(QStringLiteral("Page1"), QStringLiteral("Label_2"), "Caption", QStringLiteral(";#+7"));
    else if (name == QLatin1String("buttoncolour"))
        let(QStringLiteral("Page1"), QStringLiteral("Button_1"), "BackColor", QStringLiteral("&HFF"));
    else if (name == QLatin1String("left")) let(QStringLiteral("Page1"), QStringLiteral("Label_1"), "Left", 600);
    else if (name == QLatin1String("add")) AddCtrl(*pages.Item(1), KIND_LABEL, arg, 0);
    else if (name == QLatin1String("remove")) {
        // Removes Label_2 by its position in its own collection.
        CollectionRef col;
        int pos = 0;
        QVERIFY(Find(pages, QStringLiteral("Page1"), QStringLiteral("Label_2"), &col, &pos));
        col->Remove(pos);
    } else if (name == QLatin1String("rename")) {
        const CtrlRef m = Find(pages, QStringLiteral("Page1"), QStringLiteral("Label_2"));
        QVERIFY(m);
        // Changing only the key keeps every other member, so the diff reports a rename rather than
        // a removal and an addition.
        m->m_strKey = QStringLiteral("Label_9");
    } else if (name == QLatin1String("movectrl")) {
        CollectionRef col;
        int pos = 0;
        // The button leaves Page1's collection and is added to the second page's button collection
        // under the same key, expected as "moved to Page2/Button_1".
        const CtrlRef m = Find(pages, QStringLiteral("Page1"), QStringLiteral("Button_1"), &col, &pos);
        QVERIFY(m);
        col->Remove(pos);
        pages.Item(2)->GetControlCollectionByType(KIND_BUTTON)->Add(QVariant::fromValue(ObjectRef(m)),
                                                                     QStringLiteral("Button_1"));
    } else if (name == QLatin1String("movepage")) {
        // Removing Page1 and adding it again puts it at the end. With three pages its position
        // goes from 1 to 3, and Page2 and Page3 move up to 1 and 2.
        const PageRef p = pages.Item(1);
        pages.Remove(QStringLiteral("Page1"));
        pages.Add(p, QStringLiteral("Page1"));
    } else if (name == QLatin1String("raise")) {
        const CtrlRef m = Find(pages, QStringLiteral("Page1"), QStringLiteral("Label_1"));
        QVERIFY(m);
        // Label_1 goes from z 1 to 4, above Button_1 at 3.
        m->m_lZOrder = 4;
    } else if (name == QLatin1String("grid")) {
        pages.m_bShowGrid = true;
    } else if (name == QLatin1String("pagename")) {
        // Renames the second page, reported as Page2.Name.
        pages.Item(2)->SetName(arg);
    } else if (name == QLatin1String("addpage")) {
        // A fourth page keyed Page4 with one label whose caption is the argument, reported at
        // position 4.
        auto page = std::make_shared<clsPage>();
        page->SetName(arg);
        page->m_strPageKey = QStringLiteral("Page4");
        pages.Add(page, page->m_strPageKey);
        AddCtrl(*page, KIND_LABEL, arg, 1);
    } else {
        QFAIL(qPrintable(QStringLiteral("unknown edit ") + edit));
    }
}

PanelImage ImageOf(const clsPages& pages) {
    PanelImage image;
    QString error;
    // On failure the error is only logged and a default image is returned, so the later compares
    // fail instead of the test stopping here.
    if (!PanelImageOf(pages, image, &error)) qWarning("%s", qPrintable(error));
    return image;
}

PanelImage Edited(const QStringList& edits) {
    // Each call starts from a fresh copy of the base panel, so two sides of a merge never share
    // objects. The edits are applied in list order.
    const PagesRef pages = Copy(*BasePanel());
    for (const QString& e : edits) Apply(*pages, e);
    return ImageOf(*pages);
}

// Text without colour codes; jsonAndColour shows that passing true adds them.
QString Text(const QList<PanelChange>& changes) { return PanelChangesText(changes, false); }

} // namespace

// Compares, shows and merges panel images built from BasePanel and the named edits in Apply.
class tst_PanelDiff : public QObject {
    Q_OBJECT
private slots:
    void diffOfOneEdit_data();
    void diffOfOneEdit();
    void sameMeaningInOtherForms();
    void showIsCanonical();
    void imageIsWhatItsFileReads_data();
    void imageIsWhatItsFileReads();
    void jsonAndColour();
    void merge_data();
    void merge();
    void mergedPanelReadsBack();
};

void tst_PanelDiff::diffOfOneEdit_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("expected");
    QTest::newRow("property") << "caption=Welcome" << "Page1/Label_1.Caption: Title \u2192 Welcome\n";
    QTest::newRow("binding") << "binding" << "Page1/Label_2.Caption: ;#+1 \u2192 ;#+7\n";
    QTest::newRow("colour in the panel's notation")
        << "buttoncolour" << "Page1/Button_1.BackColor: &H8000000F \u2192 &H000000FF\n";
    QTest::newRow("geometry in twips") << "left" << "Page1/Label_1.Left: 360 \u2192 600\n";
    QTest::newRow("empty to text") << "caption=" << "Page1/Label_1.Caption: Title \u2192 \"\"\n";
    // Page1 already has Label_1 and Label_2, so the new label is Label_3.
    QTest::newRow("control added") << "add=New" << "+ Page1/Label_3 (Label)\n";
    QTest::newRow("control removed") << "remove" << "- Page1/Label_2 (Label)\n";
    QTest::newRow("control renamed") << "rename" << "Page1/Label_2 renamed to Page1/Label_9\n";
    QTest::newRow("control moved to another page") << "movectrl" << "Page1/Button_1 moved to Page2/Button_1\n";
    QTest::newRow("page moved") << "movepage" << "page Page1 moved: position 1 \u2192 3\n";
    QTest::newRow("page renamed") << "pagename=Alarms" << "Page2.Name: Detail \u2192 Alarms\n";
    QTest::newRow("page added") << "addpage=Extra" << "+ page Page4 \"Extra\" at position 4\n";
    QTest::newRow("z-order: one control raised") << "raise" << "Page1/Label_1 z-order: 1 \u2192 4\n";
    QTest::newRow("panel option") << "grid" << "panel.ShowGrid: False \u2192 True\n";
}

void tst_PanelDiff::diffOfOneEdit() {
    QFETCH(QString, edit);
    QFETCH(QString, expected);
    const PanelImage a = ImageOf(*BasePanel());
    const PanelImage b = Edited({edit});
    const QList<PanelChange> changes = DiffPanelImages(a, b);
    QCOMPARE(Text(changes), expected);
    // and back again: the reverse edit is one change too
    QCOMPARE(DiffPanelImages(b, a).size(), qsizetype(1));
    QVERIFY(DiffPanelImages(b, b).isEmpty());
}

// One panel in three encodings and with its members in another order is one panel.
void tst_PanelDiff::sameMeaningInOtherForms() {
    QTemporaryDir dir;
    const PagesRef base = BasePanel();
    Apply(*base, QStringLiteral("caption=\u6e29\u5ea6 m\u00b2")); // Japanese and a sign Shift_JIS lacks
    const QString sjis = dir.filePath(QStringLiteral("a.xml")), u16 = dir.filePath(QStringLiteral("b.xml")),
                  u8 = dir.filePath(QStringLiteral("c.xml")), shuffled = dir.filePath(QStringLiteral("d.xml"));
    QVERIFY(WritePanelFile(sjis, *base, PanelEncoding::ShiftJis));
    QVERIFY(WritePanelFile(u16, *base, PanelEncoding::Utf16));
    QVERIFY(WritePanelFile(u8, *base, PanelEncoding::Utf8));
    // Members of every control in reverse order, and the panel options too.
    QFile f(u8);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(f.readAll());
    f.close();
    // Captures the opening tag line of each clsCtrl element, its body and the start of its closing
    // tag. DotMatchesEverything lets the lazy body cross lines and stop at the first closing tag.
    static const QRegularExpression ctrl(QStringLiteral("(<clsCtrl\\w+ [^>]*>\\r?\\n)(.*?)(\\s*</clsCtrl)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString reordered;
    qsizetype at = 0;
    for (auto it = ctrl.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QStringList lines = m.captured(2).split(QStringLiteral("\n"));
        std::reverse(lines.begin(), lines.end());
        // Copies the text between matches unchanged and appends the body with its lines reversed.
        reordered += text.mid(at, m.capturedStart(2) - at) + lines.join(QStringLiteral("\n"));
        at = m.capturedEnd(2);
    }
    reordered += text.mid(at);
    // Confirms the reversal really changed the file, so the comparison below is not trivial.
    QVERIFY(reordered != text);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(reordered.toUtf8());
    f.close();
    // The reordered text goes to the fourth file, then u8 is written again in the writer's own
    // order.
    QFile::copy(u8, shuffled);
    QVERIFY(WritePanelFile(u8, *base, PanelEncoding::Utf8));

    PanelImage a, b;
    QString error;
    PanelEncoding enc = PanelEncoding::Utf8;
    // The reader reports the encoding it found. enc is overwritten by each read, so after the loop
    // it holds the shuffled file's UTF-8.
    QVERIFY2(ReadPanelImage(sjis, a, &enc, &error), qPrintable(error));
    QCOMPARE(int(enc), int(PanelEncoding::ShiftJis));
    for (const QString& other : {u16, u8, shuffled}) {
        QVERIFY2(ReadPanelImage(other, b, &enc, &error), qPrintable(error));
        // Each other form must give no diff lines against the Shift_JIS image and the same show
        // text.
        QCOMPARE(Text(DiffPanelImages(a, b)), QString());
        QCOMPARE(PanelShowText(b), PanelShowText(a));
    }
    QCOMPARE(int(enc), int(PanelEncoding::Utf8));
    // The caption read back from the Shift_JIS file still holds both the Japanese text and the
    // squared sign.
    QVERIFY2(PanelShowText(a).contains(QStringLiteral("Page1/Label_1.Caption: \u6e29\u5ea6 m\u00b2\n")),
             qPrintable(PanelShowText(a)));

    // Not a panel: a reason, no image.
    const QString other = dir.filePath(QStringLiteral("x.xml"));
    QFile x(other);
    QVERIFY(x.open(QIODevice::WriteOnly));
    // Well-formed XML with a different root, which must be refused with a reason.
    x.write("<?xml version=\"1.0\"?><settings/>");
    x.close();
    QVERIFY(!ReadPanelImage(other, b, nullptr, &error));
    QVERIFY2(error.contains(QStringLiteral("not a panel file")), qPrintable(error));
    // A file that does not exist is refused too.
    QVERIFY(!ReadPanelImage(dir.filePath(QStringLiteral("missing.xml")), b, nullptr, &error));
}

void tst_PanelDiff::showIsCanonical() {
    const QString text = PanelShowText(ImageOf(*BasePanel()));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Panel options first, then pages in tab order, controls by kind then key.
    QVERIFY(lines.first().startsWith(QStringLiteral("panel.")));
    // Page lines give the key and the tab position. Within Page1 the Label kind comes before
    // Button, and Page2 follows all of Page1's controls.
    const qsizetype page1 = lines.indexOf(QStringLiteral("page Page1: 1"));
    const qsizetype label1 = lines.indexOf(QStringLiteral("control Page1/Label_1: Label"));
    const qsizetype button1 = lines.indexOf(QStringLiteral("control Page1/Button_1: Button"));
    const qsizetype page2 = lines.indexOf(QStringLiteral("page Page2: 2"));
    QVERIFY(page1 >= 0 && page1 < label1 && label1 < button1 && button1 < page2);
    QVERIFY(lines.contains(QStringLiteral("Page1.Name: Overview")));
    QVERIFY(lines.contains(QStringLiteral("Page1/Label_2.Caption: ;#+1")));
    QVERIFY(lines.contains(QStringLiteral("Page1/Button_1.BackColor: &H8000000F")));
    // Echoes of other members and run-time state stay out.
    QVERIFY(!text.contains(QStringLiteral(".Name: Label_1")));
    QVERIFY(!text.contains(QStringLiteral("ModifyData")));
    QVERIFY(!text.contains(QStringLiteral("LabelIndex")));
    // Line breaks inside a value cannot break the one-line form.
    const PanelImage multi = Edited({QStringLiteral("caption=a\nb\\c")});
    // The caption is a, a newline, b, a backslash and c. It shows as "a\nb\\c", with the backslash
    // doubled so the escaping stays reversible.
    QVERIFY(PanelShowText(multi).contains(QStringLiteral("Page1/Label_1.Caption: a\\nb\\\\c\n")));
}

// The image of a panel in memory is taken from the writer's walk, without a text;
// it must be what reading the written file gives: line ends as a reader
// normalises them, markup characters, and the keys given to controls and pages
// that have none or share one.
void tst_PanelDiff::imageIsWhatItsFileReads_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("CR LF in a caption") << QStringLiteral("crlf");
    QTest::newRow("lone CR in a caption") << QStringLiteral("cr");
    QTest::newRow("markup characters") << QStringLiteral("markup");
    QTest::newRow("two controls, one key") << QStringLiteral("samekey");
    QTest::newRow("a control without key") << QStringLiteral("nokey");
    QTest::newRow("a page without key") << QStringLiteral("nopagekey");
    QTest::newRow("two pages, one key") << QStringLiteral("samepagekey");
}

void tst_PanelDiff::imageIsWhatItsFileReads() {
    QFETCH(QString, edit);
    // Edits BasePanel directly, not a copy, so the in-memory image is taken from the same pages
    // that were written.
    const PagesRef pages = BasePanel();
    clsPage& p1 = *pages->Item(1);
    // Positions 1 and 2 of the label collection are Label_1 and Label_2, in the order BasePanel
    // added them.
    const CtrlRef label1 = p1.GetControlCollectionByType(KIND_LABEL)->ObjectAt<clsCtrlBase>(1);
    const CtrlRef label2 = p1.GetControlCollectionByType(KIND_LABEL)->ObjectAt<clsCtrlBase>(2);
    QVERIFY(label1 && label2);
    if (edit == QLatin1String("crlf")) LetPropertyByName(label1.get(), QStringLiteral("Caption"), QStringLiteral("a\r\nb"));
    if (edit == QLatin1String("cr")) LetPropertyByName(label1.get(), QStringLiteral("Caption"), QStringLiteral("a\rb\r"));
    if (edit == QLatin1String("markup"))
        LetPropertyByName(label1.get(), QStringLiteral("Caption"), QStringLiteral("<b>&amp; \"x\" 'y' ]]>"));
    // Duplicate, cleared and shared keys are left to the writer. The test only requires that both
    // routes give the same keys.
    if (edit == QLatin1String("samekey")) label2->m_strKey = label1->m_strKey;
    if (edit == QLatin1String("nokey")) label1->m_strKey.clear();
    if (edit == QLatin1String("nopagekey")) pages->Item(2)->m_strPageKey.clear();
    if (edit == QLatin1String("samepagekey")) pages->Item(3)->m_strPageKey = pages->Item(2)->m_strPageKey;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xml"));
    QVERIFY(WritePanelFile(path, *pages, PanelEncoding::Utf8));
    PanelImage fromFile;
    QString error;
    QVERIFY2(ReadPanelImage(path, fromFile, nullptr, &error), qPrintable(error));
    const PanelImage inMemory = ImageOf(*pages);
    QCOMPARE(PanelShowText(inMemory), PanelShowText(fromFile));
    QCOMPARE(Text(DiffPanelImages(inMemory, fromFile)), QString());
    QCOMPARE(inMemory.pages.size(), fromFile.pages.size());
    // Beyond the show text, the check covers each page's key and keyless flag and each control's
    // member list, position by position.
    for (qsizetype i = 0; i < inMemory.pages.size(); ++i) {
        QCOMPARE(inMemory.pages[i].strKey, fromFile.pages[i].strKey);
        QCOMPARE(inMemory.pages[i].bKeyless, fromFile.pages[i].bKeyless);
        QCOMPARE(inMemory.pages[i].controls.size(), fromFile.pages[i].controls.size());
        for (qsizetype c = 0; c < inMemory.pages[i].controls.size(); ++c)
            QCOMPARE(inMemory.pages[i].controls[c].members, fromFile.pages[i].controls[c].members);
    }
}

void tst_PanelDiff::jsonAndColour() {
    // Two edits give two changes, listed by the diff with the added control before the caption
    // change.
    const QList<PanelChange> changes = DiffPanelImages(ImageOf(*BasePanel()), Edited({"caption=Welcome", "add=New"}));
    const QJsonArray arr = PanelChangesJson(changes);
    QCOMPARE(arr.size(), 2);
    QCOMPARE(arr[0].toObject().value("change").toString(), QStringLiteral("control-added"));
    QCOMPARE(arr[1].toObject().value("change").toString(), QStringLiteral("property"));
    QCOMPARE(arr[1].toObject().value("page").toString(), QStringLiteral("Page1"));
    QCOMPARE(arr[1].toObject().value("control").toString(), QStringLiteral("Label_1"));
    QCOMPARE(arr[1].toObject().value("property").toString(), QStringLiteral("Caption"));
    QCOMPARE(arr[1].toObject().value("old").toString(), QStringLiteral("Title"));
    QCOMPARE(arr[1].toObject().value("new").toString(), QStringLiteral("Welcome"));
    // The coloured text contains the green ANSI escape; the plain text contains no escape
    // character at all.
    QVERIFY(PanelChangesText(changes, true).contains(QStringLiteral("\x1b[32m")));
    QVERIFY(!PanelChangesText(changes, false).contains(QLatin1Char('\x1b')));
}

void tst_PanelDiff::merge_data() {
    QTest::addColumn<QStringList>("ours");
    QTest::addColumn<QStringList>("theirs");
    // Holds a MergeResolve value as an int; none, ours and theirs below are those values.
    QTest::addColumn<int>("resolve");
    // Conflict lines read "base | ours | theirs", e.g. "Title | Welcome | Hello".
    QTest::addColumn<QStringList>("conflicts");
    QTest::addColumn<int>("notes");
    QTest::addColumn<QStringList>("present"); // lines of the merged panel's show text
    QTest::addColumn<QStringList>("absent");
    const int none = int(MergeResolve::None), ours = int(MergeResolve::Ours), theirs = int(MergeResolve::Theirs);
    QTest::newRow("different controls")
        << QStringList{"caption=Welcome"} << QStringList{"buttoncolour"} << none << QStringList{} << 0
        << QStringList{"Page1/Label_1.Caption: Welcome", "Page1/Button_1.BackColor: &H000000FF"} << QStringList{};
    QTest::newRow("different properties of one control")
        << QStringList{"caption=Welcome"} << QStringList{"left"} << none << QStringList{} << 0
        << QStringList{"Page1/Label_1.Caption: Welcome", "Page1/Label_1.Left: 600"} << QStringList{};
    QTest::newRow("same change on both sides")
        << QStringList{"caption=Welcome", "grid"} << QStringList{"caption=Welcome", "grid"} << none << QStringList{}
        << 0 << QStringList{"Page1/Label_1.Caption: Welcome", "panel.ShowGrid: True"} << QStringList{};
    QTest::newRow("one property changed differently")
        << QStringList{"caption=Welcome"} << QStringList{"caption=Hello"} << none
        << QStringList{"Page1/Label_1.Caption: Title | Welcome | Hello"} << 0 << QStringList{} << QStringList{};
    // Resolving for ours still reports the conflict but keeps Welcome, and theirs' independent
    // change to Left still comes through.
    QTest::newRow("conflict resolved for ours")
        << QStringList{"caption=Welcome"} << QStringList{"caption=Hello", "left"} << ours
        << QStringList{"Page1/Label_1.Caption: Title | Welcome | Hello"} << 0
        << QStringList{"Page1/Label_1.Caption: Welcome", "Page1/Label_1.Left: 600"} << QStringList{};
    QTest::newRow("conflict resolved for theirs")
        << QStringList{"caption=Welcome"} << QStringList{"caption=Hello"} << theirs
        << QStringList{"Page1/Label_1.Caption: Title | Welcome | Hello"} << 0
        << QStringList{"Page1/Label_1.Caption: Hello"} << QStringList{};
    QTest::newRow("removed on one side, untouched on the other")
        << QStringList{"remove"} << QStringList{"caption=Welcome"} << none << QStringList{} << 0
        << QStringList{"Page1/Label_1.Caption: Welcome"} << QStringList{"control Page1/Label_2: Label"};
    // A removal against a change to the same control is a conflict, written as "(present) |
    // (removed) | changed".
    QTest::newRow("removed on one side, changed on the other")
        << QStringList{"remove"} << QStringList{"caption2=Level"} << none
        << QStringList{"Page1/Label_2: (present) | (removed) | changed"} << 0 << QStringList{} << QStringList{};
    // Both sides add Label_3. Theirs becomes Label_4 with one note, and the page's label counter
    // ends at 4.
    QTest::newRow("added under one key on both sides")
        << QStringList{"add=mine"} << QStringList{"add=yours"} << none << QStringList{} << 1
        << QStringList{"Page1/Label_3.Caption: mine", "Page1/Label_4.Caption: yours", "Page1.LabelIndex: 4"}
        << QStringList{};
    // Identical additions merge into one control, so no Label_4 appears.
    QTest::newRow("the same control added on both sides")
        << QStringList{"add=same"} << QStringList{"add=same"} << none << QStringList{} << 0
        << QStringList{"Page1/Label_3.Caption: same"} << QStringList{"control Page1/Label_4: Label"};
    // The merged stacking has Label_1 at 4 from ours, the added Label_3 at 1 and Button_1 still at
    // 3.
    QTest::newRow("raised on one side, added on the other")
        << QStringList{"raise"} << QStringList{"add=New"} << none << QStringList{} << 0
        << QStringList{"Page1/Label_1.ZOrder: 4", "Page1/Label_3.ZOrder: 1", "Page1/Button_1.ZOrder: 3"}
        << QStringList{};
    QTest::newRow("page moved on one side, renamed on the other")
        << QStringList{"pagename=Alarms"} << QStringList{"movepage"} << none << QStringList{} << 0
        << QStringList{"page Page1: 3", "page Page2: 1", "Page2.Name: Alarms"} << QStringList{};
    // Both add Page4; theirs becomes Page5 at position 5 with one note.
    QTest::newRow("pages added under one key on both sides")
        << QStringList{"addpage=Mine"} << QStringList{"addpage=Yours"} << none << QStringList{} << 1
        << QStringList{"page Page4: 4", "Page4.Name: Mine", "page Page5: 5", "Page5.Name: Yours"} << QStringList{};
    QTest::newRow("control moved to another page on one side")
        << QStringList{"movectrl"} << QStringList{"caption=Welcome"} << none << QStringList{} << 0
        << QStringList{"control Page2/Button_1: Button", "Page1/Label_1.Caption: Welcome"}
        << QStringList{"control Page1/Button_1: Button"};
}

void tst_PanelDiff::merge() {
    QFETCH(QStringList, ours);
    QFETCH(QStringList, theirs);
    QFETCH(int, resolve);
    QFETCH(QStringList, conflicts);
    QFETCH(int, notes);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const PanelImage base = ImageOf(*BasePanel());
    // Edited builds each side from its own fresh copy of the base, and the merge takes the base
    // image as their common ancestor.
    const PanelMergeResult r = MergePanelImages(base, Edited(ours), Edited(theirs), MergeResolve(resolve));
    QStringList got;
    for (const PanelConflict& c : r.conflicts) got << PanelConflictText(c);
    QCOMPARE(got, conflicts);
    QCOMPARE(r.notes.size(), qsizetype(notes));
    // The show text of the merged image, with key counters for the collision case.
    QString shown = PanelShowText(r.image);
    for (const PanelPage& p : r.image.pages)
        for (const PanelMember& m : p.members.list)
            if (KindOfKeyCounter(m.strName) >= 0)
                shown += p.strKey + QLatin1Char('.') + DisplayMemberName(m.strName) + QStringLiteral(": ") + m.strText +
                         QLatin1Char('\n');
    const QStringList lines = shown.split(QLatin1Char('\n'));
    for (const QString& line : present) QVERIFY2(lines.contains(line), qPrintable(line + "\n" + shown));
    for (const QString& line : absent) QVERIFY2(!lines.contains(line), qPrintable(line));
    // Merging a side with itself changes nothing.
    QVERIFY(DiffPanelImages(MergePanelImages(base, base, Edited(theirs), MergeResolve::None).image, Edited(theirs))
                .isEmpty());
}

// The merged image becomes a panel through the file reader and says the same again.
void tst_PanelDiff::mergedPanelReadsBack() {
    const PanelImage base = ImageOf(*BasePanel());
    // Ours adds a label, raises Label_1 and turns on the grid. Theirs adds a label, moves Page1 to
    // the end and rebinds Label_2. The test expects no conflicts.
    const PanelMergeResult r = MergePanelImages(base, Edited({"add=mine", "raise", "grid"}),
                                                Edited({"add=yours", "movepage", "binding"}), MergeResolve::None);
    QVERIFY(r.conflicts.isEmpty());
    clsPages pages;
    QString error;
    // Turns the merged image into real pages, reporting a reason on failure.
    QVERIFY2(PanelFromImage(r.image, pages, &error), qPrintable(error));
    QCOMPARE(pages.Count(), 3);
    // Theirs moved Page1 to the end, so it is the third page.
    QCOMPARE(pages.Item(3)->m_strPageKey, QStringLiteral("Page1"));
    QVERIFY(pages.m_bShowGrid);
    QCOMPARE(Text(DiffPanelImages(r.image, ImageOf(pages))), QString());
    // Theirs' label took the key Label_4 after the collision with ours' Label_3.
    const CtrlRef added = Find(pages, QStringLiteral("Page1"), QStringLiteral("Label_4"));
    QVERIFY(added);
    // The rebuilt page keeps the merged label counter of 4.
    QCOMPARE(*PageByKey(pages, QStringLiteral("Page1"))->KeyCounterOfKind(KIND_LABEL), 4);
}

QTEST_MAIN(tst_PanelDiff)
#include "tst_paneldiff.moc"
