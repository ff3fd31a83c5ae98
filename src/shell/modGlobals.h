#pragma once
// modGlobals: the process-wide state of the panel that more than one part of the
// program reads or changes. Owned here; meant for the user-interface thread.
//
//   g_bModified       the panel was changed since it was last opened or saved
//                     (design edits set it; start-up, a successful open and the
//                     automation save clear it; run mode never touches it)
//   g_lTimeInterval   period of the run timer in milliseconds (50-500; 100 after
//                     the main window starts)
//   g_bDragFullWindows the desktop's full-window-drag setting as it was when the
//                     main window started (restored when it unloads)
#include <QtGlobal>

namespace qv {

extern bool g_bModified;
extern qint32 g_lTimeInterval;
extern bool g_bDragFullWindows;

} // namespace qv
