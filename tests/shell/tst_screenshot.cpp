// Screenshots show what the window shows: a chart's title, axes and legend are laid
// out in later passes of the event loop, and a picture taken at once must still
// have them, as the window has them once it has settled.
#include "canvas/ILiveControl.h"
#include "canvas/modLiveControls.h"
#include "shell/modScreenshot.h"
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

namespace {
struct ChartHost {
    QWidget window;
    QWidget* chart = nullptr;
    ChartHost() {
        window.resize(420, 320);
        chart = CreateLiveControl(KIND_CHART, &window);
    }
    ILiveControl* Live() const { return AsLiveControl(chart); }
};
} // namespace

class tst_screenshot : public QObject {
    Q_OBJECT
private slots:
    void chartsAreComplete_data() {
        QTest::addColumn<int>("chartType");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("legend");
        QTest::newRow("bars, title, axes, legend") << 1 << "Flow per line" << true;
        QTest::newRow("lines, title, axes") << 3 << "Temperature" << false;
        QTest::newRow("pies with legend") << 10 << QString() << true;
    }
    void chartsAreComplete() {
        QFETCH(int, chartType);
        QFETCH(QString, title);
        QFETCH(bool, legend);
        ChartHost host;
        QVERIFY(host.chart);
        // Set up and shot as the program does for --screenshot: nothing in between.
        host.window.show();
        ILiveControl* lc = host.Live();
        lc->SetProp("Left", 150);
        lc->SetProp("Top", 150);
        lc->SetProp("Width", 5700);
        lc->SetProp("Height", 4200);
        lc->SetProp("chartType", chartType);
        lc->SetProp("TitleText", title);
        lc->SetProp("ShowLegend", legend);
        const QImage shot = GrabSettled(host.window).toImage();

        // What the window shows once everything has had its turn.
        QTest::qWait(200);
        host.chart->repaint();
        const QImage settled = host.window.grab().toImage();
        QCOMPARE(shot.size(), settled.size());
        QVERIFY2(shot == settled, "the screenshot differs from the settled window");

        // And the settled chart has the parts asked for: without them it looks different.
        lc->SetProp("TitleText", QString());
        lc->SetProp("ShowLegend", false);
        const QImage bare = GrabSettled(host.window).toImage();
        QCOMPARE(bare == settled, title.isEmpty() && !legend);
    }

    void writesThePicture() {
        ChartHost host;
        QVERIFY(host.chart);
        host.window.show();
        QTemporaryDir dir;
        QString error;
        QVERIFY(WriteScreenshot(host.window, dir.filePath("shot.png"), &error));
        QCOMPARE(QImage(dir.filePath("shot.png")).size(), host.window.size() * host.window.devicePixelRatio());
        QVERIFY(!WriteScreenshot(host.window, dir.filePath("missing/folder/shot.png"), &error));
        QVERIFY(error.contains("missing/folder"));
    }
};

QTEST_MAIN(tst_screenshot)
#include "tst_screenshot.moc"
