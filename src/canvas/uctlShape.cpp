/*
 * Paints a vector shape (rectangle, square, oval, circle or rounded variants) as a live control,
 * storing its look in integer properties that the property-name setter range-checks and that
 * trigger a repaint when changed. ShapeRect picks the drawing box (centred and squared for the
 * square kinds), ShapePath turns a box into an outline, and paintEvent uses both: it insets the
 * box by half the zoomed border width, fills the back colour and then the hatch inside that inset
 * outline, and strokes the border last along the same outline.
 */
#include "canvas/uctlShape.h"
#include "canvas/modDrawnControls.h"
#include "canvas/modLiveControls.h"
#include "platform/modColor.h"
#include <QPainter>

namespace qv {

namespace {
// Values match the "Shape" property numbers 0..5 that SetKindProp accepts; any other value falls
// to the plain rectangle in ShapePath.
enum ShapeKind : int { SHAPE_RECT = 0, SHAPE_SQUARE, SHAPE_OVAL, SHAPE_CIRCLE, SHAPE_ROUNDRECT, SHAPE_ROUNDSQUARE };

// Maps a FillStyle number to a Qt brush; style 1 (transparent) and any number outside 0..7 give
// NoBrush, which paintEvent treats as "no fill pass".
Qt::BrushStyle HatchOfFillStyle(int fillStyle) {
    switch (fillStyle) {
    case 0: return Qt::SolidPattern;
    case 2: return Qt::HorPattern;
    case 3: return Qt::VerPattern;
    case 4: return Qt::BDiagPattern;  // upward: lines rise to the right
    case 5: return Qt::FDiagPattern;  // downward
    case 6: return Qt::CrossPattern;
    case 7: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}
} // namespace

uctlShape::uctlShape(QWidget* parent) : QWidget(parent), clsLiveControlBase(KIND_SHAPE) {
    AttachWidget(this);
    // The back colour starts as a system colour number, resolved through the widget's palette only
    // when painting.
    m_lBackColor = static_cast<qint32>(0x80000005);
    // Only the shape itself is painted; the canvas shows through around it.
    setAttribute(Qt::WA_NoSystemBackground);
}

// Example: a 100 x 60 widget with Shape 1 gives side 60 and the box (20, 0, 60, 60); the
// non-square kinds use the full widget rectangle.
QRectF uctlShape::ShapeRect() const {
    QRectF r = rect();
    if (m_lShape == SHAPE_SQUARE || m_lShape == SHAPE_CIRCLE || m_lShape == SHAPE_ROUNDSQUARE) {
        const double side = qMin(r.width(), r.height());
        r = QRectF(r.x() + (r.width() - side) / 2.0, r.y() + (r.height() - side) / 2.0, side, side);
    }
    return r;
}

QPainterPath uctlShape::ShapePath(const QRectF& r) const {
    QPainterPath path;
    switch (m_lShape) {
    case SHAPE_OVAL:
    case SHAPE_CIRCLE: path.addEllipse(r); break;
    case SHAPE_ROUNDRECT:
    case SHAPE_ROUNDSQUARE: {
        // Corner radius is a sixth of the shorter side, so a 60-pixel side gives 10-pixel corners
        // and the rounding scales with the shape.
        const double radius = qMin(r.width(), r.height()) / 6.0;
        path.addRoundedRect(r, radius, radius);
        break;
    }
    default: path.addRect(r); break;
    }
    return path;
}

// Returns false for names it does not know, so the caller can handle them as common properties; an
// accepted name is stored only after its value passes the range or colour check.
bool uctlShape::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Shape")) m_lShape = CheckedLongInRange(value, 0, 5);
    else if (name == QLatin1String("FillStyle")) m_lFillStyle = CheckedLongInRange(value, 0, 7);
    else if (name == QLatin1String("FillColor")) m_lFillColor = CheckedColorNumber(value);
    else if (name == QLatin1String("BorderStyle")) m_lBorderStyle = CheckedLongInRange(value, 0, 6);
    else if (name == QLatin1String("BorderWidth")) m_lBorderWidth = CheckedLongInRange(value, 1, 8192);
    else if (name == QLatin1String("BorderColor")) m_lBorderColor = CheckedColorNumber(value);
    else if (name == QLatin1String("BackStyle")) m_lBackStyle = CheckedLongInRange(value, 0, 1);
    else if (name == QLatin1String("BackColor")) m_lBackColor = CheckedColorNumber(value);
    else return false;
    // Every accepted change repaints, even when the value is unchanged.
    update();
    return true;
}

bool uctlShape::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Shape")) out = m_lShape;
    else if (name == QLatin1String("FillStyle")) out = m_lFillStyle;
    else if (name == QLatin1String("FillColor")) out = m_lFillColor;
    else if (name == QLatin1String("BorderStyle")) out = m_lBorderStyle;
    else if (name == QLatin1String("BorderWidth")) out = m_lBorderWidth;
    else if (name == QLatin1String("BorderColor")) out = m_lBorderColor;
    else if (name == QLatin1String("BackStyle")) out = m_lBackStyle;
    else return false;
    return true;
}

void uctlShape::paintEvent(QPaintEvent*) {
    // A zero-sized widget has nothing to paint, and skipping it avoids building a painter.
    if (width() <= 0 || height() <= 0) return;
    QPainter p(this);
    const QPalette& pal = palette();
    // Straight edges land on pixel boundaries (the pen is centred half a width
    // inside), so antialiasing keeps them crisp and only smooths the curves.
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF outer = ShapeRect();
    const bool bordered = m_lBorderStyle != BS_TRANSPARENT;
    // The whole pen stays inside the control, so a wide border is never cut off
    // by the widget's edge; the fill ends where the border begins.
    const double pen = bordered ? qMin<double>(m_lBorderWidth * Zoom().Factor(), qMin(outer.width(), outer.height()) / 2.0) : 0.0;
    // Half the pen lies on each side of the stroked line, so insetting by pen/2 keeps the outer
    // edge of the border on the box; with pen 10 on a 20 x 20 box this leaves 10 x 10.
    const QRectF strokeRect = outer.adjusted(pen / 2.0, pen / 2.0, -pen / 2.0, -pen / 2.0);
    // Filling the inset outline lets the border cover the fill's edge; without a border the fill
    // uses the whole box.
    const QPainterPath fillPath = ShapePath(bordered ? strokeRect : outer);

    p.setPen(Qt::NoPen);
    // Back colour goes down first so the hatch lines of the fill are drawn over it.
    if (m_lBackStyle == 1) p.fillPath(fillPath, ColorFromNumber(m_lBackColor, &pal));
    const Qt::BrushStyle hatch = HatchOfFillStyle(m_lFillStyle);
    if (hatch != Qt::NoBrush) p.fillPath(fillPath, QBrush(ColorFromNumber(m_lFillColor, &pal), hatch));

    // The pen > 0 check keeps a degenerate box (zero shorter side) from drawing a zero-width,
    // cosmetic one-pixel line.
    if (bordered && pen > 0) {
        QPen border(ColorFromNumber(m_lBorderColor, &pal), pen, PenStyleOfBorderStyle(m_lBorderStyle),
                    Qt::FlatCap, Qt::MiterJoin);
        p.setPen(border);
        p.setBrush(Qt::NoBrush);
        p.drawPath(ShapePath(strokeRect));
    }
}

} // namespace qv
