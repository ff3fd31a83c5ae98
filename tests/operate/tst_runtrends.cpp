// The way to the trend window in run mode, on a running panel (real models,
// canvases and live controls; a real history file): the elements a control
// binds, its context menu "Trend" (mouse and keyboard) opening the window with
// them, the menu entry's picker (the panel's variables and the recorded ones,
// several chosen, or a number typed), design mode showing nothing, and a
// missing history reported without making one.
#include "history/IHistory.h"
#include "model/modCtrlKinds.h"
#include "operate/clsRunTrends.h"
#include "operate/modBoundElements.h"
#include "platform/modLocale.h"
#include "runtime/RunFixture.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qv;

// Each test gets a new fixture, window and clsRunTrends from init, and cleanup tears them down.
// The history file is written once in initTestCase and read by every test.
class tst_RunTrends : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void boundElementsOfControlsAndPanel();
    void contextMenuOpensTheControlsTrend_data();
    void contextMenuOpensTheControlsTrend();
    void pickerChoosesSeveral();
    void designModeShowsNothing();
    void missingHistoryIsReportedNotMade();

private:
    // Walks the live controls on the page's canvas and returns the one whose current model is the
    // given model. It returns nullptr when none matches, so callers check the result before using
    // it.
    QWidget* LiveOf(const CtrlRef& model) {
        for (QWidget* w : m_fix->CanvasOf(m_page)->GetControls())
            if (m_page->GetCurrentCtrlCls(w) == model) return w;
        return nullptr;
    }

    // Lives as long as the test object, so the history file written in initTestCase stays in place
    // for every test function.
    QTemporaryDir m_dir;
    // The "sqlite:" prefix plus the file path. It is passed both to OpenHistory when writing and
    // to SetHistoryUrl when reading.
    QString m_strHistory;
    std::unique_ptr<RunFixture> m_fix;
    std::unique_ptr<QMainWindow> m_window;
    // Built anew in every init against that test's window and fixture; the test never deletes it
    // itself.
    clsRunTrends* m_trends = nullptr;
    PageRef m_page;
    // The test data expects m_level to bind element 3, m_wave elements 5 and 3, m_note element 5,
    // and m_plain nothing.
    CtrlRef m_level, m_wave, m_note, m_plain;
    // Collects prompts from the message service; missingHistoryIsReportedNotMade counts and reads
    // them.
    std::unique_ptr<MessageCapture> m_messages;
};

void tst_RunTrends::initTestCase() {
    // English, so the menu text "&Trend" and the picker's "(recorded)" rows match the literal
    // strings compared later.
    SetUiLanguage(QStringLiteral("en"));
    m_strHistory = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("history.db"));
    HistoryRef h = OpenHistory(m_strHistory);
    std::vector<HistSample> batch;
    // Taken once, so all three elements share the same timestamps across the last ten minutes.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (qint32 e : {3, 5, 40}) // 40: recorded, bound by no control
        for (qint64 t = now - 600000; t < now; t += 1000) {
            HistSample s;
            s.lElement = e;
            s.llTimeMs = t;
            s.eKind = HistKind::Real;
            // The value is the element number plus the last digit of the whole second. For
            // example, element 5 at a time whose second count ends in 3 stores 8.
            s.dValue = double(e) + double((t / 1000) % 10);
            batch.push_back(s);
        }
    // One Write for all 1800 samples of the three elements.
    h->Write(batch);
}

void tst_RunTrends::init() {
    m_messages = std::make_unique<MessageCapture>();
    m_fix = std::make_unique<RunFixture>();
    m_page = m_fix->AddPage();
    // The tests expect this caption to bind element 3, with an empty static text before the ';'.
    m_level = m_fix->Add(m_page, KIND_LABEL, {{QStringLiteral("Caption"), QStringLiteral(";#+3")}});
    // Two properties bound: both elements, each once.
    m_wave = m_fix->Add(m_page, KIND_LABEL, {{QStringLiteral("Caption"), QStringLiteral(";#+5")},
                                             {QStringLiteral("Visible"), QStringLiteral("True;#+3")}});
    // A text box bound to element 5 through its Text property. Its inner editor is what the
    // keyboard case and ModelOfWidget work through.
    m_note = m_fix->Add(m_page, KIND_TEXT, {{QStringLiteral("Text"), QStringLiteral(";#*5")}});
    // No binding, so BoundElementsOf gives an empty list and the context menu offers no entry.
    m_plain = m_fix->Add(m_page, KIND_LABEL, {{QStringLiteral("Caption"), QStringLiteral("Plain")}});
    // Started before the canvas is moved into the window, so the live controls already exist for
    // LiveOf.
    m_fix->Start();
    m_window = std::make_unique<QMainWindow>();
    m_window->menuBar()->addMenu(QStringLiteral("&File"));
    // Built over the window, whose menu bar already holds a menu; designModeShowsNothing later
    // finds "mnuTrend" among the window's children.
    m_trends = new clsRunTrends(*m_window, *m_fix);
    // Points at the file written in initTestCase; missingHistoryIsReportedNotMade replaces it with
    // a path that does not exist.
    m_trends->SetHistoryUrl(m_strHistory);
    // The fixture's canvas becomes the window's central widget; cleanup takes it back out before
    // the window is destroyed.
    m_fix->CanvasOf(m_page)->setParent(m_window.get());
    m_window->setCentralWidget(m_fix->CanvasOf(m_page));
    m_window->resize(800, 600);
    m_window->show();
    // Popups and mapToGlobal need a shown, exposed window. The test stops here if it never
    // appears.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Every test starts in run mode; designModeShowsNothing switches it off itself.
    m_trends->SetRunMode(true);
}

void tst_RunTrends::cleanup() {
    // Taking the canvas back stops the window's destruction from deleting it along with its
    // children, so it stays with the fixture.
    m_window->takeCentralWidget();
    m_fix->CanvasOf(m_page)->setParent(nullptr);
    m_window.reset();
    // Drops the test's own references to the models before the fixture that made them is reset.
    m_level = m_wave = m_note = m_plain = nullptr;
    m_page = nullptr;
    m_fix.reset();
    m_messages.reset();
    // The answerer set in pickerChoosesSeveral captures a local list by reference. Clearing it
    // here stops a later call from touching that list.
    clsMessageService::Instance().SetDialogAnswerer({});
}

void tst_RunTrends::boundElementsOfControlsAndPanel() {
    // Formats each entry as "name=element" and joins them with spaces, e.g. "<key>.Caption=5
    // <key>.Visible=3".
    auto names = [](const QList<BoundElement>& list) {
        QStringList out;
        for (const BoundElement& b : list) out << QStringLiteral("%1=%2").arg(b.Name()).arg(b.lElement);
        return out.join(u' ');
    };
    // One entry per bound property, in the order the properties were given to Add.
    QCOMPARE(names(BoundElementsOf(*m_wave, m_wave->m_strKey)), m_wave->m_strKey + QStringLiteral(".Caption=5 ") +
                                                                   m_wave->m_strKey + QStringLiteral(".Visible=3"));
    QCOMPARE(names(BoundElementsOf(*m_plain, m_plain->m_strKey)), QString());
    // The panel: each element once, where it is bound first.
    const QList<BoundElement> panel = BoundElementsOfPanel(*m_fix);
    QCOMPARE(panel.size(), 2);
    QCOMPARE(panel[0].lElement, 3);
    QCOMPARE(panel[1].lElement, 5);
    // A part of a live control (a text box's inner editor) finds its model.
    QWidget* note = LiveOf(m_note);
    QVERIFY(note);
    // If the text box has no inner QLineEdit, the live widget itself is tested instead.
    QWidget* inner = note->findChild<QLineEdit*>();
    QCOMPARE(ModelOfWidget(*m_fix, inner ? inner : note), m_note);
    // The window is not part of any control, so no model is found and an empty CtrlRef comes back.
    QCOMPARE(ModelOfWidget(*m_fix, m_window.get()), CtrlRef());
}

void tst_RunTrends::contextMenuOpensTheControlsTrend_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("keyboard");
    // The element numbers of all series in all open trend windows, as "#n" joined by spaces. An
    // empty string means no window opened.
    QTest::addColumn<QString>("series");
    QTest::newRow("label, right-click") << "level" << false << "#3";
    QTest::newRow("label with two bindings, right-click") << "wave" << false << "#5 #3";
    QTest::newRow("text box, Shift+F10") << "note" << true << "#5";
    QTest::newRow("unbound label: no menu") << "plain" << false << "";
}

void tst_RunTrends::contextMenuOpensTheControlsTrend() {
    QFETCH(QString, control);
    QFETCH(bool, keyboard);
    QFETCH(QString, series);
    // Any name other than the first three falls through to m_plain.
    const CtrlRef model = control == u"level" ? m_level : control == u"wave" ? m_wave : control == u"note" ? m_note : m_plain;
    QWidget* live = LiveOf(model);
    QVERIFY(live);
    QString menuShown;
    // The menu is answered as an operator would: Enter on its one entry.
    QTimer::singleShot(0, this, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // "(none active)" makes the check at the end fail if the entry is not already
            // highlighted when the menu opens.
            menuShown = menu->activeAction() ? menu->activeAction()->text() : QStringLiteral("(none active)");
            QTest::keyClick(menu, Qt::Key_Return);
        }
    });
    QWidget* target = live;
    // The keyboard case aims at the focused inner editor, as Shift+F10 would.
    if (keyboard) {
        if (auto* edit = live->findChild<QLineEdit*>()) target = edit;
        target->setFocus();
    }
    QContextMenuEvent e(keyboard ? QContextMenuEvent::Keyboard : QContextMenuEvent::Mouse, QPoint(2, 2),
                        target->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(target, &e);
    QStringList shown;
    for (frmTrend* w : m_trends->Windows())
        for (const TrendSeriesSpec& s : w->Series()) shown << QStringLiteral("#%1").arg(s.lElement);
    QCOMPARE(shown.join(u' '), series);
    // The unbound label opens no window, and the timer found no popup to record.
    if (series.isEmpty()) {
        QVERIFY(menuShown.isEmpty());
        return;
    }
    QCOMPARE(menuShown, QStringLiteral("&Trend"));
    frmTrend* w = m_trends->Windows().constFirst();
    QVERIFY(w->isVisible());
    // A series is named after its control's key followed by '.', e.g. "<key>.Caption".
    QVERIFY(w->Series().constFirst().strName.startsWith(model->m_strKey + u'.'));
    // An empty message means the last ten minutes of the history have data for this element.
    QCOMPARE(w->Message(), QString()); // the recorded data is there
    QVERIFY(w->PointCount(0) > 0);
}

void tst_RunTrends::pickerChoosesSeveral() {
    QStringList rows;
    // Replaces the dialog's modal run: it shows the dialog, records its rows, works it by keyboard
    // and returns the dialog's result.
    clsMessageService::Instance().SetDialogAnswerer([&](QDialog& d) {
        d.show(); // as exec would: the default button answers Enter
        auto* list = d.findChild<QListWidget*>(QStringLiteral("TrendVariables"));
        // Expected rows: the panel's bound elements 3 and 5, then element 40, which is recorded
        // but bound by no control.
        for (int r = 0; r < list->count(); ++r) rows << list->item(r)->text();
        // The keyboard: Space chooses the current row, Down moves on.
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Space);          // the first row
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);          // the third
        // Typing 77, an element with no history, into the number box and pressing Return accepts
        // the dialog through its default button.
        auto* number = d.findChild<QSpinBox*>(QStringLiteral("TrendElement"));
        number->setFocus();
        number->selectAll();
        QTest::keyClicks(number, QStringLiteral("77"));
        QTest::keyClick(number, Qt::Key_Return);
        return d.result();
    });
    // Triggering the action opens the picker through the message service, so the answerer above
    // handles it.
    m_trends->TrendAction()->trigger();
    QCOMPARE(rows.size(), 3);
    QVERIFY2(rows[0].endsWith(QStringLiteral(".Caption (#3)  (recorded)")), qPrintable(rows[0]));
    QVERIFY2(rows[1].endsWith(QStringLiteral(".Caption (#5)  (recorded)")), qPrintable(rows[1]));
    QCOMPARE(rows[2], QStringLiteral("#40  (recorded)"));
    QCOMPARE(m_trends->Windows().size(), 1);
    QStringList shown;
    for (const TrendSeriesSpec& s : m_trends->Windows().constFirst()->Series()) shown << QString::number(s.lElement);
    // The chosen rows in list order (3, then 40 from the third row) come first, then the typed 77.
    QCOMPARE(shown.join(u' '), QStringLiteral("3 40 77"));
}

void tst_RunTrends::designModeShowsNothing() {
    QMenu* menu = m_window->findChild<QMenu*>(QStringLiteral("mnuTrend"));
    // In run mode the Trend menu is shown, and a window opens for element 3.
    QVERIFY(menu && menu->menuAction()->isVisible());
    QVERIFY(m_trends->OpenTrend({TrendSeriesSpec{3, QString(), QString()}}));
    m_trends->SetRunMode(false);
    QVERIFY(!menu->menuAction()->isVisible());
    // Polls for up to five seconds, since the windows may leave the list only after pending events
    // run.
    QTRY_VERIFY_WITH_TIMEOUT(m_trends->Windows().isEmpty(), 5000);
    // In run mode, the same right-click on the level label would offer the Trend entry; in design
    // mode no window appears.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), LiveOf(m_level)->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(LiveOf(m_level), &e);
    QVERIFY(m_trends->Windows().isEmpty());
    QVERIFY(!m_trends->PickAndOpen());
}

void tst_RunTrends::missingHistoryIsReportedNotMade() {
    // The "none" folder does not exist in the temporary directory.
    const QString path = m_dir.filePath(QStringLiteral("none/history.db"));
    m_trends->SetHistoryUrl(QStringLiteral("sqlite:") + path);
    // Opening fails and produces exactly one prompt, which names the path.
    QVERIFY(!m_trends->OpenTrend({TrendSeriesSpec{3, QString(), QString()}}));
    QCOMPARE(m_messages->prompts.size(), 1);
    QVERIFY2(m_messages->prompts[0].contains(path) && m_messages->prompts[0].contains(QStringLiteral("quorvel-historian")),
             qPrintable(m_messages->prompts[0]));
    // The failed open has not created the file.
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(tst_RunTrends)
#include "tst_runtrends.moc"
