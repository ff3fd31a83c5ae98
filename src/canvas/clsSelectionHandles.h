#pragma once
// clsSelectionHandles: the eight selection handles of a page canvas (picHandle), the
// small boxes around the current control in design mode by which it is sized. They
// are numbered clockwise from the top-left corner, each with the resize cursor of
// its direction, black on an unlocked page and white on a locked one, and kept
// above every live control of the surface.
//
// The other controls of a multiple selection get hollow boxes at the same places,
// drawn by one overlay over the surface that takes no mouse input: only the
// primary (current) control is sized by its handles, and a thousand chosen
// controls cost one widget, not eight thousand.
//
// Ownership: the boxes and the overlay are children of the canvas surface (the
// surface's Qt parent chain deletes them); this object only places, colours,
// shows and finds them. Box 0 exists from construction, boxes 1-7 from Create().
#include "canvas/clsCanvasZoom.h"
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace qv {

class clsSelectionHandles {
public:
    // Object name of every box; the canvas tells surface, handles and live
    // controls apart by it.
    static const char* const kName;

    // Creates box 0 (hidden) on the surface, in the system's window-text colour.
    explicit clsSelectionHandles(QWidget* surface);

    // Creates boxes 1-7, gives all eight their 8 x 8 pixels and cursor and raises
    // them (DragInit).
    void Create();
    // The canvas's scale: the rectangles given are twips of the page at it; the
    // boxes keep their size in pixels.
    void SetZoom(const clsCanvasZoom& zoom) { m_cZoom = zoom; }
    // Colour number of all boxes.
    void SetColor(qint32 lColor);
    qint32 Color() const { return m_lColor; }
    // Places the boxes around a control at rcTwips (left, top, width, height in
    // twips of the surface), each centred 2.5 pixels outside its corner or edge
    // middle.
    void Place(const QRect& rcTwips);
    // The hollow boxes around the other chosen controls (rectangles in twips of
    // the surface); an empty list leaves none.
    void PlaceOthers(const QList<QRect>& rcTwips);
    // The rectangles of those boxes in surface pixels (for tests and the overlay).
    QList<QRect> OtherBoxes() const;
    // Shows or hides all boxes, and raises them above the controls.
    void SetVisible(bool bVisible);
    void Raise();
    bool IsVisible() const;
    // Box 0-7, or null (1-7 before Create).
    QWidget* Box(int i) const;
    // The number of a box, -1 for any other widget.
    int IndexOf(const QObject* w) const;

private:
    QWidget* m_surface;
    QList<QPointer<QWidget>> m_boxes;
    QPointer<QWidget> m_others; // the overlay of hollow boxes
    QList<QRect> m_otherBoxes;   // surface pixels
    qint32 m_lColor = static_cast<qint32>(0x80000008);
    clsCanvasZoom m_cZoom;
};

} // namespace qv
