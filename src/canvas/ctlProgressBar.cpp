/*
 * Keeps a progress bar's range, value and look in its own fields and paints the bar itself instead
 * of leaving it to the desktop style. SetKindProp checks each value, stores it and mirrors range
 * and value into QProgressBar, so the base widget never drops into its reset state. GetKindProp
 * reads the fields back. Painting draws the background, then the optional border, then the
 * optional sunken edge, and last the rectangles from FilledRects, which measures inside TrackRect
 * so the fill never covers the edges.
 */
#include "canvas/ctlProgressBar.h"
#include "canvas/modLiveControls.h"
#include "canvas/modRangeProps.h"
#include <QPainter>
#include <qdrawutil.h>
#include <limits>

namespace qv {

namespace {
constexpr qint32 kLongMin = std::numeric_limits<qint32>::min();
constexpr qint32 kLongMax = std::numeric_limits<qint32>::max();
// Pixels left empty between two blocks of a segmented bar.
constexpr int kBlockGap = 2;
} // namespace

ctlProgressBar::ctlProgressBar(QWidget* parent)
    : QProgressBar(parent), clsLiveControlBase(KIND_PROGRESS) {
    AttachWidget(this);
    setTextVisible(false);
    // QProgressBar starts "reset" (value below the minimum); this control always
    // has a value inside its range.
    setRange(m_lMin, m_lMax);
    setValue(m_lValue);
}

void ctlProgressBar::ApplyRange(qint32 min, qint32 max) {
    m_lMin = min;
    m_lMax = max;
    // The value is clamped before Qt gets the new range: after a value of 80, a range of 0..50
    // leaves the value at 50.
    m_lValue = qBound(m_lMin, m_lValue, m_lMax);
    // QProgressBar resets itself to "no value" when the old value leaves the new
    // range, so the clamped value is given back afterwards.
    setRange(m_lMin, m_lMax);
    setValue(m_lValue);
    update();
}

bool ctlProgressBar::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Min")) {
        const qint32 n = RangePropValue(value, kLongMin, kLongMax);
        // Min and Max are checked against each other here. Equal ends are accepted and make
        // FilledRects return nothing.
        if (n > m_lMax) throw clsError::InvalidProperty();
        ApplyRange(n, m_lMax);
        return true;
    }
    if (name == QLatin1String("Max")) {
        const qint32 n = RangePropValue(value, kLongMin, kLongMax);
        if (n < m_lMin) throw clsError::InvalidProperty();
        ApplyRange(m_lMin, n);
        return true;
    }
    if (name == QLatin1String("Value")) {
        // The current range is passed as the bounds, so Value cannot leave Min..Max.
        m_lValue = RangePropValue(value, m_lMin, m_lMax);
        setValue(m_lValue);
        update();
        return true;
    }
    if (name == QLatin1String("Orientation")) {
        setOrientation(RangePropValue(value, 0, 1) == 1 ? Qt::Vertical : Qt::Horizontal);
        update();
        return true;
    }
    // The three remaining 0/1 codes share one check and store, picked by pointer. An unknown name
    // returns false so the common handling can try it.
    qint32* target = name == QLatin1String("Scrolling")     ? &m_lScrolling
                     : name == QLatin1String("Appearance")  ? &m_lAppearance
                     : name == QLatin1String("BorderStyle") ? &m_lBorderStyle
                                                            : nullptr;
    if (!target) return false;
    *target = RangePropValue(value, 0, 1);
    update();
    return true;
}

bool ctlProgressBar::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Min")) out = m_lMin;
    else if (name == QLatin1String("Max")) out = m_lMax;
    else if (name == QLatin1String("Value")) out = m_lValue;
    else if (name == QLatin1String("Orientation")) out = orientation() == Qt::Vertical ? 1 : 0;
    else if (name == QLatin1String("Scrolling")) out = m_lScrolling;
    else if (name == QLatin1String("Appearance")) out = m_lAppearance;
    else if (name == QLatin1String("BorderStyle")) out = m_lBorderStyle;
    else return false;
    return true;
}

QRect ctlProgressBar::TrackRect() const {
    // Inset per side: one pixel for the border, two for the sunken panel and one of spacing. With
    // both set, the track is 4 pixels in on each side.
    const int edge = (m_lBorderStyle == 1 ? 1 : 0) + (m_lAppearance == 1 ? 2 : 0) + 1;
    return rect().adjusted(edge, edge, -edge, -edge);
}

QList<QRect> ctlProgressBar::FilledRects() const {
    QList<QRect> out;
    const QRect track = TrackRect();
    // Equal ends would divide by zero in the fraction below.
    if (track.isEmpty() || m_lMax <= m_lMin) return out;
    const bool vertical = orientation() == Qt::Vertical;
    const int length = vertical ? track.height() : track.width();
    const double fraction = (static_cast<double>(m_lValue) - m_lMin) / (static_cast<double>(m_lMax) - m_lMin);
    // Rounded to the nearest pixel: Min 0, Max 100, Value 37 on a 100-pixel track gives 37 filled
    // pixels.
    const int filled = qBound(0, static_cast<int>(fraction * length + 0.5), length);
    if (filled == 0) return out;

    auto piece = [&](int from, int size) {
        // `from` counts from the start of the fill: the left edge, or the bottom edge
        // of a vertical bar.
        size = qMin(size, length - from);
        // A vertical piece grows up from the bottom: from 0 and size 12 on a track whose bottom is
        // 95 gives a top of 84.
        return vertical ? QRect(track.left(), track.bottom() + 1 - from - size, track.width(), size)
                        : QRect(track.left() + from, track.top(), size, track.height());
    };
    if (m_lScrolling == 1) {
        out << piece(0, filled);
        return out;
    }
    // Blocks about two thirds as long as the bar is thick; the last one that has
    // begun is drawn whole (within the track), as segmented bars do.
    const int thickness = vertical ? track.width() : track.height();
    // Continuing the example with an 18-pixel-thick track: blocks are 12 long and start at 0, 14
    // and 28. The block at 28 runs to 40, past the 37 filled pixels, and only the track end cuts
    // it.
    const int block = qMax(2, thickness * 2 / 3);
    for (int from = 0; from < filled; from += block + kBlockGap) out << piece(from, block);
    return out;
}

void ctlProgressBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    QRect r = rect();
    p.fillRect(r, pal.color(QPalette::Button));
    if (m_lBorderStyle == 1) {
        p.setPen(pal.color(QPalette::WindowText));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        r.adjust(1, 1, -1, -1);
    }
    if (m_lAppearance == 1) {
        // Drawn on the rectangle already inside the border, so the two edges do not overlap.
        qDrawShadePanel(&p, r, pal, true, 2);
    }
    for (const QRect& block : FilledRects()) p.fillRect(block, pal.color(QPalette::Highlight));
}

QSize ctlProgressBar::sizeHint() const {
    return orientation() == Qt::Vertical ? QSize(20, 120) : QSize(120, 20);
}

QSize ctlProgressBar::minimumSizeHint() const { return QSize(1, 1); }

} // namespace qv
