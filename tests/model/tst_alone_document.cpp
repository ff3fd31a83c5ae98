// The panel document on its own: this test links the document and the platform layer
// only, with a live control and a picture lookup of its own, so the models must reach
// their controls and pictures through the interfaces the document defines. Its sources
// must name nothing of the layers above.
#include "QuorvelPaths.h"
#include "model/IPictureLookup.h"
#include "model/ILiveControl.h"
#include "model/clsCtrlBase.h"
#include "model/clsRect.h"
#include "model/modCtrlKinds.h"
#include "model/modModels.h"
#include "platform/modReflection.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using namespace qv;

namespace {

// Keeps whatever is written and answers it back; names it never got read as Empty.
class FakeLiveControl : public QWidget, public ILiveControl {
public:
    // Kind() reports only the kind given here. Index, window handle and array name are fixed
    // values, so fakes of the same kind look alike to a model.
    explicit FakeLiveControl(int kind) : m_lKind(kind) {}
    int Kind() const override { return m_lKind; }
    int Index() const override { return 1; }
    qint32 Hwnd() const override { return 7; }
    QString ArrayName() const override { return QStringLiteral("fake"); }
    QWidget* Widget() override { return this; }
    void SetProp(const QString& name, const QVariant& value) override { m_props[name] = value; }
    QVariant GetProp(const QString& name) const override { return m_props.value(name); }
    // Public so a test can change a value as if the control had changed itself, then check that
    // the model reads it back.
    QVariantMap m_props;

private:
    int m_lKind;
};

// Stands in for the picture library. It answers only the exact name pump.bmp, with a red 5 by 3
// pixmap, and records each name it is asked for, in order.
class FakePictures : public IPictureLookup {
public:
    std::optional<QPixmap> FindPicture(const QString& fileName) const override {
        m_asked << fileName;
        if (fileName != QLatin1String("pump.bmp")) return std::nullopt;
        QPixmap p(5, 3);
        p.fill(Qt::red);
        return p;
    }
    // Mutable because FindPicture is const yet must record each request.
    // picturesComeThroughTheLookup reads the first entry to see which part of the Picture text was
    // looked up.
    mutable QStringList m_asked;
};

// A Picture property never set is an invalid variant, which converts to a null pixmap of size 0 by
// 0. The rows expecting no picture compare against that.
QSize PictureSize(const FakeLiveControl& lc) { return lc.GetProp("Picture").value<QPixmap>().size(); }

} // namespace

class TestDocumentAlone : public QObject {
    Q_OBJECT
private slots:
    // Walks every header and source under src/model, recursively. It collects file:line for each
    // include whose first directory is neither model nor platform.
    void includesNothingFromAbove() {
        // Captures the first path segment of an include that has a directory. Includes without a
        // slash, such as Qt and standard headers, never match.
        const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[<\"](\\w+)/"));
        QStringList reaching;
        QDirIterator it(QStringLiteral(QUORVEL_SOURCE_DIR "/src/model"), {"*.h", "*.cpp"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            int line = 0;
            while (!f.atEnd()) {
                ++line;
                const auto m = include.match(QString::fromUtf8(f.readLine()));
                // The comparison is case-sensitive, so any other spelling of model or platform is
                // reported.
                if (m.hasMatch() && m.captured(1) != QLatin1String("model") && m.captured(1) != QLatin1String("platform"))
                    reaching << QStringLiteral("%1:%2").arg(QFileInfo(f.fileName()).fileName()).arg(line);
            }
        }
        // Fails once for the whole tree, listing every offending place joined by commas.
        QVERIFY2(reaching.isEmpty(), qPrintable(reaching.join(", ")));
    }

    void modelsDriveTheirLiveControl() {
        FakeLiveControl lc(KIND_LABEL);
        CtrlRef m = CreateModelOfKind(KIND_LABEL);
        QVERIFY(m);
        // Marked as loaded so that attaching shows the stored caption; a model that is not loaded
        // gets its default caption instead.
        m->SetAddType(ADDTYPE_LOADED);
        LetPropertyByName(m.get(), "Caption", QStringLiteral("Pump;#+3"));
        QVERIFY(m->SetPropertiesToCtrl(&lc));
        // Linking after pushing the stored values is what sends later property writes straight to
        // the control.
        m->m_objCtrl = &lc;
        QCOMPARE(lc.GetProp("Caption").toString(), QStringLiteral("Pump"));
        // The write reaches the fake at once, and 720 is read back from the control's own map.
        LetPropertyByName(m.get(), "Left", 720);
        QCOMPARE(lc.GetProp("Left").toInt(), 720);
        lc.SetProp("Width", 1440); // what the control shows is what the model reports
        QVariant width;
        // Width is read from the live control, so it returns 1440 although the model never wrote
        // Width.
        QVERIFY(GetPropertyByName(m.get(), "Width", width));
        QCOMPARE(width.toInt(), 1440);
    }

    void picturesComeThroughTheLookup_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("picture");
        QTest::addColumn<bool>("withLookup");
        QTest::addColumn<QSize>("shown");
        // Each kind is tried with a known name, an unknown one and no lookup at all. Only the
        // known name with a lookup shows a picture, sized 5 by 3 like the fake's.
        QTest::newRow("button, library picture") << int(KIND_BUTTON) << "pump.bmp;#+1" << true << QSize(5, 3);
        QTest::newRow("image, library picture") << int(KIND_IMAGE) << "pump.bmp" << true << QSize(5, 3);
        QTest::newRow("button, unknown name") << int(KIND_BUTTON) << "valve.bmp" << true << QSize(0, 0);
        QTest::newRow("image, unknown name") << int(KIND_IMAGE) << "valve.bmp" << true << QSize(0, 0);
        QTest::newRow("button, no lookup") << int(KIND_BUTTON) << "pump.bmp" << false << QSize(0, 0);
        QTest::newRow("image, no lookup") << int(KIND_IMAGE) << "pump.bmp" << false << QSize(0, 0);
    }
    void picturesComeThroughTheLookup() {
        QFETCH(int, kind);
        QFETCH(QString, picture);
        QFETCH(bool, withLookup);
        QFETCH(QSize, shown);
        FakePictures pictures;
        // SetPictureLookup returns the lookup it replaces, which is put back at the end so later
        // rows do not see this row's fake.
        IPictureLookup* const before = SetPictureLookup(withLookup ? &pictures : nullptr);
        FakeLiveControl lc(kind);
        CtrlRef m = CreateModelOfKind(kind);
        QVERIFY(m);
        m->SetAddType(ADDTYPE_LOADED);
        // Attached before any Picture is stored, so the write that follows must reach the
        // control's pixmap through the lookup.
        m->SetPropertiesToCtrl(&lc);
        m->m_objCtrl = &lc;
        LetPropertyByName(m.get(), "Picture", picture);
        QCOMPARE(PictureSize(lc), shown);
        // Only the part before the first semicolon is looked up: for pump.bmp;#+1 the first name
        // asked is pump.bmp.
        if (withLookup) QCOMPARE(pictures.m_asked.value(0), picture.section(';', 0, 0));
        SetPictureLookup(before);
    }

    // The line runs from (900,600) to (300,200), so the rectangle must order its ends as left 300,
    // top 200, right 900, bottom 600.
    void rectangleOfALineFollowsItsEnds() {
        FakeLiveControl line(KIND_LINE);
        line.SetProp("X1", 900);
        line.SetProp("Y1", 600);
        line.SetProp("X2", 300);
        line.SetProp("Y2", 200);
        clsRect r;
        r.SetRectToCtrl(&line);
        QCOMPARE(QList<qint32>({r.Left(), r.Top(), r.Right(), r.Bottom()}), QList<qint32>({300, 200, 900, 600}));
        r.SetRight(1200);
        // Writing the widened rectangle back puts the new right edge, 1200, on X1, the end that
        // was already the right one, and leaves X2 at 300.
        r.SetCtrlToRect(&line);
        // The line keeps running from lower right to upper left.
        QCOMPARE(line.GetProp("X1").toInt(), 1200);
        QCOMPARE(line.GetProp("X2").toInt(), 300);
    }
};

// QTEST_MAIN builds the application object and runs each private slot. The moc include is needed
// because the Q_OBJECT class is defined here.
QTEST_MAIN(TestDocumentAlone)
#include "tst_alone_document.moc"
