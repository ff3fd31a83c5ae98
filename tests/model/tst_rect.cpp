// clsRect: reading and writing control placements (lines keep their direction),
// derived width/height, point hit-testing and the twips/screen conversions.
#include "canvas/ILiveControl.h"
#include "canvas/modLiveControls.h"
#include "model/clsRect.h"
#include "platform/modUnits.h"
#include <QMap>
#include <QTest>
#include <QWidget>

using namespace qv;

namespace {
// A live control that only keeps its properties, and records which names were set.
class FakeCtrl : public QWidget, public ILiveControl {
public:
    // The kind given here decides how clsRect treats the control in these tests: KIND_LINE uses
    // the X1/Y1/X2/Y2 endpoints, KIND_BUTTON uses Left/Top/Width/Height, and KIND_COMBO gets no
    // Height.
    explicit FakeCtrl(int kind, QWidget* parent = nullptr) : QWidget(parent), m_kind(kind) {}
    int Kind() const override { return m_kind; }
    int Index() const override { return 1; }
    qint32 Hwnd() const override { return 0; }
    QString ArrayName() const override { return QStringLiteral("Fake"); }
    QWidget* Widget() override { return this; }
    // Keeps the value and also the order of names, so a test can check which properties a write
    // touched and in what sequence.
    void SetProp(const QString& name, const QVariant& value) override {
        props[name] = value;
        written << name;
    }
    // Properties that were never set read as 0, so reading a bare control gives zeros instead of
    // invalid variants.
    QVariant GetProp(const QString& name) const override { return props.value(name, 0); }

    QMap<QString, QVariant> props;
    QStringList written;

private:
    int m_kind;
};

// Lets the expected rectangles read as left, top, right, bottom inside QCOMPARE.
clsRect RectOf(qint32 l, qint32 t, qint32 r, qint32 b) { return clsRect(l, t, r, b); }
} // namespace

// Needed so clsRect can be a QTest data column in ordinaryControl_data and be read back with
// QFETCH.
Q_DECLARE_METATYPE(qv::clsRect)

class tst_rect : public QObject {
    Q_OBJECT
private slots:
    void lineReadAndWriteBack_data();
    void lineReadAndWriteBack();
    void ordinaryControl_data();
    void ordinaryControl();
    void comboKeepsItsHeight();
    void derivedWidthHeight();
    void ptInRect_data();
    void ptInRect();
    void screenTwipsRoundTrip();
    void conversionWithoutContainer();
    void unitsRoundHalfToEven();
};

void tst_rect::lineReadAndWriteBack_data() {
    QTest::addColumn<QList<int>>("ends");   // X1, Y1, X2, Y2
    QTest::addColumn<QList<int>>("edges");  // Left, Top, Right, Bottom after reading
    QTest::addColumn<int>("flags");
    // Flag bit 1 marks X running right to left and bit 2 marks Y running bottom to top, so the
    // rows below expect 0, 3, 1 and 2. Each row still reads as the same ordered rectangle
    // 100,100,500,400.
    QTest::newRow("left-to-right, downwards") << QList<int>{100, 100, 500, 400} << QList<int>{100, 100, 500, 400} << 0;
    QTest::newRow("both reversed") << QList<int>{500, 400, 100, 100} << QList<int>{100, 100, 500, 400} << 3;
    QTest::newRow("right-to-left only") << QList<int>{500, 100, 100, 400} << QList<int>{100, 100, 500, 400} << 1;
    QTest::newRow("bottom-to-top only") << QList<int>{100, 400, 500, 100} << QList<int>{100, 100, 500, 400} << 2;
    // Equal X ends do not count as reversed, so only the Y bit is set: 900 to 60 gives flags 2 and
    // edges 300,60,300,900.
    QTest::newRow("vertical upwards") << QList<int>{300, 900, 300, 60} << QList<int>{300, 60, 300, 900} << 2;
    // -20 is greater than -200 and -10 is greater than -300, so both axes count as reversed (3)
    // and the edges are ordered to -200,-300,-20,-10.
    QTest::newRow("negative coordinates") << QList<int>{-20, -10, -200, -300} << QList<int>{-200, -300, -20, -10} << 3;
}

void tst_rect::lineReadAndWriteBack() {
    QFETCH(QList<int>, ends);
    QFETCH(QList<int>, edges);
    QFETCH(int, flags);
    FakeCtrl line(KIND_LINE);
    line.props = {{"X1", ends[0]}, {"Y1", ends[1]}, {"X2", ends[2]}, {"Y2", ends[3]}};

    clsRect r;
    r.SetRectToCtrl(&line);
    QCOMPARE(r, RectOf(edges[0], edges[1], edges[2], edges[3]));
    QCOMPARE(int(r.DirectionFlags()), flags);

    // Writing the rectangle back, even after it was moved, keeps the direction.
    line.props.clear();
    r.SetCtrlToRect(&line);
    QCOMPARE(line.props.value("X1").toInt(), ends[0]);
    QCOMPARE(line.props.value("Y1").toInt(), ends[1]);
    QCOMPARE(line.props.value("X2").toInt(), ends[2]);
    QCOMPARE(line.props.value("Y2").toInt(), ends[3]);
    // A line is placed only by its endpoints and never gets the ordinary placement properties.
    QVERIFY(!line.props.contains("Left") && !line.props.contains("Width"));
}

void tst_rect::ordinaryControl_data() {
    QTest::addColumn<clsRect>("rect");
    QTest::addColumn<QList<int>>("placement"); // Left, Top, Width, Height written
    // Width is 1320 - 120 = 1200 and height is 840 - 240 = 600.
    QTest::newRow("ordered") << RectOf(120, 240, 1320, 840) << QList<int>{120, 240, 1200, 600};
    // The edges are swapped into order before writing, so the reversed rectangle gives the same
    // 120,240,1200,600.
    QTest::newRow("reversed edges are ordered first") << RectOf(1320, 840, 120, 240) << QList<int>{120, 240, 1200, 600};
    // An empty rectangle is still written with all four properties, using zero width and height.
    QTest::newRow("empty") << RectOf(50, 60, 50, 60) << QList<int>{50, 60, 0, 0};
}

void tst_rect::ordinaryControl() {
    QFETCH(clsRect, rect);
    QFETCH(QList<int>, placement);
    FakeCtrl button(KIND_BUTTON);
    rect.SetCtrlToRect(&button);
    // Checks the order of the writes as well as their values.
    QCOMPARE(button.written, (QStringList{"Left", "Top", "Width", "Height"}));
    QCOMPARE(button.props.value("Left").toInt(), placement[0]);
    QCOMPARE(button.props.value("Top").toInt(), placement[1]);
    QCOMPARE(button.props.value("Width").toInt(), placement[2]);
    QCOMPARE(button.props.value("Height").toInt(), placement[3]);
    QVERIFY(button.updatesEnabled());

    // Reading it back gives the ordered rectangle, and no line direction.
    clsRect back(1, 2, 3, 4);
    back.SetRectToCtrl(&button);
    // Right and bottom come back as Left + Width and Top + Height, e.g. 120 + 1200 = 1320.
    QCOMPARE(back, RectOf(placement[0], placement[1], placement[0] + placement[2], placement[1] + placement[3]));
    QCOMPARE(int(back.DirectionFlags()), 0);
}

void tst_rect::comboKeepsItsHeight() {
    FakeCtrl combo(KIND_COMBO);
    // Left 900 and Right 100, so the width taken before ordering is negative.
    clsRect r(900, 700, 100, 300); // unordered on purpose
    r.SetCtrlToRect(&combo);
    // A combo is never given a Height.
    QCOMPARE(combo.written, (QStringList{"Left", "Top", "Width"}));
    // The placement is taken before ordering, then the rectangle is ordered.
    QCOMPARE(combo.props.value("Left").toInt(), 900);
    // 100 - 900 = -800, taken from the rectangle as it stood before ordering.
    QCOMPARE(combo.props.value("Width").toInt(), -800);
    // The write also orders the rectangle it was called on.
    QCOMPARE(r, RectOf(100, 300, 900, 700));

    // Reading a line, then an ordinary control, clears the remembered direction.
    FakeCtrl line(KIND_LINE);
    // Both ends run backwards, from 10,10 to 0,0, so flags become 3.
    line.props = {{"X1", 10}, {"Y1", 10}, {"X2", 0}, {"Y2", 0}};
    r.SetRectToCtrl(&line);
    QCOMPARE(int(r.DirectionFlags()), 3);
    r.SetRectToCtrl(&combo);
    QCOMPARE(int(r.DirectionFlags()), 0);
}

void tst_rect::derivedWidthHeight() {
    clsRect r(100, 50, 0, 0);
    // SetWidth moves Right to Left + 300 = 400, and SetHeight(-20) moves Bottom to 50 - 20 = 30.
    r.SetWidth(300);
    r.SetHeight(-20);
    QCOMPARE(r.Right(), 400);
    QCOMPARE(r.Bottom(), 30);
    QCOMPARE(r.Width(), 300);
    QCOMPARE(r.Height(), -20);
    r.SetLeft(500); // Width follows the edges, it is not stored
    QCOMPARE(r.Width(), -100);
    // Sums past the Long range saturate instead of wrapping.
    clsRect big(2147483000, 0, 0, 0);
    big.SetWidth(10000);
    QCOMPARE(big.Right(), 2147483647);
}

void tst_rect::ptInRect_data() {
    QTest::addColumn<float>("x");
    QTest::addColumn<float>("y");
    QTest::addColumn<bool>("inside");
    // Left and top edges belong to the rectangle, right and bottom edges do not, as the rows at 10
    // show.
    QTest::newRow("top-left corner") << 0.f << 0.f << true;
    QTest::newRow("just inside bottom-right") << 9.5f << 9.5f << true;
    QTest::newRow("right edge") << 10.f << 5.f << false;
    QTest::newRow("bottom edge") << 5.f << 10.f << false;
    QTest::newRow("left of it") << -0.1f << 5.f << false;
    QTest::newRow("above it") << 5.f << -0.5f << false;
}

void tst_rect::ptInRect() {
    QFETCH(float, x);
    QFETCH(float, y);
    QFETCH(bool, inside);
    QCOMPARE(RectOf(0, 0, 10, 10).PtInRect(x, y), inside);
    // An unordered rectangle contains nothing.
    QVERIFY(!RectOf(10, 10, 0, 0).PtInRect(x, y));
}

void tst_rect::screenTwipsRoundTrip() {
    QWidget top;
    // The window and the container both have offsets, so the container's screen origin is not zero
    // and the conversion has to subtract it.
    top.setGeometry(40, 30, 400, 300);
    QWidget container(&top);
    container.setGeometry(10, 20, 300, 200);
    FakeCtrl ctrl(KIND_BUTTON, &container);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));

    // The conversions are measured from the top-left corner of the control's parent container, in
    // screen pixels.
    const QPoint origin = container.mapToGlobal(QPoint(0, 0));
    // Bottom lies 2 pixels above the container, so an offset that converts to a negative value is
    // covered.
    clsRect r(origin.x() + 4, origin.y() + 6, origin.x() + 24, origin.y() - 2);
    r.ScreenToTwips(&ctrl);
    QCOMPARE(r, RectOf(PixelsToTwipsX(4), PixelsToTwipsY(6), PixelsToTwipsX(24), PixelsToTwipsY(-2)));

    r.TwipsToScreen(&ctrl);
    QCOMPARE(r, RectOf(origin.x() + 4, origin.y() + 6, origin.x() + 24, origin.y() - 2));

    // Twips between pixels go to the nearest pixel.
    clsRect t(static_cast<qint32>(TwipsPerPixelX() * 3 + 1), 0, 0, 0);
    t.TwipsToScreen(&ctrl);
    QCOMPARE(t.Left(), origin.x() + 3);
}

void tst_rect::conversionWithoutContainer() {
    // With no container there is no origin to use, so both conversions are expected to leave the
    // rectangle as it is.
    FakeCtrl orphan(KIND_BUTTON); // no parent: no container
    clsRect r(1500, 1500, 3000, 4500);
    r.TwipsToScreen(&orphan);
    QCOMPARE(r, RectOf(1500, 1500, 3000, 4500));
    r.ScreenToTwips(&orphan);
    QCOMPARE(r, RectOf(1500, 1500, 3000, 4500));
    // Null controls are expected to change nothing, for the conversions and for the read alike.
    r.ScreenToTwips(nullptr);
    r.TwipsToScreen(nullptr);
    r.SetRectToCtrl(nullptr);
    QCOMPARE(r, RectOf(1500, 1500, 3000, 4500));
}

void tst_rect::unitsRoundHalfToEven() {
    // The expected values below assume 15 twips per pixel.
    if (TwipsPerPixelX() != 15.0) QSKIP("needs a 96-DPI screen (offscreen)");
    QCOMPARE(TwipsToPixelsX(22.5), 2);  // 1.5 -> 2
    QCOMPARE(TwipsToPixelsX(37.5), 2);  // 2.5 -> 2
    QCOMPARE(TwipsToPixelsX(-37.5), -2);
    QCOMPARE(PixelsToTwipsX(1.5), 22);  // 22.5 -> 22
    QCOMPARE(PixelsToTwipsX(2.5), 38); // 37.5 -> 38
    // A pixel count far past the int range saturates to its maximum instead of wrapping.
    QCOMPARE(PixelsToTwipsX(1e12), std::numeric_limits<int>::max());
}

QTEST_MAIN(tst_rect)
#include "tst_rect.moc"
