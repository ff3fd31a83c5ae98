#pragma once
// ctlSlider: the live slider (track bar, kind 10) of a page canvas. Owned by the
// canvas; the slider model only points at it. Besides the slider itself it draws
// the optional selection range as a band along the groove.
//
// Property names (besides the common ones of clsLiveControlBase):
//   "Min", "Max"       qint32. Setting one past the other drags the other along
//                      (so a new range can be given maximum first, then minimum,
//                      in any direction); the position is pulled into the range.
//   "Value"            qint32, must lie within Min..Max.
//   "Orientation"      qint32: 0 horizontal (Min at the left), 1 vertical (Min at
//                      the top).
//   "TickStyle"        qint32: 0 ticks below or right, 1 above or left, 2 both
//                      sides, 3 none.
//   "TickFrequency"    qint32 >= 0: value distance between ticks.
//   "LargeChange"      qint32 >= 0: step of the page keys.
//   "SmallChange"      qint32 >= 0: step of the arrow keys.
//   "SelectRange"      bool: whether the selection band is shown.
//   "SelStart"         qint32: first value of the selection.
//   "SelLength"        qint32 >= 0: length of the selection in values.
// The selection is kept as given, even outside the current range (the designer
// shows the slider with its own range while the stored range may be wider); only
// the part inside Min..Max is drawn.
// Other values (and texts that are no number) are refused with clsError 380 and
// change nothing. QSlider::valueChanged reports user changes to the canvas.
#include "canvas/clsLiveControlBase.h"
#include <QSlider>

class QStyleOptionSlider;

namespace qv {

class ctlSlider : public QSlider, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit ctlSlider(QWidget* parent = nullptr);

    // The selection band in widget pixels as it is drawn; empty when SelectRange is
    // off or the selection lies outside the range.
    QRect SelectionRect() const;

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    int PixelOfValue(const QStyleOptionSlider& opt, qint32 value) const;
    void SetOrientationCode(qint32 code);

    qint32 m_lTickStyle = 0;
    bool m_bSelectRange = false;
    qint32 m_lSelStart = 0;
    qint32 m_lSelLength = 0;
};

} // namespace qv
