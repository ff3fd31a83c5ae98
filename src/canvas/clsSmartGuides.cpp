/*
 * Snaps a dragged or sized rectangle onto the edges and centres of other controls and keeps the
 * guide lines that show each match. Begin() stores the fixed rectangles and tolerances; each
 * Move() or Size() call finds the nearest value within tolerance per axis through Nearest(),
 * shifts or pulls the rectangle, rebuilds m_lines through AddLine() and calls Show(). End() drops
 * everything. Show() creates one overlay on the surface the first time there are lines and
 * afterwards only shows, hides and repaints it; the overlay reads m_lines and the pixel conversion
 * by reference, so it always draws the current list.
 */
#include "canvas/clsSmartGuides.h"
#include <QPainter>
#include <QWidget>
#include <cstdlib>

namespace qv {

namespace {

// The three values of a rectangle on an axis: its near edge, centre and far edge
// (the far edge is left + width, where the next control would begin).
QList<int> Values(const QRect& rc, bool bVertical) {
    // "Vertical" means a vertical guide line, which compares x values; e.g. x = 100 and width 51
    // give {100, 125, 151}, the centre by integer halving.
    const int a = bVertical ? rc.x() : rc.y();
    const int len = bVertical ? rc.width() : rc.height();
    return {a, a + len / 2, a + len};
}

class clsGuideOverlay : public QWidget {
public:
    // Keeps references to the owner's line list and conversion function rather than copies.
    clsGuideOverlay(QWidget* surface, const QList<QLine>& lines, const std::function<QRect(const QRect&)>& fn)
        : QWidget(surface), m_lines(lines), m_fn(fn) {
        setObjectName(QStringLiteral("guideOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(QColor(0xE0, 0x1E, 0x8C), 1));
        for (const QLine& l : m_lines) {
            // Each line becomes a rectangle of zero width or height so the twips-to-pixels
            // conversion can be reused; normalizing handles lines whose points run backwards.
            const QRect px = m_fn(QRect(l.p1(), l.p2()).normalized());
            // A guide is drawn on the edge it names: a far edge on the last pixel
            // of the control, not beyond it.
            if (l.x1() == l.x2()) p.drawLine(px.x(), px.y(), px.x(), px.y() + px.height());
            else p.drawLine(px.x(), px.y(), px.x() + px.width(), px.y());
        }
    }

private:
    const QList<QLine>& m_lines;
    const std::function<QRect(const QRect&)>& m_fn;
};

} // namespace

clsSmartGuides::clsSmartGuides(QWidget* surface, std::function<QRect(const QRect&)> fnToPixels)
    : m_surface(surface), m_fnToPixels(std::move(fnToPixels)) {}

// m_surface is a QPointer, so once the surface is destroyed, and the overlay with it, the delete
// is skipped.
clsSmartGuides::~clsSmartGuides() {
    // The overlay points at this object's lines: it goes first when the surface
    // outlives the guides.
    if (m_surface && m_overlay) delete m_overlay;
}

void clsSmartGuides::Begin(const QList<QRect>& others, int tolX, int tolY) {
    m_others = others;
    // Negative tolerances clamp to 0, leaving only exact matches to pull.
    m_tolX = qMax(0, tolX);
    m_tolY = qMax(0, tolY);
    m_lines.clear();
    // With the lines just cleared, this hides any overlay left from an earlier drag.
    Show();
}

// Compares every moving value with all three values of every other rectangle; e.g. moving {100,
// 125, 150} against a value of 130 with a tolerance of 60 gives distances 30, 5 and 20, so {125,
// 130} wins.
std::optional<clsSmartGuides::Match> clsSmartGuides::Nearest(const QList<int>& moving, bool bVertical) const {
    const int tol = bVertical ? m_tolX : m_tolY;
    std::optional<Match> best;
    for (const QRect& o : m_others)
        for (int to : Values(o, bVertical))
            for (int from : moving) {
                const int d = std::abs(to - from);
                if (d > tol) continue;
                // Only a strictly smaller distance replaces the best, so ties keep the first pair
                // found.
                if (!best || d < std::abs(best->to - best->from)) best = Match{from, to};
            }
    return best;
}

// Draws nothing unless at least one fixed rectangle has exactly this value; the line then runs
// across the other axis from the lowest start to the highest end of all those rectangles and rc.
void clsSmartGuides::AddLine(int value, bool bVertical, const QRect& rc) {
    // The line spans the moved rectangle and every control that shares the value.
    int lo = bVertical ? rc.y() : rc.x();
    int hi = lo + (bVertical ? rc.height() : rc.width());
    bool any = false;
    for (const QRect& o : m_others) {
        if (!Values(o, bVertical).contains(value)) continue;
        any = true;
        const int a = bVertical ? o.y() : o.x();
        lo = qMin(lo, a);
        hi = qMax(hi, a + (bVertical ? o.height() : o.width()));
    }
    if (!any) return;
    const QLine l = bVertical ? QLine(value, lo, value, hi) : QLine(lo, value, hi, value);
    // Equal lines from different values are kept once.
    if (!m_lines.contains(l)) m_lines.append(l);
}

QRect clsSmartGuides::Move(const QRect& rc, bool* bX, bool* bY) {
    QRect out = rc;
    const auto mx = Nearest(Values(rc, true), true);
    const auto my = Nearest(Values(rc, false), false);
    // The rectangle keeps its size; each axis shifts by the distance between the matched pair.
    if (mx) out.translate(mx->to - mx->from, 0);
    if (my) out.translate(0, my->to - my->from);
    m_lines.clear();
    // Lines come from all three values of the moved rectangle, so an edge that lines up as a side
    // effect of the shift is shown too.
    if (mx)
        for (int v : Values(out, true)) AddLine(v, true, out);
    if (my)
        for (int v : Values(out, false)) AddLine(v, false, out);
    if (bX) *bX = mx.has_value();
    if (bY) *bY = my.has_value();
    Show();
    return out;
}

QRect clsSmartGuides::Size(const QRect& rc, Edges moving, Edges* pulled) {
    // Right and bottom are left + width and top + height, the values that Values() compares
    // against.
    int left = rc.x(), top = rc.y(), right = rc.x() + rc.width(), bottom = rc.y() + rc.height();
    Edges got;
    auto pull = [this](int& edge, bool bVertical) {
        const auto m = Nearest({edge}, bVertical);
        // A pulled edge takes the target value itself.
        if (m) edge = m->to;
        return m.has_value();
    };
    if (moving.left) got.left = pull(left, true);
    if (moving.right) got.right = pull(right, true);
    if (moving.top) got.top = pull(top, false);
    if (moving.bottom) got.bottom = pull(bottom, false);
    // Width and height clamp to 0 if a pulled edge crosses its opposite.
    const QRect out(left, top, qMax(0, right - left), qMax(0, bottom - top));
    m_lines.clear();
    if (got.left) AddLine(left, true, out);
    if (got.right) AddLine(right, true, out);
    if (got.top) AddLine(top, false, out);
    if (got.bottom) AddLine(bottom, false, out);
    if (pulled) *pulled = got;
    Show();
    return out;
}

void clsSmartGuides::End() {
    m_others.clear();
    m_lines.clear();
    Show();
}

bool clsSmartGuides::Shown() const { return m_overlay && m_overlay->isVisible(); }

void clsSmartGuides::Show() {
    // Nothing is drawn once the surface has gone.
    if (!m_surface) return;
    if (m_lines.isEmpty()) {
        if (m_overlay) m_overlay->hide();
        return;
    }
    if (!m_overlay) m_overlay = new clsGuideOverlay(m_surface, m_lines, m_fnToPixels);
    // Geometry is reset on each call so the overlay follows a resized surface, and it is raised
    // above controls created since the last call.
    m_overlay->setGeometry(m_surface->rect());
    m_overlay->raise();
    m_overlay->show();
    m_overlay->update();
}

} // namespace qv
