// The property grid as its host and its user meet it: which gestures open which
// editor, what typing is accepted, how an edited text becomes the row's value, and
// exactly which events a closed editor raises (AfterEdit on every commit, Commit
// only for a changed value, nothing at all on Esc), plus lookup, removal, layout
// and font rules. Driven with real mouse and key events on a shown grid.
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modUnits.h"
#include "properties/uctlPropertyGrid.h"
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace qv;

namespace {

// What the grid told its host.
struct EventLog {
    // Counters for each signal the grid raised; init assigns a fresh EventLog before every test
    // and data row, so all counts start at zero.
    int lBeforeEdit = 0;
    int lAfterEdit = 0;
    int lCommit = 0;
    int lCustomEdit = 0;
    int lCleared = 0;
    // Holds the text AfterEdit received before any replacement by m_strReplaceText; mixedRows
    // compares it with the typed input minus its closing Enter.
    QString strAfterEditText;
    QString strCommitCaption;
    // Object name of the current edit control if it is visible while CustomEditClick runs,
    // otherwise empty; dialogRow expects "picEdit" here.
    QString strEditorDuringDialog;
};

// Three entries used as the Align row's fixed list and as the Style row's suggestions; Align's
// value 2 matches the entry at index 2, "2 - Center".
QStringList Lists() { return {QStringLiteral("0 - Left"), QStringLiteral("1 - Right"), QStringLiteral("2 - Center")}; }

} // namespace

// Each private slot is one test; init builds a new shown grid with the host handlers connected
// before each one, and cleanup destroys it afterwards.
class tst_propertygrid : public QObject {
    Q_OBJECT

    std::unique_ptr<uctlPropertyGrid> m_grid;
    // Filled only by the lambdas that init connects to the grid's signals.
    EventLog m_log;
    // Copied into BeforeEdit's Cancel argument every time that signal fires.
    bool m_bCancelBefore = false;
    // Copied into AfterEdit's Cancel argument every time that signal fires.
    bool m_bCancelAfter = false;
    QString m_strReplaceText;      // AfterEdit gives this text back when not empty
    bool m_bDialogCommits = false; // CustomEditClick answer
    // Prompt of each message the grid asks through the message service; the answerer from
    // initTestCase appends here and answers OK, so no box waits for a user.
    QStringList m_prompts;

    // Rows: 0 Name (read-only), 1 Caption (text), 2 Flag (yes/no), 3 Width (whole),
    // 4 Mask (hex), 5 Ratio (real), 6 Align (list), 7 Style (suggestions), 8 Colour (dialog).
    void Fill() {
        // The fourth argument is the help description that secondClickEdits reads back through
        // HelpDescription; type 1 is the type that typing treats as opening no editor.
        m_grid->AddItem(QStringLiteral("Name"), 1, QVariant(QStringLiteral("Label_1")), QStringLiteral("Object Name"));
        m_grid->AddItem(QStringLiteral("Caption"), 2, QVariant(QStringLiteral("Hello")), QStringLiteral("The text"));
        m_grid->AddItem(QStringLiteral("Flag"), 3, QVariant(false));
        m_grid->AddItem(QStringLiteral("Width"), 4, QVariant(500));
        m_grid->AddItem(QStringLiteral("Mask"), 5, QVariant(255));
        m_grid->AddItem(QStringLiteral("Ratio"), 6, QVariant(1.5));
        // The list goes in as the fifth argument, so the cell shows the entry for value 2 rather
        // than the number.
        m_grid->AddItem(QStringLiteral("Align"), 7, QVariant(2), QString(), QVariant(Lists()));
        m_grid->AddItem(QStringLiteral("Style"), 8, QVariant(QStringLiteral("a")), QString(), QVariant(Lists()));
        // Empty list and tag 3 as the sixth argument; swatch's SetColourRows predicate picks rows
        // whose tag converts to 3, which is only this row.
        m_grid->AddItem(QStringLiteral("Colour"), 9, QVariant(QStringLiteral("&HFF")), QString(), {}, QVariant(3));
    }

    // Returns viewport coordinates from visualRect, which are the coordinates mouse events on the
    // viewport need; column 1 is the value column.
    QPoint CellCenter(int row, int col = 1) const {
        QTableView* v = m_grid->GridControl();
        return v->visualRect(v->model()->index(row, col)).center();
    }
    // Clicks go to the viewport so the table view's own mouse handling runs, as it does for a real
    // click.
    void ClickRow(int row, int col = 1) {
        QTest::mouseClick(m_grid->GridControl()->viewport(), Qt::LeftButton, {}, CellCenter(row, col));
    }
    // Keys go to the open editor if there is one, else to the table view, so a first key reaches
    // the grid and the keys after it reach the editor that key opened.
    QWidget* KeyTarget() const {
        return m_grid->CurrentEditControl() ? m_grid->CurrentEditControl() : m_grid->GridControl();
    }
    // Types text; "\r" is Enter, "\x1b" Esc, "\x01" Up, "\x02" Down, "\b" Backspace.
    void Type(const QString& keys) {
        // The target is looked up again for each key, because an editor may open or close partway
        // through the string.
        for (QChar c : keys) {
            switch (c.unicode()) {
            case '\r': QTest::keyClick(KeyTarget(), Qt::Key_Return); break;
            case 0x1b: QTest::keyClick(KeyTarget(), Qt::Key_Escape); break;
            case 0x01: QTest::keyClick(KeyTarget(), Qt::Key_Up); break;
            case 0x02: QTest::keyClick(KeyTarget(), Qt::Key_Down); break;
            case '\b': QTest::keyClick(KeyTarget(), Qt::Key_Backspace); break;
            // Any other character is sent through its Latin-1 code; every input in these tests is
            // plain ASCII.
            default: QTest::keyClick(KeyTarget(), c.toLatin1()); break;
            }
        }
    }
    // Null both when no editor is open and when the open editor is not a line edit, such as a
    // combo box.
    QLineEdit* TextEditor() const { return qobject_cast<QLineEdit*>(m_grid->CurrentEditControl()); }

private slots:
    // Installed once for the whole run; init empties m_prompts before each test.
    void initTestCase() {
        clsMessageService::Instance().SetMessageAnswerer([this](const MessageRequest& r) {
            m_prompts << r.strPrompt;
            return int(MsgBox::OK);
        });
    }
    // An empty function removes the answerer when the run ends.
    void cleanupTestCase() { clsMessageService::Instance().SetMessageAnswerer({}); }

    // Runs before each test and data row: host answers are reset, and a new grid is filled, shown
    // and focused.
    void init() {
        m_log = EventLog();
        m_bCancelBefore = m_bCancelAfter = m_bDialogCommits = false;
        m_strReplaceText.clear();
        m_prompts.clear();
        // Assigning a new grid destroys any grid a previous test left behind.
        m_grid = std::make_unique<uctlPropertyGrid>();
        // A fixed size, so helpFrame's layout arithmetic works from a known height.
        m_grid->resize(320, 480);
        uctlPropertyGrid* g = m_grid.get();
        // Cancel is passed by reference; setting it true keeps the editor from opening.
        connect(g, &uctlPropertyGrid::BeforeEdit, this, [this](bool& Cancel) {
            ++m_log.lBeforeEdit;
            Cancel = m_bCancelBefore;
        });
        // The text is logged before it is replaced, so with "42" typed and "77" as the replacement
        // the log holds 42 and the row gets 77.
        connect(g, &uctlPropertyGrid::AfterEdit, this, [this](bool& Cancel, QString& NewString) {
            ++m_log.lAfterEdit;
            m_log.strAfterEditText = NewString;
            if (!m_strReplaceText.isEmpty()) NewString = m_strReplaceText;
            Cancel = m_bCancelAfter;
        });
        // Counts commits and records which row committed.
        connect(g, &uctlPropertyGrid::Commit, this, [this](const PropertyItemRef& item) {
            ++m_log.lCommit;
            m_log.strCommitCaption = item->Caption();
            // As the main window does: a dialog row's commit closes its button.
            if (item->TypeID() == 9) m_grid->EditControlHide(false, true);
        });
        // With m_bDialogCommits set, behaves like a confirmed dialog: writes the new value
        // straight into the selected item and sets Commit; otherwise Commit is left as the grid
        // passed it.
        connect(g, &uctlPropertyGrid::CustomEditClick, this, [this](bool& Commit, QString&) {
            ++m_log.lCustomEdit;
            QWidget* ed = m_grid->CurrentEditControl();
            // The null check matters: the grid may have no edit control when this signal fires.
            m_log.strEditorDuringDialog = ed && ed->isVisible() ? ed->objectName() : QString();
            if (m_bDialogCommits) {
                m_grid->SelectedItem()->SetValue(QStringLiteral("&HFF00"));
                Commit = true;
            }
        });
        // clearCommitsOpenEditor expects exactly one Cleared per Clear.
        connect(g, &uctlPropertyGrid::Cleared, this, [this] { ++m_log.lCleared; });
        Fill();
        m_grid->show();
        // Mouse and key events only land once the window is exposed; QVERIFY ends init early if it
        // never is.
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
        m_grid->activateWindow();
        // Focus starts on the table view so the first typed key reaches the grid and not the
        // filter box.
        m_grid->GridControl()->setFocus();
    }
    // Destroys the grid after each test; when destroyedWithEditor has already reset it, this is a
    // no-op.
    void cleanup() { m_grid.reset(); }

    // Display text per row: false shows "False", 255 on the hex row shows "FF", 2 on the list row
    // shows its entry, and the dialog row shows its string as stored.
    void rowsShowValues() {
        QCOMPARE(m_grid->RowCount(), 9);
        const QStringList expected{"Label_1", "Hello", "False", "500", "FF", "1.5", "2 - Center", "a", "&HFF"};
        for (int r = 0; r < 9; ++r) QCOMPARE(m_grid->CellText(r, 1), expected[r]);
        QCOMPARE(m_grid->CellText(4, 0), QStringLiteral("Mask"));
        // Lookup by key is the same item that sits at that row index.
        QCOMPARE(m_grid->Items()->Item(QStringLiteral("Align"))->Index(), 6);
    }

    // A first click only selects; only a second click on the row that is already selected opens
    // the editor.
    void secondClickEdits() {
        ClickRow(1);
        QCOMPARE(m_grid->Row(), 1);
        QVERIFY(!m_grid->CurrentEditControl());
        QCOMPARE(m_grid->HelpCaption(), QStringLiteral("Caption"));
        QCOMPARE(m_grid->HelpDescription(), QStringLiteral("The text"));
        ClickRow(3); // another row: selection moves, no editor
        QCOMPARE(m_grid->Row(), 3);
        QVERIFY(!m_grid->CurrentEditControl());
        ClickRow(3);
        QVERIFY(TextEditor());
        QCOMPARE(TextEditor()->objectName(), QStringLiteral("txtEdit"));
        QCOMPARE(TextEditor()->text(), QStringLiteral("500"));
        // The caret goes to the end of "500", which is position 3.
        QCOMPARE(TextEditor()->cursorPosition(), 3);
        QCOMPARE(m_grid->EditType(), 4);
        // The editor sits over the value cell and reports where it is.
        const QRect cell = m_grid->GridControl()->visualRect(m_grid->GridControl()->model()->index(3, 1));
        QCOMPARE(TextEditor()->geometry().top(), cell.top());
        // The outputs are in twips: left, bottom, width and height, so the top is bottom minus
        // height.
        qint32 l = 0, b = 0, w = 0, h = 0;
        m_grid->GetCurEditCtrlPos(l, b, w, h);
        QCOMPARE(l, PixelsToTwipsX(TextEditor()->mapToGlobal(QPoint(0, 0)).x()));
        QCOMPARE(b - h, PixelsToTwipsY(TextEditor()->mapToGlobal(QPoint(0, 0)).y()));
        // Clicking another row commits and does not open that row's editor.
        ClickRow(1);
        QVERIFY(!m_grid->CurrentEditControl());
        QCOMPARE(m_log.lAfterEdit, 1);
        QCOMPARE(m_log.lCommit, 0);
        // Once the editor has closed, all four outputs are zero, checked here through their sum.
        m_grid->GetCurEditCtrlPos(l, b, w, h);
        QCOMPARE(l + b + w + h, 0);
    }

    // Keys typed on a row (the first character opens the editor with it).
    void typing_data() {
        // Each row types keys on one grid row, then checks the value, the shown text and the event
        // counts.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QVariant>("value");     // the row's value afterwards
        QTest::addColumn<QString>("shown");      // its display text
        QTest::addColumn<int>("afterEdits");
        QTest::addColumn<int>("commits");
        // The first key replaces the old text instead of being added to it, so "7" on 500 gives 7.
        QTest::newRow("7 typed on a whole row") << 3 << "7\r" << QVariant(7) << "7" << 1 << 1;
        // Letters are refused as they are typed, so "1a2b" leaves "12".
        QTest::newRow("letters refused on a whole row") << 3 << "1a2b\r" << QVariant(12) << "12" << 1 << 1;
        QTest::newRow("sign and digits") << 3 << "-40\r" << QVariant(-40) << "-40" << 1 << 1;
        // Hex digits are read base 16: 1F is 1*16+15 = 31, and "ab" is 10*16+11 = 171, shown
        // uppercase.
        QTest::newRow("1F on a hex row gives 31") << 4 << "1F\r" << QVariant(31) << "1F" << 1 << 1;
        QTest::newRow("hex letters either case") << 4 << "ab\r" << QVariant(171) << "AB" << 1 << 1;
        // G is refused, so "1G2" leaves "12", which is 1*16+2 = 18.
        QTest::newRow("hex refuses G") << 4 << "1G2\r" << QVariant(18) << "12" << 1 << 1;
        QTest::newRow("real row takes a point") << 5 << "2.25\r" << QVariant(2.25) << "2.25" << 1 << 1;
        QTest::newRow("text row takes anything") << 1 << "Hi #;*\r" << QVariant("Hi #;*") << "Hi #;*" << 1 << 1;
        // Down and Up close the editor and commit just as Enter does.
        QTest::newRow("Down commits") << 3 << "9\x02" << QVariant(9) << "9" << 1 << 1;
        QTest::newRow("Up commits") << 3 << "9\x01" << QVariant(9) << "9" << 1 << 1;
        // Esc keeps 500 and raises neither AfterEdit nor Commit.
        QTest::newRow("Esc raises nothing") << 3 << "9\x1b" << QVariant(500) << "500" << 0 << 0;
        QTest::newRow("Esc on a text row") << 1 << "Bye\x1b" << QVariant("Hello") << "Hello" << 0 << 0;
        // Retyping the current value raises AfterEdit, but no Commit, because the value did not
        // change.
        QTest::newRow("unchanged value: AfterEdit only") << 3 << "500\r" << QVariant(500) << "500" << 1 << 0;
        // Type 1 opens no editor, so no key reaches any editor and no event is raised.
        QTest::newRow("read-only row never edits") << 0 << "x\r" << QVariant("Label_1") << "Label_1" << 0 << 0;
        // Eleven digits do not fit: AfterEdit fires, the value stays 500, and one "Overflow"
        // prompt goes through the message service.
        QTest::newRow("overflow keeps the value") << 3 << "99999999999\r" << QVariant(500) << "500" << 1 << 0;
    }
    // SetRow selects without editing; the first key is sent on its own so the editor it opens can
    // be checked before the rest arrive.
    void typing() {
        QFETCH(int, row);
        QFETCH(QString, keys);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(int, afterEdits);
        QFETCH(int, commits);
        m_grid->SetRow(row);
        Type(keys.left(1));
        // Row 0 is the only row of type 1, the one that never opens an editor.
        if (m_grid->FindItem(row)->TypeID() != 1) {
            QVERIFY(TextEditor());
            // The character that opened the editor is its text, the caret after it.
            QCOMPARE(TextEditor()->text(), keys.left(1));
            QCOMPARE(TextEditor()->cursorPosition(), 1);
            // GetPreKeyAscii gives the character code of the key that opened the editor.
            QCOMPARE(m_grid->GetPreKeyAscii(), qint16(keys.at(0).unicode()));
        } else {
            QVERIFY(!m_grid->CurrentEditControl());
        }
        Type(keys.mid(1));
        QVERIFY(!m_grid->CurrentEditControl());
        const PropertyItemRef item = m_grid->FindItem(row);
        QCOMPARE(item->Value(), value);
        QCOMPARE(m_grid->CellText(row, 1), shown);
        QCOMPARE(m_log.lAfterEdit, afterEdits);
        QCOMPARE(m_log.lCommit, commits);
        // Any AfterEdit sets Modified, even without a Commit: the unchanged-value row expects
        // Modified with zero commits.
        QCOMPARE(m_grid->Modified(), afterEdits > 0);
        // Only the overflow row expects a prompt; every other row must raise none.
        if (QTest::currentDataTag() == QByteArray("overflow keeps the value")) QCOMPARE(m_prompts, QStringList{"Overflow"});
        else QVERIFY(m_prompts.isEmpty());
    }

    // The host's answers to AfterEdit and BeforeEdit.
    void hostAnswers_data() {
        QTest::addColumn<bool>("cancelBefore");
        QTest::addColumn<bool>("cancelAfter");
        QTest::addColumn<QString>("replace");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("commits");
        // Each row types "42" then Enter on the Width row, whose value is 500.
        QTest::newRow("accepted") << false << false << "" << QVariant(42) << "42" << 1;
        QTest::newRow("AfterEdit cancels") << false << true << "" << QVariant(500) << "500" << 0;
        // The replacement "77" wins over the typed "42" and is what commits.
        QTest::newRow("AfterEdit changes the text") << false << false << "77" << QVariant(77) << "77" << 1;
        // With BeforeEdit cancelling, no editor opens and nothing commits.
        QTest::newRow("BeforeEdit cancels") << true << false << "" << QVariant(500) << "500" << 0;
    }
    void hostAnswers() {
        QFETCH(bool, cancelBefore);
        QFETCH(bool, cancelAfter);
        QFETCH(QString, replace);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(int, commits);
        m_bCancelBefore = cancelBefore;
        m_bCancelAfter = cancelAfter;
        m_strReplaceText = replace;
        m_grid->SetRow(3);
        Type(QStringLiteral("4"));
        // An editor exists exactly when BeforeEdit did not cancel.
        QCOMPARE(bool(m_grid->CurrentEditControl()), !cancelBefore);
        Type(QStringLiteral("2\r"));
        // When cancelled, "4", "2" and Enter each reach the grid and each raise BeforeEdit again,
        // giving 3; otherwise only the opening key raises it.
        QCOMPARE(m_log.lBeforeEdit, cancelBefore ? 3 : 1); // every key tried again, Enter too
        // AfterEdit always receives the user's "42", even when the host then replaces it.
        if (!cancelBefore) QCOMPARE(m_log.strAfterEditText, QStringLiteral("42"));
        QCOMPARE(m_grid->FindItem(3)->Value(), value);
        QCOMPARE(m_grid->CellText(3, 1), shown);
        QCOMPARE(m_log.lCommit, commits);
    }

    // Choosing in the drop-down lists.
    void lists_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("selectedAtOpen");
        QTest::addColumn<int>("choose");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("commits");
        // The yes/no row holds false, so it opens at index 0; choosing index 1 stores true and
        // shows "True".
        QTest::newRow("yes/no to True") << 2 << 0 << 1 << QVariant(true) << "True" << 1;
        // A list row whose value is a number stores the chosen index as a number (1), not the
        // entry's text.
        QTest::newRow("list: number kept a number") << 6 << 2 << 1 << QVariant(1) << "1 - Right" << 1;
        // Choosing the entry already held gives AfterEdit but no Commit.
        QTest::newRow("list: same entry") << 6 << 2 << 2 << QVariant(2) << "2 - Center" << 0;
    }
    void lists() {
        QFETCH(int, row);
        QFETCH(int, selectedAtOpen);
        QFETCH(int, choose);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(int, commits);
        // The first click selects the row, the second opens its list.
        ClickRow(row);
        ClickRow(row);
        auto* cmb = qobject_cast<QComboBox*>(m_grid->CurrentEditControl());
        QVERIFY(cmb);
        QCOMPARE(cmb->objectName(), QStringLiteral("cmbList"));
        // A list row only picks an entry; it takes no typed text.
        QVERIFY(!cmb->isEditable());
        QCOMPARE(cmb->currentIndex(), selectedAtOpen);
        cmb->hidePopup();
        cmb->setCurrentIndex(choose);
        // setCurrentIndex does not emit activated, which QComboBox raises only for a user's
        // choice, so the test emits it itself; the grid commits on it and closes the editor.
        emit cmb->activated(choose);
        QVERIFY(!m_grid->CurrentEditControl());
        QCOMPARE(m_grid->FindItem(row)->Value(), value);
        QCOMPARE(m_grid->CellText(row, 1), shown);
        QCOMPARE(m_log.lAfterEdit, 1);
        QCOMPARE(m_log.lCommit, commits);
    }

    // A list row whose value the host made text gets the chosen text.
    void listWithTextValue() {
        // A text value matching an entry's text selects that entry when the list opens, here index
        // 0.
        m_grid->FindItem(6)->SetValue(QStringLiteral("0 - Left"));
        m_grid->RefreshPropertyItem(6);
        m_grid->SetRow(6);
        // Any key typed on a list row opens its list editor.
        Type(QStringLiteral("x"));
        auto* cmb = qobject_cast<QComboBox*>(m_grid->CurrentEditControl());
        QVERIFY(cmb);
        QCOMPARE(cmb->currentIndex(), 0);
        cmb->setCurrentIndex(1);
        emit cmb->activated(1);
        // Because the value was text, the chosen entry's text is stored, unlike the lists test
        // where a number stays a number.
        QCOMPARE(m_grid->FindItem(6)->Value(), QVariant(QStringLiteral("1 - Right")));
        QCOMPARE(m_log.lCommit, 1);
    }

    void suggestionsEditor() {
        // The handler appends "+Index" to the text and accepts every index but 0; picking index 2
        // on "a" gives "a+2", which shows Text arrives as the editor's current text.
        connect(m_grid.get(), &uctlPropertyGrid::CustomSelectClick, this, [](qint32 Index, bool& Accept, QString& Text) {
            Text += QStringLiteral("+") + QString::number(Index);
            Accept = Index != 0;
        });
        m_grid->SetRow(7);
        Type(QStringLiteral("b"));
        auto* cmb = qobject_cast<QComboBox*>(m_grid->CurrentEditControl());
        QVERIFY(cmb);
        QCOMPARE(cmb->objectName(), QStringLiteral("cmbEdit"));
        // The editor opens on the value "a"; the typed "b" does not replace it here.
        QCOMPARE(cmb->currentText(), QStringLiteral("a"));
        // The drop-down is opened before each choice; a refused choice brings back the text held
        // when it opened.
        cmb->showPopup();
        cmb->hidePopup();
        cmb->setCurrentIndex(2);
        emit cmb->activated(2);
        QCOMPARE(cmb->currentText(), QStringLiteral("a+2"));
        cmb->showPopup();
        cmb->hidePopup();
        cmb->setCurrentIndex(0);
        emit cmb->activated(0); // refused: the text before the drop-down stays
        QCOMPARE(cmb->currentText(), QStringLiteral("a+2"));
        // Enter commits the editor's text as the value, once.
        Type(QStringLiteral("\r"));
        QCOMPARE(m_grid->FindItem(7)->Value(), QVariant(QStringLiteral("a+2")));
        QCOMPARE(m_log.lCommit, 1);
    }

    // Closing the window with an editor open, or one just closed and not yet
    // deleted: the editor's last events must not reach a half-destroyed grid,
    // and nothing is committed on the way out.
    void destroyedWithEditor_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("keys");
        // Each row leaves the grid in a different editor state before it is destroyed.
        QTest::newRow("text editor open") << 1 << "H";
        QTest::newRow("number editor open") << 3 << "7";
        QTest::newRow("suggestions open") << 7 << "b";
        // The Enter here commits before the grid is destroyed; that commit is counted before the
        // reset and not compared.
        QTest::newRow("suggestions just committed") << 7 << "b\r";
        QTest::newRow("text just cancelled") << 1 << "H\x1b";
    }
    void destroyedWithEditor() {
        QFETCH(int, row);
        QFETCH(QString, keys);
        m_grid->SetRow(row);
        Type(keys);
        // Counted after typing, so only commits raised by the destruction itself would change it.
        const int commits = m_log.lCommit;
        m_grid.reset();
        QCOMPARE(m_log.lCommit, commits);
    }

    void dialogRow_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("commits");
        // Confirmed: the handler writes "&HFF00" and commits. Cancelled: the value stays "&HFF".
        QTest::newRow("confirmed") << true << "&HFF00" << 1;
        QTest::newRow("cancelled") << false << "&HFF" << 0;
    }
    void dialogRow() {
        QFETCH(bool, confirmed);
        QFETCH(QString, shown);
        QFETCH(int, commits);
        m_bDialogCommits = confirmed;
        // The first click only selects the dialog row and raises no CustomEditClick.
        ClickRow(8);
        QCOMPARE(m_log.lCustomEdit, 0);
        ClickRow(8);
        QCOMPARE(m_log.lCustomEdit, 1);
        // The "..." button is up exactly while the host's dialog is.
        QCOMPARE(m_log.strEditorDuringDialog, QStringLiteral("picEdit"));
        // No editor remains after the handler returns; on commit, the Commit handler from init
        // hides the button through EditControlHide.
        QVERIFY(!m_grid->CurrentEditControl());
        QCOMPARE(m_log.lCommit, commits);
        QCOMPARE(m_grid->CellText(8, 1), shown);
        // A typed character starts the value in place: no dialog that would miss
        // the keys typed while it appears.
        Type(QStringLiteral("z"));
        QCOMPARE(m_log.lCustomEdit, 1);
        QVERIFY(TextEditor());
        QCOMPARE(TextEditor()->text(), QStringLiteral("z"));
    }

    void doubleClickEditsOnce() {
        // A double click on the dialog row raises CustomEditClick once, not once per click.
        QTest::mouseDClick(m_grid->GridControl()->viewport(), Qt::LeftButton, {}, CellCenter(8));
        QCOMPARE(m_log.lCustomEdit, 1);
        // On a row that was not selected, a double click opens its text editor straight away.
        QTest::mouseDClick(m_grid->GridControl()->viewport(), Qt::LeftButton, {}, CellCenter(1));
        QVERIFY(TextEditor());
    }

    void findItem_data() {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QString>("caption"); // empty: none
        // Text made only of digits is read as a row index before any key: "3" finds the Width row,
        // not the added row keyed "3".
        QTest::newRow("text 3 is grid row 3") << QVariant(QStringLiteral("3")) << "Width";
        QTest::newRow("number 0") << QVariant(0) << "Name";
        // Keys match in any case: "mask" finds Mask.
        QTest::newRow("key any case") << QVariant(QStringLiteral("mask")) << "Mask";
        // After the added row there are 10 rows, 0 to 9, so 10 is past the end and finds nothing.
        QTest::newRow("row past the end") << QVariant(10) << "";
        QTest::newRow("missing key") << QVariant(QStringLiteral("Nope")) << "";
    }
    void findItem() {
        QFETCH(QVariant, key);
        QFETCH(QString, caption);
        // A row keyed "3" does not hide grid row 3.
        m_grid->AddItem(QStringLiteral("3"), 2, QVariant(QStringLiteral("three")));
        const PropertyItemRef item = m_grid->FindItem(key);
        // A null item is compared as an empty caption.
        QCOMPARE(item ? item->Caption() : QString(), caption);
    }

    void removeAndSelect() {
        // Selection by key ignores case: "WIDTH" selects Width.
        m_grid->SelectItem(QStringLiteral("WIDTH"));
        QCOMPARE(m_grid->SelectedItem()->Caption(), QStringLiteral("Width"));
        m_grid->SelectItem(QStringLiteral("Nope")); // ignored
        // An unknown key and a row number past the end both leave the current row at 3.
        m_grid->SelectItem(42);
        QCOMPARE(m_grid->Row(), 3);
        // Removal by key also ignores case; the rows below move up, so Flag goes from row 2 to row
        // 1.
        m_grid->RemoveItem(QStringLiteral("caption"));
        QCOMPARE(m_grid->RowCount(), 8);
        QVERIFY(!m_grid->Items()->Item(QStringLiteral("Caption")));
        QCOMPARE(m_grid->CellText(1, 0), QStringLiteral("Flag"));
        // Removing row 0 (Name) brings Flag to the top.
        m_grid->RemoveItem(0);
        QCOMPARE(m_grid->CellText(0, 0), QStringLiteral("Flag"));
        // Removing a key that is gone, or row 20, throws clsError and leaves 7 rows.
        QVERIFY_THROWS_EXCEPTION(clsError, m_grid->RemoveItem(QStringLiteral("Caption")));
        QVERIFY_THROWS_EXCEPTION(clsError, m_grid->RemoveItem(20));
        QCOMPARE(m_grid->RowCount(), 7);
        // SelectedItem set makes the item's row current.
        m_grid->SetSelectedItem(m_grid->Items()->Item(QStringLiteral("Ratio")));
        QCOMPARE(m_grid->CellText(m_grid->Row(), 0), QStringLiteral("Ratio"));
    }

    void clearCommitsOpenEditor() {
        m_grid->SetRow(1);
        // "N" opens the editor and "ew" is typed into it, which is still open when Clear runs.
        Type(QStringLiteral("New"));
        QVERIFY(TextEditor());
        // Held before Clear so the item can still be read after the grid drops it.
        const PropertyItemRef caption = m_grid->FindItem(1);
        // Clear first commits the open editor's "New" (one AfterEdit, one Commit), then empties
        // the grid.
        m_grid->Clear();
        QCOMPARE(m_log.lAfterEdit, 1);
        QCOMPARE(m_log.lCommit, 1);
        QCOMPARE(caption->Value(), QVariant(QStringLiteral("New")));
        QCOMPARE(m_log.lCleared, 1);
        QCOMPARE(m_grid->RowCount(), 0);
        QCOMPARE(m_grid->Items()->Count(), 0);
        // Modified is reset by Clear even though a commit ran just before it.
        QVERIFY(!m_grid->Modified());
        QVERIFY(!m_grid->SelectedItem());
        QCOMPARE(m_grid->HelpCaption(), QString());
        // Rows added again are numbered from 0.
        QCOMPARE(m_grid->AddItem(QStringLiteral("A"), 2)->Index(), 0);
    }

    void rebuildFromItems() {
        auto items = std::make_shared<clsPropertyGridItems>();
        items->Add(QStringLiteral("Left"), 6, QVariant(300));
        items->Add(QStringLiteral("Top"), 6, QVariant(120));
        // SetItems rebuilds the rows from the given collection and keeps that same shared
        // collection, with each item's Index set to its position.
        m_grid->SetItems(items);
        QCOMPARE(m_grid->RowCount(), 2);
        QCOMPARE(m_grid->CellText(1, 0), QStringLiteral("Top"));
        QCOMPARE(m_grid->CellText(1, 1), QStringLiteral("120"));
        QCOMPARE(items->Item(1)->Index(), 1);
        QCOMPARE(m_grid->Items(), items);
    }

    void helpFrame_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("shown");
        // Sizes are in twips; 800 keeps the help frame shown, 0 hides it.
        QTest::newRow("default") << 800 << true;
        QTest::newRow("zero hides it") << 0 << false;
    }
    void helpFrame() {
        QFETCH(int, size);
        QFETCH(bool, shown);
        m_grid->SetHelpFrameSize(size);
        // A negative size is ignored, so the size set just before it stays.
        m_grid->SetHelpFrameSize(-5); // ignored
        QCOMPARE(m_grid->HelpFrameSize(), size);
        QCOMPARE(m_grid->HelpFrame()->isVisible(), shown);
        const int listH = m_grid->GridControl()->height();
        // The filter box sits above the list, as wide as the grid.
        const int filterH = m_grid->FilterBox()->height();
        QCOMPARE(m_grid->FilterBox()->geometry().top(), 0);
        QCOMPARE(m_grid->FilterBox()->width(), m_grid->width());
        QCOMPARE(m_grid->GridControl()->geometry().top(), filterH);
        if (shown) {
            // The list fills what is left: grid height minus the help frame's height in pixels,
            // minus the filter box.
            QCOMPARE(listH, m_grid->height() - TwipsToPixelsY(size) - filterH);
            // The help frame lies below the list.
            QVERIFY(m_grid->HelpFrame()->geometry().top() > filterH + listH);
        } else {
            QCOMPARE(listH, m_grid->height() - filterH);
        }
        // The name column width is also in twips; -1 is ignored and 1400 stays.
        m_grid->SetNameColumSize(1400);
        m_grid->SetNameColumSize(-1);
        QCOMPARE(m_grid->GridControl()->columnWidth(0), TwipsToPixelsX(1400));
    }

    void fontReachesParts() {
        QFont f(QStringLiteral("DejaVu Serif"), 13);
        f.setItalic(true);
        // Font keeps the whole font, italic included, while the parts receive only name and size.
        m_grid->SetFont(f);
        QCOMPARE(m_grid->Font(), f);
        const QFont list = m_grid->GridControl()->font();
        QCOMPARE(list.family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(list.pointSize(), 13);
        QVERIFY(!list.italic()); // only name and size travel
        // The help caption label takes the size but is drawn bold.
        const QFont caption = m_grid->HelpFrame()->findChild<QLabel*>(QStringLiteral("Caption"))->font();
        QCOMPARE(caption.pointSize(), 13);
        QVERIFY(caption.bold());
        m_grid->SetRow(1);
        Type(QStringLiteral("a"));
        // An editor opened after SetFont uses the new family.
        QCOMPARE(m_grid->CurrentEditControl()->font().family(), QStringLiteral("DejaVu Serif"));
    }

    // Rows standing for several objects whose values differ: blank, and what the
    // user does with them. Any accepted edit commits (even the first object's
    // own value, which others do not hold); leaving without an entry commits
    // nothing; the first typed key is the text's first; a text typed and
    // erased again empties the value on all.
    void mixedRows_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("how"); // "keys", "choose N", "leave"
        QTest::addColumn<QString>("input");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("commits");
        // Each row marks an item as holding differing values, edits it by keys or by choosing, and
        // checks commits and the Mixed flag.
        QTest::newRow("whole row: typed") << 3 << "keys" << "2400\r" << QVariant(2400) << 1;
        // Typing 500, the value the item still holds, commits all the same, because the row is
        // mixed.
        QTest::newRow("whole row: the first object's value") << 3 << "keys" << "500\r" << QVariant(500) << 1;
        // The first Enter opens an empty editor and the second leaves it unchanged: no commit, the
        // row stays mixed and blank.
        QTest::newRow("whole row: opened and left") << 3 << "keys" << "\r\r" << QVariant(500) << 0;
        QTest::newRow("whole row: Esc") << 3 << "keys" << "7\x1b" << QVariant(500) << 0;
        QTest::newRow("text row: typed") << 1 << "keys" << "Pump\r" << QVariant("Pump") << 1;
        // "P" typed then erased still commits, with an empty value.
        QTest::newRow("text row: typed and erased") << 1 << "keys" << "P\b\r" << QVariant(QString()) << 1;
        // Backspace in an editor that never held text is no entry, so nothing commits.
        QTest::newRow("text row: erased into nothing") << 1 << "keys" << "\r\b\r" << QVariant(QString()) << 0;
        // The host takes the text as the value (AfterEdit): here the text it got.
        QTest::newRow("dialog row: typed in place") << 8 << "keys" << "&HFF00\r" << QVariant() << 1;
        // The yes/no row opens with nothing chosen; picking index 0 commits false.
        QTest::newRow("yes/no: choose False") << 2 << "choose 0" << "" << QVariant(false) << 1;
        QTest::newRow("list: the first object's entry") << 6 << "choose 2" << "" << QVariant(2) << 1;
        QTest::newRow("list: opened and left") << 6 << "leave" << "" << QVariant(2) << 0;
    }
    void mixedRows() {
        QFETCH(int, row);
        QFETCH(QString, how);
        QFETCH(QString, input);
        QFETCH(QVariant, value);
        QFETCH(int, commits);
        const PropertyItemRef item = m_grid->FindItem(row);
        // Marked mixed and refreshed, the value cell goes blank though the value is kept.
        item->SetMixed(true);
        m_grid->RefreshPropertyItem(row);
        QCOMPARE(m_grid->CellText(row, 1), QString());
        if (how == QLatin1String("keys")) {
            m_grid->SetRow(row);
            Type(input.left(1));
            // Only a letter, digit or '&' as the first key is checked as the editor's opening
            // text; an opening Enter is not.
            if (input.at(0).isLetterOrNumber() || input.at(0) == QLatin1Char('&')) {
                QVERIFY(TextEditor());
                QCOMPARE(TextEditor()->text(), input.left(1));
            }
            Type(input.mid(1));
        } else {
            ClickRow(row);
            ClickRow(row);
            auto* cmb = qobject_cast<QComboBox*>(m_grid->CurrentEditControl());
            QVERIFY(cmb);
            // Nothing chosen yet: the objects hold different entries.
            QCOMPARE(cmb->currentIndex(), -1);
            cmb->hidePopup();
            if (how == QLatin1String("leave")) {
                // Enter with nothing chosen leaves the list without a commit.
                QTest::keyClick(cmb, Qt::Key_Return);
            } else {
                // mid(7) skips "choose " (7 characters), so "choose 2" gives 2.
                const int choose = how.mid(7).toInt();
                cmb->setCurrentIndex(choose);
                emit cmb->activated(choose);
            }
        }
        QVERIFY(!m_grid->CurrentEditControl());
        QCOMPARE(m_log.lCommit, commits);
        // A commit clears Mixed whichever way the value was checked.
        if (commits && !value.isValid()) {
            QCOMPARE(m_log.strAfterEditText, input.chopped(1));
            QVERIFY(!item->Mixed());
        } else if (commits) {
            QCOMPARE(item->Value(), value);
            QVERIFY(!item->Mixed());
            // The cell is blank exactly when the committed value's text is, as for the erased text
            // row.
            QCOMPARE(m_grid->CellText(row, 1).isEmpty(), value.toString().isEmpty());
        } else {
            // Without a commit the row stays mixed and its cell stays blank.
            QVERIFY(item->Mixed());
            QCOMPARE(m_grid->CellText(row, 1), QString());
        }
        QVERIFY(m_prompts.isEmpty());
    }

    // The filter box: typed keys narrow the rows by name in any case, the keys
    // lead from it to the rows and back, Esc empties it, and it outlasts a refill.
    void filter() {
        QLineEdit* box = m_grid->FilterBox();
        QVERIFY(box && box->isVisible());
        QVERIFY(!box->placeholderText().isEmpty());
        // Ctrl+F in the list goes to the box.
        m_grid->SetRow(3);
        // Ctrl+F is sent to the table view while a row is current.
        QTest::keyClick(m_grid->GridControl(), Qt::Key_F, Qt::ControlModifier);
        // QTRY_COMPARE retries until focus reaches the box or a timeout passes.
        QTRY_COMPARE(QApplication::focusWidget(), box);
        // Names containing "a" in any case stay: Width, Style and Colour have none and are hidden.
        QTest::keyClicks(box, QStringLiteral("A"));
        QStringList shown;
        for (int r = 0; r < m_grid->RowCount(); ++r)
            if (m_grid->RowShown(r)) shown << m_grid->CellText(r, 0);
        QCOMPARE(shown, (QStringList{"Name", "Caption", "Flag", "Mask", "Ratio", "Align"}));
        // The box now reads "ATi"; only Ratio contains it in any case.
        QTest::keyClicks(box, QStringLiteral("Ti"));
        shown.clear();
        for (int r = 0; r < m_grid->RowCount(); ++r)
            if (m_grid->RowShown(r)) shown << m_grid->CellText(r, 0);
        QCOMPARE(shown, (QStringList{"Ratio"}));
        // The current row went with the filter to the one left.
        QCOMPARE(m_grid->Row(), 5);
        // Down leads to it; a typed key edits it there.
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), m_grid->GridControl());
        // "3" replaces 1.5 and is stored as the real 3.0.
        Type(QStringLiteral("3\r"));
        QCOMPARE(m_grid->FindItem(5)->Value(), QVariant(3.0));
        QCOMPARE(m_log.lCommit, 1);
        // A refill (another selection) keeps the filter.
        m_grid->Clear();
        Fill();
        // The filter text survives the refill exactly as typed, case included.
        QCOMPARE(m_grid->Filter(), QStringLiteral("ATi"));
        QVERIFY(m_grid->RowShown(5));
        QVERIFY(!m_grid->RowShown(1));
        // Nothing matches: no row; Esc empties the box and every row is back.
        QTest::keyClick(m_grid->GridControl(), Qt::Key_F, Qt::ControlModifier);
        // Nothing matches the box's text now, so every row is hidden.
        QTest::keyClicks(box, QStringLiteral("zz"));
        for (int r = 0; r < m_grid->RowCount(); ++r) QVERIFY(!m_grid->RowShown(r));
        // Esc empties the filter and brings every row back.
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(m_grid->Filter(), QString());
        for (int r = 0; r < m_grid->RowCount(); ++r) QVERIFY(m_grid->RowShown(r));
    }

    // Colour rows show a swatch of their colour; its middle pixel is drawn in it.
    void swatch_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("mixed");
        QTest::addColumn<QColor>("colour"); // invalid: no swatch
        // Colour numbers put red in the low byte: &HFF is red, &HFF00 green, and decimal 16711680
        // is 0xFF0000, which is blue.
        QTest::newRow("red") << "&HFF" << false << QColor(255, 0, 0);
        QTest::newRow("blue, decimal") << "16711680" << false << QColor(0, 0, 255);
        // The text after the ";" does not change the colour: green.
        QTest::newRow("green with a binding") << "&HFF00;#+3" << false << QColor(0, 255, 0);
        // The test expects this value to give the palette's Base colour.
        QTest::newRow("system colour") << "&H80000005" << false << QApplication::palette().color(QPalette::Base);
        QTest::newRow("no colour number") << "pink" << false << QColor();
        // A mixed row has no swatch even when its value is a colour.
        QTest::newRow("differing values") << "&HFF" << true << QColor();
    }
    void swatch() {
        QFETCH(QString, value);
        QFETCH(bool, mixed);
        QFETCH(QColor, colour);
        // Only rows for which this predicate is true get a swatch: here, the row tagged 3.
        m_grid->SetColourRows([](const clsPropertyGridItem& row) { return row.Tag().toInt() == 3; });
        const PropertyItemRef item = m_grid->FindItem(8);
        item->SetValue(value);
        item->SetMixed(mixed);
        m_grid->RefreshPropertyItem(8);
        // SwatchColour returns an optional; value_or turns "none" into an invalid QColor for the
        // comparison.
        QCOMPARE(m_grid->SwatchColour(8).value_or(QColor()), colour);
        // Rows the host does not name have none.
        QVERIFY(!m_grid->SwatchColour(1));
        QTableView* v = m_grid->GridControl();
        const QRect cell = v->visualRect(v->model()->index(8, 1));
        // The viewport is grabbed as an image so its pixels can be counted.
        const QImage shot = v->viewport()->grab().toImage();
        // The swatch sits at the cell's left, before the number.
        const QRect left(cell.left() + 2, cell.top() + 2, cell.height(), cell.height() - 4);
        int hits = 0;
        for (int x = left.left(); x <= left.right(); ++x)
            for (int y = left.top(); y <= left.bottom(); ++y)
                if (colour.isValid() && QColor(shot.pixel(x, y)) == colour) ++hits;
        // More than 20 pixels must match the expected colour; on failure the count is printed.
        if (colour.isValid()) QVERIFY2(hits > 20, qPrintable(QString::number(hits)));
        else QCOMPARE(hits, 0);
        // The number stays in the cell beside it.
        QCOMPARE(m_grid->CellText(8, 1), mixed ? QString() : value);
    }
};

// Creates the application and runs every private slot of the test class.
QTEST_MAIN(tst_propertygrid)
#include "tst_propertygrid.moc"
