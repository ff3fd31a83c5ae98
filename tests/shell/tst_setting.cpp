// The options dialog as a user works it: the number fields' checks when the focus
// leaves them, OK and Cancel with every control changed, stored values the list
// does not know, and its texts in both languages. The dialog is shown through the
// dialog service; the answerer drives it with real key and mouse events.
#include "model/clsPages.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "design/clsDesignChanges.h"
#include "design/clsPanelOptions.h"
#include "shell/dialogs/frmSetting.h"
#include "shell/modGlobals.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <memory>

using namespace qv;

namespace {

// Finds a descendant by object name. When there is none, it warns with that name before returning
// null, so the log shows which control a failing test looked for.
template <typename T>
T* Child(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QLatin1String(name));
    if (!c) qWarning("no child %s", name);
    return c;
}

// A click on a check box or option button where its box is drawn.
void ClickBox(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }

// Replaces the whole text of a field as a user does: select all, type.
void TypeInto(QLineEdit* e, const QString& text) {
    // The field must hold the focus: leaving it later by Tab, Enter or another control is what
    // sets off the dialog's check on that field. Ctrl+A selects the old text so the new text
    // replaces it.
    e->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
    // An empty string would type no keys at all, so Delete clears the selected text instead.
    if (text.isEmpty()) QTest::keyClick(e, Qt::Key_Delete);
    else QTest::keyClicks(e, text);
}

} // namespace

// init gives each test a fresh clsPages and a cleared g_bModified. Every dialog test goes through
// Show, so its drive runs inside the answerer that initTestCase installs, while the dialog is
// open.
class tst_setting : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void checkNumberText_data();
    void checkNumberText();
    void fieldLeft_data();
    void fieldLeft();
    void filledFromPanel();
    void closing_data();
    void closing();
    void okRefusesFieldThatIsNoNumber();
    void storedValuesOutsideTheList_data();
    void storedValuesOutsideTheList();
    void texts_data();
    void texts();

private:
    // Shows the dialog on m_pages; drive runs while it is open. True on OK.
    bool Show(std::function<void(frmSetting&)> drive) {
        // The answerer is installed once and reads this member. Clearing it afterwards keeps a
        // closure, which captures a finished test's locals, from driving any dialog shown later.
        m_fnDrive = std::move(drive);
        clsDesignChanges changes;
        frmSetting dlg(changes);
        // Set before ShowSetting, so the dialog fills its controls from this test's pages and
        // writes OK's values back into them.
        dlg.m_objPages = m_pages;
        const bool ok = dlg.ShowSetting();
        m_fnDrive = nullptr;
        return ok;
    }

    std::shared_ptr<clsPages> m_pages;
    std::function<void(frmSetting&)> m_fnDrive;
};

void tst_setting::initTestCase() {
    // The dialog is shown and active as exec() would have it, so the focus moves
    // between its fields as it does for a user.
    clsMessageService::Instance().SetDialogAnswerer([this](QDialog& d) {
        // show() instead of exec(), so control comes back here and the drive can send events while
        // the dialog stays open.
        d.show();
        if (!QTest::qWaitForWindowActive(&d)) qWarning("dialog not active");
        // Only a frmSetting is driven. Any other dialog is answered with whatever result it
        // already holds.
        if (auto* s = qobject_cast<frmSetting*>(&d); s && m_fnDrive) m_fnDrive(*s);
        // Read after the drive, so it reflects the OK or Cancel the drive performed.
        return d.result();
    });
}

void tst_setting::init() {
    // Reset so each test sees only what its own dialog set.
    g_bModified = false;
    // A fresh object per test, so values set by filledFromPanel or storedValuesOutsideTheList do
    // not leak into later tests.
    m_pages = std::make_shared<clsPages>();
}

void tst_setting::cleanup() { SetUiLanguage(QString()); }

void tst_setting::checkNumberText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lMin");
    QTest::addColumn<int>("lMax");
    QTest::addColumn<int>("expected"); // -1: no number
    QTest::newRow("within") << "240" << 30 << 500 << 240;
    QTest::newRow("at the minimum") << "30" << 30 << 500 << 30;
    QTest::newRow("below") << "10" << 30 << 500 << 30;
    QTest::newRow("negative") << "-200" << 30 << 500 << 30;
    QTest::newRow("above") << "900" << 30 << 500 << 500;
    // 45.6 rounds to 46, but 44.5 gives 44: a half goes to the even neighbour.
    QTest::newRow("rounded up") << "45.6" << 30 << 500 << 46;
    QTest::newRow("half to even") << "44.5" << 30 << 500 << 44;
    QTest::newRow("blanks around") << " 120 " << 30 << 500 << 120;
    // The &H prefix marks hexadecimal: 0x1F4 is 500, which lies inside 100..10000.
    QTest::newRow("hexadecimal") << "&H1F4" << 100 << 10000 << 500;
    // Empty or blank text gives the minimum, not "no number".
    QTest::newRow("empty") << "" << 100 << 10000 << 100;
    QTest::newRow("blanks only") << "   " << 100 << 10000 << 100;
    QTest::newRow("letters") << "abc" << 100 << 10000 << -1;
    QTest::newRow("number then letters") << "12abc" << 100 << 10000 << -1;
    // 1e20 does not fit a 32-bit value and counts as no number. 2000000000 does fit and is only
    // clamped, to 10000.
    QTest::newRow("too large for a Long") << "1e20" << 100 << 10000 << -1;
    QTest::newRow("large but a Long") << "2000000000" << 100 << 10000 << 10000;
}

void tst_setting::checkNumberText() {
    QFETCH(QString, text);
    QFETCH(int, lMin);
    QFETCH(int, lMax);
    QFETCH(int, expected);
    // Static, so it is tested without a dialog. An empty optional means the text is no number;
    // otherwise the value is already clamped into lMin..lMax.
    const std::optional<qint32> v = frmSetting::CheckNumberText(text, lMin, lMax);
    if (expected < 0) QVERIFY(!v);
    else QCOMPARE(v, std::optional<qint32>(expected));
}

void tst_setting::fieldLeft_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("focusKept");
    // The rows show the grid fields clamp to 30..500 and the canvas fields to 100..10000. A number
    // is replaced by its clamped form; a non-number stays as typed and keeps the focus.
    QTest::newRow("grid 10") << "txtGridWidth" << "10" << "30" << false;
    QTest::newRow("grid 900") << "txtGridWidth" << "900" << "500" << false;
    QTest::newRow("grid 45.6") << "txtGridHeight" << "45.6" << "46" << false;
    QTest::newRow("grid empty") << "txtGridHeight" << "" << "30" << false;
    QTest::newRow("canvas abc") << "txtCanvasWidth" << "abc" << "abc" << true;
    QTest::newRow("canvas empty") << "txtCanvasWidth" << "" << "100" << false;
    QTest::newRow("canvas 20000") << "txtCanvasHeight" << "20000" << "10000" << false;
    QTest::newRow("canvas 1e20") << "txtCanvasHeight" << "1e20" << "1e20" << true;
}

void tst_setting::fieldLeft() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, focusKept);
    Show([&](frmSetting& d) {
        auto* e = d.findChild<QLineEdit*>(field);
        QVERIFY(e);
        TypeInto(e, typed);
        // Tab takes the focus out of the field, which runs its check.
        QTest::keyClick(e, Qt::Key_Tab);
        // Lets the correction or refocus queued by the check happen before the asserts.
        QCoreApplication::processEvents();
        QCOMPARE(e->text(), shown);
        QCOMPARE(e->hasFocus(), focusKept);
        // A refused text is left selected, so the user's next keys replace it.
        if (focusKept) QCOMPARE(e->selectedText(), typed);
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    // Leaving a field and then cancelling must not mark the design modified.
    QVERIFY(!g_bModified);
}

void tst_setting::filledFromPanel() {
    // Every value differs from the one the dialog would show by default, so each control is seen
    // to be filled from the pages.
    m_pages->m_bShowGrid = true;
    m_pages->m_lFormGridWidth = 60;
    m_pages->m_lFormGridHeight = 90;
    m_pages->m_lCanvasSizeType = 1;
    // Taken as a list index: entry 4 of the 10 presets is WXGA+ (1440x900).
    m_pages->m_lDisplay = 4;
    m_pages->m_lCanvasWidth = 1234;
    m_pages->m_lCanvasHeight = 567;
    m_pages->m_bHideToolBar = true;
    Show([](frmSetting& d) {
        QVERIFY(Child<QCheckBox>(d, "chkShowGrid")->isChecked());
        QCOMPARE(Child<QLineEdit>(d, "txtGridWidth")->text(), QString("60"));
        QCOMPARE(Child<QLineEdit>(d, "txtGridHeight")->text(), QString("90"));
        QVERIFY(Child<QRadioButton>(d, "optType1")->isChecked());
        QVERIFY(!Child<QRadioButton>(d, "optType0")->isChecked());
        auto* cmb = Child<QComboBox>(d, "cmbDisplay");
        QCOMPARE(cmb->count(), 10);
        QCOMPARE(cmb->currentText(), QString("WXGA+ (1440x900)"));
        QCOMPARE(cmb->itemText(0), QString("VGA (640x480)"));
        QCOMPARE(cmb->itemText(9), QString("WUXGA (1920x1200)"));
        QCOMPARE(Child<QLineEdit>(d, "txtCanvasWidth")->text(), QString("1234"));
        QCOMPARE(Child<QLineEdit>(d, "txtCanvasHeight")->text(), QString("567"));
        // Masked so the vertical part of the alignment does not take part in the compare.
        QCOMPARE(Child<QLineEdit>(d, "txtCanvasHeight")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(!Child<QCheckBox>(d, "chkShowOnTop")->isChecked());
        QVERIFY(Child<QCheckBox>(d, "chkHideToolBar")->isChecked());
        // As the default button, OK is what Return in a field triggers in the "enter" row of
        // closing.
        QVERIFY(Child<QPushButton>(d, "cmdOK")->isDefault());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
}

void tst_setting::closing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("changeAll");
    QTest::addColumn<bool>("applied");
    QTest::newRow("OK button") << "ok" << true << true;
    QTest::newRow("Enter in a field") << "enter" << true << true;
    QTest::newRow("OK without changes") << "ok" << false << true;
    QTest::newRow("Cancel button") << "cancel" << true << false;
    QTest::newRow("Escape") << "escape" << true << false;
    QTest::newRow("Cancel with a field that is no number") << "cancel-bad" << true << false;
}

void tst_setting::closing() {
    QFETCH(QString, how);
    QFETCH(bool, changeAll);
    QFETCH(bool, applied);
    // Taken before the dialog opens, so the Cancel rows and the unchanged row can be compared with
    // the earlier values.
    const clsPanelOptions before = clsPanelOptions::From(*m_pages);
    const bool ok = Show([&](frmSetting& d) {
        if (changeAll) {
            ClickBox(Child<QCheckBox>(d, "chkShowGrid"));
            TypeInto(Child<QLineEdit>(d, "txtGridWidth"), "240");
            TypeInto(Child<QLineEdit>(d, "txtGridHeight"), "10");
            auto* cmb = Child<QComboBox>(d, "cmbDisplay");
            cmb->setFocus();
            QTest::keyClick(cmb, Qt::Key_Down); // XGA
            ClickBox(Child<QRadioButton>(d, "optType1"));
            // Height is typed before width: the focus moving into the width field makes the height
            // field leave and clamp 20000 to 10000. Width stays focused, unchecked, until the
            // dialog is closed.
            TypeInto(Child<QLineEdit>(d, "txtCanvasHeight"), "20000");
            // In "cancel-bad" the focused field holds text that would fail its check, yet Cancel
            // must still close the dialog.
            TypeInto(Child<QLineEdit>(d, "txtCanvasWidth"), how == "cancel-bad" ? "abc" : "1024");
            ClickBox(Child<QCheckBox>(d, "chkShowOnTop"));
            ClickBox(Child<QCheckBox>(d, "chkHideToolBar"));
        }
        // Both "cancel" and "cancel-bad" fall through to the final Cancel-button branch.
        if (how == "ok") QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        else if (how == "enter") QTest::keyClick(Child<QLineEdit>(d, "txtCanvasWidth"), Qt::Key_Return);
        else if (how == "escape") QTest::keyClick(&d, Qt::Key_Escape);
        else QTest::mouseClick(Child<QPushButton>(d, "cmdCancel"), Qt::LeftButton);
        // Every way of closing must hide the dialog, or Show would never return.
        QVERIFY(!d.isVisible());
    });
    QCOMPARE(ok, applied);
    // OK sets the flag even with nothing changed, as the "OK without changes" row expects.
    QCOMPARE(g_bModified, applied);
    // Only an OK after the changes should store the new values; every other row must leave the
    // snapshot's values in place.
    const bool changed = applied && changeAll;
    QCOMPARE(m_pages->m_bShowGrid, changed ? true : before.m_bShowGrid);
    QCOMPARE(m_pages->m_lFormGridWidth, changed ? 240 : before.m_lFormGridWidth);
    // The field never left before Enter: OK's own check holds it at the minimum.
    QCOMPARE(m_pages->m_lFormGridHeight, changed ? 30 : before.m_lFormGridHeight);
    QCOMPARE(m_pages->m_lCanvasSizeType, changed ? 1 : before.m_lCanvasSizeType);
    QCOMPARE(m_pages->m_lDisplay, changed ? 2 : before.m_lDisplay);
    QCOMPARE(m_pages->m_lCanvasWidth, changed ? 1024 : before.m_lCanvasWidth);
    QCOMPARE(m_pages->m_lCanvasHeight, changed ? 10000 : before.m_lCanvasHeight);
    QCOMPARE(m_pages->m_bShowOnTop, changed ? true : before.m_bShowOnTop);
    QCOMPARE(m_pages->m_bHideToolBar, changed ? true : before.m_bHideToolBar);
}

void tst_setting::okRefusesFieldThatIsNoNumber() {
    const bool ok = Show([](frmSetting& d) {
        auto* e = Child<QLineEdit>(d, "txtGridHeight");
        TypeInto(e, "12abc");
        // Return sets off the default OK, whose check refuses the text and puts the focus back
        // into the field with the text selected.
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(d.isVisible());
        QVERIFY(e->hasFocus());
        QCOMPARE(e->selectedText(), QString("12abc"));
        // Clicking OK directly is refused the same way while the text is still no number.
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(d.isVisible());
        // Mended, OK goes through.
        TypeInto(e, "60");
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
        QVERIFY(!d.isVisible());
    });
    QVERIFY(ok);
    QCOMPARE(m_pages->m_lFormGridHeight, 60);
    QVERIFY(g_bModified);
}

void tst_setting::storedValuesOutsideTheList_data() {
    QTest::addColumn<int>("sizeType");
    QTest::addColumn<int>("display");
    QTest::newRow("size type 5") << 5 << 1;
    QTest::newRow("size type -1") << -1 << 3;
    QTest::newRow("preset 15") << 0 << 15;
    QTest::newRow("preset -3") << 0 << -3;
}

void tst_setting::storedValuesOutsideTheList() {
    QFETCH(int, sizeType);
    QFETCH(int, display);
    m_pages->m_lCanvasSizeType = sizeType;
    m_pages->m_lDisplay = display;
    // The combo holds 10 presets, so only 0..9 can be selected.
    const bool inList = display >= 0 && display < 10;
    const bool ok = Show([&](frmSetting& d) {
        // Neither 5 nor -1 selects optType1: the dialog shows optType0 for them, and OK then
        // stores 0.
        QVERIFY(Child<QRadioButton>(d, "optType0")->isChecked());
        // A stored preset outside 0..9 leaves the combo with no current entry, index -1.
        QCOMPARE(Child<QComboBox>(d, "cmbDisplay")->currentIndex(), inList ? display : -1);
        QTest::mouseClick(Child<QPushButton>(d, "cmdOK"), Qt::LeftButton);
    });
    QVERIFY(ok);
    QCOMPARE(m_pages->m_lCanvasSizeType, 0);
    QCOMPARE(m_pages->m_lDisplay, display); // no entry chosen keeps what was stored
}

void tst_setting::texts_data() {
    QTest::addColumn<QString>("lang");
    QTest::newRow("English") << "en";
    QTest::newRow("Japanese") << "ja";
}

void tst_setting::texts() {
    QFETCH(QString, lang);
    // False would mean the language could not be switched, and the text checks below would be
    // meaningless.
    QVERIFY(SetUiLanguage(lang));
    clsDesignChanges changes;
    frmSetting d(changes);
    // Both sides come from the same table, so this checks that each control uses the right string
    // number. The literal check on Cancel below proves the language really changed.
    QCOMPARE(d.windowTitle(), LStr(4000));
    QCOMPARE(Child<QGroupBox>(d, "fraGUI")->title(), LStr(4010));
    QCOMPARE(Child<QGroupBox>(d, "fraCanvas")->title(), LStr(4004));
    QCOMPARE(Child<QGroupBox>(d, "fraRun")->title(), LStr(4001));
    QCOMPARE(Child<QCheckBox>(d, "chkShowGrid")->text(), LStr(4011));
    QCOMPARE(Child<QRadioButton>(d, "optType0")->text(), LStr(4005));
    QCOMPARE(Child<QRadioButton>(d, "optType1")->text(), LStr(4006));
    QCOMPARE(Child<QCheckBox>(d, "chkShowOnTop")->text(), LStr(4003));
    QCOMPARE(Child<QCheckBox>(d, "chkHideToolBar")->text(), LStr(4002));
    QCOMPARE(Child<QPushButton>(d, "cmdOK")->text(), LStr(4015));
    QCOMPARE(Child<QPushButton>(d, "cmdCancel")->text(), LStr(4016));
    if (lang == "en") QCOMPARE(Child<QPushButton>(d, "cmdCancel")->text(), QString("Cancel"));
    else QVERIFY(Child<QPushButton>(d, "cmdCancel")->text() != QString("Cancel"));
    // No design caption is left anywhere.
    for (QWidget* w : d.findChildren<QWidget*>()) {
        // Widgets without a "text" property give an invalid QVariant and are skipped.
        const QVariant t = w->property("text");
        if (t.isValid()) QVERIFY2(!t.toString().contains('#'), qPrintable(t.toString()));
    }
}

QTEST_MAIN(tst_setting)
#include "tst_setting.moc"
