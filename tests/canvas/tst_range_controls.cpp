// The live range controls (scroll bars, progress bar, slider): what they take and
// refuse by property name, and what they draw (segments, fill direction, edges,
// the slider's selection band).
#include "canvas/ctlProgressBar.h"
#include "canvas/ctlScrollBar.h"
#include "canvas/ctlSlider.h"
#include "canvas/modLiveControls.h"
#include "platform/clsError.h"
#include <QtTest>
#include <memory>

using namespace qv;

namespace {
// "Name=value" steps applied before the write under test.
void ApplySteps(ILiveControl* ctl, const QString& steps) {
    // Splitting on ';' with empty parts skipped means an empty steps string applies nothing; each
    // step is sent as text, so the control must convert strings to numbers itself.
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // A step with no '=' gives -1 here, and QString's left(-1) and mid(0) both return the
        // whole step, so it becomes both the name and the value.
        const int eq = step.indexOf(QLatin1Char('='));
        ctl->SetProp(step.left(eq), step.mid(eq + 1));
    }
}

// grab() renders the widget again on each call, so the colour always reflects the properties set
// so far; the point is in the widget's own coordinates.
QColor PixelAt(QWidget* w, QPoint p) { return w->grab().toImage().pixelColor(p); }
} // namespace

// Drives the scroll bars, progress bar and slider through the ILiveControl property interface, and
// also through their own Qt widget getters and the drawing rectangles they expose.
class TestRangeControls : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_canvas;

private slots:
    void init() { m_canvas = std::make_unique<QWidget>(); }
    // Resetting deletes the canvas, and with it, as Qt parent ownership, every control the factory
    // created under it.
    void cleanup() { m_canvas.reset(); }

    // Kind numbers paired with the class name the factory must return; both scroll bar kinds share
    // one class and differ only in orientation.
    void factoryMakesTheRightControl_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::newRow("HScroll") << 4 << "qv::ctlScrollBar";
        QTest::newRow("VScroll") << 5 << "qv::ctlScrollBar";
        QTest::newRow("Progress") << 9 << "qv::ctlProgressBar";
        QTest::newRow("Slider") << 10 << "qv::ctlSlider";
    }
    void factoryMakesTheRightControl() {
        QFETCH(int, kind);
        QFETCH(QString, className);
        QWidget* w = CreateLiveControl(kind, m_canvas.get());
        QVERIFY(w);
        QCOMPARE(QString(w->metaObject()->className()), className);
        QCOMPARE(w->parent(), m_canvas.get());
        ILiveControl* ctl = AsLiveControl(w);
        QVERIFY(ctl);
        QCOMPARE(ctl->Kind(), kind);
        // Only the scroll bars are QScrollBar; kind 4 must come out horizontal and kind 5
        // vertical.
        if (auto* bar = qobject_cast<QScrollBar*>(w))
            QCOMPARE(bar->orientation(), kind == 4 ? Qt::Horizontal : Qt::Vertical);
    }

    // One write after some setup steps: taken or refused with 380, and what every
    // name then reads.
    void writeThenRead_data() {
        // Each row: build a control of kind, apply steps, write name=value, expect error 380
        // unless accepted, then read readName and compare with expected.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("readName");
        QTest::addColumn<QVariant>("expected");

        // Scroll bars: 16-bit positions, value inside the range.
        QTest::newRow("hs default max") << 4 << "" << "Value" << QVariant(0) << true << "Max" << QVariant(32767);
        QTest::newRow("hs default large change") << 4 << "" << "Value" << QVariant(0) << true << "LargeChange" << QVariant(1);
        QTest::newRow("hs value text") << 4 << "" << "Value" << QVariant("5") << true << "Value" << QVariant(5);
        // 40000 is above the 16-bit limit, so the write is refused and the earlier Value of 7
        // remains.
        QTest::newRow("hs value 40000") << 4 << "Value=7" << "Value" << QVariant(40000) << false << "Value" << QVariant(7);
        QTest::newRow("hs value below min") << 4 << "" << "Value" << QVariant(-3) << false << "Value" << QVariant(0);
        QTest::newRow("hs value -3 with min -10") << 4 << "Min=-10" << "Value" << QVariant(-3) << true << "Value" << QVariant(-3);
        QTest::newRow("hs value not a number") << 4 << "Value=2" << "Value" << QVariant("abc") << false << "Value" << QVariant(2);
        QTest::newRow("hs max 32768") << 4 << "" << "Max" << QVariant(32768) << false << "Max" << QVariant(32767);
        QTest::newRow("hs min -32768") << 4 << "" << "Min" << QVariant(-32768) << true << "Min" << QVariant(-32768);
        QTest::newRow("hs min -32769") << 4 << "" << "Min" << QVariant(-32769) << false << "Min" << QVariant(0);
        // Lowering Max below the current Value 20 is allowed and pulls Value down to the new Max,
        // 10.
        QTest::newRow("hs max pulls value") << 4 << "Value=20" << "Max" << QVariant(10) << true << "Value" << QVariant(10);
        QTest::newRow("hs small change 0") << 4 << "" << "SmallChange" << QVariant(0) << false << "SmallChange" << QVariant(1);
        QTest::newRow("hs large change 32767") << 4 << "" << "LargeChange" << QVariant(32767) << true << "LargeChange" << QVariant(32767);
        QTest::newRow("hs large change 32768") << 4 << "" << "LargeChange" << QVariant(32768) << false << "LargeChange" << QVariant(1);
        // With Min 100 and Max 0 the range runs backwards; 50 lies between them and is taken,
        // while 150 in the next row is outside and refused.
        QTest::newRow("hs reversed value inside") << 4 << "Min=100;Max=0" << "Value" << QVariant(50) << true << "Value" << QVariant(50);
        QTest::newRow("hs reversed value outside") << 4 << "Min=100;Max=0;Value=50" << "Value" << QVariant(150) << false << "Value" << QVariant(50);
        QTest::newRow("vs value 5") << 5 << "" << "Value" << QVariant(5) << true << "Value" << QVariant(5);
        QTest::newRow("vs large change 10") << 5 << "" << "LargeChange" << QVariant(10) << true << "LargeChange" << QVariant(10);

        // Progress bar: Min <= Max, value inside.
        QTest::newRow("pb default max") << 9 << "" << "Value" << QVariant(0) << true << "Max" << QVariant(100);
        QTest::newRow("pb value 60") << 9 << "" << "Value" << QVariant("60") << true << "Value" << QVariant(60);
        QTest::newRow("pb value over max") << 9 << "Value=10" << "Value" << QVariant(101) << false << "Value" << QVariant(10);
        // The progress bar keeps Min <= Max and the value in between: Max 50 pulls Value 80 down
        // to 50, and Min 30 pushes Value 10 up to 30.
        QTest::newRow("pb max pulls value") << 9 << "Value=80" << "Max" << QVariant(50) << true << "Value" << QVariant(50);
        QTest::newRow("pb min pushes value") << 9 << "Value=10" << "Min" << QVariant(30) << true << "Value" << QVariant(30);
        QTest::newRow("pb min above max") << 9 << "" << "Min" << QVariant(101) << false << "Min" << QVariant(0);
        // Min may equal Max, leaving a range of one point; Value is then forced to 100.
        QTest::newRow("pb min equal max") << 9 << "" << "Min" << QVariant(100) << true << "Value" << QVariant(100);
        QTest::newRow("pb max below min") << 9 << "Min=20" << "Max" << QVariant(10) << false << "Max" << QVariant(100);
        QTest::newRow("pb orientation 1") << 9 << "" << "Orientation" << QVariant(1) << true << "Orientation" << QVariant(1);
        QTest::newRow("pb orientation 2") << 9 << "" << "Orientation" << QVariant(2) << false << "Orientation" << QVariant(0);
        QTest::newRow("pb scrolling 1") << 9 << "" << "Scrolling" << QVariant(1) << true << "Scrolling" << QVariant(1);
        QTest::newRow("pb appearance default") << 9 << "" << "Value" << QVariant(0) << true << "Appearance" << QVariant(1);
        QTest::newRow("pb border style 2") << 9 << "" << "BorderStyle" << QVariant(2) << false << "BorderStyle" << QVariant(0);

        // Slider: range endpoints drag each other, selection kept as given.
        QTest::newRow("sl default max") << 10 << "" << "Value" << QVariant(0) << true << "Max" << QVariant(10);
        QTest::newRow("sl default large change") << 10 << "" << "Value" << QVariant(0) << true << "LargeChange" << QVariant(5);
        QTest::newRow("sl value over max") << 10 << "Value=3" << "Value" << QVariant(11) << false << "Value" << QVariant(3);
        QTest::newRow("sl max 100 then value") << 10 << "Max=100" << "Value" << QVariant(100) << true << "Value" << QVariant(100);
        // Unlike the progress bar, the slider accepts Max below Min and drags Min along, so Max
        // -10 leaves Min at -10.
        QTest::newRow("sl max below min drags min") << 10 << "" << "Max" << QVariant(-10) << true << "Min" << QVariant(-10);
        // Max=-10 first drags Min to -10; Min -20 then lies below Max, so Max stays -10.
        QTest::newRow("sl max then min, negative range") << 10 << "Max=-10" << "Min" << QVariant(-20) << true << "Max" << QVariant(-10);
        QTest::newRow("sl tick style 2") << 10 << "" << "TickStyle" << QVariant(2) << true << "TickStyle" << QVariant(2);
        QTest::newRow("sl tick style 4") << 10 << "" << "TickStyle" << QVariant(4) << false << "TickStyle" << QVariant(0);
        QTest::newRow("sl tick frequency -1") << 10 << "" << "TickFrequency" << QVariant(-1) << false << "TickFrequency" << QVariant(1);
        QTest::newRow("sl small change 0") << 10 << "" << "SmallChange" << QVariant(0) << true << "SmallChange" << QVariant(0);
        QTest::newRow("sl sel length -1") << 10 << "" << "SelLength" << QVariant(-1) << false << "SelLength" << QVariant(0);
        // SelStart outside the 0..10 range is still stored as given; clipping happens only when
        // drawing.
        QTest::newRow("sl sel start outside range") << 10 << "" << "SelStart" << QVariant(50) << true << "SelStart" << QVariant(50);
        // Boolean properties take the text "True"; "maybe" is refused and the default false
        // remains.
        QTest::newRow("sl select range text") << 10 << "" << "SelectRange" << QVariant("True") << true << "SelectRange" << QVariant(true);
        QTest::newRow("sl select range bad text") << 10 << "" << "SelectRange" << QVariant("maybe") << false << "SelectRange" << QVariant(false);
        QTest::newRow("sl orientation 1") << 10 << "" << "Orientation" << QVariant(1) << true << "Orientation" << QVariant(1);
    }
    void writeThenRead() {
        QFETCH(int, kind);
        QFETCH(QString, steps);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(QString, readName);
        QFETCH(QVariant, expected);

        // The factory result goes straight through AsLiveControl, so a widget that is not a live
        // control shows up as a null pointer caught below.
        ILiveControl* ctl = AsLiveControl(CreateLiveControl(kind, m_canvas.get()));
        QVERIFY(ctl);
        ApplySteps(ctl, steps);
        // Stays 0 when SetProp does not throw, which is what an accepted row expects.
        int error = 0;
        try {
            ctl->SetProp(name, value);
        } catch (const clsError& e) {
            error = e.Number();
        }
        QCOMPARE(error, accepted ? 0 : 380);
        // Comparing through toLongLong lets an int, bool or numeric text reading match the
        // expected value; true and false compare as 1 and 0.
        QCOMPARE(ctl->GetProp(readName).toLongLong(), expected.toLongLong());
    }

    // Writing a name the control does not have throws error 438, not the 380 used for bad values.
    void unknownNameIs438() {
        ILiveControl* ctl = AsLiveControl(CreateLiveControl(KIND_SLIDER, m_canvas.get()));
        try {
            ctl->SetProp("Caption", "x");
            // Reached only if SetProp returned normally.
            QFAIL("no error");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 438);
        }
    }

    // A backwards Min/Max pair is stored in the QScrollBar as a normal 0..100 range with inverted
    // appearance, so positions still count from the Min end.
    void reversedScrollBarRunsFromMinEnd() {
        ctlScrollBar bar(Qt::Horizontal);
        bar.SetProp("Min", 100);
        bar.SetProp("Max", 0);
        QVERIFY(bar.invertedAppearance());
        QCOMPARE(bar.minimum(), 0);
        QCOMPARE(bar.maximum(), 100);
        // Max 200 with Min 100 runs forwards again, so inversion must be switched off.
        bar.SetProp("Max", 200);
        QVERIFY(!bar.invertedAppearance());
    }

    void sliderTickStylesMapToTickPositions() {
        ctlSlider slider;
        // TickStyle values 0 to 3 index this table, e.g. style 2 gives ticks on both sides and
        // style 3 none.
        const QSlider::TickPosition expected[] = {QSlider::TicksBelow, QSlider::TicksAbove, QSlider::TicksBothSides,
                                                  QSlider::NoTicks};
        for (int style = 0; style < 4; ++style) {
            slider.SetProp("TickStyle", style);
            QCOMPARE(slider.tickPosition(), expected[style]);
        }
    }

    void progressSegmentsAndSmoothFill_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("scrolling");
        QTest::newRow("horizontal segmented") << 0 << 0;
        QTest::newRow("horizontal smooth") << 0 << 1;
        QTest::newRow("vertical segmented") << 1 << 0;
        QTest::newRow("vertical smooth") << 1 << 1;
    }
    // Size is set before reading rectangles, since the track and fill geometry are computed from
    // the widget size.
    void progressSegmentsAndSmoothFill() {
        QFETCH(int, orientation);
        QFETCH(int, scrolling);
        ctlProgressBar bar;
        const bool vertical = orientation == 1;
        bar.resize(vertical ? QSize(24, 200) : QSize(200, 24));
        bar.SetProp("Orientation", orientation);
        bar.SetProp("Scrolling", scrolling);
        // Value 50 in the default 0..100 range should fill half the track.
        bar.SetProp("Value", 50);

        const QRect track = bar.TrackRect();
        const QList<QRect> filled = bar.FilledRects();
        QVERIFY(!filled.isEmpty());
        // Smooth scrolling draws one rectangle; segmented draws blocks, so more than one.
        QCOMPARE(filled.size() == 1, scrolling == 1);
        QRect all;
        for (const QRect& r : filled) {
            QVERIFY(track.contains(r));
            // The union of all blocks spans from the first block to the last, including the gaps.
            all |= r;
        }
        const int length = vertical ? track.height() : track.width();
        const int covered = vertical ? all.height() : all.width();
        // Half the track within one pixel when smooth; segmented fill is allowed 16 pixels off,
        // because blocks cover whole segments only.
        QVERIFY2(qAbs(covered - length / 2) <= (scrolling ? 1 : 16), qPrintable(QString::number(covered)));
        // Horizontal bars fill from the left, vertical ones from the bottom.
        if (vertical) QCOMPARE(all.bottom(), track.bottom());
        else QCOMPARE(all.left(), track.left());

        const QColor highlight = bar.palette().color(QPalette::Highlight);
        QCOMPARE(PixelAt(&bar, filled.first().center()), highlight);
        // Two pixels in from the far end of the track, which a half fill must leave unpainted.
        const QPoint empty = vertical ? QPoint(track.center().x(), track.top() + 2)
                                      : QPoint(track.right() - 2, track.center().y());
        QVERIFY(PixelAt(&bar, empty) != highlight);
        if (scrolling == 0) {
            // Between two blocks the background shows through.
            const QPoint gap = vertical ? QPoint(track.center().x(), filled[0].top() - 1)
                                        : QPoint(filled[0].right() + 1, track.center().y());
            QVERIFY(PixelAt(&bar, gap) != highlight);
        }
    }

    // Min 100 with the default Max 100 leaves an empty range, and the bar must draw no fill at
    // all.
    void progressEmptyRangeDrawsNothing() {
        ctlProgressBar bar;
        bar.resize(200, 24);
        bar.SetProp("Min", 100);
        QVERIFY(bar.FilledRects().isEmpty());
    }

    void progressBorderStyleDrawsSingleLine() {
        ctlProgressBar bar;
        bar.resize(100, 20);
        // With Appearance 0 and no border, the leftmost column shows the button face colour.
        bar.SetProp("Appearance", 0);
        const QColor face = bar.palette().color(QPalette::Button);
        QCOMPARE(PixelAt(&bar, {0, 10}), face);
        // BorderStyle 1 draws a one-pixel WindowText line at the edge and moves the track further
        // in.
        bar.SetProp("BorderStyle", 1);
        QCOMPARE(PixelAt(&bar, {0, 10}), bar.palette().color(QPalette::WindowText));
        QVERIFY(bar.TrackRect().left() > 1);
    }

    void sliderDrawsSelectionBand_data() {
        QTest::addColumn<int>("orientation");
        QTest::newRow("horizontal") << 0;
        QTest::newRow("vertical") << 1;
    }
    void sliderDrawsSelectionBand() {
        QFETCH(int, orientation);
        ctlSlider slider;
        slider.resize(orientation ? QSize(40, 300) : QSize(300, 40));
        slider.SetProp("Orientation", orientation);
        // Selection values are set first, but SelectRange is off by default, so no band is drawn
        // yet.
        slider.SetProp("SelStart", 4);
        slider.SetProp("SelLength", 4);
        QVERIFY(slider.SelectionRect().isEmpty()); // SelectRange off

        slider.SetProp("SelectRange", true);
        const QRect band = slider.SelectionRect();
        QVERIFY(!band.isEmpty());
        // From 4 to 8 of 0..10: the band sits in the middle part, Min end first
        // (left, or top of a vertical slider).
        const int along = orientation ? band.top() : band.left();
        const int length = orientation ? band.height() : band.width();
        const int full = orientation ? slider.height() : slider.width();
        QVERIFY2(along > full / 5 && along < full / 2, qPrintable(QString::number(along)));
        QVERIFY2(length > full / 5 && length < full / 2, qPrintable(QString::number(length)));
        QCOMPARE(PixelAt(&slider, band.center()), slider.palette().color(QPalette::Highlight));

        // Only the part inside the range is drawn; a selection outside it not at all.
        slider.SetProp("SelStart", 8);
        slider.SetProp("SelLength", 10);
        const QRect clipped = slider.SelectionRect();
        slider.SetProp("SelLength", 2);
        QCOMPARE(clipped, slider.SelectionRect());
        // A selection starting at 50 lies wholly outside 0..10 and gives an empty band.
        slider.SetProp("SelStart", 50);
        QVERIFY(slider.SelectionRect().isEmpty());
    }

    void verticalSliderHasMinAtTop() {
        ctlSlider slider;
        slider.resize(40, 300);
        slider.SetProp("Orientation", 1);
        slider.SetProp("SelectRange", true);
        slider.SetProp("SelStart", 0);
        slider.SetProp("SelLength", 1);
        // A band for 0..1 must start in the top fifth of the 300-pixel height, putting Min at the
        // top.
        QVERIFY(slider.SelectionRect().top() < 60);
    }
};

// QTEST_MAIN builds the application object that the widgets need and runs every private slot as a
// test.
QTEST_MAIN(TestRangeControls)
#include "tst_range_controls.moc"
