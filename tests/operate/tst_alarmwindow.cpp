// The run-mode alarm banner and alarm window against a real journal (a SQLite
// file) fed by a real alarm server cycle: counts, headline, blinking, the list's
// filters and keyboard, acknowledge / shelve / unshelve as requests that the
// server applies, the history and its CSV export, both languages; the audible
// alert (through a tone that counts, as tests have no sound device; and once
// through the audio output, which must do nothing without one).
#include "alarms/clsAlarmServer.h"
#include "alarms/clsSqliteAlarmJournal.h"
#include "operate/clsAlarmListModel.h"
#include "operate/clsAlarmSound.h"
#include "operate/clsAlarmWatch.h"
#include "operate/clsRunAlarms.h"
#include "operate/frmAlarmWindow.h"
#include "operate/modAlarmLook.h"
#include "operate/wndAlarmBanner.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "runtime/modVarStore.h"
#include <QAction>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QToolButton>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QTabWidget>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QtTest>

using namespace qv;

namespace {

// Each alarm is a High alarm with limit 50. The tests set an element to 90 to raise its alarm and
// to 10 to bring it back. Priority 1 shows as Critical, 2 as High and 4 as Low.
AlarmConfig Alarm(const QString& id, qint32 element, int priority, const QString& area) {
    AlarmConfig c;
    c.strId = id;
    c.lElement = element;
    c.eKind = AlarmConditionKind::High;
    c.dLimit = 50;
    c.lPriority = priority;
    c.strArea = area;
    c.strMessageEn = id + QStringLiteral(" high");
    c.strMessageJa = id + QStringLiteral(" 高");
    return c;
}

// Counts what the alert asked of the sound device.
struct CountingTone : IAlarmTone {
    // The tone is handed to clsAlarmSound as a unique_ptr, so the test keeps its counters through
    // these pointers and can read them while the tone is owned elsewhere.
    int* starts;
    int* stops;
    bool playing = false;
    CountingTone(int* a, int* b) : starts(a), stops(b) {}
    // Counts only a change from silent to playing, so repeated Start calls while playing count
    // once; Stop does the same in reverse. The counts are therefore real starts and stops.
    void Start() override {
        if (!playing) ++*starts;
        playing = true;
    }
    void Stop() override {
        if (playing) ++*stops;
        playing = false;
    }
    bool Playing() const override { return playing; }
};

} // namespace

class tst_AlarmWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void bannerCountsAndHeadline();
    void acknowledgeSelectedWithTheKeyboard();
    void acknowledgeAllVisibleHonoursTheFilter();
    void shelveAndUnshelve();
    void historyAndCsv();
    void japaneseTexts();
    void noJournalShowsNothing();
    void soundFollowsUrgentUnacknowledgedAlarms_data();
    void soundFollowsUrgentUnacknowledgedAlarms();
    void silenceFromTheKeyboardInRunMode();
    void audioOutputWithoutDeviceIsQuiet();

private:
    // Moves the test clock on by 100 ms, runs one server cycle at that time and then refreshes the
    // watch at once, instead of waiting for its poll.
    void Cycle() {
        m_server->Cycle(m_llNow += 100);
        m_watch->Refresh();
    }
    QTemporaryDir m_dir;
    VarStoreRef m_store;
    std::unique_ptr<clsAlarmServer> m_server;
    std::unique_ptr<clsAlarmWatch> m_watch;
    qint64 m_llNow = 1'700'000'000'000;
    // Numbers each test's database file, so every test starts with an empty store and journal in
    // the shared temporary directory.
    int m_lCase = 0;
};

void tst_AlarmWindow::init() {
    SetUiLanguage(QStringLiteral("en"));
    // One minute in the past keeps every event stamped with the test clock inside the history
    // tab's last day.
    m_llNow = QDateTime::currentMSecsSinceEpoch() - 60000; // the history tab shows the last day
    const QString url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("w%1.db").arg(++m_lCase));
    m_store = OpenVarStore(url, 100);
    auto journal = OpenAlarmJournal(url);
    QString holder;
    // The test fails here if the journal's writer claim cannot be taken.
    QVERIFY(journal->ClaimWriter(holder));
    // Two priority-2 alarms sit in different areas (P2A in Boiler, P2B in Pumps), so the area
    // filter can split them.
    m_server = std::make_unique<clsAlarmServer>(
        QList<AlarmConfig>{Alarm(QStringLiteral("P1A"), 1, 1, QStringLiteral("Boiler")), Alarm(QStringLiteral("P2A"), 2, 2, QStringLiteral("Boiler")),
                           Alarm(QStringLiteral("P2B"), 3, 2, QStringLiteral("Pumps")), Alarm(QStringLiteral("P4A"), 4, 4, QStringLiteral("Pumps"))},
        m_store, journal);
    m_server->Start(m_llNow);
    m_watch = std::make_unique<clsAlarmWatch>();
    // A one-minute interval keeps the watch from refreshing between steps on its own; Cycle()
    // refreshes it.
    m_watch->Watch(url, QString(), 60000); // the test looks itself
    // Every element starts below the limit, so the first cycle begins with no alarm raised.
    for (int e = 1; e <= 4; ++e) m_store->SetValue(e, 10.0);
    Cycle();
    // Setup messages are cleared so they do not count in tests that expect an empty message
    // history.
    clsMessageService::Instance().ClearHistory();
}

// The watch is dropped before the server and the store. The dialog and file answerers are reset so
// a later test never runs one set by an earlier test.
void tst_AlarmWindow::cleanup() {
    m_watch.reset();
    m_server.reset();
    m_store.reset();
    clsMessageService::Instance().SetDialogAnswerer({});
    clsMessageService::Instance().SetFileAnswerer({});
}

void tst_AlarmWindow::bannerCountsAndHeadline() {
    // Inside a window with a style sheet, as the main window has one: the
    // boxes' colours must still show.
    QWidget host;
    host.setStyleSheet(QStringLiteral("QWidget { background-color: #eeeeee; color: #202020; }"));
    // The banner is a child of the styled host, so it inherits the host's style sheet.
    auto* bannerInHost = new wndAlarmBanner(*m_watch, &host);
    wndAlarmBanner& banner = *bannerInHost;
    QCOMPARE(banner.HeadlineText(), QStringLiteral("No alarms"));
    QVERIFY(!banner.Blinking());
    m_store->SetValue(2, 90.0);
    Cycle();
    m_store->SetValue(3, 90.0);
    m_store->SetValue(4, 90.0);
    Cycle();
    // The count reads as unacknowledged/active: P2A and P2B give High 2/2, and ack-all later
    // leaves High 0/2.
    QCOMPARE(banner.CountText(1), QStringLiteral("Critical 0/0"));
    QCOMPARE(banner.CountText(2), QStringLiteral("High 2/2"));
    QCOMPARE(banner.CountText(4), QStringLiteral("Low 1/1"));
    // Blinks while any alarm is unacknowledged.
    QVERIFY(banner.Blinking());
    host.show();
    auto colourOf = [&](int p) {
        QWidget* box = banner.findChild<QWidget*>(QStringLiteral("AlarmCount%1").arg(p));
        // Takes a pixel just inside the box's top-left corner to read the box's background colour.
        return box->grab().toImage().pixelColor(3, 3);
    };
    QCOMPARE(colourOf(2), AlarmPriorityColor(2)); // the blink's first half: lit
    // No Critical alarm is active, so its box shows the host's background from the style sheet.
    QCOMPARE(colourOf(1), QColor(0xee, 0xee, 0xee));
    // Waits up to 3 s for the blink to reach its dark half.
    QTRY_COMPARE_WITH_TIMEOUT(colourOf(2), QColor(0xee, 0xee, 0xee), 3000); // and its dark half
    // The newest alarm of the highest priority present.
    QVERIFY2(banner.HeadlineText().endsWith(QLatin1String("High  P2B high")), qPrintable(banner.HeadlineText()));
    m_store->SetValue(1, 90.0);
    Cycle();
    QVERIFY2(banner.HeadlineText().endsWith(QLatin1String("Critical  P1A high")), qPrintable(banner.HeadlineText()));
    // The mouse click and the Return key each emit activated, so two are expected.
    QSignalSpy opened(&banner, &wndAlarmBanner::activated);
    banner.show();
    QTest::mouseClick(&banner, Qt::LeftButton);
    banner.setFocus();
    QTest::keyClick(&banner, Qt::Key_Return);
    QCOMPARE(opened.size(), 2);
    // Acknowledged, still active: counted, no longer blinking.
    QString error;
    AlarmRequest all;
    // The request only asks; it takes effect on the server's next cycle, so Cycle() runs before
    // the counts are checked.
    all.eKind = AlarmRequestKind::AcknowledgeAll;
    QVERIFY(m_watch->Request(all, error));
    Cycle();
    QCOMPARE(banner.CountText(2), QStringLiteral("High 0/2"));
    QVERIFY(!banner.Blinking());
}

void tst_AlarmWindow::acknowledgeSelectedWithTheKeyboard() {
    m_store->SetValue(2, 90.0);
    m_store->SetValue(3, 90.0);
    Cycle();
    frmAlarmWindow w(*m_watch);
    w.show();
    QTableView* view = w.ActiveView();
    // Only P2A and P2B are raised.
    QCOMPARE(view->model()->rowCount(), 2);
    view->setFocus();
    view->selectRow(0);
    const QString first = view->model()->index(0, clsAlarmListModel::ColId).data().toString();
    // Return acknowledges the selected row only; the journal check below confirms it.
    QTest::keyClick(view, Qt::Key_Return);
    Cycle();
    // The selection is kept across the rebuild; only the selected one was acknowledged.
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    // Reads the journal directly to see what the server wrote, apart from the watch's view.
    const auto current = OpenAlarmJournal(m_store->DisplayUrl())->LoadCurrent();
    QCOMPARE(current.value(first).eState, AlarmState::ActiveAcked);
    // Only the part of the host after the slash is checked.
    QCOMPARE(current.value(first).strHost.section(u'/', 1), QStringLiteral("quorvel"));
    const QString other = first == u"P2A" ? QStringLiteral("P2B") : QStringLiteral("P2A");
    QCOMPARE(current.value(other).eState, AlarmState::ActiveUnacked);
}

void tst_AlarmWindow::acknowledgeAllVisibleHonoursTheFilter() {
    for (int e = 1; e <= 4; ++e) m_store->SetValue(e, 90.0);
    Cycle();
    frmAlarmWindow w(*m_watch);
    auto* area = w.findChild<QComboBox*>(QStringLiteral("AreaFilter"));
    QVERIFY(area);
    // The area combo has three entries: all areas, Boiler and Pumps.
    QCOMPARE(area->count(), 3); // all, Boiler, Pumps
    area->setCurrentIndex(area->findData(QStringLiteral("Pumps")));
    // The Pumps filter leaves P2B and P4A.
    QCOMPARE(w.ActiveView()->model()->rowCount(), 2);
    w.findChild<QPushButton*>(QStringLiteral("AckVisibleButton"))->click();
    Cycle();
    const auto current = OpenAlarmJournal(m_store->DisplayUrl())->LoadCurrent();
    QCOMPARE(current.value(QStringLiteral("P2B")).eState, AlarmState::ActiveAcked);
    QCOMPARE(current.value(QStringLiteral("P4A")).eState, AlarmState::ActiveAcked);
    QCOMPARE(current.value(QStringLiteral("P1A")).eState, AlarmState::ActiveUnacked);
    auto* state = w.findChild<QComboBox*>(QStringLiteral("StateFilter"));
    area->setCurrentIndex(0);
    // With every area shown, P1A and P2A are the ones still unacknowledged.
    state->setCurrentIndex(state->findData(static_cast<int>(AlarmState::ActiveUnacked)));
    QCOMPARE(w.ActiveView()->model()->rowCount(), 2);
    auto* priority = w.findChild<QComboBox*>(QStringLiteral("PriorityFilter"));
    // Priority 1 leaves P1A only.
    priority->setCurrentIndex(priority->findData(1));
    QCOMPARE(w.ActiveView()->model()->rowCount(), 1);
}

void tst_AlarmWindow::shelveAndUnshelve() {
    m_store->SetValue(2, 90.0);
    Cycle();
    frmAlarmWindow w(*m_watch);
    w.ActiveView()->selectRow(0);
    bool okWasDisabled = false;
    // The answerer runs in place of the dialog's own event loop: it fills in the shelve dialog,
    // presses OK and returns the dialog's result.
    clsMessageService::Instance().SetDialogAnswerer([&](QDialog& d) {
        auto* minutes = d.findChild<QSpinBox*>(QStringLiteral("ShelveMinutes"));
        auto* reason = d.findChild<QLineEdit*>(QStringLiteral("ShelveReason"));
        auto* ok = d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        // OK must be disabled until a reason is typed.
        okWasDisabled = !ok->isEnabled(); // no reason yet
        minutes->setValue(15);
        QTest::keyClicks(reason, QStringLiteral("valve service"));
        ok->click();
        return d.result();
    });
    w.ShelveSelected();
    QVERIFY(okWasDisabled);
    Cycle();
    const AlarmCurrent c = OpenAlarmJournal(m_store->DisplayUrl())->LoadCurrent().value(QStringLiteral("P2A"));
    QCOMPARE(c.eState, AlarmState::Shelved);
    QCOMPARE(c.strNote, QStringLiteral("valve service"));
    // m_llNow has already been moved on by Cycle(), so this is the time of the cycle that applied
    // the shelve plus 15 minutes.
    QCOMPARE(c.llShelvedUntilMs, m_llNow + 15 * 60000);
    w.ActiveView()->selectRow(0);
    w.UnshelveSelected();
    Cycle();
    // Element 2 is still at 90, so unshelving returns P2A to active and unacknowledged.
    QCOMPARE(OpenAlarmJournal(m_store->DisplayUrl())->LoadCurrent().value(QStringLiteral("P2A")).eState,
             AlarmState::ActiveUnacked);
    // No request made through the window reported a problem.
    QVERIFY(w.Problems().isEmpty());
}

void tst_AlarmWindow::historyAndCsv() {
    m_store->SetValue(4, 90.0);
    Cycle();
    AlarmRequest ack;
    ack.strAlarm = QStringLiteral("P4A");
    QString error;
    QVERIFY(m_watch->Request(ack, error));
    Cycle();
    frmAlarmWindow w(*m_watch);
    // The alarm filter is set before switching tabs, so the history loads only P4A.
    w.findChild<QLineEdit*>(QStringLiteral("HistoryAlarm"))->setText(QStringLiteral("P4A"));
    w.Tabs()->setCurrentIndex(1);
    QTableWidget* t = w.HistoryTable();
    // Two events: the alarm being raised and its acknowledgement.
    QCOMPARE(t->rowCount(), 2);
    QCOMPARE(t->item(0, 3)->text(), QStringLiteral("ack")); // newest first
    // Column 6 holds user@host; with no actor set, the user is the one taken from the process.
    QVERIFY(t->item(0, 6)->text().startsWith(AlarmActor::FromProcess(QString()).strUser + u'@'));
    const QString csv = m_dir.filePath(QStringLiteral("h.csv"));
    QVERIFY(w.ExportHistory(csv, error));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The file ends with a newline, so splitting leaves an empty last element.
    QCOMPARE(lines.size(), 4); // header, two events, the empty rest
    QVERIFY(lines[0].startsWith("seq,time,alarm,priority,event"));
    // Fields are quoted: alarm, priority, event, state before, state after and the value 90.
    QVERIFY2(lines[1].contains(",\"P4A\",\"4\",\"ack\",\"active_unacked\",\"active_acked\",\"90\","), lines[1].constData());
    QVERIFY(lines[1].contains("\"P4A \xe9\xab\x98\"")); // the Japanese message, UTF-8
}

void tst_AlarmWindow::japaneseTexts() {
    // The language is set before the banner and window are built, so they start with Japanese
    // texts; it is set back to English at the end.
    SetUiLanguage(QStringLiteral("ja"));
    m_store->SetValue(1, 90.0);
    Cycle();
    wndAlarmBanner banner(*m_watch);
    QCOMPARE(banner.CountText(1), QStringLiteral("重大 1/1"));
    QVERIFY(banner.HeadlineText().endsWith(QStringLiteral("P1A 高")));
    frmAlarmWindow w(*m_watch);
    QCOMPARE(w.windowTitle(), QStringLiteral("警報"));
    QCOMPARE(w.ActiveView()->model()->headerData(clsAlarmListModel::ColState, Qt::Horizontal).toString(), QStringLiteral("状態"));
    QCOMPARE(w.ActiveView()->model()->index(0, clsAlarmListModel::ColState).data().toString(), QStringLiteral("発生・未確認"));
    SetUiLanguage(QStringLiteral("en"));
}

void tst_AlarmWindow::noJournalShowsNothing() {
    clsAlarmWatch watch;
    QSignalSpy problems(&watch, &clsAlarmWatch::journalProblem);
    const QString url = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("none.db"));
    // No alarm server ever wrote to this file.
    watch.Watch(url, QString(), 60000);
    watch.Refresh();
    QVERIFY(watch.Shown().isEmpty());
    QVERIFY(problems.isEmpty()); // no alarm server there: nothing to say
    // Watching must not create the journal file that would sit beside the given database.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("none.alarms.db"))));
    AlarmRequest ack;
    ack.strAlarm = QStringLiteral("X");
    QString error;
    // With no journal there is nowhere to post a request, so it fails.
    QVERIFY(!watch.Request(ack, error));
}

void tst_AlarmWindow::soundFollowsUrgentUnacknowledgedAlarms_data() {
    // Steps, one per server cycle: "E=V" sets element E (P1A 1, P2A 2, P2B 3,
    // P4A 4) to V, "ack:ID" acknowledges, "silence" silences, "off"/"on" leave
    // and enter run mode. After each step: sounding or not, and the tone's
    // starts and stops so far.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    // Priority 4 never starts the tone.
    QTest::newRow("low priority never sounds") << QStringList{"4=90"} << "- 0/0";
    QTest::newRow("high sounds until acknowledged")
        << QStringList{"2=90", "ack:P2A"} << "S 1/0, - 1/1";
    QTest::newRow("critical sounds, returning does not stop it")
        << QStringList{"1=90", "1=10", "ack:P1A"} << "S 1/0, S 1/0, - 1/1";
    QTest::newRow("silence stops, a new alarm sounds again")
        << QStringList{"2=90", "silence", "3=90", "silence"} << "S 1/0, - 1/1, S 2/1, - 2/2";
    QTest::newRow("silenced one that returns and comes back stays silent")
        << QStringList{"2=90", "silence", "2=10", "2=90"} << "S 1/0, - 1/1, - 1/1, - 1/1";
    QTest::newRow("acknowledged and active again sounds again")
        << QStringList{"2=90", "silence", "ack:P2A", "2=10", "2=90"} << "S 1/0, - 1/1, - 1/1, - 1/1, S 2/1";
    QTest::newRow("stops when the last unsilenced one is acknowledged")
        << QStringList{"2=90", "silence", "3=90", "ack:P2B"} << "S 1/0, - 1/1, S 2/1, - 2/2";
    QTest::newRow("design mode is quiet, run mode sounds for what is left")
        << QStringList{"1=90", "off", "on"} << "S 1/0, - 1/1, S 2/1";
}

void tst_AlarmWindow::soundFollowsUrgentUnacknowledgedAlarms() {
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    int starts = 0, stops = 0;
    clsAlarmSound sound(*m_watch, std::make_unique<CountingTone>(&starts, &stops));
    // Enabled plays the part of run mode; SetEnabled(false) is the "off" step.
    sound.SetEnabled(true);
    QVERIFY(!sound.Sounding());
    QStringList seen;
    for (const QString& step : std::as_const(steps)) {
        if (step == u"silence") {
            sound.Silence();
        } else if (step == u"off" || step == u"on") {
            sound.SetEnabled(step == u"on");
        } else if (step.startsWith(u"ack:")) {
            AlarmRequest ack;
            ack.strAlarm = step.mid(4);
            QString error;
            QVERIFY2(m_watch->Request(ack, error), qPrintable(error));
        } else {
            // "E=V" is split at the '=' into the element number and its value.
            m_store->SetValue(step.section(u'=', 0, 0).toInt(), step.section(u'=', 1).toDouble());
        }
        // Each step ends with a cycle, so the sound decides on the refreshed alarm state.
        Cycle();
        // The sound's own state and the tone's must agree after every step.
        QCOMPARE(sound.Tone().Playing(), sound.Sounding());
        seen << QStringLiteral("%1 %2/%3").arg(sound.Sounding() ? QStringLiteral("S") : QStringLiteral("-")).arg(starts).arg(stops);
    }
    QCOMPARE(seen.join(QStringLiteral(", ")), expected);
}

void tst_AlarmWindow::silenceFromTheKeyboardInRunMode() {
    int starts = 0, stops = 0;
    QMainWindow window;
    auto* alarms = new clsRunAlarms(window, std::make_unique<CountingTone>(&starts, &stops));
    window.resize(800, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    alarms->Watch().SetActor(AlarmActor{QStringLiteral("ops"), QStringLiteral("here/quorvel")});
    // In run mode clsRunAlarms watches the journal through its own watch, so the test waits with
    // QTRY below instead of calling Refresh.
    alarms->SetRunMode(true, m_store->DisplayUrl());
    QTRY_VERIFY_WITH_TIMEOUT(alarms->Banner()->isVisible(), 10000);
    QToolButton* bannerSilence = alarms->Banner()->SilenceButton();
    QVERIFY(bannerSilence);
    // The silence button is hidden and the action disabled while nothing sounds.
    QVERIFY(!bannerSilence->isVisible());
    QVERIFY(!alarms->SilenceAction()->isEnabled());

    m_store->SetValue(2, 90.0);
    m_server->Cycle(m_llNow += 100);
    QTRY_VERIFY_WITH_TIMEOUT(alarms->Sound().Sounding(), 10000);
    QVERIFY(bannerSilence->isVisible());
    QVERIFY(bannerSilence->focusPolicy() & Qt::TabFocus);
    QCOMPARE(bannerSilence->text(), QStringLiteral("Silence"));
    alarms->OpenWindow();
    auto* windowSilence = alarms->Window()->findChild<QPushButton*>(QStringLiteral("SilenceButton"));
    QVERIFY(windowSilence && windowSilence->isVisible());

    // The shortcut, typed in the alarm window, silences without acknowledging.
    QVERIFY(QTest::qWaitForWindowExposed(alarms->Window()));
    // Ctrl+Shift+M, typed into the alarm window, is expected to reach the silence shortcut.
    QTest::keyClick(alarms->Window(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!alarms->Sound().Sounding());
    QCOMPARE(stops, 1);
    QVERIFY(!bannerSilence->isVisible());
    QVERIFY(!windowSilence->isVisible());
    // Silencing does not acknowledge: one High alarm is still unacknowledged.
    QCOMPARE(alarms->Watch().Counts().unacked[2], 1);

    // A new one sounds again; the banner's button silences it; design mode is quiet.
    m_store->SetValue(3, 90.0);
    m_server->Cycle(m_llNow += 100);
    QTRY_VERIFY_WITH_TIMEOUT(alarms->Sound().Sounding(), 10000);
    bannerSilence->click();
    QVERIFY(!alarms->Sound().Sounding());
    m_store->SetValue(1, 90.0);
    m_server->Cycle(m_llNow += 100);
    QTRY_VERIFY_WITH_TIMEOUT(alarms->Sound().Sounding(), 10000);
    alarms->SetRunMode(false, QString());
    QVERIFY(!alarms->Sound().Sounding());
    // Three starts (P2A, P2B, P1A) and three stops (the shortcut, the banner button, leaving run
    // mode).
    QCOMPARE(starts, 3);
    QCOMPARE(stops, 3);
}

void tst_AlarmWindow::audioOutputWithoutDeviceIsQuiet() {
    // Tests run without a sound device: the real tone must start nothing, say
    // nothing to the operator and stop cleanly.
    clsMessageService::Instance().ClearHistory();
    // With no tone given, the sound uses the real audio output.
    clsAlarmSound sound(*m_watch);
    sound.SetEnabled(true);
    m_store->SetValue(1, 90.0);
    Cycle();
    // Sounding follows the alarms whether a device exists or not, so it is checked before the
    // skip.
    QVERIFY(sound.Sounding());
    if (!QMediaDevices::defaultAudioOutput().isNull()) QSKIP("this machine has a sound device");
    QVERIFY(!sound.Tone().Playing());
    sound.Silence();
    QVERIFY(!sound.Sounding());
    // A missing device must not produce any message for the operator.
    QVERIFY(clsMessageService::Instance().History().isEmpty());
}

QTEST_MAIN(tst_AlarmWindow)
#include "tst_alarmwindow.moc"
