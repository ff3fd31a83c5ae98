#pragma once
// modWindows: window handles and window messages for widgets.
//
// Handles. Code that keeps "a window" as a number (lists of subclassed controls,
// stacking order, automation clients) gets an opaque positive id per widget from
// HwndOf. The id is given on first request, stays the same for the widget's life,
// dies with the widget and is not given again (ids count up, and wrap only after
// 2^31 of them); WidgetFromHwnd answers null for it from then on. Handles and
// messages are for the user-interface thread only.
//
// Messages. The window interception of clsSubClass and clsMessageHook sees every
// event of an intercepted widget as a message (uMsg, wParam, lParam). The events the
// canvas and the main window work with have their own numbers below; every other
// event arrives as QVMSG_QEVENT + its QEvent::Type with both parameters 0, and the
// QEvent itself is always passed along with the message.
//
// Points travel in one Long: x in the low 16 bits and y in the high 16 bits, each a
// signed 16-bit number of pixels in the widget's own coordinates (PackPoint /
// PointX / PointY; values beyond the 16-bit range are clamped).
//
//   message                 wParam                               lParam
//   QVMSG_PAINT             0                                    0 (region in the QPaintEvent)
//   QVMSG_RESIZE            0                                    new size (width, height)
//   QVMSG_MOVE              0                                    new position in the parent
//   QVMSG_SHOW, _HIDE       0                                    0
//   QVMSG_SETFOCUS,         Qt::FocusReason                      0
//     QVMSG_KILLFOCUS
//   QVMSG_CLOSE             0                                    0
//   QVMSG_ENABLE            1 enabled now, 0 disabled            0
//   QVMSG_ACTIVATE          1 window became active, 0 inactive   0
//   QVMSG_CONTEXTMENU       0 mouse, 1 keyboard, 2 other         position
//   QVMSG_KEYDOWN, _KEYUP   Qt::Key code                         QVMK_SHIFT/CONTROL/ALT/META
//                                                                | QVKF_REPEAT
//   QVMSG_MOUSEMOVE,        QVMK_ flags: buttons held after the  position
//     QVMSG_[LRM]BUTTON-    event and modifier keys
//     DOWN/UP/DBLCLK
//   QVMSG_MOUSEWHEEL        low 16 bits QVMK_ flags, high 16     position
//                           bits the vertical angle delta (signed)
//   QVMSG_MOUSEENTER        0                                    position
//   QVMSG_MOUSELEAVE        0                                    0
//
// A handler that changes uMsg, wParam or lParam without cancelling makes the widget
// receive an event rebuilt from the changed values (another message number gives
// an event of that kind). A paint, or a QVMSG_QEVENT of an event type that carries
// data, cannot be made from numbers: such a change is ignored, with a line on the
// debug channel, and the original event goes on.
#include <QtGlobal>
#include <functional>

class QEvent;
class QWidget;

namespace qv {

// ---- handles ----
qint32 HwndOf(QWidget* widget);      // 0 for null
QWidget* WidgetFromHwnd(qint32 hwnd); // null when there is no such widget (any more)
bool IsWindow(qint32 hwnd);

// ---- message numbers ----
enum : qint32 {
    QVMSG_PAINT = 0x0001,
    QVMSG_RESIZE = 0x0002,
    QVMSG_MOVE = 0x0003,
    QVMSG_SHOW = 0x0004,
    QVMSG_HIDE = 0x0005,
    QVMSG_SETFOCUS = 0x0006,
    QVMSG_KILLFOCUS = 0x0007,
    QVMSG_CLOSE = 0x0008,
    QVMSG_ENABLE = 0x0009,
    QVMSG_ACTIVATE = 0x000A,
    QVMSG_CONTEXTMENU = 0x000B,

    QVMSG_KEYDOWN = 0x0010,
    QVMSG_KEYUP = 0x0011,

    QVMSG_MOUSEMOVE = 0x0020,
    QVMSG_LBUTTONDOWN = 0x0021,
    QVMSG_LBUTTONUP = 0x0022,
    QVMSG_LBUTTONDBLCLK = 0x0023,
    QVMSG_RBUTTONDOWN = 0x0024,
    QVMSG_RBUTTONUP = 0x0025,
    QVMSG_RBUTTONDBLCLK = 0x0026,
    QVMSG_MBUTTONDOWN = 0x0027,
    QVMSG_MBUTTONUP = 0x0028,
    QVMSG_MBUTTONDBLCLK = 0x0029,
    QVMSG_MOUSEWHEEL = 0x002A,
    QVMSG_MOUSEENTER = 0x002B,
    QVMSG_MOUSELEAVE = 0x002C,

    // Any other event: QVMSG_QEVENT + QEvent::Type.
    QVMSG_QEVENT = 0x10000
};

// wParam/lParam flags of mouse and key messages.
enum : qint32 {
    QVMK_LBUTTON = 0x0001,
    QVMK_RBUTTON = 0x0002,
    QVMK_MBUTTON = 0x0004,
    QVMK_SHIFT = 0x0008,
    QVMK_CONTROL = 0x0010,
    QVMK_ALT = 0x0020,
    QVMK_META = 0x0040,
    QVKF_REPEAT = 0x0100 // key messages: the key is repeating
};

qint32 PackPoint(int x, int y);
qint16 PointX(qint32 lParam);
qint16 PointY(qint32 lParam);

// The message an event is seen as (what an intercepted widget's handlers get).
void EventToMessage(QEvent* event, QWidget* widget, qint32& uMsg, qint32& wParam, qint32& lParam);

// Sends a message to the widget now, through its interception: the result is the
// handler's lResult when one cancels it, otherwise 1 when the widget accepted the
// event and 0 when not. A paint message repaints at once and gives 0. 0 as well
// when the handle is no window or the message cannot be made into an event.
qint32 SendWindowMessage(qint32 hwnd, qint32 uMsg, qint32 wParam, qint32 lParam);
// Queues the message for the widget (a paint message schedules a repaint); false
// when the handle is no window or the message cannot be made into an event.
bool PostWindowMessage(qint32 hwnd, qint32 uMsg, qint32 wParam, qint32 lParam);

// Brings a top-level window above the others where the window system stacks
// windows; on platforms without stacking (offscreen, minimal) nothing is done,
// where Qt would only warn that it cannot.
void RaiseWindow(QWidget* window);

// ---- the interception chain, for clsSubClass and clsMessageHook ----
namespace detail {
using InterceptFn = std::function<void(qint32 hwnd, qint32& uMsg, qint32& wParam, qint32& lParam,
                                       qint32& lResult, bool& Cancel, QEvent* event)>;
// Puts owner's handler in front of the widget's handling (after any handler
// attached earlier). False when owner is attached to the widget already.
// bPaints False: the handler is not called for paint messages (QVMSG_PAINT),
// which go on past it as past a handler that lets them pass; a widget none of
// whose handlers takes paints paints without going through the chain at all.
bool AttachInterceptor(QWidget* widget, const void* owner, InterceptFn fn, bool bPaints = true);
// Changes bPaints of owner's handler on the widget; false when it has none.
bool SetInterceptorPaints(QWidget* widget, const void* owner, bool bPaints);
// True when owner was attached to the widget.
bool DetachInterceptor(QWidget* widget, const void* owner);
// Passes a message to what comes after owner on the widget: the handlers attached
// before it, then the widget's own handling. While the widget's event is being
// dispatched that event (with these values) is passed, otherwise one made from
// the message. Result as for SendWindowMessage.
qint32 CallNextInterceptors(QWidget* widget, const void* owner, qint32 uMsg, qint32 wParam, qint32 lParam);
} // namespace detail

} // namespace qv
