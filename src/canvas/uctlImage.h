#pragma once
// uctlImage: the drawn image, live control of kind 8. Shows one picture inside an
// optional border, at its own size from the top-left corner or stretched over the
// whole inside. The canvas owns the widget; the image model sets it by property
// name. In run mode the canvas lets the user drag out an area on the image: it
// keeps the corners in m_tPaintRect and draws the box through the overlay painter
// it installs (DrawAreaRect is the one box style), after the picture is painted.
//
// Names accepted by SetProp and reported by GetProp (besides the common ones):
//   "Picture"     set: QPixmap or QImage shows it; an invalid QVariant, a null
//                 pixmap/image or an empty text clears. A non-empty text is a file
//                 path that is loaded; when it cannot be loaded the picture stays
//                 as it was and a line goes to the debug channel (no error).
//                 Any other value type: 380. Get: the QPixmap shown (null: none).
//   "Image"       set only: the same as "Picture" for picture objects.
//   "Stretch"     bool    True scales the picture over the inside of the border.
//   "Appearance"  qint32  0 flat, 1 three-dimensional (sunken border); else 380.
//   "BorderStyle" qint32  0 none, 1 fixed single (the start value); else 380.
// The widget is transparent where no picture is painted.
// Signals MouseDown/MouseMove/MouseUp(Button, Shift, X, Y): Button 1 left,
// 2 right, 4 middle (for a move: the buttons held); Shift 1 Shift, 2 Ctrl, 4 Alt;
// X, Y in twips of the control. The mouse is tracked without a button held too.
#include "canvas/clsLiveControlBase.h"
#include "model/clsRect.h"
#include <QPixmap>
#include <QWidget>
#include <functional>

class QPainter;

namespace qv {

class uctlImage : public QWidget, public clsLiveControlBase {
    Q_OBJECT
public:
    explicit uctlImage(QWidget* parent = nullptr);

    // The last completed area box, corners in client pixels, not normalised
    // (dragging up or to the left leaves Right < Left or Bottom < Top). Starts
    // empty; changed only by the canvas.
    clsRect m_tPaintRect;

    // Removes the picture.
    void Cls();
    // Repaints the picture (and whatever the overlay painter adds).
    void Refresh() { update(); }
    QPixmap Picture() const { return m_picture; }
    // Where the picture is painted, in client pixels: the inside of the border when
    // stretched, otherwise the picture's own size from the inside's top-left corner
    // (clipped to the inside). Empty when there is no picture.
    QRect PictureRect() const;
    // The area inside the border, in client pixels.
    QRect InnerRect() const;

    // Called at the end of every paint with a painter on the image, after the
    // picture and the border are drawn. The canvas installs it for run mode; an
    // empty function removes it.
    using OverlayPainter = std::function<void(uctlImage&, QPainter&)>;
    void SetOverlayPainter(OverlayPainter painter);

    // The area box style: dotted, one pixel, pure red, no fill, between the two
    // corners (both included), whichever way round they are.
    static void DrawAreaRect(QPainter& painter, const clsRect& rect);

signals:
    void MouseDown(qint16 button, qint16 shift, float x, float y);
    void MouseMove(qint16 button, qint16 shift, float x, float y);
    void MouseUp(qint16 button, qint16 shift, float x, float y);

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetPicture(const QVariant& value);
    int BorderWidth() const;

    QPixmap m_picture;
    bool m_bStretch = false;
    qint32 m_lAppearance = 1;
    qint32 m_lBorderStyle = 1;
    OverlayPainter m_overlay;
};

} // namespace qv
