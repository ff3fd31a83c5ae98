/*
 * Maps slider properties onto QSlider and keeps only the tick style and the selection range in its
 * own fields. It paints the control in three passes so that a selection band can sit between the
 * groove and the handle. SetKindProp checks each value and hands range, steps and ticks straight
 * to QSlider; GetKindProp reads them back from there. SelectionRect turns the selection's values
 * into pixels through PixelOfValue, using the same style option and zoom measure as paintEvent, so
 * the band lines up with the groove drawn there.
 */
#include "canvas/ctlSlider.h"
#include "canvas/modLiveControls.h"
#include "canvas/modRangeProps.h"
#include <QPainter>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <limits>

namespace qv {

namespace {
constexpr qint32 kLongMin = std::numeric_limits<qint32>::min();
constexpr qint32 kLongMax = std::numeric_limits<qint32>::max();
// Band thickness across the groove, and how far the end marks reach past it on each side, in
// pixels.
constexpr int kBandThickness = 8;
constexpr int kBandEndMark = 3;

// Codes 0..2 pick a tick side. Code 3, the only other value SetKindProp lets through, means no
// ticks.
QSlider::TickPosition TickPositionOfStyle(qint32 style) {
    switch (style) {
    case 0: return QSlider::TicksBelow; // also "right" for a vertical slider
    case 1: return QSlider::TicksAbove;
    case 2: return QSlider::TicksBothSides;
    default: return QSlider::NoTicks;
    }
}
} // namespace

ctlSlider::ctlSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent), clsLiveControlBase(KIND_SLIDER) {
    AttachWidget(this);
    setRange(0, 10);
    setValue(0);
    setSingleStep(1);
    setPageStep(5);
    setTickInterval(1);
    setTickPosition(TickPositionOfStyle(m_lTickStyle));
    // Routed through SetOrientationCode so the inversion is set the same way a later Orientation
    // change would set it.
    SetOrientationCode(0);
}

void ctlSlider::SetOrientationCode(qint32 code) {
    const bool vertical = code == 1;
    setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    // A vertical track bar has its minimum at the top and moves down with the
    // Down key; Qt's vertical slider does the opposite unless inverted.
    setInvertedAppearance(vertical);
    setInvertedControls(vertical);
}

bool ctlSlider::SetKindProp(const QString& name, const QVariant& value) {
    // QSlider's setMinimum and setMaximum move the other end along when they cross it and clamp
    // the value into the new range. This gives Min and Max their dragging behaviour.
    if (name == QLatin1String("Min")) { setMinimum(RangePropValue(value, kLongMin, kLongMax)); update(); return true; }
    if (name == QLatin1String("Max")) { setMaximum(RangePropValue(value, kLongMin, kLongMax)); update(); return true; }
    // The bounds come from the current range, so a value outside Min..Max is refused rather than
    // clamped.
    if (name == QLatin1String("Value")) { setValue(RangePropValue(value, minimum(), maximum())); return true; }
    if (name == QLatin1String("Orientation")) { SetOrientationCode(RangePropValue(value, 0, 1)); update(); return true; }
    if (name == QLatin1String("TickStyle")) {
        m_lTickStyle = RangePropValue(value, 0, 3);
        setTickPosition(TickPositionOfStyle(m_lTickStyle));
        update();
        return true;
    }
    if (name == QLatin1String("TickFrequency")) { setTickInterval(RangePropValue(value, 0, kLongMax)); update(); return true; }
    if (name == QLatin1String("LargeChange")) { setPageStep(RangePropValue(value, 0, kLongMax)); return true; }
    if (name == QLatin1String("SmallChange")) { setSingleStep(RangePropValue(value, 0, kLongMax)); return true; }
    if (name == QLatin1String("SelectRange")) { m_bSelectRange = SwitchPropValue(value); update(); return true; }
    // SelStart and SelLength are stored without reference to the range; SelectionRect clips them
    // at draw time.
    if (name == QLatin1String("SelStart")) { m_lSelStart = RangePropValue(value, kLongMin, kLongMax); update(); return true; }
    if (name == QLatin1String("SelLength")) { m_lSelLength = RangePropValue(value, 0, kLongMax); update(); return true; }
    return false;
}

bool ctlSlider::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Min")) out = minimum();
    else if (name == QLatin1String("Max")) out = maximum();
    else if (name == QLatin1String("Value")) out = value();
    else if (name == QLatin1String("Orientation")) out = orientation() == Qt::Vertical ? 1 : 0;
    else if (name == QLatin1String("TickStyle")) out = m_lTickStyle;
    else if (name == QLatin1String("TickFrequency")) out = tickInterval();
    else if (name == QLatin1String("LargeChange")) out = pageStep();
    else if (name == QLatin1String("SmallChange")) out = singleStep();
    else if (name == QLatin1String("SelectRange")) out = m_bSelectRange;
    else if (name == QLatin1String("SelStart")) out = m_lSelStart;
    else if (name == QLatin1String("SelLength")) out = m_lSelLength;
    else return false;
    return true;
}

// Centre of the handle, along the groove, when the slider stands at `value`.
int ctlSlider::PixelOfValue(const QStyleOptionSlider& opt, qint32 value) const {
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const bool horizontal = opt.orientation == Qt::Horizontal;
    const int len = horizontal ? handle.width() : handle.height();
    const int start = horizontal ? groove.x() : groove.y();
    const int span = (horizontal ? groove.width() : groove.height()) - len;
    // Groove length minus handle length is the travel of the handle's leading edge, and adding
    // half the handle gives its centre. With a groove starting at 5 and 200 long and a 20-pixel
    // handle, value 5 of 0..10 maps to 5 + 90 + 10 = 105.
    return start + QStyle::sliderPositionFromValue(opt.minimum, opt.maximum, value, qMax(0, span), opt.upsideDown) +
           len / 2;
}

QRect ctlSlider::SelectionRect() const {
    if (!m_bSelectRange) return {};
    // Summed in 64 bits because a SelStart near the qint32 maximum plus a length would overflow.
    const qint64 selEnd = static_cast<qint64>(m_lSelStart) + m_lSelLength;
    // A selection wholly outside Min..Max draws nothing; otherwise it is clipped. With range
    // 0..10, SelStart 8 and SelLength 5, the band runs from 8 to 10.
    if (selEnd < minimum() || m_lSelStart > maximum()) return {};
    const qint32 from = qMax<qint64>(m_lSelStart, minimum());
    const qint32 to = static_cast<qint32>(qMin<qint64>(selEnd, maximum()));

    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // On a scaled canvas the slider is drawn at the page's own size through a
    // scaled painter; the band is placed in the same measure.
    if (!Zoom().IsActual()) opt.rect = LogicalRect();
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const int a = PixelOfValue(opt, from);
    const int b = PixelOfValue(opt, to);
    // Ordered because, depending on inversion, the larger value's pixel may come before the
    // smaller one's.
    const int lo = qMin(a, b);
    const int hi = qMax(a, b);
    if (opt.orientation == Qt::Horizontal) {
        const int top = groove.center().y() - kBandThickness / 2;
        // Centred across the groove. The +1 keeps a single-value selection one pixel long.
        return QRect(lo, top, hi - lo + 1, kBandThickness);
    }
    const int left = groove.center().x() - kBandThickness / 2;
    return QRect(left, lo, kBandThickness, hi - lo + 1);
}

void ctlSlider::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    if (!Zoom().IsActual()) {
        // The style draws at page size and the scaled painter enlarges it; SelectionRect makes the
        // same switch to the logical rect.
        p.scale(Zoom().Factor(), Zoom().Factor());
        opt.rect = LogicalRect();
    }
    // Groove and ticks first, the selection band over the groove, the handle last so
    // that it is never hidden by the band.
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    p.drawComplexControl(QStyle::CC_Slider, opt);

    const QRect band = SelectionRect();
    if (!band.isEmpty()) {
        // Wider than the groove and outlined, so that it stands apart from a style
        // that colours the groove up to the handle.
        p.fillRect(band, palette().color(QPalette::Highlight));
        p.setPen(QPen(palette().color(QPalette::Dark), 1));
        p.setBrush(Qt::NoBrush);
        // The outline is drawn one pixel in so that it stays inside the filled band.
        p.drawRect(band.adjusted(0, 0, -1, -1));
        // Short marks across both ends, as track bars show the selection limits.
        p.setPen(QPen(palette().color(QPalette::WindowText), 1));
        if (opt.orientation == Qt::Horizontal) {
            p.drawLine(band.left(), band.top() - kBandEndMark, band.left(), band.bottom() + kBandEndMark);
            p.drawLine(band.right(), band.top() - kBandEndMark, band.right(), band.bottom() + kBandEndMark);
        } else {
            p.drawLine(band.left() - kBandEndMark, band.top(), band.right() + kBandEndMark, band.top());
            p.drawLine(band.left() - kBandEndMark, band.bottom(), band.right() + kBandEndMark, band.bottom());
        }
    }

    opt.subControls = QStyle::SC_SliderHandle;
    p.drawComplexControl(QStyle::CC_Slider, opt);
}

} // namespace qv
