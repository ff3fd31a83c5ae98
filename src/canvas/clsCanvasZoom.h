#pragma once
// clsCanvasZoom: the scale at which a page canvas shows its page in design mode,
// and the conversions between twips of the page and pixels of the screen at that
// scale. The page keeps its twips whatever the scale: the grid, snapping and the
// stored rectangles stay in twips, only what is drawn grows or shrinks. A scale is
// one of a fixed set of levels from 50 % to 400 %; run mode always shows 100 %.
//
// At 100 % every conversion gives exactly what modUnits gives, so a page at its
// own size looks and measures as it did before it could be scaled.
//
// A plain value, copied freely; owned by its uctlPage. User-interface thread.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

namespace qv {

class clsCanvasZoom {
public:
    // The levels in per cent, ascending: 50 ... 400, 100 among them.
    static const QList<int>& Levels();
    static constexpr int kMinimum = 50;
    static constexpr int kMaximum = 400;
    static constexpr int kActual = 100;
    // The level next above or below a per-cent value (held at the ends).
    static int StepIn(int iPercent);
    static int StepOut(int iPercent);
    // A per-cent value held between the ends; a value between two levels is kept.
    static int Clamped(int iPercent);

    int Percent() const { return m_iPercent; }
    // Sets the scale (held between 50 and 400); whether it changed.
    bool SetPercent(int iPercent);
    double Factor() const { return m_iPercent / 100.0; }
    bool IsActual() const { return m_iPercent == kActual; }

    // Twips of the page per pixel of the screen at this scale.
    double TwipsPerPixelX() const;
    double TwipsPerPixelY() const;
    // Twips of the page (a position or a length) as whole pixels at this scale.
    int ToPixelsX(double twips) const;
    int ToPixelsY(double twips) const;
    // Pixels at this scale as whole twips of the page.
    int ToTwipsX(double pixels) const;
    int ToTwipsY(double pixels) const;
    // A rectangle in twips as pixels: each edge converted on its own, so
    // neighbouring rectangles keep touching.
    QRect ToPixels(const QRect& rcTwips) const;
    // A point of the surface (pixels) in twips of the page.
    QPoint ToTwips(const QPoint& ptPixels) const { return {ToTwipsX(ptPixels.x()), ToTwipsY(ptPixels.y())}; }

private:
    int m_iPercent = kActual;
};

} // namespace qv
