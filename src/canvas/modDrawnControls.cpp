/*
 * Implements the shared helpers of the drawn live controls: value checks that throw
 * clsError::InvalidProperty for out-of-range numbers, the leading-number reader, the mapping of
 * border styles to pen styles, a fast sunken or raised frame, the mouse and shift codes, and the
 * size in twips. Every function is free and keeps no state, so any paint or property path can call
 * them in any order.
 */
#include "canvas/modDrawnControls.h"
#include "canvas/clsLiveControlBase.h"
#include "platform/clsError.h"
#include "platform/modColor.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QPainter>
#include <QPalette>
#include <QWidget>
#include <cmath>
#include <qdrawutil.h>

namespace qv {

// Numbers that IsSystemColor accepts pass before the range test. As a qint32, a number with the
// top bit set is negative, and the range test would refuse it.
qint32 CheckedColorNumber(const QVariant& value) {
    const qint32 number = CLng(value);
    if (IsSystemColor(number)) return number;
    if (number < 0 || number > 0xFFFFFF) throw clsError::InvalidProperty();
    return number;
}

qint32 CheckedLongInRange(const QVariant& value, qint32 lo, qint32 hi) {
    const qint32 n = CLng(value);
    if (n < lo || n > hi) throw clsError::InvalidProperty();
    return n;
}

double LeadingNumber(const QString& text) {
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n')) ++i;
    // &H / &O: as many digits of the base as follow, kept to 32 bits like a Long.
    if (i + 1 < n && text[i] == u'&') {
        const QChar kind = text[i + 1].toUpper();
        // Any character after & other than H or O gives base 0, and the whole text then reads as
        // 0.
        const int base = kind == u'H' ? 16 : kind == u'O' ? 8 : 0;
        if (base) {
            int j = i + 2;
            quint64 v = 0;
            int digits = 0;
            while (j < n) {
                const char16_t c = text[j].toUpper().unicode();
                int d = -1;
                if (c >= u'0' && c <= u'9') d = c - u'0';
                else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
                if (d < 0 || d >= base) break;
                v = v * base + d;
                // Masking after each digit keeps the value in 32 bits, and the casts at the end
                // read those bits as signed. &HFF is 255, &HFFFFFFFF is -1, and a ninth F still
                // gives -1.
                if (v > 0xFFFFFFFFull) v &= 0xFFFFFFFFull;
                ++digits;
                ++j;
            }
            if (!digits) return 0;
            return static_cast<double>(static_cast<qint32>(static_cast<quint32>(v)));
        }
        return 0;
    }
    int j = i;
    if (j < n && (text[j] == u'+' || text[j] == u'-')) ++j;
    const int digitsStart = j;
    while (j < n && text[j].isDigit() && text[j].unicode() < 128) ++j;
    // Only ASCII digits count. A lone sign or a lone point leaves no mantissa digits, and the text
    // reads as 0.
    int mantissaDigits = j - digitsStart;
    if (j < n && text[j] == u'.') {
        ++j;
        const int fracStart = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) ++j;
        mantissaDigits += j - fracStart;
    }
    if (!mantissaDigits) return 0;
    int end = j;
    // D is an exponent letter like E. An exponent without digits is left out, so "2e" reads as 2,
    // and "1d2" reads as 100 after the replacement below.
    if (j < n && (text[j] == u'e' || text[j] == u'E' || text[j] == u'd' || text[j] == u'D')) {
        int k = j + 1;
        if (k < n && (text[k] == u'+' || text[k] == u'-')) ++k;
        const int expStart = k;
        while (k < n && text[k].isDigit() && text[k].unicode() < 128) ++k;
        if (k > expStart) end = k;
    }
    QString number = text.mid(i, end - i);
    number.replace(u'd', u'e').replace(u'D', u'e');
    bool ok = false;
    const double d = number.toDouble(&ok);
    // A text the conversion still refuses, or an overflow such as "1e999", gives 0. For example, "
    // -1.5e3x" gives -1500.
    return ok && std::isfinite(d) ? d : 0;
}

// BS_SOLID, BS_INSIDESOLID and any other number all draw a solid line.
Qt::PenStyle PenStyleOfBorderStyle(int borderStyle) {
    switch (borderStyle) {
    case BS_TRANSPARENT: return Qt::NoPen;
    case BS_DASH: return Qt::DashLine;
    case BS_DOT: return Qt::DotLine;
    case BS_DASHDOT: return Qt::DashDotLine;
    case BS_DASHDOTDOT: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

void DrawWinPanel(QPainter& p, const QRect& r, const QPalette& pal, bool sunken) {
    const QTransform& t = p.worldTransform();
    // The filled rectangles below assume whole-pixel device coordinates. Rotation or scaling, a
    // fractional translation, a missing device, a device pixel ratio other than 1, or a height of
    // exactly 2 all go to qDrawWinPanel instead.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()) ||
        !p.device() || p.device()->devicePixelRatio() != 1.0 || r.height() == 2) {
        qDrawWinPanel(&p, r, pal, sunken);
        return;
    }
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    if (w < 2 || h < 2) return;
    // Outer ring: top and left in one colour, bottom and right (each to the far
    // corner) in the other; the inner ring the same one pixel further in, drawn
    // only where there is room for it.
    const QColor outerTopLeft = sunken ? pal.dark().color() : pal.light().color();
    const QColor outerBottomRight = sunken ? pal.light().color() : pal.shadow().color();
    const QColor innerTopLeft = sunken ? pal.shadow().color() : pal.midlight().color();
    const QColor innerBottomRight = sunken ? pal.midlight().color() : pal.dark().color();
    // (What the toolkit draws into a rectangle two pixels high differs from the
    // rest; no frame of that size is worth a special case, so it draws it.)
    p.fillRect(x, y, w - 1, 1, outerTopLeft);
    p.fillRect(x, y + 1, 1, h - 2, outerTopLeft);
    // For a 10 by 10 rectangle at the origin, the top row covers x 0..8 and the left column y
    // 1..8. The bottom row covers all of x 0..9 at y 9, and the right column y 0..8 at x 9, so
    // each edge pixel is filled once.
    p.fillRect(x, y + h - 1, w, 1, outerBottomRight);
    p.fillRect(x + w - 1, y, 1, h - 1, outerBottomRight);
    // The inner ring is drawn only when it still leaves at least one pixel inside it.
    if (w > 4 && h > 4) {
        p.fillRect(x + 1, y + 1, w - 3, 1, innerTopLeft);
        p.fillRect(x + 1, y + 2, 1, h - 4, innerTopLeft);
        p.fillRect(x + 1, y + h - 2, w - 2, 1, innerBottomRight);
        p.fillRect(x + w - 2, y + 1, 1, h - 3, innerBottomRight);
    }
}

qint16 MouseButtonCode(Qt::MouseButtons buttons) {
    qint16 code = 0;
    // Each button adds its own bit, so left and right held together give 3.
    if (buttons & Qt::LeftButton) code |= 1;
    if (buttons & Qt::RightButton) code |= 2;
    if (buttons & Qt::MiddleButton) code |= 4;
    return code;
}

qint16 ShiftStateCode(Qt::KeyboardModifiers modifiers) {
    qint16 code = 0;
    // Shift with Ctrl gives 3. Other modifiers add nothing.
    if (modifiers & Qt::ShiftModifier) code |= 1;
    if (modifiers & Qt::ControlModifier) code |= 2;
    if (modifiers & Qt::AltModifier) code |= 4;
    return code;
}

QSizeF TwipsSizeOf(const clsLiveControlBase& control, const QWidget& widget) {
    const QRect t = control.TwipsRect();
    const clsCanvasZoom& z = control.Zoom();
    // The stored twips win while they still map to the widget's pixels, so no rounding creeps in.
    // For example, at 15 twips a pixel, 1500 twips is 100 pixels; a widget resized to 120 pixels
    // reports 1800 instead.
    const double w = z.ToPixelsX(t.width()) == widget.width() ? t.width() : widget.width() * z.TwipsPerPixelX();
    const double h = z.ToPixelsY(t.height()) == widget.height() ? t.height() : widget.height() * z.TwipsPerPixelY();
    return {w, h};
}

} // namespace qv
