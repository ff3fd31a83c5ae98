#pragma once
// clsSmartGuides: the alignment guides of a design drag. While a control is moved
// or sized, each of its moving edges and centres is compared with the edges and
// centres of the page's other controls; the nearest one within a few pixels
// (kSnapPixels, measured on the screen) pulls the drag onto it, and a line along
// the common edge or centre, spanning the controls that share it, is drawn over
// the surface until the drag ends.
//
// All arithmetic is in twips of the page (the document's units), so an aligned
// control lands exactly on the other's edge whatever the pixels. Each axis is
// decided on its own: an axis pulled by a guide takes the guide's value, the
// other axis is left to the grid (the gesture snaps it as before).
//
// Ownership: owned by the canvas's design gestures. The overlay that draws the
// lines is a child of the surface (the surface's Qt parent chain deletes it),
// takes no mouse input and is hidden between drags. User-interface thread only.
#include <QLine>
#include <QList>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

namespace qv {

class clsSmartGuides {
public:
    // How near, in screen pixels, an edge or centre must come to be pulled.
    static constexpr int kSnapPixels = 5;

    // fnToPixels turns a twips rectangle of the page into surface pixels (the
    // canvas's conversion, which knows its scale).
    clsSmartGuides(QWidget* surface, std::function<QRect(const QRect&)> fnToPixels);
    ~clsSmartGuides();
    clsSmartGuides(const clsSmartGuides&) = delete;
    clsSmartGuides& operator=(const clsSmartGuides&) = delete;

    // A drag starts: the twips rectangles of the controls that stay put, and
    // the tolerance in twips on each axis.
    void Begin(const QList<QRect>& others, int tolX, int tolY);
    // The moved rectangle (twips) pulled onto the nearest alignment on each axis;
    // the lines of the alignments found are shown. Which axes were pulled come
    // back in bX, bY.
    QRect Move(const QRect& rc, bool* bX = nullptr, bool* bY = nullptr);
    // The same for a rectangle being sized: only the edges named move, and only
    // they are pulled (an edge onto another control's edge or centre). The edges
    // pulled come back in pulled (left, top, right, bottom).
    struct Edges {
        bool left = false, top = false, right = false, bottom = false;
    };
    QRect Size(const QRect& rc, Edges moving, Edges* pulled = nullptr);
    // The drag ended or was taken back: no lines, nothing kept.
    void End();

    // The lines shown now, in twips of the page (for tests and the overlay).
    const QList<QLine>& Lines() const { return m_lines; }
    bool Shown() const;

private:
    struct Match {
        int from = 0;  // the moving value
        int to = 0;    // the value it goes to
    };
    std::optional<Match> Nearest(const QList<int>& moving, bool bVertical) const;
    void AddLine(int value, bool bVertical, const QRect& rc);
    void Show();

    QPointer<QWidget> m_surface;
    std::function<QRect(const QRect&)> m_fnToPixels;
    QWidget* m_overlay = nullptr; // owned by the surface
    QList<QRect> m_others;
    int m_tolX = 0;
    int m_tolY = 0;
    QList<QLine> m_lines;
};

} // namespace qv
