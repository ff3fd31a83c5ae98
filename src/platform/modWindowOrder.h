#pragma once
// modWindowOrder: reading and changing the stacking order of the windows (widgets) on
// a page canvas, through one process-wide list of window handles. The z-order
// dialog and the panel file use it to list the controls from the top-most down and
// to put them back in a given order.
//
// Qt keeps siblings in stacking order from the bottom up (raise() moves a widget to
// the end of its parent's children); the list here is the other way round, top-most
// first, as a window manager enumerates them.
#include <QList>
#include <QtGlobal>

namespace qv {

// Window handles (modWindows.h HwndOf), filled by GetChildWindows and read by
// ApplyWindowOrder.
extern QList<qint32> g_colWindowList;

// Empties the list and appends every descendant of the window hwnd, depth first,
// among siblings the top-most first. Windows of their own (dialogs, pop-ups) are
// not descendants. Nothing is appended for a handle that is no window.
void GetChildWindows(qint32 hwnd);
// For each handle in list order, moves that window to the bottom of its siblings
// without moving or sizing it; stops at the first handle that is no window. The
// first handle thus ends above all the others of the list, all of them below the
// siblings that are not in it. False when it stopped early.
bool ApplyWindowOrder();
void ClearWindowList();

} // namespace qv
