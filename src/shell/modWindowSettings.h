#pragma once
// modWindowSettings: the window's sizes in the user's settings file (section
// "FormSize": RunWidth, RunHeight, Width, Height, outer sizes in twips). Only the
// reading and writing of the file live here; the window decides what a size
// does to it.
//
// Reading stops at the first value that is no number: the values before it are
// given, that one and the rest are absent, and the result says false. Writing
// replaces the whole file at once (clsProfile's update), so a full disk or a
// kill leaves the old settings. Neither throws. User-interface thread only.
#include <QtGlobal>
#include <optional>

namespace qv {

struct WindowSizes {
    std::optional<qint32> lRunWidth;
    std::optional<qint32> lRunHeight;
    std::optional<qint32> lEditWidth;
    std::optional<qint32> lEditHeight;
};

// An absent RunWidth/RunHeight reads as 12000/7400; an absent or empty
// Width/Height as no value.
bool ReadWindowSizes(WindowSizes& sizes);
bool WriteWindowSizes(qint32 lRunWidth, qint32 lRunHeight, qint32 lEditWidth, qint32 lEditHeight);

} // namespace qv
