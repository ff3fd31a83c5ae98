/*
 * Stores a percentage and converts between twips and pixels with it. The static level list gives
 * the zoom steps. Conversions scale by Factor and then defer to modUnits, rounding twips through
 * Whole.
 */
#include "canvas/clsCanvasZoom.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <algorithm>
#include <limits>

namespace qv {

namespace {
// Rounds half to even and holds the result in int range; NaN fails the first test and gives the
// minimum.
int Whole(double v) {
    const double r = RoundHalfEven(v);
    if (!(r > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (r >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}
} // namespace

const QList<int>& clsCanvasZoom::Levels() {
    static const QList<int> levels{50, 67, 75, 100, 125, 150, 200, 300, 400};
    return levels;
}

int clsCanvasZoom::Clamped(int iPercent) { return qBound(kMinimum, iPercent, kMaximum); }

// The first level above the value: 110 gives 125, and anything at 400 or above gives 400.
int clsCanvasZoom::StepIn(int iPercent) {
    for (int level : Levels())
        if (level > iPercent) return level;
    return kMaximum;
}

// The last level below the value: 110 gives 100, and anything at 50 or below gives 50.
int clsCanvasZoom::StepOut(int iPercent) {
    const QList<int>& levels = Levels();
    for (auto it = levels.crbegin(); it != levels.crend(); ++it)
        if (*it < iPercent) return *it;
    return kMinimum;
}

bool clsCanvasZoom::SetPercent(int iPercent) {
    // Clamping first means SetPercent(1000) sets 400, and reports no change when 400 is already
    // set.
    const int p = Clamped(iPercent);
    if (p == m_iPercent) return false;
    m_iPercent = p;
    return true;
}

// At 100 % the factor is exactly 1, so these give modUnits' own results.
double clsCanvasZoom::TwipsPerPixelX() const { return qv::TwipsPerPixelX() / Factor(); }
// At 200 % the factor is 2, so each pixel covers half the twips it covers at 100 %.
double clsCanvasZoom::TwipsPerPixelY() const { return qv::TwipsPerPixelY() / Factor(); }
int clsCanvasZoom::ToPixelsX(double twips) const { return TwipsToPixelsX(twips * Factor()); }
int clsCanvasZoom::ToPixelsY(double twips) const { return TwipsToPixelsY(twips * Factor()); }
int clsCanvasZoom::ToTwipsX(double pixels) const { return Whole(pixels * TwipsPerPixelX()); }
int clsCanvasZoom::ToTwipsY(double pixels) const { return Whole(pixels * TwipsPerPixelY()); }

QRect clsCanvasZoom::ToPixels(const QRect& rc) const {
    // Right and bottom are summed in double so large rectangles do not overflow int before
    // conversion.
    const double r = double(rc.x()) + rc.width(), b = double(rc.y()) + rc.height();
    return QRect(QPoint(ToPixelsX(rc.x()), ToPixelsY(rc.y())), QPoint(ToPixelsX(r), ToPixelsY(b)));
}

} // namespace qv
