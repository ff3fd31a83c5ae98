// Panel files: the canonical colour form, the layout written for pages and models,
// what reading rebuilds (captions left empty, pages filled by position, geometry of
// panels written without a display, the three encodings), and hand-written files
// with missing, unknown, oversized or hostile content.
#include "canvas/ILiveControl.h"
#include "canvas/modLiveControls.h"
#include "model/clsCtrlBase.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "persistence/clsNodesSerializer.h"
#include "persistence/clsPanelFile.h"
#include "persistence/modPicLib.h"
#include "platform/modReflection.h"
#include "platform/modSafeFile.h"
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <QtWidgets>
#include <cerrno>
#include <sys/stat.h>

using namespace qv;

namespace {

// Tests the panel file reader and writer end to end: clsPanelFile turns a clsPages tree of pages
// and control models into XML text or a file, and rebuilds such a tree from one. The slots check
// the canonical colour form, the order and shape of the written elements, what a read keeps or
// reports, the three encodings, and how malformed, crafted or special files are handled. PanelXml
// and PageXml build hand-written files in the writer's layout, ModelAt finds a model by page, kind
// and position, and ChildElementNames and FirstDifference inspect the written text. Every file
// goes into one QTemporaryDir shared by all slots, so reused names such as bad.xml are simply
// overwritten.
QVariant Prop(clsObject* o, const QString& name) {
    const clsStoredReadScope stored;
    QVariant v;
    if (!GetPropertyByName(o, name, v)) return QStringLiteral("<unreadable>");
    return v;
}

// Returns an empty array when the file cannot be opened, so a comparison against a missing file
// fails on content.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the bytes exactly as given, so tests can hand the reader files that no writer would
// produce.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A panel file around page elements, in the layout the writer uses.
QByteArray PanelXml(const QByteArray& pagesBody, const QByteArray& encoding = "Shift_JIS") {
    // encoding goes only into the declaration, and the bytes are not converted. Tests therefore
    // choose the declaration and the actual bytes independently. The body lands inside the
    // m_colPages collection.
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<clsPages Object=\"True\">\n" +
           "<m_lDisplay>3</m_lDisplay>\n<Collection Object=\"True\" Property=\"m_colPages\">\n" + pagesBody +
           "</Collection>\n</clsPages>\r\n";
}

// One page holding one collection of one kind.
QByteArray PageXml(const QByteArray& collection, const QByteArray& models, const QByteArray& name = "P1") {
    // The page index is fixed at 1, and its Name element follows the collection, as in written
    // files.
    return "<clsPage Object=\"True\" Index=\"1\">\n<Collection Object=\"True\" Property=\"" + collection + "\">\n" +
           models + "</Collection>\n<Name VT=\"8\">" + name + "</Name>\n</clsPage>\n";
}

// page and pos are 1-based, matching Item and ObjectAt. An empty reference is returned when the
// page is missing, the page has no collection of that kind, or pos is past Count.
CtrlRef ModelAt(const clsPages& pages, int page, int kind, int pos) {
    const PageRef p = pages.Item(page);
    if (!p) return {};
    const CollectionRef c = p->GetControlCollectionByType(kind);
    if (!c || pos > c->Count()) return {};
    return c->ObjectAt<clsCtrlBase>(pos);
}

// The names of the child elements of the first element named `element`.
QStringList ChildElementNames(const QString& xml, const QString& element) {
    // depth counts levels below the chosen element, and only start elements at depth 1 are
    // recorded. For <a><b><c/></b><d/></a> with element "a": b is recorded and depth becomes 2, c
    // is skipped at depth 2, the ends bring depth back to 1, d is recorded, and the end of a
    // brings depth to 0, returning [b, d].
    QXmlStreamReader r(xml);
    QStringList names;
    int depth = 0;
    bool inside = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (inside) {
                if (depth == 1) names << r.name().toString();
                ++depth;
            } else if (r.name() == element) {
                inside = true;
                depth = 1;
            }
        } else if (t == QXmlStreamReader::EndElement && inside) {
            if (--depth == 0) return names;
        }
    }
    return names;
}

// Emits each UTF-16 code unit low byte first, with no byte-order mark, matching the bytes of a
// UTF-16 file after its FF FE mark.
QByteArray Utf16Le(const QString& s) {
    QByteArray b;
    for (QChar c : s) {
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

// The first line where two documents part, for a failure message.
QString FirstDifference(const QString& a, const QString& b) {
    // Splitting only on \n leaves \r at line ends; trimmed() removes it before display. value(i)
    // gives an empty string past the end, so a shorter document differs at its first missing line.
    // Equal documents give an empty string.
    const QStringList la = a.split(QLatin1Char('\n')), lb = b.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < qMax(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("line %1: %2 <> %3").arg(i + 1).arg(la.value(i).trimmed(), lb.value(i).trimmed());
    return {};
}

// Builds a panel with one page named "Page1" holding one freshly created model of the given kind.
// The model is handed back through the out parameter so the test can set its properties.
PagesRef OnePagePanel(qint32 kind, CtrlRef& model) {
    auto pages = std::make_shared<clsPages>();
    auto page = std::make_shared<clsPage>();
    page->SetName(QStringLiteral("Page1"));
    pages->Add(page, QStringLiteral("Page1"));
    model = CreateModelOfKind(kind);
    page->AddControl(model, kind, nullptr);
    return pages;
}

} // namespace

class tst_panelfile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every file of every slot lives in m_dir, which is checked once in initTestCase.
    QString Path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase() {
        // A temporary folder that could not be made fails the whole run here, instead of each slot
        // failing on its first write.
        QVERIFY(m_dir.isValid());
        // Models report headless attach failures on the debug channel; keep the log short.
        QLoggingCategory::setFilterRules(QStringLiteral("quorvel.debug.debug=false"));
    }

    // ---------------------------------------------------------------- colours

    void canonicalColor_data() {
        // CanonicalColor returns false for empty text and does not set out. Plain hex or decimal
        // within 32 bits becomes a qint32. With one ";#" binding, the value part turns to decimal
        // in a string. Anything else is kept verbatim as a string. Example: &H8000000F is
        // 0x8000000F, which read as signed 32 bits is -2147483648 + 15 = -2147483633.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("system colour hex") << "&H8000000F" << true << QVariant(qint32(-2147483633));
        QTest::newRow("decimal") << "-2147483633" << true << QVariant(qint32(-2147483633));
        QTest::newRow("small hex") << "&HFF" << true << QVariant(qint32(255));
        QTest::newRow("all bits") << "&HFFFFFFFF" << true << QVariant(qint32(-1));
        QTest::newRow("hex with binding") << "&HFF;#+5" << true << QVariant(QStringLiteral("255;#+5"));
        QTest::newRow("decimal with binding") << "0;#-3" << true << QVariant(QStringLiteral("0;#-3"));
        // With a second separator the text is kept exactly as read, "&H" included, instead of
        // being converted.
        QTest::newRow("two separators as read") << "&HFF;#+5;#-6" << true << QVariant(QStringLiteral("&HFF;#+5;#-6"));
        QTest::newRow("empty value part kept") << ";#+8" << true << QVariant(QStringLiteral(";#+8"));
        QTest::newRow("no colour kept") << "red" << true << QVariant(QStringLiteral("red"));
        // 99999999999 needs more than 32 bits, so it stays as text rather than being truncated.
        QTest::newRow("too large kept") << "99999999999" << true << QVariant(QStringLiteral("99999999999"));
        QTest::newRow("empty not written") << "" << false << QVariant();
    }
    void canonicalColor() {
        QFETCH(QString, text);
        QFETCH(bool, written);
        QFETCH(QVariant, expected);
        QVariant out;
        QCOMPARE(clsPanelFile::CanonicalColor(text, out), written);
        if (!written) return;
        // The type is compared first, so the qint32 255 and the string "255" cannot pass for each
        // other.
        QCOMPARE(out.metaType(), expected.metaType());
        QCOMPARE(out, expected);
    }

    // Sets colour properties in hex, with a binding and empty, plus a non-colour property with
    // hex-like text. The written file must hold decimal for the colours and leave the rest alone.
    void colourPropertiesWrittenCanonical() {
        CtrlRef grid;
        PagesRef pages = OnePagePanel(15, grid);
        LetPropertyByName(grid.get(), QStringLiteral("BackColorSel"), QStringLiteral("&H8000000D;#+4"));
        LetPropertyByName(grid.get(), QStringLiteral("GridColor"), QStringLiteral("&H80C0C0C0"));
        LetPropertyByName(grid.get(), QStringLiteral("ForeColor"), QString());
        LetPropertyByName(grid.get(), QStringLiteral("Text"), QStringLiteral("&H10"));
        clsPanelFile file;
        QString xml;
        QVERIFY(file.WriteToText(*pages, xml));
        QVERIFY(xml.contains(QStringLiteral("<BackColorSel VT=\"8\">-2147483635;#+4</BackColorSel>")));
        // 0x80C0C0C0 as signed 32 bits is -2147483648 + 12632256 = -2134851392.
        QVERIFY(xml.contains(QStringLiteral("<GridColor VT=\"8\">-2134851392</GridColor>")));
        // The page's own BackColor, never set here, is also written in decimal.
        QVERIFY(xml.contains(QStringLiteral("<BackColor VT=\"8\">-2147483633</BackColor>"))); // the page
        // An empty colour is left out; other names are never touched.
        QVERIFY(!xml.contains(QStringLiteral("<ForeColor ")));
        // Text is not a colour, so "&H10" stays as it is and only its ampersand is escaped.
        QVERIFY(xml.contains(QStringLiteral("<Text VT=\"8\">&amp;H10</Text>")));
        // No colour text of the file is left in the hexadecimal form.
        QVERIFY(!xml.contains(QRegularExpression(QStringLiteral("Colo[^>]*>&amp;H"))));
    }

    // ---------------------------------------------------------------- layout

    void modelElementOrder_data() {
        // head lists the fields every model writes first, and common the four interface properties
        // that follow. Each row appends the kind's own properties in written order. The comparison
        // is exact, so any reordering by the writer fails.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("names");
        const QStringList head{"m_strKey", "m_bEnableCtrl", "m_lZOrder", "m_lHeight", "m_lWidth", "m_lTop", "m_lLeft",
                               "m_strUsage"};
        const QStringList common{"ICtrl_AutoUpdate", "ICtrl_ModifyData", "Name", "Usage"};
        QTest::newRow("label") << 0
                               << head + common +
                                      QStringList{"Caption", "Alignment", "Appearance", "BorderStyle", "Font",
                                                  "BackColor", "ForeColor", "Enabled", "Visible", "AutoUpdate",
                                                  "Height", "Width", "Top", "Left"};
        // Kind 8 adds its two area-position fields between head and common.
        QTest::newRow("image") << 8
                               << head + QStringList{"m_varAreaPosSt", "m_varAreaPosEd"} + common +
                                      QStringList{"Picture", "VarsPicture", "AreaBoxStart", "AreaBoxEnd", "Appearance",
                                                  "BorderStyle", "Stretch", "Enabled", "Visible", "AutoUpdate",
                                                  "Height", "Width", "Top", "Left"};
    }
    void modelElementOrder() {
        QFETCH(int, kind);
        QFETCH(QStringList, names);
        CtrlRef model;
        PagesRef pages = OnePagePanel(kind, model);
        clsPanelFile file;
        QString xml;
        QVERIFY(file.WriteToText(*pages, xml));
        // The model's element is found by the class name of its kind, and only its direct children
        // are compared.
        QCOMPARE(ChildElementNames(xml, ModelClassNameOfKind(kind)), names);
    }

    // Checks the writer's fixed layout: declaration and CRLF before the root, Count after the
    // pages collection, empty collections written self-closing with their Property, and the first
    // label written with Index 1 and key Label_1.
    void pageAndPanelLayout() {
        CtrlRef label;
        PagesRef pages = OnePagePanel(0, label);
        clsPanelFile file;
        QString xml;
        QVERIFY(file.WriteToText(*pages, xml));
        QVERIFY(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<clsPages Object=\"True\">")));
        QStringList panel = ChildElementNames(xml, QStringLiteral("clsPages"));
        QCOMPARE(panel.last(), QStringLiteral("Count"));
        QCOMPARE(panel.at(panel.size() - 2), QStringLiteral("Collection"));
        // Live-control references are never part of the file.
        QVERIFY(!xml.contains(QStringLiteral("m_objCtrl")));
        QVERIFY(!xml.contains(QStringLiteral("m_objuctlPage")));
        QVERIFY(xml.contains(QStringLiteral("<Collection Object=\"True\" Property=\"m_colHscrollCtrls\"/>")));
        QVERIFY(xml.contains(QStringLiteral("<clsCtrlLabel Object=\"True\" Index=\"1\">")));
        // Strings carry VT="8", other types nothing.
        QVERIFY(xml.contains(QStringLiteral("<m_strKey VT=\"8\">Label_1</m_strKey>")));
        QVERIFY(xml.contains(QStringLiteral("<m_lZOrder>0</m_lZOrder>")));
        QVERIFY(xml.contains(QStringLiteral("<Locked>False</Locked>")));
    }

    // Writing three times must add the two live-reference names to the serializer's ignore list
    // once: the list ends up as before plus "m_objCtrl;m_objuctlPage;" and nothing more.
    void ignoreListExtendedOnce() {
        clsPanelFile file;
        const QString before = file.Serializer().IgnoreList();
        CtrlRef m;
        PagesRef pages = OnePagePanel(0, m);
        QString xml;
        for (int i = 0; i < 3; ++i) QVERIFY(file.WriteToText(*pages, xml));
        QCOMPARE(file.Serializer().IgnoreList(), before + QStringLiteral("m_objCtrl;m_objuctlPage;"));
    }

    // ---------------------------------------------------------------- reading

    void headlessRoundTripKeepsEverything() {
        // Kind 2 is the model whose key reads back as Button_1. Panel flags, geometry, z-order,
        // font, a bound caption, PageIndex and Hold are all set away from their defaults.
        CtrlRef model;
        PagesRef pages = OnePagePanel(2, model);
        pages->m_bShowGrid = true;
        pages->m_lCanvasWidth = 1024;
        model->SetLeft(1234);
        model->SetTop(567);
        model->SetWidth(2000);
        model->SetHeight(450);
        model->m_lZOrder = 7;
        LetPropertyByName(model.get(), QStringLiteral("Font"), QStringLiteral("Courier,12,True,False,False,True"));
        LetPropertyByName(model.get(), QStringLiteral("Caption"), QStringLiteral("Go;#*3"));
        LetPropertyByName(model.get(), QStringLiteral("PageIndex"), 2);
        LetPropertyByName(model.get(), QStringLiteral("Hold"), true);
        QVERIFY(WritePanelFile(Path("headless.xml"), *pages));
        const QString xml = QString::fromLatin1(ReadAll(Path("headless.xml")));
        // The geometry must appear as plain elements even though no live control exists to report
        // it.
        for (const char* e : {"<Height>450</Height>", "<Width>2000</Width>", "<Top>567</Top>", "<Left>1234</Left>",
                              "<Font VT=\"8\">Courier,12,True,False,False,True</Font>"})
            QVERIFY2(xml.contains(QLatin1String(e)), e);

        clsPages back;
        QString error;
        QVERIFY2(ReadPanelFile(Path("headless.xml"), back, &error), qPrintable(error));
        QVERIFY(back.m_bShowGrid);
        QCOMPARE(back.m_lCanvasWidth, 1024);
        CtrlRef b = ModelAt(back, 1, 2, 1);
        QVERIFY(b);
        QCOMPARE(b->m_strKey, QStringLiteral("Button_1"));
        QCOMPARE(b->m_lLeft, 1234);
        QCOMPARE(b->m_lTop, 567);
        QCOMPARE(b->m_lWidth, 2000);
        QCOMPARE(b->m_lHeight, 450);
        QCOMPARE(b->m_lZOrder, 7);
        QCOMPARE(b->FontText(), QStringLiteral("Courier,12,True,False,False,True"));
        QCOMPARE(Prop(b.get(), "Caption").toString(), QStringLiteral("Go;#*3"));
        QCOMPARE(Prop(b.get(), "PageIndex").toInt(), 2);
        QCOMPARE(Prop(b.get(), "Hold").toBool(), true);
        QCOMPARE(back.Item(1)->Name(), QStringLiteral("Page1"));
        // The page's m_lButtonIndex reads back as 1 after the read has rebuilt the page.
        QCOMPARE(back.Item(1)->m_lButtonIndex, 1);
        // Writing what was read gives the same text.
        QVERIFY(WritePanelFile(Path("headless2.xml"), back));
        // The two files are compared byte for byte, so any property lost or changed by the read
        // shows up here.
        QCOMPARE(ReadAll(Path("headless2.xml")), ReadAll(Path("headless.xml")));
    }

    // Every stored property of every kind, set away from its default: a panel
    // written without a display (the command-line tool) and the same panel written
    // with live controls attached give the same text, and the text reads back to it.
    void everyPropertyHeadlessAndLive_data() {
        // Each row gives a value for every stored property of one kind, plus the shared common
        // values. The slot fails when a property has no entry, so a new stored property needs a
        // value added here.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<QPair<QString, QVariant>>>("values");
        using P = QList<QPair<QString, QVariant>>;
        const P common{{"Usage", "note"}, {"AutoUpdate", true}, {"Height", 450}, {"Width", 1500}, {"Top", 600},
                       {"Left", 720}};
        // Rows are named by the model's class name, so a failure names the kind.
        auto row = [&](int kind, P values) {
            values += common;
            QTest::newRow(qPrintable(ModelClassNameOfKind(kind))) << kind << values;
        };
        row(0, {{"Caption", "Tank;#+1"}, {"Alignment", 2}, {"Appearance", 0}, {"BorderStyle", 1},
                {"Font", "Arial,10.5,True,True,False,True"}, {"BackColor", "255"}, {"ForeColor", "&HFF0000"},
                {"Enabled", "False;#+2"}, {"Visible", "False"}});
        row(1, {{"Text", "abc;#-3"}, {"Alignment", 1}, {"Appearance", 0}, {"BorderStyle", 0},
                {"Font", "Arial,9.75,False,True,False,False"}, {"BackColor", "255"}, {"ForeColor", "65280"},
                {"Locked", true}, {"Enabled", "False"}, {"Visible", "False"}});
        row(2, {{"Caption", "Go"}, {"Font", "Arial,14.25,True,False,False,False"}, {"Hold", true},
                {"VarsValue", ";#-4"}, {"PageIndex", 2}, {"Appearance", 0}, {"Picture", "pump.bmp"},
                {"BackColor", "255"}, {"Enabled", "False"}, {"Visible", "False"}});
        row(3, {{"Caption", "Pump"}, {"Font", "Arial,10.5,False,False,True,False"}, {"Value", "1;#-5"},
                {"Alignment", 1}, {"Appearance", 0}, {"BackColor", "255"}, {"ForeColor", "65280"},
                {"Enabled", "False"}, {"Visible", "False"}});
        // Kinds 4 and 5 take the same values.
        for (int kind : {4, 5})
            row(kind, {{"Max", "200"}, {"Min", "10"}, {"Value", "20;#-6"}, {"LargeChange", "20"},
                       {"SmallChange", "2"}, {"Enabled", "False"}, {"Visible", "False"}});
        row(6, {{"BorderColor", "255"}, {"BorderStyle", 2}, {"BorderWidth", 3}, {"FillColor", "65280;#+7"},
                {"FillStyle", 1}, {"Shape", 1}, {"Visible", "False"}});
        row(7, {{"BorderColor", "255"}, {"BorderStyle", 2}, {"BorderWidth", 3}, {"FlipHorizontal", true},
                {"Visible", "False"}});
        row(8, {{"Picture", "pump.bmp"}, {"VarsPicture", ";#+8"}, {"AreaBoxStart", ";#-9"}, {"AreaBoxEnd", ";#-10"},
                {"Appearance", 0}, {"BorderStyle", 0}, {"Stretch", true}, {"Enabled", "False"}, {"Visible", "False"}});
        row(9, {{"Max", "200"}, {"Min", "10"}, {"Value", "50;#+11"}, {"Orientation", 1}, {"Scrolling", 0},
                {"Appearance", 0}, {"BorderStyle", 1}, {"Enabled", "False"}, {"Visible", "False"}});
        row(10, {{"Max", "200"}, {"Min", "10"}, {"Value", "50;#-12"}, {"Orientation", 0}, {"TickStyle", 1},
                 {"TickFrequency", 20}, {"LargeChange", "20"}, {"SmallChange", "2"}, {"SelectRange", true},
                 {"SelLength", "20"}, {"SelStart", "30"}, {"Enabled", "False"}, {"Visible", "False"}});
        row(11, {{"ListMax", 20}, {"List", "Low,High"}, {"SelectIndex", "1;#-13"},
                 {"Font", "Arial,10.5,False,False,False,False"}, {"BackColor", "255"}, {"ForeColor", "65280"},
                 {"Enabled", "False"}, {"Visible", "False"}});
        row(12, {{"Caption", "Fan"}, {"Group", "G"}, {"Font", "Arial,10.5,False,False,False,False"}, {"Value", "1;#-14"},
                 {"BackColor", "255"}, {"ForeColor", "65280"}, {"Enabled", "False"}, {"Visible", "False"}});
        row(13, {{"Caption", "Auto"}, {"Group", "Mode"}, {"Value", "1;#-15"}, {"Alignment", 1},
                 {"Font", "Arial,10.5,True,False,False,False"}, {"BackColor", "255"}, {"ForeColor", "65280"},
                 {"Enabled", "False"}, {"Visible", "False"}});
        row(14, {{"ListMax", 20}, {"List", "a,b"}, {"SelectIndex", "1;#-16"}, {"Font", "Arial,9.75,False,False,False,False"},
                 {"BackColor", "255"}, {"ForeColor", "65280"}, {"Enabled", "False"}, {"Visible", "False"}});
        row(15, {{"Cols", "3"}, {"Rows", "4"}, {"FixedCols", "0"}, {"FixedRows", "0"}, {"ColLabels", "a|b|c"},
                 {"RowLabels", "1|2|3|4"}, {"MergeCells", 1}, {"Font", "Arial,10.5,False,False,False,False"},
                 {"SetStartCell", "1:1"}, {"SetEndCell", "2:2"}, {"Text", ";#+17"}, {"ColsWidth", "900|800"},
                 {"RowsHeight", "300|330"}, {"BackColor", "255"}, {"BackColorBkg", "65280"}, {"BackColorFixed", "16711680"},
                 {"BackColorSel", "128"}, {"ForeColor", "32768"}, {"ForeColorFixed", "8388608"}, {"ForeColorSel", "8421504"},
                 {"GridColor", "12632256"}, {"GridColorFixed", "4210752"}, {"Redraw", false}, {"Enabled", "False"},
                 {"Visible", "False"}});
        row(16, {{"ColumnCount", 3}, {"RowCount", 4}, {"chartType", 1}, {"seriesType", 2}, {"SeriesColumn", 2},
                 {"ShowValue", true}, {"ShowLegend", true}, {"Stacking", true}, {"FootnoteText", "note"},
                 {"TitleText", "Flow"}, {"ColumnLabels", "a|b|c"}, {"RowLabels", "1|2|3|4"}, {"ChartData", ";#+18"},
                 {"Enabled", "False"}, {"Visible", "False"}});
    }
    void everyPropertyHeadlessAndLive() {
        QFETCH(int, kind);
        using P = QList<QPair<QString, QVariant>>;
        QFETCH(P, values);
        CtrlRef model;
        PagesRef pages = OnePagePanel(kind, model);
        // The add type is set before any value, so every LetPropertyByName below runs with the
        // model already marked this way.
        model->SetAddType(ADDTYPE_LOADED);
        // Starts from every property name except Name and strikes out each one the table sets;
        // anything left fails the row.
        QStringList missing = model->PropertyNames();
        missing.removeAll(QStringLiteral("Name"));
        for (const auto& [name, value] : values) {
            LetPropertyByName(model.get(), name, value);
            missing.removeAll(name);
        }
        QVERIFY2(missing.isEmpty(), qPrintable("no value in the table for " + missing.join(", ")));
        if (kind == KIND_COMBO) {
            // A combo's height follows its font, as on the desktop: it is given the
            // height its font makes, which is what a live one reports.
            QWidget probeHost;
            // The probe lives only to measure: its reported Height is stored in the model, so the
            // headless write below already holds the height the live write will report.
            QWidget* probe = CreateLiveControl(kind, &probeHost);
            QVERIFY(probe);
            QVERIFY(model->SetPropertiesToCtrl(probe));
            LetPropertyByName(model.get(), QStringLiteral("Height"), AsLiveControl(probe)->GetProp(QStringLiteral("Height")));
        }

        clsPanelFile file;
        QString headless;
        // First written with no live control, then again with one attached through m_objCtrl after
        // the properties have been pushed to it. The two texts must match exactly.
        QVERIFY(file.WriteToText(*pages, headless));
        QWidget host;
        QWidget* live = CreateLiveControl(kind, &host);
        QVERIFY(live);
        QVERIFY(model->SetPropertiesToCtrl(live));
        model->m_objCtrl = live;
        QString withLive;
        QVERIFY(file.WriteToText(*pages, withLive));
        QVERIFY2(withLive == headless, qPrintable(FirstDifference(headless, withLive)));

        clsPages back;
        QString error;
        // The headless text is read back into a new panel and written again, closing the round
        // trip.
        QVERIFY2(file.ReadFromText(headless, back, &error), qPrintable(error));
        QString again;
        QVERIFY(file.WriteToText(back, again));
        QVERIFY2(again == headless, qPrintable(FirstDifference(headless, again)));
    }

    void emptyCaptionAndTextStayEmpty_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("property");
        QTest::newRow("label caption") << 0 << "Caption";
        QTest::newRow("text box text") << 1 << "Text";
    }
    // A caption or text set to empty must read back empty, not as some other value.
    void emptyCaptionAndTextStayEmpty() {
        QFETCH(int, kind);
        QFETCH(QString, property);
        CtrlRef model;
        PagesRef pages = OnePagePanel(kind, model);
        LetPropertyByName(model.get(), property, QString());
        QVERIFY(WritePanelFile(Path("empty.xml"), *pages));
        clsPages back;
        QVERIFY(ReadPanelFile(Path("empty.xml"), back));
        CtrlRef m = ModelAt(back, 1, kind, 1);
        QVERIFY(m);
        QCOMPARE(Prop(m.get(), property).toString(), QString());
    }

    // What a read does not keep as the file holds it, for `quorvel-panel check`:
    // each entry names the property, the stored text and what the load did.
    void loadChangesNameWhatAReadDoesNotKeep_data() {
        // Each expected entry is "property|stored text|what the load did", in the order the file
        // lists them.
        QTest::addColumn<QByteArray>("label");    // elements inside one label
        QTest::addColumn<QByteArray>("panel");    // elements after the pages
        QTest::addColumn<QStringList>("changes"); // property|text|what
        // The three font rows expect this same replacement message.
        const QString def = QStringLiteral("replaced by the default font");
        QTest::newRow("values kept") << QByteArray("<Left>120</Left><Font VT=\"8\">Arial,12,True,False,False,False</Font>")
                                     << QByteArray() << QStringList();
        // "1;#*" is not a number, so Left is left out with a type mismatch.
        QTest::newRow("not a number") << QByteArray("<Left>1;#*</Left>") << QByteArray()
                                      << QStringList{"Left|1;#*|left out: Type mismatch"};
        QTest::newRow("beyond 32 bits") << QByteArray("<Top>99999999999999999999</Top>") << QByteArray()
                                        << QStringList{"Top|99999999999999999999|left out: Overflow"};
        // 1e308 parses as a number, but no integer holds it, so it is reported as an overflow, not
        // a type mismatch.
        QTest::newRow("beyond every integer") << QByteArray("<Left>1e308</Left>") << QByteArray()
                                              << QStringList{"Left|1e308|left out: Overflow"};
        // 1e39 exceeds the largest single-precision value, so the whole font text is replaced by
        // the default font.
        QTest::newRow("font size beyond single precision")
            << QByteArray("<Font VT=\"8\">Arial,1e39,False,False,False,False</Font>") << QByteArray()
            << QStringList{"Font|Arial,1e39,False,False,False,False|" + def};
        QTest::newRow("font size not a number") << QByteArray("<Font VT=\"8\">Arial,nan,False,False,False,False</Font>")
                                                << QByteArray() << QStringList{"Font|Arial,nan,False,False,False,False|" + def};
        QTest::newRow("font without a name") << QByteArray("<Font VT=\"8\">,12,False,False,False,False</Font>")
                                             << QByteArray() << QStringList{"Font|,12,False,False,False,False|" + def};
        QTest::newRow("a name the control lacks")
            << QByteArray("<Colour>5</Colour>") << QByteArray()
            << QStringList{"Colour|5|left out: Object doesn't support this property or method: Colour"};
        // The text and CDATA pieces are joined before conversion: "-" and "5" make -5, which is
        // kept, as checked after the read.
        QTest::newRow("text in pieces kept whole") << QByteArray("<Left>-<![CDATA[5]]></Left>") << QByteArray()
                                                   << QStringList();
        // "5" and ";x" join to "5;x", which is refused as a whole rather than keeping the leading
        // 5.
        QTest::newRow("text in pieces refused whole") << QByteArray("<Left>5<![CDATA[;x]]></Left>") << QByteArray()
                                                      << QStringList{"Left|5;x|left out: Type mismatch"};
        // Count is read-only but written by the writer, so finding it in a file is not reported.
        QTest::newRow("read-only count the writer writes") << QByteArray() << QByteArray("<Count>7</Count>")
                                                           << QStringList();
        QTest::newRow("in file order") << QByteArray("<Top>1e308</Top><Left>x</Left>") << QByteArray()
                                       << QStringList{"Top|1e308|left out: Overflow", "Left|x|left out: Type mismatch"};
    }
    void loadChangesNameWhatAReadDoesNotKeep() {
        QFETCH(QByteArray, label);
        QFETCH(QByteArray, panel);
        QFETCH(QStringList, changes);
        QByteArray xml = PanelXml(PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\">"
                                                             "<m_strKey VT=\"8\">Label_1</m_strKey>" +
                                                                 label + "</clsCtrlLabel>\n"));
        // The panel elements go just before the closing root tag, after the pages collection.
        xml.replace("</clsPages>", panel + "</clsPages>");
        WriteAll(Path("changes.xml"), xml);
        clsPages pages;
        clsPanelFile file;
        QString error;
        QVERIFY2(file.Read(Path("changes.xml"), pages, &error), qPrintable(error));
        const CtrlRef model = ModelAt(pages, 1, 0, 1);
        QVERIFY(model);
        QStringList got;
        for (const PanelLoadChange& c : file.LoadChanges()) {
            // Every entry must point at the one label through its weak pointer, which lock() turns
            // into a plain pointer for the comparison.
            QCOMPARE(c.wpObject.lock().get(), static_cast<clsObject*>(model.get()));
            got << c.strProperty + QLatin1Char('|') + c.strText + QLatin1Char('|') + c.strWhat;
        }
        QCOMPARE(got, changes);
        // What the file held is what the read kept, unless it is listed.
        if (changes.isEmpty() && label.contains("<Left>"))
            QCOMPARE(Prop(model.get(), QStringLiteral("Left")).toInt(), label.contains("120") ? 120 : -5);
        // A second read starts a fresh list.
        WriteAll(Path("plain.xml"), PanelXml(PageXml("m_colLabelCtrls", "")));
        // The same pages object is read into again, and the list of changes must be empty.
        QVERIFY(file.Read(Path("plain.xml"), pages, &error));
        QVERIFY(file.LoadChanges().isEmpty());
    }

    void createObjectByName_data() {
        // The panel, the page and the 17 model kinds (0 to 16) are made from their exact class
        // names. A plain Collection, another letter case and unknown names make nothing.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("made");
        QTest::newRow("panel") << "clsPages" << true;
        QTest::newRow("page") << "clsPage" << true;
        for (int k = 0; k < 17; ++k) QTest::newRow(qPrintable(ModelClassNameOfKind(k))) << ModelClassNameOfKind(k) << true;
        QTest::newRow("plain collection") << "Collection" << false;
        QTest::newRow("other case") << "clsctrllabel" << false;
        QTest::newRow("unknown") << "clsEvil" << false;
    }
    void createObjectByName() {
        QFETCH(QString, name);
        QFETCH(bool, made);
        clsPanelFile file;
        ObjectRef obj;
        file.CreateObjectByName(name, obj);
        QCOMPARE(bool(obj), made);
        // A made object must report the name it was made from.
        if (made) QCOMPARE(obj->ClassName(), name);
    }

    void pagesDirectlyUnderThePanelFillPagesByPosition() {
        // As an enumerator of the panel would write them: items right under clsPages.
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<clsPages Object=\"True\">\n"
                               "<clsPage Object=\"True\" Index=\"2\"><Name VT=\"8\">Second</Name>"
                               "<Collection Object=\"True\" Property=\"m_colLabelCtrls\">"
                               "<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\">L</Caption></clsCtrlLabel>"
                               "</Collection></clsPage>\n"
                               "<clsPage Object=\"True\" Index=\"5\"><Name VT=\"8\">Nowhere</Name></clsPage>\n"
                               "<m_bShowGrid>True</m_bShowGrid>\n</clsPages>\r\n";
        WriteAll(Path("enum.xml"), xml);
        // The target already has two pages. The page with Index 2 must fill the existing second
        // page in place, and Index 5 has no page to fill.
        clsPages target;
        auto p1 = std::make_shared<clsPage>();
        auto p2 = std::make_shared<clsPage>();
        p1->SetName(QStringLiteral("First"));
        p2->SetName(QStringLiteral("Old"));
        target.Add(p1, QStringLiteral("a"));
        target.Add(p2, QStringLiteral("b"));
        QString error;
        QVERIFY2(ReadPanelFile(Path("enum.xml"), target, &error), qPrintable(error));
        QCOMPARE(target.Count(), 2); // no page is made for a position that does not exist
        QCOMPARE(target.Item(1)->Name(), QStringLiteral("First"));
        // Same pointer: the page was filled, not replaced, and its name was overwritten from the
        // file.
        QCOMPARE(target.Item(2).get(), p2.get());
        QCOMPARE(p2->Name(), QStringLiteral("Second"));
        CtrlRef label = ModelAt(target, 2, 0, 1);
        QVERIFY(label);
        QCOMPARE(Prop(label.get(), "Caption").toString(), QStringLiteral("L"));
        // The elements after the pages still reach the panel.
        QVERIFY(target.m_bShowGrid);
    }

    // A writer that enumerates the panel lists every page twice: in the page
    // collection and again right under clsPages after Count. The second listing
    // fills the same page; its controls stay there once.
    void pagesListedTwiceKeepTheirControlsOnce_data() {
        // Each row gives a page body, whether that page appears a second time under the root after
        // Count, and how many labels must result.
        QTest::addColumn<QByteArray>("pageBody");
        QTest::addColumn<bool>("listedTwice");
        QTest::addColumn<int>("labels");
        const QByteArray body = "<Collection Object=\"True\" Property=\"m_colLabelCtrls\">"
                                "<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\">A;#+1</Caption></clsCtrlLabel>"
                                "<clsCtrlLabel Object=\"True\" Index=\"2\"><Caption VT=\"8\">B;#+2</Caption></clsCtrlLabel>"
                                "</Collection><Collection Object=\"True\" Property=\"m_colButtonCtrls\">"
                                "<clsCtrlButton Object=\"True\" Index=\"1\"><Caption VT=\"8\">Go</Caption></clsCtrlButton>"
                                "</Collection><Name VT=\"8\">P1</Name>";
        QTest::newRow("listed once") << body << false << 2;
        QTest::newRow("listed twice") << body << true << 2;
        // Two elements with one index in a single listing are two controls.
        QByteArray repeated = body;
        // Only the second label's index changes to 1, so one listing holds two labels with the
        // same index.
        repeated.replace("Index=\"2\"><Caption VT=\"8\">B", "Index=\"1\"><Caption VT=\"8\">B");
        QTest::newRow("one index twice in one listing") << repeated << false << 2;
    }
    void pagesListedTwiceKeepTheirControlsOnce() {
        QFETCH(QByteArray, pageBody);
        QFETCH(bool, listedTwice);
        QFETCH(int, labels);
        const QByteArray page = "<clsPage Object=\"True\" Index=\"1\">" + pageBody + "</clsPage>\n";
        // The page first appears inside m_colPages; when listedTwice, it appears again after
        // Count, directly under the root.
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<clsPages Object=\"True\">\n"
                         "<Collection Object=\"True\" Property=\"m_colPages\">\n" + page + "</Collection>\n<Count>1</Count>\n";
        if (listedTwice) xml += page;
        xml += "</clsPages>\r\n";
        WriteAll(Path("twice.xml"), xml);
        clsPages panel;
        QString error;
        QVERIFY2(ReadPanelFile(Path("twice.xml"), panel, &error), qPrintable(error));
        QCOMPARE(panel.Count(), 1);
        const PageRef p = panel.Item(1);
        // Collection kind 0 holds the labels and kind 2 the button, as in ModelAt.
        QCOMPARE(p->GetControlCollectionByType(0)->Count(), labels);
        QCOMPARE(p->GetControlCollectionByType(2)->Count(), 1);
        QCOMPARE(Prop(ModelAt(panel, 1, 0, 1).get(), "Caption").toString(), QStringLiteral("A;#+1"));
        QCOMPARE(Prop(ModelAt(panel, 1, 0, 2).get(), "Caption").toString(), QStringLiteral("B;#+2"));
        // Written back, each control is there once.
        QString text;
        QVERIFY(clsPanelFile().WriteToText(panel, text));
        // Written back, the text holds each control once, whichever listing it came from.
        QCOMPARE(text.count(QStringLiteral("<clsCtrlLabel ")), labels);
        QCOMPARE(text.count(QStringLiteral("<clsCtrlButton ")), 1);
        QCOMPARE(text.count(QStringLiteral("<clsPage ")), 1);
    }

    void encodingsRoundTrip_data() {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<QByteArray>("head");
        // Each row gives the bytes the file must start with. For UTF-16 that is the FF FE mark
        // followed by the declaration in little-endian code units.
        QTest::newRow("shift_jis") << int(PanelEncoding::ShiftJis) << QByteArray("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n");
        QTest::newRow("utf-8") << int(PanelEncoding::Utf8) << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
        QTest::newRow("utf-16") << int(PanelEncoding::Utf16)
                                << QByteArray("\xFF\xFE") + Utf16Le(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n"));
    }
    void encodingsRoundTrip() {
        QFETCH(int, encoding);
        QFETCH(QByteArray, head);
        CtrlRef label;
        PagesRef pages = OnePagePanel(0, label);
        const QString japanese = QString::fromUtf8("運転中 ～ 停止");
        // Line breaks and the markup characters <, & and > must also survive each encoding.
        LetPropertyByName(label.get(), QStringLiteral("Caption"), japanese + QStringLiteral("\r\nline 2 <&>"));
        pages->Item(1)->SetName(QString::fromUtf8("ページ"));
        // The file name carries the encoding number, so the three rows do not overwrite one
        // another.
        const QString path = Path(QStringLiteral("enc%1.xml").arg(encoding));
        QVERIFY(WritePanelFile(path, *pages, PanelEncoding(encoding)));
        const QByteArray bytes = ReadAll(path);
        QVERIFY(bytes.startsWith(head));
        clsPages back;
        QString error;
        QVERIFY2(ReadPanelFile(path, back, &error), qPrintable(error));
        QCOMPARE(back.Item(1)->Name(), QString::fromUtf8("ページ"));
        CtrlRef l = ModelAt(back, 1, 0, 1);
        QVERIFY(l);
        QCOMPARE(Prop(l.get(), "Caption").toString(), japanese + QStringLiteral("\r\nline 2 <&>"));
    }

    void unreadableFilesReportWhy_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Each row's file must fail with a message containing its reason. Each row also checks a
        // missing file for "cannot open".
        QTest::newRow("empty file") << QByteArray() << "is empty";
        QTest::newRow("only a declaration") << QByteArray("<?xml version=\"1.0\"?>\r\n") << "malformed XML";
        QTest::newRow("not xml") << QByteArray("hello") << "malformed XML";
        // Only the first 200 bytes are kept, so the document ends partway through.
        QTest::newRow("truncated") << PanelXml(PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\">")).left(200)
                                   << "malformed XML";
        QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?><clsPage Object=\"True\"/>")
                                    << "not a panel file";
        QTest::newRow("mismatched tags") << QByteArray("<clsPages Object=\"True\"><a></b></clsPages>") << "malformed XML";
        // The row expects these caption bytes to be rejected as text under both UTF-8 and
        // Shift_JIS.
        QTest::newRow("declared UTF-8, neither UTF-8 nor Shift_JIS")
            << PanelXml(PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\">"
                                                   "\x82\xA0\xFD\xFE</Caption></clsCtrlLabel>"), "UTF-8")
            << "declares UTF-8 but holds bytes that are neither UTF-8 nor Shift_JIS";
    }
    void unreadableFilesReportWhy() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        WriteAll(Path("bad.xml"), bytes);
        clsPages target;
        QString error;
        QVERIFY(!ReadPanelFile(Path("bad.xml"), target, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY(!ReadPanelFile(Path("missing.xml"), target, &error));
        QVERIFY(error.contains(QStringLiteral("cannot open")));
    }

    // The declaration is followed where it is true; a file that declares UTF-8 but
    // was saved in the panel's own encoding is read as Shift_JIS, never as "?" text.
    void declaredEncodingIsCheckedAgainstTheBytes_data() {
        QTest::addColumn<QByteArray>("captionBytes");
        QTest::addColumn<QByteArray>("declared");
        QTest::addColumn<QString>("caption");
        const QString japanese = QString::fromUtf8("運転中");
        QByteArray sjis;
        // The Shift_JIS form is produced by the serializer's own encoder, so the rows compare
        // against what the writer itself would emit.
        QVERIFY(clsNodesSerializer::EncodeShiftJis(japanese, sjis));
        QTest::newRow("UTF-8 as declared") << japanese.toUtf8() << QByteArray("UTF-8") << japanese;
        QTest::newRow("Shift_JIS declared UTF-8") << sjis << QByteArray("UTF-8") << japanese;
        QTest::newRow("Shift_JIS declared lower-case utf-8") << sjis << QByteArray("utf-8") << japanese;
        QTest::newRow("Shift_JIS as declared") << sjis << QByteArray("Shift_JIS") << japanese;
        // Plain ASCII is valid in both encodings and reads back unchanged.
        QTest::newRow("ASCII declared UTF-8") << QByteArray("Run") << QByteArray("UTF-8") << QStringLiteral("Run");
    }
    void declaredEncodingIsCheckedAgainstTheBytes() {
        QFETCH(QByteArray, captionBytes);
        QFETCH(QByteArray, declared);
        QFETCH(QString, caption);
        // The caption bytes are placed raw under the declared encoding, which may disagree with
        // them.
        WriteAll(Path("declared.xml"),
                 PanelXml(PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\">" +
                                                         captionBytes + "</Caption></clsCtrlLabel>"),
                          declared));
        clsPages back;
        QString error;
        QVERIFY2(ReadPanelFile(Path("declared.xml"), back, &error), qPrintable(error));
        CtrlRef l = ModelAt(back, 1, 0, 1);
        QVERIFY(l);
        QCOMPARE(Prop(l.get(), "Caption").toString(), caption);
    }

    // Characters the panel encoding lacks are written as character references:
    // the file stays Shift_JIS and reads back with every character.
    void charactersOutsideShiftJisSurvive_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        // Each reference is the character's code point in hex: ² is U+00B2, so it is written as
        // &#xB2;.
        QTest::newRow("superscript two") << QString::fromUtf8("m²") << QByteArray("m&#xB2;");
        QTest::newRow("micro sign") << QString::fromUtf8("5µs") << QByteArray("5&#xB5;s");
        QTest::newRow("euro sign") << QString::fromUtf8("10€") << QByteArray("10&#x20AC;");
        QTest::newRow("u umlaut") << QString::fromUtf8("ü") << QByteArray("&#xFC;");
        // A character beyond the basic plane is written as a single reference to its code point,
        // not one per UTF-16 unit.
        QTest::newRow("beyond the basic plane") << QString::fromUtf8("😀") << QByteArray("&#x1F600;");
        // The Japanese characters stay as encoded bytes, and only ³ becomes a reference.
        QTest::newRow("beside Japanese") << QString::fromUtf8("流量 m³/h")
                                         << QByteArray("\x97\xAC\x97\xCA m&#xB3;/h");
    }
    void charactersOutsideShiftJisSurvive() {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        CtrlRef label;
        PagesRef pages = OnePagePanel(0, label);
        LetPropertyByName(label.get(), QStringLiteral("Caption"), text);
        pages->Item(1)->SetName(text);
        QVERIFY(WritePanelFile(Path("refs.xml"), *pages));
        const QByteArray bytes = ReadAll(Path("refs.xml"));
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"));
        QVERIFY2(bytes.contains("<Caption VT=\"8\">" + written + "</Caption>"), bytes.constData());
        // No "?" may stand before </Caption>, so no character was replaced when encoding.
        QVERIFY(!bytes.contains('?' + QByteArray("</Caption>")));
        clsPages back;
        QString error;
        QVERIFY2(ReadPanelFile(Path("refs.xml"), back, &error), qPrintable(error));
        QCOMPARE(back.Item(1)->Name(), text);
        QCOMPARE(Prop(ModelAt(back, 1, 0, 1).get(), "Caption").toString(), text);
    }

    void truncatedFileKeepsWhatWasRead() {
        QByteArray xml = PanelXml(PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\">"
                                                             "<Caption VT=\"8\">kept</Caption></clsCtrlLabel>"
                                                             "<clsCtrlLabel Object=\"True\" Index=\"2\"><Capt"));
        // The cut keeps "<Capt" itself, five characters, and drops everything after it, so the
        // file ends inside the second label's element name.
        xml.truncate(xml.indexOf("<Capt", xml.indexOf("Index=\"2\"")) + 5);
        WriteAll(Path("trunc.xml"), xml);
        clsPages target;
        // The read reports failure, yet the first label with "kept" stays in the target: what was
        // read before the break is not undone.
        QVERIFY(!ReadPanelFile(Path("trunc.xml"), target));
        CtrlRef l = ModelAt(target, 1, 0, 1);
        QVERIFY(l);
        QCOMPARE(Prop(l.get(), "Caption").toString(), QStringLiteral("kept"));
    }

    // Files a person or another program could hand over: whatever can be read is
    // read, the rest is skipped, nothing crashes.
    void hostileContent_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("caption"); // of the first label on page 1, "-" for no label

        const QByteArray good = "<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\">ok</Caption></clsCtrlLabel>";
        auto labels = [](const QByteArray& models) { return PanelXml(PageXml("m_colLabelCtrls", models)); };

        // An empty label element still makes a label, with an empty caption.
        QTest::newRow("missing elements") << labels("<clsCtrlLabel Object=\"True\" Index=\"1\"/>") << true << "";
        // The unknown element is skipped together with its content, and the following label is
        // read.
        QTest::newRow("unknown class in a collection")
            << labels("<clsEvil Object=\"True\" Index=\"1\"><Caption VT=\"8\">evil</Caption><m_lTop>5</m_lTop></clsEvil>" + good)
            << true << "ok";
        // The chart is not taken as a label. "-" only demands that no label captioned "evil"
        // exists.
        QTest::newRow("model of another kind in the collection")
            << labels("<clsCtrlChart Object=\"True\" Index=\"1\"><TitleText VT=\"8\">T</TitleText></clsCtrlChart>" + good)
            << true << "-";
        // Unknown names and the non-stored AddType and ICtrl_SetVarsProperty are ignored, and
        // Caption is still read.
        QTest::newRow("unknown properties")
            << labels("<clsCtrlLabel Object=\"True\" Index=\"1\"><Bogus>1</Bogus><AddType>1</AddType>"
                      "<ICtrl_SetVarsProperty>1</ICtrl_SetVarsProperty><Caption VT=\"8\">ok</Caption></clsCtrlLabel>")
            << true << "ok";
        // Each value is too large for its type, not a number, or beyond 32 bits in hex; the
        // caption that follows must still arrive.
        QTest::newRow("huge numbers")
            << labels("<clsCtrlLabel Object=\"True\" Index=\"1\"><m_lTop>1e308</m_lTop><m_lHeight>99999999999999</m_lHeight>"
                      "<Alignment>-1e400</Alignment><m_lZOrder>&amp;HFFFFFFFFFFFF</m_lZOrder><Height>NaN</Height>"
                      "<Width>1e999</Width><Caption VT=\"8\">ok</Caption></clsCtrlLabel>")
            << true << "ok";
        QTest::newRow("huge index")
            << labels("<clsCtrlLabel Object=\"True\" Index=\"99999999999999999999\"><Caption VT=\"8\">ok</Caption></clsCtrlLabel>")
            << true << "ok";
        // 2 MiB of commas with ListMax at the int maximum. The row only requires the read to
        // succeed and the result to be written and read again.
        QByteArray longList(2 * 1024 * 1024, ',');
        QTest::newRow("absurd list length")
            << PanelXml(PageXml("m_colComboCtrls", "<clsCtrlCombo Object=\"True\" Index=\"1\"><ListMax>2147483647</ListMax>"
                                                   "<List VT=\"8\">" + longList + "</List></clsCtrlCombo>"))
            << true << "-";
        // "?" only requires some non-empty caption from the bad bytes.
        QTest::newRow("bad shift_jis bytes")
            << labels("<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\">\x81\xFF\xA0\x82</Caption></clsCtrlLabel>" + good)
            << true << "?";
        // A NUL byte makes the read fail with a message.
        QTest::newRow("nul byte") << labels(QByteArray("<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\">a") + '\0' +
                                            "b</Caption></clsCtrlLabel>")
                                  << false << "-";
        // Neither what it declares nor the panel encoding: refused, not read as "?" text.
        QTest::newRow("bad utf-8 bytes")
            << PanelXml(PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\">\xC3\x28\xFF</Caption></clsCtrlLabel>"), "UTF-8")
            << false << "-";
        // Each entity repeats the previous one twenty times, so &e; expands to 20^4 = 160000
        // copies of a's text, and the name holds four of them. The read must fail.
        QTest::newRow("entity expansion")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE clsPages [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                          "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>"
                          "<clsPages Object=\"True\"><Collection Object=\"True\" Property=\"m_colPages\">"
                          "<clsPage Object=\"True\" Index=\"1\"><Name VT=\"8\">&e;&e;&e;&e;</Name></clsPage>"
                          "</Collection></clsPages>")
            << false << "-";
        QByteArray deep;
        // 20000 page elements nested and never closed; the read must fail.
        for (int i = 0; i < 20000; ++i) deep += "<clsPage Object=\"True\">";
        QTest::newRow("deep nesting") << PanelXml(deep) << false << "-";
        // Object elements aimed at a number property and a text property are dropped, and the
        // caption is still read.
        QTest::newRow("object assigned to a number property")
            << labels("<clsCtrlLabel Object=\"True\" Index=\"1\"><clsPages Object=\"True\" Property=\"m_lTop\"/>"
                      "<clsPage Object=\"True\" Property=\"Caption\"/><Caption VT=\"8\">ok</Caption></clsCtrlLabel>")
            << true << "ok";
        QTest::newRow("panel nested in a page")
            << PanelXml("<clsPage Object=\"True\" Index=\"1\"><clsPages Object=\"True\" Property=\"m_colLabelCtrls\">"
                        "<m_bSystem>True</m_bSystem></clsPages>"
                        "<Collection Object=\"True\" Property=\"m_colLabelCtrls\">" + good + "</Collection></clsPage>")
            << true << "-";
        // A page sits where the pages collection belongs, and Count claims 5; the read must still
        // succeed.
        QTest::newRow("pages collection replaced by a page")
            << QByteArray("<clsPages Object=\"True\"><clsPage Object=\"True\" Property=\"m_colPages\"><Name VT=\"8\">x</Name>"
                          "</clsPage><Count>5</Count></clsPages>")
            << true << "-";
    }
    void hostileContent() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(QString, caption);
        WriteAll(Path("hostile.xml"), bytes);
        clsPages target;
        QString error;
        QCOMPARE(ReadPanelFile(Path("hostile.xml"), target, &error), ok);
        // A refused file must still give a reason.
        if (!ok) QVERIFY(!error.isEmpty());
        const CtrlRef l = ModelAt(target, 1, 0, 1);
        if (caption == QLatin1String("-")) {
            QVERIFY(!l || Prop(l.get(), "Caption").toString() != QLatin1String("evil"));
        } else {
            QVERIFY(l);
            const QString c = Prop(l.get(), "Caption").toString();
            if (caption == QLatin1String("?")) QVERIFY(!c.isEmpty());
            else QCOMPARE(c, caption);
        }
        // Whatever was read can be written again.
        QVERIFY(WritePanelFile(Path("hostile-out.xml"), target));
        clsPages again;
        QVERIFY(ReadPanelFile(Path("hostile-out.xml"), again));
    }

    void externalEntitiesAreNeverRead() {
        WriteAll(Path("secret.txt"), "top secret");
        // The entity refers to a file in the temporary folder by a file URI. The read's result is
        // ignored, so the test accepts either refusal or a read without the file.
        const QByteArray xml = "<?xml version=\"1.0\"?><!DOCTYPE clsPages [<!ENTITY x SYSTEM \"file://" +
                               Path("secret.txt").toUtf8() + "\">]><clsPages Object=\"True\">"
                               "<Collection Object=\"True\" Property=\"m_colPages\"><clsPage Object=\"True\" Index=\"1\">"
                               "<Name VT=\"8\">a&x;b</Name></clsPage></Collection></clsPages>";
        WriteAll(Path("external.xml"), xml);
        clsPages target;
        ReadPanelFile(Path("external.xml"), target);
        for (int p = 1; p <= target.Count(); ++p) QVERIFY(!target.Item(p)->Name().contains(QStringLiteral("secret")));
    }

    void pictureNamesNeverLeaveTheLibrary() {
        // A picture beside the library and one inside it.
        const QString lib = Path("panel.img");
        QVERIFY(QDir().mkpath(lib));
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(Path("secret.bmp")));
        QVERIFY(img.save(lib + QStringLiteral("/ok.bmp")));
        // The library folder is a global. Loading the library here makes ok.bmp resolvable, while
        // secret.bmp lies one level above it.
        g_strPicLibFolderPath = lib;
        LoadPictureLibrary();

        const QByteArray xml = PanelXml(
            "<clsPage Object=\"True\" Index=\"1\">"
            "<Collection Object=\"True\" Property=\"m_colButtonCtrls\">"
            "<clsCtrlButton Object=\"True\" Index=\"1\"><Picture VT=\"8\">../secret.bmp</Picture></clsCtrlButton>"
            "<clsCtrlButton Object=\"True\" Index=\"2\"><Picture VT=\"8\">ok.bmp</Picture></clsCtrlButton>"
            "</Collection><Collection Object=\"True\" Property=\"m_colImageCtrls\">"
            "<clsCtrlImage Object=\"True\" Index=\"1\"><Picture VT=\"8\">" + Path("secret.bmp").toUtf8() + "</Picture></clsCtrlImage>"
            "<clsCtrlImage Object=\"True\" Index=\"2\"><Picture VT=\"8\">..</Picture></clsCtrlImage>"
            "<clsCtrlImage Object=\"True\" Index=\"3\"><Picture VT=\"8\">ok.bmp</Picture></clsCtrlImage>"
            "</Collection></clsPage>");
        WriteAll(Path("pictures.xml"), xml);
        clsPages target;
        QVERIFY(ReadPanelFile(Path("pictures.xml"), target));
        QWidget host;
        // Builds a live control for the model, pushes the model's properties into it, and reports
        // whether its Picture yields a pixmap.
        auto shows = [&](int kind, int pos) {
            CtrlRef m = ModelAt(target, 1, kind, pos);
            if (!m) return QStringLiteral("no model");
            m->SetAddType(ADDTYPE_LOADED);
            QWidget* w = CreateLiveControl(kind, &host);
            if (!w) return QStringLiteral("no live control");
            m->SetPropertiesToCtrl(w);
            m->m_objCtrl = w;
            const QVariant pic = AsLiveControl(w)->GetProp(QStringLiteral("Picture"));
            return pic.value<QPixmap>().isNull() ? QStringLiteral("none") : QStringLiteral("picture");
        };
        QCOMPARE(shows(2, 1), QStringLiteral("none"));
        QCOMPARE(shows(2, 2), QStringLiteral("picture"));
        QCOMPARE(shows(8, 1), QStringLiteral("none"));
        // ".." names the library's parent folder and must show nothing, just like the relative and
        // absolute paths to secret.bmp.
        QCOMPARE(shows(8, 2), QStringLiteral("none"));
        QCOMPARE(shows(8, 3), QStringLiteral("picture"));
        // The names are kept as they were: the file is not rewritten behind the user.
        QCOMPARE(Prop(ModelAt(target, 1, 2, 1).get(), "Picture").toString(), QStringLiteral("../secret.bmp"));
        // The global and the loaded library are reset, so later slots see no picture library.
        g_strPicLibFolderPath.clear();
        ClearPictureLibrary();
    }

    // An element with more attributes than any panel needs is refused before the
    // XML parser sees it (its attribute check takes quadratic time); markup-like
    // text outside tags and "=" inside quoted values do not count.
    void crowdedElementsAreRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        // attrs(n) yields n distinct attributes a0="0", a1="1" and so on.
        auto attrs = [](int n) {
            QByteArray a;
            for (int i = 0; i < n; ++i) a += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
            return a;
        };
        QTest::newRow("root with 50,000 attributes")
            << QByteArray("<?xml version=\"1.0\"?><clsPages Object=\"True\"" + attrs(50000) + "/>") << false;
        // Caption already carries VT, so 64 more make 65: one over the limit.
        QTest::newRow("property element with 65 attributes")
            << PanelXml(PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\"><Caption VT=\"8\"" +
                                                       attrs(64) + ">x</Caption></clsCtrlLabel>"))
            << false;
        QByteArray declared;
        for (int i = 0; i < 20000; ++i) declared += " a" + QByteArray::number(i) + " CDATA \"x\"";
        // The element itself has one attribute, but the declared defaults would give it 20000, and
        // the file is refused.
        QTest::newRow("20,000 attribute defaults declared")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE clsPages [<!ATTLIST clsPages" + declared +
                          ">]><clsPages Object=\"True\"/>")
            << false;
        // Object and Index plus 62 make exactly 64, the most that is still read.
        QTest::newRow("64 attributes")
            << PanelXml(PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\"" + attrs(62) +
                                                       "><Caption VT=\"8\">fine</Caption></clsCtrlLabel>"))
            << true;
        // 500 equals signs each in a comment, an attribute value, text and CDATA; none of them may
        // count as attributes.
        QTest::newRow("equals signs in text, quotes, comments and CDATA")
            << PanelXml("<!-- " + QByteArray(500, '=') + " -->" +
                        PageXml("m_colLabelCtrls", "<clsCtrlLabel Object=\"True\" Index=\"1\" Property=\"" +
                                                       QByteArray(500, '=') + "\"><Caption VT=\"8\">fine" +
                                                       QByteArray(500, '=') + "<![CDATA[" + QByteArray(500, '=') +
                                                       "]]></Caption></clsCtrlLabel>"))
            << true;
    }
    void crowdedElementsAreRefused() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        WriteAll(Path("crowded.xml"), bytes);
        clsPages target;
        QString error;
        QCOMPARE(ReadPanelFile(Path("crowded.xml"), target, &error), ok);
        // Refused files must name the limit, and accepted ones must still yield their label.
        if (!ok) QVERIFY2(error.contains(QStringLiteral("more than 64 attributes")), qPrintable(error));
        else QVERIFY(ModelAt(target, 1, 0, 1));
    }

    // Only regular files are panel files: a FIFO, a device or a folder is refused
    // at once, without blocking on it or reading without end.
    void nonRegularFilesAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("fifo") << QStringLiteral("<fifo>");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero");
        QTest::newRow("random device") << QStringLiteral("/dev/urandom");
        QTest::newRow("folder") << QStringLiteral("<dir>");
    }
    void nonRegularFilesAreRefused() {
        QFETCH(QString, path);
        // The placeholders become a fresh FIFO and a folder in the temporary folder. The remove
        // keeps mkfifo from failing on a leftover of the same name.
        if (path == QLatin1String("<fifo>")) {
            path = Path("panel.fifo");
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (path == QLatin1String("<dir>")) {
            path = Path("folder.xml");
            QVERIFY(QDir().mkpath(path));
        }
        clsPages target;
        QString error;
        QVERIFY(!ReadPanelFile(path, target, &error));
        QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
        // Nothing may be added to the target before the refusal.
        QCOMPARE(target.Count(), 0);
    }

    // Saving onto something that exists and is no regular file leaves it alone.
    void specialTargetsAreNotReplaced() {
        CtrlRef m;
        PagesRef pages = OnePagePanel(0, m);
        const QString fifo = Path("out.fifo");
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QString error;
        // The encoding is arbitrary here. The save must fail and the FIFO remain a FIFO, not be
        // replaced by a regular file.
        QVERIFY(!WritePanelFile(fifo, *pages, PanelEncoding::Utf8, &error));
        QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    }

    // A disk that reports the loss of a write only when the file is synced: the
    // save fails and the old file stays as it was.
    void failedSyncKeepsTheOldFile_data() {
        QTest::addColumn<int>("err");
        QTest::newRow("EIO") << EIO;
        QTest::newRow("ENOSPC") << ENOSPC;
    }
    void failedSyncKeepsTheOldFile() {
        QFETCH(int, err);
        CtrlRef m;
        PagesRef pages = OnePagePanel(0, m);
        WriteAll(Path("synced.xml"), "old");
        FileFaultHooks hooks;
        // Every sync fails with the row's errno, standing for a write that is lost only when
        // flushed.
        hooks.fnSyncFile = [err](int) {
            errno = err;
            return -1;
        };
        SetFileFaultHooks(hooks);
        QString error;
        const bool written = WritePanelFile(Path("synced.xml"), *pages, PanelEncoding::ShiftJis, &error);
        // The hooks are cleared before any check, so a failing QVERIFY cannot leave later saves
        // failing.
        SetFileFaultHooks({});
        QVERIFY(!written);
        // The message carries the system's text for that errno.
        QVERIFY2(error.contains(QString::fromLocal8Bit(strerror(err))), qPrintable(error));
        QCOMPARE(ReadAll(Path("synced.xml")), QByteArray("old"));
        // With the hooks gone, a normal save over the same file succeeds.
        QVERIFY(WritePanelFile(Path("synced.xml"), *pages));
        QVERIFY(ReadAll(Path("synced.xml")).startsWith("<?xml"));
    }

    void writeFailureLeavesTheOldFile() {
        CtrlRef m;
        PagesRef pages = OnePagePanel(0, m);
        WriteAll(Path("keep.xml"), "old");
        QString error;
        // The target's folder does not exist, so the save fails with a message. keep.xml, written
        // before, must be left as it was.
        QVERIFY(!WritePanelFile(Path("no/such/folder/x.xml"), *pages, PanelEncoding::ShiftJis, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(ReadAll(Path("keep.xml")), QByteArray("old"));
    }
};

// The tests create QWidget live controls, so this creates a full QApplication rather than a core
// one.
QTEST_MAIN(tst_panelfile)
#include "tst_panelfile.moc"
