#pragma once
// ctlScrollBar: the live horizontal (kind 4) or vertical (kind 5) scroll bar of a
// page canvas. Owned by the canvas; the scroll bar model only points at it.
//
// Positions are 16-bit like the scroll bars stored panels were made for.
// Property names (besides the common ones of clsLiveControlBase):
//   "Min", "Max"     qint16, -32768..32767. Min may exceed Max: the bar then runs
//                    the other way (Min at the left or top end). The position is
//                    pulled into a new range.
//   "Value"          qint16, must lie between Min and Max (either order).
//   "SmallChange"    qint16, 1..32767: arrow step.
//   "LargeChange"    qint16, 1..32767: page step.
// Anything that is no number or lies outside these limits is refused with
// clsError 380 and changes nothing. Reads give qint16.
// The QScrollBar signal valueChanged reports user changes to the canvas.
#include "canvas/clsLiveControlBase.h"
#include <QScrollBar>

namespace qv {

class ctlScrollBar : public QScrollBar, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit ctlScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;

private:
    void ApplyRange();

    qint16 m_iMin = 0;
    qint16 m_iMax = 32767;
};

} // namespace qv
