#pragma once
// clsCtrlGrid: model of the flexible grid (kind 15), shown by the live grid
// ctlFlexGrid. Owns its stored property texts and, in run mode, the selected area
// (start and end row and column, never stored); refers to its live control through
// m_objCtrl.
//
// Labels, sizes, the selected area and cell texts take effect only in run mode,
// through SetVarsProperty. Values from variables are untrusted, so every loop over
// cells is bounded by both the live grid's size (itself at most 1,000,000 cells)
// and the length of the list or array given: a 10^9-row area or a huge array costs
// no more than the cells that exist. Cells outside the grid are skipped, never
// created. The `Text` output covers the selected area cut to the existing cells.
#include "model/clsCtrlBase.h"
#include <optional>

namespace qv {

class clsCtrlGrid : public clsCtrlBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 15; }
    qint32 GenericInvalidText() const override { return 508; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    QString Cols() const { return m_strCols; }
    void SetCols(const QString& v) { PutWholeText(m_strCols, v, "Cols"); }
    QString Rows() const { return m_strRows; }
    void SetRows(const QString& v) { PutWholeText(m_strRows, v, "Rows"); }
    QString FixedCols() const { return m_strFixedCols; }
    void SetFixedCols(const QString& v) { PutWholeText(m_strFixedCols, v, "FixedCols"); }
    QString FixedRows() const { return m_strFixedRows; }
    void SetFixedRows(const QString& v) { PutWholeText(m_strFixedRows, v, "FixedRows"); }
    QString ColLabels() const { return m_strColLabels; }
    void SetColLabels(const QString& v) { m_strColLabels = v; }
    QString RowLabels() const { return m_strRowLabels; }
    void SetRowLabels(const QString& v) { m_strRowLabels = v; }
    qint32 MergeCells() const { return m_lMergeCells; }
    void SetMergeCells(qint32 v) { PutLong(m_lMergeCells, v, "MergeCells"); }
    QString SetStartCell() const { return m_strSetStartCell; }
    void SetSetStartCell(const QString& v) { m_strSetStartCell = v; }
    QString SetEndCell() const { return m_strSetEndCell; }
    void SetSetEndCell(const QString& v) { m_strSetEndCell = v; }
    QString Text() const { return m_strText; }
    void SetText(const QString& v) { m_strText = v; }
    QString ColsWidth() const { return m_strColsWidth; }
    void SetColsWidth(const QString& v) { m_strColsWidth = v; }
    QString RowsHeight() const { return m_strRowsHeight; }
    void SetRowsHeight(const QString& v) { m_strRowsHeight = v; }
    QString BackColor() const { return m_strBackColor; }
    void SetBackColor(const QString& v) { PutColor(m_strBackColor, v, "BackColor"); }
    QString BackColorBkg() const { return m_strBackColorBkg; }
    void SetBackColorBkg(const QString& v) { PutColor(m_strBackColorBkg, v, "BackColorBkg"); }
    QString BackColorFixed() const { return m_strBackColorFixed; }
    void SetBackColorFixed(const QString& v) { PutColor(m_strBackColorFixed, v, "BackColorFixed"); }
    QString BackColorSel() const { return m_strBackColorSel; }
    void SetBackColorSel(const QString& v) { PutColor(m_strBackColorSel, v, "BackColorSel"); }
    QString ForeColor() const { return m_strForeColor; }
    void SetForeColor(const QString& v) { PutColor(m_strForeColor, v, "ForeColor"); }
    QString ForeColorFixed() const { return m_strForeColorFixed; }
    void SetForeColorFixed(const QString& v) { PutColor(m_strForeColorFixed, v, "ForeColorFixed"); }
    QString ForeColorSel() const { return m_strForeColorSel; }
    void SetForeColorSel(const QString& v) { PutColor(m_strForeColorSel, v, "ForeColorSel"); }
    QString GridColor() const { return m_strGridColor; }
    void SetGridColor(const QString& v);
    QString GridColorFixed() const { return m_strGridColorFixed; }
    void SetGridColorFixed(const QString& v) { PutColor(m_strGridColorFixed, v, "GridColorFixed"); }
    bool Redraw() const { return m_bRedraw; }
    void SetRedraw(bool v) { PutBool(m_bRedraw, v, "Redraw"); }

    // The run-time selected area (row, column; from 0, fixed cells included).
    qint32 StartRow() const { return m_lStartRow; }
    qint32 StartCol() const { return m_lStartCol; }
    qint32 EndRow() const { return m_lEndRow; }
    qint32 EndCol() const { return m_lEndCol; }

    // A list value of the run cycle, at most `limit` items: a text split at "|", or
    // an array's elements as texts (an element that is no text has no value).
    // Empty text: no items.
    static QList<std::optional<QString>> BarList(const QVariant& v, qsizetype limit);

protected:
    bool CopyExcluded(const QString& strPropName) const override { return strPropName == QLatin1String("Redraw"); }

private:
    qint32 LiveLong(ILiveControl* lc, const char* liveName, qint32 fallback) const;
    bool ReadCell(const QVariant& v, qint32& row, qint32& col) const;
    void FillLabels(const QVariant& v, bool columnLabels);
    void FillSizes(const QVariant& v, bool widths);
    void FillCells(const QVariant& v);
    QStringList AreaTexts() const;

    QString m_strCols = QStringLiteral("3");
    QString m_strRows = QStringLiteral("3");
    QString m_strFixedCols = QStringLiteral("1");
    QString m_strFixedRows = QStringLiteral("1");
    QString m_strColLabels;
    QString m_strRowLabels;
    qint32 m_lMergeCells = 0;
    QString m_strSetStartCell;
    QString m_strSetEndCell;
    QString m_strText;
    QString m_strColsWidth;
    QString m_strRowsHeight;
    QString m_strBackColor = QStringLiteral("-2147483643");
    QString m_strBackColorBkg = QStringLiteral("8421504");
    QString m_strBackColorFixed = QStringLiteral("-2147483633");
    QString m_strBackColorSel = QStringLiteral("-2147483635");
    QString m_strForeColor = QStringLiteral("-2147483640");
    QString m_strForeColorFixed = QStringLiteral("-2147483630");
    QString m_strForeColorSel = QStringLiteral("-2147483634");
    QString m_strGridColor = QStringLiteral("-2134851392");
    QString m_strGridColorFixed = QStringLiteral("0");
    bool m_bRedraw = true;

    qint32 m_lStartRow = 0;
    qint32 m_lStartCol = 0;
    qint32 m_lEndRow = 0;
    qint32 m_lEndCol = 0;
};

} // namespace qv
