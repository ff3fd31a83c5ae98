#pragma once
// ctlCommandButton: the live command button (kind 2), a push button of graphical
// style: it shows its background colour and an optional picture above the caption.
// Owned by the canvas; the button model only points at it.
//
// Names accepted by SetProp and reported by GetProp (besides the common ones of
// clsLiveControlBase: Left/Top/Width/Height, Enabled, Visible, Font*):
//   "Caption"     QString  the caption ("&" marks the access key).
//   "Picture"     QPixmap  shown above the caption; an invalid QVariant or a null
//                          pixmap removes it; any other value type: 380.
//   "Appearance"  qint32   0 flat, 1 three-dimensional.
//   "BackColor"   qint32   colour number 0..&HFFFFFF or &H800000nn.
//   "ForeColor"   qint32   likewise (caption colour).
//   "Tag"         any      free value for the canvas; kept and reported.
// Read only:
//   "Style"       qint32   1 (graphical).
//   "Pressed"     bool     the button is held down at this moment.
//   "State"       qint32   button state flags: 4 pressed, 8 keyboard focus.
// Numbers outside these ranges are refused with clsError 380 (13 for no number).
// Signals: MouseDown/MouseUp (button 1 left, 2 right, 4 middle; shift 1 Shift,
// 2 Ctrl, 4 Alt; x, y in twips within the button) besides QPushButton's
// pressed(), released() and clicked().
#include "canvas/clsLiveControlBase.h"
#include <QPixmap>
#include <QPushButton>

namespace qv {

class ctlCommandButton : public QPushButton, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit ctlCommandButton(QWidget* parent = nullptr);

    QPixmap Picture() const { return m_picture; }

signals:
    void MouseDown(qint16 button, qint16 shift, float x, float y);
    void MouseUp(qint16 button, qint16 shift, float x, float y);

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    QList<QPalette::ColorRole> BackRoles() const override;
    QList<QPalette::ColorRole> ForeRoles() const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void EmitMouse(QMouseEvent* event, bool down);

    QPixmap m_picture;
    qint32 m_lAppearance = 1;
    QVariant m_varTag;
};

} // namespace qv
