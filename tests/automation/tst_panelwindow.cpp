// Clients on a private bus driving the real main window through the automation
// service: the refusals and their effect on the window, the run timer seen
// through a counting run cycle (ticks go on while hidden, Show repeats the start
// pass), objects sharing the one window, and what releasing the last one does to
// a server window and to a window the user started himself.
#include "PrivateBus.h"
#include "support/TestHome.h"
#include "automation/clsMainWindowHost.h"
#include "automation/clsPanel.h"
#include "automation/clsPanelService.h"
#include "persistence/modPicLib.h"
#include "platform/clsMessageService.h"
#include "properties/frmPicMan.h"
#include "runtime/IRunCycle.h"
#include "shell/frmFormDsgn.h"
#include "shell/modGlobals.h"
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace qv;

namespace {

// Counters shared by the test and the run cycle it installs in each window. lStartTicks counts
// ticks passed bRunStart true (start passes) and lTicks counts all other ticks. The shared_ptr
// keeps the log readable after the window, and the run cycle it owns, are gone.
struct RunLog {
    int lStartTicks = 0;
    int lTicks = 0;
};

// Run cycle put into every window the host creates. It only counts, so timer behaviour can be
// observed without running any real page logic.
class CountingRunCycle : public IRunCycle {
public:
    explicit CountingRunCycle(std::shared_ptr<RunLog> log) : m_log(std::move(log)) {}
    // Each call adds exactly one, to the start counter when bRunStart is true and to the plain
    // tick counter otherwise.
    void Tick(IRunHost&, bool bRunStart) override { (bRunStart ? m_log->lStartTicks : m_log->lTicks)++; }
    void StopVarsPage(IRunHost&) override {}

private:
    // Same log object the fixture holds in m_log for the current test.
    std::shared_ptr<RunLog> m_log;
};

// Standard D-Bus properties interface, used by Get and Set to reach the panel's properties.
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// Sends the call asynchronously and waits with qWaitFor, which keeps this thread's event loop
// running. The service is registered on the "server" connection in this same process and needs
// that loop to answer. The bus gives up after 20 s and the wait after 25 s, so the bus timeout
// normally comes first. If neither reply nor error arrives, a Timeout error reply is made here, so
// callers always get a message and Ok() sees a failure.
QDBusMessage Call(const QDBusConnection& c, const QString& path, const QString& iface, const QString& member,
                  const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(clsPanelService::kServiceName, path, iface, member);
    m.setArguments(args);
    QDBusPendingCall p = c.asyncCall(m, 20000);
    if (!QTest::qWaitFor([&] { return p.isFinished(); }, 25000))
        return m.createErrorReply(QDBusError::Timeout, QStringLiteral("no reply within 25 s"));
    return p.reply();
}

} // namespace

// Each test gets a fresh home directory, run log, window host and panel service from init(), and
// cleanup() tears them down in dependency order.
class tst_PanelWindow : public QObject {
    Q_OBJECT
    PrivateBus m_bus;
    // Temporary home directory for one test. Files written by the tests live here.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<RunLog> m_log;
    // Read by the host's window factory only when a window is created, so a test must set it
    // before the call that brings up the window.
    bool m_bStandalone = false;
    std::unique_ptr<clsMainWindowHost> m_host;
    std::unique_ptr<clsPanelService> m_service;
    // Names of client connections still open, so cleanup() can close any a test left behind.
    QStringList m_clients;
    // Keeps connection names unique across the whole run. connectToBus with a name already in use
    // returns that existing connection instead of a new client.
    int m_lNext = 0;

    // Each client is its own bus connection with its own unique bus name, so the service sees them
    // as separate clients.
    QDBusConnection NewClient() {
        const QString name = QStringLiteral("client%1").arg(++m_lNext);
        m_clients << name;
        return QDBusConnection::connectToBus(m_bus.Address(), name);
    }
    // disconnectFromBus closes the connection only once no QDBusConnection handle to it remains.
    // The name is removed from the list either way.
    void DropClient(const QString& name) {
        QDBusConnection::disconnectFromBus(name);
        m_clients.removeAll(name);
    }
    // Asks the factory for a new panel object and returns its object path. On an error reply there
    // is no argument, so the result is an empty path.
    QString Create(const QDBusConnection& c) {
        const QDBusMessage r = Call(c, clsPanelService::kFactoryPath, clsPanelService::kFactoryInterface,
                                    QStringLiteral("Create"));
        return r.arguments().value(0).value<QDBusObjectPath>().path();
    }
    QDBusMessage Do(const QDBusConnection& c, const QString& path, const QString& member, const QVariantList& args = {}) {
        return Call(c, path, clsPanel::kInterface, member, args);
    }
    // Properties.Get wraps the value in a QDBusVariant, which is unwrapped here. On an error the
    // result is an invalid QVariant, so toInt() gives 0 and toBool() false.
    QVariant Get(const QDBusConnection& c, const QString& path, const QString& prop) {
        const QDBusMessage r = Call(c, path, kProps, QStringLiteral("Get"), {clsPanel::kInterface, prop});
        return r.arguments().value(0).value<QDBusVariant>().variant();
    }
    // Properties.Set needs the value wrapped in a QDBusVariant. The reply is returned so tests can
    // check error names on refusal.
    QDBusMessage Set(const QDBusConnection& c, const QString& path, const QString& prop, const QVariant& v) {
        return Call(c, path, kProps, QStringLiteral("Set"),
                    {clsPanel::kInterface, prop, QVariant::fromValue(QDBusVariant(v))});
    }
    // Any error reply, including the timeout reply made by Call, counts as failure.
    static bool Ok(const QDBusMessage& r) { return r.type() == QDBusMessage::ReplyMessage; }

private slots:
    void initTestCase() {
        // Skips the whole test case on machines without dbus-daemon. Start() returns an empty
        // string on success and the reason otherwise.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) QSKIP("dbus-daemon is not installed");
        const QString why = m_bus.Start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // Opened once by name. Each init() and cleanupTestCase() refer to it by the name "server".
        QVERIFY(QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("server")).isConnected());
        qputenv("QUORVEL_VARS", "memory:panelwindow");
    }
    void init() {
        m_dir = qvtest::NewTestHome();
        m_log = std::make_shared<RunLog>();
        m_bStandalone = false;
        qvtest::AnswerMessagesOk();
        // Runs for every window the host creates, including fresh ones made after an unload, so
        // each window gets the current standalone flag and a run cycle tied to this test's log.
        m_host = std::make_unique<clsMainWindowHost>([this](frmFormDsgn& w) {
            w.SetStandalone(m_bStandalone);
            w.SetRunCycle(std::make_unique<CountingRunCycle>(m_log));
        });
        m_service = std::make_unique<clsPanelService>(*m_host, QDBusConnection(QStringLiteral("server")));
        // On failure the service's own error text is shown in the test output.
        QVERIFY2(m_service->Register(), qPrintable(m_service->ErrorText()));
        QVERIFY(!HasMainWindow());
    }
    // Clients go first so the service drops their objects, which it notices asynchronously, hence
    // QTRY. Then the service goes, then any window that outlived its clients, such as a standalone
    // one, and only then the host that made it.
    void cleanup() {
        // Iterates over a copy because DropClient removes names from m_clients.
        for (const QString& c : QStringList(m_clients)) DropClient(c);
        QTRY_COMPARE(m_service->ObjectCount(), 0);
        m_service.reset();
        if (HasMainWindow()) MainWindow().Unload();
        QTRY_VERIFY(!HasMainWindow());
        m_host.reset();
        // Restores the global interval to the 100 that several tests compare against at their
        // start.
        g_lTimeInterval = 100;
    }
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("server")); }

    void timeIntervalLimitsAndTheTimer_data() {
        // Values on each side of the two limits. The accepted range is 50 to 500 inclusive.
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("49") << 49 << false;
        QTest::newRow("50") << 50 << true;
        QTest::newRow("500") << 500 << true;
        QTest::newRow("501") << 501 << false;
    }
    void timeIntervalLimitsAndTheTimer() {
        QFETCH(int, value);
        QFETCH(bool, accepted);
        const QDBusConnection c = NewClient();
        const QString p = Create(c);
        QVERIFY(Ok(Do(c, p, QStringLiteral("PanelStart"))));
        // PanelStart has the run timer going at the default period before any change.
        QCOMPARE(MainWindow().RunTimerInterval(), 100);
        const QDBusMessage r = Set(c, p, QStringLiteral("TimeInterval"), value);
        if (accepted) {
            QVERIFY(Ok(r));
        } else {
            QCOMPARE(r.errorName(), clsPanel::kErrorSetNotPermitted);
            QVERIFY(r.errorMessage().startsWith(QLatin1String("387")));
        }
        // Example: 49 is refused, so both the property and the timer stay at 100. 500 is accepted,
        // so both read 500.
        const int expect = accepted ? value : 100;
        QCOMPARE(Get(c, p, QStringLiteral("TimeInterval")).toInt(), expect);
        // The running timer takes the new period at once.
        QCOMPARE(MainWindow().RunTimerInterval(), expect);
        // The timer keeps running whether the change was accepted or refused.
        QVERIFY(MainWindow().RunTimerActive());
    }

    void windowStateOneIsNormal() {
        const QDBusConnection c = NewClient();
        const QString p = Create(c);
        QVERIFY(Ok(Do(c, p, QStringLiteral("Show"))));
        // 2 is stored and read back as given.
        QVERIFY(Ok(Set(c, p, QStringLiteral("WindowState"), 2)));
        QCOMPARE(Get(c, p, QStringLiteral("WindowState")).toInt(), 2);
        // 1 is accepted, but it reads back as 0 and leaves the window not minimized.
        QVERIFY(Ok(Set(c, p, QStringLiteral("WindowState"), 1)));
        QCOMPARE(Get(c, p, QStringLiteral("WindowState")).toInt(), 0);
        QVERIFY(!MainWindow().isMinimized());
    }

    void pageOutsideTheTabsIsRefused() {
        const QDBusConnection c = NewClient();
        const QString p = Create(c);
        QVERIFY(Ok(Do(c, p, QStringLiteral("Show"))));
        // Simulates the toolbar action directly in the window.
        MainWindow().EditToolbarClick(QStringLiteral("addpage"));
        const int count = MainWindow().TabStrip()->count();
        QCOMPARE(count, 2);
        QVERIFY(Ok(Set(c, p, QStringLiteral("Page"), 1)));
        // Page is 1-based over the tabs. With 2 tabs only 1 and 2 are valid, so 0, 3 and -1 are
        // refused, and each refusal is checked to leave the page at 1.
        for (int bad : {0, count + 1, -1}) {
            const QDBusMessage r = Set(c, p, QStringLiteral("Page"), bad);
            QCOMPARE(r.errorName(), clsPanel::kErrorSetNotPermitted);
            QCOMPARE(Get(c, p, QStringLiteral("Page")).toInt(), 1);
        }
        QVERIFY(Ok(Set(c, p, QStringLiteral("Page"), count)));
        QCOMPARE(Get(c, p, QStringLiteral("Page")).toInt(), count);
        // Page 2 selects tab index 1.
        QCOMPARE(MainWindow().TabStrip()->currentIndex(), count - 1);
    }

    void filesAndTheModifiedFlag() {
        const QDBusConnection c = NewClient();
        const QString p = Create(c);
        QVERIFY(Ok(Do(c, p, QStringLiteral("Show"))));
        MainWindow().EditToolbarClick(QStringLiteral("addpage"));
        // Adding a page marks the panel modified.
        QVERIFY(Do(c, p, QStringLiteral("Modified")).arguments().value(0).toBool());
        // Empty paths: True, nothing touched.
        QVERIFY(Do(c, p, QStringLiteral("OpenFile"), {QString()}).arguments().value(0).toBool());
        QVERIFY(Do(c, p, QStringLiteral("SaveFile"), {QString()}).arguments().value(0).toBool());
        // The empty-path calls left the two pages and the modified flag as they were.
        QCOMPARE(MainWindow().TabStrip()->count(), 2);
        QVERIFY(Do(c, p, QStringLiteral("Modified")).arguments().value(0).toBool());
        // A save that cannot be written: False, and no longer modified all the same.
        const QString bad = m_dir->path() + QStringLiteral("/missing/folder/panel.xml");
        QCOMPARE(Do(c, p, QStringLiteral("SaveFile"), {bad}).arguments().value(0).toBool(), false);
        // The failed save created nothing at the bad path.
        QVERIFY(!QFile::exists(bad));
        QCOMPARE(Do(c, p, QStringLiteral("Modified")).arguments().value(0).toBool(), false);
        // A real save and reopen.
        const QString good = m_dir->path() + QStringLiteral("/panel.xml");
        QVERIFY(Do(c, p, QStringLiteral("SaveFile"), {good}).arguments().value(0).toBool());
        // Moving to page 2 before reopening checks that OpenFile works from a page other than the
        // first.
        QVERIFY(Ok(Set(c, p, QStringLiteral("Page"), 2)));
        QVERIFY(Do(c, p, QStringLiteral("OpenFile"), {good}).arguments().value(0).toBool());
        // The reopened file holds the two pages that were saved.
        QCOMPARE(MainWindow().TabStrip()->count(), 2);
        QCOMPARE(Do(c, p, QStringLiteral("OpenFile"), {m_dir->path() + QStringLiteral("/none.xml")})
                     .arguments().value(0).toBool(),
                 false);
        // A failed open leaves the loaded panel in place.
        QCOMPARE(MainWindow().TabStrip()->count(), 2);
    }

    // A client's OpenFile while the user is in the picture library of panel A: the
    // dialog removes by row number from the loaded library, so a panel B opened
    // under it would lose the file on that row, one the user never saw. The call
    // is refused while the dialog is open and works once it is closed.
    void openFileWaitsForAnOpenDialog() {
        // Writes name.xml, a panel file with one page, next to a name.img folder holding three 8x8
        // bitmaps name1.bmp to name3.bmp, each a different colour. Returns an empty path if the
        // panel file cannot be written.
        auto panelWithPictures = [this](const QString& name) {
            const QString path = m_dir->path() + QLatin1Char('/') + name + QStringLiteral(".xml");
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly)) return QString();
            f.write("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<clsPages Object=\"True\">\n"
                    "<Collection Object=\"True\" Property=\"m_colPages\"><clsPage Object=\"True\" Index=\"1\">"
                    "<Name VT=\"8\">P</Name></clsPage></Collection>\n</clsPages>\r\n");
            QDir().mkpath(m_dir->path() + QLatin1Char('/') + name + QStringLiteral(".img"));
            for (int i = 1; i <= 3; ++i) {
                QImage img(8, 8, QImage::Format_RGB32);
                img.fill(QColor(40 * i, 0, 0));
                img.save(m_dir->path() + QLatin1Char('/') + name + QStringLiteral(".img/") + name +
                             QString::number(i) + QStringLiteral(".bmp"),
                         "BMP");
            }
            return path;
        };
        const QString a = panelWithPictures(QStringLiteral("a")), b = panelWithPictures(QStringLiteral("b"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        // "user" opens panel A. "other" will try to open B while the dialog is up.
        const QDBusConnection user = NewClient(), other = NewClient();
        const QString pu = Create(user), po = Create(other);
        QVERIFY(Do(user, pu, QStringLiteral("OpenFile"), {a}).arguments().value(0).toBool());
        // Loading A loaded its three pictures into the library.
        QCOMPARE(PictureLibrary().size(), 3);

        QDBusMessage refused;
        // Runs in place of showing the dialog, and rejects any dialog other than the picture
        // manager. It picks a row, makes the other client's call while the dialog still counts as
        // open, then removes the row and confirms.
        clsMessageService::Instance().SetDialogAnswerer([&](QDialog& d) {
            auto* dlg = qobject_cast<frmPicMan*>(&d);
            if (!dlg) return int(QDialog::Rejected);
            auto* list = d.findChild<QTableWidget*>(QStringLiteral("grdPicList"));
            list->setCurrentCell(1, 1); // row 2: a2.bmp
            // Call pumps events here, so the service handles this request while the picture dialog
            // is still open.
            refused = Do(other, po, QStringLiteral("OpenFile"), {b});
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdRemove")), Qt::LeftButton);
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
            return d.result();
        });
        // Opens the picture manager, which the answerer above handles. The answerer is cleared
        // right after because it captures the local refused by reference.
        MainWindow().EditToolbarClick(QStringLiteral("piclib"));
        clsMessageService::Instance().SetDialogAnswerer(nullptr);

        QCOMPARE(refused.errorName(), clsPanel::kErrorDialogOpen);
        QVERIFY2(refused.errorMessage().startsWith(QLatin1String("10: OpenFile refused: a dialog is open")),
                 qPrintable(refused.errorMessage()));
        // The row the user chose went, in the library he saw; B kept everything.
        QVERIFY(!QFile::exists(m_dir->path() + QStringLiteral("/a.img/a2.bmp")));
        QVERIFY(QFile::exists(m_dir->path() + QStringLiteral("/a.img/a1.bmp")));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(QFile::exists(m_dir->path() + QStringLiteral("/b.img/b%1.bmp").arg(i)));
        // The refused call did not empty the window.
        QVERIFY(MainWindow().TabStrip()->count() >= 1);
        // Closed, the same call opens B.
        QVERIFY(Do(other, po, QStringLiteral("OpenFile"), {b}).arguments().value(0).toBool());
        // B's library loaded whole: b2.bmp sits on index 1, the row a2.bmp held in A's library.
        QCOMPARE(FindLibraryIndex(QStringLiteral("b2.bmp")), 1);
    }

    void runModeThroughHideAndShow() {
        const QDBusConnection c = NewClient();
        const QString p = Create(c);
        // A 50 ms period makes the three ticks awaited later arrive quickly.
        QVERIFY(Ok(Set(c, p, QStringLiteral("TimeInterval"), 50)));
        QVERIFY(Ok(Do(c, p, QStringLiteral("PanelStart"))));
        QCOMPARE(Get(c, p, QStringLiteral("Mode")).toInt(), 1);
        QVERIFY(Get(c, p, QStringLiteral("Visible")).toBool());
        QCOMPARE(m_log->lStartTicks, 1);
        // Twice: nothing more.
        QVERIFY(Ok(Do(c, p, QStringLiteral("PanelStart"))));
        QCOMPARE(m_log->lStartTicks, 1);
        // Hidden, the panel keeps running.
        QVERIFY(Ok(Do(c, p, QStringLiteral("Hide"))));
        QVERIFY(!Get(c, p, QStringLiteral("Visible")).toBool());
        // Baseline taken after hiding, so only ticks counted while hidden meet the wait below.
        const int ticks = m_log->lTicks;
        QTRY_VERIFY(m_log->lTicks >= ticks + 3);
        QCOMPARE(Get(c, p, QStringLiteral("Mode")).toInt(), 1);
        // Show enters run mode again: a new start pass.
        QVERIFY(Ok(Do(c, p, QStringLiteral("Show"))));
        QCOMPARE(m_log->lStartTicks, 2);
        QVERIFY(Ok(Do(c, p, QStringLiteral("PanelStop"))));
        QCOMPARE(Get(c, p, QStringLiteral("Mode")).toInt(), 0);
        // PanelStop also stops the run timer.
        QVERIFY(!MainWindow().RunTimerActive());
        QVERIFY(Ok(Do(c, p, QStringLiteral("PanelStop"))));
        QCOMPARE(Get(c, p, QStringLiteral("Mode")).toInt(), 0);
        QCOMPARE(m_log->lStartTicks, 2);
        // Visible let shows without re-entering the mode.
        QVERIFY(Ok(Set(c, p, QStringLiteral("Visible"), false)));
        QVERIFY(Ok(Do(c, p, QStringLiteral("PanelStart"))));
        QVERIFY(Ok(Set(c, p, QStringLiteral("Visible"), false)));
        QVERIFY(Ok(Set(c, p, QStringLiteral("Visible"), true)));
        // Start passes add up to 3: the first PanelStart, then Show while hidden, then PanelStart
        // after the stop. Setting Visible false and then true added none.
        QCOMPARE(m_log->lStartTicks, 3);
    }

    void objectsShareTheWindowUntilTheLastGoes() {
        const QDBusConnection a = NewClient(), b = NewClient();
        // Two clients, each with its own panel object.
        const QString pa = Create(a), pb = Create(b);
        QVERIFY(Ok(Do(a, pa, QStringLiteral("Show"))));
        // The address is kept for the signal spy. The window is deleted only after the last
        // release.
        frmFormDsgn* w = &MainWindow();
        QVERIFY(Ok(Set(b, pb, QStringLiteral("TimeInterval"), 300)));
        // The interval set through b is read back through a, so both objects drive the same
        // window.
        QCOMPARE(Get(a, pa, QStringLiteral("TimeInterval")).toInt(), 300);
        QCOMPARE(w->ClientCount(), 2);
        QSignalSpy unloaded(w, &frmFormDsgn::Unloaded);
        // With one client left the window must stay: no Unloaded, and b still sees it visible.
        QVERIFY(Ok(Do(a, pa, QStringLiteral("Release"))));
        QCOMPARE(unloaded.size(), 0);
        QVERIFY(Get(b, pb, QStringLiteral("Visible")).toBool());
        // The last one: the window unloads; the next client gets a fresh one.
        QVERIFY(Ok(Do(b, pb, QStringLiteral("Release"))));
        // Unloaded is emitted within the Release call, but the window disappears only later, hence
        // QTRY.
        QCOMPARE(unloaded.size(), 1);
        QTRY_VERIFY(!HasMainWindow());
        const QString pc = Create(a);
        QVERIFY(Ok(Do(a, pc, QStringLiteral("Show"))));
        // The fresh window starts from the default interval and a single tab, not the shared
        // window's 300.
        QCOMPARE(Get(a, pc, QStringLiteral("TimeInterval")).toInt(), 100);
        QCOMPARE(MainWindow().TabStrip()->count(), 1);
    }

    void clientThatLeavesReleasesTheWindow() {
        // A connection closes when its last handle goes.
        auto a = std::make_unique<QDBusConnection>(NewClient());
        QVERIFY(Ok(Do(*a, Create(*a), QStringLiteral("PanelStart"))));
        QSignalSpy unloaded(&MainWindow(), &frmFormDsgn::Unloaded);
        a.reset();
        // The client just made is the last name in the list. Once it is disconnected the service
        // sees the client gone, and the window unloads as with a last Release.
        DropClient(m_clients.last());
        QTRY_COMPARE(unloaded.size(), 1);
    }

    void usersWindowOutlivesItsClients() {
        m_bStandalone = true;
        const QDBusConnection a = NewClient();
        const QString p = Create(a);
        QVERIFY(Ok(Do(a, p, QStringLiteral("Show"))));
        QSignalSpy unloaded(&MainWindow(), &frmFormDsgn::Unloaded);
        QVERIFY(Ok(Do(a, p, QStringLiteral("Release"))));
        // Gives a late unload time to show up before checking that none happened.
        QTest::qWait(50);
        QCOMPARE(unloaded.size(), 0);
        QVERIFY(MainWindow().isVisible());

        // Hidden by a client when its last client goes: the window comes back,
        // changed panel or not, without a question; closing it stays the user's.
        int answer = MsgBox::Cancel;
        // Captures answer by reference, so changing it below changes the reply to the next
        // question.
        clsMessageService::Instance().SetMessageAnswerer([&](const MessageRequest&) { return answer; });
        // First pass with the panel unchanged, second pass after adding a page, which marks it
        // modified.
        for (const bool changed : {false, true}) {
            if (changed) MainWindow().EditToolbarClick(QStringLiteral("addpage"));
            const QString q = Create(a);
            QVERIFY(Ok(Do(a, q, QStringLiteral("Hide"))));
            QVERIFY(!MainWindow().isVisible());
            // Clears the message history so only messages caused by the Release are counted.
            clsMessageService::Instance().ClearHistory();
            QVERIFY(Ok(Do(a, q, QStringLiteral("Release"))));
            QTRY_VERIFY(MainWindow().isVisible());
            // Checks the window is still visible a moment after it came back.
            QTest::qWait(50);
            QVERIFY(MainWindow().isVisible());
            QCOMPARE(unloaded.size(), 0);
            QCOMPARE(clsMessageService::Instance().History().size(), 0);
        }
        // The user's own close asks about the changes; keeping the panel keeps the window.
        MainWindow().close();
        QCOMPARE(clsMessageService::Instance().History().size(), 1);
        QVERIFY(MainWindow().isVisible());
        QCOMPARE(unloaded.size(), 0);
        // Answered No, the close goes on and the window unloads.
        answer = MsgBox::No;
        MainWindow().close();
        QTRY_COMPARE(unloaded.size(), 1);
    }
};

// Creates the application and runs every private slot as a test. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_PanelWindow)
#include "tst_panelwindow.moc"
