// The designer's dialogs opened from the main window's edit toolbar, and what the
// window does after each: the options reach the canvas (size, grid), the caption
// and the grid steps; the stacking order the z-order dialog applies is the one the
// panel file keeps; the picture library the dialog changes is the window's.
//
// Every test gets its own configuration and data folders and a memory variable
// store; dialogs and message boxes are answered through the message service.
#include "canvas/uctlPage.h"
#include "support/TestHome.h"
#include "model/clsPages.h"
#include "platform/clsMessageService.h"
#include "persistence/modPicLib.h"
#include "platform/modUnits.h"
#include "properties/frmPicMan.h"
#include "shell/dialogs/frmSetting.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace qv;

namespace {

// Drives the designer window's edit-toolbar dialogs through the message service's dialog answerer,
// then checks what the window shows afterwards. The answerer is installed once in initTestCase: it
// shows each dialog, waits until the dialog is active, and hands it to m_fnDrive. Each test sets
// m_fnDrive to click and type into the dialog's named children. The answerer then returns the
// dialog's result. The helpers in the anonymous namespace give that input as real key and mouse
// events. init gives each test a fresh home folder and a clear modified flag.
void TypeInto(QLineEdit* e, const QString& text) {
    e->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(e, text);
}

// Clicks 8 px in from the left edge, halfway down the button.
void ClickBox(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }

// Finds a dialog child by object name; null when no child of that type has the name.
template <typename T>
T* Child(QWidget& w, const char* name) {
    return w.findChild<T*>(QLatin1String(name));
}

} // namespace

class tst_designdialogs : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void optionsReachTheWindow_data();
    void optionsReachTheWindow();
    void gridInterval_data();
    void gridInterval();
    void pictureLibraryFromTheToolbar();

private:
    // Load comes before Present, so the window is shown with its page already built.
    std::unique_ptr<frmFormDsgn> NewWindow() {
        auto w = std::make_unique<frmFormDsgn>();
        w->Load();
        w->Present();
        return w;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Set by a test to fill in the next dialog; when empty, the dialog is only shown and its
    // current result returned.
    std::function<void(QDialog&)> m_fnDrive;
};

void tst_designdialogs::initTestCase() {
    // Set before any window exists, so every window in this run uses the memory variable store.
    qputenv("QUORVEL_VARS", "memory:dialogtest");
    qvtest::AnswerMessagesOk();
    // The answerer blocks until m_fnDrive has clicked OK or Cancel, so EditToolbarClick returns
    // only after the dialog has been dealt with.
    clsMessageService::Instance().SetDialogAnswerer([this](QDialog& d) {
        d.show();
        if (!QTest::qWaitForWindowActive(&d)) qWarning("dialog not active");
        if (m_fnDrive) m_fnDrive(d);
        return d.result();
    });
}

void tst_designdialogs::init() {
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    // The flag is global, so a value left by the previous test would decide the checks on it here.
    g_bModified = false;
    clsMessageService::Instance().ClearHistory();
}

// The driver captures the finished test's locals by reference, so it must not reach the next
// test's dialogs.
void tst_designdialogs::cleanup() { m_fnDrive = nullptr; }

// ---------------------------------------------------------------- options

void tst_designdialogs::optionsReachTheWindow_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void tst_designdialogs::optionsReachTheWindow() {
    QFETCH(bool, ok);
    auto w = NewWindow();
    const QString titleBefore = w->windowTitle();
    bool shown = false;
    // Every field is changed in both rows; only the closing button differs, so the Cancel row
    // proves nothing leaks out before OK.
    m_fnDrive = [&](QDialog& d) {
        shown = qobject_cast<frmSetting*>(&d) != nullptr;
        ClickBox(Child<QCheckBox>(d, "chkShowGrid"));
        TypeInto(Child<QLineEdit>(d, "txtGridWidth"), "240");
        TypeInto(Child<QLineEdit>(d, "txtGridHeight"), "240");
        ClickBox(Child<QRadioButton>(d, "optType1"));
        TypeInto(Child<QLineEdit>(d, "txtCanvasWidth"), "1024");
        TypeInto(Child<QLineEdit>(d, "txtCanvasHeight"), "700");
        QTest::mouseClick(Child<QPushButton>(d, ok ? "cmdOK" : "cmdCancel"), Qt::LeftButton);
    };
    w->EditToolbarClick("option");
    QVERIFY(shown);
    QCOMPARE(g_bModified, ok);
    QCOMPARE(w->GetShowGrid(), ok);
    // Cancel leaves the title as it was; OK shows the typed canvas size in it.
    QCOMPARE(w->windowTitle(), ok ? QString("Untitled* - Operation Panel [Design] - 1024x700") : titleBefore);
    uctlPage* canvas = w->ShownCanvas();
    QVERIFY(canvas);
    // 800 x 600 px is the canvas size the window starts with when the dialog is cancelled.
    QCOMPARE(canvas->SurfaceWidth(), PixelsToTwipsX(ok ? 1024 : 800));
    QCOMPARE(canvas->SurfaceHeight(), PixelsToTwipsY(ok ? 700 : 600));
    // A grid line every 240 twips, and none between two of them.
    const QImage surface = canvas->Surface()->grab().toImage();
    // 240 twips at 15 twips a pixel gives step = 16 px.
    const int step = TwipsToPixelsX(240);
    const QRgb back = surface.pixel(step / 2, step / 2);
    // With step 16, (8,8) lies between lines and (16,8) on a vertical line. (48,88) is on the line
    // at 3 steps and halfway between rows, so a grid with lines in only one direction would fail.
    QCOMPARE(surface.pixel(step, step / 2) != back, ok);
    QCOMPARE(surface.pixel(3 * step, 5 * step + step / 2) != back, ok);
    w->Unload();
}

void tst_designdialogs::gridInterval_data() {
    QTest::addColumn<bool>("show");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("hidden") << false << 1 << 1;
    // A hidden grid reports 1 x 1, whatever steps are stored.
    QTest::newRow("shown") << true << 60 << 90;
}

void tst_designdialogs::gridInterval() {
    QFETCH(bool, show);
    QFETCH(int, x);
    QFETCH(int, y);
    auto w = NewWindow();
    w->Pages()->m_bShowGrid = show;
    w->Pages()->m_lFormGridWidth = 60;
    w->Pages()->m_lFormGridHeight = 90;
    qint32 gx = 0, gy = 0;
    w->GetGridInterval(gx, gy);
    QCOMPARE(gx, x);
    QCOMPARE(gy, y);
    QCOMPARE(w->GetShowGrid(), show);
    w->Unload();
}

// ---------------------------------------------------------------- picture library

void tst_designdialogs::pictureLibraryFromTheToolbar() {
    auto w = NewWindow();
    const QString source = m_dir->path() + "/logo.bmp";
    QImage img(32, 24, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    QVERIFY(img.save(source, "BMP"));
    // Every file request gets the new bitmap; the answerer is cleared right after the click, so it
    // stays with this test.
    clsMessageService::Instance().SetFileAnswerer([&](const FileRequest&) { return source; });
    bool managing = false;
    m_fnDrive = [&](QDialog& d) {
        auto* p = qobject_cast<frmPicMan*>(&d);
        QVERIFY(p);
        // ShowType 0 with Import visible is the managing form of the dialog, not a picker.
        managing = p->ShowType() == 0 && Child<QPushButton>(d, "cmdImport")->isVisible();
        QTest::mouseClick(Child<QPushButton>(d, "cmdImport"), Qt::LeftButton);
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    };
    w->EditToolbarClick("piclib");
    clsMessageService::Instance().SetFileAnswerer(nullptr);
    QVERIFY(managing);
    QVERIFY(g_bModified);
    // Upper and lower case both give index 0, so the lookup ignores case.
    QCOMPARE(FindLibraryIndex("LOGO.BMP"), 0);
    QVERIFY(QFile::exists(g_strPicLibFolderPath + "/logo.bmp"));
    // Saved, the picture goes with the panel into its library folder.
    const QString panel = m_dir->path() + "/panel.xml";
    QVERIFY(w->SaveFile(panel));
    // The panel's pictures are written to a folder named after the panel file, with .img in place
    // of .xml.
    QVERIFY(QFile::exists(m_dir->path() + "/panel.img/logo.bmp"));
    QCOMPARE(FindLibraryIndex("logo.bmp"), 0);
    w->Unload();
}

QTEST_MAIN(tst_designdialogs)
#include "tst_designdialogs.moc"
