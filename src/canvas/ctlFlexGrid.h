#pragma once
// ctlFlexGrid: the live flexible grid of the canvas (kind 15): rows and columns of
// text cells, fixed header rows and columns that do not scroll, merging of adjacent
// cells with equal texts, per-row heights and per-column widths, and separate
// colours for fixed, normal and selected cells and for the two kinds of grid lines.
// The canvas owns the widget; the grid model drives it through SetProp/GetProp.
//
// Cells count from 0, the fixed rows and columns included. Texts are kept sparsely
// (only cells that hold text cost memory), so a large grid is cheap until filled.
// Limits: Rows <= MAX_ROWS, Cols <= MAX_COLS and Rows x Cols <= MAX_CELLS; a count
// beyond them is refused with 380, which also bounds every loop over the cells.
//
// Names it accepts besides the common ones of clsLiveControlBase (all qint32 unless
// said; 380 for a value out of range):
//   "Rows", "Cols"            counts, 0..MAX; shrinking below the fixed count
//                             lowers the fixed count with it.
//   "FixedRows", "FixedCols"  0..Rows / 0..Cols.
//   "Row", "Col"              the current cell, 0..Rows-1 / 0..Cols-1; setting one
//                             also collapses the selection to the current cell.
//   "RowSel", "ColSel"        the other corner of the selected area.
//   "Text"                    QString: text of the current cell.
//   "TextMatrix(r,c)"         QString: text of cell (r, c).
//   "Clip"                    get: QVariantList of QStringList rows, the texts of the
//                             selected area (Row..RowSel x Col..ColSel, ordered).
//   "Clear"                   set (any value): every cell text removed.
//   "RowHeight(r)", "ColWidth(c)"  twips, 0..MAX_SIZE_TWIPS, or -1 for the default;
//                             get gives the size in force.
//   "MergeCells"              0 never, 1 free, 2 rows restricted, 3 columns
//                             restricted, 4 both restricted.
//   "Redraw"                  Boolean: False suspends painting.
//   "BackColor", "BackColorBkg", "BackColorFixed", "BackColorSel", "ForeColor",
//   "ForeColorFixed", "ForeColorSel", "GridColor", "GridColorFixed"
//                             colour numbers; refused (380) unless an explicit RGB
//                             colour (&H00bbggrr) or a known system colour
//                             (&H800000nn, nn <= 30).
// Merging joins horizontally adjacent cells of one row with equal, non-empty texts
// (row merging) and stacks of such runs with the same column extent in adjacent
// rows (column merging); fixed and scrolling cells never merge with each other.
// "Restricted" row merging joins two cells of a row only when the two cells above
// are joined too; restricted column merging joins two rows of a column only when
// the cells on the left are joined too.
#include "canvas/clsLiveControlBase.h"
#include <QAbstractScrollArea>
#include <QHash>
#include <QVector>

namespace qv {

class ctlFlexGrid : public QAbstractScrollArea, public clsLiveControlBase {
    Q_OBJECT
public:
    static constexpr qint32 MAX_ROWS = 100000;
    static constexpr qint32 MAX_COLS = 5000;
    static constexpr qint64 MAX_CELLS = 1000000;
    static constexpr qint32 MAX_SIZE_TWIPS = 1000000;

    explicit ctlFlexGrid(QWidget* parent = nullptr);

    qint32 Rows() const { return m_lRows; }
    qint32 Cols() const { return m_lCols; }
    QString TextMatrix(qint32 row, qint32 col) const;
    // Merged areas of the cells now in view, in cells (x column, y row, width and
    // height in cells); single cells are not listed.
    QList<QRect> MergedAreas() const;
    // The cell under a point of the viewport (pixels), or false.
    bool CellAt(const QPoint& viewportPos, qint32& row, qint32& col) const;

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void AppearanceChanged() override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Axis {
        QVector<qint32> index; // row or column number of each visible band
        QVector<int> pos;      // pixel start in the viewport
        QVector<int> size;     // pixel size
        int fixedCount = 0;    // leading bands that are fixed
    };
    struct Group { int i0, j0, i1, j1; }; // visible band indices, inclusive
    QVector<Group> ComputeGroups(const Axis& rows, const Axis& cols) const;
    enum ColorSlot { BACK, BACK_BKG, BACK_FIXED, BACK_SEL, FORE, FORE_FIXED, FORE_SEL, GRID, GRID_FIXED, COLOR_COUNT };

    static quint64 Key(qint32 row, qint32 col) { return (static_cast<quint64>(row) << 32) | static_cast<quint32>(col); }
    int RowPixels(qint32 row) const;
    int ColPixels(qint32 col) const;
    qint32 DefaultRowTwips() const;
    Axis LayoutAxis(bool rows) const;
    void SetCounts(qint32 rows, qint32 cols);
    void DropCellsOutside();
    void UpdateScrollBars();
    void Changed();
    QColor SlotColor(ColorSlot slot) const;
    void SetCurrent(qint32 row, qint32 col, bool keepSelection);

    qint32 m_lRows = 2;
    qint32 m_lCols = 2;
    qint32 m_lFixedRows = 1;
    qint32 m_lFixedCols = 1;
    qint32 m_lRow = 1;
    qint32 m_lCol = 1;
    qint32 m_lRowSel = 1;
    qint32 m_lColSel = 1;
    qint32 m_lMergeCells = 0;
    bool m_bRedraw = true;
    QHash<quint64, QString> m_texts;
    QVector<qint32> m_rowTwips; // -1 = default height
    QVector<qint32> m_colTwips; // -1 = default width
    qint32 m_colors[COLOR_COUNT];
};

} // namespace qv
