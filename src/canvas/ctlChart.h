#pragma once
// ctlChart: the live chart of the canvas (kind 16): a two-dimensional data array of
// RowCount rows and ColumnCount columns drawn as bars, lines, areas, steps, a
// combination, pies or XY points, with column and row labels, legend, title,
// footnote, stacking and value labels. Columns are the series, rows the categories
// along the x axis. The three-dimensional chart types are drawn as their
// two-dimensional forms. The canvas owns the widget; the chart model drives it
// through SetProp/GetProp. Drawing is rebuilt lazily (once per event-loop turn or
// before painting), so setting many labels or points one by one stays cheap.
//
// Limits: RowCount 1..MAX_ROWS, ColumnCount 1..MAX_COLUMNS (380 beyond). Data given
// as an array larger than that is cut to the limits.
//
// Names it accepts besides the common ones of clsLiveControlBase (qint32 unless said;
// 380 for a value out of range; rows and columns count from 1):
//   "ColumnCount", "RowCount"     sizes of the data array; values kept where they fit.
//   "Column", "Row"               the current data point.
//   "ColumnLabel", "RowLabel"     QString: label of the current column / row.
//   "ColumnLabel(c)", "RowLabel(r)"  QString: label of column c / row r.
//   "Data", "Data(r,c)"           double: value of the current / given point.
//   "ChartData"                   set: an array. Two-dimensional (QVariantList of row
//                                 lists): rows x columns; a first row of texts gives
//                                 the column labels, a first column of texts the row
//                                 labels. One-dimensional: one column. Sizes follow
//                                 the array; an element that is no number counts 0.
//                                 Not an array, or an empty one: refused (380).
//                                 get: QVariantList of rows of doubles.
//   "chartType" (also "ChartType")  0/1 bar, 2/3 line, 4/5 area, 6/7 step, 8/9
//                                 combination, 10 pie (one pie per row), 11 XY
//                                 (column pairs are x, y).
//   "seriesType" (also "SeriesType")  the type of the series in column SeriesColumn
//                                 in a combination chart: 0/1 bar, 2/3 line, 4/5 area,
//                                 6/7 step, 8 XY (drawn as a line), 9 pie (ignored).
//                                 Other chart types draw every series as the chart
//                                 type says, so the stored pair never changes them.
//   "SeriesColumn"                column whose series seriesType sets, 1..MAX_COLUMNS.
//   "ShowLegend", "Stacking", "ShowValue"  Boolean. Value labels show each point's
//                                 value rounded to a whole number in a 10-point font.
//   "TitleText", "FootnoteText"   QString.
//   "ColumnLabels", "RowLabels"   get: QStringList of all labels (for inspection).
#include "canvas/clsLiveControlBase.h"
#include <QChartView>
#include <QHash>
#include <QVector>

class QGraphicsSimpleTextItem;

namespace qv {

class ctlChart : public QChartView, public clsLiveControlBase {
    Q_OBJECT
public:
    static constexpr qint32 MAX_ROWS = 1000;
    static constexpr qint32 MAX_COLUMNS = 100;

    explicit ctlChart(QWidget* parent = nullptr);

    // Brings the drawn chart up to date at once (tests and screenshots).
    void Rebuild();
    double Data(qint32 row, qint32 col) const;

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void AppearanceChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum SeriesKind { SK_BAR, SK_LINE, SK_AREA, SK_STEP };
    struct ValueLabel {
        QGraphicsSimpleTextItem* item;
        QPointF point;
        QAbstractSeries* series;
        bool centered; // on the point (stacked segments) rather than above it
    };
    void ScheduleRebuild();
    void Resize(qint32 rows, qint32 cols);
    void SetChartData(const QVariant& value);
    SeriesKind KindOfColumn(qint32 col) const;
    void PlaceValueLabels();
    void PlaceFootnote();
    static double SampleValue(qint32 row, qint32 col);

    qint32 m_lRowCount = 5;
    qint32 m_lColumnCount = 4;
    QVector<double> m_data; // row-major, m_lRowCount x m_lColumnCount
    QStringList m_rowLabels;
    QStringList m_colLabels;
    qint32 m_lRow = 1;
    qint32 m_lColumn = 1;
    qint32 m_lChartType = 1;
    qint32 m_lSeriesType = 1;
    qint32 m_lSeriesColumn = 1;
    bool m_bShowLegend = false;
    bool m_bStacking = false;
    bool m_bShowValue = false;
    QString m_strTitle;
    QString m_strFootnote;
    bool m_bDirty = false;
    QList<ValueLabel> m_valueLabels;
    QGraphicsSimpleTextItem* m_pFootnote = nullptr;
};

} // namespace qv
