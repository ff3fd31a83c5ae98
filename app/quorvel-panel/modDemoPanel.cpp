/*
 * Builds the demo panel in memory by adding pages and controls through the same model calls the
 * designer uses, then hands the page collection to the caller. Each page builder creates a
 * clsDemoPage, which files the page under the next free key and places controls with explicit
 * geometry and property texts; its destructor numbers the stacking order once the builder returns.
 * The builders must run in the order shown, because page buttons name their target pages by
 * position (1 Overview, 2 Operator, 3 Data). Together the pages use every control kind from 0 to
 * 16, bind variables 1 to 10 with "+" and 11 to 20 with "-", and use each number once.
 */
#include "modDemoPanel.h"
#include "model/clsCtrlBase.h"
#include "model/modModels.h"
#include "platform/modReflection.h"
#include <utility>
#include <vector>

namespace qv {

namespace {

using Props = std::vector<std::pair<const char*, QVariant>>;

// Add gives every control kFont first; props that carry their own Font, as Title and PageButton
// do, replace it because props are applied afterwards.
const QString kFont = QStringLiteral("Arial,9,False,False,False,False");
const QString kBoldFont = QStringLiteral("Arial,10,True,False,False,False");
const QString kTitleFont = QStringLiteral("Arial,16,True,False,False,False");
const QString kTitleColor = QStringLiteral("&H804000"); // dark blue

// Adds controls to one page the way the designer does (keys from the page's
// counters) and numbers their stacking order, later controls on top.
class clsDemoPage {
public:
    // The key comes from the count before the page is added, so the first page becomes Page1 and
    // the second Page2; it must be set before pages.Add, which files the page under it.
    clsDemoPage(clsPages& pages, const QString& name) : m_page(std::make_shared<clsPage>()) {
        m_page->SetName(name);
        m_page->m_strPageKey = QStringLiteral("Page%1").arg(pages.Count() + 1);
        pages.Add(m_page, m_page->m_strPageKey);
    }
    // Runs when the builder function returns, after all its controls exist: the first control
    // added gets n and the last gets 1, so three controls get 3, 2 and 1.
    ~clsDemoPage() {
        const qint32 n = static_cast<qint32>(m_models.size());
        for (qint32 i = 0; i < n; ++i) m_models[i]->m_lZOrder = n - i;
    }

    // The control joins the page before any property is set, the default font comes before props,
    // and geometry is applied last; an unbuilt kind throws clsError 5 before the page is touched.
    CtrlRef Add(qint32 kind, qint32 left, qint32 top, qint32 width, qint32 height, const Props& props) {
        CtrlRef m = CreateModelOfKind(kind);
        if (!m) throw clsError(5, QStringLiteral("control kind %1 is not built").arg(kind));
        m_page->AddControl(m, kind, nullptr);
        m->SetAddType(ADDTYPE_LOADED);
        // Every model gets its font explicitly, so the file does not depend on the
        // language of the machine that wrote it.
        if (m->TypeInfo().FindPutter(QStringLiteral("Font"))) LetPropertyByName(m.get(), QStringLiteral("Font"), kFont);
        // Entries are applied in list order, so a later entry with the same name overrides an
        // earlier one.
        for (const auto& [name, value] : props) LetPropertyByName(m.get(), QString::fromLatin1(name), value);
        m->SetLeft(left);
        m->SetTop(top);
        m->SetWidth(width);
        m->SetHeight(height);
        m_models.push_back(m);
        return m;
    }

    void Title(const QString& text) {
        // A title is two controls: the heading text, and a kind 7 control 600 below the heading's
        // top, drawn in the title colour.
        Add(0, 360, 240, 8000, 480, {{"Caption", text}, {"Font", kTitleFont}, {"ForeColor", kTitleColor}});
        Add(7, 360, 840, 11280, 30, {{"BorderColor", kTitleColor}, {"BorderWidth", 2}});
    }
    void Caption(qint32 left, qint32 top, qint32 width, const QString& text) {
        Add(0, left, top, width, 300, {{"Caption", text}});
    }
    // page is the 1-based position of the target page, so it depends on the order in which
    // BuildDemoPanel calls the builders; every button shares top 8160 and size 1800 by 480.
    void PageButton(qint32 left, const QString& caption, qint32 page) {
        Add(2, left, 8160, 1800, 480, {{"Caption", caption}, {"PageIndex", page}, {"Font", kBoldFont}});
    }

private:
    PageRef m_page;
    std::vector<CtrlRef> m_models;
};

void BuildOverview(clsPages& pages) {
    clsDemoPage p(pages, QStringLiteral("Overview"));
    p.Title(QStringLiteral("Plant overview"));

    // Readings: a caption and a boxed value per row.
    const QString valueFont = QStringLiteral("Arial,12,True,False,False,False");
    const Props valueBox{{"Alignment", 1}, {"BorderStyle", 1}, {"Font", valueFont},
                         {"BackColor", QStringLiteral("&H80000005")}};
    // Each row is a caption 60 lower than its value box, so both end at top + 420, and a copy of
    // valueBox with the binding text appended as its Caption.
    auto reading = [&](qint32 top, const QString& caption, const QString& binding) {
        p.Add(0, 360, top + 60, 2400, 360, {{"Caption", caption}, {"Font", kBoldFont}});
        Props props = valueBox;
        props.emplace_back("Caption", binding);
        p.Add(0, 2880, top, 2040, 420, props);
    };
    reading(1320, QStringLiteral("Counter"), QStringLiteral(";#+1"));
    reading(1920, QStringLiteral("Sine (-100..100)"), QStringLiteral(";#+2"));
    p.Add(0, 360, 2580, 2400, 360, {{"Caption", QStringLiteral("Level (0..100)")}, {"Font", kBoldFont}});
    p.Add(9, 2880, 2520, 4200, 420, {{"Min", QStringLiteral("0")}, {"Max", QStringLiteral("100")},
                                     {"Value", QStringLiteral("0;#+3")}, {"Scrolling", 1}});

    // The lamp: a circle coloured by variable 5, its state by variable 4.
    p.Add(6, 7680, 1320, 1200, 1200, {{"Shape", 3}, {"FillStyle", 0}, {"BorderWidth", 2},
                                      {"BorderColor", QStringLiteral("&H404040")},
                                      {"FillColor", QStringLiteral("&H808080;#+5")}});
    p.Add(0, 7680, 2640, 1200, 300, {{"Caption", QStringLiteral("Lamp")}, {"Alignment", 2}});
    // Only Visible is bound here, so the fixed text ON shows or hides while its caption stays as
    // written.
    p.Add(0, 7680, 2940, 1200, 360, {{"Caption", QStringLiteral("ON")}, {"Alignment", 2}, {"Font", kBoldFont},
                                     {"ForeColor", QStringLiteral("&H8000")}, {"Visible", QStringLiteral(";#+4")}});

    // The gauge picture drawn by the simulator (a 64 x 64 bitmap), shown larger.
    p.Add(8, 9480, 1320, 1920, 1920, {{"VarsPicture", QStringLiteral(";#+10")}, {"Stretch", true}, {"BorderStyle", 1}});
    p.Add(0, 9480, 3300, 1920, 300, {{"Caption", QStringLiteral("Gauge")}, {"Alignment", 2}});

    // The alarm line: red text on a pale background across the page.
    p.Add(0, 360, 3900, 2400, 360, {{"Caption", QStringLiteral("Alarm")}, {"Font", kBoldFont}});
    p.Add(0, 360, 4260, 11040, 600, {{"Caption", QStringLiteral(";#+6")}, {"BorderStyle", 1},
                                     {"Font", QStringLiteral("Arial,14,True,False,False,False")},
                                     {"ForeColor", QStringLiteral("&HC0")}, {"BackColor", QStringLiteral("&HE0E0FF")}});

    p.Add(0, 360, 8280, 7200, 300, {{"Caption", QStringLiteral("Start quorvel-vars simulate and switch to run mode.")},
                                    {"ForeColor", QStringLiteral("&H808080")}});
    // Every page links to the other two, by position.
    p.PageButton(7920, QStringLiteral("Operator >"), 2);
    p.PageButton(9840, QStringLiteral("Data >"), 3);
}

void BuildOperator(clsPages& pages) {
    clsDemoPage p(pages, QStringLiteral("Operator"));
    p.Title(QStringLiteral("Operator controls"));

    // Outputs on this page cover 11 to 20 except 16, which the Data page's list writes, so no
    // variable is written twice and SharedOutputWarnings reports nothing for this panel.
    p.Add(2, 360, 1140, 1800, 480, {{"Caption", QStringLiteral("Start")}, {"VarsValue", QStringLiteral(";#-11")},
                                    {"Font", kBoldFont}, {"BackColor", QStringLiteral("&HC0FFC0")}});
    p.Add(3, 360, 1800, 2400, 300, {{"Caption", QStringLiteral("Pump enabled")}, {"Value", QStringLiteral("0;#-12")}});
    p.Add(12, 360, 2280, 1800, 420, {{"Caption", QStringLiteral("Fan")}, {"Value", QStringLiteral(";#-13")}});

    p.Caption(3240, 1140, 2400, QStringLiteral("Mode"));
    // Both option controls share the Group text Mode, but only Automatic carries a binding.
    p.Add(13, 3240, 1500, 2400, 300, {{"Caption", QStringLiteral("Automatic")}, {"Group", QStringLiteral("Mode")},
                                      {"Value", QStringLiteral(";#-14")}});
    p.Add(13, 3240, 1860, 2400, 300, {{"Caption", QStringLiteral("Manual")}, {"Group", QStringLiteral("Mode")}});

    p.Caption(3240, 2400, 2400, QStringLiteral("Speed"));
    p.Add(11, 3240, 2760, 2400, 315, {{"List", QStringLiteral("Low,Medium,High")},
                                      {"SelectIndex", QStringLiteral(";#-15")}});

    p.Caption(360, 3360, 2400, QStringLiteral("Setpoint (slider)"));
    p.Add(10, 360, 3720, 5280, 540, {{"Min", QStringLiteral("0")}, {"Max", QStringLiteral("100")},
                                     {"Value", QStringLiteral("0;#-17")}, {"TickFrequency", 10},
                                     {"LargeChange", 10}});
    p.Caption(360, 4560, 2400, QStringLiteral("Trim (scroll bar)"));
    p.Add(4, 360, 4920, 5280, 300, {{"Min", QStringLiteral("0")}, {"Max", QStringLiteral("100")},
                                    {"Value", QStringLiteral("50;#-18")}, {"LargeChange", 10}});
    p.Caption(6480, 1140, 1800, QStringLiteral("Valve"));
    p.Add(5, 6480, 1500, 300, 3720, {{"Min", QStringLiteral("0")}, {"Max", QStringLiteral("100")},
                                     {"Value", QStringLiteral("0;#-19")}, {"LargeChange", 10}});

    p.Caption(360, 5640, 2400, QStringLiteral("Operator note"));
    p.Add(1, 360, 6000, 5280, 900, {{"Text", QStringLiteral(";#-20")}});

    p.PageButton(7920, QStringLiteral("< Overview"), 1);
    p.PageButton(9840, QStringLiteral("Data >"), 3);
}

void BuildData(clsPages& pages) {
    clsDemoPage p(pages, QStringLiteral("Data"));
    p.Title(QStringLiteral("Data"));

    p.Caption(360, 1140, 2400, QStringLiteral("Messages"));
    // The list reads its items from variable 7 and writes its SelectIndex to variable 16.
    p.Add(14, 360, 1500, 3000, 2400, {{"List", QStringLiteral(";#+7")}, {"SelectIndex", QStringLiteral(";#-16")}});

    p.Caption(3840, 1140, 2400, QStringLiteral("Table"));
    // ColLabels splits on "|" into four fields, an empty one first, matching Cols 4; the table's
    // content is bound to variable 8.
    p.Add(15, 3840, 1500, 4200, 1700, {{"Cols", QStringLiteral("4")}, {"Rows", QStringLiteral("5")},
                                       {"FixedCols", QStringLiteral("1")}, {"FixedRows", QStringLiteral("1")},
                                       {"ColLabels", QStringLiteral("|Min|Avg|Max")},
                                       {"RowLabels", QStringLiteral("Line A|Line B|Line C|Line D")},
                                       {"ColsWidth", QStringLiteral("1200|1000")},
                                       {"SetStartCell", QStringLiteral("1:1")}, {"SetEndCell", QStringLiteral("4:3")},
                                       {"Text", QStringLiteral(";#+8")}});

    p.Caption(360, 4200, 2400, QStringLiteral("Trend"));
    // ColumnLabels and RowLabels give two and six fields, matching ColumnCount 2 and RowCount 6;
    // the chart data comes from variable 9.
    p.Add(16, 360, 4560, 7680, 3360, {{"ColumnCount", QStringLiteral("2")}, {"RowCount", QStringLiteral("6")},
                                      {"chartType", 3}, {"ShowLegend", true},
                                      {"TitleText", QStringLiteral("Flow and pressure")},
                                      {"ColumnLabels", QStringLiteral("Flow|Pressure")},
                                      {"RowLabels", QStringLiteral("1|2|3|4|5|6")},
                                      {"ChartData", QStringLiteral(";#+9")}});

    p.PageButton(7920, QStringLiteral("< Overview"), 1);
    p.PageButton(9840, QStringLiteral("Operator >"), 2);
}

} // namespace

// The builders append pages 1, 2 and 3 in that order; a clsError thrown by Add passes out of this
// function.
PagesRef BuildDemoPanel() {
    auto pages = std::make_shared<clsPages>();
    pages->m_bShowGrid = true;
    pages->m_lCanvasSizeType = 0;
    pages->m_lDisplay = 1; // 800 x 600
    BuildOverview(*pages);
    BuildOperator(*pages);
    BuildData(*pages);
    return pages;
}

} // namespace qv
