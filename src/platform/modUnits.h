#pragma once
// modUnits: the one place that knows the screen's twips per pixel
// (1440 / the logical DPI of each axis; 15 on a 96-DPI or offscreen screen).
// Everything that converts between twips and pixels goes through here. Results are
// whole numbers rounded half to even (saturating at the ends of the int range).
namespace qv {
double TwipsPerPixelX();
double TwipsPerPixelY();
int TwipsToPixelsX(double twips);
int TwipsToPixelsY(double twips);
int PixelsToTwipsX(double pixels);
int PixelsToTwipsY(double pixels);
} // namespace qv
