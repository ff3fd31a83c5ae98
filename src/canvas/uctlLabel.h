#pragma once
// uctlLabel: the drawn label, live control of kind 0. Draws its caption, border
// and background itself; the canvas owns the widget (Qt parent), the label model
// only points at it and sets it by property name.
//
// Names accepted by SetProp and reported by GetProp (besides the common ones of
// clsLiveControlBase: Left/Top/Width/Height, Enabled, Visible, Font*):
//   "Caption"     QString  any text; drawn word-wrapped inside the label, no mnemonics.
//   "Alignment"   qint32   0 left, 1 right, 2 centre; anything else: 380.
//   "Appearance"  qint32   0 flat, 1 three-dimensional (sunken border); else 380.
//   "BorderStyle" qint32   0 none, 1 fixed single; else 380.
//   "BackColor"   qint32   colour number 0..&HFFFFFF or &H800000nn (system colour,
//   "ForeColor"   qint32   drawn with the widget's palette); anything else: 380.
//   "FontSize"    float, kept as given, fractions included (as for every
//                 control: a size in (0, 2048], else 380).
// A value equal to the one shown repaints nothing; a new one repaints the label's
// own rectangle (on a canvas, gathered with the other labels changed in the same
// turn of the event loop: clsRepaintCoalescer), with the caption's layout kept
// from paint to paint.
// A value that is no number where a number is wanted throws clsError 13.
// Signals: Resize() after the label was fitted to a new size.
#include "canvas/clsCaptionLayout.h"
#include "canvas/clsLiveControlBase.h"
#include <QWidget>

namespace qv {

class uctlLabel : public QWidget, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit uctlLabel(QWidget* parent = nullptr);

    QString Caption() const { return m_strCaption; }
    // Times the caption was laid out (tests and benchmarks of the paint path).
    qint64 CaptionLayouts() const { return m_cCaption.Layouts(); }
    // Where the caption is drawn, in client pixels (inside the border).
    QRect TextRect() const;

signals:
    void Resize();

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int BorderWidth() const;

    QString m_strCaption;
    qint32 m_lAlignment = 0;
    qint32 m_lAppearance = 1;
    qint32 m_lBorderStyle = 0;
    clsCaptionLayout m_cCaption;
};

} // namespace qv
