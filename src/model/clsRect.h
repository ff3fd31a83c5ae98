#pragma once
// clsRect: the small rectangle the canvas moves, sizes and hit-tests controls with,
// and draws rubber bands and image areas from. It reads a live control's placement,
// writes a placement back, and converts between twips in the control's container
// and pixels on the screen (through modUnits, the one place that knows the ratio).
//
// Ordinary controls are placed by Left/Top/Width/Height; line controls by their two
// end points X1/Y1 and X2/Y2. A line read with SetRectToCtrl is normalised, and the
// rectangle remembers which way it ran so SetCtrlToRect gives the line back its
// direction. The rectangle is a plain value: it owns nothing and keeps no reference
// to the controls it is given.
#include <QtGlobal>

namespace qv {

class ILiveControl;

class clsRect {
public:
    clsRect() = default;
    clsRect(qint32 left, qint32 top, qint32 right, qint32 bottom)
        : m_lLeft(left), m_lTop(top), m_lRight(right), m_lBottom(bottom) {}

    qint32 Left() const { return m_lLeft; }
    qint32 Top() const { return m_lTop; }
    qint32 Right() const { return m_lRight; }
    qint32 Bottom() const { return m_lBottom; }
    void SetLeft(qint32 v) { m_lLeft = v; }
    void SetTop(qint32 v) { m_lTop = v; }
    void SetRight(qint32 v) { m_lRight = v; }
    void SetBottom(qint32 v) { m_lBottom = v; }

    // Derived: writing Width moves Right, writing Height moves Bottom.
    qint32 Width() const;
    qint32 Height() const;
    void SetWidth(qint32 v);
    void SetHeight(qint32 v);

    // Placement of a live control, in twips of its container.
    void SetRectToCtrl(ILiveControl* ctrl);
    void SetCtrlToRect(ILiveControl* ctrl);

    // Screen pixels <-> twips in the coordinates of the control's container. Without
    // a control or a container the rectangle stays as it is.
    void ScreenToTwips(ILiveControl* ctrl);
    void TwipsToScreen(ILiveControl* ctrl);

    void NormalizeRect();
    // Left and top edges belong to the rectangle, right and bottom edges do not.
    bool PtInRect(float x, float y) const;

    // Direction of the line read last: bit 1 right to left, bit 2 bottom to top.
    qint16 DirectionFlags() const { return m_iDirection; }

    bool operator==(const clsRect& o) const {
        return m_lLeft == o.m_lLeft && m_lTop == o.m_lTop && m_lRight == o.m_lRight && m_lBottom == o.m_lBottom;
    }

    enum : qint16 { DIR_RIGHT_TO_LEFT = 1, DIR_BOTTOM_TO_TOP = 2 };

private:
    qint32 m_lLeft = 0;
    qint32 m_lTop = 0;
    qint32 m_lRight = 0;
    qint32 m_lBottom = 0;
    qint16 m_iDirection = 0;
};

} // namespace qv
