/*
 * Implements the rectangle's edge arithmetic and its exchange of placement with a live control,
 * and converts between screen pixels and twips relative to the control widget's parent.
 * SetRectToCtrl records a line's direction in m_iDirection, and SetCtrlToRect uses that flag to
 * restore the order of the line's ends. A line should therefore be read and written back with the
 * same rectangle. Width and height come from the edges through 64-bit sums that clamp at the
 * qint32 limits instead of wrapping.
 */
#include "model/clsRect.h"
#include "model/ILiveControl.h"
#include "model/modCtrlKinds.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QPoint>
#include <limits>
#include <utility>

namespace qv {
namespace {
// Edges are Longs; a sum past the range saturates instead of wrapping into nonsense.
qint32 SaturatedAdd(qint32 a, qint32 b) {
    // Example: a = 2147483600, b = 100 gives s = 2147483700 in 64 bits, which is clamped to
    // 2147483647 instead of wrapping negative.
    const qint64 s = static_cast<qint64>(a) + b;
    if (s > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    if (s < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(s);
}
qint32 SaturatedSub(qint32 a, qint32 b) {
    // Subtraction overflows too: Right = 2147483647 and Left = -1 give a difference just above the
    // maximum, which is clamped.
    const qint64 s = static_cast<qint64>(a) - b;
    if (s > std::numeric_limits<qint32>::max()) return std::numeric_limits<qint32>::max();
    if (s < std::numeric_limits<qint32>::min()) return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(s);
}

// Twips are measured in the coordinates of the control widget's parent. The result is null for no
// control, no widget or a widget without a parent.
QWidget* ContainerOf(ILiveControl* ctrl) {
    if (!ctrl) return nullptr;
    QWidget* w = ctrl->Widget();
    return w ? w->parentWidget() : nullptr;
}

// Whatever CLng does with a value it cannot convert reaches the caller unchanged.
qint32 Prop(ILiveControl* ctrl, const char* name) { return CLng(ctrl->GetProp(QString::fromLatin1(name))); }
void SetProp(ILiveControl* ctrl, const char* name, qint32 v) { ctrl->SetProp(QString::fromLatin1(name), v); }
} // namespace

qint32 clsRect::Width() const { return SaturatedSub(m_lRight, m_lLeft); }
qint32 clsRect::Height() const { return SaturatedSub(m_lBottom, m_lTop); }
// Right is set relative to the current Left, so a later SetLeft changes the width.
void clsRect::SetWidth(qint32 v) { m_lRight = SaturatedAdd(m_lLeft, v); }
void clsRect::SetHeight(qint32 v) { m_lBottom = SaturatedAdd(m_lTop, v); }

void clsRect::SetRectToCtrl(ILiveControl* ctrl) {
    // Reset before any early return, so a null or non-line control leaves no direction from an
    // earlier line behind.
    m_iDirection = 0;
    if (!ctrl) return;
    if (ctrl->Kind() == KIND_LINE) {
        m_lLeft = Prop(ctrl, "X1");
        m_lTop = Prop(ctrl, "Y1");
        m_lRight = Prop(ctrl, "X2");
        m_lBottom = Prop(ctrl, "Y2");
        // Example: X1 = 500, X2 = 100 sets bit 1, and NormalizeRect stores Left = 100, Right =
        // 500; SetCtrlToRect swaps them back to X1 = 500, X2 = 100.
        if (m_lRight < m_lLeft) m_iDirection |= DIR_RIGHT_TO_LEFT;
        if (m_lBottom < m_lTop) m_iDirection |= DIR_BOTTOM_TO_TOP;
        if (m_iDirection) NormalizeRect();
        return;
    }
    m_lLeft = Prop(ctrl, "Left");
    m_lTop = Prop(ctrl, "Top");
    m_lRight = SaturatedAdd(m_lLeft, Prop(ctrl, "Width"));
    m_lBottom = SaturatedAdd(m_lTop, Prop(ctrl, "Height"));
}

void clsRect::SetCtrlToRect(ILiveControl* ctrl) {
    if (!ctrl) return;
    if (ctrl->Kind() == KIND_LINE) {
        // Only these copies are swapped, so the rectangle keeps its stored edges; the line branch
        // writes them as they stand, without normalising.
        qint32 x1 = m_lLeft, x2 = m_lRight, y1 = m_lTop, y2 = m_lBottom;
        if (m_iDirection & DIR_RIGHT_TO_LEFT) std::swap(x1, x2);
        if (m_iDirection & DIR_BOTTOM_TO_TOP) std::swap(y1, y2);
        SetProp(ctrl, "X1", x1);
        SetProp(ctrl, "X2", x2);
        SetProp(ctrl, "Y1", y1);
        SetProp(ctrl, "Y2", y2);
        return;
    }
    if (ctrl->Kind() == KIND_COMBO) {
        // The combo box's height is fixed by its style; only its width is ours to set.
        SetProp(ctrl, "Left", m_lLeft);
        SetProp(ctrl, "Top", m_lTop);
        SetProp(ctrl, "Width", Width());
        // Normalised afterwards, so callers see ordered edges as in the general branch.
        NormalizeRect();
        return;
    }
    // Normalising first keeps the written Width and Height at 0 or above.
    NormalizeRect();
    // Hide the intermediate placements from the screen so the move looks like one step.
    QWidget* w = ctrl->Widget();
    // Updates are turned back on only if this code turned them off, so a widget a caller has
    // already frozen stays frozen.
    const bool updates = w && w->updatesEnabled();
    if (updates) w->setUpdatesEnabled(false);
    SetProp(ctrl, "Left", m_lLeft);
    SetProp(ctrl, "Top", m_lTop);
    SetProp(ctrl, "Width", Width());
    SetProp(ctrl, "Height", Height());
    if (updates) w->setUpdatesEnabled(true);
}

void clsRect::ScreenToTwips(ILiveControl* ctrl) {
    QWidget* container = ContainerOf(ctrl);
    if (!container) return;
    // mapFromGlobal gives pixels in the container, which are then converted to twips per axis by
    // modUnits.
    const QPoint a = container->mapFromGlobal(QPoint(m_lLeft, m_lTop));
    const QPoint b = container->mapFromGlobal(QPoint(m_lRight, m_lBottom));
    m_lLeft = PixelsToTwipsX(a.x());
    m_lTop = PixelsToTwipsY(a.y());
    m_lRight = PixelsToTwipsX(b.x());
    m_lBottom = PixelsToTwipsY(b.y());
}

void clsRect::TwipsToScreen(ILiveControl* ctrl) {
    QWidget* container = ContainerOf(ctrl);
    if (!container) return;
    // The reverse order: twips become container pixels first, then screen pixels.
    const QPoint a = container->mapToGlobal(QPoint(TwipsToPixelsX(m_lLeft), TwipsToPixelsY(m_lTop)));
    const QPoint b = container->mapToGlobal(QPoint(TwipsToPixelsX(m_lRight), TwipsToPixelsY(m_lBottom)));
    m_lLeft = a.x();
    m_lTop = a.y();
    m_lRight = b.x();
    m_lBottom = b.y();
}

void clsRect::NormalizeRect() {
    // Each axis is ordered independently, and the direction flags are not touched.
    if (m_lRight < m_lLeft) std::swap(m_lLeft, m_lRight);
    if (m_lBottom < m_lTop) std::swap(m_lTop, m_lBottom);
}

bool clsRect::PtInRect(float x, float y) const {
    // The edges are compared as doubles because a float cannot hold every qint32. With Left = 0
    // and Right = 10, x = 9.5 lies inside and x = 10 does not. An empty or inverted rectangle
    // contains no point.
    const double dx = x, dy = y;
    return m_lLeft <= dx && dx < m_lRight && m_lTop <= dy && dy < m_lBottom;
}

} // namespace qv
