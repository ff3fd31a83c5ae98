/*
 * Implements a chart control on Qt Charts that keeps a row-by-column table of numbers, with row
 * and column labels, and draws it as bars, lines, areas, steps, pies or x-y lines according to its
 * chart type. Property setters (SetKindProp, SetChartData, Resize) change the table or settings
 * and call ScheduleRebuild(), which queues a single Rebuild() however many changes arrive; a paint
 * that comes before the queued call rebuilds at once. Rebuild() discards all series, axes and
 * value labels and builds them again from m_data, recording each value label with its data point
 * so PlaceValueLabels() can move it whenever the plot area changes. m_data is row-major; rows and
 * columns are numbered from 1 in the interface.
 */
#include "canvas/ctlChart.h"
#include "canvas/modIndexedName.h"
#include "canvas/modLiveControls.h"
#include "platform/modVariant.h"
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>
#include <cmath>

namespace qv {

namespace {
const QColor kSeriesColors[] = {QColor(0x3B, 0x6F, 0xC0), QColor(0xE0, 0x6C, 0x2C), QColor(0x4C, 0xA5, 0x4C),
                                QColor(0xC8, 0x3A, 0x3A), QColor(0x8A, 0x5C, 0xB8), QColor(0x8C, 0x62, 0x4A),
                                QColor(0xD9, 0x6C, 0xB5), QColor(0x7F, 0x7F, 0x7F), QColor(0xB5, 0xB8, 0x2C),
                                QColor(0x2C, 0xB5, 0xC4)};
// Column numbers start at 1, so column 1 takes the first entry and column 11 wraps round to it
// again.
QColor SeriesColor(qint32 col) { return kSeriesColors[(col - 1) % 10]; }

// Only strings that do not parse as numbers count as labels; the string "12" is data.
bool IsTextual(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return false;
    double d;
    return !TryParseNumber(v.toString(), d);
}

// Failed conversions, infinities and NaN all become 0, so one bad cell does not abort a whole
// ChartData assignment.
double NumberOf(const QVariant& v) {
    try {
        const double d = CDbl(v);
        return std::isfinite(d) ? d : 0.0;
    } catch (const clsError&) {
        return 0.0;
    }
}

// A list is used as it is, a string list becomes a variant list, and any other value becomes a
// one-element row.
QVariantList RowOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QVariantList) return v.toList();
    if (v.typeId() == QMetaType::QStringList) {
        QVariantList l;
        for (const QString& s : v.toStringList()) l << s;
        return l;
    }
    return {v};
}

// llround rounds halves away from zero: 2.5 shows as "3" and -2.5 as "-3".
QString ValueText(double v) { return QString::number(std::llround(v)); }

// Converts first, then checks the inclusive range, throwing InvalidProperty outside it.
qint32 CheckedLong(const QVariant& v, qint64 lo, qint64 hi) {
    const qint32 n = CLng(v);
    if (n < lo || n > hi) throw clsError::InvalidProperty();
    return n;
}
} // namespace

ctlChart::ctlChart(QWidget* parent) : QChartView(parent), clsLiveControlBase(KIND_CHART) {
    AttachWidget(this);
    setRenderHint(QPainter::Antialiasing);
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->legend()->setVisible(false);
    chart()->legend()->setAlignment(Qt::AlignRight);
    m_pFootnote = new QGraphicsSimpleTextItem(chart());
    // m_data is still empty here, so every cell gets SampleValue().
    Resize(m_lRowCount, m_lColumnCount);
    // The value labels and footnote are placed in chart coordinates, so they are moved again
    // whenever the layout changes the plot area.
    connect(chart(), &QChart::plotAreaChanged, this, [this](const QRectF&) {
        PlaceValueLabels();
        PlaceFootnote();
    });
    ScheduleRebuild();
}

// e.g. row 1, column 1 gives (3 + 7) % 9 + 2 = 3; values stay between 2 and 10 for positive row
// and column numbers.
double ctlChart::SampleValue(qint32 row, qint32 col) {
    // A recognisable pattern so a new chart shows its shape at design time.
    return static_cast<double>(((row * 3 + col * 7) % 9) + 2);
}

double ctlChart::Data(qint32 row, qint32 col) const {
    // Any cell outside the table reads as 0.
    if (row < 1 || row > m_lRowCount || col < 1 || col > m_lColumnCount) return 0.0;
    return m_data[(row - 1) * m_lColumnCount + (col - 1)];
}

// Cells inside both the old and the new size keep their values; new cells get sample values.
// Growing 2 x 2 to 3 x 2 keeps four values and gives row 3 the values 9 and 7.
void ctlChart::Resize(qint32 rows, qint32 cols) {
    QVector<double> data(static_cast<qsizetype>(rows) * cols);
    for (qint32 r = 1; r <= rows; ++r)
        for (qint32 c = 1; c <= cols; ++c)
            data[(r - 1) * cols + (c - 1)] =
                r <= m_lRowCount && c <= m_lColumnCount && !m_data.isEmpty() ? Data(r, c) : SampleValue(r, c);
    m_data = data;
    while (m_rowLabels.size() < rows) m_rowLabels << QStringLiteral("R%1").arg(m_rowLabels.size() + 1);
    while (m_colLabels.size() < cols) m_colLabels << QStringLiteral("C%1").arg(m_colLabels.size() + 1);
    // Labels are padded with R<n> / C<n> first and then trimmed, so shrinking and growing back
    // restores the default names only for labels that were cut.
    m_rowLabels = m_rowLabels.mid(0, rows);
    m_colLabels = m_colLabels.mid(0, cols);
    m_lRowCount = rows;
    m_lColumnCount = cols;
    // The current Row and Column are clamped so the unindexed properties keep pointing inside the
    // table.
    m_lRow = qMin(m_lRow, rows);
    m_lColumn = qMin(m_lColumn, cols);
    ScheduleRebuild();
}

void ctlChart::SetChartData(const QVariant& value) {
    if (!IsArrayVariant(value)) throw clsError::InvalidProperty();
    const QVariantList outer = RowOf(value);
    if (outer.isEmpty()) throw clsError::InvalidProperty();
    // The data counts as two-dimensional if any element is itself an array.
    bool twoD = false;
    for (const QVariant& v : outer)
        if (IsArrayVariant(v)) twoD = true;
    QList<QVariantList> rows;
    if (twoD) {
        // One extra row and column beyond the maxima are allowed so a label row or column can sit
        // on top of a full table.
        for (qsizetype i = 0; i < outer.size() && i <= MAX_ROWS; ++i) rows << RowOf(outer[i]).mid(0, MAX_COLUMNS + 1);
    } else {
        // A one-dimensional array is one series.
        for (qsizetype i = 0; i < outer.size() && i <= MAX_ROWS; ++i) rows << QVariantList{outer[i]};
    }
    qsizetype width = 0;
    for (const QVariantList& r : rows) width = qMax(width, r.size());
    if (width == 0) throw clsError::InvalidProperty();

    // Row labels need at least two columns, and every row after the first (or the only row) must
    // begin with text; the first row is skipped because it may be the header.
    bool rowLabels = width >= 2;
    for (qsizetype i = rows.size() > 1 ? 1 : 0; i < rows.size() && rowLabels; ++i)
        rowLabels = !rows[i].isEmpty() && IsTextual(rows[i][0]);
    // Column labels need at least two rows and text in every cell of the first row past the label
    // column. E.g. {{"Name","A","B"},{"x",1,2},{"y",3,4}} gives both, a 2 x 2 table 1,2,3,4, rows
    // x, y and columns A, B.
    bool colLabels = rows.size() >= 2;
    for (qsizetype j = rowLabels ? 1 : 0; j < rows[0].size() && colLabels; ++j) colLabels = IsTextual(rows[0][j]);
    // A first row with nothing past its label cell is not taken as a header.
    if (colLabels && rows[0].size() <= (rowLabels ? 1 : 0)) colLabels = false;

    const qsizetype firstRow = colLabels ? 1 : 0;
    const qsizetype firstCol = rowLabels ? 1 : 0;
    const qint32 nRows = static_cast<qint32>(qMin<qsizetype>(rows.size() - firstRow, MAX_ROWS));
    // The widest row sets the column count; shorter rows are padded with 0 below.
    const qint32 nCols = static_cast<qint32>(qMin<qsizetype>(width - firstCol, MAX_COLUMNS));
    if (nRows < 1 || nCols < 1) throw clsError::InvalidProperty();

    // Resizes m_data to the new cell count with every cell set to 0.
    m_data.fill(0.0, static_cast<qsizetype>(nRows) * nCols);
    QStringList newRowLabels, newColLabels;
    for (qint32 r = 0; r < nRows; ++r) {
        const QVariantList& src = rows[firstRow + r];
        for (qint32 c = 0; c < nCols; ++c) {
            const qsizetype k = firstCol + c;
            m_data[r * nCols + c] = k < src.size() ? NumberOf(src[k]) : 0.0;
        }
        // Without a label column, rows are named R1, R2, …
        newRowLabels << (rowLabels && !src.isEmpty() ? CStr(src[0]) : QStringLiteral("R%1").arg(r + 1));
    }
    for (qint32 c = 0; c < nCols; ++c) {
        const qsizetype k = firstCol + c;
        newColLabels << (colLabels && k < rows[0].size() ? CStr(rows[0][k]) : QStringLiteral("C%1").arg(c + 1));
    }
    m_lRowCount = nRows;
    m_lColumnCount = nCols;
    m_rowLabels = newRowLabels;
    m_colLabels = newColLabels;
    // The new table may be smaller, so the current cell is clamped as in Resize().
    m_lRow = qMin(m_lRow, nRows);
    m_lColumn = qMin(m_lColumn, nCols);
    ScheduleRebuild();
}

// Maps a type number to a series kind. For chart types 8 and 9, column 1 is bars and the rest are
// lines, except SeriesColumn, which takes the kind of seriesType; seriesType 9 falls back to that
// default. E.g. chart type 8, SeriesColumn 3, seriesType 4 makes column 3 an area. Types 10 and 11
// never reach here from Rebuild().
ctlChart::SeriesKind ctlChart::KindOfColumn(qint32 col) const {
    auto kindOf = [](qint32 type, SeriesKind fallback) {
        switch (type) {
        case 0: case 1: return SK_BAR;
        case 2: case 3: case 8: return SK_LINE;
        case 4: case 5: return SK_AREA;
        case 6: case 7: return SK_STEP;
        default: return fallback;
        }
    };
    if (m_lChartType == 8 || m_lChartType == 9) {
        const SeriesKind base = col == 1 ? SK_BAR : SK_LINE;
        return col == m_lSeriesColumn ? kindOf(m_lSeriesType, base) : base;
    }
    return kindOf(m_lChartType, SK_BAR);
}

void ctlChart::ScheduleRebuild() {
    // A rebuild is already queued; further changes join it.
    if (m_bDirty) return;
    m_bDirty = true;
    // The lambda tests the flag again because a paint may already have rebuilt, and with this as
    // context Qt drops the call if the chart is destroyed first.
    QMetaObject::invokeMethod(this, [this] { if (m_bDirty) Rebuild(); }, Qt::QueuedConnection);
}

void ctlChart::paintEvent(QPaintEvent* event) {
    // Rebuilding before painting means a paint never shows a chart older than its properties.
    if (m_bDirty) Rebuild();
    QChartView::paintEvent(event);
}

void ctlChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    // Pie sizes depend on the widget's width and height; the other types only need their labels
    // moved.
    if (m_lChartType == 10) ScheduleRebuild(); // pie sizes follow the shape
    PlaceFootnote();
    PlaceValueLabels();
}

void ctlChart::AppearanceChanged() {
    ScheduleRebuild();
}

void ctlChart::Rebuild() {
    // Cleared first, so a ScheduleRebuild() made during or after this rebuild queues another one.
    m_bDirty = false;
    QChart* c = chart();
    // Labels go before the series they refer to are deleted.
    for (const ValueLabel& l : m_valueLabels) delete l.item;
    m_valueLabels.clear();
    c->removeAllSeries();
    for (QAbstractAxis* axis : c->axes()) {
        // removeAxis hands the axis back to the caller, so it must be deleted here.
        c->removeAxis(axis);
        delete axis;
    }
    const QFont base = font();
    QFont titleFont = base;
    titleFont.setPointSizeF(base.pointSizeF() * 1.4);
    titleFont.setBold(true);
    c->setTitleFont(titleFont);
    c->setTitle(m_strTitle);
    c->legend()->setFont(base);
    c->legend()->setVisible(m_bShowLegend);
    m_pFootnote->setFont(base);
    m_pFootnote->setText(m_strFootnote);
    m_pFootnote->setVisible(!m_strFootnote.isEmpty());
    // The bottom margin grows by the footnote's text height plus 4 so the footnote sits below the
    // plot area.
    const int footH = m_strFootnote.isEmpty() ? 0 : QFontMetrics(base).height() + 4;
    c->setMargins(QMargins(8, 8, 8, 8 + footH));
    QFont labelFont = base;
    labelFont.setPointSize(10);

    // Records the label with its data point and series so PlaceValueLabels() can map it to the
    // scene later; with ShowValue off no item is made.
    auto addLabel = [&](double v, QPointF at, QAbstractSeries* s, bool centered = false) {
        if (!m_bShowValue) return;
        auto* item = new QGraphicsSimpleTextItem(ValueText(v), c);
        item->setFont(labelFont);
        item->setZValue(10);
        m_valueLabels.push_back({item, at, s, centered});
    };

    const qint32 rows = m_lRowCount, cols = m_lColumnCount;
    if (m_lChartType == 10) {
        // One pie per row, side by side; slices are the columns.
        for (qint32 r = 1; r <= rows; ++r) {
            auto* pie = new QPieSeries;
            pie->setName(m_rowLabels.value(r - 1));
            for (qint32 col = 1; col <= cols; ++col) {
                // Negative values become empty slices, while the slice label below still shows the
                // stored value.
                QPieSlice* slice = pie->append(m_colLabels.value(col - 1), qMax(0.0, Data(r, col)));
                slice->setColor(SeriesColor(col));
                if (m_bShowValue) {
                    slice->setLabel(ValueText(Data(r, col)));
                    slice->setLabelFont(labelFont);
                    slice->setLabelVisible(true);
                    // Side-by-side pies have no room for labels beside them.
                    if (rows > 1) slice->setLabelPosition(QPieSlice::LabelInsideHorizontal);
                }
            }
            // Each pie gets an equal share of the width; the size is relative to the
            // shorter side of the plot area.
            const double w = qMax(1.0, width() * 0.8), h = qMax(1.0, height() * 0.7);
            // Pie centres are spread evenly: three pies sit at 1/6, 1/2 and 5/6 of the width.
            pie->setHorizontalPosition((r - 0.5) / rows);
            // e.g. a 500 x 400 widget gives w = 400 and h = 280; with two pies 0.75 x 200 / 280 ≈
            // 0.54, kept between 0.05 and 0.85.
            pie->setPieSize(qBound(0.05, 0.75 * (w / rows) / qMin(w, h), 0.85));
            c->addSeries(pie);
            // The legend names the columns even while the slices show values.
            const QList<QLegendMarker*> markers = c->legend()->markers(pie);
            for (int k = 0; k < markers.size(); ++k) {
                markers[k]->setLabel(m_colLabels.value(k));
                // Every pie has the same columns, so only the first pie's markers are shown and
                // the legend lists each column once.
                markers[k]->setVisible(r == 1);
            }
        }
    } else if (m_lChartType == 11) {
        auto* ax = new QValueAxis;
        auto* ay = new QValueAxis;
        ax->setLabelsFont(base);
        ay->setLabelsFont(base);
        c->addAxis(ax, Qt::AlignBottom);
        c->addAxis(ay, Qt::AlignLeft);
        // The first point resets the range, so the 0..1 start stands only when no point is added.
        double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
        bool first = true;
        auto grow = [&](double x, double y) {
            if (first) { xmin = xmax = x; ymin = ymax = y; first = false; }
            xmin = qMin(xmin, x); xmax = qMax(xmax, x); ymin = qMin(ymin, y); ymax = qMax(ymax, y);
        };
        // Columns form (x, y) pairs; cols / 2 rounds down, so with five columns the pairs are 1-2
        // and 3-4. A single column is plotted against the row number.
        const qint32 pairs = cols >= 2 ? cols / 2 : 1;
        for (qint32 k = 0; k < pairs; ++k) {
            const qint32 cx = cols >= 2 ? 2 * k + 1 : 0, cy = cols >= 2 ? 2 * k + 2 : 1;
            auto* s = new QLineSeries;
            s->setName(m_colLabels.value(cy - 1));
            s->setPen(QPen(SeriesColor(k + 1), 2));
            s->setPointsVisible(true);
            s->setMarkerSize(6);
            for (qint32 r = 1; r <= rows; ++r) {
                const double x = cx ? Data(r, cx) : r, y = Data(r, cy);
                s->append(x, y);
                grow(x, y);
            }
            c->addSeries(s);
            s->attachAxis(ax);
            s->attachAxis(ay);
            for (qint32 r = 1; r <= rows; ++r) addLabel(Data(r, cy), s->at(r - 1), s);
        }
        // A span of 0 is widened by 1 each way so the axis keeps a non-zero range.
        if (xmin == xmax) { xmin -= 1; xmax += 1; }
        if (ymin == ymax) { ymin -= 1; ymax += 1; }
        ax->setRange(xmin, xmax);
        ay->setRange(ymin, ymax);
        ax->applyNiceNumbers();
        ay->applyNiceNumbers();
    } else {
        auto* ax = new QBarCategoryAxis;
        QStringList cats;
        for (qint32 r = 0; r < rows; ++r) {
            QString label = m_rowLabels.value(r);
            while (cats.contains(label)) label += QChar(0x200B); // the axis needs distinct names
            cats << label;
        }
        ax->append(cats);
        ax->setLabelsFont(base);
        auto* ay = new QValueAxis;
        ay->setLabelsFont(base);
        c->addAxis(ax, Qt::AlignBottom);
        c->addAxis(ay, Qt::AlignLeft);
        // Starting both limits at 0 keeps 0 on the value axis.
        double ymin = 0, ymax = 0;
        // Stacked bars sum positive and negative values separately per row, so negatives stack
        // downward from 0; linePos is the running total for stacked non-bar series.
        QVector<double> barPos(rows, 0.0), barNeg(rows, 0.0), linePos(rows, 0.0);

        QList<qint32> barCols;
        for (qint32 col = 1; col <= cols; ++col)
            if (KindOfColumn(col) == SK_BAR) barCols << col;
        QAbstractBarSeries* bars = nullptr;
        if (!barCols.isEmpty()) {
            // All bar columns go into one series, so they are grouped side by side or stacked
            // together.
            bars = m_bStacking ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                               : static_cast<QAbstractBarSeries*>(new QBarSeries);
            bars->setBarWidth(0.6);
            for (qint32 col : barCols) {
                auto* set = new QBarSet(m_colLabels.value(col - 1));
                set->setColor(SeriesColor(col));
                set->setBorderColor(SeriesColor(col).darker(130));
                for (qint32 r = 1; r <= rows; ++r) set->append(Data(r, col));
                bars->append(set);
            }
            c->addSeries(bars);
            bars->attachAxis(ax);
            bars->attachAxis(ay);
            const int n = static_cast<int>(barCols.size());
            for (int k = 0; k < n; ++k) {
                for (qint32 r = 1; r <= rows; ++r) {
                    const double v = Data(r, barCols[k]);
                    double top = v, x = r - 1;
                    if (m_bStacking) {
                        double& acc = v >= 0 ? barPos[r - 1] : barNeg[r - 1];
                        acc += v;
                        top = acc;
                    } else {
                        // Bar k of n takes an equal share of the 0.6 group width centred on the
                        // category; with n = 2 the labels sit at -0.15 and +0.15 from it.
                        x = (r - 1) - 0.3 + (k + 0.5) * 0.6 / n;
                    }
                    ymin = qMin(ymin, top);
                    ymax = qMax(ymax, top);
                    // Stacked segments carry their value inside, free bars above.
                    addLabel(v, QPointF(x, m_bStacking ? top - v / 2 : top), bars, m_bStacking);
                }
            }
        }
        // Non-bar series stack on each other through linePos, independently of the bar totals.
        for (qint32 col = 1; col <= cols; ++col) {
            const SeriesKind kind = KindOfColumn(col);
            if (kind == SK_BAR) continue;
            auto* upper = new QLineSeries;
            auto* lower = kind == SK_AREA ? new QLineSeries : nullptr;
            QVector<double> tops(rows);
            for (qint32 r = 1; r <= rows; ++r) {
                const double v = Data(r, col);
                const double under = m_bStacking ? linePos[r - 1] : 0.0;
                const double top = under + v;
                if (m_bStacking) linePos[r - 1] = top;
                tops[r - 1] = top;
                ymin = qMin(ymin, top);
                ymax = qMax(ymax, top);
                if (kind == SK_STEP) {
                    // A step spans half a category either side of the category centre r - 1,
                    // giving a flat segment per row.
                    upper->append(r - 1.5, top);
                    upper->append(r - 0.5, top);
                } else {
                    upper->append(r - 1, top);
                }
                // The lower line of an area is the stack below it, or 0 when unstacked.
                if (lower) lower->append(r - 1, under);
            }
            QAbstractSeries* series;
            if (kind == SK_AREA) {
                auto* area = new QAreaSeries(upper, lower);
                // The area series does not own its bounding lines; as its children
                // they go with it when the next rebuild removes it, so a chart fed
                // for months does not grow.
                upper->setParent(area);
                if (lower) lower->setParent(area);
                QColor fill = SeriesColor(col);
                // Unstacked areas are partly transparent so those drawn behind stay visible.
                fill.setAlpha(m_bStacking ? 255 : 170);
                area->setBrush(fill);
                area->setPen(QPen(SeriesColor(col).darker(130), 1.5));
                series = area;
            } else {
                upper->setPen(QPen(SeriesColor(col), 2.5));
                series = upper;
            }
            series->setName(m_colLabels.value(col - 1));
            c->addSeries(series);
            series->attachAxis(ax);
            series->attachAxis(ay);
            for (qint32 r = 1; r <= rows; ++r) addLabel(Data(r, col), QPointF(r - 1, tops[r - 1]), series);
        }
        // This happens only when every plotted top is 0, or nothing was plotted.
        if (ymin == ymax) ymax = ymin + 1;
        ay->setRange(ymin, ymax);
        ay->applyNiceNumbers();
        // The range uses label text, which is why the labels were made distinct.
        ax->setRange(cats.first(), cats.last());
    }
    PlaceValueLabels();
    PlaceFootnote();
}

void ctlChart::PlaceValueLabels() {
    for (const ValueLabel& l : m_valueLabels) {
        const QPointF p = chart()->mapToPosition(l.point, l.series);
        const QRectF r = l.item->boundingRect();
        // Centred labels (stacked segments) sit on their point; the others sit 2 px above it.
        l.item->setPos(p.x() - r.width() / 2, l.centered ? p.y() - r.height() / 2 : p.y() - r.height() - 2);
    }
}

void ctlChart::PlaceFootnote() {
    if (!m_pFootnote) return;
    const QRectF area = chart()->rect();
    const QRectF r = m_pFootnote->boundingRect();
    // Bottom-left of the chart, 10 px in from the left edge and 6 px above the bottom.
    m_pFootnote->setPos(area.left() + 10, area.bottom() - r.height() - 6);
}

// Returns false for names it does not handle, so the caller can try others, and throws
// InvalidProperty for a known name with a bad index or value. Unindexed ColumnLabel, RowLabel and
// Data are rewritten to the indexed form at the current Row and Column; e.g. Row 2, Column 3 makes
// "Data" into "Data(2,3)".
bool ctlChart::SetKindProp(const QString& name, const QVariant& value) {
    QString base;
    QList<qint32> idx;
    if (!ParseIndexedName(name, base, idx)) return false;
    if (!idx.isEmpty()) {
        if (base == QLatin1String("ColumnLabel") && idx.size() == 1) {
            if (idx[0] < 1 || idx[0] > m_lColumnCount) throw clsError::InvalidProperty();
            m_colLabels[idx[0] - 1] = CStr(value);
        } else if (base == QLatin1String("RowLabel") && idx.size() == 1) {
            if (idx[0] < 1 || idx[0] > m_lRowCount) throw clsError::InvalidProperty();
            m_rowLabels[idx[0] - 1] = CStr(value);
        } else if (base == QLatin1String("Data") && idx.size() == 2) {
            if (idx[0] < 1 || idx[0] > m_lRowCount || idx[1] < 1 || idx[1] > m_lColumnCount)
                throw clsError::InvalidProperty();
            const double d = CDbl(value);
            // Infinite and NaN values are refused here, whereas ChartData turns them into 0.
            if (!std::isfinite(d)) throw clsError::InvalidProperty();
            m_data[(idx[0] - 1) * m_lColumnCount + idx[1] - 1] = d;
        } else {
            return false;
        }
        ScheduleRebuild();
        return true;
    }
    // Counts go through Resize(), which keeps overlapping cells and queues the rebuild itself.
    if (name == QLatin1String("ColumnCount")) { Resize(m_lRowCount, CheckedLong(value, 1, MAX_COLUMNS)); return true; }
    if (name == QLatin1String("RowCount")) { Resize(CheckedLong(value, 1, MAX_ROWS), m_lColumnCount); return true; }
    // Row and Column change nothing drawn, so they return without a rebuild.
    if (name == QLatin1String("Column")) { m_lColumn = CheckedLong(value, 1, m_lColumnCount); return true; }
    if (name == QLatin1String("Row")) { m_lRow = CheckedLong(value, 1, m_lRowCount); return true; }
    if (name == QLatin1String("ColumnLabel"))
        return SetKindProp(QStringLiteral("ColumnLabel(%1)").arg(m_lColumn), value);
    if (name == QLatin1String("RowLabel")) return SetKindProp(QStringLiteral("RowLabel(%1)").arg(m_lRow), value);
    if (name == QLatin1String("Data")) return SetKindProp(QStringLiteral("Data(%1,%2)").arg(m_lRow).arg(m_lColumn), value);
    if (name == QLatin1String("ChartData")) { SetChartData(value); return true; }
    // chartType and seriesType match in any case; all other names must match exactly.
    if (name.compare(QLatin1String("chartType"), Qt::CaseInsensitive) == 0) {
        m_lChartType = CheckedLong(value, 0, 11);
    } else if (name.compare(QLatin1String("seriesType"), Qt::CaseInsensitive) == 0) {
        m_lSeriesType = CheckedLong(value, 0, 9);
    } else if (name == QLatin1String("SeriesColumn")) {
        m_lSeriesColumn = CheckedLong(value, 1, MAX_COLUMNS);
    } else if (name == QLatin1String("ShowLegend")) {
        m_bShowLegend = CBool(value);
    } else if (name == QLatin1String("Stacking")) {
        m_bStacking = CBool(value);
    } else if (name == QLatin1String("ShowValue")) {
        m_bShowValue = CBool(value);
    } else if (name == QLatin1String("TitleText")) {
        m_strTitle = CStr(value);
    } else if (name == QLatin1String("FootnoteText")) {
        m_strFootnote = CStr(value);
    } else {
        return false;
    }
    ScheduleRebuild();
    return true;
}

// Mirrors SetKindProp(): false for unknown names, InvalidProperty for an indexed name out of
// range.
bool ctlChart::GetKindProp(const QString& name, QVariant& out) const {
    QString base;
    QList<qint32> idx;
    if (!ParseIndexedName(name, base, idx)) return false;
    if (!idx.isEmpty()) {
        if (base == QLatin1String("ColumnLabel") && idx.size() == 1) {
            if (idx[0] < 1 || idx[0] > m_lColumnCount) throw clsError::InvalidProperty();
            out = m_colLabels[idx[0] - 1];
        } else if (base == QLatin1String("RowLabel") && idx.size() == 1) {
            if (idx[0] < 1 || idx[0] > m_lRowCount) throw clsError::InvalidProperty();
            out = m_rowLabels[idx[0] - 1];
        } else if (base == QLatin1String("Data") && idx.size() == 2) {
            if (idx[0] < 1 || idx[0] > m_lRowCount || idx[1] < 1 || idx[1] > m_lColumnCount)
                throw clsError::InvalidProperty();
            out = Data(idx[0], idx[1]);
        } else {
            return false;
        }
        return true;
    }
    if (name == QLatin1String("ColumnCount")) out = m_lColumnCount;
    else if (name == QLatin1String("RowCount")) out = m_lRowCount;
    else if (name == QLatin1String("Column")) out = m_lColumn;
    else if (name == QLatin1String("Row")) out = m_lRow;
    else if (name == QLatin1String("ColumnLabel")) out = m_colLabels.value(m_lColumn - 1);
    else if (name == QLatin1String("RowLabel")) out = m_rowLabels.value(m_lRow - 1);
    else if (name == QLatin1String("ColumnLabels")) out = m_colLabels;
    else if (name == QLatin1String("RowLabels")) out = m_rowLabels;
    else if (name == QLatin1String("Data")) out = Data(m_lRow, m_lColumn);
    else if (name == QLatin1String("ChartData")) {
        // Returns a list of row lists holding numbers only; ColumnLabels and RowLabels give the
        // labels.
        QVariantList rows;
        for (qint32 r = 1; r <= m_lRowCount; ++r) {
            QVariantList row;
            for (qint32 c = 1; c <= m_lColumnCount; ++c) row << Data(r, c);
            rows << QVariant(row);
        }
        out = rows;
    } else if (name.compare(QLatin1String("chartType"), Qt::CaseInsensitive) == 0) out = m_lChartType;
    else if (name.compare(QLatin1String("seriesType"), Qt::CaseInsensitive) == 0) out = m_lSeriesType;
    else if (name == QLatin1String("SeriesColumn")) out = m_lSeriesColumn;
    else if (name == QLatin1String("ShowLegend")) out = m_bShowLegend;
    else if (name == QLatin1String("Stacking")) out = m_bStacking;
    else if (name == QLatin1String("ShowValue")) out = m_bShowValue;
    else if (name == QLatin1String("TitleText")) out = m_strTitle;
    else if (name == QLatin1String("FootnoteText")) out = m_strFootnote;
    else return false;
    return true;
}

} // namespace qv
