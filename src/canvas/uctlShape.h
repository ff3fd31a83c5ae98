#pragma once
// uctlShape: the drawn shape, live control of kind 6. The shape fills the widget
// and is painted here; what lies outside the shape (and inside it when neither
// fill nor back style covers it) stays transparent, so the canvas shows through.
// The canvas owns the widget; the shape model sets it by property name.
//
// Names accepted by SetProp and reported by GetProp (besides the common ones):
//   "Shape"       qint32  0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded
//                         rectangle, 5 rounded square; else 380. Squares and
//                         circles take the smaller side and are centred.
//   "FillStyle"   qint32  0 solid, 1 transparent, 2 horizontal lines, 3 vertical
//                         lines, 4 upward diagonal, 5 downward diagonal, 6 cross,
//                         7 diagonal cross; else 380.
//   "FillColor"   qint32  colour of the solid fill and of the hatch lines.
//   "BorderStyle" qint32  0 transparent, 1 solid, 2 dash, 3 dot, 4 dash-dot,
//                         5 dash-dot-dot, 6 inside solid; else 380. The border is
//                         always drawn inside the control.
//   "BorderWidth" qint32  pixels, 1..8192; else 380.
//   "BorderColor" qint32  colour of the border.
//   "BackStyle"   qint32  0 transparent (default), 1 opaque: the shape's inside is
//                         first painted with BackColor; else 380.
//   "BackColor"   qint32  back colour for BackStyle 1 (never fills the whole widget).
// Colours are colour numbers 0..&HFFFFFF or &H800000nn (system colours through the
// widget's palette); anything else is refused with 380. Non-numbers throw 13.
#include "canvas/clsLiveControlBase.h"
#include <QPainterPath>
#include <QWidget>

namespace qv {

class uctlShape : public QWidget, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit uctlShape(QWidget* parent = nullptr);

    // Repaints the shape.
    void Refresh() { update(); }
    // The outline the shape is drawn along, in client pixels (before the border
    // is inset); used for painting and for telling inside from outside.
    QRectF ShapeRect() const;
    QPainterPath ShapePath(const QRectF& r) const;

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    qint32 m_lShape = 0;
    qint32 m_lFillStyle = 1;
    qint32 m_lFillColor = 0;
    qint32 m_lBorderStyle = 1;
    qint32 m_lBorderWidth = 1;
    qint32 m_lBorderColor = static_cast<qint32>(0x80000008);
    qint32 m_lBackStyle = 0;
};

} // namespace qv
