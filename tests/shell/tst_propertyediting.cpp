// Property editing in the real main window with real models: what the grid shows
// for a control and for the page, how a choice or a typed value reaches the model
// (list texts become numbers), what validation refuses and what it leaves alone,
// the modified flag, the locked page, the follow-ups of the slider, the binding
// dialog and the choosers, and a value the live control refuses while written.
//
// Each test has its own configuration and data folders and a memory variable
// store; every message box and dialog is answered through the message service.
#include "canvas/uctlPage.h"
#include "support/TestHome.h"
#include "model/clsCtrlBase.h"
#include "model/clsCtrlSlider.h"
#include "model/clsPage.h"
#include "model/modModels.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include "properties/frmVarsProperty.h"
#include "properties/uctlPropertyGrid.h"
#include "design/clsPropertyEditing.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QIntValidator>
#include <QListView>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

namespace {
// Kind numbers as CreateModelOfKind and AddControl take them. Only the kinds the tests pick by
// name are listed here; everyKindShowsItsCatalogue walks the kinds 0 through 16 by plain number
// instead.
enum Kind { LABEL = 0, TEXT = 1, SHAPE = 6, SLIDER = 10, GRID = 15, CHART = 16 };

// A failed read returns the text "<unreadable>" rather than an empty QVariant. That way a lost
// property cannot pass a comparison that expects an empty value, such as the empty Usage in
// pageProperties.
QVariant Read(clsObject* obj, const QString& name) {
    QVariant v;
    if (!GetPropertyByName(obj, name, v)) return QStringLiteral("<unreadable>");
    return v;
}
} // namespace

// Each test slot gets a fresh main window from init, torn down again in cleanup. Every message box
// prompt and every font request raised during the slot is recorded here, so a test can require
// that nothing was asked.
class tst_propertyediting : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Built and loaded in init, unloaded and destroyed in cleanup. The helpers below dereference
    // it without checking, so they only work between those two.
    std::unique_ptr<frmFormDsgn> m_w;
    // Prompts of every message box, in the order they came. Tests compare the whole list, so one
    // unexpected message fails them; init clears it.
    QStringList m_prompts;
    // Count of font requests and the initial font of the last one, filled by the font answerer
    // from initTestCase.
    int m_lFontAsked = 0;
    QFont m_fntAsked;

    // The grid is reached through the window each time rather than kept, so it always belongs to
    // the window of the current slot.
    uctlPropertyGrid& Grid() { return *m_w->PropertyGrid(); }
    PageRef Page() { return m_w->ShownPage(); }

    // A control of a kind on the page shown, current, its properties in the grid.
    CtrlRef Add(qint32 kind) {
        // The model is created first, then placed on the shown canvas. RefreshProperties is needed
        // so the grid shows the new current control's rows; without it Captions and Shown would
        // still read the earlier ones.
        CtrlRef model = CreateModelOfKind(kind);
        Page()->AddControl(model, kind, m_w->ShownCanvas());
        m_w->RefreshProperties();
        return model;
    }
    // Column 0 in grid order. The order matters because rowsInInterfaceOrder compares the exact
    // list.
    QStringList Captions() {
        QStringList out;
        for (int r = 0; r < Grid().RowCount(); ++r) out << Grid().CellText(r, 0);
        return out;
    }
    // Caption match is exact and case-sensitive, and the first match wins. "<no row>" makes a
    // missing row unequal to any expected value, including an empty one.
    QString Shown(const QString& name) {
        for (int r = 0; r < Grid().RowCount(); ++r)
            if (Grid().CellText(r, 0) == name) return Grid().CellText(r, 1);
        return QStringLiteral("<no row>");
    }
    // Types a value into a text row and presses Enter.
    void TypeInto(const QString& name, const QString& text) {
        // The row's editor is opened directly rather than by click. QVERIFY2 names the row whose
        // editor was not a line edit. After Enter the editor must be closed, which shows the value
        // was committed.
        Grid().SelectItem(name);
        Grid().EditControlShow(0);
        auto* edit = qobject_cast<QLineEdit*>(Grid().CurrentEditControl());
        QVERIFY2(edit, qPrintable(name));
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(!Grid().CurrentEditControl());
    }
    // The grid's list, where keys go while no editor is open.
    QTableView* GridList() { return Grid().findChild<QTableView*>(); }
    // Real key presses, each to the widget that has the focus then, as the
    // keyboard would deliver them.
    void TypeKeys(const QString& keys) {
        // Focus is looked up again for every character, so once the first key opens an editor, the
        // remaining keys go into it. When focus is absent or in another window, keys go to the
        // grid list. Only Latin-1 characters can be typed this way.
        for (QChar c : keys) {
            QWidget* to = QApplication::focusWidget();
            if (!to || to->window() != m_w.get()) to = GridList();
            QTest::keyClick(to, c.toLatin1());
        }
    }
    // Same focus rule as TypeKeys, for a single named key such as Return.
    void PressKey(Qt::Key key) {
        QWidget* to = QApplication::focusWidget();
        QTest::keyClick(to && to->window() == m_w.get() ? to : GridList(), key);
    }
    // A mouse click on a row's value cell.
    void ClickValue(const QString& name) {
        // visualRect gives viewport coordinates, so the click goes to the viewport. Column 1 is
        // the value cell of row r.
        QTableView* list = GridList();
        for (int r = 0; r < Grid().RowCount(); ++r) {
            if (Grid().CellText(r, 0) != name) continue;
            const QRect cell = list->visualRect(list->model()->index(r, 1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no row ") + name));
    }
    // Chooses entry `index` of a list row.
    void Choose(const QString& name, int index) {
        // The popup is hidden so no open list is left behind. setCurrentIndex alone does not emit
        // activated, which only user interaction does, so the signal is emitted here as a real
        // choice would.
        Grid().SelectItem(name);
        Grid().EditControlShow(0);
        auto* cmb = qobject_cast<QComboBox*>(Grid().CurrentEditControl());
        QVERIFY2(cmb, qPrintable(name));
        cmb->hidePopup();
        cmb->setCurrentIndex(index);
        emit cmb->activated(index);
        QVERIFY(!Grid().CurrentEditControl());
    }
    // Opens a dialog row; fnWork works the binding dialog and ends it.
    void EditInDialog(const QString& name, std::function<void(frmVarsProperty&)> fnWork) {
        // The answerer is installed before the row is opened, so the dialog the row shows is
        // handed to fnWork instead of waiting for input. Any other dialog is rejected. The
        // returned result is whatever the button clicked by fnWork set.
        clsMessageService::Instance().SetDialogAnswerer([fnWork](QDialog& d) {
            auto* dlg = qobject_cast<frmVarsProperty*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            fnWork(*dlg);
            return dlg->result();
        });
        Grid().SelectItem(name);
        Grid().EditControlShow(0);
        // Removed again at once, so later rows and tests do not reach this fnWork, which may hold
        // references to a finished test's locals.
        clsMessageService::Instance().SetDialogAnswerer({});
        QVERIFY(!Grid().CurrentEditControl());
    }

private slots:
    // The variable store is named in the environment before any window exists. Every message is
    // answered OK and recorded. Every font request gets DejaVu Sans 12 bold, with the count and
    // the starting font kept.
    void initTestCase() {
        qputenv("QUORVEL_VARS", "memory:propertyediting");
        auto& s = clsMessageService::Instance();
        s.SetMessageAnswerer([this](const MessageRequest& r) {
            m_prompts << r.strPrompt;
            return int(MsgBox::OK);
        });
        s.SetFontAnswerer([this](const FontRequest& r) -> std::optional<QFont> {
            ++m_lFontAsked;
            m_fntAsked = r.fntInitial;
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPointSize(12);
            f.setBold(true);
            return f;
        });
    }
    // The colour answerer is reset here too, because single tests install their own.
    void cleanupTestCase() {
        auto& s = clsMessageService::Instance();
        s.SetMessageAnswerer({});
        s.SetFontAnswerer({});
        s.SetColorAnswerer({});
    }
    // A fresh test home per slot, with its configuration and data folders; the previous one is
    // released when m_dir is replaced. The window must be exposed before keys and clicks reach it.
    // g_bModified is cleared after Load, so whatever loading did is not counted.
    void init() {
        m_dir = qvtest::NewTestHome();
        m_w = std::make_unique<frmFormDsgn>();
        m_w->Load();
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        g_bModified = false;
        m_prompts.clear();
        m_lFontAsked = 0;
    }
    // Unload runs while the window still exists. g_bModified is cleared so the next slot starts
    // unmodified even before its init.
    void cleanup() {
        m_w->Unload();
        m_w.reset();
        g_bModified = false;
    }

    void rowsInInterfaceOrder() {
        const CtrlRef label = Add(LABEL);
        QCOMPARE(Captions(), (QStringList{"Name", "Usage", "Caption", "Alignment", "Appearance", "BorderStyle", "Font",
                                          "BackColor", "ForeColor", "Enabled", "Visible", "Height", "Width", "Top",
                                          "Left"}));
        // The Name row shows the model's key, not a separate display name.
        QCOMPARE(Shown(QStringLiteral("Name")), label->m_strKey);
        QCOMPARE(Shown(QStringLiteral("Alignment")), QStringLiteral("0 - Left Justify"));
        QCOMPARE(Grid().FindItem(QStringLiteral("Name"))->TypeID(), 1);
        QCOMPARE(Grid().FindItem(QStringLiteral("Font"))->Tag(), QVariant(4));
        // The page's own rows come back when its tab is clicked.
        QTabBar* tabs = m_w->TabStrip();
        // Clicking the current tab, not another one, moves from the control's rows to the page's
        // own three rows.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tabs->currentIndex()).center());
        QCOMPARE(Captions(), (QStringList{"Name", "BackColor", "Locked"}));
        // After the tab click no control is current.
        QVERIFY(!m_w->ShownCanvas()->GetCurrentControl());
        // Nothing current: an empty grid.
        m_w->RefreshProperties();
        QCOMPARE(Grid().RowCount(), 0);
        // No page at all: empty either way.
        m_w->DeleteAllPages();
        m_w->RefreshPageProperties();
        QCOMPARE(Grid().RowCount(), 0);
    }

    // Every catalogued property of every kind is in its grid, none besides.
    void everyKindShowsItsCatalogue_data() {
        QTest::addColumn<int>("kind");
        // Rows are named by the model class of each kind, so a failure names the class, not a bare
        // number.
        for (int k = 0; k <= 16; ++k) QTest::newRow(qPrintable(ModelClassNameOfKind(k))) << k;
    }
    void everyKindShowsItsCatalogue() {
        QFETCH(int, kind);
        const CtrlRef model = Add(kind);
        QVERIFY(model);
        // Catalogue captions carry the lowercased class name and a dot in front of the property.
        // Both sides are lowercased because the grid spells captions as the interface does. For
        // example, a class Foo gives the prefix foo., and Foo.Height becomes height.
        const QString prefix = model->ClassName().toLower() + QLatin1Char('.');
        QStringList catalogued;
        for (const PropertyItemRef& row : m_w->PropertyEditing().PropertiesInfo())
            if (row->Caption().toLower().startsWith(prefix)) catalogued << row->Caption().mid(prefix.size()).toLower();
        QStringList shown;
        for (const QString& c : Captions()) shown << c.toLower();
        // Both lists are sorted, so only membership is checked here; the order is checked by
        // rowsInInterfaceOrder.
        catalogued.sort();
        shown.sort();
        QCOMPARE(shown, catalogued);
        // Adding any kind must raise no message.
        QVERIFY(m_prompts.isEmpty());
    }

    void listChoices_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("shown");
        // The choice is a list index, and the shown text begins with that same number. For
        // example, index 1 shows "1 - Right Justify" and stores 1.
        QTest::newRow("label Right Justify") << int(LABEL) << "Alignment" << 1 << "1 - Right Justify";
        QTest::newRow("grid MergeCells") << int(GRID) << "MergeCells" << 2 << "2 - flexMergeRestrictRows";
        QTest::newRow("chart chartType") << int(CHART) << "chartType" << 3 << "3 - VtChChartType2dLine";
        QTest::newRow("shape Circle") << int(SHAPE) << "Shape" << 3 << "3 - Circle";
    }
    void listChoices() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(int, choice);
        QFETCH(QString, shown);
        const CtrlRef model = Add(kind);
        QVERIFY(Captions().contains(name)); // as the interface spells it
        Choose(name, choice);
        // The model holds the number, not the list text, so it is read through CLng.
        QCOMPARE(CLng(Read(model.get(), name)), choice);
        QCOMPARE(Shown(name), shown);
        QVERIFY(g_bModified);
        QVERIFY(m_prompts.isEmpty());
    }

    // stored is compared as text, so QVariant(450) matches a model value of "450". For a refused
    // row it is the value the control had before: 300 for the label height, 1 for the border width
    // and tick frequency.
    void typedValues_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");   // what the model holds afterwards
        QTest::addColumn<QString>("message");   // empty: none
        QTest::newRow("height") << int(LABEL) << "Height" << "450" << QVariant(450) << "";
        // A typed fraction is stored rounded: 29.5 becomes 30.
        QTest::newRow("height 29.5 rounds to 30") << int(LABEL) << "Height" << "29.5" << QVariant(30) << "";
        QTest::newRow("height too small") << int(LABEL) << "Height" << "10" << QVariant(300) << "Invalid Value.";
        QTest::newRow("usage text") << int(LABEL) << "Usage" << "Motor 1" << QVariant("Motor 1") << "";
        QTest::newRow("shape border width 11") << int(SHAPE) << "BorderWidth" << "11" << QVariant(1)
                                              << "BorderWidth is Numeric expression from 1 through 10.";
        QTest::newRow("shape border width 4") << int(SHAPE) << "BorderWidth" << "4" << QVariant(4) << "";
        QTest::newRow("slider tick frequency") << int(SLIDER) << "TickFrequency" << "-1" << QVariant(1)
                                              << "Invalid Value.";
    }
    void typedValues() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, message);
        const CtrlRef model = Add(kind);
        const QString before = Shown(name);
        TypeInto(name, typed);
        // A refused value leaves the model untouched, exactly one prompt is raised, and the
        // modified flag stays clear. An accepted one raises no prompt and sets the flag.
        QCOMPARE(Read(model.get(), name).toString(), stored.toString());
        QCOMPARE(m_prompts, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(g_bModified, message.isEmpty());
        if (!message.isEmpty()) QCOMPARE(Shown(name), before);
        else QCOMPARE(Shown(name), stored.toString());
    }

    void pageProperties() {
        const CtrlRef label = Add(LABEL);
        // The control's handles are hidden on the shown page, and the page's rows are filled, so
        // Name below is the page's name.
        m_w->ShowHandles(false, Page()->m_uctlPageIndex);
        m_w->RefreshPageProperties();
        TypeInto(QStringLiteral("Name"), QStringLiteral("Main"));
        QCOMPARE(Page()->Name(), QStringLiteral("Main"));
        // Renaming the page also renames its tab.
        QCOMPARE(m_w->TabStrip()->tabText(m_w->TabStrip()->currentIndex()), QStringLiteral("Main"));
        // Page properties change the page but leave g_bModified alone, unlike control properties.
        QVERIFY(!g_bModified); // a page's own properties do not mark the panel
        Choose(QStringLiteral("Locked"), 1);
        QVERIFY(Page()->Locked());
        QVERIFY(m_w->PageLocked());
        QVERIFY(!g_bModified);
        // Locking the page disables the delete-control button at once.
        QVERIFY(!m_w->EditButton(QStringLiteral("delctrl"))->isEnabled());
        // The locked page's own rows stay editable...
        Choose(QStringLiteral("Locked"), 0);
        QVERIFY(!Page()->Locked());
        Choose(QStringLiteral("Locked"), 1);
        // ...its controls' do not.
        Add(LABEL); // a control of the locked page current again
        QVERIFY(m_w->ShownCanvas()->GetCurrentControl());
        Grid().SelectItem(QStringLiteral("Usage"));
        Grid().EditControlShow(0);
        // On a locked page a control's row opens no editor. The first label's Usage is still
        // empty, so nothing was written through it.
        QVERIFY(!Grid().CurrentEditControl());
        QCOMPARE(Read(label.get(), QStringLiteral("Usage")).toString(), QString());
    }

    void pageBackColorRefusals() {
        m_w->RefreshPageProperties();
        // An empty init value is refused with "Invalid Value.", and the page keeps &H8000000F, its
        // colour after Load.
        EditInDialog(QStringLiteral("BackColor"), [](frmVarsProperty& d) {
            d.txtInitValue()->clear();
            d.cmdOK()->click();
        });
        QCOMPARE(m_prompts, QStringList{"Invalid Value."});
        QCOMPARE(Page()->BackColor(), QStringLiteral("&H8000000F"));
        QCOMPARE(Shown(QStringLiteral("BackColor")), QStringLiteral("&H8000000F"));
    }

    void sliderSelection_data() {
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("selectRange");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<QString>("valueAfter");
        // Trace for the first row: Max 10 and SelLength 5. Moving SelStart to 8 would end the
        // range at 13, so SelLength is cut to 10 − 8 = 2. SelStart 3 ends at 8, which fits, so the
        // length stays 5.
        QTest::newRow("SelStart 8 leaves SelLength 2") << "10" << "0" << true << "SelStart" << "8" << 8 << 2 << "0";
        QTest::newRow("fits: nothing changes") << "10" << "0" << true << "SelStart" << "3" << 3 << 5 << "0";
        // A bound Max counts by the part before ";#", so "10;#+3" limits like 10.
        QTest::newRow("bound Max: read by its value part") << "10;#+3" << "0" << true << "SelStart" << "8" << 8 << 2
                                                            << "0";
        // Without a select range, Value follows SelStart and SelLength stays 0. A binding suffix
        // on Value is kept: "2;#*4" becomes "6;#*4".
        QTest::newRow("no range: value follows") << "10" << "2" << false << "SelStart" << "6" << 6 << 0 << "6";
        QTest::newRow("no range: bound value stays bound") << "10" << "2;#*4" << false << "SelStart" << "6" << 6 << 0
                                                            << "6;#*4";
    }
    void sliderSelection() {
        QFETCH(QString, max);
        QFETCH(QString, value);
        QFETCH(bool, selectRange);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        QFETCH(QString, valueAfter);
        const CtrlRef model = Add(SLIDER);
        auto* slider = dynamic_cast<clsCtrlSlider*>(model.get());
        slider->SetMax(max);
        slider->SetValue(value);
        slider->SetSelectRange(selectRange);
        // SelLength 5 is set only with a range on, so the no-range rows start at length 0.
        if (selectRange) slider->SetSelLength(5);
        m_w->RefreshProperties();
        TypeInto(name, typed);
        QCOMPARE(slider->SelStart(), selStart);
        QCOMPARE(slider->SelLength(), selLength);
        QCOMPARE(slider->Value(), valueAfter);
        QVERIFY(m_prompts.isEmpty());
        // The grid was filled again and shows the same row.
        QCOMPARE(Shown(QStringLiteral("SelLength")), QString::number(selLength));
        QCOMPARE(Grid().SelectedItem()->Caption(), name);
    }

    void sliderSelectRangeOff() {
        const CtrlRef model = Add(SLIDER);
        auto* slider = dynamic_cast<clsCtrlSlider*>(model.get());
        // Range 2 to 5 with a bound value whose value part is 7.
        slider->SetSelectRange(true);
        slider->SetSelStart(2);
        slider->SetSelLength(3);
        slider->SetValue(QStringLiteral("7;#+1"));
        m_w->RefreshProperties();
        // Turning the range off clears SelLength and moves SelStart to the value part, 7, not to
        // the whole "7;#+1".
        Choose(QStringLiteral("SelectRange"), 0);
        QCOMPARE(slider->SelLength(), 0);
        QCOMPARE(slider->SelStart(), 7);
    }

    void bindingDialog_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("modified");
        // The dialog fields below combine into the stored value: init value Run, variable type 2
        // and number 7 give "Run;#*7".
        QTest::newRow("confirmed") << true << "Run;#*7" << true;
        QTest::newRow("cancelled") << false << "Label1" << false;
    }
    void bindingDialog() {
        QFETCH(bool, ok);
        QFETCH(QString, caption);
        QFETCH(bool, modified);
        const CtrlRef label = Add(LABEL);
        const QString before = Read(label.get(), QStringLiteral("Caption")).toString();
        QString entry;
        EditInDialog(QStringLiteral("Caption"), [&](frmVarsProperty& d) {
            // The dialog opens on the caption as it stands.
            entry = d.Property();
            d.txtInitValue()->setText(QStringLiteral("Run"));
            d.chkVars()->click();
            d.optVarsType(2)->click();
            d.txtVarsNo()->setText(QStringLiteral("7"));
            (ok ? d.cmdOK() : d.cmdCancel())->click();
        });
        // Checked against the caption read before the dialog opened.
        QCOMPARE(entry, before);
        QCOMPARE(Read(label.get(), QStringLiteral("Caption")).toString(), ok ? caption : before);
        QCOMPARE(Shown(QStringLiteral("Caption")), ok ? caption : before);
        // Cancelling leaves both model and flag untouched.
        QCOMPARE(g_bModified, modified);
        // The live control shows the value part only.
        if (ok) QCOMPARE(label->Live()->GetProp(QStringLiteral("Caption")).toString(), QStringLiteral("Run"));
    }

    // Keys typed on a row the host edits in a dialog (text, colours, pictures): the
    // first key starts the new value in place and no key is lost; the binding part
    // stays. Then a click on Left and typed digits: the editor that opens on the
    // first digit stays open for the others.
    void typingOnDialogRows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // "binding marks are not typed": of "B;#*C", the characters ;, # and * do not reach the
        // value, which becomes "BC". A start of "Old;#+3" keeps its ";#+3" after the typed "New".
        QTest::newRow("caption") << "Caption" << "Tank level" << "Hello" << "Hello";
        QTest::newRow("caption keeps its binding") << "Caption" << "Old;#+3" << "New" << "New;#+3";
        QTest::newRow("binding marks are not typed") << "Caption" << "A" << "B;#*C" << "BC";
        QTest::newRow("back colour") << "BackColor" << "&H8000000F" << "&HFF" << "&HFF";
    }
    void typingOnDialogRows() {
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Key events follow the focus widget, which needs the window to be active.
        m_w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_w.get()));
        const CtrlRef label = Add(LABEL);
        LetPropertyByName(label.get(), name, start);
        m_w->RefreshProperties();
        int dialogs = 0;
        // Any dialog is counted and rejected. The test requires zero, so typing on these rows must
        // edit in place rather than open the host's dialog.
        clsMessageService::Instance().SetDialogAnswerer([&dialogs](QDialog&) {
            ++dialogs;
            return int(QDialog::Rejected);
        });
        Grid().SelectItem(name);
        // With the focus on the list and no editor open, the first key has to start the edit
        // itself.
        GridList()->setFocus(Qt::OtherFocusReason);
        TypeKeys(typed);
        PressKey(Qt::Key_Return);
        QVERIFY(!Grid().CurrentEditControl());
        QCOMPARE(Read(label.get(), name).toString(), stored);
        QCOMPARE(Shown(name), stored);
        QVERIFY(g_bModified);

        ClickValue(QStringLiteral("Left"));
        TypeKeys(QStringLiteral("2400"));
        // After four digits the editor opened by the first one is still open, so no digit went to
        // the list instead.
        QVERIFY(Grid().CurrentEditControl());
        PressKey(Qt::Key_Return);
        clsMessageService::Instance().SetDialogAnswerer({});
        QCOMPARE(Read(label.get(), QStringLiteral("Left")).toString(), QStringLiteral("2400"));
        QCOMPARE(dialogs, 0);
        QVERIFY(m_prompts.isEmpty());
    }

    void colourThroughDialog() {
        const CtrlRef label = Add(LABEL);
        // The colour chooser answers red; cmdRefer opens it from inside the binding dialog.
        clsMessageService::Instance().SetColorAnswerer([](const ColorRequest&) { return QColor(255, 0, 0); });
        EditInDialog(QStringLiteral("BackColor"), [](frmVarsProperty& d) {
            d.cmdRefer()->click();
            d.cmdOK()->click();
        });
        clsMessageService::Instance().SetColorAnswerer({});
        // Red from the chooser is stored as "&HFF".
        QCOMPARE(Read(label.get(), QStringLiteral("BackColor")).toString(), QStringLiteral("&HFF"));
        QVERIFY(g_bModified);
    }

    void refusedWhileWritten() {
        // Not empty, so validation passes; no colour, so the live control refuses it.
        const CtrlRef label = Add(LABEL);
        const QString before = Read(label.get(), QStringLiteral("BackColor")).toString();
        EditInDialog(QStringLiteral("BackColor"), [](frmVarsProperty& d) {
            d.txtInitValue()->setText(QStringLiteral("pink"));
            d.cmdOK()->click();
        });
        // The value returns to what it was and the flag stays clear, so a refused write leaves no
        // half change behind.
        QCOMPARE(Read(label.get(), QStringLiteral("BackColor")).toString(), before);
        QCOMPARE(Shown(QStringLiteral("BackColor")), before);
        QVERIFY(!g_bModified);
    }

    void fontChooser_data() {
        QTest::addColumn<QString>("current"); // the row's font text before
        QTest::addColumn<int>("asked");
        QTest::addColumn<QString>("family");  // what the chooser started from
        // asked counts font requests; family is the family the chooser started from. A six-part
        // font text opens the chooser with its own family, and an empty text starts from Arial. A
        // five-part text opens nothing and leaves the stored font as it was.
        QTest::newRow("six parts") << "DejaVu Serif,14,False,True,False,False" << 1 << "DejaVu Serif";
        QTest::newRow("empty: the default") << "" << 1 << "Arial";
        QTest::newRow("five parts: nothing opens") << "Arial,9,False,False,False" << 0 << "";
    }
    void fontChooser() {
        QFETCH(QString, current);
        QFETCH(int, asked);
        QFETCH(QString, family);
        const CtrlRef label = Add(LABEL);
        const QString before = Read(label.get(), QStringLiteral("Font")).toString();
        Grid().SelectItem(QStringLiteral("Font"));
        // The row value is set, not the model's, so the chooser starts from the row text under
        // test.
        Grid().SelectedItem()->SetValue(current);
        Grid().EditControlShow(0);
        QVERIFY(!Grid().CurrentEditControl());
        QCOMPARE(m_lFontAsked, asked);
        if (asked) {
            QCOMPARE(m_fntAsked.family(), family);
            // The answerer's DejaVu Sans 12 bold is stored as six parts, with bold as the third.
            QCOMPARE(Read(label.get(), QStringLiteral("Font")).toString(),
                     QStringLiteral("DejaVu Sans,12,True,False,False,False"));
            QVERIFY(g_bModified);
        } else {
            QCOMPARE(Read(label.get(), QStringLiteral("Font")).toString(), before);
            QVERIFY(!g_bModified);
        }
    }

    // The font dialog itself, worked with the mouse and keys. A family the
    // machine lacks is shown as a stand-in; changing only the size keeps the
    // stored family, picking another family takes that one.
    void fontDialogKeepsTheFamily_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("pick"); // a family clicked in the dialog's list, or none
        QTest::addColumn<QString>("saved");
        QTest::newRow("missing family, size changed")
            << "Quorvel Absent Sans,9,False,False,False,False" << ""
            << "Quorvel Absent Sans,14,False,False,False,False";
        QTest::newRow("missing family, another picked")
            << "Quorvel Absent Sans,9,False,True,False,False" << "DejaVu Serif"
            << "DejaVu Serif,14,False,True,False,False";
        QTest::newRow("installed family, size changed")
            << "DejaVu Sans,9,True,False,False,False" << "" << "DejaVu Sans,14,True,False,False,False";
    }
    void fontDialogKeepsTheFamily() {
        QFETCH(QString, stored);
        QFETCH(QString, pick);
        QFETCH(QString, saved);
        auto& s = clsMessageService::Instance();
        // Without a font answerer the real QFontDialog is built and passed to the dialog answerer
        // below. The scope guard puts a counting font answerer back even when a check fails part
        // way.
        s.SetFontAnswerer({});
        auto restore = qScopeGuard([this, &s] {
            s.SetDialogAnswerer({});
            s.SetFontAnswerer([this](const FontRequest&) -> std::optional<QFont> {
                ++m_lFontAsked;
                QFont f(QStringLiteral("DejaVu Sans"));
                f.setPointSize(12);
                f.setBold(true);
                return f;
            });
        });
        const CtrlRef label = Add(LABEL);
        LetPropertyByName(label.get(), QStringLiteral("Font"), stored);
        m_w->RefreshProperties();
        int shown = 0;
        s.SetDialogAnswerer([&](QDialog& d) {
            ++shown;
            auto* dlg = qobject_cast<QFontDialog*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            // Shown, so the lists are laid out and visualRect gives real positions to click.
            dlg->show();
            if (!pick.isEmpty()) {
                // Every list view is searched, and the family is clicked in whichever list holds
                // that exact text.
                for (QListView* list : dlg->findChildren<QListView*>()) {
                    const QModelIndexList hit = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, pick,
                                                                     1, Qt::MatchExactly);
                    if (hit.isEmpty()) continue;
                    list->scrollTo(hit.first());
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hit.first()).center());
                }
            }
            // The size field is the one line that takes whole numbers only.
            QLineEdit* size = nullptr;
            for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
                if (qobject_cast<const QIntValidator*>(e->validator())) size = e;
            if (!size) return int(QDialog::Rejected);
            // Ctrl+A selects the old size, so "14" replaces it instead of being added to it.
            // Return then accepts the dialog.
            QTest::keyClick(size, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(size, QStringLiteral("14"));
            QTest::keyClick(size, Qt::Key_Return);
            return dlg->result();
        });
        QTableView* list = GridList();
        qint32 row = -1;
        for (int r = 0; r < Grid().RowCount(); ++r)
            if (Grid().CellText(r, 0) == QLatin1String("Font")) row = r;
        QVERIFY(row >= 0);
        // A double-click on the value cell opens the dialog, as a user would.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualRect(list->model()->index(row, 1)).center());
        // Exactly one dialog opened.
        QCOMPARE(shown, 1);
        QCOMPARE(Read(label.get(), QStringLiteral("Font")).toString(), saved);
        QCOMPARE(Shown(QStringLiteral("Font")), saved);
    }

    void appearanceRefills() {
        const CtrlRef label = Add(LABEL);
        // Choice 0 shows "0 - Flat". The refill after the change keeps Appearance selected, and
        // its item value comes back from the model.
        Choose(QStringLiteral("Appearance"), 0);
        QCOMPARE(CLng(Read(label.get(), QStringLiteral("Appearance"))), 0);
        QCOMPARE(Grid().SelectedItem()->Caption(), QStringLiteral("Appearance"));
        QCOMPARE(Shown(QStringLiteral("Appearance")), QStringLiteral("0 - Flat"));
        QCOMPARE(Grid().FindItem(QStringLiteral("Appearance"))->Value(), QVariant(0)); // filled from the model again
    }

    // An edit belongs to the control it was opened for, even when the selection
    // moved on before it was committed.
    void editStaysWithItsControl() {
        // The Usage editor is left open on the first label without Enter.
        const CtrlRef first = Add(LABEL);
        Grid().SelectItem(QStringLiteral("Usage"));
        Grid().EditControlShow(0);
        qobject_cast<QLineEdit*>(Grid().CurrentEditControl())->setText(QStringLiteral("first"));
        // Adding the second control refills the grid. The open text must land on the first
        // control, and none of it on the new current one.
        const CtrlRef second = Add(TEXT); // becomes current; the refill commits the open editor
        QCOMPARE(Read(first.get(), QStringLiteral("Usage")).toString(), QStringLiteral("first"));
        QCOMPARE(Read(second.get(), QStringLiteral("Usage")).toString(), QString());
        QCOMPARE(Shown(QStringLiteral("Name")), second->m_strKey);
    }
};

// QTEST_MAIN builds a full QApplication, which the shown windows, dialogs and key events need.
QTEST_MAIN(tst_propertyediting)
#include "tst_propertyediting.moc"
