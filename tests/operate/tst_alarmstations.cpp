// Two run-mode panels on one real Redis server (the private one the tests
// start), each with its own main window, banner, alarm window and journal
// connection, and one alarm server: what one operator acknowledges with the
// alarm window's button, the other station's banner and list show acknowledged,
// the journal holds one acknowledgement with that operator and station, and
// both stations acknowledging the same alarm at once give one acknowledgement.
#include "alarms/clsAlarmServer.h"
#include "operate/clsAlarmListModel.h"
#include "operate/clsAlarmWatch.h"
#include "operate/clsRunAlarms.h"
#include "operate/frmAlarmWindow.h"
#include "operate/wndAlarmBanner.h"
#include "platform/modLocale.h"
#include "runtime/RedisTestServer.h"
#include "runtime/modVarStore.h"
#include <QMainWindow>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace qv;

namespace {

AlarmConfig Alarm(const QString& id, qint32 element, int priority) {
    AlarmConfig c;
    c.strId = id;
    c.lElement = element;
    c.eKind = AlarmConditionKind::High;
    c.dLimit = 50;
    c.lPriority = priority;
    c.strArea = QStringLiteral("Tanks");
    c.strMessageEn = id + QStringLiteral(" high");
    c.strMessageJa = id + QStringLiteral(" 高");
    return c;
}

// One operator station: a main window in run mode with its alarm views.
struct Station {
    QMainWindow window;
    clsRunAlarms* alarms = nullptr;
    Station(const QString& url, const QString& user, const QString& host) {
        alarms = new clsRunAlarms(window);
        alarms->Watch().SetActor(AlarmActor{user, host});
        window.resize(800, 300);
        window.show();
        alarms->SetRunMode(true, url);
    }
    QString StateOf(const QString& id) {
        alarms->OpenWindow();
        QAbstractItemModel* m = alarms->Window()->ActiveView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, clsAlarmListModel::ColId).data().toString() == id)
                return m->index(r, clsAlarmListModel::ColState).data().toString();
        return QStringLiteral("(not listed)");
    }
};

} // namespace

class tst_AlarmStations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void oneAcknowledgementSeenByBoth();

private:
    std::unique_ptr<RedisTestServer> m_redis;
};

void tst_AlarmStations::initTestCase() {
    SetUiLanguage(QStringLiteral("en"));
    if (!RedisTestServer::Available()) QSKIP("redis-server is not installed");
    m_redis = std::make_unique<RedisTestServer>();
    QVERIFY(m_redis->Start());
}

void tst_AlarmStations::oneAcknowledgementSeenByBoth() {
    const QString url = m_redis->UnixUrl();
    VarStoreRef store = OpenVarStore(url, 20);
    AlarmJournalRef journal = OpenAlarmJournal(url);
    QString holder;
    QVERIFY(journal->ClaimWriter(holder));
    clsAlarmServer server({Alarm(QStringLiteral("LEVEL"), 1, 1), Alarm(QStringLiteral("FLOW"), 2, 2)}, store, journal);
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    server.Start(now);
    store->SetValue(1, 10.0);
    store->SetValue(2, 10.0);
    server.Cycle(now += 100);

    Station north(url, QStringLiteral("anna"), QStringLiteral("north/quorvel"));
    Station south(url, QStringLiteral("ben"), QStringLiteral("south/quorvel"));
    QTRY_VERIFY_WITH_TIMEOUT(north.alarms->Banner()->isVisible() && south.alarms->Banner()->isVisible(), 10000);

    store->SetValue(1, 90.0);
    store->SetValue(2, 90.0);
    server.Cycle(now += 100);
    for (Station* s : {&north, &south}) {
        QTRY_COMPARE_WITH_TIMEOUT(s->alarms->Banner()->CountText(1), QStringLiteral("Critical 1/1"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(s->alarms->Banner()->CountText(2), QStringLiteral("High 1/1"), 10000);
    }

    // North acknowledges LEVEL with its alarm window's button.
    north.alarms->OpenWindow();
    frmAlarmWindow* w = north.alarms->Window();
    QTableView* view = w->ActiveView();
    QTRY_COMPARE_WITH_TIMEOUT(view->model()->rowCount(), 2, 10000);
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, clsAlarmListModel::ColId).data().toString() == u"LEVEL") view->selectRow(r);
    w->findChild<QPushButton*>(QStringLiteral("AckButton"))->click();
    QVERIFY(w->Problems().isEmpty());
    const qint64 ackCycle = now += 100;
    server.Cycle(ackCycle);

    // South sees it acknowledged, by north's operator; LEVEL still active.
    QTRY_COMPARE_WITH_TIMEOUT(south.alarms->Banner()->CountText(1), QStringLiteral("Critical 0/1"), 10000);
    QCOMPARE(south.StateOf(QStringLiteral("LEVEL")), QStringLiteral("Active, acknowledged"));
    QCOMPARE(south.StateOf(QStringLiteral("FLOW")), QStringLiteral("Active, unacknowledged"));
    const AlarmCurrent level = south.alarms->Watch().Shown().constFirst();
    QCOMPARE(level.strId, QStringLiteral("LEVEL"));
    QCOMPARE(level.strUser, QStringLiteral("anna"));
    QCOMPARE(level.strHost, QStringLiteral("north/quorvel"));
    QCOMPARE(level.llActedMs, ackCycle);

    // Both acknowledge FLOW before the server's next cycle: one acknowledgement,
    // the first posted (south's), and the second changes nothing.
    for (Station* s : {&south, &north}) {
        AlarmRequest ack;
        ack.strAlarm = QStringLiteral("FLOW");
        QString error;
        QVERIFY2(s->alarms->Watch().Request(ack, error), qPrintable(error));
    }
    server.Cycle(now += 100);
    QTRY_COMPARE_WITH_TIMEOUT(north.alarms->Banner()->CountText(2), QStringLiteral("High 0/1"), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(south.alarms->Banner()->CountText(2), QStringLiteral("High 0/1"), 10000);
    QVERIFY(!north.alarms->Banner()->Blinking());

    // The journal, read through either station: each alarm acknowledged once,
    // with who and where.
    QString error;
    AlarmHistoryQuery q;
    const QList<AlarmTransition> events = north.alarms->Watch().History(q, error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList acks;
    for (const AlarmTransition& t : events)
        if (t.eEvent == AlarmEvent::Acknowledge)
            acks << QStringLiteral("%1 %2@%3 %4").arg(t.strAlarm, t.strUser, t.strHost, t.strNote);
    std::reverse(acks.begin(), acks.end());
    QCOMPARE(acks, QStringList({QStringLiteral("LEVEL anna@north/quorvel "), QStringLiteral("FLOW ben@south/quorvel ")}));
    QCOMPARE(south.alarms->Watch().History(q, error).size(), events.size());
}

QTEST_MAIN(tst_AlarmStations)
#include "tst_alarmstations.moc"
