/*
 * Maps widgets to positive integer handles and routes their Qt events through chains of
 * interceptors as message triples (uMsg, wParam, lParam). One shared event filter turns each event
 * of an intercepted widget into a triple and runs the handlers newest first. Depending on the
 * handlers, the filter swallows the event, lets it pass, or builds a new event from the changed
 * numbers and delivers it past itself through the bypass set. SendWindowMessage and
 * PostWindowMessage go the other way and build events from triples; a cancelling handler's result
 * reaches SendWindowMessage through the results table keyed by the event. CallNextInterceptors
 * lets a handler pass the message to the older handlers and then the widget, reusing the event
 * under dispatch that it finds on the frame stack.
 */
#include "platform/modWindows.h"
#include "platform/modDebug.h"
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QPointingDevice>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace qv {
namespace {

// ---------------------------------------------------------------- handles

struct HandleTable {
    // The QPointer reads as null for a destroyed widget, so a lookup gives null rather than a
    // dangling pointer.
    QHash<qint32, QPointer<QWidget>> byId;
    // Reverse map keyed by object address, so HwndOf gives a widget the same id every time while
    // it lives.
    QHash<const QObject*, qint32> byWidget;
    // Next id to try; it wraps from the largest qint32 back to 1, so 0 and negative ids are never
    // handed out.
    qint32 next = 1;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

// ---------------------------------------------------------------- chains

struct Entry {
    // Identifies the handler within its chain: AttachInterceptor refuses a second entry for the
    // same owner, and the detach, paint and call-next functions find the entry by it.
    const void* owner = nullptr;
    detail::InterceptFn fn;
    // Cleared when the entry is detached or its chain dropped; snapshots taken earlier still hold
    // the entry through the shared_ptr and skip it by this flag.
    bool alive = true;
    // While no entry of a chain has this set, paint events skip the chain entirely.
    bool paints = true; // raised for paint messages too
};
using EntryList = QList<std::shared_ptr<Entry>>;

// One per intercepted widget, keyed by the widget's address; it keeps the handle that handlers
// receive, so no lookup is needed per event.
struct Chain {
    qint32 hwnd = 0;
    EntryList entries; // oldest first; the newest handler sees a message first
    // Connection to the widget's destroyed signal, which is disconnected when the chain is
    // dropped.
    QMetaObject::Connection death;
};

QHash<const QObject*, Chain>& Chains() {
    static QHash<const QObject*, Chain> chains;
    return chains;
}

// Events this module delivers itself to a widget, past its interception.
QSet<QPair<const QEvent*, const QObject*>>& Bypass() {
    // Keyed by event and widget together, so the same event propagating to another intercepted
    // widget is still intercepted there.
    static QSet<QPair<const QEvent*, const QObject*>> set;
    return set;
}

// Results asked for by SendWindowMessage, by event.
QHash<const QEvent*, std::optional<qint32>>& Results() {
    static QHash<const QEvent*, std::optional<qint32>> results;
    return results;
}

void NoteResult(const QEvent* ev, qint32 result) {
    auto it = Results().find(ev);
    // Only events registered by SendWindowMessage get a result; for events that come from Qt
    // itself, the result is dropped.
    if (it != Results().end()) *it = result;
}

// The events being dispatched right now, innermost last (dispatch is re-entrant).
struct Frame {
    const QWidget* widget;
    QEvent* event;
};
QList<Frame>& Frames() {
    static QList<Frame> frames;
    return frames;
}
struct FrameScope {
    // Pushed around the handler run in ChainFilter and popped on scope exit, exceptions included,
    // so the stack stays balanced.
    FrameScope(const QWidget* w, QEvent* e) { Frames().append({w, e}); }
    ~FrameScope() { Frames().removeLast(); }
};
QEvent* CurrentEventOf(const QWidget* w) {
    const QList<Frame>& f = Frames();
    // Searches from the innermost frame, so a nested dispatch on the same widget wins over the
    // outer one.
    for (qsizetype i = f.size() - 1; i >= 0; --i)
        if (f[i].widget == w) return f[i].event;
    return nullptr;
}

// ---------------------------------------------------------------- messages

qint16 Clamp16(double v) {
    // NaN gives 0; other values round to the nearest whole number and are clamped to 16 bits, e.g.
    // 40000.4 gives 32767 and -3.5 gives -4.
    if (std::isnan(v)) return 0;
    return static_cast<qint16>(std::clamp(std::lround(v), -32768L, 32767L));
}

// ModifiersFrom below is the inverse, so the modifier bits survive a round trip through a message.
qint32 ModifierFlags(Qt::KeyboardModifiers m) {
    qint32 f = 0;
    if (m & Qt::ShiftModifier) f |= QVMK_SHIFT;
    if (m & Qt::ControlModifier) f |= QVMK_CONTROL;
    if (m & Qt::AltModifier) f |= QVMK_ALT;
    if (m & Qt::MetaModifier) f |= QVMK_META;
    return f;
}
qint32 ButtonFlags(Qt::MouseButtons b) {
    qint32 f = 0;
    if (b & Qt::LeftButton) f |= QVMK_LBUTTON;
    if (b & Qt::RightButton) f |= QVMK_RBUTTON;
    if (b & Qt::MiddleButton) f |= QVMK_MBUTTON;
    return f;
}
Qt::KeyboardModifiers ModifiersFrom(qint32 f) {
    Qt::KeyboardModifiers m;
    if (f & QVMK_SHIFT) m |= Qt::ShiftModifier;
    if (f & QVMK_CONTROL) m |= Qt::ControlModifier;
    if (f & QVMK_ALT) m |= Qt::AltModifier;
    if (f & QVMK_META) m |= Qt::MetaModifier;
    return m;
}
Qt::MouseButtons ButtonsFrom(qint32 f) {
    Qt::MouseButtons b;
    if (f & QVMK_LBUTTON) b |= Qt::LeftButton;
    if (f & QVMK_RBUTTON) b |= Qt::RightButton;
    if (f & QVMK_MBUTTON) b |= Qt::MiddleButton;
    return b;
}

// Rounds each coordinate, so sub-pixel detail is lost; BuildEvent compares with this packed value
// to tell whether a handler moved the point.
qint32 PackPointF(const QPointF& p) { return PackPoint(Clamp16(p.x()), Clamp16(p.y())); }

// Mouse messages: 0x20 move, then down/up/double click for left, right, middle.
bool IsMouseMessage(qint32 m) { return m >= QVMSG_MOUSEMOVE && m <= QVMSG_MBUTTONDBLCLK; }

// Returns 0 for buttons other than left, right and middle and for other event types;
// EventToMessage then keeps the generic QVMSG_QEVENT message.
qint32 MouseMessage(QEvent::Type type, Qt::MouseButton button) {
    if (type == QEvent::MouseMove) return QVMSG_MOUSEMOVE;
    qint32 base;
    switch (button) {
    case Qt::LeftButton: base = QVMSG_LBUTTONDOWN; break;
    case Qt::RightButton: base = QVMSG_RBUTTONDOWN; break;
    case Qt::MiddleButton: base = QVMSG_MBUTTONDOWN; break;
    default: return 0;
    }
    switch (type) {
    case QEvent::MouseButtonPress: return base;
    // Relies on each button having three consecutive messages: down, up, double click.
    case QEvent::MouseButtonRelease: return base + 1;
    case QEvent::MouseButtonDblClick: return base + 2;
    default: return 0;
    }
}

// Inverse of MouseMessage for a message accepted by IsMouseMessage: k = m - QVMSG_LBUTTONDOWN
// splits into the button k / 3 and the kind k % 3, e.g. k = 4 is the release of the right button.
void MouseTypeOf(qint32 m, QEvent::Type& type, Qt::MouseButton& button) {
    if (m == QVMSG_MOUSEMOVE) {
        type = QEvent::MouseMove;
        button = Qt::NoButton;
        return;
    }
    const qint32 k = m - QVMSG_LBUTTONDOWN;
    button = k / 3 == 0 ? Qt::LeftButton : k / 3 == 1 ? Qt::RightButton : Qt::MiddleButton;
    type = k % 3 == 0 ? QEvent::MouseButtonPress : k % 3 == 1 ? QEvent::MouseButtonRelease : QEvent::MouseButtonDblClick;
}

// Letters follow Shift; other ASCII keys ignore it, so Shift with Key_1 gives "1". Return and
// Enter give a carriage return and Tab gives a tab. Other printable key codes give their own
// character, and anything else gives empty text.
QString TextForKey(int key, Qt::KeyboardModifiers mods) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const QChar c(key);
        return (mods & Qt::ShiftModifier) ? QString(c) : QString(c.toLower());
    }
    if (key >= 0x20 && key <= 0x7E) return QString(QChar(key));
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QStringLiteral("\r");
    if (key == Qt::Key_Tab) return QStringLiteral("\t");
    // Qt key codes below 0x01000000 are Unicode code points; the special keys start there.
    if (key > 0x7E && key < 0x01000000) {
        const char32_t ucs = static_cast<char32_t>(key);
        if (QChar::isPrint(ucs)) return QString::fromUcs4(&ucs, 1);
    }
    return QString();
}

// Event types that carry nothing but their type, so that one can be made from a number.
bool IsPlainEventType(int t) {
    // Every type in the user range counts, so a user message becomes a bare QEvent of that type.
    if (t >= QEvent::User && t <= QEvent::MaxUser) return true;
    switch (t) {
    case QEvent::Leave:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
    case QEvent::EnabledChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::LanguageChange:
    case QEvent::LocaleChange:
    case QEvent::LayoutRequest:
    case QEvent::UpdateRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::WindowTitleChange:
    case QEvent::ModifiedChange:
        return true;
    default:
        return false;
    }
}

// An event for message (m, wp, lp) on w. base, when given, is the event the message
// came from: an unchanged message gives a copy of it, and a changed one keeps what
// the numbers cannot say (exact positions, device, text, old size). Null when the
// message cannot be made into an event.
std::unique_ptr<QEvent> BuildEvent(QWidget* w, QEvent* base, qint32 m, qint32 wp, qint32 lp) {
    if (base) {
        qint32 bm, bw, bl;
        EventToMessage(base, w, bm, bw, bl);
        if (bm == m && bw == wp && bl == lp) return std::unique_ptr<QEvent>(base->clone());
    }
    const QPoint point(PointX(lp), PointY(lp));
    // Mouse bases are read through QSinglePointEvent, which gives the device and the exact
    // positions.
    auto* baseInput = dynamic_cast<QSinglePointEvent*>(base);

    if (IsMouseMessage(m)) {
        QEvent::Type type;
        Qt::MouseButton button;
        MouseTypeOf(m, type, button);
        // Without a usable base, the point is taken as widget-local and the global position is
        // derived from it.
        QPointF local = point, global = w->mapToGlobal(point);
        const QPointingDevice* device = QPointingDevice::primaryPointingDevice();
        if (baseInput) {
            device = baseInput->pointingDevice();
            // The base's exact fractional positions are kept only while the handlers left the
            // packed point alone; a moved point uses the rounded numbers.
            if (PackPointF(baseInput->position()) == lp) {
                local = baseInput->position();
                global = baseInput->globalPosition();
            }
        }
        // wParam carries both the held buttons and the modifiers, so both are decoded from it; the
        // changed button comes from the message number.
        return std::make_unique<QMouseEvent>(type, local, global, button, ButtonsFrom(wp), ModifiersFrom(wp), device);
    }
    switch (m) {
    case QVMSG_KEYDOWN:
    case QVMSG_KEYUP: {
        // wParam is the Qt key code and lParam holds the modifier bits plus the repeat flag, as
        // EventToMessage packs them.
        const Qt::KeyboardModifiers mods = ModifiersFrom(lp);
        QString text = TextForKey(wp, mods);
        // The base's own text wins when key and modifiers still match, keeping text that
        // TextForKey cannot derive from those two alone.
        if (auto* k = dynamic_cast<QKeyEvent*>(base); k && k->key() == wp && k->modifiers() == mods) text = k->text();
        return std::make_unique<QKeyEvent>(m == QVMSG_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, wp, mods, text,
                                           (lp & QVKF_REPEAT) != 0);
    }
    case QVMSG_MOUSEWHEEL: {
        auto* wb = dynamic_cast<QWheelEvent*>(base);
        QPointF local = point, global = w->mapToGlobal(point);
        if (wb && PackPointF(wb->position()) == lp) {
            local = wb->position();
            global = wb->globalPosition();
        }
        // Only the vertical angle travels in the message, in the high word of wParam; the
        // horizontal one comes from the base or is 0. For example, wParam 0x00780000 gives a
        // vertical delta of 120.
        const QPoint angle(wb ? wb->angleDelta().x() : 0, static_cast<qint16>(quint32(wp) >> 16));
        return std::make_unique<QWheelEvent>(local, global, wb ? wb->pixelDelta() : QPoint(), angle,
                                             ButtonsFrom(wp & 0xFFFF), ModifiersFrom(wp & 0xFFFF),
                                             wb ? wb->phase() : Qt::NoScrollPhase, wb ? wb->inverted() : false,
                                             Qt::MouseEventNotSynthesized,
                                             wb ? wb->pointingDevice() : QPointingDevice::primaryPointingDevice());
    }
    case QVMSG_CONTEXTMENU: {
        // The reason is clamped to the enum's three values: 0 mouse, 1 keyboard, 2 other.
        const auto reason = static_cast<QContextMenuEvent::Reason>(std::clamp<qint32>(wp, 0, 2));
        auto* cb = dynamic_cast<QContextMenuEvent*>(base);
        return std::make_unique<QContextMenuEvent>(reason, point, w->mapToGlobal(point),
                                                   cb ? cb->modifiers() : Qt::KeyboardModifiers());
    }
    case QVMSG_MOUSEENTER: {
        const QPointF global = w->mapToGlobal(QPointF(point));
        return std::make_unique<QEnterEvent>(QPointF(point), QPointF(point), global);
    }
    case QVMSG_MOUSELEAVE: return std::make_unique<QEvent>(QEvent::Leave);
    case QVMSG_RESIZE: {
        auto* rb = dynamic_cast<QResizeEvent*>(base);
        // lParam's halves are width and height here; the old size comes from the base, or else it
        // is the widget's current size.
        return std::make_unique<QResizeEvent>(QSize(point.x(), point.y()), rb ? rb->oldSize() : w->size());
    }
    case QVMSG_MOVE: {
        auto* mb = dynamic_cast<QMoveEvent*>(base);
        return std::make_unique<QMoveEvent>(point, mb ? mb->oldPos() : w->pos());
    }
    case QVMSG_SETFOCUS:
    case QVMSG_KILLFOCUS:
        return std::make_unique<QFocusEvent>(m == QVMSG_SETFOCUS ? QEvent::FocusIn : QEvent::FocusOut,
                                             static_cast<Qt::FocusReason>(std::clamp<qint32>(wp, 0, Qt::OtherFocusReason)));
    case QVMSG_SHOW: return std::make_unique<QShowEvent>();
    case QVMSG_HIDE: return std::make_unique<QHideEvent>();
    case QVMSG_CLOSE: return std::make_unique<QCloseEvent>();
    case QVMSG_ENABLE: return std::make_unique<QEvent>(QEvent::EnabledChange);
    // A nonzero wParam means activation, as EventToMessage sets it.
    case QVMSG_ACTIVATE: return std::make_unique<QEvent>(wp ? QEvent::WindowActivate : QEvent::WindowDeactivate);
    case QVMSG_PAINT:
        // A paint event cannot be made from numbers, so only a paint under dispatch is cloned; the
        // senders handle paint themselves by repainting.
        if (base && base->type() == QEvent::Paint) return std::unique_ptr<QEvent>(base->clone());
        return nullptr;
    default: break;
    }
    // Generic messages are QVMSG_QEVENT plus a Qt event type; they are rebuilt only by cloning a
    // base of that type or, for plain types, as a bare event.
    if (m > QVMSG_QEVENT && m <= QVMSG_QEVENT + int(QEvent::MaxUser)) {
        const int t = m - QVMSG_QEVENT;
        if (base && base->type() == t) return std::unique_ptr<QEvent>(base->clone());
        if (IsPlainEventType(t)) return std::make_unique<QEvent>(static_cast<QEvent::Type>(t));
    }
    // Null makes ChainFilter pass the original event on and makes the senders return 0 or false.
    return nullptr;
}

// Hands an event to the widget's own handling, past its interception. 1 when the
// widget accepted it.
qint32 DeliverToWidget(QWidget* w, QEvent* e) {
    // While the pair is in the set, ChainFilter lets this exact event through to this widget, so
    // the delivery is not intercepted a second time.
    const QPair<const QEvent*, const QObject*> key(e, w);
    Bypass().insert(key);
    const bool handled = QCoreApplication::sendEvent(w, e);
    Bypass().remove(key);
    // An event that the widget handled but left ignored counts as 0.
    return handled && e->isAccepted() ? 1 : 0;
}

// Whether a handler of the chain is raised for paint messages.
bool ChainPaints(const Chain& chain) {
    return std::any_of(chain.entries.cbegin(), chain.entries.cend(), [](const auto& e) { return e->paints; });
}

// Runs the handlers snapshot[from], snapshot[from - 1], ... 0. True when one
// cancelled (its lResult in lResult) or the widget went away meanwhile.
bool RunHandlers(const QPointer<QWidget>& guard, qint32 hwnd, const EntryList& snapshot, qsizetype from, qint32& uMsg,
                 qint32& wParam, qint32& lParam, qint32& lResult, QEvent* ev) {
    // Counts down from the given index, so newer handlers run first; CallNextInterceptors starts
    // just below the caller so that only older handlers run.
    for (qsizetype i = from; i >= 0; --i) {
        const std::shared_ptr<Entry>& e = snapshot[i];
        if (!e->alive) continue; // released while an earlier handler ran
        if (uMsg == QVMSG_PAINT && !e->paints) continue; // as if it let the paint pass
        qint32 result = 0;
        bool cancel = false;
        // Handlers may change uMsg, wParam and lParam through the references, and the older
        // handlers after them see the changed values.
        e->fn(hwnd, uMsg, wParam, lParam, result, cancel, ev);
        if (cancel) {
            lResult = result;
            return true;
        }
        // A handler that destroyed the widget ends the run with result 0, so nothing afterwards
        // touches the deleted widget.
        if (!guard) {
            lResult = 0;
            return true;
        }
    }
    return false;
}

class ChainFilter : public QObject {
public:
    // Returning true stops the event before the widget; returning false lets Qt go on to the
    // widget's own handling.
    bool eventFilter(QObject* obj, QEvent* ev) override {
        auto it = Chains().constFind(obj);
        // The filter is shared by every intercepted widget; objects without a chain and non-widget
        // objects are left alone.
        if (it == Chains().cend() || !obj->isWidgetType()) return false;
        // A page of live values repaints thousands of intercepted controls at every
        // tick: while no handler asks for paints, a paint goes straight on.
        if (ev->type() == QEvent::Paint && !ChainPaints(*it)) return false;
        // An event delivered by DeliverToWidget passes straight through.
        if (Bypass().contains({ev, obj})) return false;
        QWidget* w = static_cast<QWidget*>(obj);
        const qint32 hwnd = it->hwnd;
        const EntryList snapshot = it->entries; // handlers may attach or detach meanwhile

        qint32 uMsg, wParam, lParam;
        EventToMessage(ev, w, uMsg, wParam, lParam);
        // The original values are kept to tell afterwards whether any handler changed the message.
        const qint32 m0 = uMsg, w0 = wParam, l0 = lParam;
        const QPointer<QWidget> guard(w);
        qint32 lResult = 0;
        bool cancelled;
        {
            // Registers the event so that a CallNextInterceptors call from inside a handler can
            // reuse it instead of building a new one.
            FrameScope frame(w, ev);
            cancelled = RunHandlers(guard, hwnd, snapshot, snapshot.size() - 1, uMsg, wParam, lParam, lResult, ev);
        }
        if (cancelled) {
            // The event is swallowed, and the cancelling handler's result reaches
            // SendWindowMessage if that is where the event came from.
            NoteResult(ev, lResult);
            return true;
        }
        if (uMsg == m0 && wParam == w0 && lParam == l0) return false; // on to the widget as it came

        // A changed message becomes a new event that keeps what the original carried beyond the
        // numbers.
        std::unique_ptr<QEvent> rebuilt = BuildEvent(w, ev, uMsg, wParam, lParam);
        if (!rebuilt) {
            DebugPrint(QStringLiteral("Window message 0x%1 cannot carry the changed values; passed on unchanged")
                           .arg(uMsg, 0, 16));
            return false;
        }
        // The widget's answer becomes the result: 1 when it accepted the rebuilt event, otherwise
        // 0.
        NoteResult(ev, DeliverToWidget(w, rebuilt.get()));
        return true; // the widget had the rebuilt event instead
    }
};

// One filter serves all widgets. It is created on demand and parented to the application when
// there is one, and the QPointer lets it be created again after deletion.
QObject* Filter() {
    static QPointer<ChainFilter> filter;
    if (!filter) {
        filter = new ChainFilter;
        if (QCoreApplication* app = QCoreApplication::instance()) filter->setParent(app);
    }
    return filter;
}

// Marks every entry dead first, so any snapshot still running stops calling them, and then forgets
// the chain.
void DropChain(const QObject* widget) {
    auto it = Chains().find(widget);
    if (it == Chains().end()) return;
    for (const auto& e : it->entries) e->alive = false;
    QObject::disconnect(it->death);
    Chains().erase(it);
}

} // namespace

// ---------------------------------------------------------------- public

qint32 HwndOf(QWidget* widget) {
    // Null gives 0, which no widget ever gets as a handle.
    if (!widget) return 0;
    HandleTable& t = Handles();
    if (auto it = t.byWidget.constFind(widget); it != t.byWidget.cend()) return *it;
    qint32 id;
    // Skips ids still in use after a wrap: with next at the largest qint32, that id is tried, then
    // 1, 2 and so on until a free one is found.
    do {
        id = t.next;
        t.next = t.next == std::numeric_limits<qint32>::max() ? 1 : t.next + 1;
    } while (t.byId.contains(id));
    t.byId.insert(id, widget);
    t.byWidget.insert(widget, id);
    // Removes both map entries when the widget dies; since next keeps counting upward, the freed
    // id is reused only after a wrap.
    QObject::connect(widget, &QObject::destroyed, [id](QObject* o) {
        Handles().byId.remove(id);
        Handles().byWidget.remove(o);
    });
    return id;
}

QWidget* WidgetFromHwnd(qint32 hwnd) {
    // Non-positive handles are never issued, so the lookup is skipped for them.
    if (hwnd <= 0) return nullptr;
    // value() gives a null QPointer for unknown ids, and a QPointer to a destroyed widget reads as
    // null.
    return Handles().byId.value(hwnd).data();
}

bool IsWindow(qint32 hwnd) { return WidgetFromHwnd(hwnd) != nullptr; }

// Clamps each coordinate to 16 bits, with x in the low word and y in the high word. For example,
// (3, -1) packs to 0xFFFF0003, and PointX and PointY sign-extend it back to 3 and -1.
qint32 PackPoint(int x, int y) {
    const auto cx = static_cast<quint16>(static_cast<qint16>(std::clamp(x, -32768, 32767)));
    const auto cy = static_cast<quint16>(static_cast<qint16>(std::clamp(y, -32768, 32767)));
    return static_cast<qint32>(quint32(cx) | (quint32(cy) << 16));
}
qint16 PointX(qint32 lParam) { return static_cast<qint16>(quint32(lParam) & 0xFFFF); }
qint16 PointY(qint32 lParam) { return static_cast<qint16>(quint32(lParam) >> 16); }

void EventToMessage(QEvent* ev, QWidget* w, qint32& uMsg, qint32& wParam, qint32& lParam) {
    // Each event type starts as QVMSG_QEVENT plus its Qt type, with both parameters 0; the cases
    // below replace that for the types that have a message of their own.
    uMsg = QVMSG_QEVENT + int(ev->type());
    wParam = 0;
    lParam = 0;
    switch (ev->type()) {
    case QEvent::Paint: uMsg = QVMSG_PAINT; break;
    case QEvent::Resize: {
        const QSize s = static_cast<QResizeEvent*>(ev)->size();
        uMsg = QVMSG_RESIZE;
        lParam = PackPoint(s.width(), s.height());
        break;
    }
    case QEvent::Move:
        uMsg = QVMSG_MOVE;
        lParam = PackPointF(static_cast<QMoveEvent*>(ev)->pos());
        break;
    case QEvent::Show: uMsg = QVMSG_SHOW; break;
    case QEvent::Hide: uMsg = QVMSG_HIDE; break;
    case QEvent::Close: uMsg = QVMSG_CLOSE; break;
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        uMsg = ev->type() == QEvent::FocusIn ? QVMSG_SETFOCUS : QVMSG_KILLFOCUS;
        // wParam holds Qt's focus reason number, which BuildEvent clamps back into range.
        wParam = static_cast<QFocusEvent*>(ev)->reason();
        break;
    case QEvent::EnabledChange:
        uMsg = QVMSG_ENABLE;
        // EnabledChange arrives after the state has changed, so the widget's current state is the
        // new one.
        wParam = w && w->isEnabled() ? 1 : 0;
        break;
    case QEvent::WindowActivate: uMsg = QVMSG_ACTIVATE; wParam = 1; break;
    case QEvent::WindowDeactivate: uMsg = QVMSG_ACTIVATE; break;
    case QEvent::ContextMenu: {
        auto* c = static_cast<QContextMenuEvent*>(ev);
        uMsg = QVMSG_CONTEXTMENU;
        wParam = c->reason();
        lParam = PackPoint(c->pos().x(), c->pos().y());
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(ev);
        uMsg = ev->type() == QEvent::KeyPress ? QVMSG_KEYDOWN : QVMSG_KEYUP;
        wParam = k->key();
        // wParam is the Qt key code unchanged; lParam holds the modifiers together with the repeat
        // flag.
        lParam = ModifierFlags(k->modifiers()) | (k->isAutoRepeat() ? QVKF_REPEAT : 0);
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(ev);
        const qint32 msg = MouseMessage(ev->type(), m->button());
        if (!msg) break; // other buttons: a plain QVMSG_QEVENT
        uMsg = msg;
        wParam = ButtonFlags(m->buttons()) | ModifierFlags(m->modifiers());
        // The position is rounded to whole pixels.
        lParam = PackPointF(m->position());
        break;
    }
    case QEvent::Wheel: {
        auto* wh = static_cast<QWheelEvent*>(ev);
        uMsg = QVMSG_MOUSEWHEEL;
        // Buttons and modifiers sit in the low word and the vertical angle delta, clamped to 16
        // bits, in the high word; a delta of 120 puts 0x0078 there.
        wParam = ButtonFlags(wh->buttons()) | ModifierFlags(wh->modifiers()) |
                 static_cast<qint32>(quint32(quint16(Clamp16(wh->angleDelta().y()))) << 16);
        lParam = PackPointF(wh->position());
        break;
    }
    case QEvent::Enter:
        uMsg = QVMSG_MOUSEENTER;
        lParam = PackPointF(static_cast<QEnterEvent*>(ev)->position());
        break;
    case QEvent::Leave: uMsg = QVMSG_MOUSELEAVE; break;
    default: break;
    }
}

// Sends synchronously through the widget's interceptors and the widget. The result is one noted by
// the filter (a cancelling handler's value or the answer to a rebuilt event), or else the widget's
// acceptance.
qint32 SendWindowMessage(qint32 hwnd, qint32 uMsg, qint32 wParam, qint32 lParam) {
    QWidget* w = WidgetFromHwnd(hwnd);
    if (!w) return 0;
    // Paint cannot be built from numbers, so an immediate repaint takes its place and the result
    // is 0.
    if (uMsg == QVMSG_PAINT) {
        w->repaint();
        return 0;
    }
    std::unique_ptr<QEvent> e = BuildEvent(w, nullptr, uMsg, wParam, lParam);
    if (!e) return 0;
    // Registers the event so that ChainFilter can write a result for it; take() removes the entry
    // again after the send.
    Results().insert(e.get(), std::nullopt);
    const bool handled = QCoreApplication::sendEvent(w, e.get());
    const std::optional<qint32> noted = Results().take(e.get());
    if (noted) return *noted;
    return handled && e->isAccepted() ? 1 : 0;
}

bool PostWindowMessage(qint32 hwnd, qint32 uMsg, qint32 wParam, qint32 lParam) {
    QWidget* w = WidgetFromHwnd(hwnd);
    if (!w) return false;
    if (uMsg == QVMSG_PAINT) {
        w->update();
        return true;
    }
    std::unique_ptr<QEvent> e = BuildEvent(w, nullptr, uMsg, wParam, lParam);
    if (!e) return false;
    // Qt owns a posted event, hence release(); no result can come back, only whether a message was
    // posted.
    QCoreApplication::postEvent(w, e.release());
    return true;
}

void RaiseWindow(QWidget* window) {
    if (!window) return;
    const QString platform = QGuiApplication::platformName();
    // Raising is left out on the offscreen and minimal platforms.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    window->raise();
}

namespace detail {

// Adds owner's handler as the newest in the widget's chain, creating on first use the chain, the
// handle, the death hook and the filter installation. Returns false for missing arguments, a
// widget outside the application's thread, or an owner already in the chain.
bool AttachInterceptor(QWidget* widget, const void* owner, InterceptFn fn, bool bPaints) {
    if (!widget || !owner || !fn) return false;
    // Qt applies an event filter only when it lives in the object's thread, and the shared filter
    // belongs to the application's thread.
    if (QCoreApplication::instance() && widget->thread() != QCoreApplication::instance()->thread()) return false;
    auto it = Chains().find(widget);
    if (it == Chains().end()) {
        Chain chain;
        chain.hwnd = HwndOf(widget);
        chain.death = QObject::connect(widget, &QObject::destroyed, [](QObject* o) { DropChain(o); });
        it = Chains().insert(widget, chain);
        widget->installEventFilter(Filter());
    }
    for (const auto& e : it->entries)
        if (e->owner == owner) return false;
    auto entry = std::make_shared<Entry>();
    entry->owner = owner;
    entry->fn = std::move(fn);
    entry->paints = bPaints;
    it->entries.append(entry);
    return true;
}

// Once no entry asks for paints again, paint events skip the whole chain.
bool SetInterceptorPaints(QWidget* widget, const void* owner, bool bPaints) {
    auto it = Chains().find(widget);
    if (it == Chains().end()) return false;
    for (const auto& e : it->entries) {
        if (e->owner != owner) continue;
        e->paints = bPaints;
        return true;
    }
    return false;
}

// When the last handler goes, the widget loses the filter and its chain, so its events no longer
// pass through interception.
bool DetachInterceptor(QWidget* widget, const void* owner) {
    auto it = Chains().find(widget);
    if (it == Chains().end()) return false;
    bool found = false;
    for (qsizetype i = 0; i < it->entries.size(); ++i) {
        if (it->entries[i]->owner != owner) continue;
        // Marked dead as well, since a snapshot that is running may still hold this entry.
        it->entries[i]->alive = false;
        it->entries.removeAt(i);
        found = true;
        break;
    }
    if (it->entries.isEmpty()) {
        widget->removeEventFilter(Filter());
        DropChain(widget);
    }
    return found;
}

// Passes the message from owner's handler to the older handlers and then to the widget. Returns a
// cancelling handler's result, the widget's acceptance, or 0 when nothing can be delivered.
qint32 CallNextInterceptors(QWidget* widget, const void* owner, qint32 uMsg, qint32 wParam, qint32 lParam) {
    auto it = Chains().constFind(widget);
    if (it == Chains().cend()) return 0;
    const EntryList snapshot = it->entries;
    const qint32 hwnd = it->hwnd;
    qsizetype index = -1;
    for (qsizetype i = 0; i < snapshot.size(); ++i)
        if (snapshot[i]->owner == owner && snapshot[i]->alive) index = i;
    if (index < 0) return 0;

    // The event being dispatched stands for the message only when it is that message.
    QEvent* current = CurrentEventOf(widget);
    if (current) {
        qint32 cm, cw, cl;
        EventToMessage(current, widget, cm, cw, cl);
        // A handler that passes on a different message gets an event built from the numbers
        // instead of the one being dispatched.
        if (cm != uMsg) current = nullptr;
    }
    // Outside the widget's own paint dispatch, a paint message only schedules a repaint and yields
    // 0.
    if (uMsg == QVMSG_PAINT && !(current && current->type() == QEvent::Paint)) {
        widget->update(); // painting happens only inside a paint event
        return 0;
    }
    std::unique_ptr<QEvent> made;
    QEvent* seen = current;
    if (!seen) {
        made = BuildEvent(widget, nullptr, uMsg, wParam, lParam);
        if (!made) return 0;
        seen = made.get();
    }
    const QPointer<QWidget> guard(widget);
    qint32 lResult = 0;
    // Starts at index - 1, so only handlers older than owner's run, with the same cancel rules as
    // in the filter.
    if (RunHandlers(guard, hwnd, snapshot, index - 1, uMsg, wParam, lParam, lResult, seen)) return lResult;
    // Built from the possibly changed numbers and delivered past the filter, so the widget's chain
    // does not run a second time.
    std::unique_ptr<QEvent> final = BuildEvent(widget, seen, uMsg, wParam, lParam);
    if (!final) return 0;
    return DeliverToWidget(widget, final.get());
}

} // namespace detail
} // namespace qv
