// The live collection controls (combo box, list box, flexible grid, chart): what
// they take and refuse by property name, their limits against absurd sizes and
// shapes, the list box's mouse-down report, the grid's merging and the chart's
// drawing per chart type.
#include "canvas/ctlChart.h"
#include "canvas/ctlComboBox.h"
#include "canvas/ctlFlexGrid.h"
#include "canvas/ctlListBox.h"
#include "canvas/modLiveControls.h"
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include <QAreaSeries>
#include <QBarSeries>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QPointer>
#include <QPieSeries>
#include <QStackedBarSeries>
#include <QtTest>
#include <memory>

using namespace qv;

namespace {
// "Name=value" steps applied before the write under test.
void ApplySteps(ILiveControl* ctl, const QString& steps) {
    // Each step is cut at its first '=' into a property name and a value, and empty pieces between
    // semicolons are skipped. The value always reaches SetProp as a QString, so the setters must
    // convert text: for example "Sorted=True" passes the string "True" and "Rows=5" passes "5".
    // Cutting at the first '=' keeps names such as "TextMatrix(4,1)" whole, commas included.
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = step.indexOf(QLatin1Char('='));
        ctl->SetProp(step.left(eq), step.mid(eq + 1));
    }
}

// Turns a read value into the text the reads column expects. Arrays recurse into brackets joined
// by '|', so a 2 x 2 Clip with a at (1,1) and b at (2,2) reads "[[a|]|[|b]]". Scalars go through
// CStr, which is how a bool reads back as "True" or "False".
QString Show(const QVariant& v) {
    if (IsArrayVariant(v)) {
        QStringList parts;
        for (const QVariant& e : v.toList()) parts << Show(e);
        return QLatin1Char('[') + parts.join(QLatin1Char('|')) + QLatin1Char(']');
    }
    return CStr(v);
}

// Wraps each row list in its own QVariant, which gives an array of arrays, the 2-D shape ChartData
// takes. For example Rows2D({{1,2,3},{4,5,6}}) is two rows of three numbers.
QVariantList Rows2D(std::initializer_list<QVariantList> rows) {
    QVariantList out;
    for (const QVariantList& r : rows) out << QVariant(r);
    return out;
}
} // namespace

// Every test gets a fresh 800 x 600 canvas from init(). cleanup() destroys it, and every control
// the test made is created as its child.
class TestDataControls : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_canvas;

    // The canvas owns the widget this returns. The kind numbers used in this file are 11 for the
    // combo box, 14 for the list box, 15 for the grid and 16 for the chart, as
    // factoryMakesTheRightControl checks.
    ILiveControl* Make(int kind) {
        QWidget* w = CreateLiveControl(kind, m_canvas.get());
        return AsLiveControl(w);
    }

private slots:
    void init() {
        m_canvas = std::make_unique<QWidget>();
        m_canvas->resize(800, 600);
    }
    void cleanup() { m_canvas.reset(); }

    void factoryMakesTheRightControl_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::newRow("Combo") << 11 << "qv::ctlComboBox";
        QTest::newRow("List") << 14 << "qv::ctlListBox";
        QTest::newRow("Grid") << 15 << "qv::ctlFlexGrid";
        QTest::newRow("Chart") << 16 << "qv::ctlChart";
    }
    // Checks two things: the concrete class the factory built, read through the meta-object, and
    // that Kind() gives back the number the control was created with.
    void factoryMakesTheRightControl() {
        QFETCH(int, kind);
        QFETCH(QString, className);
        QWidget* w = CreateLiveControl(kind, m_canvas.get());
        QVERIFY(w);
        QCOMPARE(QString(w->metaObject()->className()), className);
        QCOMPARE(AsLiveControl(w)->Kind(), kind);
    }

    // One write after some setup steps: taken or refused (error number), and what
    // some names then read (lists shown as [a|b]).
    void writeThenRead_data() {
        // Columns: the control kind, the setup steps, the property written, the value written, the
        // error number expected (0 when the write is taken) and the reads checked afterwards. In
        // these rows 380 goes with out-of-range values and 13 with values of the wrong type.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reads");
        const QVariant rgb(QStringList{"Red", "Green", "Blue"});
        // combo box
        QTest::newRow("combo list") << 11 << "" << "List" << rgb << 0 << "ListCount=3;List(1)=Green;ListIndex=-1;Text=";
        QTest::newRow("combo pick") << 11 << "" << "List" << rgb << 0 << "List=[Red|Green|Blue]";
        QTest::newRow("combo index") << 11 << "AddItem=a;AddItem=b" << "ListIndex" << QVariant(1) << 0 << "Text=b";
        QTest::newRow("combo index none") << 11 << "AddItem=a;ListIndex=0" << "ListIndex" << QVariant(-1) << 0 << "Text=";
        // A refused index leaves the earlier state alone: with one item, both 1 and -2 are refused
        // and ListIndex stays at -1.
        QTest::newRow("combo index past end") << 11 << "AddItem=a" << "ListIndex" << QVariant(1) << 380 << "ListIndex=-1";
        QTest::newRow("combo index below") << 11 << "AddItem=a" << "ListIndex" << QVariant(-2) << 380 << "ListIndex=-1";
        QTest::newRow("combo text picks") << 11 << "AddItem=a;AddItem=b" << "Text" << QVariant("b") << 0 << "ListIndex=1";
        // Text that matches an item selects that item. Text that matches no item is refused, so
        // the combo cannot hold free text.
        QTest::newRow("combo text not an item") << 11 << "AddItem=a" << "Text" << QVariant("zz") << 380 << "ListIndex=-1";
        // Turning Sorted on reorders the items already in the list.
        QTest::newRow("combo sorted") << 11 << "AddItem=pear;AddItem=Apple" << "Sorted" << QVariant(true) << 0
                                      << "List=[Apple|pear]";
        // With Sorted already on, AddItem puts the new item at its sorted place, so "a" lands
        // before "b" and "c".
        QTest::newRow("combo sorted add") << 11 << "Sorted=True;AddItem=b;AddItem=c" << "AddItem" << QVariant("a") << 0
                                          << "List=[a|b|c]";
        // Inside a List array, an element that is itself an array is dropped and the number 5 is
        // kept as the text "5". Such an array is not refused.
        QTest::newRow("combo list of garbage") << 11 << "" << "List"
                                               << QVariant(QVariantList{"a", QVariant(QVariantList{1}), 5}) << 0
                                               << "List=[a|5]";
        // A plain string is not an array, so it gets 13 and the earlier item "x" is kept.
        QTest::newRow("combo list not array") << 11 << "AddItem=x" << "List" << QVariant("a,b") << 13 << "List=[x]";
        // Each kind refuses some Style values: the combo refuses 1 and keeps 2, and the list box
        // refuses 2 and keeps 0.
        QTest::newRow("combo style") << 11 << "" << "Style" << QVariant(1) << 380 << "Style=2";
        // Writing to an index past the end is refused and does not grow the list.
        QTest::newRow("combo item index") << 11 << "AddItem=a" << "List(3)" << QVariant("x") << 380 << "List=[a]";
        // list box
        QTest::newRow("list index") << 14 << "AddItem=a;AddItem=b" << "ListIndex" << QVariant(1)
                                    << 0 << "Text=b;Selected(1)=True;Selected=[False|True]";
        // Clearing the selected item's flag drops ListIndex to -1 and empties Text.
        QTest::newRow("list deselect") << 14 << "AddItem=a;ListIndex=0" << "Selected(0)" << QVariant(false) << 0
                                       << "ListIndex=-1;Text=";
        // Selecting another item clears the first, so only one item is selected at a time.
        QTest::newRow("list select") << 14 << "AddItem=a;AddItem=b;ListIndex=0" << "Selected(1)" << QVariant(true) << 0
                                     << "ListIndex=1;Selected(0)=False";
        QTest::newRow("list selected no item") << 14 << "AddItem=a" << "Selected(5)" << QVariant(true) << 380 << "ListIndex=-1";
        QTest::newRow("list clear") << 14 << "AddItem=a" << "Clear" << QVariant() << 0 << "ListCount=0";
        QTest::newRow("list style") << 14 << "" << "Style" << QVariant(2) << 380 << "Style=0";
        // grid
        QTest::newRow("grid defaults") << 15 << "" << "Rows" << QVariant(2) << 0
                                       << "Cols=2;FixedRows=1;FixedCols=1;Row=1;Col=1;GridColor=12632256;MergeCells=0";
        QTest::newRow("grid rows") << 15 << "" << "Rows" << QVariant(10) << 0 << "Rows=10";
        QTest::newRow("grid rows absurd") << 15 << "" << "Rows" << QVariant(1000000000) << 380 << "Rows=2";
        QTest::newRow("grid rows negative") << 15 << "" << "Rows" << QVariant(-1) << 380 << "Rows=2";
        // The limit is on rows times columns. 201 rows would be accepted on their own, but with
        // 5000 columns they make 1,005,000 cells, which is refused.
        QTest::newRow("grid cells over limit") << 15 << "Cols=5000" << "Rows" << QVariant(201) << 380 << "Rows=2";
        QTest::newRow("grid rows not a number") << 15 << "" << "Rows" << QVariant("abc") << 13 << "Rows=2";
        // FixedRows may equal Rows (3 of 3) but may not go past it.
        QTest::newRow("grid fixed beyond rows") << 15 << "Rows=3" << "FixedRows" << QVariant(4) << 380 << "FixedRows=1";
        QTest::newRow("grid fixed all") << 15 << "Rows=3" << "FixedRows" << QVariant(3) << 0 << "FixedRows=3";
        // With Rows=5, making 3 rows fixed pushes the current row from 1 down to row 3, the first
        // one that is not fixed, and RowSel follows it.
        QTest::newRow("grid fixed moves row") << 15 << "Rows=5;Row=1" << "FixedRows" << QVariant(3) << 0 << "Row=3;RowSel=3";
        // Shrinking Rows to 2 clamps FixedRows from 4 down to 2, while Row reads 1.
        QTest::newRow("grid shrink lowers fixed") << 15 << "Rows=5;FixedRows=4" << "Rows" << QVariant(2) << 0
                                                  << "FixedRows=2;Row=1";
        // Cutting off rows that hold text is allowed: no error, and the text goes with the rows.
        QTest::newRow("grid shrink drops text") << 15 << "Rows=5;TextMatrix(4,1)=x" << "Rows" << QVariant(3) << 0
                                                << "Rows=3";
        // Text writes the current cell (Row 2, Col 3) and reads back from that same cell.
        QTest::newRow("grid text current") << 15 << "Rows=4;Cols=4;Row=2;Col=3" << "Text" << QVariant("hi") << 0
                                           << "TextMatrix(2,3)=hi;Text=hi";
        // Indices start at 0. With the default 2 rows, row 2 lies outside and row -1 is refused as
        // well.
        QTest::newRow("grid text matrix outside") << 15 << "" << "TextMatrix(2,0)" << QVariant("x") << 380 << "Rows=2";
        QTest::newRow("grid text matrix negative") << 15 << "" << "TextMatrix(-1,0)" << QVariant("x") << 380 << "Rows=2";
        QTest::newRow("grid row outside") << 15 << "" << "Row" << QVariant(2) << 380 << "Row=1";
        // Row=1, Col=1 and RowSel=2 select a range two rows high and one column wide, so ColSel
        // stays at 1. Clip gives each row as an array of cells, and both cells are empty because
        // "x" is at (2,2), outside the range.
        QTest::newRow("grid selection") << 15 << "Rows=5;Cols=5;Row=1;Col=1;TextMatrix(2,2)=x" << "RowSel" << QVariant(2)
                                        << 0 << "ColSel=1;Clip=[[]|[]]";
        // ColSel 2 widens the range to 2 x 2, so Clip holds "a" at its top left and "b" at its
        // bottom right.
        QTest::newRow("grid clip") << 15 << "Rows=5;Cols=5;TextMatrix(1,1)=a;TextMatrix(2,2)=b;Row=1;Col=1;RowSel=2"
                                   << "ColSel" << QVariant(2) << 0 << "Clip=[[a|]|[|b]]";
        // Column 0 keeps its default of 960 while column 1 takes 1500. Writing -1 puts a column
        // back to that default.
        QTest::newRow("grid col width") << 15 << "" << "ColWidth(1)" << QVariant(1500) << 0 << "ColWidth(1)=1500;ColWidth(0)=960";
        QTest::newRow("grid col width default") << 15 << "ColWidth(1)=1500" << "ColWidth(1)" << QVariant(-1) << 0
                                                << "ColWidth(1)=960";
        QTest::newRow("grid col width absurd") << 15 << "" << "ColWidth(1)" << QVariant(2000000000) << 380 << "ColWidth(1)=960";
        QTest::newRow("grid row height") << 15 << "" << "RowHeight(0)" << QVariant(600) << 0 << "RowHeight(0)=600";
        QTest::newRow("grid merge") << 15 << "" << "MergeCells" << QVariant(4) << 0 << "MergeCells=4";
        QTest::newRow("grid merge unknown") << 15 << "" << "MergeCells" << QVariant(5) << 380 << "MergeCells=0";
        QTest::newRow("grid colour rgb") << 15 << "" << "BackColorFixed" << QVariant(255) << 0 << "BackColorFixed=255";
        // A value with the high bit set is kept as given. As a signed 32-bit int, 0x80000012 reads
        // -2147483630.
        QTest::newRow("grid colour system") << 15 << "" << "ForeColor" << QVariant(int(0x80000012)) << 0
                                            << "ForeColor=-2147483630";
        // -2134851392 (the 0x80C0C0C0 of the row name) is refused and GridColor keeps its default.
        // 0x01000005 is refused as well, and BackColor reads -2147483643, which is 0x80000005.
        QTest::newRow("grid colour 80C0C0C0") << 15 << "" << "GridColor" << QVariant(-2134851392) << 380
                                              << "GridColor=12632256";
        QTest::newRow("grid colour palette") << 15 << "" << "BackColor" << QVariant(0x01000005) << 380
                                             << "BackColor=-2147483643";
        QTest::newRow("grid redraw") << 15 << "" << "Redraw" << QVariant(false) << 0 << "Redraw=False";
        // chart
        QTest::newRow("chart defaults") << 16 << "" << "TitleText" << QVariant("T") << 0
                                        << "ColumnCount=4;RowCount=5;chartType=1;ColumnLabel(1)=C1;RowLabel(5)=R5";
        // ColumnLabel with no index writes the label of the current column. Cutting ColumnCount to
        // 2 keeps the labels of the columns that remain.
        QTest::newRow("chart columns") << 16 << "Column=2;ColumnLabel=x" << "ColumnCount" << QVariant(2) << 0
                                       << "ColumnLabels=[C1|x]";
        QTest::newRow("chart columns absurd") << 16 << "" << "ColumnCount" << QVariant(1000000000) << 380 << "ColumnCount=4";
        QTest::newRow("chart rows zero") << 16 << "" << "RowCount" << QVariant(0) << 380 << "RowCount=5";
        QTest::newRow("chart current label") << 16 << "Row=3" << "RowLabel" << QVariant("Mar") << 0 << "RowLabel(3)=Mar";
        // Column 5 of 4 is refused, and label 4 keeps its default "C4".
        QTest::newRow("chart label outside") << 16 << "" << "ColumnLabel(5)" << QVariant("x") << 380 << "ColumnLabel(4)=C4";
        // Data writes the point at the current Row and Column, and Data(2,3) reads that same point
        // back.
        QTest::newRow("chart data point") << 16 << "Row=2;Column=3" << "Data" << QVariant(7.5) << 0 << "Data(2,3)=7.5";
        // The name is matched as both "ChartType" and "chartType". Type 10 is taken and 12
        // refused, and seriesType 10 is refused.
        QTest::newRow("chart type") << 16 << "" << "ChartType" << QVariant(10) << 0 << "chartType=10";
        QTest::newRow("chart type unknown") << 16 << "" << "chartType" << QVariant(12) << 380 << "chartType=1";
        QTest::newRow("chart series type unknown") << 16 << "" << "seriesType" << QVariant(10) << 380 << "seriesType=1";
        // Because the first row and first column hold text, they become the column labels (N, S)
        // and the row labels (Jan, Feb). That leaves 2 x 2 of data, and the text "x" is read as 0.
        QTest::newRow("chart 2-D data") << 16 << "" << "ChartData"
                                        << QVariant(Rows2D({{"", "N", "S"}, {"Jan", 1, 2}, {"Feb", 3, "x"}})) << 0
                                        << "ColumnCount=2;RowCount=2;ColumnLabels=[N|S];RowLabels=[Jan|Feb];ChartData=[[1|2]|[3|0]]";
        // An array of numbers only has no label row or column, so all three columns are data and
        // get the default labels.
        QTest::newRow("chart 2-D numbers") << 16 << "" << "ChartData" << QVariant(Rows2D({{1, 2, 3}, {4, 5, 6}})) << 0
                                           << "ColumnCount=3;RowCount=2;ColumnLabels=[C1|C2|C3];Data(2,3)=6";
        // A 1-D array becomes a single column with one row per element.
        QTest::newRow("chart 1-D data") << 16 << "" << "ChartData" << QVariant(QVariantList{4, 5, 6}) << 0
                                        << "ColumnCount=1;RowCount=3;ChartData=[[4]|[5]|[6]]";
        // A nested array, a Null and the infinity from 1e308 * 10 are each stored as 0.
        QTest::newRow("chart nested garbage") << 16 << "" << "ChartData"
                                              << QVariant(Rows2D({{1, QVariant(QVariantList{QVariantList{2}})}, {MakeNull(), 1e308 * 10}}))
                                              << 0 << "ChartData=[[1|0]|[0|0]]";
        // A chart refuses a string or an empty array with 380, where the combo's List gives 13,
        // and the old 5 rows stay.
        QTest::newRow("chart data not array") << 16 << "" << "ChartData" << QVariant("1,2") << 380 << "RowCount=5";
        QTest::newRow("chart data empty") << 16 << "" << "ChartData" << QVariant(QVariantList{}) << 380 << "RowCount=5";
    }
    // The setup steps run outside the try, so a setup step that throws fails the test itself. Only
    // the write under test is caught and its error number compared. A read such as "Text="
    // compares against an empty string.
    void writeThenRead() {
        QFETCH(int, kind);
        QFETCH(QString, steps);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(int, error);
        QFETCH(QString, reads);
        ILiveControl* ctl = Make(kind);
        QVERIFY(ctl);
        ApplySteps(ctl, steps);
        int got = 0;
        try {
            ctl->SetProp(name, value);
        } catch (const clsError& e) {
            got = e.Number();
        }
        QCOMPARE(got, error);
        for (const QString& read : reads.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const int eq = read.indexOf(QLatin1Char('='));
            QCOMPARE(Show(ctl->GetProp(read.left(eq))), read.mid(eq + 1));
        }
    }

    // A Height of 30 twips does not stick, because the font fixes the combo's height. The reported
    // Height is the pixel height times 15, give or take 15: a 22-pixel combo, for example, reads
    // between 315 and 345. A larger font must give a taller combo.
    void comboHeightIsFixedByTheFont() {
        auto* combo = static_cast<ctlComboBox*>(CreateLiveControl(11, m_canvas.get()));
        combo->SetProp("Width", 1500);
        combo->SetProp("Height", 30);
        const int h = combo->height();
        QVERIFY(h > 2);
        QCOMPARE(combo->GetProp("Height").toInt(), combo->GetProp("Height").toInt());
        QVERIFY(qAbs(combo->GetProp("Height").toInt() - h * 15) <= 15);
        combo->SetProp("FontSize", 20);
        QVERIFY(combo->height() > h);
    }

    void listsStopAtTheirLimit_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("combo") << 11;
        QTest::newRow("list") << 14;
    }
    // Both kinds share ctlListBox::MAX_ITEMS. A List 10 items too long is cut to the limit without
    // error, but one AddItem past the limit is refused with 380.
    void listsStopAtTheirLimit() {
        QFETCH(int, kind);
        ILiveControl* ctl = Make(kind);
        QStringList many;
        for (int i = 0; i < ctlListBox::MAX_ITEMS + 10; ++i) many << QString::number(i);
        ctl->SetProp("List", many);
        QCOMPARE(ctl->GetProp("ListCount").toInt(), ctlListBox::MAX_ITEMS);
        bool refused = false;
        try { ctl->SetProp("AddItem", "one more"); } catch (const clsError& e) { refused = e.Number() == 380; }
        QVERIFY(refused);
    }

    // Setting ListIndex from code raises no Click. Emitting activated, the signal QComboBox sends
    // for a pick by the user, raises exactly one.
    void comboReportsOnlyUserPicks() {
        auto* combo = static_cast<ctlComboBox*>(CreateLiveControl(11, m_canvas.get()));
        combo->SetProp("List", QStringList{"a", "b"});
        QSignalSpy clicks(combo, &ctlComboBox::Click);
        combo->SetProp("ListIndex", 1);
        QCOMPARE(clicks.count(), 0);
        emit combo->activated(0);
        QCOMPARE(clicks.count(), 1);
    }

    // A press on an item selects it and reports it; a press below the last item is
    // reported too (the run-time handler deselects from it), with twips positions.
    void listReportsMouseDownEverywhere() {
        // The canvas must be shown and exposed before item rectangles and synthetic presses map to
        // real positions.
        m_canvas->show();
        auto* list = static_cast<ctlListBox*>(CreateLiveControl(14, m_canvas.get()));
        list->SetProp("Width", 1500);
        list->SetProp("Height", 1500);
        list->SetProp("List", QStringList{"a", "b"});
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas.get()));
        QSignalSpy downs(list, &ctlListBox::MouseDown);
        QSignalSpy clicks(list, &ctlListBox::Click);
        const QRect first = list->visualItemRect(list->item(0));
        // A Shift+left press on item 0 raises MouseDown and Click and selects the item. MouseDown
        // reports button 1, shift 1, and x in twips measured from the list's own corner rather
        // than the viewport's, so the frame offset counts.
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, first.center());
        QCOMPARE(downs.count(), 1);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(list->GetProp("ListIndex").toInt(), 0);
        QCOMPARE(downs[0][0].toInt(), 1);
        QCOMPARE(downs[0][1].toInt(), 1);
        const QPoint inList = list->viewport()->mapTo(list, first.center());
        QCOMPARE(downs[0][2].toFloat(), float(inList.x() * 15));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, first.center());

        // Three pixels above the bottom of a 1500-twip-tall list of two items is below the last
        // item, and ItemFromScreenPoint gives -1 there. The ItemFromPoint property takes
        // list-relative pixels and finds item 0.
        const QPoint empty(first.center().x(), list->viewport()->height() - 3);
        QCOMPARE(list->ItemFromScreenPoint(list->viewport()->mapToGlobal(empty)), -1);
        QCOMPARE(list->GetProp(QStringLiteral("ItemFromPoint(%1,%2)").arg(inList.x()).arg(inList.y())).toInt(), 0);
        // A right press on the empty area still raises MouseDown, with button 2, but raises no
        // Click.
        QTest::mousePress(list->viewport(), Qt::RightButton, Qt::NoModifier, empty);
        QCOMPARE(downs.count(), 2);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(downs[1][0].toInt(), 2);
    }

    // Which cells merge in each mode: a 4 x 4 body under one fixed row and column.
    void gridMerging_data() {
        // The body starts at row 1 and column 1, just past the fixed row and column. Each area is
        // written as col,row,width,height.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("cells"); // rows of the body, cells separated by ","
        QTest::addColumn<QString>("areas"); // merged areas as col,row,w,h
        const QString body = "A,A,x,y;A,A,z,y;B,C,C,y;B,D,D,w";
        QTest::newRow("never") << 0 << body << "";
        // Free merging, worked through: the A block merges 2 x 2 at (1,1); the y cells run 3 down
        // column 4; the C pair at row 3, the B pair down column 1 and the D pair at row 4 merge
        // too; x, z and w stand alone.
        QTest::newRow("free") << 1 << body << "1,1,2,2;4,1,1,3;2,3,2,1;1,3,1,2;2,4,2,1";
        // Restricting rows keeps the A block and the two vertical runs (y and B) but drops the C
        // and D pairs. Restricting columns drops the y run and keeps the rest. Restricting both
        // leaves only the A block and the B run.
        QTest::newRow("restrict rows") << 2 << body << "1,1,2,2;4,1,1,3;1,3,1,2";
        QTest::newRow("restrict columns") << 3 << body << "1,1,2,2;2,3,2,1;1,3,1,2;2,4,2,1";
        QTest::newRow("restrict both") << 4 << body << "1,1,2,2;1,3,1,2";
        // Empty cells never merge, even though they are all equal.
        QTest::newRow("empty never merges") << 1 << ",,,;,,," << "";
        // The body's first row of "h" merges across into a 1 x 4 strip at row 1 but not with the
        // fixed "h" cells above it. Each repeated column letter merges rows 2 and 3.
        QTest::newRow("fixed and body apart") << 1 << "h,h,h,h;a,b,c,d;a,b,c,d;e,f,g,h" << "1,1,4,1;1,2,1,2;2,2,1,2;3,2,1,2;4,2,1,2";
    }
    // Areas in row 0 are left out of the compared list and checked on their own below. Both lists
    // are sorted, so the order MergedAreas returns does not matter.
    void gridMerging() {
        QFETCH(int, mode);
        QFETCH(QString, cells);
        QFETCH(QString, areas);
        m_canvas->show();
        auto* grid = static_cast<ctlFlexGrid*>(CreateLiveControl(15, m_canvas.get()));
        grid->SetProp("Width", 6000);
        grid->SetProp("Height", 3000);
        grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_canvas.get()));
        grid->SetProp("Rows", 5);
        grid->SetProp("Cols", 5);
        grid->SetProp("MergeCells", mode);
        grid->SetProp("TextMatrix(0,1)", "h");
        grid->SetProp("TextMatrix(0,2)", "h");
        const QStringList rows = cells.split(';');
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cs = rows[r].split(',');
            for (int c = 0; c < cs.size(); ++c) grid->SetProp(QStringLiteral("TextMatrix(%1,%2)").arg(r + 1).arg(c + 1), cs[c]);
        }
        QStringList got;
        for (const QRect& a : grid->MergedAreas())
            if (a.y() > 0) got << QStringLiteral("%1,%2,%3,%4").arg(a.x()).arg(a.y()).arg(a.width()).arg(a.height());
        QStringList want = areas.split(';', Qt::SkipEmptyParts);
        got.sort();
        want.sort();
        QCOMPARE(got, want);
        // The fixed header cells merge among themselves only when merging is on.
        bool headerMerged = false;
        for (const QRect& a : grid->MergedAreas()) headerMerged |= a == QRect(1, 0, 2, 1);
        QCOMPARE(headerMerged, mode != 0);
    }

    // A grid of the most cells allowed costs nothing until filled, and painting or
    // reading it stays within what is shown.
    void gridLargeButSparse() {
        // MAX_CELLS / 10 rows of 10 columns is the most allowed. The write to row 99999 assumes
        // the limit gives at least 100000 rows. Grabbing must still succeed, and shrinking to 3
        // rows must be taken after that.
        auto* grid = static_cast<ctlFlexGrid*>(CreateLiveControl(15, m_canvas.get()));
        grid->SetProp("Cols", 10);
        grid->SetProp("Rows", ctlFlexGrid::MAX_CELLS / 10);
        grid->SetProp("TextMatrix(99999,9)", "last");
        QCOMPARE(grid->GetProp("TextMatrix(99999,9)").toString(), QString("last"));
        grid->SetProp("Width", 3000);
        grid->SetProp("Height", 3000);
        QVERIFY(!grid->grab().isNull());
        grid->SetProp("Rows", 3);
        QCOMPARE(grid->GetProp("Rows").toInt(), 3);
    }

    // Each chart type builds the series it stands for; 3D types draw as 2D.
    void chartTypesBuildTheirSeries_data() {
        // The data is 2 rows by 3 columns. Bar types give a single series; line, area and step
        // give one series per column; combination gives a bar and two lines; pie gives one series
        // per row; XY gives one line.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("stacking");
        QTest::addColumn<QString>("series");
        QTest::newRow("3D bar") << 0 << false << "bar";
        QTest::newRow("bar") << 1 << false << "bar";
        QTest::newRow("bar stacked") << 1 << true << "stackedbar";
        QTest::newRow("line") << 3 << false << "line,line,line";
        QTest::newRow("3D area") << 4 << false << "area,area,area";
        QTest::newRow("step") << 7 << false << "line,line,line";
        QTest::newRow("combination") << 9 << false << "bar,line,line";
        QTest::newRow("pie") << 10 << false << "pie,pie";
        QTest::newRow("XY") << 11 << false << "line";
    }
    void chartTypesBuildTheirSeries() {
        QFETCH(int, type);
        QFETCH(bool, stacking);
        QFETCH(QString, series);
        auto* chart = static_cast<ctlChart*>(CreateLiveControl(16, m_canvas.get()));
        chart->SetProp("Width", 6000);
        chart->SetProp("Height", 4000);
        chart->SetProp("ChartData", Rows2D({{1, 2, 3}, {4, 5, 6}}));
        chart->SetProp("chartType", type);
        chart->SetProp("Stacking", stacking);
        chart->Rebuild();
        QStringList kinds;
        // Unknown series types map to "other", so a series of an unexpected type shows up in the
        // mismatch.
        for (QAbstractSeries* s : chart->chart()->series()) {
            switch (s->type()) {
            case QAbstractSeries::SeriesTypeBar: kinds << "bar"; break;
            case QAbstractSeries::SeriesTypeStackedBar: kinds << "stackedbar"; break;
            case QAbstractSeries::SeriesTypeLine: kinds << "line"; break;
            case QAbstractSeries::SeriesTypeArea: kinds << "area"; break;
            case QAbstractSeries::SeriesTypePie: kinds << "pie"; break;
            default: kinds << "other";
            }
        }
        QCOMPARE(kinds.join(','), series);
        // A step line holds each value across its category, so 2 rows become 4 points.
        if (type == 7) // a step keeps each value across its category
            QCOMPARE(static_cast<QLineSeries*>(chart->chart()->series()[0])->count(), 4);
    }

    // Every rebuild replaces the series; whatever a replaced series drew with
    // (the bounding lines of an area) goes with it, so a chart fed every tick for
    // months keeps its size.
    void chartRebuildFreesReplacedSeries_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("stacking");
        QTest::newRow("area") << 4 << false;
        QTest::newRow("area stacked") << 4 << true;
        QTest::newRow("line") << 3 << false;
        QTest::newRow("combination with an area") << 9 << false;
    }
    // A QPointer turns null when its object is deleted, so every series and every bounding line of
    // an area must be gone once the second Rebuild replaces them. On failure the message names the
    // class still alive. For type 9, seriesType 5 on column 3 puts an area into the combination.
    void chartRebuildFreesReplacedSeries() {
        QFETCH(int, type);
        QFETCH(bool, stacking);
        auto* chart = static_cast<ctlChart*>(CreateLiveControl(16, m_canvas.get()));
        chart->SetProp("ChartData", Rows2D({{1, 2, 3}, {4, 5, 6}}));
        chart->SetProp("chartType", type);
        chart->SetProp("Stacking", stacking);
        if (type == 9) chart->SetProp("seriesType", 5);
        if (type == 9) chart->SetProp("SeriesColumn", 3);
        chart->Rebuild();
        QList<QPointer<QObject>> built;
        for (QAbstractSeries* s : chart->chart()->series()) {
            built << QPointer<QObject>(s);
            if (auto* area = qobject_cast<QAreaSeries*>(s)) {
                built << QPointer<QObject>(area->upperSeries());
                if (area->lowerSeries()) built << QPointer<QObject>(area->lowerSeries());
            }
        }
        QVERIFY(!built.isEmpty());
        chart->SetProp("ChartData", Rows2D({{7, 8, 9}, {1, 2, 3}}));
        chart->Rebuild();
        for (const QPointer<QObject>& p : built) QVERIFY2(p.isNull(), p ? p->metaObject()->className() : "");
    }

    // The series type set for SeriesColumn changes that series in a combination
    // chart only, whatever order the two were set in.
    void chartSeriesTypeInCombination() {
        // seriesType and SeriesColumn are set before chartType, and column 3 still becomes an
        // area. Switching to type 3 turns every series into a line, so the series type counts in a
        // combination chart only.
        auto* chart = static_cast<ctlChart*>(CreateLiveControl(16, m_canvas.get()));
        chart->SetProp("ChartData", Rows2D({{1, 2, 3}, {4, 5, 6}}));
        chart->SetProp("seriesType", 5);
        chart->SetProp("SeriesColumn", 3);
        chart->SetProp("chartType", 9);
        chart->Rebuild();
        QStringList kinds;
        for (QAbstractSeries* s : chart->chart()->series()) kinds << QString::number(s->type());
        QCOMPARE(kinds, QStringList({QString::number(QAbstractSeries::SeriesTypeBar),
                                     QString::number(QAbstractSeries::SeriesTypeLine),
                                     QString::number(QAbstractSeries::SeriesTypeArea)}));
        chart->SetProp("chartType", 3);
        chart->Rebuild();
        for (QAbstractSeries* s : chart->chart()->series()) QCOMPARE(s->type(), QAbstractSeries::SeriesTypeLine);
    }

    // Value labels are the text items at z 10, one per point, each in a 10-point font. The values
    // 1.4, 2.6, 3.5 and 4 show as 1, 3, 4 and 4. The visible text item that is not a label holds
    // the footnote. With ShowValue off, a Rebuild leaves no labels.
    void chartValueLabelsAndTexts() {
        auto* chart = static_cast<ctlChart*>(CreateLiveControl(16, m_canvas.get()));
        chart->SetProp("Width", 6000);
        chart->SetProp("Height", 4000);
        chart->SetProp("ChartData", Rows2D({{1.4, 2.6}, {3.5, 4}}));
        chart->SetProp("ShowValue", true);
        chart->SetProp("TitleText", "Output");
        chart->SetProp("FootnoteText", "per shift");
        chart->SetProp("ShowLegend", true);
        chart->Rebuild();
        QStringList labels;
        QString footnote;
        for (QGraphicsItem* item : chart->chart()->childItems()) {
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item)) {
                if (t->zValue() == 10) {
                    labels << t->text();
                    QCOMPARE(t->font().pointSize(), 10);
                } else if (t->isVisible()) {
                    footnote = t->text();
                }
            }
        }
        labels.sort();
        QCOMPARE(labels, QStringList({"1", "3", "4", "4"}));
        QCOMPARE(footnote, QString("per shift"));
        QCOMPARE(chart->chart()->title(), QString("Output"));
        QVERIFY(chart->chart()->legend()->isVisible());
        chart->SetProp("ShowValue", false);
        chart->Rebuild();
        int left = 0;
        for (QGraphicsItem* item : chart->chart()->childItems())
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item); t && t->zValue() == 10) ++left;
        QCOMPARE(left, 0);
    }

    // An array far larger than the chart allows is cut to the limits.
    void chartDataCutToLimits() {
        // A numbers-only 2-D array 500 rows and 50 columns over the limits is cut to MAX_ROWS by
        // MAX_COLUMNS without error. A 1-D array of 5,000,000 invalid QVariants is cut to MAX_ROWS
        // rows of one column.
        auto* chart = static_cast<ctlChart*>(CreateLiveControl(16, m_canvas.get()));
        QVariantList row;
        for (int c = 0; c < ctlChart::MAX_COLUMNS + 50; ++c) row << c;
        QVariantList rows;
        for (int r = 0; r < ctlChart::MAX_ROWS + 500; ++r) rows << QVariant(row);
        chart->SetProp("ChartData", rows);
        QCOMPARE(chart->GetProp("RowCount").toInt(), ctlChart::MAX_ROWS);
        QCOMPARE(chart->GetProp("ColumnCount").toInt(), ctlChart::MAX_COLUMNS);
        QVariantList huge1D;
        huge1D.resize(5000000);
        chart->SetProp("ChartData", huge1D);
        QCOMPARE(chart->GetProp("RowCount").toInt(), ctlChart::MAX_ROWS);
        QCOMPARE(chart->GetProp("ColumnCount").toInt(), 1);
    }
};

// QTEST_MAIN supplies main() and runs each private slot in turn, with init and cleanup around each
// one. The moc include provides the meta-object code this Q_OBJECT class needs, because the class
// is declared in a .cpp file.
QTEST_MAIN(TestDataControls)
#include "tst_data_controls.moc"
