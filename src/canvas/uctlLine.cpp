#include "canvas/uctlLine.h"
#include "canvas/modDrawnControls.h"
#include "canvas/modLiveControls.h"
#include "platform/modColor.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QPainter>

namespace qv {

namespace {
constexpr double LINE_THRESHOLD_TWIPS = 30.0;
}

uctlLine::uctlLine(QWidget* parent) : QWidget(parent), clsLiveControlBase(KIND_LINE) {
    AttachWidget(this);
    // Only the line is painted; the canvas shows through around it.
    setAttribute(Qt::WA_NoSystemBackground);
}

QLineF uctlLine::LineTwips() const {
    const QSizeF size = TwipsSizeOf(*this, *this);
    const double w = size.width() > LINE_THRESHOLD_TWIPS ? size.width() : 0.0;
    const double h = size.height() > LINE_THRESHOLD_TWIPS ? size.height() : 0.0;
    return m_bFlipH ? QLineF(w, 0, 0, h) : QLineF(0, 0, w, h);
}

QLineF uctlLine::LinePixels() const {
    // The pen is kept wholly inside the widget: each end point is pulled in by
    // half the pen width, so a line at the edge is not cut in half.
    const QLineF twips = LineTwips();
    const double half = PenPixels() / 2.0;
    auto px = [&](double twips, double perPixel, int extent) {
        const double lo = qMin(half, extent / 2.0);
        const double hi = qMax(lo, extent - half);
        return qBound(lo, twips / perPixel, hi);
    };
    const double tx = Zoom().TwipsPerPixelX(), ty = Zoom().TwipsPerPixelY();
    return QLineF(px(twips.x1(), tx, width()), px(twips.y1(), ty, height()), px(twips.x2(), tx, width()),
                  px(twips.y2(), ty, height()));
}

bool uctlLine::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("BorderStyle")) m_lBorderStyle = CheckedLongInRange(value, 0, 6);
    else if (name == QLatin1String("BorderWidth")) m_lBorderWidth = CheckedLongInRange(value, 1, 8192);
    else if (name == QLatin1String("BorderColor")) m_lBorderColor = CheckedColorNumber(value);
    else if (name == QLatin1String("FlipHorizontal") || name == QLatin1String("m_bFlipH")) m_bFlipH = CBool(value);
    else return false;
    Refresh();
    return true;
}

bool uctlLine::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("BorderStyle")) out = m_lBorderStyle;
    else if (name == QLatin1String("BorderWidth")) out = m_lBorderWidth;
    else if (name == QLatin1String("BorderColor")) out = m_lBorderColor;
    else if (name == QLatin1String("FlipHorizontal") || name == QLatin1String("m_bFlipH")) out = m_bFlipH;
    else if (name == QLatin1String("X1")) out = static_cast<qint32>(RoundHalfEven(LineTwips().x1()));
    else if (name == QLatin1String("Y1")) out = static_cast<qint32>(RoundHalfEven(LineTwips().y1()));
    else if (name == QLatin1String("X2")) out = static_cast<qint32>(RoundHalfEven(LineTwips().x2()));
    else if (name == QLatin1String("Y2")) out = static_cast<qint32>(RoundHalfEven(LineTwips().y2()));
    else return false;
    return true;
}

void uctlLine::paintEvent(QPaintEvent*) {
    if (m_lBorderStyle == BS_TRANSPARENT || width() <= 0 || height() <= 0) return;
    QPainter p(this);
    const QPalette& pal = palette();
    const QLineF line = LinePixels();
    const bool straight = line.x1() == line.x2() || line.y1() == line.y2();
    // End points sit half a pen inside the edges, so straight lines fall exactly
    // on whole pixels and stay crisp under antialiasing; slopes come out smooth.
    p.setRenderHint(QPainter::Antialiasing);
    // Square caps on straight lines reach the control's edges; round caps keep a
    // thick slope's ends inside.
    QPen pen(ColorFromNumber(m_lBorderColor, &pal), PenPixels(), PenStyleOfBorderStyle(m_lBorderStyle),
             straight ? Qt::SquareCap : Qt::RoundCap);
    p.setPen(pen);
    if (line.p1() == line.p2()) p.drawPoint(line.p1());
    else p.drawLine(line);
}

} // namespace qv
