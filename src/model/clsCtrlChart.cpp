/*
 * Describes the chart's properties, pushes its stored values to the live chart on set-up, and
 * feeds labels and data to it in run mode. Labels and ChartData reach the live control only
 * through SetVarsProperty. FillLabels reads RowCount and ColumnCount back from the live chart, so
 * the counts in force there bound how many list items are made and used.
 */
#include "model/clsCtrlChart.h"
#include "model/clsCtrlGrid.h"
#include "platform/modVariant.h"

namespace qv {

const clsTypeInfo& clsCtrlChart::TypeInfo() const {
    // The lambda runs once, on the first call, and the table it builds is shared by every chart.
    static const clsTypeInfo info = [] {
        using C = clsCtrlChart;
        clsTypeBuilder<C> b(QStringLiteral("clsCtrlChart"));
        AddCtrlCommonHead(b);
        b.Property("ColumnCount", &C::ColumnCount, &C::SetColumnCount);
        b.Property("RowCount", &C::RowCount, &C::SetRowCount);
        b.Property("chartType", &C::chartType, &C::SetchartType);
        b.Property("seriesType", &C::seriesType, &C::SetseriesType);
        b.Property("SeriesColumn", &C::SeriesColumn, &C::SetSeriesColumn);
        b.Property("ShowValue", &C::ShowValue, &C::SetShowValue);
        b.Property("ShowLegend", &C::ShowLegend, &C::SetShowLegend);
        b.Property("Stacking", &C::Stacking, &C::SetStacking);
        b.Property("FootnoteText", &C::FootnoteText, &C::SetFootnoteText);
        b.Property("TitleText", &C::TitleText, &C::SetTitleText);
        b.Property("ColumnLabels", &C::ColumnLabels, &C::SetColumnLabels);
        b.Property("RowLabels", &C::RowLabels, &C::SetRowLabels);
        b.Property("ChartData", &C::ChartData, &C::SetChartData);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

bool clsCtrlChart::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    // A newly added chart gets 4 columns, 5 rows and no labels before the live control is checked,
    // so these defaults are stored even when objCtrl is not a live control.
    if (AddType() == ADDTYPE_NEW) {
        m_strColumnCount = QStringLiteral("4");
        m_strRowCount = QStringLiteral("5");
        m_strColumnLabels.clear();
        m_strRowLabels.clear();
    }
    if (!lc) return false;
    ApplyWholeText(lc, "ColumnCount", m_strColumnCount);
    ApplyWholeText(lc, "RowCount", m_strRowCount);
    ApplyValue(lc, "chartType", m_lChartType);
    ApplyValue(lc, "seriesType", m_lSeriesType);
    ApplyValue(lc, "SeriesColumn", m_lSeriesColumn);
    ApplyValue(lc, "ShowLegend", m_bShowLegend);
    ApplyValue(lc, "Stacking", m_bStacking);
    ApplyValue(lc, "ShowValue", m_bShowValue);
    ApplyText(lc, "FootnoteText", m_strFootnoteText);
    ApplyText(lc, "TitleText", m_strTitleText);
    ApplyGeometry(lc);
    return true;
}

void clsCtrlChart::FillLabels(const QVariant& v, bool columnLabels) {
    ILiveControl* lc = Live();
    if (!lc) return;
    qint32 rows = 0, cols = 0;
    // Both counts come from the live chart, not from the stored texts; if either cannot be read,
    // no label is written.
    if (!TryVariantToLong(lc->GetProp(QStringLiteral("RowCount")), rows) ||
        !TryVariantToLong(lc->GetProp(QStringLiteral("ColumnCount")), cols))
        return;
    // Each pass over the labelled axis takes the next elements of the list, so only
    // rows x columns elements can ever be used.
    const qint64 usable = static_cast<qint64>(qMax(0, rows)) * qMax(0, cols);
    const auto list = clsCtrlGrid::BarList(v, static_cast<qsizetype>(usable));
    if (list.isEmpty()) return;
    // Column labels make one pass per row, each writing ColumnLabel(1..cols); row labels do the
    // reverse. With 5 rows, 4 columns and a 6-item list, ColumnLabel(1..4) get items 0-3, then
    // ColumnLabel(1) and (2) get items 4 and 5, and the loop ends when the list runs out.
    const qint32 passes = columnLabels ? rows : cols;
    const qint32 labels = columnLabels ? cols : rows;
    const QString name = QLatin1String(columnLabels ? "ColumnLabel(%1)" : "RowLabel(%1)");
    qsizetype k = 0;
    for (qint32 pass = 1; pass <= passes; ++pass) {
        for (qint32 i = 1; i <= labels; ++i) {
            if (k >= list.size()) return;
            const auto& t = list[k++];
            // An item that is no text is skipped but still uses its slot, so later items keep
            // their positions.
            if (t) ApplyValue(lc, name.arg(i).toLatin1().constData(), *t);
        }
    }
}

bool clsCtrlChart::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    try {
        if (strPropName == QLatin1String("ColumnLabels")) FillLabels(vValue, true);
        else if (strPropName == QLatin1String("RowLabels")) FillLabels(vValue, false);
        else if (strPropName == QLatin1String("ChartData")) {
            // A ChartData value that is not an array is ignored.
            if (IsArrayVariant(vValue)) ApplyValue(Live(), "ChartData", vValue);
        } else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
        else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    } catch (const std::exception&) {
        // run-time pushes never fail
    }
    // Reports success whether or not the name was handled.
    return true;
}

bool clsCtrlChart::GetVarsProperty(const QString&, QVariant&, bool&) {
    // Nothing is reported: vValue is left as given.
    return true;
}

} // namespace qv
