#pragma once
// modGlobals: the process-wide state of the panel that more than one part of the
// program reads or changes. Owned here; meant for the user-interface thread.
//
//   g_lTimeInterval   period of the run timer in milliseconds (50-500; 100 after
//                     the main window starts)
//   g_bDragFullWindows the desktop's full-window-drag setting as it was when the
//                     main window started (restored when it unloads)
// (The modified flag belongs to the design history: design/clsDesignHistory.h.)
#include "design/clsDesignHistory.h"
#include <QtGlobal>

namespace qv {

extern qint32 g_lTimeInterval;
extern bool g_bDragFullWindows;

} // namespace qv
