#pragma once
// frmTrend: the trend window of run mode — the recorded history of a few elements
// as lines over time, opened from a bound control ("Trend" in its context menu)
// or from the menu with a variable picker.
//
// What it shows: one line per element (up to kMaxSeries), one Y axis per unit or,
// without units, per element (up to kMaxAxes; further series share the last axis);
// a time range set by presets (10 min, 1 h, 8 h, 24 h, 7 days), a custom range,
// the mouse wheel (zoom around the pointer), dragging (pan), and follow mode
// (the range ends now and moves with the clock). A cursor line follows the
// pointer and the read-out under the chart gives every series' value at its time.
// A range without data shows an empty chart with a message, never an error box.
// Each reload asks the history for at most as many buckets per series as the plot
// is wide (per-pixel min/max done by the history), so the window never holds more
// points than it can draw. Where the raw samples have expired (before the oldest
// one kept), the line is drawn from the finest rollup the history keeps, its
// minimum and maximum per pixel.
// Export: the shown range's raw samples as CSV (modHistoryCsv), the chart as PNG;
// file names are asked through clsMessageService; files are written through
// modSafeFile.
// The window owns its chart; it shares the history (read only) with whoever opened
// it. History failures are shown in the message line and retried at the next
// reload. GUI thread only.
#include "history/IHistory.h"
#include <QWidget>
#include <QPointF>
#include <QTimer>

class QChart;
class QChartView;
class QCheckBox;
class QDateTimeAxis;
class QGraphicsLineItem;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace qv {

struct TrendSeriesSpec {
    qint32 lElement = 0;
    QString strName; // shown in the legend and read-out; "#N" when empty
    QString strUnit; // series with the same non-empty unit share an axis
};

class frmTrend : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSeries = 8;
    static constexpr int kMaxAxes = 4;

    explicit frmTrend(HistoryRef history, QWidget* parent = nullptr);
    ~frmTrend() override;

    // Adds a line; false when the element is shown already or the window is full.
    bool AddSeries(const TrendSeriesSpec& wanted);
    QList<TrendSeriesSpec> Series() const;

    // A range ending now that follows the clock.
    void ShowLast(qint64 spanMs);
    // A fixed range (follow off).
    void SetRange(qint64 fromMs, qint64 toMs);
    void SetFollow(bool bFollow);
    bool Following() const { return m_bFollow; }
    qint64 RangeFrom() const { return m_llFrom; }
    qint64 RangeTo() const { return m_llTo; }

    // Queries the history for the shown range again.
    void Reload();
    // Zooms by `factor` (< 1 in) around the time at plot x position `x` (pixels
    // from the plot's left edge); pans by `dx` pixels (positive: earlier).
    void ZoomAt(double x, double factor);
    void PanBy(double dx);
    // The read-out for time `t` (every series' value then), as shown under the chart.
    QString ReadOut(qint64 t);

    bool ExportCsv(const QString& path, QString* error = nullptr);
    bool ExportPng(const QString& path, QString* error = nullptr);
    // The message line: "No data in this range", a history error, or empty.
    QString Message() const;
    QChartView* ChartView() const { return m_view; }
    // Points of series i as last loaded (tests).
    qsizetype PointCount(int i) const;
    QList<QPointF> Points(int i) const;

    // Asks for a file name and exports (the buttons' actions).
    void AskExportCsv();
    void AskExportPng();
    void AskCustomRange();
    void AskAddVariable();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Line {
        TrendSeriesSpec wanted;
        QLineSeries* series = nullptr;
        QValueAxis* axis = nullptr;
    };
    // The points of one element's line in the shown range, at most a few per
    // pixel; throws clsError 57 when the history fails.
    QList<QPointF> LoadPoints(qint32 element, int pixels);
    void RebuildAxes();
    void UpdateTitle();
    void ShowCursor(double x);
    double PlotX(double viewX) const;

    HistoryRef m_history;
    QChart* m_chart = nullptr;
    QChartView* m_view = nullptr;
    QDateTimeAxis* m_axisX = nullptr;
    QList<QValueAxis*> m_axesY;
    QList<Line> m_lines;
    QLabel* m_lblMessage = nullptr;
    QLabel* m_lblReadOut = nullptr;
    QCheckBox* m_chkFollow = nullptr;
    QGraphicsLineItem* m_cursor = nullptr;
    QTimer m_follow;
    qint64 m_llFrom = 0;
    qint64 m_llTo = 0;
    bool m_bFollow = false;
    bool m_bDragging = false;
    double m_dDragX = 0;
    QString m_strMessage;
};

} // namespace qv
