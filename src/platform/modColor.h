#pragma once
// modColor: colour numbers of panel files <-> screen colours.
// Below &H80000000 a number is red in the lowest byte, green next, blue third;
// &H800000nn names system colour nn, which is drawn with the desktop palette so
// panels follow the user's theme. Nothing here changes a stored number.
#include <QColor>
#include <QPalette>

namespace qv {

// Well-known system colour indices used by the system's defaults.
enum SystemColorIndex : int {
    SYS_SCROLLBAR = 0, SYS_BACKGROUND = 1, SYS_ACTIVECAPTION = 2, SYS_INACTIVECAPTION = 3,
    SYS_MENU = 4, SYS_WINDOW = 5, SYS_WINDOWFRAME = 6, SYS_MENUTEXT = 7, SYS_WINDOWTEXT = 8,
    SYS_CAPTIONTEXT = 9, SYS_ACTIVEBORDER = 10, SYS_INACTIVEBORDER = 11, SYS_APPWORKSPACE = 12,
    SYS_HIGHLIGHT = 13, SYS_HIGHLIGHTTEXT = 14, SYS_BTNFACE = 15, SYS_BTNSHADOW = 16,
    SYS_GRAYTEXT = 17, SYS_BTNTEXT = 18, SYS_INACTIVECAPTIONTEXT = 19, SYS_BTNHIGHLIGHT = 20,
    SYS_3DDKSHADOW = 21, SYS_3DLIGHT = 22, SYS_INFOTEXT = 23, SYS_INFOBK = 24
};

bool IsSystemColor(qint32 number);
// The colour a number stands for; system colours come from `palette` (the
// application palette when none is given). An unknown system index gives black.
QColor ColorFromNumber(qint32 number, const QPalette* palette = nullptr);
// The number of an explicit colour (red in the lowest byte).
qint32 NumberFromColor(const QColor& color);

} // namespace qv
