// The collection control models (combo box, list box, grid, chart) with their real
// live controls: member order (the file format), initial values, design writes,
// validation with its messages, attach order and defaults, the run-time rules
// (list replacement, selected position, grid area, cells, labels and sizes, chart
// labels and data) and hostile values from variables.
#include "canvas/ctlChart.h"
#include "canvas/ctlFlexGrid.h"
#include "canvas/modLiveControls.h"
#include "model/clsCtrlChart.h"
#include "model/clsCtrlCombo.h"
#include "model/clsCtrlGrid.h"
#include "model/clsCtrlList.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include "platform/modVariant.h"
#include <QtTest>
#include <memory>

using namespace qv;

namespace qv {
// The string table's text of a number (from the localisation module, whose header
// cannot be combined with the property registry's in one unit yet).
QString LStr(const QVariant& id);
}

namespace {
// Renders a variant as text for comparison. Arrays become a bracketed, '|'-joined list, recursing
// into nested arrays, so a list holding "a" and a list with "b" gives "[a|[b]]". Other values go
// through CStr, which is why expected strings spell booleans as "True" and "False".
QString Show(const QVariant& v) {
    if (IsArrayVariant(v)) {
        QStringList parts;
        for (const QVariant& e : v.toList()) parts << Show(e);
        return QLatin1Char('[') + parts.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return CStr(v);
}

// Builds a list whose elements are themselves lists, the nested form that the grid Text and chart
// ChartData tests pass as a two-dimensional array. For example, {{1,2},{3,4}} gives two rows of
// two elements each.
QVariantList Rows2D(std::initializer_list<QVariantList> rows) {
    QVariantList out;
    for (const QVariantList& r : rows) out << QVariant(r);
    return out;
}

// Creates a bare model, with no live control, by kind number through the factory and casts it to
// the common base. The cast yields null if the created object is not a clsCtrlBase, and
// memberOrderIsTheFileFormat checks for that with QVERIFY.
std::shared_ptr<clsCtrlBase> NewModel(int kind) {
    return std::dynamic_pointer_cast<clsCtrlBase>(CreateModelOfKind(kind));
}
} // namespace

class TestModelsData : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_canvas;
    // Holds every message box request raised through the message service during one test function.
    // The answerer installed in initTestCase fills it and init clears it, so the validation test
    // can count the boxes and read their prompts.
    QList<MessageRequest> m_messages;

    // A model attached to a fresh live control of its kind, as the page does it.
    std::shared_ptr<clsCtrlBase> Attached(int kind, qint32 addType = ADDTYPE_LOADED,
                                         const QList<QPair<QString, QVariant>>& stored = {}) {
        // Stored values are written while the model is still detached and before the add type is
        // set. They reach the control only through SetPropertiesToCtrl, and m_objCtrl is set only
        // after that call.
        auto model = NewModel(kind);
        for (const auto& p : stored) LetPropertyByName(model.get(), p.first, p.second);
        model->SetAddType(addType);
        QWidget* w = CreateLiveControl(kind, m_canvas.get());
        model->SetPropertiesToCtrl(w);
        model->m_objCtrl = w;
        return model;
    }
    // Reads a live-control property by name through the model's Live() accessor. Names may carry
    // indices, such as "TextMatrix(1,2)" or "ColWidth(3)", and several tests build them that way.
    static QVariant Live(const std::shared_ptr<clsCtrlBase>& m, const QString& name) {
        return m->Live()->GetProp(name);
    }

private slots:
    void initTestCase() {
        // Records each request and answers OK at once, so no test waits on a dialog. It is
        // installed once for the whole test case and captures this so that it can reach
        // m_messages.
        clsMessageService::Instance().SetMessageAnswerer([this](const MessageRequest& r) {
            m_messages << r;
            return int(MsgBox::OK);
        });
    }
    void init() {
        // Gives each test function and each data row a new parent for live controls, so no control
        // state carries over from an earlier row.
        m_canvas = std::make_unique<QWidget>();
        m_canvas->resize(800, 600);
        m_messages.clear();
    }
    void cleanup() { m_canvas.reset(); }

    // Each row pairs a kind number with its class name and the full ordered property list. The
    // combo and list kinds share the same fifteen names.
    void memberOrderIsTheFileFormat_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("names");
        const QString items = "Name,Usage,ListMax,List,SelectIndex,Font,BackColor,ForeColor,Enabled,Visible,AutoUpdate,"
                              "Height,Width,Top,Left";
        QTest::newRow("combo") << 11 << "clsCtrlCombo" << items;
        QTest::newRow("list") << 14 << "clsCtrlList" << items;
        QTest::newRow("grid") << 15 << "clsCtrlGrid"
                              << "Name,Usage,Cols,Rows,FixedCols,FixedRows,ColLabels,RowLabels,MergeCells,Font,"
                                 "SetStartCell,SetEndCell,Text,ColsWidth,RowsHeight,BackColor,BackColorBkg,"
                                 "BackColorFixed,BackColorSel,ForeColor,ForeColorFixed,ForeColorSel,GridColor,"
                                 "GridColorFixed,Redraw,Enabled,Visible,AutoUpdate,Height,Width,Top,Left";
        QTest::newRow("chart") << 16 << "clsCtrlChart"
                               << "Name,Usage,ColumnCount,RowCount,chartType,seriesType,SeriesColumn,ShowValue,"
                                  "ShowLegend,Stacking,FootnoteText,TitleText,ColumnLabels,RowLabels,ChartData,"
                                  "Enabled,Visible,AutoUpdate,Height,Width,Top,Left";
    }
    // The property order is compared as one comma-joined string, so adding, removing or moving a
    // property fails here. The time-stamp capacity must equal the property count: 15 names contain
    // 14 commas, giving 15.
    void memberOrderIsTheFileFormat() {
        QFETCH(int, kind);
        QFETCH(QString, className);
        QFETCH(QString, names);
        auto model = NewModel(kind);
        QVERIFY(model);
        QCOMPARE(model->ClassName(), className);
        QCOMPARE(model->CtrlKind(), kind);
        QCOMPARE(model->PropertyNames().join(','), names);
        QCOMPARE(model->TimeStampCapacity(), names.count(',') + 1);
        // The head of every kind: fields, interface members, operations, AddType.
        const auto& members = model->TypeInfo().Members();
        // m_objCtrl must be the very first reflected member.
        QCOMPARE(members[0].strName, QString("m_objCtrl"));
        // Keeps only the first occurrence of each member name, in order, so names that appear more
        // than once count once. The thirteen names from position 8 onward must then be the shared
        // sequence below, from m_strUsage to AddType.
        QStringList heads;
        for (const auto& m : members) if (!heads.contains(m.strName)) heads << m.strName;
        QCOMPARE(heads.mid(8, 13).join(','),
                 QString("m_strUsage,ICtrl_SetVarsProperty,ICtrl_GetVarsProperty,ICtrl_SetPropertiesToCtrl,"
                         "ICtrl_CheckPropertyValue,ICtrl_AutoUpdate,ICtrl_ModifyData,UnloadControl,"
                         "SplitPropertyPart,SetPropNameToTimeStampData,GetLastTimeStamp,SetLastTimeStamp,AddType"));
    }

    // Expected defaults are given as Name=text pairs and compared through Show. An empty text
    // after '=' means the default reads back empty. Grid colours appear as decimals while combo
    // colours appear as "&H" text, so the stored form of each kind is pinned, not only its value.
    void initialValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("values");
        QTest::newRow("combo") << 11 << "ListMax=50;List=;SelectIndex=;BackColor=&H80000005;ForeColor=&H80000008;"
                                        "Enabled=True;Visible=True;AutoUpdate=False";
        QTest::newRow("list") << 14 << "ListMax=50;BackColor=&H80000005;ForeColor=&H80000008";
        QTest::newRow("grid") << 15 << "Cols=3;Rows=3;FixedCols=1;FixedRows=1;ColLabels=;MergeCells=0;Text=;"
                                       "BackColor=-2147483643;BackColorBkg=8421504;BackColorFixed=-2147483633;"
                                       "BackColorSel=-2147483635;ForeColor=-2147483640;ForeColorFixed=-2147483630;"
                                       "ForeColorSel=-2147483634;GridColor=-2134851392;GridColorFixed=0;Redraw=True";
        QTest::newRow("chart") << 16 << "ColumnCount=4;RowCount=5;chartType=1;seriesType=1;SeriesColumn=1;"
                                        "ShowValue=False;ShowLegend=False;Stacking=False;FootnoteText=;TitleText=;"
                                        "ColumnLabels=;RowLabels=;ChartData=";
    }
    void initialValues() {
        QFETCH(int, kind);
        QFETCH(QString, values);
        auto model = NewModel(kind);
        // Splitting on ';' works here because no expected default contains ';'. Each pair splits
        // at its first '=', and the pair itself is the failure message if the property cannot be
        // read.
        for (const QString& pair : values.split(';')) {
            const int eq = pair.indexOf('=');
            QVariant v;
            QVERIFY2(GetPropertyByName(model.get(), pair.left(eq), v), qPrintable(pair));
            QCOMPARE(Show(v), pair.mid(eq + 1));
        }
    }

    // A design write on an attached model: stored text, then what the live control
    // shows, or the error that reaches the writer (the text is stored all the same).
    void designWrites_data() {
        // error is the expected clsError number, or 0 when the write must not throw. live is one
        // live-control property in "Name=shown" form.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("live"); // "Name=shown"
        // Only Red and Blue appear in the live list, so the ";#" part is not taken as an item. The
        // next row shows that a trailing comma keeps an empty last item.
        QTest::newRow("combo list") << 11 << "List" << QVariant("Red,Blue;#+3") << 0 << "List=[Red|Blue]";
        QTest::newRow("combo list trailing comma") << 11 << "List" << QVariant("a,") << 0 << "List=[a|]";
        QTest::newRow("combo colour") << 11 << "BackColor" << QVariant("&HFF") << 0 << "BackColor=255";
        // A value made only of the ";#" part leaves the live colour at its default, without an
        // error.
        QTest::newRow("combo colour binding only") << 11 << "ForeColor" << QVariant(";#+2") << 0 << "ForeColor=-2147483640";
        QTest::newRow("combo colour garbage") << 11 << "ForeColor" << QVariant("blue") << 13 << "ForeColor=-2147483640";
        QTest::newRow("combo font") << 11 << "Font" << QVariant("Arial,12,True,False,False,False") << 0 << "FontSize=12";
        QTest::newRow("combo list max stored") << 11 << "ListMax" << QVariant(3) << 0 << "ListCount=0";
        QTest::newRow("list height") << 14 << "Height" << QVariant(1200) << 0 << "Height=1200";
        QTest::newRow("grid rows") << 15 << "Rows" << QVariant("10") << 0 << "Rows=10";
        // A binding-only row count leaves the live grid at its default of 3 rows. An out-of-range
        // count raises an error and also leaves 3, while the text is still stored.
        QTest::newRow("grid rows binding only") << 15 << "Rows" << QVariant(";#+4") << 0 << "Rows=3";
        QTest::newRow("grid rows absurd") << 15 << "Rows" << QVariant("1000000000") << 380 << "Rows=3";
        QTest::newRow("grid cols garbage") << 15 << "Cols" << QVariant("abc") << 13 << "Cols=3";
        QTest::newRow("grid fixed rows") << 15 << "FixedRows" << QVariant("2") << 0 << "FixedRows=2";
        QTest::newRow("grid merge") << 15 << "MergeCells" << QVariant(2) << 0 << "MergeCells=2";
        QTest::newRow("grid merge unknown") << 15 << "MergeCells" << QVariant(9) << 380 << "MergeCells=0";
        // Writing this decimal value raises no error, yet the live grid shows 12632256 rather than
        // the value written.
        QTest::newRow("grid grid colour refused quietly") << 15 << "GridColor" << QVariant("-2134851392") << 0
                                                          << "GridColor=12632256";
        QTest::newRow("grid grid colour") << 15 << "GridColor" << QVariant("&HFF") << 0 << "GridColor=255";
        QTest::newRow("grid back colour refused") << 15 << "BackColor" << QVariant("&H80C0C0C0") << 380
                                                  << "BackColor=-2147483643";
        QTest::newRow("grid fore colour") << 15 << "ForeColorFixed" << QVariant("&HFF00") << 0 << "ForeColorFixed=65280";
        // At design time, ColLabels is only stored: the live cell (0,0) stays empty.
        QTest::newRow("grid labels stored only") << 15 << "ColLabels" << QVariant("a|b") << 0 << "TextMatrix(0,0)=";
        QTest::newRow("grid redraw") << 15 << "Redraw" << QVariant(false) << 0 << "Redraw=False";
        QTest::newRow("chart columns") << 16 << "ColumnCount" << QVariant("6") << 0 << "ColumnCount=6";
        QTest::newRow("chart columns zero") << 16 << "ColumnCount" << QVariant("0") << 380 << "ColumnCount=4";
        QTest::newRow("chart type") << 16 << "chartType" << QVariant(10) << 0 << "chartType=10";
        QTest::newRow("chart series column") << 16 << "SeriesColumn" << QVariant(3) << 0 << "SeriesColumn=3";
        QTest::newRow("chart value labels") << 16 << "ShowValue" << QVariant(true) << 0 << "ShowValue=True";
        QTest::newRow("chart legend") << 16 << "ShowLegend" << QVariant(true) << 0 << "ShowLegend=True";
        QTest::newRow("chart stacking") << 16 << "Stacking" << QVariant(true) << 0 << "Stacking=True";
        QTest::newRow("chart title") << 16 << "TitleText" << QVariant("Flow;#+4") << 0 << "TitleText=Flow";
        QTest::newRow("chart footnote") << 16 << "FootnoteText" << QVariant("m3/h") << 0 << "FootnoteText=m3/h";
        // Likewise, chart ColumnLabels is only stored at design time: the first live column label
        // keeps its default "C1".
        QTest::newRow("chart labels stored only") << 16 << "ColumnLabels" << QVariant("Q1|Q2") << 0 << "ColumnLabel(1)=C1";
    }
    void designWrites() {
        QFETCH(int, kind);
        QFETCH(QString, prop);
        QFETCH(QVariant, value);
        QFETCH(int, error);
        QFETCH(QString, live);
        // Each write goes through LetPropertyByName on an attached model. Any clsError is caught
        // and its number recorded, so got stays 0 when nothing is thrown.
        auto model = Attached(kind);
        int got = 0;
        try {
            LetPropertyByName(model.get(), prop, value);
        } catch (const clsError& e) {
            got = e.Number();
        }
        QCOMPARE(got, error);
        QVariant stored;
        QVERIFY(GetPropertyByName(model.get(), prop, stored));
        // Stored text must read back exactly as written, even after an error. The exceptions are
        // Height and Font, whose read-back is not compared with the written value here.
        if (prop != "Height" && prop != "Font") QCOMPARE(Show(stored), Show(value));
        const int eq = live.indexOf('=');
        // The live column splits at the first '=' only, so an indexed name like "TextMatrix(0,0)"
        // with an empty expected value compares correctly.
        QCOMPARE(Show(Live(model, live.left(eq))), live.mid(eq + 1));
    }

    // The combo box's height belongs to its font: a write is stored but never shown.
    void comboHeightStaysTheLiveOne() {
        // The live height is captured first. After writing 3000, both the live control and the
        // model's read-back must still report that captured height.
        auto model = Attached(11);
        const qint32 before = Live(model, "Height").toInt();
        LetPropertyByName(model.get(), "Height", 3000);
        QCOMPARE(Live(model, "Height").toInt(), before);
        QVariant read;
        QVERIFY(GetPropertyByName(model.get(), "Height", read));
        QCOMPARE(read.toInt(), before);
    }

    void listReplacementAtDesignTime_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("combo") << 11;
        QTest::newRow("list") << 14;
    }
    // A non-empty write replaces all the shown items instead of appending. An empty write leaves
    // the last items shown ("Green") while the stored text becomes empty.
    void listReplacementAtDesignTime() {
        QFETCH(int, kind);
        auto model = Attached(kind);
        LetPropertyByName(model.get(), "List", "Red,Blue");
        QCOMPARE(Show(Live(model, "List")), QString("[Red|Blue]"));
        LetPropertyByName(model.get(), "List", "Green");
        QCOMPARE(Show(Live(model, "List")), QString("[Green]"));
        LetPropertyByName(model.get(), "List", "");
        QCOMPARE(Show(Live(model, "List")), QString("[Green]"));
        QVariant stored;
        GetPropertyByName(model.get(), "List", stored);
        QCOMPARE(stored.toString(), QString());
    }

    // SetVarsProperty on an attached combo or list box: what the live control shows.
    void itemsRunIn_data() {
        // listMax is stored before attaching and caps how many array items a run-time write shows.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("listMax");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("live");
        // A QStringList variant, which the rows below use as a five-element array.
        const QVariant five(QStringList{"a", "b", "c", "d", "e"});
        QTest::newRow("list max 2") << 14 << 2 << "List" << five << "List=[a|b]";
        QTest::newRow("combo max 2") << 11 << 2 << "List" << five << "List=[a|b]";
        // A ListMax of 0 or below empties the list instead of keeping "old".
        QTest::newRow("list max 0 clears") << 14 << 0 << "List" << five << "List=[]";
        QTest::newRow("list max negative clears") << 14 << -5 << "List" << five << "List=[]";
        // A value that is not an array, or an empty array, leaves the "old" item applied at
        // attach.
        QTest::newRow("list not an array") << 14 << 50 << "List" << QVariant("x,y") << "List=[old]";
        QTest::newRow("list empty array") << 14 << 50 << "List" << QVariant(QVariantList{}) << "List=[old]";
        // ListMax allows three items, yet only "1" appears. The rows expect the fill to stop at
        // the nested array, so the Null and "z" never show.
        QTest::newRow("list garbage elements") << 14 << 3 << "List"
                                               << QVariant(QVariantList{1, QVariant(QVariantList{2}), MakeNull(), "z"})
                                               << "List=[1]";
        QTest::newRow("list numbers") << 14 << 50 << "List" << QVariant(QVariantList{1.5, true}) << "List=[1.5|True]";
        QTest::newRow("select") << 14 << 50 << "SelectIndex" << QVariant(0) << "ListIndex=0";
        // A string with leading spaces and trailing junk still selects position 0. A position past
        // the item count, or one too large for 32 bits, leaves no selection (-1).
        QTest::newRow("select lenient") << 11 << 50 << "SelectIndex" << QVariant(" 0 x") << "ListIndex=0";
        QTest::newRow("select beyond") << 14 << 50 << "SelectIndex" << QVariant(7) << "ListIndex=-1";
        QTest::newRow("select overflow") << 14 << 50 << "SelectIndex" << QVariant(1e12) << "ListIndex=-1";
        QTest::newRow("back colour") << 11 << 50 << "BackColor" << QVariant(255) << "BackColor=255";
        // A colour that cannot be read as a number leaves the default live colour.
        QTest::newRow("back colour garbage") << 11 << 50 << "BackColor" << QVariant("x") << "BackColor=-2147483643";
        QTest::newRow("enabled") << 14 << 50 << "Enabled" << QVariant("False") << "Enabled=False";
        // Font is not accepted at run time here: the call still returns true and nothing changes.
        QTest::newRow("unknown name") << 14 << 50 << "Font" << QVariant("x") << "List=[old]";
    }
    void itemsRunIn() {
        QFETCH(int, kind);
        QFETCH(int, listMax);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, live);
        // Every row attaches with stored List "old" and its own ListMax. SetVarsProperty must
        // return true, and the stored List text must stay "old" whatever the run-time value.
        auto model = Attached(kind, ADDTYPE_LOADED, {{"List", "old"}, {"ListMax", listMax}});
        QVERIFY(model->SetVarsProperty(name, value));
        QVariant stored;
        GetPropertyByName(model.get(), "List", stored);
        QCOMPARE(stored.toString(), QString("old"));
        const int eq = live.indexOf('=');
        QCOMPARE(Show(Live(model, live.left(eq))), live.mid(eq + 1));
    }

    // A huge ListMax and a huge array still stop at what a list can hold.
    void itemsRunInBounded() {
        // ListMax is the largest 32-bit value and the array has 40000 items, yet the live count
        // stops at 32767.
        auto model = Attached(14, ADDTYPE_LOADED, {{"ListMax", 2147483647}});
        QStringList many;
        for (int i = 0; i < 40000; ++i) many << QString::number(i);
        model->SetVarsProperty("List", many);
        QCOMPARE(Live(model, "ListCount").toInt(), 32767);
    }

    // Nothing is reported before the user picks; then the picked position.
    void selectIndexOutput_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("combo") << 11;
        QTest::newRow("list") << 14;
    }
    void selectIndexOutput() {
        QFETCH(int, kind);
        // SelectIndex is stored as a binding-only value. Before any pick, GetVarsProperty must
        // leave the output variant untouched.
        auto model = Attached(kind, ADDTYPE_LOADED, {{"List", "a,b,c"}, {"SelectIndex", ";#-6"}});
        QVariant out("untouched");
        bool cancel = false;
        model->GetVarsProperty("SelectIndex", out, cancel);
        QCOMPARE(out, QVariant("untouched"));
        // Simulates the user's pick. Afterwards SelectIndex reads back as qint32 2, cancel stays
        // false, and asking for List also reports the picked position, not the items.
        model->Live()->SetProp("ListIndex", 2);
        model->GetVarsProperty("SelectIndex", out, cancel);
        QCOMPARE(out, QVariant(qint32(2)));
        QVERIFY(!cancel);
        model->GetVarsProperty("List", out, cancel);
        QCOMPARE(out, QVariant(qint32(2)));
    }

    // CheckPropertyValue: accepted, or refused with exactly one information box
    // holding the kind's text.
    void validation_data() {
        // text is the string-table number expected in the single information box, or 0 when the
        // value is accepted with no box.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("attached");
        QTest::addColumn<QString>("prop");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("text"); // 0 = accepted
        // Empty colours are refused for the combo box, while a binding-only colour is accepted.
        QTest::newRow("combo back empty") << 11 << true << "BackColor" << "" << 507;
        QTest::newRow("combo fore empty") << 11 << true << "ForeColor" << "" << 507;
        QTest::newRow("combo back binding") << 11 << true << "BackColor" << ";#+1" << 0;
        // Height is refused for the combo box whether or not it is attached.
        QTest::newRow("combo height") << 11 << true << "Height" << "600" << 506;
        QTest::newRow("combo height detached") << 11 << false << "Height" << "600" << 506;
        // Width 29.4 is refused but 29.5 is accepted. In these rows the line falls between the two
        // after rounding, much like the grid rows where 29 is refused and 30 accepted.
        QTest::newRow("combo width small") << 11 << true << "Width" << "29.4" << 507;
        QTest::newRow("combo width rounds up") << 11 << true << "Width" << "29.5" << 0;
        QTest::newRow("combo list free") << 11 << true << "List" << "a,,b" << 0;
        QTest::newRow("combo select free") << 11 << true << "SelectIndex" << "x" << 0;
        QTest::newRow("list height") << 14 << true << "Height" << "3000" << 517;
        QTest::newRow("list fore empty") << 14 << false << "ForeColor" << "" << 518;
        QTest::newRow("list width garbage") << 14 << true << "Width" << "abc" << 518;
        QTest::newRow("grid height") << 15 << true << "Height" << "29" << 508;
        QTest::newRow("grid width") << 15 << false << "Width" << "1e10" << 508;
        QTest::newRow("grid width ok") << 15 << false << "Width" << "30" << 0;
        // Grid colours and grid row counts are not checked here at all, so even an empty or
        // non-numeric value passes.
        QTest::newRow("grid colour free") << 15 << true << "BackColor" << "" << 0;
        QTest::newRow("grid rows free") << 15 << true << "Rows" << "abc" << 0;
        QTest::newRow("chart height") << 16 << true << "Height" << "" << 504;
        // "4 5" passes for a chart width: only a leading number is read.
        QTest::newRow("chart width lenient") << 16 << true << "Width" << "4 5" << 0;
        QTest::newRow("chart data free") << 16 << true << "ChartData" << ";#+9" << 0;
        // The lower-case name does not match BackColor, so the empty-colour rule does not apply
        // and the value is accepted.
        QTest::newRow("case counts") << 11 << true << "backcolor" << "" << 0;
    }
    void validation() {
        QFETCH(int, kind);
        QFETCH(bool, attached);
        QFETCH(QString, prop);
        QFETCH(QString, value);
        QFETCH(int, text);
        // Detached rows use a bare model, so the check does not depend on a live control.
        auto model = attached ? Attached(kind) : NewModel(kind);
        m_messages.clear();
        // The result must be true exactly when no text is expected. A refusal must raise one box
        // whose prompt is that string-table text and whose buttons include the Information flag.
        QCOMPARE(model->CheckPropertyValue(prop, value), text == 0);
        if (text == 0) {
            QCOMPARE(m_messages.size(), 0);
        } else {
            QCOMPARE(m_messages.size(), 1);
            QCOMPARE(m_messages[0].strPrompt, LStr(text));
            QVERIFY(m_messages[0].lButtons & MsgBox::Information);
        }
    }

    // Pins the texts the validation rows rely on. Several numbers share "Invalid Value.", and only
    // the combo and list height refusals have their own wording.
    void validationTexts() {
        QCOMPARE(LStr(506), QString("ComboBox cannot set the Height Property."));
        QCOMPARE(LStr(517), QString("ListBox cannot set the Height Property."));
        for (int n : {504, 507, 508, 518}) QCOMPARE(LStr(n), QString("Invalid Value."));
    }

    // New controls get their counts; stored values are applied in order, refusals
    // skipped; colours set in the designer come back after reopening.
    void attach_data() {
        // addType 0 is used for the "new" rows and 1 for the "loaded" rows. stored is applied
        // before attaching, and live lists what the control must show afterwards.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("addType");
        QTest::addColumn<QString>("stored"); // Name=value;...
        QTest::addColumn<QString>("live");
        // A new grid ignores the stored Cols and Rows and keeps its defaults of 3 columns, 3 rows
        // and one fixed row and column each way.
        QTest::newRow("new grid") << 15 << 0 << "Cols=7;Rows=8" << "Cols=3;Rows=3;FixedCols=1;FixedRows=1";
        QTest::newRow("loaded grid") << 15 << 1 << "Cols=7;Rows=8;FixedCols=0;FixedRows=2;MergeCells=3"
                                     << "Cols=7;Rows=8;FixedCols=0;FixedRows=2;MergeCells=3";
        // A reopened grid shows the stored fore colour, 255, and a grid colour of 12632256 that
        // was never stored.
        QTest::newRow("grid fore colour reopened") << 15 << 1 << "ForeColor=&HFF" << "ForeColor=255;GridColor=12632256";
        // Each refused value is skipped on its own, and attaching continues with the next one. For
        // example, FixedRows 9 leaves 1 and BackColor keeps its default.
        QTest::newRow("grid refusals skipped") << 15 << 1 << "Cols=x;Rows=1000000000;FixedRows=9;BackColor=&H80C0C0C0"
                                               << "Cols=2;Rows=2;FixedRows=1;BackColor=-2147483643";
        QTest::newRow("grid bindings skipped") << 15 << 1 << "Rows=;#+1;ForeColorSel=;#+2" << "Rows=2;ForeColorSel=-2147483634";
        QTest::newRow("new chart") << 16 << 0 << "ColumnCount=9;RowCount=9" << "ColumnCount=4;RowCount=5";
        QTest::newRow("loaded chart") << 16 << 1
                                      << "ColumnCount=2;RowCount=3;chartType=5;seriesType=4;SeriesColumn=2;ShowValue=True;"
                                         "ShowLegend=True;Stacking=True;FootnoteText=f;TitleText=t"
                                      << "ColumnCount=2;RowCount=3;chartType=5;seriesType=4;SeriesColumn=2;"
                                         "ShowValue=True;ShowLegend=True;Stacking=True;FootnoteText=f;TitleText=t";
        // A refused ColumnCount of 0 and chartType 99 leave 4 and 1, while the valid RowCount of 3
        // still applies.
        QTest::newRow("chart refusals skipped") << 16 << 1 << "ColumnCount=0;RowCount=3;chartType=99"
                                                << "ColumnCount=4;RowCount=3;chartType=1";
        QTest::newRow("loaded combo") << 11 << 1 << "List=x,y;BackColor=&HFF00" << "List=[x|y];BackColor=65280";
        QTest::newRow("loaded list") << 14 << 1 << "List=;#+4;Height=900" << "List=[];Height=900";
    }
    void attach() {
        QFETCH(int, kind);
        QFETCH(int, addType);
        QFETCH(QString, stored);
        QFETCH(QString, live);
        QList<QPair<QString, QVariant>> values;
        // ";#" belongs to the value: split on ";" only before a Name= form.
        static const QRegularExpression sep(";(?=[A-Za-z]+=)");
        for (const QString& pair : stored.split(sep)) {
            const int eq = pair.indexOf('=');
            // Values are passed as strings, as the file stores them, even where the property is
            // numeric or boolean.
            values << qMakePair(pair.left(eq), QVariant(pair.mid(eq + 1)));
        }
        auto model = Attached(kind, addType, values);
        // Attaching must leave a live control behind even when every stored value was refused.
        QVERIFY(model->m_objCtrl);
        for (const QString& pair : live.split(';')) {
            const int eq = pair.indexOf('=');
            QCOMPARE(Show(Live(model, pair.left(eq))), pair.mid(eq + 1));
        }
    }

    // The selected area and the cell texts in and out.
    void gridAreaAndCells() {
        // Uses a grid of 4 rows and 5 columns. Cell addresses are "row:col", so the area from 1:1
        // to 2:3 covers rows 1–2 and columns 1–3.
        auto model = Attached(15, ADDTYPE_LOADED, {{"Rows", "4"}, {"Cols", "5"}});
        auto* grid = static_cast<clsCtrlGrid*>(model.get());
        model->SetVarsProperty("SetStartCell", "1:1");
        model->SetVarsProperty("SetEndCell", "2:3");
        QCOMPARE(QList<qint32>({grid->StartRow(), grid->StartCol(), grid->EndRow(), grid->EndCol()}),
                 QList<qint32>({1, 1, 2, 3}));
        // Row r of the array goes to grid row StartRow+r. Cell (3,1), outside the area, stays
        // empty.
        model->SetVarsProperty("Text", Rows2D({{"a", "b", "c"}, {1, 2, 3}}));
        QCOMPARE(Live(model, "TextMatrix(1,1)").toString(), QString("a"));
        QCOMPARE(Live(model, "TextMatrix(1,3)").toString(), QString("c"));
        QCOMPARE(Live(model, "TextMatrix(2,2)").toString(), QString("2"));
        QCOMPARE(Live(model, "TextMatrix(3,1)").toString(), QString());
        QVariant out;
        bool cancel = false;
        // The area is read back as one flat list, row by row: "a","b","c", then 1,2,3 shown as
        // text.
        model->GetVarsProperty("Text", out, cancel);
        QCOMPARE(Show(out), QString("[a|b|c|1|2|3]"));
        // The stored text is untouched by run-time values.
        QCOMPARE(grid->Text(), QString());
    }

    void gridCellAddresses_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        // Cell address rows: a non-numeric part, or a missing column, falls back to 1, and an
        // empty string gives 1:1. A two-element array supplies row and column. A short array, a
        // non-numeric array element or an overflowing number leave the previous start unchanged.
        // There is no check against the grid size: 1000000000 is accepted on a 3x3 grid.
        QTest::newRow("text") << QVariant("2:3") << 2 << 3;
        QTest::newRow("row not numeric") << QVariant("x:2") << 1 << 2;
        QTest::newRow("row only garbage") << QVariant("x") << 1 << 1;
        QTest::newRow("row only") << QVariant("3") << 3 << 1;
        QTest::newRow("col garbage") << QVariant("2:y") << 2 << 1;
        QTest::newRow("empty") << QVariant("") << 1 << 1;
        QTest::newRow("array") << QVariant(QVariantList{4, 5}) << 4 << 5;
        QTest::newRow("short array") << QVariant(QVariantList{4}) << 9 << 9;
        QTest::newRow("array garbage") << QVariant(QVariantList{"a", 5}) << 9 << 9;
        QTest::newRow("overflow") << QVariant("1e20:1") << 9 << 9;
        QTest::newRow("number") << QVariant(2) << 2 << 1;
        QTest::newRow("huge but whole") << QVariant("1000000000:1000000000") << 1000000000 << 1000000000;
    }
    void gridCellAddresses() {
        QFETCH(QVariant, value);
        QFETCH(int, row);
        QFETCH(int, col);
        auto model = Attached(15);
        auto* grid = static_cast<clsCtrlGrid*>(model.get());
        // Sets 9:9 first, so a rejected value shows up as the start staying at 9:9.
        model->SetVarsProperty("SetStartCell", "9:9");
        model->SetVarsProperty("SetStartCell", value);
        QCOMPARE(grid->StartRow(), row);
        QCOMPARE(grid->StartCol(), col);
    }

    // Values from variables that do not fit: nothing beyond the grid is touched and
    // nothing grows without bound.
    void gridHostileValues() {
        // The start 0:0 includes the fixed row and column. The end lies far beyond this 3x3 grid.
        auto model = Attached(15, ADDTYPE_LOADED, {{"Rows", "3"}, {"Cols", "3"}});
        model->SetVarsProperty("SetStartCell", QVariantList{0, 0});
        model->SetVarsProperty("SetEndCell", "1000000000:1000000000");
        // 1-D array: no cells.
        model->SetVarsProperty("Text", QVariantList{"p", "q"});
        QCOMPARE(Live(model, "TextMatrix(1,1)").toString(), QString());
        // Text that is no array: no cells.
        model->SetVarsProperty("Text", "p,q");
        QCOMPARE(Live(model, "TextMatrix(1,1)").toString(), QString());
        // Mixed rows are no two-dimensional array either.
        model->SetVarsProperty("Text", QVariantList{QVariant(QVariantList{"p"}), "q"});
        QCOMPARE(Live(model, "TextMatrix(1,1)").toString(), QString());
        // A big array is cut to the grid; bad elements are skipped, the rest written.
        QVariantList rows;
        // 5000 rows of four elements each: a nested list, a Null, "ok" and "past". The assertions
        // expect the bad elements to be skipped without failing and at least cell (2,1) to be
        // written.
        for (int r = 0; r < 5000; ++r)
            rows << QVariant(QVariantList{QVariant(QVariantList{1}), MakeNull(), "ok", "past"});
        model->SetVarsProperty("Text", rows);
        QCOMPARE(Live(model, "TextMatrix(1,1)").toString(), QString());
        QCOMPARE(Live(model, "TextMatrix(2,2)").toString(), QString());
        QVERIFY(!Live(model, "TextMatrix(2,1)").isNull());
        QVariant out;
        bool cancel = false;
        model->GetVarsProperty("Text", out, cancel);
        // The area clipped to the grid is 3 rows by 3 columns, so the output holds 9 texts, not
        // 5000 by 4.
        QCOMPARE(out.toStringList().size(), 9);
        // Labels and sizes from a huge list stop at the cells that exist.
        QVariantList labels;
        labels.resize(1000000, QVariant("L"));
        model->SetVarsProperty("ColLabels", labels);
        QCOMPARE(Live(model, "TextMatrix(0,2)").toString(), QString("L"));
        model->SetVarsProperty("RowsHeight", labels);
        QCOMPARE(Live(model, "RowHeight(2)").toInt(), 0);
        // An area entirely outside gives an empty answer.
        model->SetVarsProperty("SetStartCell", "5:5");
        model->GetVarsProperty("Text", out, cancel);
        QCOMPARE(out.toStringList().size(), 0);
        // Without a live control the output fails to the caller.
        auto detached = NewModel(15);
        bool threw = false;
        try { detached->GetVarsProperty("Text", out, cancel); } catch (const clsError& e) { threw = e.Number() == 91; }
        QVERIFY(threw);
        QVERIFY(detached->SetVarsProperty("Text", rows));
    }

    void gridLabels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cells"); // r,c=text;...
        // Cell rows are "r,c=text" pairs. Column labels fill fixed row 0 from column 0 onward.
        // "#|A" on four columns leaves (0,2) empty, and cells below the fixed row stay empty.
        QTest::newRow("col labels") << "ColLabels" << QVariant("#|A|B|C")
                                    << "0,0=#;0,1=A;0,3=C;1,0=;1,1=";
        QTest::newRow("col labels run out") << "ColLabels" << QVariant("#|A") << "0,1=A;0,2=";
        // With two fixed rows, labels past the last column continue into row 1: four columns take
        // a–d and "e" goes to (1,0).
        QTest::newRow("col labels two fixed rows") << "ColLabels" << QVariant("a|b|c|d|e") << "0,3=d;1,0=e;1,1=";
        // Row labels fill column 0 from row 1. The corner keeps "keep", and row 3 stays empty when
        // only two labels are given.
        QTest::newRow("row labels") << "RowLabels" << QVariant("r1|r2") << "1,0=r1;2,0=r2;0,0=keep;3,0=";
        // An element that is itself an array writes an empty label. The number 3 becomes the text
        // "3".
        QTest::newRow("row labels array") << "RowLabels" << QVariant(QVariantList{"x", QVariant(QVariantList{}), 3})
                                          << "1,0=x;2,0=;3,0=3";
        QTest::newRow("empty changes nothing") << "ColLabels" << QVariant("") << "0,0=keep";
    }
    void gridLabels() {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, cells);
        // Only the row tagged "col labels two fixed rows" attaches with two fixed rows. Every
        // other row uses one.
        const bool twoFixed = QString(QTest::currentDataTag()) == "col labels two fixed rows";
        auto model = Attached(15, ADDTYPE_LOADED, {{"Rows", "5"}, {"Cols", "4"}, {"FixedRows", twoFixed ? "2" : "1"}});
        // Presets the corner cell to "keep", so rows can show whether a label write reached (0,0).
        model->Live()->SetProp("TextMatrix(0,0)", "keep");
        model->SetVarsProperty(name, value);
        for (const QString& cell : cells.split(';')) {
            const int eq = cell.indexOf('=');
            QCOMPARE(Live(model, "TextMatrix(" + cell.left(eq) + ")").toString(), cell.mid(eq + 1));
        }
    }

    void gridSizes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("sizes");
        // Sizes apply from index 0. Once the list runs out, the last value read is repeated, so
        // "600|900" over 5 columns gives 600,900,900,900,900. A bad entry repeats the last good
        // value ("600|x|700" gives 600,600,700,700,700). An entry before any good value gives 0. A
        // refused -5 keeps column 0's existing 960 and the rest continue.
        QTest::newRow("all by percent") << "ColsWidth" << QVariant("500|%") << "500,500,500,500,500";
        QTest::newRow("all by one") << "ColsWidth" << QVariant("500") << "500,500,500,500,500";
        QTest::newRow("last read stays") << "ColsWidth" << QVariant("600|900") << "600,900,900,900,900";
        QTest::newRow("bad keeps last") << "ColsWidth" << QVariant("600|x|700") << "600,600,700,700,700";
        QTest::newRow("none read yet") << "ColsWidth" << QVariant("x|700") << "0,700,700,700,700";
        QTest::newRow("array") << "ColsWidth" << QVariant(QVariantList{300, 400.0}) << "300,400,400,400,400";
        QTest::newRow("refused kept going") << "ColsWidth" << QVariant("-5|800") << "960,800,800,800,800";
        QTest::newRow("row heights") << "RowsHeight" << QVariant("300|450") << "300,450,450,450";
        QTest::newRow("empty changes nothing") << "RowsHeight" << QVariant("") << "keep";
    }
    void gridSizes() {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, sizes);
        auto model = Attached(15, ADDTYPE_LOADED, {{"Rows", "4"}, {"Cols", "5"}});
        // Presets row 0's height to 777, so the empty-value row can show that nothing changed.
        model->Live()->SetProp("RowHeight(0)", 777);
        model->SetVarsProperty(name, value);
        const bool widths = name == "ColsWidth";
        if (sizes == "keep") {
            QCOMPARE(Live(model, "RowHeight(0)").toInt(), 777);
            return;
        }
        QStringList got;
        // Reads back 5 column widths or 4 row heights as text, matching the 4x5 grid.
        for (int i = 0; i < (widths ? 5 : 4); ++i)
            got << Live(model, QString::fromLatin1(widths ? "ColWidth(%1)" : "RowHeight(%1)").arg(i)).toString();
        QCOMPARE(got.join(','), sizes);
    }

    void chartLabels_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("labels");
        // A new chart has 4 columns and 5 rows. A short list leaves the default "C3" and "C4".
        // Labels past the last column wrap: "a|b|c|d|e|f" puts e and f over a and b. Six row
        // labels on 5 rows put "6" first.
        QTest::newRow("quarters") << "ColumnLabels" << QVariant("Q1|Q2|Q3|Q4") << "Q1,Q2,Q3,Q4";
        QTest::newRow("short list") << "ColumnLabels" << QVariant("a|b") << "a,b,C3,C4";
        QTest::newRow("later replace earlier") << "ColumnLabels" << QVariant("a|b|c|d|e|f") << "e,f,c,d";
        // A nested array element leaves that column's default label, and the number 7 becomes "7".
        QTest::newRow("array") << "ColumnLabels" << QVariant(QVariantList{"x", QVariant(QVariantList{}), 7}) << "x,C2,7,C4";
        QTest::newRow("empty changes nothing") << "ColumnLabels" << QVariant("") << "C1,C2,C3,C4";
        QTest::newRow("rows") << "RowLabels" << QVariant("Jan|Feb|Mar|Apr|May") << "Jan,Feb,Mar,Apr,May";
        QTest::newRow("rows per column") << "RowLabels" << QVariant("1|2|3|4|5|6") << "6,2,3,4,5";
    }
    void chartLabels() {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, labels);
        // Uses a new chart, so the label counts stay at the defaults of 4 columns and 5 rows.
        auto model = Attached(16, ADDTYPE_NEW);
        model->SetVarsProperty(name, value);
        const QString liveList = name == "ColumnLabels" ? "ColumnLabels" : "RowLabels";
        QCOMPARE(Live(model, liveList).toStringList().join(','), labels);
    }

    void chartDataRunIn() {
        auto model = Attached(16, ADDTYPE_NEW);
        // Plain text is not an array, so the row count stays at 5. A 3x2 array then sets 3 rows
        // and 2 columns. The 1-based cell Data(3,2) takes the last row's second element, 6.
        model->SetVarsProperty("ChartData", "1,2,3");
        QCOMPARE(Live(model, "RowCount").toInt(), 5);
        model->SetVarsProperty("ChartData", Rows2D({{1, 2}, {3, 4}, {5, 6}}));
        QCOMPARE(Live(model, "RowCount").toInt(), 3);
        QCOMPARE(Live(model, "ColumnCount").toInt(), 2);
        QCOMPARE(Live(model, "Data(3,2)").toDouble(), 6.0);
        // Nested garbage and a one-dimensional array never fail.
        model->SetVarsProperty("ChartData", QVariantList{QVariant(QVariantList{QVariant(QVariantList{})}), MakeNull()});
        model->SetVarsProperty("ChartData", QVariantList{});
        QVariant out("x");
        bool cancel = false;
        model->GetVarsProperty("ChartData", out, cancel);
        QCOMPARE(out, QVariant("x"));
        // Labels after data: the loops follow the live sizes.
        model->SetVarsProperty("ChartData", Rows2D({{1, 2}}));
        model->SetVarsProperty("ColumnLabels", "p|q|r");
        QCOMPARE(Live(model, "ColumnLabels").toStringList(), QStringList({"p", "q"}));
        QVariantList many;
        many.resize(2000000, QVariant("z"));
        model->SetVarsProperty("RowLabels", many);
        QCOMPARE(Live(model, "RowLabels").toStringList(), QStringList({"z"}));
    }

    // excluded is a run-time field the copy must not take from the source; the chart has none.
    // copied is a field that must carry over.
    void pasteLeavesRunTimeFieldsOut_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("excluded");
        QTest::addColumn<QString>("copied");
        QTest::newRow("combo") << 11 << "SelectIndex" << "List";
        QTest::newRow("list") << 14 << "SelectIndex" << "ListMax";
        QTest::newRow("grid") << 15 << "Redraw" << "ColsWidth";
        QTest::newRow("chart") << 16 << "" << "ChartData";
    }
    void pasteLeavesRunTimeFieldsOut() {
        QFETCH(int, kind);
        QFETCH(QString, excluded);
        QFETCH(QString, copied);
        auto source = Attached(kind);
        if (!excluded.isEmpty())
            LetPropertyByName(source.get(), excluded, excluded == "Redraw" ? QVariant(false) : QVariant(";#-6"));
        // ListMax gets the number 7, and every other copied field gets text with a ";#" part.
        LetPropertyByName(source.get(), copied, copied == "ListMax" ? QVariant(7) : QVariant("a;#+1"));
        LetPropertyByName(source.get(), "Usage", "note");
        auto copy = NewModel(kind);
        QVERIFY(copy->CopyProperty(source.get()));
        QVariant a, b;
        GetPropertyByName(source.get(), copied, a);
        GetPropertyByName(copy.get(), copied, b);
        // The copied field must equal the source's, and the excluded field must equal a fresh
        // model's default.
        QCOMPARE(b, a);
        if (!excluded.isEmpty()) {
            auto fresh = NewModel(kind);
            GetPropertyByName(fresh.get(), excluded, a);
            GetPropertyByName(copy.get(), excluded, b);
            QCOMPARE(b, a);
        }
        // Usage is not carried over by CopyProperty, and the copy's m_lTop must be 300.
        QCOMPARE(copy->Usage(), QString());
        QCOMPARE(copy->m_lTop, 300);
    }
};

// QTEST_MAIN creates the application and runs every private slot in order. The moc include is
// needed because this .cpp file declares a Q_OBJECT class.
QTEST_MAIN(TestModelsData)
#include "tst_models_data.moc"
