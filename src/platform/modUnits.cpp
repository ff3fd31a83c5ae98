#include "platform/modUnits.h"
#include <QGuiApplication>
#include <QScreen>
#include "platform/modVariant.h"
#include <cmath>
#include <limits>

namespace qv {
namespace {
double Dpi(bool x) {
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = app->primaryScreen()) {
            const double dpi = x ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY();
            if (dpi > 0) return dpi;
        }
    }
    return 96.0;
}
// Whole numbers round half to even like every other conversion of the system;
// values past the range of an int saturate.
int ToWhole(double d) {
    const double r = RoundHalfEven(d);
    if (!(r > std::numeric_limits<int>::min())) return std::isnan(r) ? 0 : std::numeric_limits<int>::min();
    if (r >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(r);
}
} // namespace

double TwipsPerPixelX() { return 1440.0 / Dpi(true); }
double TwipsPerPixelY() { return 1440.0 / Dpi(false); }
int TwipsToPixelsX(double twips) { return ToWhole(twips / TwipsPerPixelX()); }
int TwipsToPixelsY(double twips) { return ToWhole(twips / TwipsPerPixelY()); }
int PixelsToTwipsX(double pixels) { return ToWhole(pixels * TwipsPerPixelX()); }
int PixelsToTwipsY(double pixels) { return ToWhole(pixels * TwipsPerPixelY()); }
} // namespace qv
