// From the controller to the screen and back: the demo panel in run mode on a
// SQLite store, quorvel-bridge (the program) between that store and a Modbus test
// server. A register changed on the server shows in the panel's bound label; the
// panel's Start button held down reaches the server's coil and letting go clears
// it. Also the program's life: --status while it runs, a second bridge on the same
// map refused, SIGTERM ending it cleanly with its state element back to False.
#include "QuorvelPaths.h"
#include "ModbusTestServer.h"
#include "support/TestHome.h"
#include "canvas/ILiveControl.h"
#include "model/clsCtrlButton.h"
#include "model/clsCtrlLabel.h"
#include "model/clsPage.h"
#include "platform/clsCollection.h"
#include "platform/clsMessageService.h"
#include "platform/modReflection.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarStore.h"
#include "runtime/clsRunDriver.h"
#include "shell/frmFormDsgn.h"
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace qv;

class tst_endtoend : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void panelToControllerAndBack();
};

namespace {

template <class T>
std::shared_ptr<T> Model(const CollectionRef& col, const QString& name) {
    for (const QVariant& v : col->Items()) {
        QVariant n;
        const ObjectRef o = v.value<ObjectRef>();
        if (GetPropertyByName(o.get(), QStringLiteral("Name"), n) && n.toString() == name)
            return std::dynamic_pointer_cast<T>(o);
    }
    return nullptr;
}

QString Bridge() { return QStringLiteral(QUORVEL_BINARY_DIR "/bin/quorvel-bridge"); }

} // namespace

void tst_endtoend::initTestCase() {
    clsMessageService::Instance().SetMessageAnswerer([](const MessageRequest& r) {
        qWarning("message box: %s", qPrintable(r.strPrompt));
        return int(MsgBox::OK);
    });
}

void tst_endtoend::panelToControllerAndBack() {
    QTemporaryDir dir;
    qvtest::UseTestHome(dir);
    const QString url = QStringLiteral("sqlite:") + dir.filePath("vars.db");
    SetCurrentVarStoreUrl(url);
    VarStoreRef store = OpenVarStore(url, 100);

    ModbusTestServer server;
    QVERIFY(server.Start());
    server.SetRegister(0, 1234);
    const QString mapFile = dir.filePath("plant.json");
    {
        QFile f(mapFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral(R"({"devices": [{"name": "press", "protocol": "modbus", "host": "127.0.0.1",
            "port": %1, "poll_ms": 50, "timeout_ms": 500, "state_element": 21, "tags": [
            {"element": 1, "table": "holding_register", "address": 0, "type": "uint16"},
            {"element": 11, "table": "coil", "address": 0, "direction": "write"}]}]})")
                    .arg(server.Port())
                    .toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUORVEL_BRIDGE_STATUS_DIR", dir.filePath("status"));
    QProcess bridge;
    bridge.setProcessEnvironment(env);
    bridge.start(Bridge(), {mapFile, "--vars", url});
    QVERIFY(bridge.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(store->GetValue(1), QVariant(qint32(1234)), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(store->GetValue(21), QVariant(true), 10000);

    frmFormDsgn w;
    w.SetRunCycle(std::make_unique<clsRunDriver>());
    w.Load();
    QVERIFY(w.OpenFile(QStringLiteral(QUORVEL_SOURCE_DIR "/examples/demo.xml")));
    w.Present();
    w.PanelStart();
    // The counter label (Caption ;#+1) is on the first page, the Start button
    // (VarsValue ;#-11) on the second.
    w.SetPage(1);
    auto label = Model<clsCtrlLabel>(w.ShownPage()->m_colLabelCtrls, "Label_3");
    QVERIFY(label && label->m_objCtrl);
    QCOMPARE(label->Caption(), QString(";#+1"));
    auto caption = [&] { return AsLiveControl(label->m_objCtrl)->GetProp("Caption").toString(); };

    // Controller -> store -> label.
    QTRY_COMPARE_WITH_TIMEOUT(caption(), QString("1234"), 10000);
    server.SetRegister(0, 4321);
    QTRY_COMPARE_WITH_TIMEOUT(caption(), QString("4321"), 10000);

    // Button held down -> store -> coil; let go -> coil off.
    w.SetPage(2);
    auto button = Model<clsCtrlButton>(w.ShownPage()->m_colButtonCtrls, "Button_1");
    QVERIFY(button && button->m_objCtrl);
    QCOMPARE(button->VarsValue(), QString(";#-11"));
    QVERIFY(!server.Coil(0));
    QTest::mousePress(button->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT(server.Coil(0), 10000);
    QTest::mouseRelease(button->m_objCtrl, Qt::LeftButton, {}, QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT(!server.Coil(0), 10000);
    QCOMPARE(server.Count(5), 2); // one write per change

    // --status of the running bridge; a second bridge on the same map is refused.
    // The counters in the status file are brought up to date once a second.
    QProcess status;
    status.setProcessEnvironment(env);
    QString statusText;
    for (int attempt = 0; attempt < 20 && !statusText.contains("2 writes"); ++attempt) {
        if (attempt) QTest::qWait(250);
        status.start(Bridge(), {"--status", mapFile});
        QVERIFY(status.waitForFinished(10000));
        QCOMPARE(status.exitCode(), 0);
        statusText = QString::fromUtf8(status.readAllStandardOutput());
    }
    QVERIFY2(statusText.contains(QStringLiteral("press (modbus 127.0.0.1:%1): connected since").arg(server.Port())),
             qPrintable(statusText));
    QVERIFY2(statusText.contains("2 writes, 0 dropped"), qPrintable(statusText));
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(Bridge(), {mapFile, "--vars", url});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 1);
    QVERIFY(second.readAllStandardError().contains("runs already"));

    // SIGTERM: a clean stop, the lamp's element back to False.
    ::kill(pid_t(bridge.processId()), SIGTERM);
    QVERIFY(bridge.waitForFinished(10000));
    QCOMPARE(bridge.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bridge.exitCode(), 0);
    const QString err = QString::fromUtf8(bridge.readAllStandardError());
    QVERIFY2(err.contains("stopped"), qPrintable(err));
    store->Poll();
    QCOMPARE(store->GetValue(21), QVariant(false));
    status.start(Bridge(), {"--status", mapFile});
    QVERIFY(status.waitForFinished(10000));
    QCOMPARE(status.exitCode(), 1);
    QVERIFY(status.readAllStandardError().contains("no quorvel-bridge runs for"));

    w.PanelStop();
    w.Unload();
}

QTEST_MAIN(tst_endtoend)
#include "tst_endtoend.moc"
