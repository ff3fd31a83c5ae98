// The property grid on several controls chosen together, in the real main window
// with real mouse and key input: which rows it offers (those the controls have in
// common, not their names), what it shows (a value where all agree, a blank where
// they differ), and a commit — typed, chosen from a list, from the binding dialog
// or the colour chooser — written to every chosen control as one step of the
// history that one undo takes back whole and one redo makes again, the grid
// following each. The filter box outlasts a change of selection.
//
// Mouse input goes through the window system (QTEST_QPA_MOUSE_HANDLING), so each
// event reaches the widget under the cursor, as a user's would.
#define QTEST_QPA_MOUSE_HANDLING
#include "support/TestHome.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModels.h"
#include "platform/clsCollection.h"
#include "platform/clsMessageService.h"
#include "platform/modColor.h"
#include "platform/modReflection.h"
#include "properties/frmVarsProperty.h"
#include "properties/modCommonDialog.h"
#include "properties/uctlPropertyGrid.h"
#include "design/clsDesignHistory.h"
#include "design/clsPropertyEditing.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qv;

namespace {

// Reads a property as text for comparisons; "<unreadable>" is returned when GetPropertyByName
// fails, so a failed read shows in the failure message instead of passing as a blank value.
QString Read(clsObject* obj, const QString& name) {
    QVariant v;
    if (!GetPropertyByName(obj, name, v)) return QStringLiteral("<unreadable>");
    return v.toString();
}

} // namespace

// Each test function and data row gets a new window, a new test home and a new set of five
// controls from init(), so no edit or selection carries over between rows.
class tst_multiproperty : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commonRows_data();
    void commonRows();
    void commitOnSelection_data();
    void commitOnSelection();
    void filterOutlastsSelection();

private:
    // Two labels, two text boxes and a check box on a canvas of 400 x 300 pixels.
    void Open();
    // Looks up a control on the shown page by its key, across every kind of control.
    CtrlRef Model(const QString& key);
    uctlPage* Canvas() const { return m_w->ShownCanvas(); }
    uctlPropertyGrid& Grid() const { return *m_w->PropertyGrid(); }
    QTableView* GridList() const { return Grid().GridControl(); }
    // Chooses the controls named (blank-separated): a click on the first, Ctrl
    // and a click on each other.
    void Choose(const QString& keys);
    // Column 0 of every grid row, in grid order, whether or not a filter hides the row.
    QStringList Captions() const {
        QStringList out;
        for (int r = 0; r < Grid().RowCount(); ++r) out << Grid().CellText(r, 0);
        return out;
    }
    // Returns "<no row>" when no row has that caption, so a missing row fails a QCOMPARE against
    // "" instead of passing as a blank.
    QString Shown(const QString& name) const {
        for (int r = 0; r < Grid().RowCount(); ++r)
            if (Grid().CellText(r, 0) == name) return Grid().CellText(r, 1);
        return QStringLiteral("<no row>");
    }
    int RowOf(const QString& name) const {
        for (int r = 0; r < Grid().RowCount(); ++r)
            if (Grid().CellText(r, 0) == name) return r;
        return -1;
    }
    // Clicks the centre of the value cell (column 1) through the window system; if the row is
    // missing, QVERIFY2 returns from this helper only, and the caller's own check then fails.
    void ClickValue(const QString& name) {
        const int r = RowOf(name);
        QVERIFY2(r >= 0, qPrintable(QStringLiteral("no row ") + name));
        const QRect cell = GridList()->visualRect(GridList()->model()->index(r, 1));
        QTest::mouseClick(GridList()->viewport(), Qt::LeftButton, {}, cell.center());
    }
    // Real key presses, each to the widget that has the focus then.
    void TypeKeys(const QString& keys) {
        // Focus is looked up again for each key, because the first key can open an editor and move
        // the focus into it. With no focus, or focus outside the window, keys go to the grid list.
        for (QChar c : keys) {
            QWidget* to = QApplication::focusWidget();
            if (!to || to->window() != m_w.get()) to = GridList();
            QTest::keyClick(to, c.toLatin1());
        }
    }
    // Uses the same fallback as TypeKeys: the focused widget if it lies in the main window, else
    // the grid list.
    void PressKey(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QWidget* to = QApplication::focusWidget();
        QTest::keyClick(to && to->window() == m_w.get() ? to : GridList(), key, mods);
    }

    // A fresh test home per test, removed when the QTemporaryDir is reset or destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmFormDsgn> m_w;
    // Every message prompt raised during a test; commitOnSelection requires it to stay empty.
    QStringList m_prompts;
};

void tst_multiproperty::initTestCase() {
    // Variables are kept in memory under this name instead of in a file for the whole run.
    qputenv("QUORVEL_VARS", "memory:multiproperty");
    qvtest::AnswerMessagesOk();
    // Records each prompt and answers OK, so a commit that raises a message still finishes, and
    // the test can then fail on the recorded text.
    clsMessageService::Instance().SetMessageAnswerer([this](const MessageRequest& r) {
        m_prompts << r.strPrompt;
        return int(MsgBox::OK);
    });
}

void tst_multiproperty::init() {
    m_dir = qvtest::NewTestHome();
    QVERIFY(m_dir->isValid());
    m_prompts.clear();
    Open();
}

// Dialog and colour answerers set by one data row are cleared here, so none of them reaches a
// later row.
void tst_multiproperty::cleanup() {
    clsMessageService::Instance().SetDialogAnswerer({});
    clsMessageService::Instance().SetColorAnswerer({});
    m_w->Unload();
    m_w.reset();
    // The modified flag is global and outlives the window, so it is reset for the next init.
    g_bModified = false;
}

void tst_multiproperty::Open() {
    m_w = std::make_unique<frmFormDsgn>();
    m_w->Load();
    m_w->Present();
    QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
    m_w->activateWindow();
    // The canvas gets its fixed size before any control is placed.
    m_w->Pages()->m_lCanvasSizeType = 1;
    m_w->Pages()->m_lCanvasWidth = 400;
    m_w->Pages()->m_lCanvasHeight = 300;
    m_w->ApplyCanvasSize();
    // Left and top values keep the five controls apart, so each click lands on one control. The
    // columns start at 480 and 3000, and 480 + 1800 = 2280 is less than 3000. The rows start at
    // 240 and 960, and 240 + 480 = 720 is less than 960.
    const struct {
        qint32 kind, l, t;
    } specs[] = {{0, 480, 240}, {0, 480, 960}, {1, 3000, 240}, {1, 3000, 960}, {3, 480, 1800}};
    for (const auto& s : specs) {
        CtrlRef m = CreateModelOfKind(s.kind);
        m->SetLeft(s.l);
        m->SetTop(s.t);
        m->SetWidth(1800);
        m->SetHeight(480);
        m_w->ShownPage()->AddControl(m, s.kind, Canvas());
    }
    // Adding the controls must not count as an undoable step or as a change. Only what a test does
    // then moves the history count and g_bModified.
    m_w->ShowHandles(false);
    m_w->History().Clear();
    g_bModified = false;
}

CtrlRef tst_multiproperty::Model(const QString& key) {
    const PageRef page = m_w->ShownPage();
    // Collections are 1-based, so i runs from 1 to Count. A kind with no collection is skipped.
    // nullptr means no control has that key.
    for (qint32 kind = 0; kind < KIND_COUNT; ++kind) {
        const CollectionRef col = page->GetControlCollectionByType(kind);
        for (int i = 1; col && i <= col->Count(); ++i)
            if (const CtrlRef m = col->ObjectAt<clsCtrlBase>(i); m && m->m_strKey == key) return m;
    }
    return nullptr;
}

void tst_multiproperty::Choose(const QString& keys) {
    // Keys are split on single blanks; SkipEmptyParts makes doubled blanks harmless.
    const QStringList list = keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < list.size(); ++i) {
        const CtrlRef m = Model(list[i]);
        QVERIFY2(m && m->m_objCtrl, qPrintable(list[i]));
        // A click without modifiers replaces the selection, and each later Ctrl-click adds to it.
        // Clicks land on the centre of the live control's geometry on the canvas surface.
        QTest::mouseClick(Canvas()->Surface(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::KeyboardModifiers(),
                          m->m_objCtrl->geometry().center());
    }
    // Checks that every click was taken, e.g. "Label_1 Text_1" must leave a selection of 2.
    QCOMPARE(Canvas()->Selection().Count(), list.size());
}

// ---------------------------------------------------------------- rows

void tst_multiproperty::commonRows_data() {
    // present must all be rows of the grid and absent must all be missing from it; each is checked
    // by caption text only.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("one label: its own rows, its name too")
        << "Label_1" << QStringList{"Name", "Caption", "Left", "ForeColor"} << QStringList{};
    // Two controls of one kind share every row except the name, which cannot be given to both.
    QTest::newRow("two labels: all but the name")
        << "Label_1 Label_2" << QStringList{"Usage", "Caption", "Alignment", "Left", "ForeColor", "Font"}
        << QStringList{"Name"};
    QTest::newRow("label and text box: what both have")
        << "Label_1 Text_1" << QStringList{"Usage", "Left", "Top", "Width", "Height", "BackColor", "ForeColor", "Font"}
        << QStringList{"Name", "Caption", "Text", "Locked"};
    QTest::newRow("label and check box") << "Label_1 Check_1" << QStringList{"Caption", "Left", "ForeColor"}
                                         << QStringList{"Name", "Value"};
}

// Font is expected before Left in every data row, in the order of the first chosen control.
void tst_multiproperty::commonRows() {
    QFETCH(QString, keys);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    Choose(keys);
    const QStringList rows = Captions();
    for (const QString& p : present) QVERIFY2(rows.contains(p), qPrintable(p + " missing: " + rows.join(',')));
    for (const QString& a : absent) QVERIFY2(!rows.contains(a), qPrintable(a + " shown: " + rows.join(',')));
    // The controls' own order (the first chosen's) is kept.
    QVERIFY(rows.indexOf(QStringLiteral("Left")) > rows.indexOf(QStringLiteral("Font")));
}

// ---------------------------------------------------------------- commits

void tst_multiproperty::commitOnSelection_data() {
    QTest::addColumn<QString>("keys");     // the controls chosen
    QTest::addColumn<QString>("row");      // the grid row
    QTest::addColumn<QStringList>("before"); // each control's value before ("" leaves it)
    QTest::addColumn<QString>("shown");    // what the grid shows then
    QTest::addColumn<QString>("how");      // "type", "choose N", "dialog", "colour"
    QTest::addColumn<QString>("input");    // the keys typed, the dialog's value
    QTest::addColumn<QString>("after");    // every control's value after
    QTest::addColumn<QColor>("start");     // where the colour chooser starts

    // Each row first sets the values, then chooses the controls and commits through the grid in
    // the way that "how" names.
    const QStringList none;
    QTest::newRow("number, differing: typed")
        << "Label_1 Label_2" << "Left" << QStringList{"480", "1200"} << "" << "type" << "2400" << "2400" << QColor();
    QTest::newRow("number, agreeing: typed")
        << "Label_1 Label_2" << "Left" << QStringList{"600", "600"} << "600" << "type" << "960" << "960" << QColor();
    QTest::newRow("number on three of two kinds")
        << "Label_1 Label_2 Check_1" << "Width" << QStringList{"1800", "1800", "1200"} << "" << "type" << "2000"
        << "2000" << QColor();
    QTest::newRow("text, differing: typed")
        << "Text_1 Text_2" << "Usage" << QStringList{"a", "b"} << "" << "type" << "Pump" << "Pump" << QColor();
    // The "\b" is sent as a Backspace key, so the typed x is erased and an empty value is
    // committed to both.
    QTest::newRow("text, differing: typed and erased, emptied on all")
        << "Text_1 Text_2" << "Usage" << QStringList{"a", "b"} << "" << "type" << "x\b" << "" << QColor();
    QTest::newRow("dialog text, differing: typed in place, first key kept")
        << "Label_1 Check_1" << "Caption" << QStringList{"Start", "Stop"} << "" << "type" << "Hello" << "Hello"
        << QColor();
    QTest::newRow("dialog text, agreeing: through the dialog")
        << "Label_1 Label_2" << "Caption" << QStringList{"Run", "Run"} << "Run" << "dialog" << "Go;#+4" << "Go;#+4"
        << QColor();
    QTest::newRow("colour, differing: typed")
        << "Label_1 Text_1" << "ForeColor" << QStringList{"&HFF", "&HFF00"} << "" << "type" << "&HFF0000"
        << "&HFF0000" << QColor();
    QTest::newRow("colour, agreeing: the chooser starts at it")
        << "Label_1 Label_2" << "BackColor" << QStringList{"&HFF00", "&HFF00"} << "&HFF00" << "colour" << ""
        << "&HFF" << QColor(0, 255, 0);
    QTest::newRow("colour, differing: the chooser starts at the last one")
        << "Label_1 Label_2" << "BackColor" << QStringList{"&HFF00", "&HFF0000"} << "" << "colour" << ""
        << "&HFF" << QColor(0x12, 0x34, 0x56);
    QTest::newRow("list, differing: chosen")
        << "Label_1 Label_2" << "Alignment" << QStringList{"0", "2"} << "" << "choose 1" << "" << "1" << QColor();
    QTest::newRow("list, differing: the first one's entry")
        << "Label_1 Label_2" << "Alignment" << QStringList{"0", "2"} << "" << "choose 0" << "" << "0" << QColor();
    QTest::newRow("list on text boxes, which redraw their text: chosen")
        << "Text_1 Text_2" << "Alignment" << QStringList{"0", "2"} << "" << "choose 1" << "" << "1" << QColor();
    QTest::newRow("yes/no, differing: chosen")
        << "Text_1 Text_2" << "Locked" << QStringList{"False", "True"} << "" << "choose 1" << "" << "true"
        << QColor();
}

void tst_multiproperty::commitOnSelection() {
    QFETCH(QString, keys);
    QFETCH(QString, row);
    QFETCH(QStringList, before);
    QFETCH(QString, shown);
    QFETCH(QString, how);
    QFETCH(QString, input);
    QFETCH(QString, after);
    QFETCH(QColor, start);
    // Split without SkipEmptyParts; the keys in the data rows hold single blanks only.
    const QStringList chosen = keys.split(QLatin1Char(' '));
    QList<CtrlRef> models;
    for (int i = 0; i < chosen.size(); ++i) {
        models << Model(chosen[i]);
        QVERIFY(models.last());
        // An empty entry in before leaves that control's value as it is.
        if (i < before.size() && !before[i].isEmpty())
            QVERIFY(clsPropertyEditing::LetPropertyByName(models.last().get(), row, before[i]));
    }
    // The values before the commit, which one undo must bring back on each control.
    QStringList was;
    for (const CtrlRef& m : models) was << Read(m.get(), row);
    // The setup edits above are cleared from the history and the flag, so the commit is the only
    // step and undo can reach an unmodified state.
    m_w->History().Clear();
    g_bModified = false;

    Choose(keys);
    QCOMPARE(Shown(row), shown);
    const QString shownBefore = Shown(row);
    // The history count after choosing; the commit must add exactly one step to it.
    const int steps = m_w->History().Count();

    QColor started;
    if (how == QLatin1String("type")) {
        // The first key opens the editor in place, and Return commits it. The check requires an
        // editor to still be open before Return.
        ClickValue(row);
        TypeKeys(input);
        QVERIFY(Grid().CurrentEditControl());
        PressKey(Qt::Key_Return);
    } else if (how.startsWith(QLatin1String("choose"))) {
        // Two clicks on the value cell; after them the editor must be a QComboBox with its list
        // popped up.
        ClickValue(row);
        ClickValue(row);
        auto* cmb = qobject_cast<QComboBox*>(Grid().CurrentEditControl());
        QVERIFY(cmb);
        // With differing values the combo must start with no entry (-1). When the values agree,
        // the comparison always passes.
        QCOMPARE(cmb->currentIndex(), shown.isEmpty() ? -1 : cmb->currentIndex());
        // "choose 1".mid(7) is "1", since "choose " is seven characters.
        const int n = how.mid(7).toInt();
        QAbstractItemView* list = cmb->view();
        QTRY_VERIFY(list->isVisible());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(n, 0)).center());
    } else {
        SharedCommonDialog().m_lColor = 0x563412; // the colour chosen last
        // Records where the chooser starts and answers red, whatever it is asked.
        clsMessageService::Instance().SetColorAnswerer([&started](const ColorRequest& r) {
            started = r.clrInitial;
            return QColor(255, 0, 0);
        });
        // The dialog is answered unshown: its buttons are pressed, not clicked.
        clsMessageService::Instance().SetDialogAnswerer([&](QDialog& d) {
            // Any other dialog is rejected. For the colour case the refer button is pressed, which
            // reaches the colour answerer, then OK.
            auto* dlg = qobject_cast<frmVarsProperty*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            if (how == QLatin1String("colour")) {
                dlg->cmdRefer()->click();
            } else {
                dlg->txtInitValue()->selectAll();
                QTest::keyClicks(dlg->txtInitValue(), input.section(QLatin1Char(';'), 0, 0));
                dlg->chkVars()->click();
                dlg->txtVarsNo()->selectAll();
                // The section after "#+" goes to txtVarsNo, e.g. "4" for "Go;#+4".
                QTest::keyClicks(dlg->txtVarsNo(), input.section(QLatin1String("#+"), 1));
            }
            dlg->cmdOK()->click();
            return dlg->result();
        });
        ClickValue(row);
        ClickValue(row);
        // The dialog answerer captures locals by reference, so it is cleared before they go out of
        // scope.
        clsMessageService::Instance().SetDialogAnswerer({});
    }
    // The editor closes once the commit is made, which can come after an event-loop turn, hence
    // QTRY.
    QTRY_VERIFY(!Grid().CurrentEditControl());
    // start is valid only in the colour rows, where started was set by the answerer.
    if (start.isValid()) QCOMPARE(started, start);

    // Every chosen control took the value, as one step; the selection stays.
    for (const CtrlRef& m : models) QCOMPARE(Read(m.get(), row), after);
    QCOMPARE(m_w->History().Count(), steps + 1);
    QVERIFY(g_bModified);
    QCOMPARE(Canvas()->Selection().Count(), chosen.size());
    const QString shownAfter = Shown(row);
    // The grid is blank exactly when the committed value is blank; for a non-blank value all
    // controls now agree, so it is shown.
    QCOMPARE(shownAfter.isEmpty(), after.isEmpty());
    QVERIFY2(m_prompts.isEmpty(), qPrintable(m_prompts.join('|')));

    // One undo takes it back from all, the grid with them; one redo again.
    m_w->History().Undo();
    for (int i = 0; i < models.size(); ++i) QCOMPARE(Read(models[i].get(), row), was[i]);
    QCOMPARE(Canvas()->Selection().Count(), chosen.size());
    QCOMPARE(Shown(row), shownBefore);
    // False again, because the flag and history were reset before choosing; undoing the only step
    // returns to that state.
    QVERIFY(!g_bModified);
    m_w->History().Redo();
    for (const CtrlRef& m : models) QCOMPARE(Read(m.get(), row), after);
    QCOMPARE(Shown(row), shownAfter);
    QVERIFY(g_bModified);
}

// ---------------------------------------------------------------- filter

void tst_multiproperty::filterOutlastsSelection() {
    // The click on a value cell puts the focus in the grid before Ctrl+F moves it to the filter
    // box.
    Choose(QStringLiteral("Label_1"));
    ClickValue(QStringLiteral("Left"));
    PressKey(Qt::Key_F, Qt::ControlModifier);
    QTRY_COMPARE(QApplication::focusWidget(), Grid().FilterBox());
    TypeKeys(QStringLiteral("COLOR"));
    // Only the rows the filter leaves visible, by caption.
    const auto shownRows = [this] {
        QStringList out;
        for (int r = 0; r < Grid().RowCount(); ++r)
            if (Grid().RowShown(r)) out << Grid().CellText(r, 0);
        return out;
    };
    QCOMPARE(shownRows(), (QStringList{"BackColor", "ForeColor"}));
    // Another selection: the filter holds for its rows too.
    Choose(QStringLiteral("Label_2 Text_1"));
    QCOMPARE(Grid().Filter(), QStringLiteral("COLOR"));
    QCOMPARE(shownRows(), (QStringList{"BackColor", "ForeColor"}));
    // Down to the rows; a key typed there edits the row shown, for both.
    PressKey(Qt::Key_F, Qt::ControlModifier);
    PressKey(Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), GridList());
    QCOMPARE(Grid().CellText(Grid().Row(), 0), QStringLiteral("BackColor"));
    // The first key opens the editor on BackColor; the commit is applied to both chosen controls.
    TypeKeys(QStringLiteral("&HFF"));
    PressKey(Qt::Key_Return);
    QCOMPARE(Read(Model("Label_2").get(), "BackColor"), QStringLiteral("&HFF"));
    QCOMPARE(Read(Model("Text_1").get(), "BackColor"), QStringLiteral("&HFF"));
    // The swatch shows the colour both hold now.
    QCOMPARE(Grid().SwatchColour(Grid().Row()).value_or(QColor()), QColor(255, 0, 0));
    // Esc in the box: every row again.
    PressKey(Qt::Key_F, Qt::ControlModifier);
    // Escape in the box clears the filter, so the visible rows match RowCount again.
    PressKey(Qt::Key_Escape);
    QCOMPARE(shownRows().size(), Grid().RowCount());
}

// Builds the application, runs every slot in order and returns the failure count.
QTEST_MAIN(tst_multiproperty)
#include "tst_multiproperty.moc"
