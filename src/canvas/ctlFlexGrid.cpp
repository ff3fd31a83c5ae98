/*
 * Implements the flexible grid on a scroll area whose scroll bar values count bands (rows or
 * columns) scrolled past the fixed ones, not pixels. Texts live in a hash keyed by row in the high
 * 32 bits and column in the low 32. Sizes are kept in twips per row or column, with -1 meaning the
 * default, and are turned into pixels through the current zoom. Each paint, hit test and key move
 * first lays out the visible bands with LayoutAxis. Painting then groups equal texts with
 * ComputeGroups and draws one rectangle per group. Any change of counts, sizes or fixed counts
 * goes through Changed, which refits the scroll ranges before repainting.
 */
#include "canvas/ctlFlexGrid.h"
#include "canvas/modIndexedName.h"
#include "canvas/modLiveControls.h"
#include "platform/modColor.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace qv {

namespace {
// Bands laid out per paint; a guard against pathological zero-size rows.
constexpr int MAX_VISIBLE_BANDS = 4096;
// Width used for a column whose entry is -1; it is also what ColWidth reports for such a column.
constexpr qint32 DEFAULT_COL_TWIPS = 960;

// An explicit RGB number has a zero high byte (0xC0C0C0 passes this way); any other number must be
// a system colour per IsSystemColor with an index byte of 30 or less (0x80000005 passes).
bool IsGridColor(qint32 n) {
    const quint32 u = static_cast<quint32>(n);
    if ((u & 0xFF000000u) == 0) return true;
    return IsSystemColor(n) && (u & 0xFFu) <= 30;
}

// Both bounds are inclusive. When a caller passes count - 1 for an empty grid, hi is -1 and every
// value is refused.
qint32 CheckedLong(const QVariant& v, qint64 lo, qint64 hi) {
    const qint32 n = CLng(v);
    if (n < lo || n > hi) throw clsError::InvalidProperty();
    return n;
}

// Entry n is the name of ColorSlot n; SetKindProp and GetKindProp walk COLOR_COUNT entries, so a
// new slot needs its name at the same position here.
const char* const kColorNames[] = {"BackColor", "BackColorBkg", "BackColorFixed", "BackColorSel", "ForeColor",
                                   "ForeColorFixed", "ForeColorSel", "GridColor", "GridColorFixed"};
} // namespace

ctlFlexGrid::ctlFlexGrid(QWidget* parent) : QAbstractScrollArea(parent), clsLiveControlBase(KIND_GRID) {
    AttachWidget(this);
    // The defaults are mostly system colour numbers, so they follow the palette when SlotColor
    // resolves them.
    m_colors[BACK] = static_cast<qint32>(0x80000005);
    m_colors[BACK_BKG] = 0x808080;
    m_colors[BACK_FIXED] = static_cast<qint32>(0x8000000F);
    m_colors[BACK_SEL] = static_cast<qint32>(0x8000000D);
    m_colors[FORE] = static_cast<qint32>(0x80000008);
    m_colors[FORE_FIXED] = static_cast<qint32>(0x80000012);
    m_colors[FORE_SEL] = static_cast<qint32>(0x8000000E);
    m_colors[GRID] = 0xC0C0C0;
    m_colors[GRID_FIXED] = 0;
    // BackColor and ForeColor are mirrored into the base class fields, so common code reports the
    // same numbers as the slots.
    m_lBackColor = m_colors[BACK];
    m_lForeColor = m_colors[FORE];
    // The size vectors must always have exactly Rows and Cols entries, because SetKindProp and
    // GetKindProp index them directly after a bounds check.
    m_rowTwips.fill(-1, m_lRows);
    m_colTwips.fill(-1, m_lCols);
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::StyledPanel);
    // A single step of 1 moves by one band, because scroll values are band counts.
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    UpdateScrollBars();
}

// A cell with no entry, including one outside the grid, yields an empty string; no bounds check is
// made here.
QString ctlFlexGrid::TextMatrix(qint32 row, qint32 col) const {
    return m_texts.value(Key(row, col));
}

// The 4 pixels are padding added to the font height before conversion. The value is recomputed on
// every call, so a font change alters every row left at -1.
qint32 ctlFlexGrid::DefaultRowTwips() const {
    // From the page's own font, not the one shown scaled: a font's height does not
    // scale in step with its size, and a row must keep its twips (and RowHeight its
    // value) at every zoom.
    return PixelsToTwipsY(QFontMetrics(LogicalFont(), this).height() + 4);
}

// value(row, -1) also gives the default for a row past the end; UpdateScrollBars relies on this
// when it measures row m_lFixedRows while every row is fixed.
int ctlFlexGrid::RowPixels(qint32 row) const {
    const qint32 t = m_rowTwips.value(row, -1);
    return Zoom().ToPixelsY(t < 0 ? DefaultRowTwips() : t);
}

int ctlFlexGrid::ColPixels(qint32 col) const {
    const qint32 t = m_colTwips.value(col, -1);
    return Zoom().ToPixelsX(t < 0 ? DEFAULT_COL_TWIPS : t);
}

// System colour numbers are resolved against this widget's palette, so they follow palette
// changes.
QColor ctlFlexGrid::SlotColor(ColorSlot slot) const {
    const QPalette pal = palette();
    return ColorFromNumber(m_colors[slot], &pal);
}

// Fixed bands are placed from pixel 0, then scrolling bands from fixed + scroll value. Placement
// stops once a band's start reaches the viewport edge, so the last band may be cut off. fixedCount
// can be smaller than the fixed count when the fixed bands alone fill the viewport. The band cap
// stops the loop when sizes are zero and p never advances. Example: height 100, one 20 px fixed
// row, 18 px rows, scroll 3: rows 0, 4, 5, 6, 7 and 8, with row 8 starting at 92 and cut off.
ctlFlexGrid::Axis ctlFlexGrid::LayoutAxis(bool rows) const {
    Axis a;
    const int avail = rows ? viewport()->height() : viewport()->width();
    const qint32 fixed = rows ? m_lFixedRows : m_lFixedCols;
    const qint32 count = rows ? m_lRows : m_lCols;
    int p = 0;
    auto add = [&](qint32 i) {
        const int s = rows ? RowPixels(i) : ColPixels(i);
        a.index << i;
        a.pos << p;
        a.size << s;
        p += s;
    };
    for (qint32 i = 0; i < fixed && p < avail && a.index.size() < MAX_VISIBLE_BANDS; ++i) add(i);
    a.fixedCount = static_cast<int>(a.index.size());
    const qint32 first = fixed + (rows ? verticalScrollBar()->value() : horizontalScrollBar()->value());
    for (qint32 i = first; i < count && p < avail && a.index.size() < MAX_VISIBLE_BANDS; ++i) add(i);
    return a;
}

// Sets each scroll range so that the largest value still shows the last band whole. The page step
// is the viewport extent divided by the size of the first scrolling band, and it is at least 1.
void ctlFlexGrid::UpdateScrollBars() {
    auto fit = [this](bool rows) {
        const qint32 fixed = rows ? m_lFixedRows : m_lFixedCols;
        const qint32 count = rows ? m_lRows : m_lCols;
        int avail = rows ? viewport()->height() : viewport()->width();
        // The scrolling area is what remains after the fixed bands. It may go negative, and then
        // only the last band is counted.
        for (qint32 i = 0; i < fixed && avail > 0; ++i) avail -= rows ? RowPixels(i) : ColPixels(i);
        // The last scroll position is the one that still shows the last band whole.
        qint32 top = count;
        int used = 0;
        while (top > fixed) {
            const int s = rows ? RowPixels(top - 1) : ColPixels(top - 1);
            // The last band is always taken, because top < count is false on the first pass.
            // Example: 10 rows, 1 fixed, 60 px left, 25 px rows: rows 9 and 8 fit (50 px) and row
            // 7 would make 75, so top is 8 and the range ends at 7.
            if (used + s > avail && top < count) break;
            used += s;
            --top;
        }
        return qMax(0, top - fixed);
    };
    verticalScrollBar()->setRange(0, fit(true));
    horizontalScrollBar()->setRange(0, fit(false));
    verticalScrollBar()->setPageStep(qMax(1, viewport()->height() / qMax(1, RowPixels(m_lFixedRows))));
    horizontalScrollBar()->setPageStep(qMax(1, viewport()->width() / qMax(1, ColPixels(m_lFixedCols))));
}

// Called after anything that changes the number or size of bands, since the scroll range depends
// on both.
void ctlFlexGrid::Changed() {
    UpdateScrollBars();
    viewport()->update();
}

// A font or zoom change alters the pixel size of every band, so the ranges are refitted as well as
// repainted.
void ctlFlexGrid::AppearanceChanged() {
    Changed();
}

void ctlFlexGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// The offsets are ignored because LayoutAxis reads the scroll values on every paint; the viewport
// is never moved by pixels.
void ctlFlexGrid::scrollContentsBy(int, int) {
    viewport()->update();
}

// Splits each key back into row (high half) and column (low half). It erases texts outside the new
// counts, so a later enlargement does not bring old texts back.
void ctlFlexGrid::DropCellsOutside() {
    for (auto it = m_texts.begin(); it != m_texts.end();) {
        const qint32 r = static_cast<qint32>(it.key() >> 32);
        const qint32 c = static_cast<qint32>(it.key() & 0xFFFFFFFFu);
        if (r >= m_lRows || c >= m_lCols) it = m_texts.erase(it);
        else ++it;
    }
}

void ctlFlexGrid::SetCounts(qint32 rows, qint32 cols) {
    // Each count is checked on its own and then as a product: 1000 rows by 5000 columns is
    // 5,000,000 cells, above MAX_CELLS, so it is refused even though both counts are in range.
    if (rows < 0 || rows > MAX_ROWS || cols < 0 || cols > MAX_COLS) throw clsError::InvalidProperty();
    if (static_cast<qint64>(rows) * cols > MAX_CELLS) throw clsError::InvalidProperty();
    const bool shrink = rows < m_lRows || cols < m_lCols;
    m_lRows = rows;
    m_lCols = cols;
    // resize keeps existing sizes and adds -1 (default) entries when growing.
    m_rowTwips.resize(rows, -1);
    m_colTwips.resize(cols, -1);
    m_lFixedRows = qMin(m_lFixedRows, rows);
    m_lFixedCols = qMin(m_lFixedCols, cols);
    if (shrink) DropCellsOutside();
    // The current cell and the selection corner are clamped into 0..count-1, or to 0 for an empty
    // axis. The fixed counts are not considered, so the clamped cell may be a fixed one.
    auto clampTo = [](qint32& v, qint32 count) { v = qBound(0, v, qMax(0, count - 1)); };
    clampTo(m_lRow, rows);
    clampTo(m_lRowSel, rows);
    clampTo(m_lCol, cols);
    clampTo(m_lColSel, cols);
    Changed();
}

// Does no validation and no scrolling; callers check the range first. Unless keepSelection is set,
// the selection collapses to the new cell.
void ctlFlexGrid::SetCurrent(qint32 row, qint32 col, bool keepSelection) {
    m_lRow = row;
    m_lCol = col;
    if (!keepSelection) {
        m_lRowSel = row;
        m_lColSel = col;
    }
    viewport()->update();
}

// Tests every visible band of each axis, and a match in the last matching band wins. It returns
// false for points in the background past the last band. Fixed cells are reported too.
bool ctlFlexGrid::CellAt(const QPoint& pos, qint32& row, qint32& col) const {
    const Axis r = LayoutAxis(true);
    const Axis c = LayoutAxis(false);
    int ri = -1, ci = -1;
    for (int i = 0; i < r.index.size(); ++i)
        if (pos.y() >= r.pos[i] && pos.y() < r.pos[i] + r.size[i]) ri = i;
    for (int j = 0; j < c.index.size(); ++j)
        if (pos.x() >= c.pos[j] && pos.x() < c.pos[j] + c.size[j]) ci = j;
    if (ri < 0 || ci < 0) return false;
    row = r.index[ri];
    col = c.index[ci];
    return true;
}

void ctlFlexGrid::mousePressEvent(QMouseEvent* event) {
    qint32 r, c;
    // Only a left click on a scrolling cell moves the current cell; clicks on fixed headers leave
    // it unchanged.
    if (event->button() == Qt::LeftButton && CellAt(event->position().toPoint(), r, c) && r >= m_lFixedRows &&
        c >= m_lFixedCols)
        SetCurrent(r, c, false);
    QAbstractScrollArea::mousePressEvent(event);
}

void ctlFlexGrid::mouseMoveEvent(QMouseEvent* event) {
    qint32 r, c;
    // Dragging with the left button moves only the selection's second corner; the current cell
    // stays as the anchor.
    if ((event->buttons() & Qt::LeftButton) && CellAt(event->position().toPoint(), r, c) && r >= m_lFixedRows &&
        c >= m_lFixedCols) {
        m_lRowSel = r;
        m_lColSel = c;
        viewport()->update();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ctlFlexGrid::keyPressEvent(QKeyEvent* event) {
    qint32 r = m_lRow, c = m_lCol;
    switch (event->key()) {
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    // Keys other than the four arrows go to the base class. An arrow move that would leave the
    // scrolling cells is dropped without passing the event on.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    if (r < m_lFixedRows || r >= m_lRows || c < m_lFixedCols || c >= m_lCols) return;
    SetCurrent(r, c, false);
    QScrollBar* vs = verticalScrollBar();
    QScrollBar* hs = horizontalScrollBar();
    // A target above the first scrolled band becomes the first one. A target below that is not in
    // the layout also becomes the first scrolled band. A cut-off last band counts as in the
    // layout, so it does not cause a scroll.
    if (r - m_lFixedRows < vs->value()) vs->setValue(r - m_lFixedRows);
    else if (r - m_lFixedRows > vs->value() && !LayoutAxis(true).index.contains(r)) vs->setValue(r - m_lFixedRows);
    if (c - m_lFixedCols < hs->value()) hs->setValue(c - m_lFixedCols);
    else if (c - m_lFixedCols > hs->value() && !LayoutAxis(false).index.contains(c)) hs->setValue(c - m_lFixedCols);
}

// Walks the visible cells row by row and left to right. Each row is split into runs of equal,
// non-empty texts that never cross the fixed/scrolling boundary. A run joins the group above when
// that group ends on the previous band with the same column extent and text. Without merging,
// every cell is its own group. Example, MergeCells 1: rows "A A B" and "A A C" give groups
// (0,0)-(1,1), (0,2) and (1,2).
QVector<ctlFlexGrid::Group> ctlFlexGrid::ComputeGroups(const Axis& R, const Axis& C) const {
    const int nr = static_cast<int>(R.index.size());
    const int nc = static_cast<int>(C.index.size());
    QVector<Group> groups;
    if (!nr || !nc) return groups;
    // Visible texts are read once into a row-major cache; the merge tests compare them many times.
    QVector<QString> text(nr * nc);
    for (int i = 0; i < nr; ++i)
        for (int j = 0; j < nc; ++j) text[i * nc + j] = TextMatrix(R.index[i], C.index[j]);
    auto T = [&](int i, int j) -> const QString& { return text[i * nc + j]; };
    const bool merge = m_lMergeCells >= 1 && m_lMergeCells <= 4;
    const bool restrictRows = m_lMergeCells == 2 || m_lMergeCells == 4;
    const bool restrictCols = m_lMergeCells == 3 || m_lMergeCells == 4;
    auto fixedRow = [&](int i) { return i < R.fixedCount; };
    auto fixedCol = [&](int j) { return j < C.fixedCount; };
    QVector<int> gid(nr * nc, -1);
    // runOf holds the start column of the run that contains each cell. Two cells of a row are
    // joined exactly when their runOf values are equal, which is what the restricted test reads
    // for the row above.
    QVector<int> runOf(nr * nc, -1); // run start column of each cell, per row

    for (int i = 0; i < nr; ++i) {
        // Row merging: runs of equal texts within one row.
        int j = 0;
        while (j < nc) {
            int e = j;
            while (merge && e + 1 < nc && fixedCol(e) == fixedCol(e + 1) && !T(i, e).isEmpty() &&
                   T(i, e) == T(i, e + 1)) {
                // Restricted row merging applies only when the band above is of the same kind
                // (fixed or scrolling). When the band above is not the row directly above, that
                // row's texts are compared directly.
                if (restrictRows && i > 0 && fixedRow(i - 1) == fixedRow(i)) {
                    const bool aboveVisible = R.index[i - 1] == R.index[i] - 1;
                    const bool aboveJoined = aboveVisible
                        ? runOf[(i - 1) * nc + e] == runOf[(i - 1) * nc + e + 1]
                        : (!TextMatrix(R.index[i] - 1, C.index[e]).isEmpty() &&
                           TextMatrix(R.index[i] - 1, C.index[e]) == TextMatrix(R.index[i] - 1, C.index[e + 1]));
                    if (!aboveJoined) break;
                }
                ++e;
            }
            for (int k = j; k <= e; ++k) runOf[i * nc + k] = j;
            // Column merging: stack on the group above when it has the same extent and text.
            int g = -1;
            if (merge && i > 0 && fixedRow(i - 1) == fixedRow(i) && R.index[i - 1] == R.index[i] - 1 &&
                !T(i, j).isEmpty()) {
                const int above = gid[(i - 1) * nc + j];
                if (above >= 0 && groups[above].j0 == j && groups[above].j1 == e && groups[above].i1 == i - 1 &&
                    T(i - 1, j) == T(i, j)) {
                    bool allowed = true;
                    // Restricted column merging requires the cells on the left to share a group in
                    // both rows. gid for the left cell of row i is already set, because runs are
                    // handled left to right.
                    if (restrictCols && j > 0 && fixedCol(j - 1) == fixedCol(j))
                        allowed = C.index[j - 1] == C.index[j] - 1 ? gid[(i - 1) * nc + j - 1] == gid[i * nc + j - 1]
                                                                    : false;
                    if (allowed) g = above;
                }
            }
            if (g < 0) {
                g = static_cast<int>(groups.size());
                // The run starts a new group with the bounds {i0, j0, i1, j1} in band indices.
                // Extending a group only moves its bottom edge.
                groups.push_back({i, j, i, e});
            } else {
                groups[g].i1 = i;
            }
            for (int k = j; k <= e; ++k) gid[i * nc + k] = g;
            j = e + 1;
        }
    }

    return groups;
}

// Band indices map to row and column numbers through Axis.index. A group never spans the
// fixed/scrolling boundary, so its bands are consecutive rows and columns, and the width and
// height in cells equal the band counts.
QList<QRect> ctlFlexGrid::MergedAreas() const {
    const Axis R = LayoutAxis(true);
    const Axis C = LayoutAxis(false);
    QList<QRect> areas;
    for (const Group& g : ComputeGroups(R, C))
        if (g.i0 != g.i1 || g.j0 != g.j1)
            areas << QRect(C.index[g.j0], R.index[g.i0], g.j1 - g.j0 + 1, g.i1 - g.i0 + 1);
    return areas;
}

// Fills the whole viewport with BackColorBkg first, so any space past the last band shows that
// colour. Each group is filled and bordered as one rectangle. The group's top-left cell supplies
// its text and decides whether it is fixed, current or selected. The focus rectangle is drawn
// after every group, so no later fill covers it.
void ctlFlexGrid::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), SlotColor(BACK_BKG));
    const Axis R = LayoutAxis(true);
    const Axis C = LayoutAxis(false);
    if (R.index.isEmpty() || C.index.isEmpty()) return;
    const QVector<Group> groups = ComputeGroups(R, C);
    auto fixedRow = [&](int i) { return i < R.fixedCount; };
    auto fixedCol = [&](int j) { return j < C.fixedCount; };
    const qint32 selR0 = qMin(m_lRow, m_lRowSel), selR1 = qMax(m_lRow, m_lRowSel);
    const qint32 selC0 = qMin(m_lCol, m_lColSel), selC1 = qMax(m_lCol, m_lColSel);
    const QColor cBack = SlotColor(BACK), cFore = SlotColor(FORE);
    const QColor cBackFixed = SlotColor(BACK_FIXED), cForeFixed = SlotColor(FORE_FIXED);
    const QColor cBackSel = SlotColor(BACK_SEL), cForeSel = SlotColor(FORE_SEL);
    const QColor cGrid = SlotColor(GRID), cGridFixed = SlotColor(GRID_FIXED);
    p.setFont(font());
    QRect focus;
    for (const Group& g : groups) {
        const QRect rc(C.pos[g.j0], R.pos[g.i0], C.pos[g.j1] + C.size[g.j1] - C.pos[g.j0],
                       R.pos[g.i1] + R.size[g.i1] - R.pos[g.i0]);
        // Bands of zero size give empty rectangles, and these are skipped.
        if (rc.width() <= 0 || rc.height() <= 0) continue;
        const qint32 row = R.index[g.i0], col = C.index[g.j0];
        const bool fixed = fixedRow(g.i0) || fixedCol(g.j0);
        const bool current = row == m_lRow && col == m_lCol;
        // The current cell keeps the normal colours inside a selection and is marked only by the
        // dotted focus frame. Fixed cells never show selection colours.
        const bool selected = !fixed && !current && row >= selR0 && row <= selR1 && col >= selC0 && col <= selC1;
        p.fillRect(rc, fixed ? cBackFixed : selected ? cBackSel : cBack);
        const QString s = TextMatrix(row, col);
        if (!s.isEmpty()) {
            double number;
            const bool multi = g.i0 != g.i1 || g.j0 != g.j1;
            // Merged texts are centred. Single cells put text that TryParseNumber accepts on the
            // right and other text on the left.
            const Qt::Alignment h = multi ? Qt::AlignHCenter
                                          : (TryParseNumber(s, number) ? Qt::AlignRight : Qt::AlignLeft);
            p.setPen(fixed ? cForeFixed : selected ? cForeSel : cFore);
            p.save();
            // The clip excludes the right and bottom pixel lines, where this cell's grid lines are
            // drawn, so long text cannot cover them.
            p.setClipRect(rc.adjusted(0, 0, -1, -1));
            p.drawText(rc.adjusted(3, 0, -4, -1), h | Qt::AlignVCenter | Qt::TextSingleLine, s);
            p.restore();
        }
        p.setPen(fixed ? cGridFixed : cGrid);
        // Only the right and bottom edges are drawn; the left and top lines come from the
        // neighbouring cells, or are absent at the first band.
        p.drawLine(rc.right(), rc.top(), rc.right(), rc.bottom());
        p.drawLine(rc.left(), rc.bottom(), rc.right(), rc.bottom());
        if (current && !fixed) focus = rc.adjusted(1, 1, -2, -2);
    }
    if (!focus.isNull()) {
        QPen pen(cFore);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(focus);
    }
}

// Returns false for names this grid does not handle, and throws 380 for values it refuses. Indexed
// names are split by ParseIndexedName, and only TextMatrix(r,c), RowHeight(r) and ColWidth(c) are
// handled.
bool ctlFlexGrid::SetKindProp(const QString& name, const QVariant& value) {
    QString base;
    QList<qint32> idx;
    if (!ParseIndexedName(name, base, idx)) return false;
    if (!idx.isEmpty()) {
        if (base == QLatin1String("TextMatrix") && idx.size() == 2) {
            if (idx[0] < 0 || idx[0] >= m_lRows || idx[1] < 0 || idx[1] >= m_lCols) throw clsError::InvalidProperty();
            const QString s = CStr(value);
            // An empty text removes the entry, which keeps storage sparse and matches TextMatrix
            // returning empty for missing keys.
            if (s.isEmpty()) m_texts.remove(Key(idx[0], idx[1]));
            else m_texts.insert(Key(idx[0], idx[1]), s);
            viewport()->update();
            return true;
        }
        if ((base == QLatin1String("RowHeight") || base == QLatin1String("ColWidth")) && idx.size() == 1) {
            const bool row = base == QLatin1String("RowHeight");
            if (idx[0] < 0 || idx[0] >= (row ? m_lRows : m_lCols)) throw clsError::InvalidProperty();
            // -1 restores the default size. Changed is needed because sizes change the scroll
            // range.
            const qint32 t = CheckedLong(value, -1, MAX_SIZE_TWIPS);
            (row ? m_rowTwips : m_colTwips)[idx[0]] = t;
            Changed();
            return true;
        }
        return false;
    }
    for (int slot = 0; slot < COLOR_COUNT; ++slot) {
        if (name != QLatin1String(kColorNames[slot])) continue;
        const qint32 n = CLng(value);
        if (!IsGridColor(n)) throw clsError::InvalidProperty();
        m_colors[slot] = n;
        if (slot == BACK) m_lBackColor = n;
        if (slot == FORE) m_lForeColor = n;
        viewport()->update();
        return true;
    }
    if (name == QLatin1String("Rows")) { SetCounts(CLng(value), m_lCols); return true; }
    if (name == QLatin1String("Cols")) { SetCounts(m_lRows, CLng(value)); return true; }
    if (name == QLatin1String("FixedRows") || name == QLatin1String("FixedCols")) {
        const bool rows = name == QLatin1String("FixedRows");
        const qint32 n = CheckedLong(value, 0, rows ? m_lRows : m_lCols);
        (rows ? m_lFixedRows : m_lFixedCols) = n;
        qint32& cur = rows ? m_lRow : m_lCol;
        qint32& sel = rows ? m_lRowSel : m_lColSel;
        const qint32 count = rows ? m_lRows : m_lCols;
        // If the current cell now lies inside the fixed area, it and the selection corner move to
        // the first scrolling band. Example: 5 rows, FixedRows 3, Row 1 gives Row and RowSel 3.
        // With every row fixed, the result is the last band (qMin(5, 4) = 4).
        if (cur < n) cur = sel = qMin(n, qMax(0, count - 1));
        (rows ? verticalScrollBar() : horizontalScrollBar())->setValue(0);
        Changed();
        return true;
    }
    if (name == QLatin1String("Row") || name == QLatin1String("RowSel")) {
        // Unlike the mouse and the arrow keys, this accepts fixed rows and columns as the current
        // cell.
        const qint32 n = CheckedLong(value, 0, m_lRows - 1);
        if (name == QLatin1String("Row")) SetCurrent(n, m_lCol, false);
        else { m_lRowSel = n; viewport()->update(); }
        return true;
    }
    if (name == QLatin1String("Col") || name == QLatin1String("ColSel")) {
        const qint32 n = CheckedLong(value, 0, m_lCols - 1);
        if (name == QLatin1String("Col")) SetCurrent(m_lRow, n, false);
        else { m_lColSel = n; viewport()->update(); }
        return true;
    }
    if (name == QLatin1String("Text")) {
        // Forwarded as TextMatrix of the current cell, so the same bounds check applies.
        return SetKindProp(QStringLiteral("TextMatrix(%1,%2)").arg(m_lRow).arg(m_lCol), value);
    }
    // Only texts are removed; counts, sizes and colours stay.
    if (name == QLatin1String("Clear")) { m_texts.clear(); viewport()->update(); return true; }
    if (name == QLatin1String("MergeCells")) { m_lMergeCells = CheckedLong(value, 0, 4); viewport()->update(); return true; }
    if (name == QLatin1String("Redraw")) {
        m_bRedraw = CBool(value);
        // With updates disabled, property changes still take effect but are not painted until
        // Redraw is set True again.
        viewport()->setUpdatesEnabled(m_bRedraw);
        if (m_bRedraw) viewport()->update();
        return true;
    }
    return false;
}

// Mirrors SetKindProp: false for names not handled here, 380 for indices out of range.
bool ctlFlexGrid::GetKindProp(const QString& name, QVariant& out) const {
    QString base;
    QList<qint32> idx;
    if (!ParseIndexedName(name, base, idx)) return false;
    if (!idx.isEmpty()) {
        if (base == QLatin1String("TextMatrix") && idx.size() == 2) {
            if (idx[0] < 0 || idx[0] >= m_lRows || idx[1] < 0 || idx[1] >= m_lCols) throw clsError::InvalidProperty();
            out = TextMatrix(idx[0], idx[1]);
            return true;
        }
        if (base == QLatin1String("RowHeight") && idx.size() == 1) {
            if (idx[0] < 0 || idx[0] >= m_lRows) throw clsError::InvalidProperty();
            const qint32 t = m_rowTwips[idx[0]];
            // A row left at -1 reports DefaultRowTwips, which depends on the current font.
            out = t < 0 ? DefaultRowTwips() : t;
            return true;
        }
        if (base == QLatin1String("ColWidth") && idx.size() == 1) {
            if (idx[0] < 0 || idx[0] >= m_lCols) throw clsError::InvalidProperty();
            const qint32 t = m_colTwips[idx[0]];
            out = t < 0 ? DEFAULT_COL_TWIPS : t;
            return true;
        }
        return false;
    }
    for (int slot = 0; slot < COLOR_COUNT; ++slot)
        if (name == QLatin1String(kColorNames[slot])) { out = m_colors[slot]; return true; }
    if (name == QLatin1String("Rows")) { out = m_lRows; return true; }
    if (name == QLatin1String("Cols")) { out = m_lCols; return true; }
    if (name == QLatin1String("FixedRows")) { out = m_lFixedRows; return true; }
    if (name == QLatin1String("FixedCols")) { out = m_lFixedCols; return true; }
    if (name == QLatin1String("Row")) { out = m_lRow; return true; }
    if (name == QLatin1String("Col")) { out = m_lCol; return true; }
    if (name == QLatin1String("RowSel")) { out = m_lRowSel; return true; }
    if (name == QLatin1String("ColSel")) { out = m_lColSel; return true; }
    if (name == QLatin1String("MergeCells")) { out = m_lMergeCells; return true; }
    if (name == QLatin1String("Redraw")) { out = m_bRedraw; return true; }
    if (name == QLatin1String("Text")) {
        // For an empty grid the current cell is clamped to 0, which fails this check, so reading
        // Text throws 380.
        if (m_lRow >= m_lRows || m_lCol >= m_lCols) throw clsError::InvalidProperty();
        out = TextMatrix(m_lRow, m_lCol);
        return true;
    }
    // Rows run from the smaller to the larger row corner and columns likewise, whatever direction
    // the selection was made in. The result can include fixed cells when Row or Col was set into
    // the fixed area, and it is an empty list for an empty grid.
    if (name == QLatin1String("Clip")) {
        QVariantList rows;
        if (m_lRows > 0 && m_lCols > 0) {
            const qint32 r0 = qMin(m_lRow, m_lRowSel), r1 = qMax(m_lRow, m_lRowSel);
            const qint32 c0 = qMin(m_lCol, m_lColSel), c1 = qMax(m_lCol, m_lColSel);
            for (qint32 r = r0; r <= r1; ++r) {
                QStringList cells;
                for (qint32 c = c0; c <= c1; ++c) cells << TextMatrix(r, c);
                rows << QVariant(cells);
            }
        }
        out = rows;
        return true;
    }
    return false;
}

} // namespace qv
