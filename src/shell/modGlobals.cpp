#include "shell/modGlobals.h"

namespace qv {

qint32 g_lTimeInterval = 100;
// Qt desktops always drag whole windows; there is nothing else to remember.
bool g_bDragFullWindows = true;

} // namespace qv
