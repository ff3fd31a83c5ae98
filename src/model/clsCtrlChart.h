#pragma once
// clsCtrlChart: model of the chart (kind 16), shown by the live chart ctlChart.
// Owns its stored property texts; refers to its live control through m_objCtrl.
// Nothing of the chart is reported for output.
//
// Labels and data take effect only in run mode (SetVarsProperty). The label loops
// run over the live chart's rows and columns (at most 1000 x 100) and stop when the
// list runs out; a list text is only split as far as it can be used, so a huge
// label text or array costs no more than the chart's cells. ChartData is given to
// the live chart, which cuts an array to its limits.
#include "model/clsCtrlBase.h"

namespace qv {

class clsCtrlChart : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 16; }
    qint32 GenericInvalidText() const override { return 504; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString ColumnCount() const { return m_strColumnCount; }
    void SetColumnCount(const QString& v) { PutWholeText(m_strColumnCount, v, "ColumnCount"); }
    QString RowCount() const { return m_strRowCount; }
    void SetRowCount(const QString& v) { PutWholeText(m_strRowCount, v, "RowCount"); }
    qint32 chartType() const { return m_lChartType; }
    void SetchartType(qint32 v) { PutLong(m_lChartType, v, "chartType"); }
    qint32 seriesType() const { return m_lSeriesType; }
    void SetseriesType(qint32 v) { PutLong(m_lSeriesType, v, "seriesType"); }
    qint32 SeriesColumn() const { return m_lSeriesColumn; }
    void SetSeriesColumn(qint32 v) { PutLong(m_lSeriesColumn, v, "SeriesColumn"); }
    bool ShowValue() const { return m_bShowValue; }
    void SetShowValue(bool v) { PutBool(m_bShowValue, v, "ShowValue"); }
    bool ShowLegend() const { return m_bShowLegend; }
    void SetShowLegend(bool v) { PutBool(m_bShowLegend, v, "ShowLegend"); }
    bool Stacking() const { return m_bStacking; }
    void SetStacking(bool v) { PutBool(m_bStacking, v, "Stacking"); }
    QString FootnoteText() const { return m_strFootnoteText; }
    void SetFootnoteText(const QString& v) { PutText(m_strFootnoteText, v, "FootnoteText"); }
    QString TitleText() const { return m_strTitleText; }
    void SetTitleText(const QString& v) { PutText(m_strTitleText, v, "TitleText"); }
    QString ColumnLabels() const { return m_strColumnLabels; }
    void SetColumnLabels(const QString& v) { m_strColumnLabels = v; }
    QString RowLabels() const { return m_strRowLabels; }
    void SetRowLabels(const QString& v) { m_strRowLabels = v; }
    QString ChartData() const { return m_strChartData; }
    void SetChartData(const QString& v) { m_strChartData = v; }

private:
    void FillLabels(const QVariant& v, bool columnLabels);

    QString m_strColumnCount = QStringLiteral("4");
    QString m_strRowCount = QStringLiteral("5");
    qint32 m_lChartType = 1;
    qint32 m_lSeriesType = 1;
    qint32 m_lSeriesColumn = 1;
    bool m_bShowValue = false;
    bool m_bShowLegend = false;
    bool m_bStacking = false;
    QString m_strFootnoteText;
    QString m_strTitleText;
    QString m_strColumnLabels;
    QString m_strRowLabels;
    QString m_strChartData;
};

} // namespace qv
