// The variable binding dialog as the property grid's user works it: how an entry
// text is taken apart, how each change composes the text that OK returns, the
// limits of the variable number against the store in use, the characters the
// value refuses, the colour chooser's "&H" form, and a store that cannot be opened.
#include "persistence/modPicLib.h"
#include "platform/clsMessageService.h"
#include "properties/frmVarsProperty.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarLimits.h"
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QImage>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

// The answerer installed in initTestCase answers every message box OK and records its prompt in
// m_prompts. init empties the list before each test function, so a test can count and read the
// prompts its own actions raised.
class tst_varsproperty : public QObject {
    Q_OBJECT

    QStringList m_prompts;

    // A dialog loaded for an entry text, as ShowModal loads it.
    std::unique_ptr<frmVarsProperty> Loaded(const QString& entry, qint32 type = 0) {
        // Load reads the variable-number source, the property type and the entry text. They must
        // all be set first.
        auto dlg = std::make_unique<frmVarsProperty>();
        // With the memory store, the largest number the dialog takes from this source is 10000, as
        // entryText checks.
        dlg->SetVarsMaxSource(&LargestVariableNumber);
        dlg->SetPropertyType(type);
        dlg->SetProperty(entry);
        dlg->Load();
        return dlg;
    }
    // Emits editingFinished as focus leaving the field would. numberLimits only sees the number
    // clamped after this signal, while setText alone already updates the preview.
    static void LeaveNumber(frmVarsProperty& dlg) { emit dlg.txtVarsNo()->editingFinished(); }

private slots:
    void initTestCase() {
        // Every test function runs against this in-memory store unless it switches the URL itself,
        // as storeUnavailable does.
        SetCurrentVarStoreUrl(QStringLiteral("memory:varsproperty"));
        clsMessageService::Instance().SetMessageAnswerer([this](const MessageRequest& r) {
            m_prompts << r.strPrompt;
            return int(MsgBox::OK);
        });
    }
    void cleanupTestCase() {
        auto& s = clsMessageService::Instance();
        // Empty answerers and an empty store URL undo what initTestCase and the chooser tests
        // installed.
        s.SetMessageAnswerer({});
        s.SetColorAnswerer({});
        s.SetDialogAnswerer({});
        SetCurrentVarStoreUrl(QString());
    }
    void init() { m_prompts.clear(); }

    // An entry text is the value, then optionally ";#", a direction sign and a number. "+" maps to
    // direction 0, "-" to 1 and "*" to 2.
    void entryText_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("vars");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("number");
        // "ABC;#-12" splits into value ABC, "-" giving direction 1, and number 12.
        QTest::newRow("output binding") << "ABC;#-12" << "ABC" << true << 1 << "12";
        QTest::newRow("input binding") << "5;#+3" << "5" << true << 0 << "3";
        // The value keeps its "&H" form as typed, and "*" gives direction 2.
        QTest::newRow("both") << "&HFF;#*7" << "&HFF" << true << 2 << "7";
        // "?" is none of "+", "-" or "*", so the input direction 0 is chosen.
        QTest::newRow("unknown direction is input") << "x;#?4" << "x" << true << 0 << "4";
        QTest::newRow("empty value part") << ";#-9" << "" << true << 1 << "9";
        // Without ";#" the whole text is the value, the box is unticked and the number field is
        // empty.
        QTest::newRow("no binding") << "ABC" << "ABC" << false << 0 << "";
        QTest::newRow("empty") << "" << "" << false << 0 << "";
    }
    void entryText() {
        QFETCH(QString, entry);
        QFETCH(QString, value);
        QFETCH(bool, vars);
        QFETCH(int, direction);
        QFETCH(QString, number);
        const auto dlg = Loaded(entry);
        QCOMPARE(dlg->txtInitValue()->text(), value);
        QCOMPARE(dlg->chkVars()->isChecked(), vars);
        // optVarsType(n) is the radio button for direction n, and the one matching the entry must
        // be checked.
        QVERIFY(dlg->optVarsType(direction)->isChecked());
        QCOMPARE(dlg->txtVarsNo()->text(), number);
        QCOMPARE(dlg->lblReflectValue()->text(), entry);
        QVERIFY(!dlg->Cancel());
        QCOMPARE(dlg->VarsMax(), 10000);
        QVERIFY(m_prompts.isEmpty());
        // OK without a change gives the entry text back as it was.
        dlg->cmdOK()->click();
        // OK without a change gives the entry text back as it was.
        QCOMPARE(dlg->Property(), entry);
    }

    void composing() {
        const auto dlg = Loaded(QStringLiteral("ABC;#-12"));
        // Choosing "*" rewrites only the sign in the preview: "-" becomes "*".
        dlg->optVarsType(2)->click();
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("ABC;#*12"));
        dlg->txtVarsNo()->clear();
        // A single keystroke into the emptied number field is enough to update the preview to 7.
        QTest::keyClick(dlg->txtVarsNo(), '7');
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("ABC;#*7"));
        dlg->txtInitValue()->setText(QStringLiteral("Run"));
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("Run;#*7"));
        // Unticking drops ";#*7" and leaves the bare value.
        dlg->chkVars()->click();
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("Run"));
        // Ticking again adds nothing until the number or direction changes.
        dlg->chkVars()->click();
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("Run"));
        // Choosing direction 1 still leaves the preview without the binding. Only the number
        // change below brings it back, with "-" from this choice.
        dlg->optVarsType(1)->click();
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("Run"));
        dlg->txtVarsNo()->setText(QStringLiteral("15"));
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("Run;#-15"));
        // Unticking before OK makes Property the bare value, and OK leaves Cancel false.
        dlg->chkVars()->click();
        dlg->cmdOK()->click();
        QCOMPARE(dlg->Property(), QStringLiteral("Run"));
        QVERIFY(!dlg->Cancel());
    }

    void numberLimits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Zero and an empty field both become 1, while a number above the store's largest, 10000,
        // is cut down to 10000.
        QTest::newRow("0 becomes 1") << "0" << "1";
        QTest::newRow("empty becomes 1") << "" << "1";
        QTest::newRow("above the largest") << "20000" << "10000";
        QTest::newRow("the largest") << "10000" << "10000";
        // 2.5 is half-way, and the even neighbour 2 is kept.
        QTest::newRow("fraction rounds to even") << "2.5" << "2";
        // A negative number is left as typed.
        QTest::newRow("negative stays") << "-3" << "-3";
    }
    void numberLimits() {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        const auto dlg = Loaded(QStringLiteral("A;#+5"));
        dlg->txtVarsNo()->setText(typed);
        LeaveNumber(*dlg);
        QCOMPARE(dlg->txtVarsNo()->text(), kept);
        // The preview follows the kept number and keeps the "+" direction from the entry.
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("A;#+") + kept);
    }

    void forbiddenCharacters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("value");
        // Each forbidden keystroke is dropped and raises a prompt, so "**" leaves an empty value
        // after two prompts.
        QTest::newRow("#") << "A#B" << "AB";
        QTest::newRow(";") << ";x" << "x";
        QTest::newRow("*") << "**" << "";
    }
    void forbiddenCharacters() {
        QFETCH(QString, typed);
        QFETCH(QString, value);
        const auto dlg = Loaded(QStringLiteral(";#-4"));
        dlg->txtInitValue()->clear();
        QTest::keyClicks(dlg->txtInitValue(), typed);
        QCOMPARE(dlg->txtInitValue()->text(), value);
        QCOMPARE(dlg->lblReflectValue()->text(), value + QStringLiteral(";#-4"));
        // One prompt is expected per forbidden character typed, counted from the typed text.
        const int bad = int(typed.count(QLatin1Char('#')) + typed.count(QLatin1Char(';')) + typed.count(QLatin1Char('*')));
        QCOMPARE(m_prompts.size(), bad);
        // Every prompt carries the same text, so only the first is compared.
        QCOMPARE(m_prompts.value(0), QStringLiteral("\"#\", \";\" and \"*\" are not available. "));
    }

    void pastedForbiddenText() {
        const auto dlg = Loaded(QStringLiteral("A"));
        // Setting the whole text at once strips ";" and "#" and keeps "+". Unlike keystrokes, this
        // raises a single prompt for the two characters.
        dlg->txtInitValue()->setText(QStringLiteral("x;#+1"));
        QCOMPARE(dlg->txtInitValue()->text(), QStringLiteral("x+1"));
        // The entry "A" had no binding, so the preview is just the cleaned value.
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("x+1"));
        QCOMPARE(m_prompts.size(), 1);
    }

    void colourChooser_data() {
        QTest::addColumn<int>("answer"); // -1 cancel
        QTest::addColumn<QString>("value");
        // The answerer builds the colour with red from the low byte, green from the middle byte
        // and blue from the high byte. The "&H" text puts red in the low byte too, so red 255
        // gives "&HFF", blue 255 gives "&HFF0000", and black gives "&H0" with no leading zeros.
        QTest::newRow("red 255") << 0x0000FF << "&HFF";
        QTest::newRow("blue") << 0xFF0000 << "&HFF0000";
        QTest::newRow("black") << 0 << "&H0";
        // When the chooser is cancelled, the value keeps its earlier text.
        QTest::newRow("cancelled") << -1 << "&H8000000F";
    }
    void colourChooser() {
        QFETCH(int, answer);
        QFETCH(QString, value);
        clsMessageService::Instance().SetColorAnswerer([answer](const ColorRequest&) -> std::optional<QColor> {
            if (answer < 0) return std::nullopt;
            return QColor(answer & 0xFF, (answer >> 8) & 0xFF, (answer >> 16) & 0xFF);
        });
        // Property type 1 makes the "..." button visible and opens the colour chooser.
        const auto dlg = Loaded(QStringLiteral("&H8000000F;#+2"), 1);
        QVERIFY(!dlg->cmdRefer()->isHidden());
        dlg->cmdRefer()->click();
        QCOMPARE(dlg->txtInitValue()->text(), value);
        QCOMPARE(dlg->lblReflectValue()->text(), value + QStringLiteral(";#+2"));
        clsMessageService::Instance().SetColorAnswerer({});
        // The plain value dialog has no "...".
        QVERIFY(Loaded(QStringLiteral("x"))->cmdRefer()->isHidden());
    }

    // "..." of a picture row: the picture library in choosing mode.
    void pictureChooser_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("value");
        QTest::newRow("chosen") << true << "b.bmp";
        QTest::newRow("cancelled") << false << "a.bmp";
    }
    void pictureChooser() {
        QFETCH(bool, ok);
        QFETCH(QString, value);
        QTemporaryDir dir;
        // The two small images give the library two files to list, and both saves must succeed
        // before the library is loaded.
        for (const char* name : {"a.bmp", "b.bmp"}) {
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(Qt::blue);
            QVERIFY(img.save(dir.filePath(QLatin1String(name)), "BMP"));
        }
        // The folder must be set before LoadPictureLibrary, which reads from it.
        g_strPicLibFolderPath = dir.path();
        QVERIFY(LoadPictureLibrary());
        QString selectedAtOpen;
        // The answerer works the library dialog in place of running it. It notes which file is
        // selected when the dialog opens, clicks the row for b.bmp, then presses OK or Cancel and
        // returns the dialog's result.
        clsMessageService::Instance().SetDialogAnswerer([&](QDialog& d) {
            auto* list = d.findChild<QTableWidget*>(QStringLiteral("grdPicList"));
            // Without the list the dialog is treated as cancelled.
            if (!list) return int(QDialog::Rejected);
            for (int r = 0; r < list->rowCount(); ++r) {
                // Column 1 holds the file names. Rows without a cell there are skipped.
                QTableWidgetItem* cell = list->item(r, 1);
                if (!cell) continue;
                if (list->selectionModel()->isRowSelected(r, {})) selectedAtOpen = cell->text();
                if (cell->text() == QLatin1String("b.bmp")) {
                    const QRect rect = list->visualRect(list->model()->index(r, 1));
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
                }
            }
            d.findChild<QPushButton*>(ok ? QStringLiteral("cmdOK") : QStringLiteral("cmdCancel"))->click();
            return d.result();
        });
        // Property type 2 makes "..." open the picture library, with the current value a.bmp.
        const auto dlg = Loaded(QStringLiteral("a.bmp"), 2);
        dlg->cmdRefer()->click();
        // The answerer, the library and its folder are cleared before the comparisons, because a
        // failing QCOMPARE returns at once and would leave them set for later tests.
        clsMessageService::Instance().SetDialogAnswerer({});
        ClearPictureLibrary();
        g_strPicLibFolderPath.clear();
        // The library opens with the dialog's current value already selected.
        QCOMPARE(selectedAtOpen, QStringLiteral("a.bmp"));
        QCOMPARE(dlg->txtInitValue()->text(), value);
        // The entry had no binding, so the preview is only the chosen name.
        QCOMPARE(dlg->lblReflectValue()->text(), value);
    }

    void showModal_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void showModal() {
        QFETCH(bool, ok);
        // Called in place of running the dialog modally: it changes the value, presses the button
        // and returns the dialog's result.
        clsMessageService::Instance().SetDialogAnswerer([ok](QDialog& d) {
            auto& dlg = static_cast<frmVarsProperty&>(d);
            dlg.txtInitValue()->setText(QStringLiteral("Go"));
            (ok ? dlg.cmdOK() : dlg.cmdCancel())->click();
            return dlg.result();
        });
        frmVarsProperty dlg;
        dlg.SetVarsMaxSource(&LargestVariableNumber);
        dlg.SetProperty(QStringLiteral("Stop;#*3"));
        bool placed = false;
        // ShowModal calls the given function with the dialog widget before showing it, and returns
        // true only when OK closed the dialog.
        QCOMPARE(dlg.ShowModal([&placed](QWidget&) { placed = true; }), ok);
        clsMessageService::Instance().SetDialogAnswerer({});
        QVERIFY(placed);
        QCOMPARE(dlg.Cancel(), !ok);
        // OK keeps the loaded binding ";#*3" on the new value "Go", while Cancel leaves the entry
        // text unchanged.
        QCOMPARE(dlg.Property(), ok ? QStringLiteral("Go;#*3") : QStringLiteral("Stop;#*3"));
        QCOMPARE(dlg.VarsMax(), -1); // the link went with the dialog
    }

    void storeUnavailable() {
        // The store cannot be opened under this URL. The memory store is restored right after Load
        // so the rest of the program is unaffected.
        SetCurrentVarStoreUrl(QStringLiteral("nowhere:at-all"));
        const auto dlg = Loaded(QStringLiteral("ABC;#-12"));
        SetCurrentVarStoreUrl(QStringLiteral("memory:varsproperty"));
        // Opening the dialog raises exactly one prompt, beginning with "5" and a line break and
        // ending with the text checked below.
        QCOMPARE(m_prompts.size(), 1);
        QVERIFY2(m_prompts[0].startsWith(QStringLiteral("5\r\n")), qPrintable(m_prompts[0]));
        QVERIFY(m_prompts[0].endsWith(QStringLiteral("\r\n\r\nVars is not available.")));
        // The fields are there all the same, and no limit is applied.
        QCOMPARE(dlg->txtInitValue()->text(), QStringLiteral("ABC"));
        QCOMPARE(dlg->lblReflectValue()->text(), QStringLiteral("ABC;#-12"));
        // Without a store there is no largest number, so 123456 is kept after leaving the field.
        dlg->txtVarsNo()->setText(QStringLiteral("123456"));
        LeaveNumber(*dlg);
        QCOMPARE(dlg->txtVarsNo()->text(), QStringLiteral("123456"));
    }
};

QTEST_MAIN(tst_varsproperty)
#include "tst_varsproperty.moc"
