#pragma once
// modDrawnControls: what the five drawn live controls (label, shape, line, image,
// option button) share: checking the values they are given, the leading-number
// reading of texts, the border pen styles and frame, the mouse codes they report, and their
// size in twips. Free functions only; nothing here owns anything.
#include <QPen>
#include <QSizeF>
#include <QVariant>

class QWidget;
class QMouseEvent;
class QPainter;
class QPalette;
class QRect;

namespace qv {

class clsLiveControlBase;

// A colour number the controls accept: an explicit colour 0..&HFFFFFF or a system
// colour &H800000nn. Anything else throws clsError 380; a value that is no number
// throws clsError 13.
qint32 CheckedColorNumber(const QVariant& value);

// A whole number within [lo, hi]; clsError 380 outside, 13 when no number.
qint32 CheckedLongInRange(const QVariant& value, qint32 lo, qint32 hi);

// The number at the start of a text (blanks skipped, optional sign, digits with
// optional fraction and exponent, or &H/&O forms); 0 when the text starts with
// no number. "12abc" is 12, "abc" and "" are 0.
double LeadingNumber(const QString& text);

// Border styles of shapes and lines: 0 transparent, 1 solid, 2 dash, 3 dot,
// 4 dash-dot, 5 dash-dot-dot, 6 inside solid.
enum DrawnBorderStyle : int {
    BS_TRANSPARENT = 0, BS_SOLID = 1, BS_DASH = 2, BS_DOT = 3, BS_DASHDOT = 4, BS_DASHDOTDOT = 5,
    BS_INSIDESOLID = 6
};
Qt::PenStyle PenStyleOfBorderStyle(int borderStyle);

// The three-dimensional frame of a control, sunken or raised, pixel for pixel as
// the toolkit's qDrawWinPanel draws it (two pixels wide: dark and light outside,
// shadow and midlight inside when sunken), from eight filled rectangles instead
// of four polylines: a page of thousands of framed labels draws it at every
// paint. On a scaled painter or a high-density device it leaves the drawing to
// qDrawWinPanel. Nothing is drawn into a rectangle narrower or lower than 2.
void DrawWinPanel(QPainter& painter, const QRect& rect, const QPalette& palette, bool sunken);

// Mouse codes as the drawn controls report them: buttons 1 left, 2 right,
// 4 middle; shift state 1 Shift, 2 Ctrl, 4 Alt.
qint16 MouseButtonCode(Qt::MouseButtons buttons);
qint16 ShiftStateCode(Qt::KeyboardModifiers modifiers);

// The control's size in twips: the exact twips last set through the base while
// the widget still has the pixel size they give, otherwise the widget's pixel
// size converted (someone resized the widget directly).
QSizeF TwipsSizeOf(const clsLiveControlBase& control, const QWidget& widget);

} // namespace qv
