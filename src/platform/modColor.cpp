/*
 * Converts the colour numbers stored in panel files to QColor and back. IsSystemColor picks out
 * numbers whose top three bytes are 80 00 00, and ColorFromNumber sends those through SystemColor,
 * which maps the low byte to a role of the given palette or the application's. Any other number is
 * split into its red, green and blue bytes. NumberFromColor is the inverse for explicit colours
 * only.
 */
#include "platform/modColor.h"
#include <QGuiApplication>

namespace qv {

// Example: &H80000005 masked with &HFFFFFF00 is &H80000000, so it is a system colour; &H80000105
// masks to &H80000100 and is not, and no positive number ever is.
bool IsSystemColor(qint32 number) {
    return (static_cast<quint32>(number) & 0xFFFFFF00u) == 0x80000000u;
}

namespace {
// A colour a share t of the way from a to b.
QColor Mix(const QColor& a, const QColor& b, double t) {
    // Each channel moves linearly: a window channel of 1.0 and a text channel of 0.0 at t = 0.35
    // give 1.0 + (0.0 - 1.0) * 0.35 = 0.65.
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QColor SystemColor(int index, const QPalette& p) {
    switch (index) {
    case SYS_SCROLLBAR: return p.color(QPalette::Button);
    case SYS_BACKGROUND: return p.color(QPalette::Dark);
    case SYS_ACTIVECAPTION: return p.color(QPalette::Active, QPalette::Highlight);
    case SYS_INACTIVECAPTION: return p.color(QPalette::Inactive, QPalette::Highlight);
    case SYS_MENU: return p.color(QPalette::Window);
    case SYS_WINDOW: return p.color(QPalette::Base);
    case SYS_WINDOWFRAME: return p.color(QPalette::Shadow);
    case SYS_MENUTEXT: return p.color(QPalette::WindowText);
    case SYS_WINDOWTEXT: return p.color(QPalette::Text);
    case SYS_CAPTIONTEXT: return p.color(QPalette::Active, QPalette::HighlightedText);
    // Borders are lines drawn on the window background (the design grid is one):
    // the palette has no border colour and its window colour would draw nothing,
    // so they are taken part of the way towards the window text.
    case SYS_ACTIVEBORDER: return Mix(p.color(QPalette::Window), p.color(QPalette::WindowText), 0.35);
    case SYS_INACTIVEBORDER: return Mix(p.color(QPalette::Window), p.color(QPalette::WindowText), 0.25);
    case SYS_APPWORKSPACE: return p.color(QPalette::Mid);
    case SYS_HIGHLIGHT: return p.color(QPalette::Highlight);
    case SYS_HIGHLIGHTTEXT: return p.color(QPalette::HighlightedText);
    case SYS_BTNFACE: return p.color(QPalette::Button);
    case SYS_BTNSHADOW: return p.color(QPalette::Mid);
    case SYS_GRAYTEXT: return p.color(QPalette::Disabled, QPalette::Text);
    case SYS_BTNTEXT: return p.color(QPalette::ButtonText);
    case SYS_INACTIVECAPTIONTEXT: return p.color(QPalette::Inactive, QPalette::HighlightedText);
    case SYS_BTNHIGHLIGHT: return p.color(QPalette::Light);
    case SYS_3DDKSHADOW: return p.color(QPalette::Shadow);
    case SYS_3DLIGHT: return p.color(QPalette::Midlight);
    case SYS_INFOTEXT: return p.color(QPalette::ToolTipText);
    case SYS_INFOBK: return p.color(QPalette::ToolTipBase);
    case 26: return p.color(QPalette::Link);
    case 27:
    case 29: return p.color(QPalette::Highlight);
    case 28: return p.color(QPalette::Inactive, QPalette::Highlight);
    case 30: return p.color(QPalette::Window);
    default: return QColor(Qt::black);
    }
}
} // namespace

QColor ColorFromNumber(qint32 number, const QPalette* palette) {
    if (IsSystemColor(number)) {
        const QPalette p = palette ? *palette : QGuiApplication::palette();
        return SystemColor(number & 0xFF, p);
    }
    // The top byte is ignored here: &H00C08040 gives red 0x40, green 0x80 and blue 0xC0.
    const quint32 u = static_cast<quint32>(number);
    return QColor(u & 0xFF, (u >> 8) & 0xFF, (u >> 16) & 0xFF);
}

// Alpha is dropped and the top byte stays 0, so the result is never a system colour: red 255,
// green 128 and blue 0 give 0x0080FF = 33023.
qint32 NumberFromColor(const QColor& color) {
    return static_cast<qint32>(static_cast<quint32>(color.red()) | (static_cast<quint32>(color.green()) << 8) |
                               (static_cast<quint32>(color.blue()) << 16));
}

} // namespace qv
