// Window interception on real widgets (offscreen): handles, the subclass handle
// list, Cancel and changed values, the chain of two interceptors, re-entrant
// dispatch, painting through DefaultWindowProc, paints left out of the chain for
// handlers that take none, and objects destroyed while they still intercept. Every behaviour is checked for clsSubClass and clsMessageHook.
#include "platform/clsMessageHook.h"
#include "platform/clsSubClass.h"
#include "platform/modWindows.h"
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

using namespace qv;

namespace {
using Handler = std::function<void(qint32 hwnd, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult,
                                   bool& Cancel, QEvent* event)>;

// One clsSubClass or one clsMessageHook behind the same calls.
struct Interceptor {
    // Exactly one of sub and hook is set, chosen by the constructor; every method below picks
    // whichever is set.
    std::unique_ptr<clsSubClass> sub;
    std::unique_ptr<clsMessageHook> hook;
    // Read on every message through relay, so a test may replace or clear the handler at any time;
    // an empty handler lets messages pass unchanged.
    Handler handler;

    explicit Interceptor(bool useHook) {
        // The relay captures this, so the Interceptor must stay at its address while connected and
        // is never copied or moved.
        auto relay = [this](qint32 h, qint32& m, qint32& w, qint32& l, qint32& r, bool& c, QEvent* e) {
            if (handler) handler(h, m, w, l, r, c, e);
        };
        if (useHook) {
            hook = std::make_unique<clsMessageHook>();
            QObject::connect(hook.get(), &clsMessageHook::WindowMessage, relay);
        } else {
            sub = std::make_unique<clsSubClass>();
            QObject::connect(sub.get(), &clsSubClass::WindowMessage, relay);
        }
    }
    // Forwards the underlying call's result, so a refused installation or release shows up as
    // false.
    bool Attach(qint32 hwnd, bool on) { return hook ? hook->MessageHookHwnd(hwnd, on) : sub->SubClassHwnd(hwnd, on); }
    qint32 Default(qint32 hwnd, qint32 m, qint32 w, qint32 l) {
        return hook ? hook->DefaultWindowProc(hwnd, m, w, l) : sub->DefaultWindowProc(hwnd, m, w, l);
    }
    // The property names under which each kind records its installation on the widget; the two
    // kinds use different names.
    const char* OldProc() const { return hook ? "SMH_OLDPROC" : "SSC_OLDPROC"; }
    const char* ObjAddr() const { return hook ? "SMH_OBJADDR" : "SSC_OBJADDR"; }
    qint32 Id() const { return hook ? hook->ObjectId() : sub->ObjectId(); }
    void SetPaints(bool on) { hook ? hook->SetPaintMessages(on) : sub->SetPaintMessages(on); }
    // Ends the interceptor while it may still be attached, which is what
    // destroyedInterceptorLeavesWidgetWorking exercises.
    void Destroy() {
        sub.reset();
        hook.reset();
    }
};

// A widget that remembers what reached its own handlers and paints itself green.
class Recorder : public QWidget {
public:
    explicit Recorder(QWidget* parent = nullptr) : QWidget(parent) {
        // Strong focus lets the key clicks of the tests reach the widget.
        setFocusPolicy(Qt::StrongFocus);
        resize(100, 80);
    }
    // Null means presses and keys are counted but not logged.
    QStringList* log = nullptr;
    QString name;
    int presses = 0;
    QPointF pressPos;
    Qt::MouseButton pressButton = Qt::NoButton;
    Qt::KeyboardModifiers pressMods;
    int key = 0;
    QString text;

protected:
    // Records what finally arrived, so a test can compare it with what its handler changed.
    void mousePressEvent(QMouseEvent* e) override {
        ++presses;
        pressPos = e->position();
        pressButton = e->button();
        pressMods = e->modifiers();
        if (log) log->append(name + ": own press");
    }
    void keyPressEvent(QKeyEvent* e) override {
        key = e->key();
        text = e->text();
        if (log) log->append(name + ": own key");
    }
    // The green fill is the reference colour the pixel checks look for wherever nothing is drawn
    // over it.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::green);
    }
};

// A shown top-level widget holding two recorders side by side and a push button below them; tests
// wait for it to be exposed before sending input.
struct Window {
    QWidget top;
    Recorder* a;
    Recorder* b;
    QPushButton* button;
    Window() {
        top.resize(400, 300);
        a = new Recorder(&top);
        a->move(10, 10);
        a->name = "A";
        b = new Recorder(&top);
        b->move(150, 10);
        b->name = "B";
        button = new QPushButton(QStringLiteral("Go"), &top);
        button->setGeometry(10, 150, 100, 30);
        top.show();
    }
};
} // namespace

class tst_subclass : public QObject {
    Q_OBJECT
private slots:
    void handles();
    void packPoint_data();
    void packPoint();
    void eventToMessage_data();
    void eventToMessage();
    // Data functions that call bothKinds run their test once with clsSubClass and once with
    // clsMessageHook.
    void subclassTwice_data() { bothKinds(); }
    void subclassTwice();
    void handleSlots_data();
    void handleSlots();
    void cancelSwallowsClick_data() { bothKinds(); }
    void cancelSwallowsClick();
    void changedValuesReachWidget_data();
    void changedValuesReachWidget();
    void chainOfTwo();
    void reentrantDispatch_data() { bothKinds(); }
    void reentrantDispatch();
    void paintThroughDefaultWindowProc_data() { bothKinds(); }
    void paintThroughDefaultWindowProc();
    void destroyedInterceptorLeavesWidgetWorking_data() { bothKinds(); }
    void destroyedInterceptorLeavesWidgetWorking();
    void hookKeepsEachWidgetsOwnHandling();
    void paintsLeftToTheWidget_data() { bothKinds(); }
    void paintsLeftToTheWidget();

private:
    // Adds the useHook column with one row per interceptor kind.
    static void bothKinds() {
        QTest::addColumn<bool>("useHook");
        QTest::newRow("clsSubClass") << false;
        QTest::newRow("clsMessageHook") << true;
    }
};

// Handles are positive, stable per widget, and not handed out again after the widget dies;
// HwndOf(nullptr) gives 0.
void tst_subclass::handles() {
    auto* w1 = new QWidget;
    auto* w2 = new QWidget;
    const qint32 h1 = HwndOf(w1), h2 = HwndOf(w2);
    QVERIFY(h1 > 0 && h2 > 0 && h1 != h2);
    QCOMPARE(HwndOf(w1), h1); // stable
    QCOMPARE(WidgetFromHwnd(h1), w1);
    QVERIFY(IsWindow(h2));
    delete w1;
    QVERIFY(!IsWindow(h1));
    // Once the widget is deleted, its handle no longer resolves to a widget.
    QCOMPARE(WidgetFromHwnd(h1), nullptr);
    auto* w3 = new QWidget;
    const qint32 h3 = HwndOf(w3);
    QVERIFY(h3 != h1 && h3 != h2); // a dead id is not handed out again
    QCOMPARE(HwndOf(nullptr), 0);
    QVERIFY(!IsWindow(0) && !IsWindow(-1));
    delete w2;
    delete w3;
}

void tst_subclass::packPoint_data() {
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("px");
    QTest::addColumn<int>("py");
    QTest::newRow("positive") << 12 << 345 << 12 << 345;
    QTest::newRow("negative x") << -5 << 7 << -5 << 7;
    QTest::newRow("negative y") << 9 << -1 << 9 << -1;
    QTest::newRow("both negative") << -32768 << -2 << -32768 << -2;
    // Each coordinate is clamped to 16 signed bits: 40000 becomes 32767 and -40000 becomes -32768.
    QTest::newRow("clamped") << 40000 << -40000 << 32767 << -32768;
}

void tst_subclass::packPoint() {
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, px);
    QFETCH(int, py);
    const qint32 l = PackPoint(x, y);
    QCOMPARE(int(PointX(l)), px);
    QCOMPARE(int(PointY(l)), py);
    // For x = -5 the low word holds quint16(-5), that is 0xFFFB.
    QCOMPARE(quint32(l) & 0xFFFF, quint32(quint16(qint16(px)))); // x in the low word
}

void tst_subclass::eventToMessage_data() {
    QTest::addColumn<std::shared_ptr<QEvent>>("event");
    QTest::addColumn<int>("msg");
    QTest::addColumn<int>("wParam");
    QTest::addColumn<int>("lParam");
    // Builds a mouse event whose local and global positions are both p.
    auto mouse = [](QEvent::Type t, Qt::MouseButton b, Qt::MouseButtons bs, Qt::KeyboardModifiers m, QPointF p) {
        return std::shared_ptr<QEvent>(new QMouseEvent(t, p, p, b, bs, m));
    };
    QTest::newRow("left down") << mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {}, {3, 4})
                               << int(QVMSG_LBUTTONDOWN) << int(QVMK_LBUTTON) << PackPoint(3, 4);
    QTest::newRow("right down with ctrl, negative x")
        << mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, Qt::ControlModifier, {-5, 7})
        << int(QVMSG_RBUTTONDOWN) << int(QVMK_RBUTTON | QVMK_CONTROL) << PackPoint(-5, 7);
    // wParam reports the buttons still held after the event, here only the right one, not the
    // released left button.
    QTest::newRow("left up, right still held")
        << mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::RightButton, {}, {1, 1}) << int(QVMSG_LBUTTONUP)
        << int(QVMK_RBUTTON) << PackPoint(1, 1);
    QTest::newRow("middle double click") << mouse(QEvent::MouseButtonDblClick, Qt::MiddleButton, Qt::MiddleButton,
                                                  Qt::ShiftModifier, {0, 0})
                                         << int(QVMSG_MBUTTONDBLCLK) << int(QVMK_MBUTTON | QVMK_SHIFT) << 0;
    // Fractional positions are rounded when packed: 2.6 becomes 3 and 2.4 becomes 2.
    QTest::newRow("move") << mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {}, {2.6, 2.4})
                          << int(QVMSG_MOUSEMOVE) << int(QVMK_LBUTTON) << PackPoint(3, 2);
    // A button without a message code of its own falls back to QVMSG_QEVENT plus the event type,
    // with both parameters 0.
    QTest::newRow("back button is a plain event")
        << mouse(QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, {}, {1, 1})
        << int(QVMSG_QEVENT + int(QEvent::MouseButtonPress)) << 0 << 0;
    // For keys, wParam holds the Qt key code and lParam the modifier and repeat flags.
    QTest::newRow("key down repeating")
        << std::shared_ptr<QEvent>(new QKeyEvent(QEvent::KeyPress, Qt::Key_Delete, Qt::AltModifier, QString(), true))
        << int(QVMSG_KEYDOWN) << int(Qt::Key_Delete) << int(QVMK_ALT | QVKF_REPEAT);
    QTest::newRow("key up") << std::shared_ptr<QEvent>(new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier))
                            << int(QVMSG_KEYUP) << int(Qt::Key_A) << 0;
    // The wheel delta sits in the high word of wParam: quint16(-120) is 0xFF88, shifted to
    // 0xFF880000; the position goes in lParam.
    QTest::newRow("wheel down") << std::shared_ptr<QEvent>(new QWheelEvent({4, 5}, {4, 5}, {}, {0, -120}, Qt::NoButton,
                                                                           Qt::NoModifier, Qt::NoScrollPhase, false))
                                << int(QVMSG_MOUSEWHEEL) << int(quint32(quint16(qint16(-120))) << 16)
                                << PackPoint(4, 5);
    // The new size is packed into lParam like a point, width in the low word.
    QTest::newRow("resize") << std::shared_ptr<QEvent>(new QResizeEvent({640, 480}, {1, 1})) << int(QVMSG_RESIZE)
                            << 0 << PackPoint(640, 480);
    QTest::newRow("focus in") << std::shared_ptr<QEvent>(new QFocusEvent(QEvent::FocusIn, Qt::TabFocusReason))
                              << int(QVMSG_SETFOCUS) << int(Qt::TabFocusReason) << 0;
    // Deactivation arrives as QVMSG_ACTIVATE with wParam 0.
    QTest::newRow("deactivate") << std::make_shared<QEvent>(QEvent::WindowDeactivate) << int(QVMSG_ACTIVATE) << 0 << 0;
    // A keyboard-triggered context menu sets wParam to 1.
    QTest::newRow("context menu by keyboard")
        << std::shared_ptr<QEvent>(new QContextMenuEvent(QContextMenuEvent::Keyboard, {8, 9}, {8, 9}))
        << int(QVMSG_CONTEXTMENU) << 1 << PackPoint(8, 9);
    QTest::newRow("anything else") << std::make_shared<QEvent>(QEvent::ToolTipChange)
                                   << int(QVMSG_QEVENT + int(QEvent::ToolTipChange)) << 0 << 0;
}

void tst_subclass::eventToMessage() {
    QFETCH(std::shared_ptr<QEvent>, event);
    QFETCH(int, msg);
    QFETCH(int, wParam);
    QFETCH(int, lParam);
    QWidget w;
    qint32 m, wp, lp;
    // The widget is passed alongside the event; the results come back through the three reference
    // arguments.
    EventToMessage(event.get(), &w, m, wp, lp);
    QCOMPARE(m, msg);
    QCOMPARE(wp, wParam);
    QCOMPARE(lp, lParam);
}

void tst_subclass::subclassTwice() {
    QFETCH(bool, useHook);
    Window win;
    Interceptor first(useHook), second(useHook);
    const qint32 h = HwndOf(win.a);
    // A second Attach, whether from the same object or another of the same kind, is refused and
    // leaves the first installation as it was.
    QVERIFY(first.Attach(h, true));
    QVERIFY(!first.Attach(h, true));  // twice: refused, first installation intact
    QVERIFY(!second.Attach(h, true)); // another object of the same kind: refused too
    // The subclass list always starts with slot 0 ahead of the handle, while the hook list holds
    // handles only.
    if (!useHook) QCOMPARE(first.sub->Hwnds(), (QList<qint32>{0, h}));
    else QCOMPARE(first.hook->HookedHwnds(), QList<qint32>{h});
    // An installation is recorded on the widget as properties: the previous procedure and the
    // owner's object id.
    QVERIFY(win.a->property(first.OldProc()).isValid());
    QCOMPARE(win.a->property(first.ObjAddr()).toInt(), first.Id());

    // Releasing through the other object leaves the first one's interception alone.
    QVERIFY(!second.Attach(h, false));
    int seen = 0;
    first.handler = [&](qint32, qint32& m, qint32&, qint32&, qint32&, bool&, QEvent*) {
        if (m == QVMSG_LBUTTONDOWN) ++seen;
    };
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(seen, 1);

    // After the release both properties are gone, and a second release finds nothing to undo.
    QVERIFY(first.Attach(h, false));
    QVERIFY(!first.Attach(h, false)); // nothing left to put back
    QVERIFY(!win.a->property(first.OldProc()).isValid());
    QVERIFY(!win.a->property(first.ObjAddr()).isValid());
    // The release comes first so the next press is a fresh press; presses reaches 2, one made
    // while intercepted and not cancelled, the other after release.
    QTest::mouseRelease(win.a, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(seen, 1);
    QCOMPARE(win.a->presses, 2);
    // Handle 0 and a handle that names no widget are refused.
    QVERIFY(!first.Attach(0, true));
    QVERIFY(!first.Attach(987654, true));
}

void tst_subclass::handleSlots_data() {
    // Operations on widgets a..e: "+x" subclass, "-x" release, "~x" destroy the widget.
    QTest::addColumn<QString>("ops");
    QTest::addColumn<QString>("expectedSlots"); // slot 0 first; "-" is a free slot (-1)
    QTest::newRow("in order") << "+a +b +c" << "0 a b c";
    QTest::newRow("middle release leaves a free slot") << "+a +b +c -b" << "0 a - c";
    QTest::newRow("free slot is taken next") << "+a +b +c -b +d" << "0 a d c";
    // Traced: +a +b +c +d fills slots 1 to 4, -c frees slot 3, -a frees slot 1, and +e takes slot
    // 1 as the lowest free one, giving 0 e b - d.
    QTest::newRow("first free slot from 1 up") << "+a +b +c +d -c -a +e" << "0 e b - d";
    QTest::newRow("last slot is removed") << "+a +b +c -c" << "0 a b";
    // -b marks slot 2 free, then -c removes the last slot; slot 2, now at the end, stays marked
    // free.
    QTest::newRow("free slots before the end stay") << "+a +b +c -b -c" << "0 a -";
    QTest::newRow("releasing a stranger changes nothing") << "+a -b" << "0 a";
    // Releasing a dead widget's handle frees its slot like a living one's.
    QTest::newRow("dead widget is released from the list") << "+a +b ~a -a" << "0 - b";
    // A widget's death alone does not update the list; its slot keeps the old handle.
    QTest::newRow("dead widget stays listed until released") << "+a +b ~a" << "0 a b";
}

void tst_subclass::handleSlots() {
    QFETCH(QString, ops);
    QFETCH(QString, expectedSlots);
    // QPointer turns a deleted widget into null, so the check and qDeleteAll below skip widgets
    // the ops destroyed.
    QMap<QString, QPointer<QWidget>> widgets;
    QMap<QString, qint32> ids;
    for (const char* n : {"a", "b", "c", "d", "e"}) {
        widgets[n] = new QWidget;
        // Handles are taken before any op runs, so a dead widget's handle can still be named and
        // released.
        ids[n] = HwndOf(widgets[n]);
    }
    clsSubClass sub;
    for (const QString& op : ops.split(' ')) {
        const QString n = op.mid(1);
        // Only subclassing must succeed; a release may be refused, as for a stranger, without
        // failing the test.
        if (op[0] == '+') QVERIFY(sub.SubClassHwnd(ids[n], true));
        else if (op[0] == '-') sub.SubClassHwnd(ids[n], false);
        else delete widgets[n].data();
    }
    QStringList actual;
    for (qint32 v : sub.Hwnds()) {
        // Slot 0 prints as "0", a free slot (-1) as "-", and a handle of no named widget as "?".
        QString name = v == 0 ? "0" : v == -1 ? "-" : ids.key(v, "?");
        actual << name;
    }
    QCOMPARE(actual.join(' '), expectedSlots);
    for (const QString& n : widgets.keys())
        if (widgets[n]) QCOMPARE(sub.FindHwnd(ids[n]) != 0, expectedSlots.split(' ').contains(n));
    qDeleteAll(widgets);
}

void tst_subclass::cancelSwallowsClick() {
    QFETCH(bool, useHook);
    Window win;
    QVERIFY(QTest::qWaitForWindowExposed(&win.top));
    QSignalSpy clicked(win.button, &QPushButton::clicked);
    Interceptor icp(useHook);
    const qint32 h = HwndOf(win.button);
    QVERIFY(icp.Attach(h, true));
    QList<qint32> seen;
    // Every call sees lResult 0 and Cancel false, whatever the previous call left in them.
    icp.handler = [&](qint32 hwnd, qint32& m, qint32&, qint32&, qint32& lResult, bool& Cancel, QEvent* ev) {
        QCOMPARE(hwnd, h);
        QVERIFY(ev);
        QCOMPARE(lResult, 0);
        QCOMPARE(Cancel, false);
        if (m == QVMSG_LBUTTONDOWN || m == QVMSG_LBUTTONUP) {
            seen << m;
            // Cancelling both the press and the release keeps the button from ever being down, so
            // clicked never fires.
            lResult = 1;
            Cancel = true;
        }
    };
    QTest::mouseClick(win.button, Qt::LeftButton);
    QCOMPARE(seen, (QList<qint32>{QVMSG_LBUTTONDOWN, QVMSG_LBUTTONUP}));
    QCOMPARE(clicked.count(), 0);
    QVERIFY(!win.button->isDown());

    // A sent message returns the handler's lResult and the button never sees it.
    QCOMPARE(SendWindowMessage(h, QVMSG_LBUTTONDOWN, QVMK_LBUTTON, PackPoint(5, 5)), 1);
    QVERIFY(!win.button->isDown());

    // Without Cancel the same messages reach the button: pressed, released, clicked.
    icp.handler = nullptr;
    // With no handler the message becomes a press the button receives, and the send answers 1.
    QCOMPARE(SendWindowMessage(h, QVMSG_LBUTTONDOWN, QVMK_LBUTTON, PackPoint(5, 5)), 1);
    QVERIFY(win.button->isDown());
    SendWindowMessage(h, QVMSG_LBUTTONUP, 0, PackPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    // QVMSG_QEVENT messages are not turned back into events, so sending one does nothing and
    // answers 0.
    QCOMPARE(SendWindowMessage(h, QVMSG_QEVENT + int(QEvent::MouseButtonPress), 0, 0), 0); // no event from this
    // A handle that names no widget answers 0.
    QCOMPARE(SendWindowMessage(-3, QVMSG_LBUTTONDOWN, 0, 0), 0);
}

void tst_subclass::changedValuesReachWidget_data() {
    QTest::addColumn<bool>("useHook");
    QTest::addColumn<QString>("change");
    for (bool hook : {false, true}) {
        const char* k = hook ? "hook: " : "subclass: ";
        // addRow formats the name, so each change gets one row per kind.
        QTest::addRow("%sposition and modifiers", k) << hook << "position";
        QTest::addRow("%sright press made left", k) << hook << "button";
        QTest::addRow("%skey", k) << hook << "key";
    }
}

void tst_subclass::changedValuesReachWidget() {
    QFETCH(bool, useHook);
    QFETCH(QString, change);
    Window win;
    QVERIFY(QTest::qWaitForWindowExposed(&win.top));
    Interceptor icp(useHook);
    const qint32 h = HwndOf(win.a);
    QVERIFY(icp.Attach(h, true));
    // The handler edits the message in place; the widget receives an event rebuilt from the edited
    // values.
    icp.handler = [&](qint32, qint32& m, qint32& wParam, qint32& lParam, qint32&, bool&, QEvent*) {
        if (change == "position" && m == QVMSG_LBUTTONDOWN) {
            lParam = PackPoint(-3, 4);
            // Setting QVMK_SHIFT in wParam adds the Shift modifier to the delivered press.
            wParam |= QVMK_SHIFT;
        } else if (change == "button" && m == QVMSG_RBUTTONDOWN) {
            m = QVMSG_LBUTTONDOWN;
            wParam = QVMK_LBUTTON;
        } else if (change == "key" && m == QVMSG_KEYDOWN && wParam == Qt::Key_A) {
            wParam = Qt::Key_B;
            // For keys the modifiers travel in lParam, so adding Shift turns the delivered text
            // into "B".
            lParam |= QVMK_SHIFT;
        }
    };
    if (change == "position") {
        QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(20, 30));
        QCOMPARE(win.a->pressPos, QPointF(-3, 4));
        QCOMPARE(win.a->pressMods, Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(win.a->pressButton, Qt::LeftButton);
        QTest::mouseRelease(win.a, Qt::LeftButton, {}, QPoint(20, 30));
        // Unchanged events arrive as they were, fractions included.
        QMouseEvent exact(QEvent::MouseButtonPress, QPointF(7.25, 8.5), win.a->mapToGlobal(QPointF(7.25, 8.5)),
                          Qt::MiddleButton, Qt::MiddleButton, Qt::NoModifier);
        QCoreApplication::sendEvent(win.a, &exact);
        QCOMPARE(win.a->pressPos, QPointF(7.25, 8.5));
    } else if (change == "button") {
        QTest::mousePress(win.a, Qt::RightButton, {}, QPoint(6, 9));
        QCOMPARE(win.a->pressButton, Qt::LeftButton);
        QCOMPARE(win.a->pressPos, QPointF(6, 9));
        QTest::mouseRelease(win.a, Qt::RightButton, {}, QPoint(6, 9));
    } else {
        QTest::keyClick(win.a, Qt::Key_A);
        QCOMPARE(win.a->key, int(Qt::Key_B));
        QCOMPARE(win.a->text, QString("B"));
        QTest::keyClick(win.a, Qt::Key_C);
        QCOMPARE(win.a->key, int(Qt::Key_C));
        QCOMPARE(win.a->text, QString("c"));
    }
    // Key clicks cause no presses; the button row makes one; the position row makes two, the
    // intercepted press and the exact middle press.
    QCOMPARE(win.a->presses, change == "key" ? 0 : 1 + (change == "position"));
}

void tst_subclass::chainOfTwo() {
    // A widget subclassed and then hooked: the hook, attached later, sees each
    // message first; what it changes is what the subclasser sees; its Cancel stops both.
    Window win;
    QVERIFY(QTest::qWaitForWindowExposed(&win.top));
    Interceptor sub(false), hook(true);
    const qint32 h = HwndOf(win.a);
    QVERIFY(sub.Attach(h, true));
    // Attach order matters: the hook, attached second, runs ahead of the subclasser for every
    // message.
    QVERIFY(hook.Attach(h, true));
    QStringList order;
    bool hookCancels = false;
    hook.handler = [&](qint32, qint32& m, qint32&, qint32& lParam, qint32&, bool& Cancel, QEvent*) {
        if (m != QVMSG_LBUTTONDOWN) return;
        order << "hook";
        lParam = PackPoint(1, 2);
        Cancel = hookCancels;
    };
    sub.handler = [&](qint32, qint32& m, qint32&, qint32& lParam, qint32&, bool&, QEvent*) {
        if (m != QVMSG_LBUTTONDOWN) return;
        order << QString("sub %1,%2").arg(PointX(lParam)).arg(PointY(lParam));
    };
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(win.a, Qt::LeftButton, {}, QPoint(40, 40));
    // The subclasser reads 1,2, the point the hook wrote, and the widget's press lands there as
    // well.
    QCOMPARE(order, (QStringList{"hook", "sub 1,2"}));
    QCOMPARE(win.a->pressPos, QPointF(1, 2));

    order.clear();
    hookCancels = true;
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(order, QStringList{"hook"});
    // The cancelled press stopped before both the subclasser and the widget, so presses stays at
    // 1.
    QCOMPARE(win.a->presses, 1);

    // Releasing the earlier one keeps the later one working.
    QVERIFY(sub.Attach(h, false));
    hookCancels = false;
    order.clear();
    // The release comes first so the press that follows is a new one.
    QTest::mouseRelease(win.a, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(order, QStringList{"hook"});
    QCOMPARE(win.a->presses, 2);
}

void tst_subclass::reentrantDispatch() {
    QFETCH(bool, useHook);
    Window win;
    QVERIFY(QTest::qWaitForWindowExposed(&win.top));
    QStringList log;
    win.a->log = &log;
    win.b->log = &log;
    Interceptor icp(useHook);
    const qint32 ha = HwndOf(win.a), hb = HwndOf(win.b);
    QVERIFY(icp.Attach(ha, true));
    QVERIFY(icp.Attach(hb, true));
    int depth = 0;
    // Handles both widgets, using depth to tell nested dispatch from the outer one.
    icp.handler = [&](qint32 hwnd, qint32& m, qint32& wParam, qint32&, qint32& lResult, bool& Cancel, QEvent* ev) {
        const QString who = hwnd == ha ? "A" : "B";
        if (m == QVMSG_LBUTTONDOWN && hwnd == ha) {
            log << "A: handler in";
            ++depth;
            // While A's press is dispatched: a message to B, and a key to A itself.
            SendWindowMessage(hb, QVMSG_LBUTTONDOWN, QVMK_LBUTTON, PackPoint(1, 1));
            SendWindowMessage(ha, QVMSG_KEYDOWN, Qt::Key_X, 0);
            --depth;
            // The outer dispatch still has its own message and event.
            QCOMPARE(m, qint32(QVMSG_LBUTTONDOWN));
            QCOMPARE(ev->type(), QEvent::MouseButtonPress);
            log << "A: handler out";
        } else if (m == QVMSG_LBUTTONDOWN || m == QVMSG_KEYDOWN) {
            log << who + QString(": handler at depth %1").arg(depth);
            if (m == QVMSG_KEYDOWN) {
                // Swallowed, answering 7.
                lResult = 7;
                Cancel = true;
                QCOMPARE(wParam, qint32(Qt::Key_X));
            }
        }
    };
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(5, 5));
    // Order traced: A's handler starts, B's press is handled and reaches B at depth 1, A's key is
    // handled at depth 1 and swallowed, then A's handler ends and only then does A receive its own
    // press.
    QCOMPARE(log, (QStringList{"A: handler in", "B: handler at depth 1", "B: own press", "A: handler at depth 1",
                               "A: handler out", "A: own press"}));
    // The nested key was cancelled, so A never saw it.
    QCOMPARE(win.a->key, 0);
    // When a handler cancels, SendWindowMessage answers the handler's lResult, here 7.
    QCOMPARE(SendWindowMessage(ha, QVMSG_KEYDOWN, Qt::Key_X, 0), 7);

    // A handler may release the widget it is handling; the event still reaches it.
    log.clear();
    icp.handler = [&](qint32 hwnd, qint32& m, qint32&, qint32&, qint32&, bool&, QEvent*) {
        if (m == QVMSG_LBUTTONDOWN) {
            log << "released";
            // Releasing the widget from inside its own handler must not stop the current event
            // from reaching it.
            icp.Attach(hwnd, false);
        }
    };
    QTest::mouseRelease(win.a, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(win.a, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(5, 5));
    // Only the first press runs the handler; the second arrives after release and goes straight to
    // the widget.
    QCOMPARE(log, (QStringList{"released", "A: own press", "A: own press"}));
}

void tst_subclass::paintThroughDefaultWindowProc() {
    // The drawn-image pattern: let the widget paint completely, draw over it, and
    // swallow the paint so the widget does not paint over the drawing again.
    QFETCH(bool, useHook);
    Window win;
    QVERIFY(QTest::qWaitForWindowExposed(&win.top));
    Interceptor icp(useHook);
    const qint32 h = HwndOf(win.a);
    QVERIFY(icp.Attach(h, true));
    int paints = 0;
    icp.handler = [&](qint32 hwnd, qint32& m, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel, QEvent*) {
        if (m != QVMSG_PAINT) return;
        ++paints;
        // DefaultWindowProc runs the widget's own green paint inside this paint, so the red
        // outline drawn next lands on top of it.
        icp.Default(hwnd, m, wParam, lParam);
        QPainter p(win.a);
        p.setPen(QPen(Qt::red, 1, Qt::DotLine));
        p.drawRect(10, 20, 50, 40);
        lResult = 0;
        // Cancel stops the widget from painting a second time over the outline.
        Cancel = true;
    };
    // grab() makes the widget paint, which sends the paint through the interceptor.
    const QImage img = win.a->grab().toImage();
    QVERIFY(paints >= 1);
    QCOMPARE(img.pixelColor(5, 5), QColor(Qt::green));
    // The dotted outline lies on the rectangle's edges, the widget's green elsewhere.
    int onEdge = 0;
    for (int x = 0; x < img.width(); ++x) {
        for (int y = 0; y < img.height(); ++y) {
            if (img.pixelColor(x, y) != QColor(Qt::red)) continue;
            // drawRect(10, 20, 50, 40) with a 1-pixel pen covers columns 10 to 60 and rows 20 to
            // 60, so any red pixel must lie on those edges.
            const bool edge = ((x == 10 || x == 60) && y >= 20 && y <= 60) || ((y == 20 || y == 60) && x >= 10 && x <= 60);
            QVERIFY2(edge, qPrintable(QString("red at %1,%2").arg(x).arg(y)));
            ++onEdge;
        }
    }
    // The pen is dotted, so only part of the edge is red; more than 40 red pixels shows the
    // outline was drawn.
    QVERIFY(onEdge > 40);
    QCOMPARE(img.pixelColor(30, 40), QColor(Qt::green));

    // Outside a paint a paint message only schedules one; other widgets give 0.
    QCOMPARE(icp.Default(h, QVMSG_PAINT, 0, 0), 0);
    QCOMPARE(icp.Default(HwndOf(win.b), QVMSG_KEYDOWN, Qt::Key_A, 0), 0);
    // Outside any dispatch DefaultWindowProc makes the event from the message.
    QCOMPARE(icp.Default(h, QVMSG_KEYDOWN, Qt::Key_Q, 0), 1);
    QCOMPARE(win.a->key, int(Qt::Key_Q));
    // No Shift came with the message, so the text is lowercase.
    QCOMPARE(win.a->text, QString("q"));
}

void tst_subclass::destroyedInterceptorLeavesWidgetWorking() {
    QFETCH(bool, useHook);
    Window win;
    QVERIFY(QTest::qWaitForWindowExposed(&win.top));
    QSignalSpy clicked(win.button, &QPushButton::clicked);
    const qint32 hb = HwndOf(win.button), ha = HwndOf(win.a);
    {
        Interceptor icp(useHook);
        QVERIFY(icp.Attach(hb, true));
        QVERIFY(icp.Attach(ha, true));
        // Cancels presses and releases on both widgets, so the click below does not reach the
        // button.
        icp.handler = [&](qint32, qint32& m, qint32&, qint32&, qint32&, bool& Cancel, QEvent*) {
            Cancel = m == QVMSG_LBUTTONDOWN || m == QVMSG_LBUTTONUP;
        };
        QTest::mouseClick(win.button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 0);
        icp.Destroy(); // still intercepting both
    }
    // Destroying the interceptor removed its properties from both widgets it held.
    QVERIFY(!win.button->property(useHook ? "SMH_OLDPROC" : "SSC_OLDPROC").isValid());
    QVERIFY(!win.a->property(useHook ? "SMH_OBJADDR" : "SSC_OBJADDR").isValid());
    QTest::mouseClick(win.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QTest::mouseClick(win.a, Qt::LeftButton);
    QCOMPARE(win.a->presses, 1);

    // An interceptor destroyed by its own handler, while the event is dispatched.
    {
        Interceptor icp(useHook);
        QVERIFY(icp.Attach(hb, true));
        icp.handler = [&](qint32, qint32& m, qint32&, qint32&, qint32&, bool&, QEvent*) {
            // The interceptor destroys itself inside its own handler; the click still completes
            // and clicked reaches 2.
            if (m == QVMSG_LBUTTONDOWN) icp.Destroy();
        };
        QTest::mouseClick(win.button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 2);
        QVERIFY(!win.button->property(useHook ? "SMH_OLDPROC" : "SSC_OLDPROC").isValid());
    }

    // The widgets can be intercepted again, and a widget destroyed while intercepted
    // is harmless for the interceptor's end.
    Interceptor again(useHook);
    QVERIFY(again.Attach(hb, true));
    QVERIFY(again.Attach(ha, true));
    // A widget deleted while intercepted cannot be released afterwards, and the later Destroy must
    // still leave the button working.
    delete win.a;
    QVERIFY(!again.Attach(ha, false));
    again.Destroy();
    QTest::mouseClick(win.button, Qt::LeftButton);
    QCOMPARE(clicked.count(), 3);
}

void tst_subclass::hookKeepsEachWidgetsOwnHandling() {
    // One hook on two widgets: each widget's events go to that widget, and releasing
    // one of them leaves the other's events flowing to its own handling.
    Window win;
    QVERIFY(QTest::qWaitForWindowExposed(&win.top));
    clsMessageHook hook;
    QVERIFY(hook.MessageHookHwnd(HwndOf(win.a), true));
    QVERIFY(hook.MessageHookHwnd(HwndOf(win.b), true));
    // Releasing b leaves only a hooked, while each widget keeps its own key and mouse handling.
    QVERIFY(hook.MessageHookHwnd(HwndOf(win.b), false));
    QTest::keyClick(win.a, Qt::Key_K);
    QCOMPARE(win.a->key, int(Qt::Key_K));
    QCOMPARE(win.b->key, 0);
    QCOMPARE(hook.HookedHwnds(), QList<qint32>{HwndOf(win.a)});
    QTest::mouseClick(win.b, Qt::LeftButton);
    QCOMPARE(win.b->presses, 1);
    QCOMPARE(win.a->presses, 0);
}

void tst_subclass::paintsLeftToTheWidget() {
    // An owner that takes no paints is not raised for them, on the widgets it
    // intercepts already and on those it intercepts later; everything else still
    // reaches it, and another owner on the same widget that takes paints gets them.
    QFETCH(bool, useHook);
    Window win;
    QVERIFY(QTest::qWaitForWindowExposed(&win.top));
    // The second interceptor is of the other kind, because a second object of the same kind is
    // refused on the same widget.
    Interceptor icp(useHook), other(!useHook);
    const qint32 h = HwndOf(win.a);
    QVERIFY(icp.Attach(h, true));
    QStringList seen;
    icp.handler = [&](qint32 hwnd, qint32& m, qint32&, qint32&, qint32&, bool&, QEvent*) {
        if (m == QVMSG_PAINT) seen << QString("paint %1").arg(hwnd == h ? "A" : "B");
        else if (m == QVMSG_LBUTTONDOWN) seen << "press";
    };
    other.handler = [&](qint32, qint32& m, qint32&, qint32&, qint32&, bool&, QEvent*) {
        if (m == QVMSG_PAINT) seen << "other paint";
    };
    // Paint messages are on by default.
    QVERIFY(icp.sub ? icp.sub->PaintMessages() : icp.hook->PaintMessages());
    win.a->repaint();
    // Only icp is attached at this point, so other's handler is not called.
    QCOMPARE(seen, QStringList{"paint A"});

    icp.SetPaints(false);
    seen.clear();
    win.a->repaint();
    QTest::mousePress(win.a, Qt::LeftButton, {}, QPoint(40, 40));
    QTest::mouseRelease(win.a, Qt::LeftButton, {}, QPoint(40, 40));
    // The repaint raised no message for icp, yet the press still reached it.
    QCOMPARE(seen, QStringList{"press"});
    // The widget painted itself all the same.
    QCOMPARE(win.a->grab().toImage().pixelColor(30, 30), QColor(Qt::green));

    QVERIFY(other.Attach(h, true));
    seen.clear();
    win.a->repaint();
    // With icp's paints off, only other, which still takes paints, is raised for the repaint.
    QCOMPARE(seen, QStringList{"other paint"});
    QVERIFY(other.Attach(h, false));

    // Intercepted after being told: no paints either; told again: paints again.
    QVERIFY(icp.Attach(HwndOf(win.b), true));
    seen.clear();
    win.b->repaint();
    QVERIFY(seen.isEmpty());
    icp.SetPaints(true);
    win.a->repaint();
    win.b->repaint();
    // Turning paints back on applies to both widgets icp holds, in the order they were repainted.
    QCOMPARE(seen, (QStringList{"paint A", "paint B"}));
}

QTEST_MAIN(tst_subclass)
#include "tst_subclass.moc"
