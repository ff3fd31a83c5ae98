// Models of the scroll bars, progress bar, slider, shape, line and image with their
// real live controls: member order (the file format), design writes, attaching,
// run-time pushes and reads, validation with its messages, and pictures from the
// library and from untrusted bitmap bytes.
#include "canvas/ILiveControl.h"
#include "canvas/modLiveControls.h"
#include "model/clsCtrlBase.h"
#include "model/clsCtrlImage.h"
#include "model/modModels.h"
#include "persistence/modPicLib.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// modLocale.h and the property registry header both define qv::detail::ToVariant,
// so the three text functions used here are declared on their own.
namespace qv {
// LStr turns a message number into its text in the current language and LFormat fills that text
// with values; validation uses both to build the prompt each refusal must show. SetUiLanguage
// picks English once in initTestCase.
QString LStr(const QVariant& id);
QString LFormat(const QVariant& id, const QVariantList& values);
bool SetUiLanguage(const QString& lang);
} // namespace qv

using namespace qv;

namespace {

// A model of a kind with stored properties ("Name=value|Name=value", written before
// attaching, as the file reader does), optionally attached to a real live control.
struct Fixture {
    // Declared first, so it is destroyed last, after the model that keeps a pointer to the live
    // control created on it.
    std::unique_ptr<QWidget> canvas = std::make_unique<QWidget>();
    // Stays null when CreateModelOfKind knows no such kind; the constructor then returns early,
    // and widget stays null too.
    CtrlRef model;
    // Not owned here; null for fixtures built with attach false, where reads fall back to the
    // stored text.
    QWidget* widget = nullptr;

    // The order matches the file reader. Stored text is written while no live control exists, then
    // the add type is set, and only then is the live control created and given the properties.
    // m_objCtrl is set after SetPropertiesToCtrl, so later Write calls act as design writes that
    // reach the widget.
    Fixture(int kind, const QString& stored, bool attach = true, qint32 addType = ADDTYPE_LOADED) {
        model = CreateModelOfKind(kind);
        if (!model) return;
        Write(stored);
        model->SetAddType(addType);
        if (!attach) return;
        widget = CreateLiveControl(kind, canvas.get());
        model->SetPropertiesToCtrl(widget);
        model->m_objCtrl = widget;
    }
    // Splits on '|' and then on the first '=' only, so a value may itself contain '='. Steps run
    // left to right, and the order matters for range checks. For example, "Max=100|Min=-50" writes
    // Max before Min. Empty steps are skipped, so "" writes nothing. A step with no '=' passes the
    // whole step as both name and value, because left(-1) and mid(0) each return the full string.
    void Write(const QString& steps) {
        for (const QString& step : steps.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const int eq = step.indexOf(QLatin1Char('='));
            LetPropertyByName(model.get(), step.left(eq), step.mid(eq + 1));
        }
    }
    // Meant for attached fixtures only; widget is the control built by CreateLiveControl.
    ILiveControl* Live() const { return AsLiveControl(widget); }
    // What the live control itself reports, not the model's stored text.
    QVariant LiveProp(const QString& name) const { return Live()->GetProp(name); }
};

// Encodes any QImage as the bytes of a BMP file through an in-memory QBuffer.
QByteArray BmpOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A 24-bit BMP, 40 x 30, left half red, right half blue.
QByteArray Bmp24() {
    // Columns 0 to 19 stay red; the loop below paints columns 20 to 39 blue. The picture test
    // samples (5,5) as red and (35,25) as blue.
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(Qt::red);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x) image.setPixelColor(x, y, Qt::blue);
    return BmpOf(image);
}

// Writes the low `bytes` bytes of v, least significant first, starting at `at`; b must already
// reach at + bytes. For example, v = 1078 with four bytes gives 0x36, 0x04, 0x00, 0x00.
void PutLE(QByteArray& b, int at, quint32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A classic 256-colour BMP written by hand: 14-byte file header, 40-byte info
// header, 256 palette entries, pixels from offset 1078, rows bottom-up and padded
// to four bytes. 5 x 2 pixels: top row indexes 1, bottom row index 200.
QByteArray Bmp256() {
    // A row of 5 one-byte pixels is rounded up to the next multiple of four, giving 8. The pixel
    // offset 1078 is 14 + 40 + 256 * 4.
    const int width = 5, height = 2, stride = 8;
    // Zero-filled, so the compression field and each row's three padding bytes stay 0, meaning
    // uncompressed.
    QByteArray b(1078 + stride * height, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // File size: 1078 + 8 * 2 = 1094.
    PutLE(b, 2, b.size(), 4);
    PutLE(b, 10, 1078, 4);
    // Info header size, then width and height. A positive height marks rows as stored bottom-up.
    PutLE(b, 14, 40, 4);
    PutLE(b, 18, width, 4);
    PutLE(b, 22, height, 4);
    // One plane and 8 bits per pixel, so each pixel byte is a palette index.
    PutLE(b, 26, 1, 2);
    PutLE(b, 28, 8, 2);
    // The image size field holds the padded pixel bytes, 16.
    PutLE(b, 34, stride * height, 4);
    // Number of palette entries used.
    PutLE(b, 46, 256, 4);
    for (int i = 0; i < 256; ++i) PutLE(b, 54 + 4 * i, quint32(i), 4); // blue = index, as B,G,R,0
    // Stored little-endian as bytes 00 FF 00 00, that is B=0, G=255, R=0. The entry for 200 below
    // becomes 00 00 FF 00, pure red.
    PutLE(b, 54 + 4 * 1, 0x0000FF00, 4);   // index 1: green
    PutLE(b, 54 + 4 * 200, 0x00FF0000, 4); // index 200: red
    // Only the first five bytes of each 8-byte row are pixels; the bytes at 5 to 7 stay zero as
    // padding.
    for (int x = 0; x < width; ++x) {
        b[1078 + x] = char(200);         // first stored row = bottom
        b[1078 + stride + x] = char(1);  // second stored row = top
    }
    return b;
}

// A run-length coded 256-colour BMP: each row one run of `width` pixels of index
// 1 (green), then end of line; end of bitmap after the last row. A few bytes
// describe any width.
QByteArray Rle8(quint32 width, int height) {
    // Runs are built first because their length goes into the header. A run count is one byte, so
    // a row is cut into runs of at most 255. For example, width 600 becomes runs of 255, 255 and
    // 90, each followed by palette index 1.
    QByteArray runs;
    for (int y = 0; y < height; ++y) {
        for (quint32 left = width; left > 0;) {
            const quint32 n = std::min<quint32>(left, 255);
            runs += char(n);
            runs += char(1);
            left -= n;
        }
        // The escape 00 00 ends the row. Rle8(8, 3) gives three rows of 08 01 00 00, then the
        // two-byte end of bitmap: 14 bytes of runs.
        runs += QByteArray("\0\0", 2);
    }
    // The escape 00 01 ends the bitmap.
    runs += QByteArray("\0\1", 2);
    // Headers and the 256-entry palette fill exactly the first 1078 bytes, so the runs start at
    // the pixel offset written below.
    QByteArray b(1078, '\0');
    b[0] = 'B';
    b[1] = 'M';
    PutLE(b, 10, 1078, 4);
    PutLE(b, 14, 40, 4);
    PutLE(b, 18, width, 4);
    PutLE(b, 22, height, 4);
    PutLE(b, 26, 1, 2);
    PutLE(b, 28, 8, 2);
    // Compression 1 is the standard BMP code for 8-bit run-length data.
    PutLE(b, 30, 1, 4);
    // The image size field holds the byte count of the runs, not width times height.
    PutLE(b, 34, runs.size(), 4);
    PutLE(b, 46, 256, 4);
    // Only palette entry 1 is set, to green; every other entry stays black.
    PutLE(b, 54 + 4 * 1, 0x0000FF00, 4);
    b += runs;
    // The file size is written last, once the runs have been appended to b.
    PutLE(b, 2, b.size(), 4);
    return b;
}

// A null pixmap comes back both when nothing is shown and when the live value holds no pixmap,
// since value<QPixmap>() then returns a default-constructed one.
QPixmap LivePicture(const Fixture& f) { return f.LiveProp("Picture").value<QPixmap>(); }

} // namespace

class TestModelsRange : public QObject {
    Q_OBJECT

private slots:
    // English is chosen so the literal texts in messageTextsCarryTheirExactWording match. The
    // answerer returns OK at once, so no message box waits for input, while the service still
    // records each request in its history.
    void initTestCase() {
        SetUiLanguage(QStringLiteral("en"));
        clsMessageService::Instance().SetMessageAnswerer([](const MessageRequest&) { return int(MsgBox::OK); });
    }
    // Runs before every test function and data row, so the empty-history checks and the
    // one-message count see only that row's messages.
    void init() { clsMessageService::Instance().ClearHistory(); }
    // Removes the answerer so it does not outlive this test object.
    void cleanupTestCase() { clsMessageService::Instance().SetMessageAnswerer({}); }

    // ---------------------------------------------------------------- registry

    void propertyListIsTheFileOrder_data() {
        // Kinds are plain numbers here: 4 and 5 are the scroll bars, 6 the shape, 7 the line, 8
        // the image, 9 the progress bar and 10 the slider, as the class names in each row show.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QStringList>("names");
        // Shared last seven names; geometry runs Height, Width, Top, Left. The shape and line rows
        // list their own tail without Enabled.
        const QStringList tail{"Enabled", "Visible", "AutoUpdate", "Height", "Width", "Top", "Left"};
        const QStringList scroll = QStringList{"Name", "Usage", "Max", "Min", "Value", "LargeChange", "SmallChange"} + tail;
        QTest::newRow("HScroll") << 4 << "clsCtrlHScroll" << scroll;
        QTest::newRow("VScroll") << 5 << "clsCtrlVScroll" << scroll;
        QTest::newRow("Shape") << 6 << "clsCtrlShape"
                               << QStringList{"Name", "Usage", "BorderColor", "BorderStyle", "BorderWidth", "FillColor",
                                              "FillStyle", "Shape", "Visible", "AutoUpdate", "Height", "Width", "Top", "Left"};
        QTest::newRow("Line") << 7 << "clsCtrlLine"
                              << QStringList{"Name", "Usage", "BorderColor", "BorderStyle", "BorderWidth", "FlipHorizontal",
                                             "Visible", "AutoUpdate", "Height", "Width", "Top", "Left"};
        QTest::newRow("Image") << 8 << "clsCtrlImage"
                               << QStringList{"Name", "Usage", "Picture", "VarsPicture", "AreaBoxStart", "AreaBoxEnd",
                                              "Appearance", "BorderStyle", "Stretch"} + tail;
        QTest::newRow("Progress") << 9 << "clsCtrlProgress"
                                  << QStringList{"Name", "Usage", "Max", "Min", "Value", "Orientation", "Scrolling",
                                                 "Appearance", "BorderStyle"} + tail;
        QTest::newRow("Slider") << 10 << "clsCtrlSlider"
                                << QStringList{"Name", "Usage", "Max", "Min", "Value", "Orientation", "TickStyle",
                                               "TickFrequency", "LargeChange", "SmallChange", "SelectRange", "SelLength",
                                               "SelStart"} + tail;
    }
    // Checks that a kind and its class name lead to the same model both ways, and that the
    // property names appear in file order.
    void propertyListIsTheFileOrder() {
        QFETCH(int, kind);
        QFETCH(QString, className);
        QFETCH(QStringList, names);
        CtrlRef model = CreateModelOfKind(kind);
        QVERIFY(model);
        QCOMPARE(model->ClassName(), className);
        QCOMPARE(model->CtrlKind(), kind);
        QCOMPARE(KindOfModel(CreateModelByClassName(className).get()), kind);
        QCOMPARE(model->PropertyNames(), names);
        // One time-stamp slot per listed property.
        QCOMPARE(model->TimeStampCapacity(), qint32(names.size()));

        // The head: common fields (the image's two points after m_strUsage), then the
        // ICtrl members.
        QStringList head;
        // Walks the reflected members in order, dropping a name equal to the one just kept, so
        // repeated entries for one member count once. It stops after ICtrl_SetVarsProperty has
        // been added.
        for (const clsMemberInfo& m : model->TypeInfo().Members()) {
            if (head.isEmpty() || head.last() != m.strName) head << m.strName;
            if (m.strName == QLatin1String("ICtrl_SetVarsProperty")) break;
        }
        QStringList expected{"m_objCtrl", "m_strKey", "m_bEnableCtrl", "m_lZOrder", "m_lHeight",
                             "m_lWidth", "m_lTop", "m_lLeft", "m_strUsage"};
        // Only the image puts its two area points between m_strUsage and the interface members.
        if (kind == KIND_IMAGE) expected << "m_varAreaPosSt" << "m_varAreaPosEd";
        expected << "ICtrl_SetVarsProperty";
        QCOMPARE(head, expected);
        // BmpToPicture is the image's last reflected member; bmpToPicture reaches it through
        // CallByName.
        if (kind == KIND_IMAGE) QCOMPARE(model->TypeInfo().Members().back().strName, QString("BmpToPicture"));
    }

    void initialValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        // The variant comparison is type-sensitive, so each expected value carries its type. Range
        // fields start as text such as "32767", while change steps, styles and flags start as
        // numbers or bools.
        QTest::newRow("hs Max") << 4 << "Max" << QVariant("32767");
        QTest::newRow("hs Min") << 4 << "Min" << QVariant("0");
        QTest::newRow("hs Value") << 4 << "Value" << QVariant("0");
        QTest::newRow("vs LargeChange") << 5 << "LargeChange" << QVariant(1);
        QTest::newRow("pb Max") << 9 << "Max" << QVariant("100");
        QTest::newRow("pb Appearance") << 9 << "Appearance" << QVariant(1);
        QTest::newRow("pb BorderStyle") << 9 << "BorderStyle" << QVariant(0);
        QTest::newRow("sl Max") << 10 << "Max" << QVariant("10");
        QTest::newRow("sl LargeChange") << 10 << "LargeChange" << QVariant(5);
        QTest::newRow("sl TickFrequency") << 10 << "TickFrequency" << QVariant(1);
        QTest::newRow("sl SelectRange") << 10 << "SelectRange" << QVariant(false);
        // Colours start as "&H" hex text, not numbers.
        QTest::newRow("sh BorderColor") << 6 << "BorderColor" << QVariant("&H80000008");
        QTest::newRow("sh FillColor") << 6 << "FillColor" << QVariant("&H00000000");
        QTest::newRow("sh BorderStyle") << 6 << "BorderStyle" << QVariant(1);
        QTest::newRow("ln FlipHorizontal") << 7 << "FlipHorizontal" << QVariant(false);
        QTest::newRow("im Picture") << 8 << "Picture" << QVariant("");
        QTest::newRow("im AreaBoxStart") << 8 << "AreaBoxStart" << QVariant("");
        QTest::newRow("im Appearance") << 8 << "Appearance" << QVariant(1);
        QTest::newRow("im Stretch") << 8 << "Stretch" << QVariant(false);
        // Enabled starts as the text "True", not a bool.
        QTest::newRow("im Enabled") << 8 << "Enabled" << QVariant("True");
    }
    void initialValues() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        CtrlRef model = CreateModelOfKind(kind);
        QVariant value;
        // GetPropertyByName returns false for an unknown name, so a misspelled row fails here
        // rather than at the comparison.
        QVERIFY(GetPropertyByName(model.get(), name, value));
        QCOMPARE(value, expected);
        if (kind == KIND_IMAGE) {
            // VarsPicture is either not readable at design time or reads as an invalid variant; a
            // fresh image holds no run-time picture.
            QVERIFY(!GetPropertyByName(model.get(), "VarsPicture", value) || !value.isValid());
            // The area point fields start out invalid; they are set only at run time, as
            // imageReportsItsAreaPoints does by hand.
            QVERIFY(!static_cast<clsCtrlImage*>(model.get())->m_varAreaPosSt.isValid());
        }
    }

    // ---------------------------------------------------------------- design mode

    // Stored values given to a new live control, then (optionally) one design write;
    // what the live control shows.
    void storedAndWrittenReachLiveControl_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("liveName");
        QTest::addColumn<QVariant>("expected");

        // In "5;#+1" only the part before ';' reaches the live control, so it shows 5.
        QTest::newRow("hs value with binding") << 4 << "" << "Value=5;#+1" << "Value" << QVariant(5);
        // Text with an empty value and only a binding leaves the live position at the stored 7.
        QTest::newRow("hs bound-only value leaves position") << 4 << "Value=7" << "Value=;#+3" << "Value" << QVariant(7);
        // Max is stored before Min and Value, so when applied the range already holds -10.
        QTest::newRow("hs stored range") << 4 << "Max=100|Min=-50|Value=-10" << "" << "Value" << QVariant(-10);
        QTest::newRow("hs stored min") << 4 << "Max=100|Min=-50|Value=-10" << "" << "Min" << QVariant(-50);
        QTest::newRow("hs write max") << 4 << "" << "Max=100" << "Max" << QVariant(100);
        QTest::newRow("vs reopened large change") << 5 << "LargeChange=10" << "" << "LargeChange" << QVariant(10);
        QTest::newRow("vs write small change") << 5 << "" << "SmallChange=4" << "SmallChange" << QVariant(4);
        // Max 40000 does not fit the live scroll bar, yet Value 9 after it still applies, and no
        // message is raised.
        QTest::newRow("vs stored max refused, rest applied") << 5 << "Max=40000|Value=9" << "" << "Value" << QVariant(9);

        QTest::newRow("pb stored range") << 9 << "Max=50|Min=20|Value=30" << "" << "Value" << QVariant(30);
        // Min 200 lies above the default maximum of 100 and is skipped, so Min stays 0; Value 40
        // still applies, as the next row shows.
        QTest::newRow("pb stored min above max skipped") << 9 << "Min=200|Value=40" << "" << "Min" << QVariant(0);
        QTest::newRow("pb stored value after skipped min") << 9 << "Min=200|Value=40" << "" << "Value" << QVariant(40);
        QTest::newRow("pb write value") << 9 << "" << "Value=60" << "Value" << QVariant(60);
        QTest::newRow("pb orientation") << 9 << "Orientation=1" << "" << "Orientation" << QVariant(1);
        QTest::newRow("pb scrolling") << 9 << "" << "Scrolling=1" << "Scrolling" << QVariant(1);
        QTest::newRow("pb appearance") << 9 << "" << "Appearance=0" << "Appearance" << QVariant(0);
        QTest::newRow("pb border style") << 9 << "BorderStyle=1" << "" << "BorderStyle" << QVariant(1);

        // The slider keeps its live default range 0 to 10 while designing, whether the text is
        // stored or written. It gets its stored range only from run-time pushes, as
        // sliderGetsItsRangeWhenRunStarts shows.
        QTest::newRow("sl stored max stays off the canvas") << 10 << "Max=100|Value=50" << "" << "Max" << QVariant(10);
        QTest::newRow("sl stored value stays off the canvas") << 10 << "Max=100|Value=50" << "" << "Value" << QVariant(0);
        QTest::newRow("sl written max stays off the canvas") << 10 << "" << "Max=100" << "Max" << QVariant(10);
        QTest::newRow("sl tick style both") << 10 << "TickStyle=2" << "" << "TickStyle" << QVariant(2);
        QTest::newRow("sl tick style none") << 10 << "" << "TickStyle=3" << "TickStyle" << QVariant(3);
        QTest::newRow("sl tick frequency") << 10 << "TickFrequency=2" << "" << "TickFrequency" << QVariant(2);
        QTest::newRow("sl orientation") << 10 << "" << "Orientation=1" << "Orientation" << QVariant(1);
        QTest::newRow("sl large change") << 10 << "LargeChange=3" << "" << "LargeChange" << QVariant(3);
        QTest::newRow("sl select range") << 10 << "SelectRange=True" << "" << "SelectRange" << QVariant(true);
        QTest::newRow("sl selection") << 10 << "SelectRange=True|SelStart=2|SelLength=5" << "" << "SelLength" << QVariant(5);
        QTest::newRow("sl write sel start") << 10 << "" << "SelStart=3" << "SelStart" << QVariant(3);

        QTest::newRow("sh border colour") << 6 << "" << "BorderColor=&HFF" << "BorderColor" << QVariant(255);
        // A bound-only write keeps the colour already shown, 0xFF00.
        QTest::newRow("sh bound-only fill keeps colour") << 6 << "FillColor=&HFF00" << "FillColor=;#+8" << "FillColor" << QVariant(0xFF00);
        // A stored bound-only fill is not applied, so the live default 0 remains.
        QTest::newRow("sh stored bound-only fill not applied") << 6 << "FillColor=;#+8" << "" << "FillColor" << QVariant(0);
        QTest::newRow("sh fill style") << 6 << "FillStyle=6" << "" << "FillStyle" << QVariant(6);
        QTest::newRow("sh shape") << 6 << "" << "Shape=3" << "Shape" << QVariant(3);
        QTest::newRow("sh border width") << 6 << "" << "BorderWidth=4" << "BorderWidth" << QVariant(4);
        // The live shape refuses width 0, so the stored 3 stays shown.
        QTest::newRow("sh refused border width ignored") << 6 << "BorderWidth=3" << "BorderWidth=0" << "BorderWidth" << QVariant(3);

        // A stored line width of 0 is not applied, and the live line keeps its own 1.
        QTest::newRow("ln border width 0 keeps own") << 7 << "BorderWidth=0" << "" << "BorderWidth" << QVariant(1);
        QTest::newRow("ln border width") << 7 << "BorderWidth=5" << "" << "BorderWidth" << QVariant(5);
        QTest::newRow("ln flip") << 7 << "" << "FlipHorizontal=True" << "FlipHorizontal" << QVariant(true);
        QTest::newRow("ln stored flip") << 7 << "FlipHorizontal=True" << "" << "FlipHorizontal" << QVariant(true);
        QTest::newRow("ln border style") << 7 << "" << "BorderStyle=2" << "BorderStyle" << QVariant(2);
        // 0x8000000F does not fit a positive qint32, so the expected value is negative; both sides
        // pass through CLng.
        QTest::newRow("ln border colour") << 7 << "BorderColor=&H8000000F" << "" << "BorderColor" << QVariant(qint32(0x8000000F));

        QTest::newRow("im stretch") << 8 << "Stretch=True" << "" << "Stretch" << QVariant(true);
        QTest::newRow("im border style") << 8 << "" << "BorderStyle=0" << "BorderStyle" << QVariant(0);
        QTest::newRow("im appearance") << 8 << "Appearance=0" << "" << "Appearance" << QVariant(0);
        QTest::newRow("im geometry") << 8 << "Width=900|Left=600" << "" << "Left" << QVariant(600);
    }
    // Each row builds a fresh attached fixture from the stored text, then makes at most one design
    // write through Fixture::Write.
    void storedAndWrittenReachLiveControl() {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(QString, write);
        QFETCH(QString, liveName);
        QFETCH(QVariant, expected);
        Fixture f(kind, stored);
        QVERIFY(f.widget);
        QCOMPARE(f.model->m_objCtrl.data(), f.widget);
        f.Write(write);
        // Both sides pass through the same CLng conversion, so ints, bools and numeric text
        // compare as numbers whatever their variant types.
        QCOMPARE(CLng(f.LiveProp(liveName)), CLng(expected));
        // Applying stored values and design writes never posts a message, even where the live
        // control declines a value.
        QVERIFY(clsMessageService::Instance().History().isEmpty());
    }

    // A design write the live control cannot take fails to the writer after the
    // text is stored.
    void refusedDesignWriteFailsAfterStoring_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("error");
        // The error column is the number the thrown clsError carries.
        QTest::newRow("hs max out of 16 bits") << 4 << "Max" << "40000" << 380;
        QTest::newRow("hs value outside range") << 4 << "Value" << "-3" << 380;
        QTest::newRow("vs min not a number") << 5 << "Min" << "abc" << 13;
        QTest::newRow("pb value above max") << 9 << "Value" << "101" << 380;
        QTest::newRow("pb max below min") << 9 << "Max" << "-1" << 380;
    }
    // got stays 0 when nothing is thrown, so a write the live control accepted fails the
    // comparison.
    void refusedDesignWriteFailsAfterStoring() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, error);
        Fixture f(kind, "");
        int got = 0;
        try {
            LetPropertyByName(f.model.get(), name, text);
        } catch (const clsError& e) {
            got = e.Number();
        }
        QCOMPARE(got, error);
        // The refused text is still the stored value afterwards: the text is stored first and only
        // then pushed to the live control.
        QVariant stored;
        QVERIFY(GetPropertyByName(f.model.get(), name, stored));
        QCOMPARE(stored.toString(), text);
    }

    void shapeAndLineReadBackTheLiveValue() {
        Fixture shape(KIND_SHAPE, "");
        // Passed as the number 0, not as text.
        LetPropertyByName(shape.model.get(), "BorderWidth", 0); // refused by the live shape
        QVariant v;
        QVERIFY(GetPropertyByName(shape.model.get(), "BorderWidth", v));
        // With a live control attached, the read reports the width the control kept, 1, not the
        // written 0.
        QCOMPARE(CLng(v), 1);
        // Built with attach false, so m_objCtrl stays empty.
        Fixture line(KIND_LINE, "BorderWidth=0", false);
        QVERIFY(GetPropertyByName(line.model.get(), "BorderWidth", v));
        QCOMPARE(CLng(v), 0); // no live control: the stored value
    }

    void attachingWithoutLiveControlFails() {
        // SetPropertiesToCtrl returns false for each of the seven kinds when given no control.
        for (int kind : {4, 5, 6, 7, 8, 9, 10}) {
            CtrlRef model = CreateModelOfKind(kind);
            QVERIFY(!model->SetPropertiesToCtrl(nullptr));
        }
    }

    // ---------------------------------------------------------------- run mode

    void runTimePushes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("liveName");
        QTest::addColumn<QVariant>("expected");

        // SetVarsProperty pushes straight to the live control in run mode; numeric text such as
        // "8" is converted.
        QTest::newRow("hs value") << 4 << "" << "Value" << QVariant(12) << "Value" << QVariant(12);
        QTest::newRow("hs value text") << 4 << "" << "Value" << QVariant("8") << "Value" << QVariant(8);
        // 40000 is out of range, so the push is skipped silently and the live position stays at
        // the stored 3.
        QTest::newRow("hs value 40000 skipped") << 4 << "Value=3" << "Value" << QVariant(40000) << "Value" << QVariant(3);
        // A stored Min of -10 lets -3 through; with the default Min 0, the next row's -3 is
        // skipped.
        QTest::newRow("hs value -3 with min -10") << 4 << "Min=-10" << "Value" << QVariant(-3) << "Value" << QVariant(-3);
        QTest::newRow("hs value -3 with min 0 skipped") << 4 << "Value=2" << "Value" << QVariant(-3) << "Value" << QVariant(2);
        QTest::newRow("hs value text skipped") << 4 << "Value=2" << "Value" << QVariant("abc") << "Value" << QVariant(2);
        // MakeNull gives a null value, which is skipped like the non-numeric "abc".
        QTest::newRow("hs value null skipped") << 4 << "Value=2" << "Value" << MakeNull() << "Value" << QVariant(2);
        // The scroll bar's Max is not pushed at run time, so the live default 32767 remains.
        QTest::newRow("hs max not driven") << 4 << "" << "Max" << QVariant(10) << "Max" << QVariant(32767);
        QTest::newRow("vs enabled false") << 5 << "" << "Enabled" << QVariant("False") << "Enabled" << QVariant(false);
        QTest::newRow("vs visible 0") << 5 << "" << "Visible" << QVariant(0) << "Visible" << QVariant(false);

        // 55.5 arrives at the live control as the whole number 56.
        QTest::newRow("pb value") << 9 << "" << "Value" << QVariant(55.5) << "Value" << QVariant(56);
        QTest::newRow("pb value over max skipped") << 9 << "Value=5" << "Value" << QVariant(101) << "Value" << QVariant(5);
        QTest::newRow("pb min not driven") << 9 << "" << "Min" << QVariant(10) << "Min" << QVariant(0);

        // Unlike the scroll bar, the slider takes Max at run time, even 70000, beyond 16 bits.
        QTest::newRow("sl max") << 10 << "" << "Max" << QVariant(100) << "Max" << QVariant(100);
        QTest::newRow("sl max beyond 16 bits") << 10 << "" << "Max" << QVariant(70000) << "Max" << QVariant(70000);
        QTest::newRow("sl min") << 10 << "" << "Min" << QVariant(-5) << "Min" << QVariant(-5);
        // 50 lies outside the slider's live range 0 to 10 and is skipped.
        QTest::newRow("sl value outside own range skipped") << 10 << "" << "Value" << QVariant(50) << "Value" << QVariant(0);
        QTest::newRow("sl value") << 10 << "" << "Value" << QVariant(7) << "Value" << QVariant(7);
        QTest::newRow("sl tick style not driven") << 10 << "" << "TickStyle" << QVariant(2) << "TickStyle" << QVariant(0);

        // A stored bound-only fill does not block a run-time push of 255.
        QTest::newRow("sh fill colour") << 6 << "FillColor=;#+8" << "FillColor" << QVariant(255) << "FillColor" << QVariant(255);
        QTest::newRow("sh border colour hex text") << 6 << "" << "BorderColor" << QVariant("&HFF00") << "BorderColor" << QVariant(0xFF00);
        // "red" is not a colour number, so the fill shown from the stored &HFF, 255, stays.
        QTest::newRow("sh colour text skipped") << 6 << "FillColor=&HFF" << "FillColor" << QVariant("red") << "FillColor" << QVariant(255);
        QTest::newRow("sh visible") << 6 << "" << "Visible" << QVariant(false) << "Visible" << QVariant(false);
        // The shape and line have no Enabled property, so the push changes nothing and the live
        // control still reports true.
        QTest::newRow("sh has no enabled") << 6 << "" << "Enabled" << QVariant(false) << "Enabled" << QVariant(true);

        QTest::newRow("ln border colour") << 7 << "" << "BorderColor" << QVariant(255) << "BorderColor" << QVariant(255);
        QTest::newRow("ln has no enabled") << 7 << "" << "Enabled" << QVariant(false) << "Enabled" << QVariant(true);

        QTest::newRow("im enabled") << 8 << "" << "Enabled" << QVariant("False") << "Enabled" << QVariant(false);
        QTest::newRow("im stretch not driven") << 8 << "" << "Stretch" << QVariant(true) << "Stretch" << QVariant(false);
    }
    // before is read first. SetVarsProperty returns true for every row, including pushes that were
    // skipped, and the stored text must read the same afterwards.
    void runTimePushes() {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        QFETCH(QString, liveName);
        QFETCH(QVariant, expected);
        Fixture f(kind, stored);
        const QVariant before = [&] { QVariant v; GetPropertyByName(f.model.get(), name, v); return v; }();
        QVERIFY(f.model->SetVarsProperty(name, value));
        QCOMPARE(CLng(f.LiveProp(liveName)), CLng(expected));
        QVariant after;
        GetPropertyByName(f.model.get(), name, after);
        QCOMPARE(after, before); // the stored text never changes in run mode
    }

    // The start pass gives the slider its range in list order: maximum, minimum,
    // position.
    void sliderGetsItsRangeWhenRunStarts() {
        // Right after attaching, the live Max is still the default 10, not the stored 100.
        Fixture f(KIND_SLIDER, "Max=100|Min=20|Value=60");
        QCOMPARE(CLng(f.LiveProp("Max")), 10);
        // Order matters. With Max pushed first, the live range is 0 to 100 when Min 20 and Value
        // 60 arrive. Had Value 60 come first, it would fall outside 0 to 10 and be skipped, as the
        // "sl value outside own range skipped" row shows.
        for (const char* name : {"Max", "Min", "Value"}) {
            QVariant text;
            GetPropertyByName(f.model.get(), name, text);
            // The stored text goes through SplitPropertyPart before the push; for these plain
            // numbers this pushes 100, 20 and 60.
            f.model->SetVarsProperty(name, SplitPropertyPart(text.toString()));
        }
        QCOMPARE(CLng(f.LiveProp("Min")), 20);
        QCOMPARE(CLng(f.LiveProp("Max")), 100);
        QCOMPARE(CLng(f.LiveProp("Value")), 60);
    }

    void runTimeReads_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("liveWrites");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("expected");
        // Each live write sets the widget directly, bypassing the model; the model must then
        // report the live value.
        QTest::newRow("hs live position") << 4 << "Value=17" << "Value" << QVariant(17);
        // An expected "untouched" means GetVarsProperty left the value as it was passed in:
        // nothing was reported for that name.
        QTest::newRow("vs max not reported") << 5 << "" << "Max" << QVariant("untouched");
        QTest::newRow("pb live value") << 9 << "Value=33" << "Value" << QVariant(33);
        QTest::newRow("sl live position") << 10 << "Value=4" << "Value" << QVariant(4);
        QTest::newRow("sh live fill colour") << 6 << "FillColor=255" << "FillColor" << QVariant(255);
        QTest::newRow("sh live border colour") << 6 << "BorderColor=65280" << "BorderColor" << QVariant(65280);
        QTest::newRow("ln reports nothing") << 7 << "" << "BorderColor" << QVariant("untouched");
        QTest::newRow("im picture not reported") << 8 << "" << "Picture" << QVariant("untouched");
    }
    void runTimeReads() {
        QFETCH(int, kind);
        QFETCH(QString, liveWrites);
        QFETCH(QString, name);
        QFETCH(QVariant, expected);
        Fixture f(kind, "");
        for (const QString& w : liveWrites.split(QLatin1Char('|'), Qt::SkipEmptyParts))
            f.Live()->SetProp(w.section('=', 0, 0), w.section('=', 1).toInt()); // as the user would move it
        // Seeded with a marker so that a read that reports nothing can be told apart from one that
        // does.
        QVariant value("untouched");
        bool cancel = false;
        QVERIFY(f.model->GetVarsProperty(name, value, cancel));
        QVERIFY(!cancel);
        // Marker rows compare exactly as text; the others compare through CLng.
        if (expected.typeId() == QMetaType::QString) QCOMPARE(value, expected);
        else QCOMPARE(CLng(value), CLng(expected));
    }

    void imageReportsItsAreaPoints() {
        Fixture f(KIND_IMAGE, "");
        auto* image = static_cast<clsCtrlImage*>(f.model.get());
        // The area points are set straight on the fields, the way the run cycle holds them.
        image->m_varAreaPosSt = QVariantList{20, 10};
        image->m_varAreaPosEd = QVariantList{45, 30};
        QVariant start, end;
        bool cancel = false;
        image->GetVarsProperty("AreaBoxStart", start, cancel);
        image->GetVarsProperty("AreaBoxEnd", end, cancel);
        QCOMPARE(start, QVariant(QVariantList{20, 10}));
        QCOMPARE(end, QVariant(QVariantList{45, 30}));
        // The run cycle handles the area inputs itself; the model ignores them.
        QVERIFY(image->SetVarsProperty("AreaBoxStart", QVariantList{1, 2}));
        QCOMPARE(image->m_varAreaPosSt, QVariant(QVariantList{20, 10}));
    }

    void readingWithoutLiveControlFails() {
        // Without a live control, a read throws a clsError, while a push returns true and does
        // nothing.
        Fixture f(KIND_HSCROLL, "", false);
        QVariant v;
        bool cancel = false;
        QVERIFY_THROWS_EXCEPTION(clsError, f.model->GetVarsProperty("Value", v, cancel));
        QVERIFY(f.model->SetVarsProperty("Value", 3)); // pushes are skipped instead
    }

    // ---------------------------------------------------------------- validation

    void validation_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("param");

        // Horizontal scroll bar.
        QTest::newRow("hs bound-only value") << 4 << "" << "Value" << ";#+5" << false << 512 << "";
        QTest::newRow("hs value with binding") << 4 << "" << "Value" << "5;#+1" << true << 0 << "";
        QTest::newRow("hs value above max") << 4 << "Max=100" << "Value" << "101" << false << 511 << "";
        QTest::newRow("hs value below min") << 4 << "Min=10" << "Value" << "9" << false << 511 << "";
        QTest::newRow("hs value not a number") << 4 << "" << "Value" << "abc" << false << 512 << "";
        QTest::newRow("hs value, stored max bound only") << 4 << "Max=;#+2" << "Value" << "1" << false << 512 << "";
        // The scroll-bar limits are -32727 through 32727. The rows just past each end are refused,
        // while -32727 is accepted.
        QTest::newRow("hs max 32728") << 4 << "" << "Max" << "32728" << false << 510 << "Max";
        QTest::newRow("hs min -32727") << 4 << "" << "Min" << "-32727" << true << 0 << "";
        QTest::newRow("hs min -32728") << 4 << "" << "Min" << "-32728" << false << 510 << "Min";
        QTest::newRow("hs min empty") << 4 << "" << "Min" << "" << false << 512 << "";
        QTest::newRow("hs large change 0") << 4 << "" << "LargeChange" << "0" << false << 509 << "LargeChange";
        QTest::newRow("hs small change 32727") << 4 << "" << "SmallChange" << "32727" << true << 0 << "";
        QTest::newRow("hs small change 32728") << 4 << "" << "SmallChange" << "32728" << false << 509 << "SmallChange";
        // Height 29 is refused while width 29.5 passes, so the lower limit on size falls between
        // those two values.
        QTest::newRow("hs height 29") << 4 << "" << "Height" << "29" << false << 512 << "";
        QTest::newRow("hs width 29.5") << 4 << "" << "Width" << "29.5" << true << 0 << "";
        QTest::newRow("hs no rule for enabled") << 4 << "" << "Enabled" << "" << true << 0 << "";
        // Vertical scroll bar: its own texts.
        QTest::newRow("vs max 40000") << 5 << "" << "Max" << "40000" << false << 536 << "Max";
        QTest::newRow("vs large change 0") << 5 << "" << "LargeChange" << "0" << false << 535 << "LargeChange";
        QTest::newRow("vs value above max") << 5 << "Max=10" << "Value" << "11" << false << 537 << "";
        QTest::newRow("vs value empty") << 5 << "" << "Value" << "" << false << 538 << "";
        QTest::newRow("vs width 10") << 5 << "" << "Width" << "10" << false << 538 << "";
        // Progress bar.
        QTest::newRow("pb min equal max") << 9 << "Max=50|Value=50" << "Min" << "50" << true << 0 << "";
        QTest::newRow("pb min above value") << 9 << "Value=5" << "Min" << "10" << false << 520 << "";
        // With Value at 200, Min 150 is not above the value but lies above the default maximum of
        // 100, so the min-above-max message is posted.
        QTest::newRow("pb min above max") << 9 << "Value=200" << "Min" << "150" << false << 521 << "";
        QTest::newRow("pb min negative") << 9 << "" << "Min" << "-1" << false << 522 << "Min";
        QTest::newRow("pb max below value") << 9 << "Value=20" << "Max" << "10" << false << 520 << "";
        // The stored Value 10 lies below both numbers; Max 20 is not below the value but is below
        // Min 30, so the max-below-min message is posted.
        QTest::newRow("pb max below min") << 9 << "Min=30|Value=10" << "Max" << "20" << false << 521 << "";
        QTest::newRow("pb max 40000") << 9 << "" << "Max" << "40000" << false << 522 << "Max";
        QTest::newRow("pb max 32727") << 9 << "" << "Max" << "32727" << true << 0 << "";
        QTest::newRow("pb value above max") << 9 << "" << "Value" << "101" << false << 523 << "";
        QTest::newRow("pb value bound only") << 9 << "" << "Value" << ";#+1" << false << 524 << "";
        QTest::newRow("pb value ok") << 9 << "" << "Value" << "100;#+1" << true << 0 << "";
        QTest::newRow("pb orientation no rule") << 9 << "" << "Orientation" << "7" << true << 0 << "";
        // Slider.
        QTest::newRow("sl min equal max") << 10 << "Value=10" << "Min" << "10" << false << 529 << "";
        QTest::newRow("sl min above value") << 10 << "Value=3" << "Min" << "4" << false << 527 << "";
        // The stored Value 20 lies beyond the maximum; Min 15 is not above it but is above Max 10.
        QTest::newRow("sl min above max") << 10 << "Value=20" << "Min" << "15" << false << 528 << "";
        QTest::newRow("sl min -40000") << 10 << "" << "Min" << "-40000" << false << 530 << "Min";
        QTest::newRow("sl min ok") << 10 << "" << "Min" << "-5" << true << 0 << "";
        QTest::newRow("sl max below value") << 10 << "Value=5" << "Max" << "4" << false << 527 << "";
        QTest::newRow("sl max below min") << 10 << "Min=5|Value=2" << "Max" << "3" << false << 528 << "";
        // Max 0 equals the default minimum of 0.
        QTest::newRow("sl max equal min") << 10 << "" << "Max" << "0" << false << 529 << "";
        QTest::newRow("sl max 40000") << 10 << "" << "Max" << "40000" << false << 530 << "Max";
        QTest::newRow("sl max empty") << 10 << "" << "Max" << "" << false << 532 << "";
        QTest::newRow("sl value above max") << 10 << "" << "Value" << "11" << false << 531 << "";
        // A selection length is refused while SelectRange is off.
        QTest::newRow("sl sel length without range") << 10 << "" << "SelLength" << "2" << false << 532 << "";
        // SelStart 8 plus SelLength 3 gives 11, past Max 10, so it is refused; 8 + 2 = 10 in the
        // next row is accepted.
        QTest::newRow("sl sel length past max") << 10 << "SelectRange=True|SelStart=8" << "SelLength" << "3" << false << 532 << "";
        QTest::newRow("sl sel length to max") << 10 << "SelectRange=True|SelStart=8" << "SelLength" << "2" << true << 0 << "";
        QTest::newRow("sl sel start past max") << 10 << "" << "SelStart" << "11" << false << 532 << "";
        // SelStart may equal the maximum itself.
        QTest::newRow("sl sel start at max") << 10 << "" << "SelStart" << "10" << true << 0 << "";
        QTest::newRow("sl large change -1") << 10 << "" << "LargeChange" << "-1" << false << 532 << "";
        // SmallChange may be 0, while LargeChange -1 is refused.
        QTest::newRow("sl small change 0") << 10 << "" << "SmallChange" << "0" << true << 0 << "";
        QTest::newRow("sl tick frequency empty") << 10 << "" << "TickFrequency" << "" << false << 532 << "";
        // Shape.
        QTest::newRow("sh border width 11") << 6 << "" << "BorderWidth" << "11" << false << 525 << "";
        QTest::newRow("sh border width 0") << 6 << "" << "BorderWidth" << "0" << false << 525 << "";
        QTest::newRow("sh border width abc") << 6 << "" << "BorderWidth" << "abc" << false << 526 << "";
        QTest::newRow("sh border width 10") << 6 << "" << "BorderWidth" << "10" << true << 0 << "";
        QTest::newRow("sh border colour empty") << 6 << "" << "BorderColor" << "" << false << 526 << "";
        // A bound-only colour passes for the shape, unlike a bound-only scroll-bar value.
        QTest::newRow("sh fill colour bound only") << 6 << "" << "FillColor" << ";#+8" << true << 0 << "";
        QTest::newRow("sh height 29") << 6 << "" << "Height" << "29" << false << 526 << "";
        // Line.
        QTest::newRow("ln border width empty") << 7 << "" << "BorderWidth" << "" << false << 516 << "";
        QTest::newRow("ln border width 0") << 7 << "" << "BorderWidth" << "0" << false << 515 << "";
        QTest::newRow("ln border width 11") << 7 << "" << "BorderWidth" << "11" << false << 515 << "";
        QTest::newRow("ln border width abc") << 7 << "" << "BorderWidth" << "abc" << false << 516 << "";
        QTest::newRow("ln border width 1") << 7 << "" << "BorderWidth" << "1" << true << 0 << "";
        QTest::newRow("ln border colour empty") << 7 << "" << "BorderColor" << "" << false << 516 << "";
        // Image.
        QTest::newRow("im height 29") << 8 << "" << "Height" << "29" << false << 513 << "";
        QTest::newRow("im width abc") << 8 << "" << "Width" << "abc" << false << 513 << "";
        QTest::newRow("im picture anything") << 8 << "" << "Picture" << "" << true << 0 << "";
    }
    void validation() {
        QFETCH(int, kind);
        QFETCH(QString, stored);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, message);
        QFETCH(QString, param);
        // Unattached: checking a value needs only the stored text.
        Fixture f(kind, stored, false);
        // CheckPropertyValue both returns the verdict and posts any message through the message
        // service.
        QCOMPARE(f.model->CheckPropertyValue(name, text), accepted);
        const auto& history = clsMessageService::Instance().History();
        if (accepted) {
            QVERIFY(history.isEmpty());
            return;
        }
        // A single refusal must post one box, not one per failed rule.
        QCOMPARE(history.size(), 1); // exactly one box per refusal
        // The expected text is built from the same message number in English, so only the choice
        // of number and parameter is tested here.
        const QString expected = param.isEmpty() ? LStr(message) : LFormat(message, QVariantList{param});
        QCOMPARE(history.first().strPrompt, expected);
        // The box must carry the Information flag among its buttons.
        QVERIFY(history.first().lButtons & MsgBox::Information);
    }

    void messageTextsCarryTheirExactWording() {
        Fixture f(KIND_VSCROLL, "", false);
        f.model->CheckPropertyValue("Max", "40000");
        // Compared with literal text, so any change in the wording, including the leading space
        // and the quotes of the vertical scroll bar's message, fails here.
        QCOMPARE(clsMessageService::Instance().History().first().strPrompt,
                 QString(" \"Max is Numeric expression from -32727 through 32727.\""));
        clsMessageService::Instance().ClearHistory();
        Fixture s(KIND_SHAPE, "", false);
        s.model->CheckPropertyValue("BorderWidth", "11");
        QCOMPARE(clsMessageService::Instance().History().first().strPrompt,
                 QString("BorderWidth is Numeric expression from 1 through 10."));
    }

    // ---------------------------------------------------------------- pictures

    void bitmapBytesFromAVariable_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<bool>("cleared");
        // Each row gives a value and whether the picture must show, or else whether the earlier
        // picture must be cleared or left as it was.
        const QByteArray bmp24 = Bmp24();
        QByteArray random(2000, '\0');
        // A fixed seed gives the same 2000 bytes on every run.
        QRandomGenerator gen(1234);
        for (char& c : random) c = char(gen.bounded(256));
        QByteArray randomWithMagic = random;
        // Only the two signature bytes are real; everything after them is noise.
        randomWithMagic[0] = 'B';
        randomWithMagic[1] = 'M';
        // Just the 54 header bytes, with width and height raised to 60000; there is no pixel data.
        QByteArray huge = Bmp24().left(54);
        PutLE(huge, 18, 60000, 4);
        PutLE(huge, 22, 60000, 4);
        QByteArray badOffset = Bmp24();
        // The pixel offset points far past the end of the file.
        PutLE(badOffset, 10, 0xFFFFFFF0u, 4);

        QTest::newRow("24-bit") << QVariant(bmp24) << true << false;
        QTest::newRow("256-colour") << QVariant(Bmp256()) << true << false;
        // One byte short of the last pixel row.
        QTest::newRow("truncated pixels") << QVariant(bmp24.left(bmp24.size() - 1)) << false << true;
        // The palette spans bytes 54 to 1077, so 600 bytes end inside it.
        QTest::newRow("truncated in the palette") << QVariant(Bmp256().left(600)) << false << true;
        QTest::newRow("file header only") << QVariant(bmp24.left(14)) << false << true;
        QTest::newRow("random") << QVariant(random) << false << true;
        QTest::newRow("random with BM") << QVariant(randomWithMagic) << false << true;
        QTest::newRow("claims 60000 x 60000") << QVariant(huge) << false << true;
        QTest::newRow("offset past the end") << QVariant(badOffset) << false << true;
        QTest::newRow("run-length 8 x 3") << QVariant(Rle8(8, 3)) << true << false;
        // Six bytes of runs that promise a picture 16 million pixels wide: 130 MB to
        // decode while the window waits.
        QByteArray bomb = Rle8(1, 1);
        // The header now promises a width the six bytes of runs do not supply; the runs still
        // describe a single one-pixel row.
        PutLE(bomb, 18, 16449540, 4);
        PutLE(bomb, 22, 2, 4);
        QTest::newRow("run-length promising 16 million x 2") << QVariant(bomb) << false << true;
        // Empty bytes clear the picture, while the text, number and empty variant rows below leave
        // it alone.
        QTest::newRow("empty bytes") << QVariant(QByteArray()) << false << true;
        // The same bytes held as text are not treated as a bitmap.
        QTest::newRow("text is no bitmap") << QVariant(QString::fromLatin1(bmp24)) << false << false;
        QTest::newRow("number is no bitmap") << QVariant(42) << false << false;
        QTest::newRow("empty variant") << QVariant() << false << false;
    }
    void bitmapBytesFromAVariable() {
        QFETCH(QVariant, value);
        QFETCH(bool, shows);
        QFETCH(bool, cleared);
        Fixture f(KIND_IMAGE, "");
        // Something is shown before, so that clearing and leaving alone differ.
        const QPixmap before(7, 7);
        f.Live()->SetProp("Picture", QVariant::fromValue(before));
        bool ok = false;
        // Whatever the bytes, the push must neither throw nor return false.
        QVERIFY_THROWS_NO_EXCEPTION(ok = f.model->SetVarsProperty("VarsPicture", value));
        QVERIFY(ok);
        const QPixmap now = LivePicture(f);
        if (shows) {
            QVERIFY(!now.isNull());
            const QImage img = now.toImage();
            // The width tells which source made the picture: 40 for Bmp24, 8 for Rle8(8, 3),
            // otherwise the 5 by 2 Bmp256.
            if (img.width() == 40) {
                QCOMPARE(img.height(), 30);
                QCOMPARE(img.pixelColor(5, 5), QColor(Qt::red));
                QCOMPARE(img.pixelColor(35, 25), QColor(Qt::blue));
            } else if (img.width() == 8) {
                QCOMPARE(img.size(), QSize(8, 3));
                // Bottom-right pixel, palette index 1: green.
                QCOMPARE(img.pixelColor(7, 2), QColor(0, 255, 0));
            } else {
                QCOMPARE(img.size(), QSize(5, 2));
                QCOMPARE(img.pixelColor(0, 0), QColor(0, 255, 0)); // top row: index 1
                QCOMPARE(img.pixelColor(4, 1), QColor(255, 0, 0)); // bottom row: index 200
            }
        } else if (cleared) {
            QVERIFY(now.isNull());
        } else {
            // Left alone: the 7 by 7 pixmap is still shown.
            QCOMPARE(now.size(), before.size());
        }
        QVariant stored;
        GetPropertyByName(f.model.get(), "VarsPicture", stored);
        QVERIFY(!stored.isValid()); // run-time pictures are never stored
    }

    void bmpToPicture() {
        // An invalid variant and a null QImage both give an invalid result.
        QVERIFY(!clsCtrlImage::BmpToPicture(QVariant()).isValid());
        QVERIFY(!clsCtrlImage::BmpToPicture(QVariant::fromValue(QImage())).isValid());
        QImage img(3, 4, QImage::Format_RGB32);
        img.fill(Qt::green);
        // A QImage becomes a pixmap of the same size.
        const QVariant pic = clsCtrlImage::BmpToPicture(QVariant::fromValue(img));
        QCOMPARE(pic.value<QPixmap>().size(), QSize(3, 4));
        QVariantList args{QVariant(Bmp24())};
        CtrlRef model = CreateModelOfKind(KIND_IMAGE);
        // Called by name through reflection with BMP bytes, it yields the 40 by 30 picture.
        QCOMPARE(CallByName(model.get(), "BmpToPicture", args).value<QPixmap>().size(), QSize(40, 30));
    }

    void picturesFromTheLibrary() {
        // QTemporaryDir removes its folder at the end of scope, but not the file written outside
        // it.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QImage red(6, 6, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(dir.filePath("red.bmp")));
        QDir(dir.path()).mkdir("sub");
        QImage green(9, 9, QImage::Format_RGB32);
        green.fill(Qt::green);
        // One picture in a subfolder and one beside the temporary folder; the folder's own name
        // makes the outside file name unique.
        QVERIFY(green.save(dir.filePath("sub/secret.bmp")));
        QVERIFY(green.save(dir.path() + "/../outside_" + QFileInfo(dir.path()).fileName() + ".bmp"));
        // The library folder is global, so it is saved here and restored at the end.
        const QString saved = g_strPicLibFolderPath;
        g_strPicLibFolderPath = dir.path();
        ClearPictureLibrary(); // not loaded yet, as while a panel file is being opened

        // The picture is attached before the library is loaded, so it must come straight from the
        // folder.
        Fixture f(KIND_IMAGE, "Picture=red.bmp");
        QCOMPARE(LivePicture(f).size(), QSize(6, 6)); // read from the folder

        QVERIFY(LoadPictureLibrary());
        // Empty text clears the picture.
        LetPropertyByName(f.model.get(), "Picture", "");
        QVERIFY(LivePicture(f).isNull());
        LetPropertyByName(f.model.get(), "Picture", "RED.BMP;#+3"); // library names ignore case
        QCOMPARE(LivePicture(f).size(), QSize(6, 6));

        // Names that would leave the library change nothing and never fail.
        const QString outside = "../outside_" + QFileInfo(dir.path()).fileName() + ".bmp";
        // A subfolder path, a path one level up, an absolute path and a missing name are each
        // tried by design write and by run-time push. The 6 by 6 picture must stay and neither
        // call may fail.
        for (const QString& name : {QString("sub/secret.bmp"), outside, QString("/etc/passwd"), QString("missing.bmp")}) {
            LetPropertyByName(f.model.get(), "Picture", name);
            QCOMPARE(LivePicture(f).size(), QSize(6, 6));
            QVERIFY(f.model->SetVarsProperty("Picture", name));
            QCOMPARE(LivePicture(f).size(), QSize(6, 6));
        }
        // An empty string pushed at run time clears the picture; a plain library name shows it
        // again.
        QVERIFY(f.model->SetVarsProperty("Picture", QString()));
        QVERIFY(LivePicture(f).isNull());
        QVERIFY(f.model->SetVarsProperty("Picture", "red.bmp"));
        QCOMPARE(LivePicture(f).size(), QSize(6, 6));

        // Removed by hand because it lies outside the temporary folder.
        QFile::remove(dir.path() + "/" + outside);
        g_strPicLibFolderPath = saved;
        ClearPictureLibrary();
    }

    void pasteLeavesRunTimeImageStateBehind() {
        // Unattached source with run-time state: a bound VarsPicture, a bound area start and a set
        // area point.
        Fixture source(KIND_IMAGE, "Picture=a.bmp|VarsPicture=;#+4|AreaBoxStart=;#-5|Stretch=True|Width=900", false);
        auto* src = static_cast<clsCtrlImage*>(source.model.get());
        src->m_varAreaPosSt = QVariantList{1, 2};
        CtrlRef copy = CreateModelOfKind(KIND_IMAGE);
        // CopyProperty returns true when the source is of the same kind.
        QVERIFY(copy->CopyProperty(src));
        auto* dst = static_cast<clsCtrlImage*>(copy.get());
        // Design properties such as Picture, Stretch and Width carry over.
        QCOMPARE(dst->Picture(), QString("a.bmp"));
        QVERIFY(dst->Stretch());
        QCOMPARE(dst->m_lWidth, 900);
        // Run-time state does not carry over: VarsPicture stays invalid, AreaBoxStart reads as
        // empty text and the area point field stays unset.
        QVERIFY(!dst->VarsPicture().isValid());
        QCOMPARE(dst->AreaBoxStart(), QVariant(QString()));
        QVERIFY(!dst->m_varAreaPosSt.isValid());
    }

    void pasteCopiesRangeProperties() {
        // Unattached, so only the stored text is involved; Usage is set to show it is not copied.
        Fixture source(KIND_SLIDER, "Max=100|Value=40|SelectRange=True|SelStart=5|TickStyle=2|Usage=x", false);
        CtrlRef copy = CreateModelOfKind(KIND_SLIDER);
        QVERIFY(copy->CopyProperty(source.model.get()));
        // Each stored text must read the same in the copy, value and type alike.
        for (const char* name : {"Max", "Value", "SelectRange", "SelStart", "TickStyle"}) {
            QVariant a, b;
            GetPropertyByName(source.model.get(), name, a);
            GetPropertyByName(copy.get(), name, b);
            QCOMPARE(b, a);
        }
        // Usage is left empty on the pasted copy.
        QCOMPARE(copy->Usage(), QString());
    }
};

// Creates the application object the live controls need and runs each private slot, data rows
// included.
QTEST_MAIN(TestModelsRange)
#include "tst_models_range.moc"
