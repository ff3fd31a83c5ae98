// Colours a control is given are the colours it is drawn in: a back colour fills
// the control's face (a white text on a text box whose red back colour was not
// drawn would be invisible).
#include "canvas/ILiveControl.h"
#include "canvas/modLiveControls.h"
#include "model/clsCtrlBase.h"
#include "model/modModels.h"
#include "platform/modReflection.h"
#include <QtTest>

using namespace qv;

namespace {
// The share of the widget's pixels that are (nearly) the colour.
double ShareOf(const QImage& image, const QColor& colour) {
    qint64 hits = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 40)
                ++hits;
        }
    return image.isNull() ? 0.0 : double(hits) / (double(image.width()) * image.height());
}
} // namespace

class tst_control_colours : public QObject {
    Q_OBJECT
private slots:
    void backColorFillsTheFace_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("textName");
        QTest::newRow("label") << int(KIND_LABEL) << "Caption";
        QTest::newRow("text box") << int(KIND_TEXT) << "Text";
        QTest::newRow("check box") << int(KIND_CHECK) << "Caption";
        QTest::newRow("option button") << int(KIND_OPTION) << "Caption";
        QTest::newRow("list box") << int(KIND_LIST) << QString();
    }
    void backColorFillsTheFace() {
        QFETCH(int, kind);
        QFETCH(QString, textName);
        QWidget host;
        host.resize(400, 300);
        QWidget* w = CreateLiveControl(kind, &host);
        QVERIFY(w);
        ILiveControl* lc = AsLiveControl(w);
        lc->SetProp("Left", 150);
        lc->SetProp("Top", 150);
        lc->SetProp("Width", 2400);
        lc->SetProp("Height", 1200);
        if (!textName.isEmpty()) lc->SetProp(textName, QString());
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const qint32 systemBack = lc->GetProp("BackColor").toInt();
        for (const auto& [number, colour] : {std::pair{qint32(255), QColor(255, 0, 0)},
                                             std::pair{qint32(0x00FF00), QColor(0, 255, 0)}}) {
            lc->SetProp("BackColor", number);
            QCOMPARE(lc->GetProp("BackColor").toInt(), number);
            QCoreApplication::processEvents();
            const double share = ShareOf(w->grab().toImage(), colour);
            QVERIFY2(share > 0.5, qPrintable(QStringLiteral("only %1 of the face in %2").arg(share).arg(colour.name())));
        }
        // Back to its system colour (as an undo gives it back): the desktop's face
        // again, not the colour given last.
        lc->SetProp("BackColor", systemBack);
        QCoreApplication::processEvents();
        const double stale = ShareOf(w->grab().toImage(), QColor(0, 255, 0));
        QVERIFY2(stale < 0.05, qPrintable(QStringLiteral("%1 of the face still green").arg(stale)));
    }

    // The same through the control's model, as a panel file sets it up: every
    // property applied in the model's order, the text box's white text included.
    void modelsBackColorIsDrawn_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("styledWindow");
        for (const bool styled : {false, true}) {
            // The main window styles its own parts with a style sheet; the canvas
            // inside it must still draw the panel's colours.
            const char* in = styled ? ", in a styled window" : "";
            QTest::addRow("label%s", in) << int(KIND_LABEL) << styled;
            QTest::addRow("text box%s", in) << int(KIND_TEXT) << styled;
            QTest::addRow("check box%s", in) << int(KIND_CHECK) << styled;
            QTest::addRow("option button%s", in) << int(KIND_OPTION) << styled;
            QTest::addRow("list box%s", in) << int(KIND_LIST) << styled;
        }
    }
    void modelsBackColorIsDrawn() {
        QFETCH(int, kind);
        QFETCH(bool, styledWindow);
        QWidget window;
        if (styledWindow)
            window.setStyleSheet(QStringLiteral("QFrame#fraTabClient { background: #ffffff; border: 1px solid #d3d7de; }"));
        window.resize(420, 320);
        QWidget host(&window);
        host.resize(400, 300);
        CtrlRef model = CreateModelOfKind(kind);
        QVERIFY(model);
        model->SetAddType(ADDTYPE_LOADED);
        LetPropertyByName(model.get(), "BackColor", QStringLiteral("255"));
        LetPropertyByName(model.get(), "ForeColor", QStringLiteral("16777215"));
        LetPropertyByName(model.get(), "Width", 2400);
        LetPropertyByName(model.get(), "Height", 1200);
        for (const char* text : {"Caption", "Text"}) {
            try {
                LetPropertyByName(model.get(), QString::fromLatin1(text), QStringLiteral("x"));
            } catch (const std::exception&) {
            }
        }
        // Shown first, then given its properties, as the canvas loads a control.
        QWidget* w = CreateLiveControl(kind, &host);
        QVERIFY(w);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(model->SetPropertiesToCtrl(w));
        model->m_objCtrl = w;
        QCoreApplication::processEvents();
        const double share = ShareOf(w->grab().toImage(), QColor(255, 0, 0));
        QVERIFY2(share > 0.4, qPrintable(QStringLiteral("only %1 of the face is red").arg(share)));
    }
};

QTEST_MAIN(tst_control_colours)
#include "tst_control_colours.moc"
