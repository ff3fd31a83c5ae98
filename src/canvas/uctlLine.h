#pragma once
// uctlLine: the drawn line, live control of kind 7. The line runs corner to
// corner inside the widget; m_bFlipH chooses the other diagonal. A control 30
// twips wide or narrower shows a vertical line at its left edge, one 30 twips high
// or lower a horizontal line at its top edge (both: a point), so thin lines drawn
// on the canvas come out exactly straight. The canvas owns the widget.
//
// Names accepted by SetProp and reported by GetProp (besides the common ones):
//   "BorderStyle"    qint32 0 transparent, 1 solid, 2 dash, 3 dot, 4 dash-dot,
//                           5 dash-dot-dot, 6 inside solid; else 380.
//   "BorderWidth"    qint32 pixels, 1..8192; else 380.
//   "BorderColor"    qint32 colour number 0..&HFFFFFF or &H800000nn (system colour
//                           through the widget's palette); else 380.
//   "FlipHorizontal" bool   sets m_bFlipH and lays the line out again.
//   "m_bFlipH"       bool   the same.
// Reported only (SetProp answers 438): "X1", "Y1", "X2", "Y2" qint32, the end
// points in twips of the control.
#include "canvas/clsLiveControlBase.h"
#include <QLineF>
#include <QWidget>

namespace qv {

class uctlLine : public QWidget, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit uctlLine(QWidget* parent = nullptr);

    // False: top-left to bottom-right; True: top-right to bottom-left.
    bool m_bFlipH = false;

    // Lays the line out again for the current size and m_bFlipH.
    void Refresh() { update(); }
    // End points in twips of the control, after the 30-twip rule, for the current
    // size and m_bFlipH (worked out on every call, so a size set while the canvas
    // is hidden counts at once).
    QLineF LineTwips() const;
    // End points in client pixels as drawn (inset by half the pen width).
    QLineF LinePixels() const;
    // The pen's width in pixels: the border width at the canvas's scale.
    double PenPixels() const { return m_lBorderWidth * Zoom().Factor(); }

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    qint32 m_lBorderStyle = 1;
    qint32 m_lBorderWidth = 1;
    qint32 m_lBorderColor = static_cast<qint32>(0x80000008);
};

} // namespace qv
