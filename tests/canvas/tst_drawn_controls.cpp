// The five drawn live controls: the values they take and refuse by name, their
// geometry in twips, and what they paint (fill inside a shape, transparency,
// line direction, stretched picture, option mark, area box).
#include "canvas/modDrawnControls.h"
#include "canvas/modLiveControls.h"
#include "canvas/uctlImage.h"
#include "canvas/uctlLabel.h"
#include "canvas/uctlLine.h"
#include "canvas/uctlOption.h"
#include "canvas/uctlShape.h"
#include "platform/clsError.h"
#include "platform/modColor.h"
#include <QPaintEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <qdrawutil.h>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

using namespace qv;

namespace {
// Drives the five drawn live controls (label, shape, line, image and option button) through their
// name-based property interface and checks what they store, refuse and paint. Each test builds a
// Host, a shown 800 × 600 widget, and makes controls on it either by class with Make or by kind
// number through the factory. Properties go in with SetProp and come back with GetProp, and
// refusals come back as clsError numbers read through ErrorNumberOf. Painting is checked by
// grabbing a control into an ARGB32 image and reading pixels, or by comparing the whole image with
// what QPainter and qDrawWinPanel draw for the same rectangles. PaintLog watches every paint event
// in the application so that repaints can be counted, and sizes are given in twips at 15 twips per
// pixel.
constexpr qint32 RED = 0x0000FF;
// Each of these three colour numbers fills a different single byte, so a pixel painted with one
// can never match another.
constexpr qint32 GREEN = 0x00FF00;
constexpr qint32 BLUE = 0xFF0000;
// The literal is above qint32's range, so the cast gives the negative number with the same bits;
// labelPaintsColoursAndBorder shows this number drawn from the palette's Base role and read back
// unchanged.
constexpr qint32 SYS_WINDOW_BACK = static_cast<qint32>(0x80000005);

// A shown canvas-like parent, so widgets get real sizes and paint like on a page.
struct Host {
    // Every control made by Make is a child of this widget, so it is deleted with the Host when
    // the test function returns.
    QWidget canvas;
    // Shows the canvas and waits until the window system has exposed it, so later grabs and paint
    // events happen on a visible window; if the wait fails, QVERIFY records the failure and leaves
    // the constructor early.
    Host() {
        canvas.resize(800, 600);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    }
    // Creates a control of class T on the canvas at 150 twips from the left and top (10 pixels),
    // with the given size in twips, and shows it; the canvas owns it, so callers keep the raw
    // pointer and never delete it.
    template <class T> T* Make(int wTwips, int hTwips) {
        auto* w = new T(&canvas);
        w->SetProp("Left", 150);
        w->SetProp("Top", 150);
        w->SetProp("Width", wTwips);
        w->SetProp("Height", hTwips);
        w->show();
        return w;
    }
};

// Grabs what the widget paints, children included, into an image; the ARGB32 conversion keeps
// alpha, which IsClear relies on to find pixels the control left unpainted.
QImage Render(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }
// An exact match against the colour that a colour number converts to, so any blending at that
// pixel fails it.
bool IsColor(const QImage& img, int x, int y, qint32 number) {
    return img.pixelColor(x, y) == ColorFromNumber(number);
}
// True where nothing was painted into the grab: alpha is 0, whatever the colour channels hold.
bool IsClear(const QImage& img, int x, int y) { return img.pixelColor(x, y).alpha() == 0; }

// Builds a control through the factory by kind number, parented to parent, so the tests see the
// same class the factory hands out.
QWidget* MakeKind(int kind, QWidget* parent) {
    QWidget* w = CreateLiveControl(kind, parent);
    return w;
}

// The paints of every widget, with the area each covered.
class PaintLog : public QObject {
public:
    // One entry per paint event in arrival order, holding the receiver and the region it was asked
    // to paint; a widget painted twice appears twice.
    QList<QPair<QObject*, QRegion>> paints;
    // Filters the whole application, so paints of every widget are seen and not only those of one
    // control; only paints delivered while the log exists are recorded.
    PaintLog() { qApp->installEventFilter(this); }
    // Removing the filter on destruction stops later events from being sent to a destroyed object.
    ~PaintLog() override { qApp->removeEventFilter(this); }

protected:
    // Returning false lets every event, paints included, go on to its receiver, so the log only
    // observes and painting happens as it would without it.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) paints.append({o, static_cast<QPaintEvent*>(e)->region()});
        return false;
    }
};

// Runs f and returns the Number() of the clsError it throws, or 0 when it returns normally; any
// other exception goes on to the test framework.
int ErrorNumberOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const clsError& e) {
        return e.Number();
    }
    return 0;
}
} // namespace

// QtTest runs the private slots in declaration order; each ..._data slot fills a table whose rows
// rerun the slot of the same name, and each slot makes its own Host, so no state carries over
// between rows.
class TestDrawnControls : public QObject {
    Q_OBJECT
private slots:
    // --- common to all five ------------------------------------------------
    void factoryAndGeometry_data() {
        // Each row pairs a kind number with the class name the factory must produce for it,
        // namespace included.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::newRow("label") << int(KIND_LABEL) << "qv::uctlLabel";
        QTest::newRow("shape") << int(KIND_SHAPE) << "qv::uctlShape";
        QTest::newRow("line") << int(KIND_LINE) << "qv::uctlLine";
        QTest::newRow("image") << int(KIND_IMAGE) << "qv::uctlImage";
        QTest::newRow("option") << int(KIND_OPTION) << "qv::uctlOption";
    }
    void factoryAndGeometry() {
        QFETCH(int, kind);
        QFETCH(QString, className);
        Host host;
        QWidget* w = MakeKind(kind, &host.canvas);
        QVERIFY(w);
        // metaObject reports the most derived class, so a factory that returned a base class or a
        // neighbouring class fails here.
        QCOMPARE(QString(w->metaObject()->className()), className);
        // Every kind must also be a clsLiveControlBase, the type whose Kind, SetIdentity and Hwnd
        // are used below.
        auto* live = dynamic_cast<clsLiveControlBase*>(w);
        QVERIFY(live);
        QCOMPARE(live->Kind(), kind);
        // The third number given to SetIdentity is what both the hwnd property and Hwnd() must
        // report back.
        live->SetIdentity(kind, 3, 4711, ArrayNameOfKind(kind));
        QCOMPARE(live->GetProp("hwnd").toInt(), 4711);
        QCOMPARE(live->Hwnd(), 4711);

        // Twips are kept exactly; the widget gets them at 15 twips per pixel.
        live->SetProp("Left", 300);
        live->SetProp("Top", 450);
        live->SetProp("Width", 1210);
        live->SetProp("Height", 600);
        // At 15 twips per pixel, 300 gives 20, 450 gives 30 and 600 gives 40, while 1210 is 80.67
        // and is shown as 81 pixels.
        QCOMPARE(w->geometry(), QRect(20, 30, 81, 40));
        // Reading back gives the twips as set, 1210, and not the 81 × 15 = 1215 that the pixels
        // would give.
        QCOMPARE(live->GetProp("Width").toInt(), 1210);
        QCOMPARE(live->GetProp("Left").toInt(), 300);
        // A negative size is refused with 380, the number that every out-of-range value in
        // refusedValues gets.
        QCOMPARE(ErrorNumberOf([&] { live->SetProp("Width", -15); }), 380);
        // An unknown name fails with 438 for setting and for reading alike.
        QCOMPARE(ErrorNumberOf([&] { live->SetProp("NoSuchName", 1); }), 438);
        QCOMPARE(ErrorNumberOf([&] { live->GetProp("NoSuchName"); }), 438);
    }

    // Positions and sizes at the ends of the Long range are held at what the
    // toolkit can show; the far edge (position + size) never leaves the range.
    void geometryAtTheEndsOfTheRange_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<qint32>("firstValue");
        QTest::addColumn<QString>("second");
        QTest::addColumn<qint32>("secondValue");
        // Rows set a position and a size at or near the ends of the signed 32-bit range, in both
        // orders, so the holding back is seen whether the size or the position comes last.
        const qint32 maxL = std::numeric_limits<qint32>::max();
        const qint32 minL = std::numeric_limits<qint32>::min();
        QTest::newRow("far right, then wide") << "Left" << maxL << "Width" << maxL;
        // Here the position comes last, 10 short of the maximum and after a maximum width, so at
        // least one of the two must give way for their sum to stay in range.
        QTest::newRow("wide, then far right") << "Width" << maxL << "Left" << maxL - 10;
        QTest::newRow("far left, then wide") << "Left" << minL << "Width" << maxL;
        QTest::newRow("far down, then tall") << "Top" << maxL << "Height" << maxL;
        // A height of maxL - 1 added to minL gives -2, so this row tests the lower end of the
        // range rather than an overflow at the top.
        QTest::newRow("far up, then tall") << "Top" << minL << "Height" << maxL - 1;
    }
    void geometryAtTheEndsOfTheRange() {
        QFETCH(QString, first);
        QFETCH(qint32, firstValue);
        QFETCH(QString, second);
        QFETCH(qint32, secondValue);
        Host host;
        auto* w = host.Make<uctlLabel>(600, 300);
        w->SetProp(first, firstValue);
        w->SetProp(second, secondValue);
        // Read as 64-bit so that position + size can be added below without overflowing.
        const qint64 left = w->GetProp("Left").toLongLong(), top = w->GetProp("Top").toLongLong();
        const qint64 width = w->GetProp("Width").toLongLong(), height = w->GetProp("Height").toLongLong();
        QVERIFY(width >= 0 && height >= 0);
        QVERIFY(left + width <= std::numeric_limits<qint32>::max());
        QVERIFY(top + height <= std::numeric_limits<qint32>::max());
        // Strictly greater: no position may stay at the very minimum even when that minimum was
        // asked for.
        QVERIFY(left > std::numeric_limits<qint32>::min() && top > std::numeric_limits<qint32>::min());
        // Moved as far as the toolkit goes, in the direction asked for.
        const qint64 asked = qint64(first == QLatin1String("Left") || first == QLatin1String("Top") ? firstValue
                                                                                                    : secondValue);
        // Rows that set Top check the vertical position; all other rows check the horizontal one.
        const qint64 held = (first == QLatin1String("Top") || second == QLatin1String("Top")) ? top : left;
        // A positive request must end far to the right or down, beyond a million twips, and a
        // negative one far to the left or up; a position pulled back to near zero fails either
        // way.
        QVERIFY(asked > 0 ? held > 1000000 : held < -1000000);
        QVERIFY(w->TwipsRect().isValid());
        // The widget's own pixel geometry must not come out with a negative size after the holding
        // back.
        const QRect g = w->geometry();
        QVERIFY(g.width() >= 0 && g.height() >= 0);
    }

    // Every name a control accepts, read back as it reports it.
    void acceptedValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // A number with the high bit set, kept as qint32 so that its type matches what GetProp
        // returns; the colour properties below take it and return it unchanged.
        const QVariant sysText = qint32(0x80000008);
        QTest::newRow("label Caption") << int(KIND_LABEL) << "Caption" << QVariant("Tank 1") << QVariant("Tank 1");
        // A number given as Caption is stored as its text, so GetProp returns the QString "12.5".
        QTest::newRow("label Caption number") << int(KIND_LABEL) << "Caption" << QVariant(12.5) << QVariant("12.5");
        QTest::newRow("label Alignment") << int(KIND_LABEL) << "Alignment" << QVariant(2) << QVariant(2);
        // Text that holds a number is converted, so "1" reads back as the int 1.
        QTest::newRow("label Alignment text") << int(KIND_LABEL) << "Alignment" << QVariant("1") << QVariant(1);
        QTest::newRow("label Appearance") << int(KIND_LABEL) << "Appearance" << QVariant(0) << QVariant(0);
        QTest::newRow("label BorderStyle") << int(KIND_LABEL) << "BorderStyle" << QVariant(1) << QVariant(1);
        QTest::newRow("label BackColor") << int(KIND_LABEL) << "BackColor" << QVariant(RED) << QVariant(RED);
        QTest::newRow("label ForeColor sys") << int(KIND_LABEL) << "ForeColor" << sysText << sysText;
        // A size is kept as given (single precision), so a fractional size survives a save.
        QTest::newRow("label FontSize 9") << int(KIND_LABEL) << "FontSize" << QVariant(9) << QVariant(9.0f);
        QTest::newRow("label FontSize 9.75") << int(KIND_LABEL) << "FontSize" << QVariant(9.75) << QVariant(9.75f);
        QTest::newRow("label FontSize 10.5") << int(KIND_LABEL) << "FontSize" << QVariant(10.5) << QVariant(10.5f);
        QTest::newRow("label FontBold") << int(KIND_LABEL) << "FontBold" << QVariant(true) << QVariant(true);
        QTest::newRow("label Enabled") << int(KIND_LABEL) << "Enabled" << QVariant(false) << QVariant(false);
        // Visible takes the word False and reads back as a bool.
        QTest::newRow("label Visible") << int(KIND_LABEL) << "Visible" << QVariant("False") << QVariant(false);

        QTest::newRow("shape Shape") << int(KIND_SHAPE) << "Shape" << QVariant(5) << QVariant(5);
        QTest::newRow("shape FillStyle") << int(KIND_SHAPE) << "FillStyle" << QVariant(7) << QVariant(7);
        QTest::newRow("shape FillColor") << int(KIND_SHAPE) << "FillColor" << QVariant(GREEN) << QVariant(GREEN);
        QTest::newRow("shape BorderStyle") << int(KIND_SHAPE) << "BorderStyle" << QVariant(6) << QVariant(6);
        // 8192 is the widest border that is accepted; refusedValues shows that 8193 and 0 are
        // refused.
        QTest::newRow("shape BorderWidth") << int(KIND_SHAPE) << "BorderWidth" << QVariant(8192) << QVariant(8192);
        // A colour given as &H hex text is converted and reads back as a number equal to BLUE.
        QTest::newRow("shape BorderColor") << int(KIND_SHAPE) << "BorderColor" << QVariant("&HFF0000") << QVariant(BLUE);
        QTest::newRow("shape BackStyle") << int(KIND_SHAPE) << "BackStyle" << QVariant(1) << QVariant(1);
        QTest::newRow("shape BackColor") << int(KIND_SHAPE) << "BackColor" << QVariant(BLUE) << QVariant(BLUE);

        QTest::newRow("line BorderStyle") << int(KIND_LINE) << "BorderStyle" << QVariant(0) << QVariant(0);
        QTest::newRow("line BorderWidth") << int(KIND_LINE) << "BorderWidth" << QVariant(4) << QVariant(4);
        QTest::newRow("line BorderColor") << int(KIND_LINE) << "BorderColor" << sysText << sysText;
        QTest::newRow("line FlipHorizontal") << int(KIND_LINE) << "FlipHorizontal" << QVariant("True") << QVariant(true);
        // The line also accepts m_bFlipH by name, taking a bool and returning one.
        QTest::newRow("line m_bFlipH") << int(KIND_LINE) << "m_bFlipH" << QVariant(true) << QVariant(true);

        QTest::newRow("image Stretch") << int(KIND_IMAGE) << "Stretch" << QVariant(true) << QVariant(true);
        QTest::newRow("image Appearance") << int(KIND_IMAGE) << "Appearance" << QVariant(0) << QVariant(0);
        QTest::newRow("image BorderStyle") << int(KIND_IMAGE) << "BorderStyle" << QVariant(0) << QVariant(0);

        QTest::newRow("option Caption") << int(KIND_OPTION) << "Caption" << QVariant("Auto") << QVariant("Auto");
        // Value on the option button is text: "1" reads back as text, the number 0 as "0", and
        // true as "1".
        QTest::newRow("option Value") << int(KIND_OPTION) << "Value" << QVariant("1") << QVariant("1");
        QTest::newRow("option Value number") << int(KIND_OPTION) << "Value" << QVariant(0) << QVariant("0");
        QTest::newRow("option Value bool") << int(KIND_OPTION) << "Value" << QVariant(true) << QVariant("1");
        // The option button's Alignment takes any number, 7 included; optionLayout shows such a
        // value (-4) placed like 1.
        QTest::newRow("option Alignment any") << int(KIND_OPTION) << "Alignment" << QVariant(7) << QVariant(7);
        QTest::newRow("option BackColor") << int(KIND_OPTION) << "BackColor" << QVariant(RED) << QVariant(RED);
        QTest::newRow("option ForeColor") << int(KIND_OPTION) << "ForeColor" << QVariant(BLUE) << QVariant(BLUE);
        // Setting Enabled to true still reads back as false on the option button;
        // optionClicksEvenWhenDisabled shows that the widget itself stays enabled.
        QTest::newRow("option Enabled ignored") << int(KIND_OPTION) << "Enabled" << QVariant(true) << QVariant(false);
        QTest::newRow("option FontSize") << int(KIND_OPTION) << "FontSize" << QVariant(9) << QVariant(9.0f);
        QTest::newRow("option FontSize 14.25") << int(KIND_OPTION) << "FontSize" << QVariant(14.25) << QVariant(14.25f);
    }
    void acceptedValues() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        Host host;
        // The unique_ptr is declared after the Host and deletes the control first; a deleted child
        // leaves its parent's list of children, so the canvas does not delete it a second time.
        std::unique_ptr<QWidget> w(MakeKind(kind, &host.canvas));
        // AsLiveControl gives the name-based property interface for any of the five kinds.
        ILiveControl* live = AsLiveControl(w.get());
        live->SetProp(name, value);
        const QVariant got = live->GetProp(name);
        // Types are compared first because QVariant compares numbers across types: the int 9 and
        // the float 9.0 would pass the value check on their own.
        QCOMPARE(got.metaType(), expected.metaType());
        QCOMPARE(got, expected);
    }

    // What each control refuses, with the error the caller gets; the old value stays.
    void refusedValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("error");
        // In these rows 380 goes with numbers out of range, 13 with text where a number is needed
        // ("left", "red"), and 438 with a name that cannot be set.
        QTest::newRow("label Alignment 3") << int(KIND_LABEL) << "Alignment" << QVariant(3) << 380;
        QTest::newRow("label Alignment -1") << int(KIND_LABEL) << "Alignment" << QVariant(-1) << 380;
        QTest::newRow("label Alignment text") << int(KIND_LABEL) << "Alignment" << QVariant("left") << 13;
        QTest::newRow("label Appearance 2") << int(KIND_LABEL) << "Appearance" << QVariant(2) << 380;
        QTest::newRow("label BorderStyle 2") << int(KIND_LABEL) << "BorderStyle" << QVariant(2) << 380;
        QTest::newRow("label BackColor -1") << int(KIND_LABEL) << "BackColor" << QVariant(-1) << 380;
        // 0x1000000 is one more than the largest three-byte number, so plain colours must fit in
        // three bytes, while the high-bit numbers of acceptedValues pass.
        QTest::newRow("label BackColor 2^24") << int(KIND_LABEL) << "BackColor" << QVariant(0x1000000) << 380;
        QTest::newRow("label FontSize 0") << int(KIND_LABEL) << "FontSize" << QVariant(0) << 380;
        QTest::newRow("shape Shape 6") << int(KIND_SHAPE) << "Shape" << QVariant(6) << 380;
        QTest::newRow("shape FillStyle 8") << int(KIND_SHAPE) << "FillStyle" << QVariant(8) << 380;
        QTest::newRow("shape BorderStyle 7") << int(KIND_SHAPE) << "BorderStyle" << QVariant(7) << 380;
        QTest::newRow("shape BorderWidth 0") << int(KIND_SHAPE) << "BorderWidth" << QVariant(0) << 380;
        QTest::newRow("shape BorderWidth 8193") << int(KIND_SHAPE) << "BorderWidth" << QVariant(8193) << 380;
        QTest::newRow("shape FillColor -5") << int(KIND_SHAPE) << "FillColor" << QVariant(-5) << 380;
        QTest::newRow("shape BackStyle 2") << int(KIND_SHAPE) << "BackStyle" << QVariant(2) << 380;
        QTest::newRow("line BorderWidth 0") << int(KIND_LINE) << "BorderWidth" << QVariant(0) << 380;
        QTest::newRow("line BorderStyle -1") << int(KIND_LINE) << "BorderStyle" << QVariant(-1) << 380;
        QTest::newRow("line BorderColor text") << int(KIND_LINE) << "BorderColor" << QVariant("red") << 13;
        // X1 can be read (lineEndPoints reads it), but setting it fails in the same way as an
        // unknown name.
        QTest::newRow("line X1 read only") << int(KIND_LINE) << "X1" << QVariant(5) << 438;
        QTest::newRow("image Appearance 2") << int(KIND_IMAGE) << "Appearance" << QVariant(2) << 380;
        QTest::newRow("image BorderStyle 5") << int(KIND_IMAGE) << "BorderStyle" << QVariant(5) << 380;
        // A picture property refuses a plain number; imagePictureClearsAndKeeps shows that it
        // takes file names, images and pixmaps.
        QTest::newRow("image Picture number") << int(KIND_IMAGE) << "Picture" << QVariant(5) << 380;
        // Although acceptedValues takes 0x80000008, 0x7FFFFFFF, which has no high bit, is above
        // the colour range and is refused.
        QTest::newRow("option ForeColor 2^31-1") << int(KIND_OPTION) << "ForeColor" << QVariant(0x7FFFFFFF) << 380;
        // The option pictures refuse a file name given as text, unlike the image's Picture.
        QTest::newRow("option Picture1 text") << int(KIND_OPTION) << "Picture1" << QVariant("x.bmp") << 380;
    }
    void refusedValues() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(int, error);
        Host host;
        std::unique_ptr<QWidget> w(MakeKind(kind, &host.canvas));
        ILiveControl* live = AsLiveControl(w.get());
        QVariant before;
        // The old value is read first, except for names that cannot be read back at all.
        if (error != 438) before = live->GetProp(name);
        QCOMPARE(ErrorNumberOf([&] { live->SetProp(name, value); }), error);
        // After a 438 there is nothing to compare, because the name has no value to keep.
        if (error == 438) return;
        const QVariant after = live->GetProp(name);
        // QPixmap has no equality operator, so a kept picture is recognised by its cache key,
        // which changes whenever the pixmap's data does.
        if (before.metaType() == QMetaType::fromType<QPixmap>())
            QCOMPARE(after.value<QPixmap>().cacheKey(), before.value<QPixmap>().cacheKey());
        else
            QCOMPARE(after, before);
    }

    // --- label ---------------------------------------------------------------
    void labelPaintsColoursAndBorder() {
        Host host;
        // 1500 × 600 twips is 100 × 40 pixels, so (99, 39) is the bottom-right pixel.
        auto* l = host.Make<uctlLabel>(1500, 600);
        l->SetProp("BackColor", RED);
        l->SetProp("ForeColor", BLUE);
        QImage img = Render(l);
        QVERIFY(IsColor(img, 50, 20, RED));
        // Without a border, the back colour reaches the corner pixel.
        QVERIFY(IsColor(img, 0, 0, RED));

        l->SetProp("BorderStyle", 1);
        l->SetProp("Appearance", 0);
        img = Render(l);
        QVERIFY(IsColor(img, 0, 0, BLUE));  // the flat border takes the fore colour
        QVERIFY(IsColor(img, 99, 39, BLUE));
        // The flat border is one pixel wide: one pixel further in, the back colour shows again.
        QVERIFY(IsColor(img, 1, 1, RED));

        // A system colour is drawn with the widget's palette, and follows it.
        l->SetProp("BackColor", SYS_WINDOW_BACK);
        // The palette changes after the colour is set and the next paint still picks up the new
        // Base colour, so the system colour is looked up at paint time and not when it is set.
        QPalette pal = l->palette();
        pal.setColor(QPalette::Base, QColor(0, 128, 0));
        l->setPalette(pal);
        img = Render(l);
        QCOMPARE(img.pixelColor(50, 20), QColor(0, 128, 0));
        // The property keeps the system number rather than the colour it was drawn with.
        QCOMPARE(l->GetProp("BackColor").toInt(), SYS_WINDOW_BACK);
    }

    // The frame drawn from rectangles is the toolkit's frame, pixel for pixel: every
    // small size (where the inner ring goes), both kinds, plain and system colours,
    // on whole-pixel offsets and on a scaled painter (which the toolkit draws).
    // A frame partly off the device is the part of the whole frame that shows (the
    // toolkit's polylines, cut at the device's edge, lose the far corner's pixel:
    // the whole frame drawn elsewhere is the reference then).
    void winPanelAsToolkitDraws_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sunken");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<qreal>("scale");
        QList<QSize> sizes;
        // Every pair of widths and heights from 0 to 6, plus 9, is crossed, so the empty frame and
        // each small size are covered; two long thin sizes cover the ordinary case.
        for (int w : {0, 1, 2, 3, 4, 5, 6, 9})
            for (int h : {0, 1, 2, 3, 4, 5, 6, 9}) sizes << QSize(w, h);
        sizes << QSize(100, 23) << QSize(17, 200);
        for (const QSize& size : sizes)
            for (bool sunken : {true, false})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height())
                                             .arg(sunken ? "sunken" : "raised")))
                    << size << sunken << QPointF(3, 2) << qreal(1);
        // An offset of (-5, -4) puts the frame's top-left corner off the image; the reference is
        // drawn whole at (59, 60) in the margin and cropped back to the same view.
        QTest::newRow("cut at the left and top") << QSize(30, 20) << true << QPointF(-5, -4) << qreal(1);
        QTest::newRow("cut at the top") << QSize(30, 20) << false << QPointF(2, -1) << qreal(1);
        QTest::newRow("cut at the right and bottom") << QSize(30, 20) << true << QPointF(20, 15) << qreal(1);
        // The half-pixel offset and the 1.5 scale are not whole placements, so these two rows
        // compare against the reference drawn at the same spot with no margin.
        QTest::newRow("half-pixel offset") << QSize(30, 20) << true << QPointF(2.5, 1.5) << qreal(1);
        QTest::newRow("scaled") << QSize(30, 20) << false << QPointF(1, 1) << qreal(1.5);
    }
    void winPanelAsToolkitDraws() {
        QFETCH(QSize, size);
        QFETCH(bool, sunken);
        QFETCH(QPointF, offset);
        QFETCH(qreal, scale);
        QPalette colours; // each role its own colour, so that a swapped edge shows
        colours.setColor(QPalette::Dark, QColor(10, 20, 30));
        colours.setColor(QPalette::Light, QColor(250, 240, 230));
        colours.setColor(QPalette::Shadow, QColor(60, 0, 0));
        colours.setColor(QPalette::Midlight, QColor(0, 200, 0));
        colours.setColor(QPalette::Button, QColor(0, 0, 200)); // never drawn, unlike the others
        // A placement is whole at scale 1 with both offsets integers, which is true for every row
        // except the last two.
        const bool whole = scale == 1 && offset.x() == std::floor(offset.x()) && offset.y() == std::floor(offset.y());
        // The frame is drawn with both the test palette of distinct colours and the application's
        // own palette, so ordinary colours that roles share are covered too.
        for (const QPalette& pal : {colours, QApplication::palette()}) {
            // The image is at least 38 × 28 and always 8 pixels wider and taller than the frame,
            // for example 108 × 31 for 100 × 23, so a frame at (3, 2) has room around it.
            QImage drawn(QSize(38, 28).expandedTo(size + QSize(8, 8)), QImage::Format_ARGB32_Premultiplied);
            // No role in the test palette is magenta, so untouched pixels match on both sides and
            // any stray pixel shows.
            drawn.fill(Qt::magenta);
            {
                // The scope closes the painter before the image is compared.
                QPainter p(&drawn);
                p.translate(offset);
                p.scale(scale, scale);
                DrawWinPanel(p, QRect(QPoint(0, 0), size), pal, sunken);
            }
            // The margin is larger than any negative offset used here (5 at most), so the
            // reference frame lies wholly on its image.
            constexpr int kMargin = 64;
            QImage expected(drawn.size() + QSize(2 * kMargin, 2 * kMargin), drawn.format());
            expected.fill(Qt::magenta);
            {
                QPainter p(&expected);
                p.translate(whole ? QPointF(kMargin, kMargin) + offset : offset);
                p.scale(scale, scale);
                qDrawWinPanel(&p, QRect(QPoint(0, 0), size), pal, sunken);
            }
            // Cropping at the margin puts the reference back at the offset the drawn frame used;
            // for fractional placements, the top-left part at the same offset is kept.
            expected = whole ? expected.copy(QRect(QPoint(kMargin, kMargin), drawn.size()))
                             : expected.copy(QRect(QPoint(0, 0), drawn.size()));
            // Image equality compares every pixel, so a single swapped edge colour or a missing
            // corner fails the row.
            QVERIFY(drawn == expected);
        }
    }

    // The label as a whole — background, each border and the caption in it — as
    // the toolkit draws the same: the frame with qDrawWinPanel, the caption with
    // drawText word-wrapped into the text rectangle.
    void labelDrawnAsToolkitDraws_data() {
        QTest::addColumn<int>("borderStyle");
        QTest::addColumn<int>("appearance");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("twips");
        // 2 borders × 2 appearances × 4 captions × 4 sizes make 64 rows; 60 × 60 and 75 × 45 twips
        // are only 4 × 4 and 5 × 3 pixels, smaller than the frame and the caption.
        for (int border : {0, 1})
            for (int appearance : {0, 1})
                for (const char* caption : {"", "123.5", "Pump 2 running", "1234567890123"})
                    for (QSize twips : {QSize(1500, 300), QSize(600, 900), QSize(60, 60), QSize(75, 45)})
                        QTest::newRow(qPrintable(QStringLiteral("border %1, appearance %2, '%3', %4x%5")
                                                     .arg(border).arg(appearance).arg(QLatin1String(caption))
                                                     .arg(twips.width()).arg(twips.height())))
                            << border << appearance << QString::fromLatin1(caption) << twips;
    }
    void labelDrawnAsToolkitDraws() {
        QFETCH(int, borderStyle);
        QFETCH(int, appearance);
        QFETCH(QString, caption);
        QFETCH(QSize, twips);
        Host host;
        auto* l = host.Make<uctlLabel>(twips.width(), twips.height());
        // The colour numbers mix different byte values, so a reference drawn with its channels
        // swapped would differ.
        l->SetProp("BackColor", 0xC0E0FF);
        l->SetProp("ForeColor", 0x402000);
        l->SetProp("BorderStyle", borderStyle);
        l->SetProp("Appearance", appearance);
        l->SetProp("Caption", caption);
        const QImage drawn = Render(l);
        // The reference is painted on a pixmap of the label's size with plain QPainter calls,
        // using the label's own text rectangle and font.
        QPixmap pix(l->size());
        pix.setDevicePixelRatio(l->devicePixelRatioF());
        {
            QPainter p(&pix);
            p.fillRect(l->rect(), ColorFromNumber(0xC0E0FF));
            // BorderStyle 1 with Appearance 1 is the sunken panel in the label's palette, with
            // Appearance 0 it is a one-pixel rectangle in the fore colour, and BorderStyle 0 draws
            // no frame whatever the Appearance.
            if (borderStyle == 1 && appearance == 1) {
                qDrawWinPanel(&p, l->rect(), l->palette(), true);
            } else if (borderStyle == 1) {
                p.setPen(ColorFromNumber(0x402000));
                // adjusted(0, 0, -1, -1) makes drawRect's outline land on the last pixel row and
                // column rather than one past them.
                p.drawRect(l->rect().adjusted(0, 0, -1, -1));
            }
            p.setPen(ColorFromNumber(0x402000));
            p.setFont(l->font());
            // Alignment is never set here, so the label's starting alignment must place the
            // caption as AlignLeft does.
            p.drawText(l->TextRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, caption);
        }
        const QImage expected = pix.toImage().convertToFormat(QImage::Format_ARGB32);
        // Sizes are compared first, so a size mismatch reports its own failure instead of an
        // unequal image.
        QCOMPARE(drawn.size(), expected.size());
        QVERIFY(drawn == expected);
    }

    void labelAlignmentPlacesCaption_data() {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("expectedSide");  // -1 left third, 0 middle third, 1 right third
        // Alignment 0 is left, 1 is right and 2 is centre.
        QTest::newRow("left") << 0 << -1;
        QTest::newRow("right") << 1 << 1;
        QTest::newRow("centre") << 2 << 0;
    }
    void labelAlignmentPlacesCaption() {
        QFETCH(int, alignment);
        QFETCH(int, expectedSide);
        Host host;
        // 3000 × 450 twips is 200 × 30 pixels, so each third is 66 pixels wide.
        auto* l = host.Make<uctlLabel>(3000, 450);
        l->SetProp("BackColor", 0xFFFFFF);
        l->SetProp("ForeColor", 0);
        l->SetProp("Caption", "II");
        l->SetProp("Alignment", alignment);
        const QImage img = Render(l);
        int minX = img.width(), maxX = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() < 128) { minX = qMin(minX, x); maxX = qMax(maxX, x); }
        QVERIFY2(maxX >= 0, "caption not drawn");
        const int centre = (minX + maxX) / 2;
        const int third = img.width() / 3;
        // With a width of 200 the third is 66: a centre below 66 is left, one at 132 or more is
        // right, and anything between is the middle.
        const int side = centre < third ? -1 : centre >= 2 * third ? 1 : 0;
        QCOMPARE(side, expectedSide);
    }

    // Captions of numbers are placed from the font's glyphs without a full text
    // layout: they must come out as the toolkit draws the same text word-wrapped
    // into the label's text rectangle, whatever the alignment, size or weight, and
    // a caption too wide for one line still wraps.
    void labelCaptionDrawnAsToolkitDraws_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("widthTwips");
        QTest::addColumn<int>("heightTwips");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("border"); // a flat border, inside which the caption is cut
        QTest::addColumn<bool>("italic");
        QTest::newRow("digits left") << "1234567890" << 0 << 2400 << 900 << 9.0 << false << false << false;
        QTest::newRow("decimal right") << "-12.5" << 1 << 1500 << 900 << 9.0 << false << false << false;
        QTest::newRow("separators centre") << "1,234.56%" << 2 << 1800 << 900 << 12.0 << false << false << false;
        QTest::newRow("time bold") << "12:30:05" << 0 << 1800 << 900 << 10.0 << true << false << false;
        QTest::newRow("fraction large") << "(3/4)+7" << 2 << 3000 << 900 << 20.0 << false << false << false;
        // A label 10 pixels high holds a 12-point caption, so part of the line falls outside it.
        QTest::newRow("cut off below") << "4711" << 0 << 1500 << 150 << 12.0 << false << false << false;
        // 570 twips is 38 pixels wide for five digits.
        QTest::newRow("just fits across") << "88888" << 1 << 570 << 225 << 9.0 << false << false << false;
        QTest::newRow("too wide wraps") << "12345 67890" << 0 << 600 << 900 << 9.0 << false << false << false;
        QTest::newRow("too wide unbroken") << "123456789012345" << 1 << 600 << 900 << 9.0 << false << false << false;
        QTest::newRow("letters") << "Tank 12.5" << 2 << 1800 << 900 << 9.0 << false << false << false;
        // Wider than the rectangle: one line, cut at its edges wherever the
        // alignment puts it, unless the line breaker finds a place to wrap.
        QTest::newRow("too wide, left") << "-1234567.25" << 0 << 300 << 900 << 9.0 << false << false << false;
        QTest::newRow("too wide, centred") << "98765432.1" << 2 << 300 << 900 << 12.0 << false << false << false;
        QTest::newRow("too wide in a border") << "12:34:56" << 1 << 300 << 900 << 14.0 << true << true << false;
        QTest::newRow("too wide, cut below") << "-1234567.25" << 1 << 300 << 150 << 12.0 << false << false << false;
        QTest::newRow("too wide, italic") << "4747.5" << 2 << 200 << 900 << 20.0 << false << false << true;
        QTest::newRow("too wide, may break") << "5%((3((4" << 0 << 150 << 900 << 12.0 << false << false << false;
        QTest::newRow("too wide, brackets") << "(1)(2)(3)(4)" << 2 << 300 << 900 << 9.0 << false << false << false;
        QTest::newRow("too wide, slashes") << "1/2/3/4/5/6" << 1 << 300 << 900 << 9.0 << false << false << false;
        // At the border: the glyphs that cross the text rectangle are cut there and
        // the border stays whole.
        QTest::newRow("border, room enough") << "-12.5" << 1 << 1500 << 900 << 9.0 << false << true << false;
        QTest::newRow("border, descenders cut") << "(12,5)" << 0 << 1500 << 210 << 9.0 << false << true << false;
        QTest::newRow("border, digits cut") << "905" << 2 << 1500 << 180 << 14.0 << true << true << false;
        QTest::newRow("border, one pixel to spare") << "(12,5)" << 0 << 1500 << 270 << 9.0 << false << true << false;
        // 390 twips is 26 pixels wide.
        QTest::newRow("border, exactly as wide") << "-8.8" << 2 << 390 << 900 << 9.0 << false << true << false;
        // Width 0: the text rectangle exactly as wide as the caption's advance, so
        // that a glyph reaching beyond its advance would touch the air around it.
        QTest::newRow("italic, exactly as wide") << "1717" << 1 << 0 << 900 << 20.0 << false << false << true;
        QTest::newRow("italic in a border") << "4747" << 0 << 0 << 900 << 20.0 << true << true << true;
        QTest::newRow("italic, room enough") << "1717" << 0 << 3000 << 900 << 20.0 << false << false << true;
        QTest::newRow("slash first, exactly as wide") << "/5" << 0 << 0 << 900 << 20.0 << false << false << false;
        QTest::newRow("slash last, right") << "5/" << 1 << 0 << 900 << 20.0 << false << false << false;
        QTest::newRow("italic bold centred") << "(7)" << 2 << 0 << 900 << 20.0 << true << false << true;
    }
    void labelCaptionDrawnAsToolkitDraws() {
        QFETCH(QString, caption);
        QFETCH(int, alignment);
        QFETCH(int, widthTwips);
        QFETCH(int, heightTwips);
        QFETCH(double, fontSize);
        QFETCH(bool, bold);
        QFETCH(bool, border);
        QFETCH(bool, italic);
        Host host;
        auto* l = host.Make<uctlLabel>(widthTwips, heightTwips);
        l->SetProp("BackColor", 0xFFFFFF);
        l->SetProp("ForeColor", 0);
        l->SetProp("FontSize", fontSize);
        l->SetProp("FontBold", bold);
        l->SetProp("FontItalic", italic);
        l->SetProp("Alignment", alignment);
        if (border) {
            l->SetProp("Appearance", 0);
            l->SetProp("BorderStyle", 1);
        }
        l->SetProp("Caption", caption);
        // A width of 0 is replaced by a pixel resize: the ceiling of the caption's advance plus
        // the gap between the label's width and its text rectangle's width, so an advance of 61.3
        // gives 62 plus that gap.
        if (widthTwips == 0)
            l->resize(qCeil(QFontMetricsF(l->font(), l).horizontalAdvance(caption)) + l->width() - l->TextRect().width(),
                      l->height());
        const QImage drawn = Render(l);

        QPixmap pix(l->size());
        pix.setDevicePixelRatio(l->devicePixelRatioF());
        // White and black match the back and fore colours set above, 0xFFFFFF and 0.
        pix.fill(Qt::white);
        {
            QPainter p(&pix);
            p.setPen(Qt::black);
            // The flat border is a one-pixel outline in the fore colour, black here, that reaches
            // the last row and column.
            if (border) p.drawRect(l->rect().adjusted(0, 0, -1, -1));
            p.setFont(l->font());
            // Indexed by the Alignment property, 0 left, 1 right and 2 centred, the same order
            // that labelAlignmentPlacesCaption checks.
            static const int horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
            p.drawText(l->TextRect(), horizontal[alignment] | Qt::AlignTop | Qt::TextWordWrap, caption);
        }
        const QImage expected = pix.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(drawn.size(), expected.size());
        // The caption is given as the failure message so that failing rows can be told apart.
        QVERIFY2(drawn == expected, qPrintable(caption));
    }

    void labelWrapsLongCaption() {
        Host host;
        // 900 × 1500 twips is 60 × 100 pixels: narrow, and tall enough that wrapped lines have
        // room below.
        auto* l = host.Make<uctlLabel>(900, 1500);
        l->SetProp("BackColor", 0xFFFFFF);
        l->SetProp("ForeColor", 0);
        l->SetProp("Caption", "pump pump pump pump pump pump");
        const QImage img = Render(l);
        int lastInkRow = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y).lightness() < 128) lastInkRow = y;
        // One line is at most one font height; wrapped text goes on well below it.
        QVERIFY(lastInkRow > 2 * QFontMetrics(l->font()).height());
    }

    // A page of thousands of labels gets their values at every run tick: a value
    // equal to the one shown repaints nothing, a new one its own label alone, and
    // a repaint without a new caption does not lay the caption out again.
    void labelRepaintsOnlyWhatChanged_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("shown");
        QTest::addColumn<QVariant>("next");
        QTest::newRow("caption") << "Caption" << QVariant("12") << QVariant("13");
        // The number 12 shows as the text "12" that is already set, so the first SetProp of this
        // row changes nothing on screen.
        QTest::newRow("number caption") << "Caption" << QVariant(12) << QVariant(12.5);
        QTest::newRow("back colour") << "BackColor" << QVariant(RED) << QVariant(BLUE);
        QTest::newRow("fore colour") << "ForeColor" << QVariant(RED) << QVariant(GREEN);
        QTest::newRow("alignment") << "Alignment" << QVariant(0) << QVariant(2);
        QTest::newRow("border") << "BorderStyle" << QVariant(0) << QVariant(1);
        QTest::newRow("enabled") << "Enabled" << QVariant(true) << QVariant(false);
    }
    void labelRepaintsOnlyWhatChanged() {
        QFETCH(QString, name);
        QFETCH(QVariant, shown);
        QFETCH(QVariant, next);
        Host host;
        auto* label = host.Make<uctlLabel>(900, 300);
        // A second label 1500 twips from the left must never be painted; if it were, the log would
        // list it and the check that only the label and the canvas paint would fail.
        auto* beside = host.Make<uctlLabel>(900, 300);
        beside->SetProp("Left", 1500);
        // The caption is set before the row's value, so in the caption rows the shown value is the
        // second one set.
        label->SetProp("Caption", "12");
        label->SetProp(name, shown);
        // The wait lets the paints from creation and from the first values finish before the log
        // starts.
        QTest::qWait(50);
        PaintLog log;
        label->SetProp(name, shown);
        QTest::qWait(50);
        // Setting the value already shown must schedule no paint at all within 50 ms.
        QCOMPARE(log.paints.size(), 0);

        // CaptionLayouts counts how often the caption was laid out; its difference across the
        // change is checked below.
        const qint64 layouts = label->CaptionLayouts();
        label->SetProp(name, next);
        // QTRY_VERIFY polls until a paint arrives or its timeout runs out, and the extra wait
        // collects any paints that follow.
        QTRY_VERIFY(!log.paints.isEmpty());
        QTest::qWait(20);
        // The label once, and what lies under it (the parent) within its rectangle only.
        int own = 0;
        for (const auto& [who, region] : log.paints) {
            QVERIFY(who == label || who == &host.canvas);
            if (who == label) {
                ++own;
                // The label paints its whole rectangle, in its own coordinates.
                QCOMPARE(region.boundingRect(), label->rect());
            } else {
                // The canvas paints only behind the label: its region, in canvas coordinates, lies
                // inside the label's geometry, which uses the same coordinates.
                QVERIFY(label->geometry().contains(region.boundingRect()));
            }
        }
        QCOMPARE(own, 1);
        const qint64 laidOut = label->CaptionLayouts() - layouts;
        // Only Caption, Alignment and BorderStyle cause a new layout; colours and Enabled repaint
        // while keeping the layout.
        QCOMPARE(laidOut, name == QLatin1String("Caption") || name == QLatin1String("Alignment") ||
                                  name == QLatin1String("BorderStyle") ? 1 : 0);
        // repaint paints at once; the count stays the same, so painting reuses the layout made
        // before.
        label->repaint();
        QCOMPARE(label->CaptionLayouts() - layouts, laidOut);
    }

    void labelRaisesResize() {
        Host host;
        auto* l = host.Make<uctlLabel>(900, 300);
        // Watches the label's Resize signal while the Width property changes its size.
        QSignalSpy spy(l, &uctlLabel::Resize);
        l->SetProp("Width", 1500);
        // At least once, because one change of width may be reported more than once.
        QVERIFY(spy.count() >= 1);
    }

    // --- shape ---------------------------------------------------------------
    void shapeFill_data() {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("fillStyle");
        QTest::addColumn<int>("backStyle");
        QTest::addColumn<int>("borderStyle");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("expected");  // fill, back, border, clear
        // A 1500 x 600 twip control is 100 x 40 pixels.
        QTest::newRow("rect solid centre") << 0 << 0 << 0 << 0 << QPoint(50, 20) << "fill";
        QTest::newRow("rect solid corner") << 0 << 0 << 0 << 0 << QPoint(0, 0) << "fill";
        // An oval's corner pixel lies outside the curve, so nothing is painted there.
        QTest::newRow("oval corner is outside") << 2 << 0 << 0 << 0 << QPoint(1, 1) << "clear";
        QTest::newRow("oval centre") << 2 << 0 << 0 << 0 << QPoint(50, 20) << "fill";
        // The square keeps equal sides centred in the 100 × 40 control, so it has not begun at x
        // 10 and covers x 35.
        QTest::newRow("square is centred") << 1 << 0 << 0 << 0 << QPoint(10, 20) << "clear";
        QTest::newRow("square inside") << 1 << 0 << 0 << 0 << QPoint(35, 20) << "fill";
        // (31, 2) lies outside the circle that fits in the 40-pixel-high control, near its top.
        QTest::newRow("circle side is outside") << 3 << 0 << 0 << 0 << QPoint(31, 2) << "clear";
        QTest::newRow("rounded corner is outside") << 4 << 0 << 0 << 0 << QPoint(0, 0) << "clear";
        QTest::newRow("transparent fill") << 0 << 1 << 0 << 0 << QPoint(50, 20) << "clear";
        // With a transparent fill, an opaque back shows the back colour.
        QTest::newRow("transparent fill opaque back") << 0 << 1 << 1 << 0 << QPoint(50, 20) << "back";
        // The opaque back is painted only inside the oval and not over the corners.
        QTest::newRow("opaque back stays inside oval") << 2 << 1 << 1 << 0 << QPoint(1, 1) << "clear";
        QTest::newRow("border solid edge") << 0 << 0 << 0 << 1 << QPoint(0, 20) << "border";
        QTest::newRow("border inside solid edge") << 0 << 0 << 0 << 6 << QPoint(99, 20) << "border";
        // With BorderStyle 0 the edge pixel shows the fill.
        QTest::newRow("border transparent edge") << 0 << 0 << 0 << 0 << QPoint(99, 20) << "fill";
    }
    void shapeFill() {
        QFETCH(int, shape);
        QFETCH(int, fillStyle);
        QFETCH(int, backStyle);
        QFETCH(int, borderStyle);
        QFETCH(QPoint, at);
        QFETCH(QString, expected);
        Host host;
        // 100 × 40 pixels, with every colour different so that each expected outcome is distinct.
        auto* s = host.Make<uctlShape>(1500, 600);
        s->SetProp("Shape", shape);
        s->SetProp("FillStyle", fillStyle);
        s->SetProp("FillColor", GREEN);
        s->SetProp("BackStyle", backStyle);
        s->SetProp("BackColor", BLUE);
        s->SetProp("BorderStyle", borderStyle);
        s->SetProp("BorderColor", RED);
        const QImage img = Render(s);
        // The expected string picks the check: clear, fill (green), back (blue), or otherwise the
        // border's red.
        if (expected == "clear") QVERIFY(IsClear(img, at.x(), at.y()));
        else if (expected == "fill") QCOMPARE(img.pixelColor(at), ColorFromNumber(GREEN));
        else if (expected == "back") QCOMPARE(img.pixelColor(at), ColorFromNumber(BLUE));
        else QCOMPARE(img.pixelColor(at), ColorFromNumber(RED));
    }

    void shapeHatchDirection_data() {
        QTest::addColumn<int>("fillStyle");
        // Whether every sampled row, or every sampled column, is one colour along its length.
        QTest::addColumn<bool>("rowsUniform");
        QTest::addColumn<bool>("columnsUniform");
        // FillStyle numbers as the rows name them: 2 horizontal, 3 vertical, 6 cross and 4 upward
        // diagonal.
        QTest::newRow("horizontal lines") << 2 << true << false;
        QTest::newRow("vertical lines") << 3 << false << true;
        QTest::newRow("cross") << 6 << false << false;
        QTest::newRow("upward diagonal") << 4 << false << false;
    }
    void shapeHatchDirection() {
        QFETCH(int, fillStyle);
        QFETCH(bool, rowsUniform);
        QFETCH(bool, columnsUniform);
        Host host;
        auto* s = host.Make<uctlShape>(1500, 600);
        s->SetProp("BorderStyle", 0);
        s->SetProp("FillStyle", fillStyle);
        s->SetProp("FillColor", GREEN);
        const QImage img = Render(s);
        // A row counts as uniform when every pixel from x 21 to 28 equals the pixel at x 20.
        auto rowUniform = [&](int y) {
            for (int x = 21; x < 29; ++x) if (img.pixel(x, y) != img.pixel(20, y)) return false;
            return true;
        };
        // A column counts as uniform when every pixel from y 11 to 18 equals the pixel at y 10.
        auto columnUniform = [&](int x) {
            for (int y = 11; y < 19; ++y) if (img.pixel(x, y) != img.pixel(x, 10)) return false;
            return true;
        };
        bool inked = false, clear = false;
        bool allRows = true, allColumns = true;
        // Samples the 8 × 8 block from (20, 10): rows 10–17 and columns 20–27 for uniformity, and
        // the block's diagonal and left column for ink and gaps.
        for (int i = 0; i < 8; ++i) {
            allRows = allRows && rowUniform(10 + i);
            allColumns = allColumns && columnUniform(20 + i);
            inked = inked || IsColor(img, 20 + i, 10 + i, GREEN) || IsColor(img, 20, 10 + i, GREEN);
            clear = clear || IsClear(img, 20 + i, 10 + i) || IsClear(img, 20, 10 + i);
        }
        QVERIFY(inked);
        QVERIFY(clear);  // the gaps between hatch lines let the canvas through
        // Horizontal hatching keeps each row one colour while the columns alternate, vertical
        // hatching does the reverse, and cross and diagonal hatching keep neither.
        QCOMPARE(allRows, rowsUniform);
        QCOMPARE(allColumns, columnsUniform);
    }

    void shapeBorderWidthAndDashes() {
        Host host;
        auto* s = host.Make<uctlShape>(1500, 600);
        s->SetProp("FillStyle", 0);
        s->SetProp("FillColor", GREEN);
        s->SetProp("BorderColor", RED);
        // A 3-pixel border lies inside the control: x 0–2 are red and x 3 is fill, and from the
        // far side x 97 is red and x 96 fill.
        s->SetProp("BorderWidth", 3);
        QImage img = Render(s);
        for (int x = 0; x < 3; ++x) QVERIFY2(IsColor(img, x, 20, RED), qPrintable(QString::number(x)));
        QVERIFY(IsColor(img, 3, 20, GREEN));
        QVERIFY(IsColor(img, 96, 20, GREEN));
        QVERIFY(IsColor(img, 97, 20, RED));

        s->SetProp("BorderWidth", 1);
        // BorderStyle 2 draws a broken line, so along the top row both red and other pixels must
        // be frequent, more than 10 and more than 5 of the 100.
        s->SetProp("BorderStyle", 2);
        img = Render(s);
        int red = 0, other = 0;
        for (int x = 0; x < img.width(); ++x) (IsColor(img, x, 0, RED) ? red : other)++;
        QVERIFY(red > 10);
        QVERIFY(other > 5);
    }

    // --- line ----------------------------------------------------------------
    void lineEndPoints_data() {
        // Widths and heights are in twips, and the expected ends, read from X1, Y1, X2 and Y2, are
        // in twips too.
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("flip");
        QTest::addColumn<QLine>("expected");
        // At up to 30 twips across (2 pixels) the line has no width: both ends sit at x 0 and
        // flipping changes nothing.
        QTest::newRow("narrow is vertical") << 20 << 900 << false << QLine(0, 0, 0, 900);
        QTest::newRow("narrow flipped is the same") << 20 << 900 << true << QLine(0, 0, 0, 900);
        QTest::newRow("30 twips is still vertical") << 30 << 900 << true << QLine(0, 0, 0, 900);
        // One twip more and the line runs from corner to corner.
        QTest::newRow("31 twips slopes") << 31 << 900 << false << QLine(0, 0, 31, 900);
        // A 15-twip height gives a line with no height; flipped, it runs from the right end to the
        // left, from (900, 0) to (0, 0).
        QTest::newRow("flat is horizontal") << 900 << 15 << true << QLine(900, 0, 0, 0);
        QTest::newRow("diagonal") << 900 << 600 << false << QLine(0, 0, 900, 600);
        // Flipping swaps the x ends, so the line runs from top right to bottom left.
        QTest::newRow("diagonal flipped") << 900 << 600 << true << QLine(900, 0, 0, 600);
        // 30 × 30 twips collapses in both directions to the single point (0, 0).
        QTest::newRow("tiny is a point") << 30 << 30 << true << QLine(0, 0, 0, 0);
    }
    void lineEndPoints() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(bool, flip);
        QFETCH(QLine, expected);
        Host host;
        auto* l = host.Make<uctlLine>(w, h);
        l->SetProp("FlipHorizontal", flip);
        QCOMPARE(QLine(l->GetProp("X1").toInt(), l->GetProp("Y1").toInt(), l->GetProp("X2").toInt(),
                       l->GetProp("Y2").toInt()),
                 expected);
    }

    void lineDrawsItsDiagonal_data() {
        QTest::addColumn<bool>("flip");
        QTest::newRow("top-left to bottom-right") << false;
        QTest::newRow("top-right to bottom-left") << true;
    }
    void lineDrawsItsDiagonal() {
        QFETCH(bool, flip);
        Host host;
        auto* l = host.Make<uctlLine>(900, 600);  // 60 x 40 pixels
        l->SetProp("BorderColor", RED);
        l->SetProp("BorderWidth", 2);
        l->SetProp("FlipHorizontal", flip);
        const QImage img = Render(l);
        // A pixel counts as ink when it is mostly opaque with red above 128, so the antialiased
        // body of a 2-pixel line passes and the transparent background does not.
        auto inked = [&](int x, int y) { return img.pixelColor(x, y).alpha() > 128 && img.pixelColor(x, y).red() > 128; };
        // (2, 2) and (57, 37) lie on the unflipped diagonal, (57, 2) and (2, 37) on the flipped
        // one; each case must ink one pair and leave the other.
        QCOMPARE(inked(2, 2), !flip);
        QCOMPARE(inked(57, 37), !flip);
        QCOMPARE(inked(57, 2), flip);
        QCOMPARE(inked(2, 37), flip);
        // The centre lies on both diagonals.
        QVERIFY(inked(30, 20));
        // Away from the diagonal, the line leaves the control clear.
        QVERIFY(IsClear(img, 30, 5));
    }

    void lineStraightAtEdgeAndTransparent() {
        Host host;
        auto* l = host.Make<uctlLine>(30, 900);  // 2 x 60 pixels, drawn at the left edge
        l->SetProp("BorderColor", BLUE);
        QImage img = Render(l);
        // Every seventh row of the left column is blue, so the vertical line runs the full height
        // at x 0.
        for (int y = 0; y < 60; y += 7) QVERIFY(IsColor(img, 0, y, BLUE));
        // x 1, the second of the two columns, stays clear.
        QVERIFY(IsClear(img, 1, 30));

        // BorderStyle 0 draws no line at all.
        l->SetProp("BorderStyle", 0);
        img = Render(l);
        QVERIFY(IsClear(img, 0, 30));
    }

    // --- image ---------------------------------------------------------------
    void imagePicturePlacement_data() {
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<int>("borderStyle");
        QTest::addColumn<int>("appearance");
        QTest::addColumn<QRect>("expected");
        // 60 x 60 pixel control, 10 x 10 picture.
        QTest::newRow("own size inside 3D border") << false << 1 << 1 << QRect(2, 2, 10, 10);
        QTest::newRow("own size inside flat border") << false << 1 << 0 << QRect(1, 1, 10, 10);
        QTest::newRow("own size without border") << false << 0 << 1 << QRect(0, 0, 10, 10);
        // Stretching fills what the border leaves: 60 - 2 × 2 = 56.
        QTest::newRow("stretched inside 3D border") << true << 1 << 1 << QRect(2, 2, 56, 56);
        QTest::newRow("stretched without border") << true << 0 << 0 << QRect(0, 0, 60, 60);
    }
    void imagePicturePlacement() {
        QFETCH(bool, stretch);
        QFETCH(int, borderStyle);
        QFETCH(int, appearance);
        QFETCH(QRect, expected);
        Host host;
        auto* im = host.Make<uctlImage>(900, 900);
        QPixmap red(10, 10);
        red.fill(Qt::red);
        im->SetProp("Picture", QVariant::fromValue(red));
        im->SetProp("Stretch", stretch);
        im->SetProp("BorderStyle", borderStyle);
        im->SetProp("Appearance", appearance);
        // PictureRect is in the control's pixels.
        QCOMPARE(im->PictureRect(), expected);
        const QImage img = Render(im);
        QCOMPARE(img.pixelColor(expected.topLeft()), QColor(Qt::red));
        QCOMPARE(img.pixelColor(expected.bottomRight()), QColor(Qt::red));
        if (!stretch) QVERIFY(IsClear(img, 30, 30));  // no background behind the picture
    }

    void imagePictureClearsAndKeeps() {
        Host host;
        auto* im = host.Make<uctlImage>(900, 900);
        QImage source(4, 4, QImage::Format_ARGB32);
        source.fill(Qt::blue);
        // The Image property takes a QImage, and Picture then returns it as a 4 × 4 pixmap.
        im->SetProp("Image", source);
        QCOMPARE(im->GetProp("Picture").value<QPixmap>().size(), QSize(4, 4));

        // A missing file leaves the picture as it was, without an error.
        QTemporaryDir dir;
        im->SetProp("Picture", dir.filePath("missing.bmp"));
        QCOMPARE(im->GetProp("Picture").value<QPixmap>().size(), QSize(4, 4));

        // The picture file is written into the temporary directory and removed with it.
        QImage file(7, 5, QImage::Format_RGB32);
        file.fill(Qt::green);
        QVERIFY(file.save(dir.filePath("pic.png")));
        // A file name that loads replaces the picture with the file's 7 × 5 image.
        im->SetProp("Picture", dir.filePath("pic.png"));
        QCOMPARE(im->Picture().size(), QSize(7, 5));

        // An empty name, an invalid QVariant and a null pixmap each clear the picture; a 3 × 3
        // pixmap is set between them so that each clear starts from a picture.
        im->SetProp("Picture", QString());
        QVERIFY(im->Picture().isNull());
        im->SetProp("Picture", QVariant::fromValue(QPixmap(3, 3)));
        im->SetProp("Picture", QVariant());
        QVERIFY(im->Picture().isNull());
        im->SetProp("Picture", QVariant::fromValue(QPixmap(3, 3)));
        im->SetProp("Picture", QVariant::fromValue(QPixmap()));
        QVERIFY(im->Picture().isNull());
        // With no picture, the picture rectangle is empty.
        QVERIFY(im->PictureRect().isEmpty());
    }

    void imageAreaBoxOverlay_data() {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        QTest::newRow("down-right") << QPoint(10, 20) << QPoint(60, 80);
        QTest::newRow("up-left") << QPoint(60, 80) << QPoint(10, 20);
    }
    void imageAreaBoxOverlay() {
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        Host host;
        auto* im = host.Make<uctlImage>(1500, 1500);  // 100 x 100 pixels
        im->SetProp("BorderStyle", 0);
        // m_tPaintRect is built from the two corners as given, left, top, right, bottom, so in the
        // up-left row Left is 60 and Bottom is 20.
        im->m_tPaintRect = clsRect(start.x(), start.y(), end.x(), end.y());
        // The overlay painter is called with the control and its painter while the control paints;
        // here it draws the area box for m_tPaintRect.
        im->SetOverlayPainter([](uctlImage& self, QPainter& p) { uctlImage::DrawAreaRect(p, self.m_tPaintRect); });
        const QImage img = Render(im);
        auto isRed = [&](int x, int y) { return img.pixelColor(x, y) == QColor(255, 0, 0); };
        int leftEdge = 0, gaps = 0;
        // Along the left edge, the 61 pixels from y 20 to 80 are each counted as red or not red.
        for (int y = 20; y <= 80; ++y) (isRed(10, y) ? leftEdge : gaps)++;
        QVERIFY(leftEdge > 15);  // dotted: many red pixels ...
        QVERIFY(gaps > 15);      // ... with gaps between them
        int rightEdge = 0, topEdge = 0, bottomEdge = 0;
        for (int y = 20; y <= 80; ++y) rightEdge += isRed(60, y);
        for (int x = 10; x <= 60; ++x) { topEdge += isRed(x, 20); bottomEdge += isRed(x, 80); }
        // The other three edges must be drawn in both rows, so the box covers the same rectangle
        // whichever corner came first.
        QVERIFY(rightEdge > 10 && topEdge > 10 && bottomEdge > 10);
        QVERIFY(IsClear(img, 35, 50));  // no fill
        // Outside the box nothing is painted.
        QVERIFY(IsClear(img, 5, 5));
        QCOMPARE(im->m_tPaintRect.Left(), start.x());  // the corners stay as given
        QCOMPARE(im->m_tPaintRect.Bottom(), end.y());

        // An empty function removes the overlay, and the left edge is gone from the next grab.
        im->SetOverlayPainter({});
        QVERIFY(IsClear(Render(im), 10, 50));
    }

    void imageMouseEventsInTwips_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("buttonCode");
        QTest::addColumn<int>("shiftCode");
        // Button codes are 1 left, 2 right and 4 middle; shift codes add 1 for shift, 2 for ctrl
        // and 4 for alt, so shift with alt is 5.
        QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << 1 << 0;
        QTest::newRow("right with ctrl") << int(Qt::RightButton) << int(Qt::ControlModifier) << 2 << 2;
        QTest::newRow("middle with shift+alt") << int(Qt::MiddleButton) << int(Qt::ShiftModifier | Qt::AltModifier) << 4 << 5;
    }
    void imageMouseEventsInTwips() {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(int, buttonCode);
        QFETCH(int, shiftCode);
        Host host;
        auto* im = host.Make<uctlImage>(1500, 1500);
        QSignalSpy down(im, &uctlImage::MouseDown);
        QSignalSpy up(im, &uctlImage::MouseUp);
        // Pixel (20, 10) is (300, 150) in twips and the release at (40, 30) is (600, 450), at 15
        // twips per pixel.
        QTest::mousePress(im, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), QPoint(20, 10));
        QTest::mouseRelease(im, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), QPoint(40, 30));
        QCOMPARE(down.count(), 1);
        // The signal's arguments are the button code, the shift code, and then x and y in twips as
        // floats.
        QCOMPARE(down[0][0].toInt(), buttonCode);
        QCOMPARE(down[0][1].toInt(), shiftCode);
        QCOMPARE(down[0][2].toFloat(), 300.0f);
        QCOMPARE(down[0][3].toFloat(), 150.0f);
        QCOMPARE(up.count(), 1);
        QCOMPARE(up[0][0].toInt(), buttonCode);
        QCOMPARE(up[0][2].toFloat(), 600.0f);
        QCOMPARE(up[0][3].toFloat(), 450.0f);
    }

    // --- option button ---------------------------------------------------------
    void optionLayout_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QRectF>("picture");
        QTest::addColumn<QRectF>("text");
        // The mark is 285 twips square (19 pixels) and vertically centred: (300 - 285) / 2 = 7.5;
        // on the right it starts at 1200 - 285 = 915, and the caption takes the 915 twips before
        // it.
        QTest::newRow("right") << 1200 << 300 << 1 << QRectF(915, 7.5, 285, 285) << QRectF(0, 0, 915, 300);
        QTest::newRow("left") << 1200 << 300 << 0 << QRectF(0, 7.5, 285, 285) << QRectF(285, 0, 915, 300);
        // A height of 600 centres the mark at (600 - 285) / 2 = 157.5, and alignment -4 is placed
        // as 1 is.
        QTest::newRow("any other is right") << 1200 << 600 << -4 << QRectF(915, 157.5, 285, 285) << QRectF(0, 0, 915, 600);
        // A control narrower than the mark still gets the full 285-twip mark, and the caption's
        // width stops at 0 instead of going negative.
        QTest::newRow("narrower than the mark") << 150 << 300 << 0 << QRectF(0, 7.5, 285, 285) << QRectF(285, 0, 0, 300);
    }
    void optionLayout() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, alignment);
        QFETCH(QRectF, picture);
        QFETCH(QRectF, text);
        Host host;
        auto* o = host.Make<uctlOption>(w, h);
        o->SetProp("Alignment", alignment);
        QCOMPARE(o->PictureRectTwips(), picture);
        QCOMPARE(o->TextRectTwips(), text);
    }

    void optionValue_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("chosen");
        // The button is chosen when the leading number of Value, rounded to a whole number, is not
        // 0; rounding halves to even makes 0.5 unchosen and 1.5 chosen.
        QTest::newRow("1") << QVariant("1") << true;
        QTest::newRow("-1") << QVariant("-1") << true;
        QTest::newRow("0") << QVariant("0") << false;
        QTest::newRow("empty") << QVariant("") << false;
        QTest::newRow("no number") << QVariant("abc") << false;
        // Only the leading number counts: " 2 volts" reads as 2 and "&H10" as 16.
        QTest::newRow("leading number") << QVariant(" 2 volts") << true;
        QTest::newRow("hex") << QVariant("&H10") << true;
        QTest::newRow("0.3 rounds to 0") << QVariant("0.3") << false;
        QTest::newRow("0.5 rounds to even 0") << QVariant("0.5") << false;
        QTest::newRow("1.5 rounds to 2") << QVariant("1.5") << true;
        QTest::newRow("number 1") << QVariant(1) << true;
        QTest::newRow("bool true") << QVariant(true) << true;
        QTest::newRow("bool false") << QVariant(false) << false;
    }
    void optionValue() {
        QFETCH(QVariant, value);
        QFETCH(bool, chosen);
        Host host;
        auto* o = host.Make<uctlOption>(1200, 300);
        // Starting from "1" makes every false row show the new value turning the mark off.
        o->SetProp("Value", "1");
        o->SetProp("Value", value);
        QCOMPARE(o->IsChosen(), chosen);
        // The shown mark does not change by a mere resize.
        o->SetProp("Width", 1500);
        QCOMPARE(o->IsChosen(), chosen);
    }

    void optionDrawsMark() {
        Host host;
        // 1200 × 300 twips is 80 × 20 pixels.
        auto* o = host.Make<uctlOption>(1200, 300);
        o->SetProp("BackColor", 0xFFFFFF);
        o->SetProp("Value", "0");
        const QRect mark = o->PictureRect();
        // The 285-twip mark is 19 pixels square, and its 7.5-twip vertical offset from
        // optionLayout comes out as 0 pixels.
        QCOMPARE(mark, QRect(0, 0, 19, 19));
        const QImage off = Render(o).copy(mark);
        o->SetProp("Value", "1");
        const QImage on = Render(o).copy(mark);
        QVERIFY(off != on);
        bool drawn = false;
        for (int y = 0; y < off.height(); ++y)
            for (int x = 0; x < off.width(); ++x) drawn = drawn || off.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY2(drawn, "the unchosen mark is drawn too");

        // Given pictures replace the drawn marks.
        QPixmap green(19, 19), magenta(19, 19);
        green.fill(Qt::green);
        magenta.fill(Qt::magenta);
        // Picture1 is shown while the button is chosen and Picture0 while it is not.
        o->SetProp("Picture1", QVariant::fromValue(green));
        o->SetProp("Picture0", QVariant::fromValue(magenta));
        QCOMPARE(Render(o).pixelColor(mark.center()), QColor(Qt::green));
        // An empty Value is not chosen, so Picture0 shows.
        o->SetProp("Value", "");
        QCOMPARE(Render(o).pixelColor(mark.center()), QColor(Qt::magenta));
        // Clearing Picture0 brings back the drawn unchosen mark, with the same pixels as at the
        // start.
        o->SetProp("Picture0", QVariant());
        QVERIFY(Render(o).copy(mark) == off);
    }

    void optionCaptionSide_data() {
        QTest::addColumn<int>("alignment");
        QTest::newRow("mark left, caption right") << 0;
        QTest::newRow("mark right, caption left") << 1;
    }
    void optionCaptionSide() {
        QFETCH(int, alignment);
        Host host;
        // 1500 × 300 twips is 100 × 20 pixels.
        auto* o = host.Make<uctlOption>(1500, 300);
        o->SetProp("BackColor", 0xFFFFFF);
        o->SetProp("ForeColor", BLUE);
        o->SetProp("Caption", "On");
        o->SetProp("Alignment", alignment);
        const QImage img = Render(o);
        const QRect text = o->TextRect();
        bool inText = false, outside = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // A pixel that is strongly blue with little red is the caption's fore colour, not
                // the white back.
                if (c.blue() > 150 && c.red() < 100) (text.contains(x, y) ? inText : outside) = true;
            }
        QVERIFY(inText);
        // There is no blue outside the text rectangle, so the caption stays on its own side of the
        // mark.
        QVERIFY(!outside);
    }

    void optionClicksEvenWhenDisabled() {
        Host host;
        auto* o = host.Make<uctlOption>(1200, 300);
        // Enabled false is kept as the property's value, but the widget stays enabled, so mouse
        // events still reach it.
        o->SetProp("Enabled", false);
        QCOMPARE(o->GetProp("Enabled").toBool(), false);
        QVERIFY(o->isEnabled());
        QSignalSpy clicked(o, &uctlOption::Clicked);
        // A left click on the caption and a left click on the mark each count as one.
        QTest::mouseClick(o, Qt::LeftButton, {}, o->TextRect().center());
        QTest::mouseClick(o, Qt::LeftButton, {}, o->PictureRect().center());
        QCOMPARE(clicked.count(), 2);
        // Not a click: another button, or a release away from the control.
        QTest::mouseClick(o, Qt::RightButton, {}, o->TextRect().center());
        QTest::mousePress(o, Qt::LeftButton, {}, QPoint(5, 5));
        // x 500 is far outside the 80-pixel-wide control, so this press and release do not make a
        // click.
        QTest::mouseRelease(o, Qt::LeftButton, {}, QPoint(500, 5));
        QCOMPARE(clicked.count(), 2);
        // Choosing is the canvas's work, not the click's.
        QCOMPARE(o->GetProp("Value").toString(), QString());
    }

    void leadingNumber_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain") << "12" << 12.0;
        // Leading blanks are skipped, -3.5e1 is read as -35 and the trailing x is ignored.
        QTest::newRow("blanks and tail") << "  -3.5e1x" << -35.0;
        // An exponent marker with no digits after it is dropped, which leaves 4.
        QTest::newRow("dangling exponent") << "4e" << 4.0;
        QTest::newRow("point only") << "." << 0.0;
        // &H digits are read as a signed 32-bit value, so eight F's give -1.
        QTest::newRow("hex all ones") << "&HFFFFFFFF" << -1.0;
        // &o reads octal, so 17 is 15.
        QTest::newRow("octal") << "&o17" << 15.0;
        // A prefix with no digits, a lone point and a word all give 0.
        QTest::newRow("hex no digits") << "&H" << 0.0;
        QTest::newRow("word") << "True" << 0.0;
    }
    void leadingNumber() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE on doubles compares fuzzily, so a parse of -35 need not be bit-exact to pass.
        QCOMPARE(LeadingNumber(text), expected);
    }
};

// QTEST_MAIN creates the application object the widgets need and runs the class's private slots as
// tests.
QTEST_MAIN(TestDrawnControls)
#include "tst_drawn_controls.moc"
