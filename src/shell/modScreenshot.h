#pragma once
// modScreenshot: pictures of a window as the user would see it. Parts of a window
// lay themselves out later than they are changed (a chart places its title, axes
// and legend in a layout pass of the event loop); a picture taken before those
// passes misses them, so every pending pass is run first. Owns nothing.
#include <QPixmap>
#include <QString>

class QWidget;

namespace qv {

// Runs the pending event-loop work of the window (posted events, deferred layouts
// and rebuilds) until nothing is left or a few rounds have passed.
void SettleWindow(QWidget& window);
// The window as drawn after SettleWindow.
QPixmap GrabSettled(QWidget& window);
// GrabSettled written as PNG; False with a reason in error when it cannot be written.
bool WriteScreenshot(QWidget& window, const QString& path, QString* error = nullptr);

} // namespace qv
