#pragma once
// uctlOption: the drawn option button, live control of kind 13: a 285 x 285 twip
// mark (an empty or a chosen radio mark, or the two pictures given for them),
// centred vertically at the left edge (Alignment 0) or the right edge (any other
// Alignment), and the caption beside it over the rest of the width and the whole
// height. A click (left button pressed and released on the control) emits
// Clicked(); choosing the button and clearing its group is the canvas's work.
// The canvas owns the widget; the option model sets it by property name.
//
// Names accepted by SetProp and reported by GetProp (besides the common ones):
//   "Caption"   QString any text.
//   "Value"     QString the chosen state as text: chosen when the number at the
//               start of the text, rounded to a whole number, is not 0 ("1", "-1"
//               choose; "0", "", "abc" clear). A bool is taken as "1"/"0".
//               Reported as the text last set.
//   "Alignment" qint32  0 mark at the left, any other value at the right.
//   "BackColor" qint32  colour number 0..&HFFFFFF or &H800000nn (system colour
//   "ForeColor" qint32  through the widget's palette); anything else: 380.
//   "Enabled"   accepted and ignored: the option button cannot be disabled;
//               reading it always gives false.
//   "FontSize"  float, kept as given, fractions included.
//   "Picture0", "Picture1"  QPixmap for the not-chosen and the chosen mark; an
//               invalid QVariant or a null pixmap returns to the drawn mark; any
//               other value type: 380.
// A value that is no number where a number is wanted throws clsError 13.
#include "canvas/clsLiveControlBase.h"
#include <QPixmap>
#include <QRectF>
#include <QWidget>

namespace qv {

class uctlOption : public QWidget, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit uctlOption(QWidget* parent = nullptr);

    QString Value() const { return m_strValue; }
    void SetValue(const QString& value);
    bool IsChosen() const { return m_bChosen; }
    qint32 Alignment() const { return m_lAlignment; }
    QString Caption() const { return m_strCaption; }

    // The layout in twips of the control: the mark and the caption.
    QRectF PictureRectTwips() const;
    QRectF TextRectTwips() const;
    // The same in client pixels.
    QRect PictureRect() const;
    QRect TextRect() const;

    static constexpr double PICTURE_TWIPS = 285.0;

signals:
    void Clicked();

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap PictureFrom(const QVariant& value) const;

    QString m_strCaption;
    QString m_strValue;
    qint32 m_lAlignment = 0;
    bool m_bChosen = false;
    bool m_bPressed = false;
    QPixmap m_picture[2];
};

} // namespace qv
