#pragma once
// ctlProgressBar: the live progress bar (kind 9) of a page canvas. Owned by the
// canvas; the progress model only points at it. It draws itself so that the
// segmented and smooth styles, the flat or sunken edge and the single border look
// the same on every desktop theme.
//
// Property names (besides the common ones of clsLiveControlBase):
//   "Min", "Max"     qint32. Min above Max is refused; Min equal to Max is taken
//                    and shows an empty bar. The value is pulled into a new range.
//   "Value"          qint32, must lie within Min..Max.
//   "Orientation"    qint32: 0 horizontal (fills left to right), 1 vertical
//                    (fills bottom to top).
//   "Scrolling"      qint32: 0 segmented (blocks), 1 smooth.
//   "Appearance"     qint32: 0 flat, 1 sunken three-dimensional edge.
//   "BorderStyle"    qint32: 0 none, 1 fixed single line.
// Other values (and texts that are no number) are refused with clsError 380 and
// change nothing.
#include "canvas/clsLiveControlBase.h"
#include <QProgressBar>

namespace qv {

class ctlProgressBar : public QProgressBar, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit ctlProgressBar(QWidget* parent = nullptr);

    // The part of the widget that shows the value (pixels, inside the edges).
    QRect TrackRect() const;
    // The filled rectangles as drawn: one per block when segmented, one when smooth.
    QList<QRect> FilledRects() const;

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void ApplyRange(qint32 min, qint32 max);

    qint32 m_lMin = 0;
    qint32 m_lMax = 100;
    qint32 m_lValue = 0;
    qint32 m_lScrolling = 0;
    qint32 m_lAppearance = 1;
    qint32 m_lBorderStyle = 0;
};

} // namespace qv
