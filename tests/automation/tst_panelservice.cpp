// The automation service on a private bus, against a fake window: what clients
// see of every member, who may call which object, and when objects (and so the
// window's client count) go away.
#include "PrivateBus.h"
#include "automation/IPanelHost.h"
#include "automation/clsPanel.h"
#include "automation/clsPanelService.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>
#include <stdexcept>

using namespace qv;

namespace {

// The window as far as the automation object can see it; every call is logged.
class FakeHost : public IPanelHost {
public:
    // Each Enter call appends the call's text, e.g. "SetPage(3)". TimeInterval, Modified,
    // ClearModified, AddRef and Release do not log, so an empty log shows that no logging member
    // was reached.
    QStringList log;
    // refs is AddRef calls minus Release calls, never below zero. Each Release that leaves refs at
    // zero counts one unload, including one made when refs was already zero.
    qint32 refs = 0;
    qint32 unloads = 0;
    bool visible = false;
    // Starts at 100, the value every members row expects unless a set reached the window.
    qint32 interval = 100;
    qint32 state = 0;
    qint32 page = 1;
    // SetPage accepts 1..pages, so with 2 pages a request for 0 or 3 is logged and then throws
    // SetNotPermitted.
    qint32 pages = 2;
    qint32 mode = 0;
    bool modified = false;
    // Returned by OpenFile and SaveFile; the setup words "openFails" and "saveFails" make them
    // false.
    bool openResult = true;
    bool saveResult = true;
    // Compared with the member name before any '('. A plain name makes Enter throw
    // std::runtime_error, and the name followed by '!' makes it throw clsError 5.
    QString throwIn;   // member that fails
    std::function<void()> onShow;
    std::function<void()> onUnload;
    // Set by Show so that a test can compare it with the test's own thread.
    QThread* showThread = nullptr;

    void AddRef() override { ++refs; }
    void Release() override {
        if (refs > 0) --refs;
        if (refs == 0) {
            ++unloads;
            if (onUnload) onUnload();
        }
    }
    void Show() override {
        Enter(QStringLiteral("Show"));
        showThread = QThread::currentThread();
        if (onShow) onShow();
    }
    void Hide() override { Enter(QStringLiteral("Hide")); }
    // The comma operator logs first and then returns the field; when Enter throws, nothing is
    // returned.
    bool Visible() override { return Enter(QStringLiteral("Visible")), visible; }
    void SetVisible(bool b) override { Enter(QStringLiteral("SetVisible(%1)").arg(b)); }
    qint32 TimeInterval() override { return interval; }
    void SetTimeInterval(qint32 l) override {
        Enter(QStringLiteral("SetTimeInterval(%1)").arg(l));
        interval = l;
    }
    qint32 WindowState() override { return Enter(QStringLiteral("WindowState")), state; }
    void SetWindowState(qint32 l) override { Enter(QStringLiteral("SetWindowState(%1)").arg(l)); }
    qint32 Page() override { return Enter(QStringLiteral("Page")), page; }
    void SetPage(qint32 l) override {
        Enter(QStringLiteral("SetPage(%1)").arg(l));
        if (l < 1 || l > pages) throw clsError::SetNotPermitted();
        page = l;
    }
    qint32 Mode() override { return Enter(QStringLiteral("Mode")), mode; }
    void PanelStart() override { Enter(QStringLiteral("PanelStart")); }
    void PanelStop() override { Enter(QStringLiteral("PanelStop")); }
    bool Modified() override { return modified; }
    void ClearModified() override { modified = false; }
    bool OpenFile(const QString& p) override { return Enter(QStringLiteral("OpenFile(%1)").arg(p)), openResult; }
    bool SaveFile(const QString& p) override { return Enter(QStringLiteral("SaveFile(%1)").arg(p)), saveResult; }

private:
    // The name is the text before the first '(': "SetPage(3)" gives "SetPage", which is matched
    // against throwIn.
    void Enter(const QString& what) {
        log << what;
        const QString name = what.section(QLatin1Char('('), 0, 0);
        if (throwIn == name) throw std::runtime_error("window failure");
        if (throwIn == name + QStringLiteral("!")) throw clsError(5, QStringLiteral("Invalid procedure call or argument"));
    }
};

const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");

// Sends to the service's well-known name with a 10 s reply timeout. qWaitFor keeps the event loop
// turning for up to 15 s, so the server connection on this same thread can dispatch the call and
// send its answer.
QDBusMessage Call(const QDBusConnection& c, const QString& path, const QString& iface, const QString& member,
                  const QVariantList& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(clsPanelService::kServiceName, path, iface, member);
    m.setArguments(args);
    // Asynchronous: the service answers on this very thread.
    QDBusPendingCall p = c.asyncCall(m, 10000);
    QTest::qWaitFor([&] { return p.isFinished(); }, 15000);
    return p.reply();
}

// Properties.Set carries its value as a D-Bus variant, so property values in the rows are wrapped
// this way.
QVariant V(const QVariant& v) { return QVariant::fromValue(QDBusVariant(v)); }

} // namespace

// init gives each test a new FakeHost and service on the "server" connection. Clients are named
// connections "client1", "client2" and so on, numbered across the whole run, and cleanup
// disconnects every one still listed.
class tst_PanelService : public QObject {
    Q_OBJECT
    PrivateBus m_bus;
    std::unique_ptr<FakeHost> m_host;
    std::unique_ptr<clsPanelService> m_service;
    QStringList m_clients;
    int m_lNext = 0;

    QDBusConnection Server() { return QDBusConnection(QStringLiteral("server")); }
    // The name is recorded so that cleanup can disconnect it. m_lNext is never reset, so a name is
    // never reused within the run.
    QDBusConnection NewClient() {
        const QString name = QStringLiteral("client%1").arg(++m_lNext);
        m_clients << name;
        return QDBusConnection::connectToBus(m_bus.Address(), name);
    }
    // On failure it returns "error: " and the error name, so a failed creation shows in a QCOMPARE
    // instead of as an empty path.
    QString Create(const QDBusConnection& c) {
        const QDBusMessage r = Call(c, clsPanelService::kFactoryPath, clsPanelService::kFactoryInterface,
                                    QStringLiteral("Create"));
        if (r.type() != QDBusMessage::ReplyMessage) return QStringLiteral("error: ") + r.errorName();
        return r.arguments().value(0).value<QDBusObjectPath>().path();
    }
    QDBusMessage Member(const QDBusConnection& c, const QString& path, const QString& member,
                        const QVariantList& args = {}) {
        return Call(c, path, clsPanel::kInterface, member, args);
    }

private slots:
    // The whole test skips when dbus-daemon is missing. The "server" connection must exist before
    // init builds a service on it.
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) QSKIP("dbus-daemon is not installed");
        const QString why = m_bus.Start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("server")).isConnected());
    }
    // The service is given the host by reference and the "server" connection by name. The message
    // answerer and history are reset so that each test sees only its own boxes.
    void init() {
        m_host = std::make_unique<FakeHost>();
        m_service = std::make_unique<clsPanelService>(*m_host, Server());
        QVERIFY2(m_service->Register(), qPrintable(m_service->ErrorText()));
        clsMessageService::Instance().SetMessageAnswerer(nullptr);
        clsMessageService::Instance().ClearHistory();
    }
    // The service is destroyed before the clients disconnect, and while m_host still exists.
    void cleanup() {
        m_service.reset();
        for (const QString& c : std::as_const(m_clients)) QDBusConnection::disconnectFromBus(c);
        m_clients.clear();
        clsMessageService::Instance().SetMessageAnswerer(nullptr);
    }
    void cleanupTestCase() { QDBusConnection::disconnectFromBus(QStringLiteral("server")); }

    // Object paths are numbered from 1 in creation order per service, whichever client asks. Each
    // Create adds one reference, and Clients counts distinct connections: 2 here.
    void createGivesEachCallAnObjectOfItsOwn() {
        const QDBusConnection a = NewClient(), b = NewClient();
        const QString p1 = Create(a), p2 = Create(a), p3 = Create(b);
        QCOMPARE(p1, QStringLiteral("/Quorvel/clsPanel/1"));
        QCOMPARE(p2, QStringLiteral("/Quorvel/clsPanel/2"));
        QCOMPARE(p3, QStringLiteral("/Quorvel/clsPanel/3"));
        QCOMPARE(m_host->refs, 3);
        QCOMPARE(m_service->Clients().size(), 2);
        // Creating does not start the window.
        QVERIFY(m_host->log.isEmpty());
    }

    // Each row is one call on a fresh object. "Get:X" and "Set:X" go through the Properties
    // interface, and anything else is a method of clsPanel::kInterface. The log column lists only
    // the logging window calls, joined by spaces.
    void members_data() {
        QTest::addColumn<QString>("member");      // "Get:Name", "Set:Name" or a method
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("setup");       // host failure or state
        QTest::addColumn<QString>("error");       // expected error name, empty for a reply
        QTest::addColumn<QVariant>("result");     // expected first reply value (invalid: none checked)
        QTest::addColumn<QString>("log");         // window calls, joined by " "
        QTest::addColumn<int>("intervalAfter");
        QTest::addColumn<int>("modifiedAfter");   // -1: not checked

        const QString e387 = clsPanel::kErrorSetNotPermitted, failed = clsPanel::kErrorFailed;
        const QVariant none;
        auto row = [](const char* name, const QString& member, const QVariantList& args, const QString& setup,
                      const QString& error, const QVariant& result, const QString& log, int interval, int modified) {
            QTest::newRow(name) << member << args << setup << error << result << log << interval << modified;
        };
        row("Show", "Show", QVariantList{}, "", "", none, "Show", 100, -1);
        row("Hide", "Hide", QVariantList{}, "", "", none, "Hide", 100, -1);
        row("PanelStart", "PanelStart", QVariantList{}, "", "", none, "PanelStart", 100, -1);
        row("PanelStop", "PanelStop", QVariantList{}, "", "", none, "PanelStop", 100, -1);
        // Reading Modified returns the host flag without logging, and modifiedAfter 1 shows that
        // reading does not clear it.
        row("Modified", "Modified", QVariantList{}, "modified", "", QVariant(true), "", 100, 1);
        row("Visible get", "Get:Visible", QVariantList{}, "", "", QVariant(false), "Visible", 100, -1);
        row("Visible let", "Set:Visible", QVariantList{V(true)}, "", "", none, "SetVisible(1)", 100, -1);
        // A boolean property set with an integer variant is refused for its type and never reaches
        // the window.
        row("Visible let, number", "Set:Visible", QVariantList{V(1)}, "", "org.freedesktop.DBus.Error.InvalidArgs", none, "", 100, -1);
        row("TimeInterval get", "Get:TimeInterval", QVariantList{}, "", "", QVariant(100), "", 100, -1);
        // TimeInterval values 49 and 501 are refused before the window is called (empty log),
        // while 50 and 500 reach it. Page values, by contrast, reach the window and are refused
        // there.
        row("TimeInterval 49", "Set:TimeInterval", QVariantList{V(49)}, "", e387, none, "", 100, -1);
        row("TimeInterval 501", "Set:TimeInterval", QVariantList{V(501)}, "", e387, none, "", 100, -1);
        row("TimeInterval 50", "Set:TimeInterval", QVariantList{V(50)}, "", "", none, "SetTimeInterval(50)", 50, -1);
        row("TimeInterval 500", "Set:TimeInterval", QVariantList{V(500)}, "", "", none, "SetTimeInterval(500)", 500, -1);
        row("WindowState get", "Get:WindowState", QVariantList{}, "", "", QVariant(0), "WindowState", 100, -1);
        row("WindowState 2", "Set:WindowState", QVariantList{V(2)}, "", "", none, "SetWindowState(2)", 100, -1);
        // WindowState 2 passes through unchanged, while 1 and -7 both reach the window as 0.
        row("WindowState 1 is normal", "Set:WindowState", QVariantList{V(1)}, "", "", none, "SetWindowState(0)", 100, -1);
        row("WindowState -7 is normal", "Set:WindowState", QVariantList{V(-7)}, "", "", none, "SetWindowState(0)", 100, -1);
        row("Page get", "Get:Page", QVariantList{}, "", "", QVariant(1), "Page", 100, -1);
        row("Page 2", "Set:Page", QVariantList{V(2)}, "", "", none, "SetPage(2)", 100, -1);
        row("Page 0", "Set:Page", QVariantList{V(0)}, "", e387, none, "SetPage(0)", 100, -1);
        row("Page count+1", "Set:Page", QVariantList{V(3)}, "", e387, none, "SetPage(3)", 100, -1);
        row("Mode get", "Get:Mode", QVariantList{}, "", "", QVariant(0), "Mode", 100, -1);
        row("Mode is read-only", "Set:Mode", QVariantList{V(1)}, "", "org.freedesktop.DBus.Error.PropertyReadOnly", none, "", 100, -1);
        row("unknown property", "Get:Colour", QVariantList{}, "", "org.freedesktop.DBus.Error.UnknownProperty", none, "", 100, -1);
        // An empty path answers true and a relative path answers false; neither calls the window.
        row("OpenFile empty", "OpenFile", QVariantList{QString()}, "", "", QVariant(true), "", 100, -1);
        row("OpenFile relative", "OpenFile", QVariantList{"demo.xml"}, "", "", QVariant(false), "", 100, -1);
        row("OpenFile", "OpenFile", QVariantList{"/p/demo.xml"}, "", "", QVariant(true), "OpenFile(/p/demo.xml)", 100, -1);
        row("OpenFile fails", "OpenFile", QVariantList{"/p/demo.xml"}, "openFails", "", QVariant(false), "OpenFile(/p/demo.xml)", 100, -1);
        // The setup word "OpenFile" makes the host throw std::runtime_error; the reply is false,
        // not an error.
        row("OpenFile throws", "OpenFile", QVariantList{"/p/demo.xml"}, "OpenFile", "", QVariant(false), "OpenFile(/p/demo.xml)", 100, -1);
        row("OpenFile, number", "OpenFile", QVariantList{7}, "", "org.freedesktop.DBus.Error.InvalidArgs", none, "", 100, -1);
        row("SaveFile empty", "SaveFile", QVariantList{QString()}, "modified", "", QVariant(true), "", 100, 1);
        // modifiedAfter is 0 in every row with a non-empty path, whether SaveFile succeeds, fails
        // or throws, and also for the relative path (row "SaveFile relative"), which never reaches
        // the window. The empty path keeps the flag set.
        row("SaveFile", "SaveFile", QVariantList{"/p/a.xml"}, "modified", "", QVariant(true), "SaveFile(/p/a.xml)", 100, 0);
        row("SaveFile fails", "SaveFile", QVariantList{"/p/a.xml"}, "modified saveFails", "", QVariant(false), "SaveFile(/p/a.xml)", 100, 0);
        row("SaveFile throws", "SaveFile", QVariantList{"/p/a.xml"}, "modified SaveFile", "", QVariant(false), "SaveFile(/p/a.xml)", 100, 0);
        row("SaveFile relative", "SaveFile", QVariantList{"a.xml"}, "modified", "", QVariant(false), "", 100, 0);
        // Any name with any argument answers an empty string without touching the window or the
        // modified flag.
        row("Execute", "Execute", QVariantList{"anything", V(42)}, "modified", "", QVariant(QString()), "", 100, 1);
        // Both a std::runtime_error (Show) and a clsError (PanelStart!) come back as
        // clsPanel::kErrorFailed.
        row("Show fails", "Show", QVariantList{}, "Show", failed, none, "Show", 100, -1);
        row("PanelStart raises", "PanelStart", QVariantList{}, "PanelStart!", failed, none, "PanelStart", 100, -1);
        row("unknown method", "Shutdown", QVariantList{}, "", "org.freedesktop.DBus.Error.UnknownMethod", none, "", 100, -1);
    }

    // Every setup word other than "modified", "openFails" or "saveFails" becomes throwIn. A set
    // call sends the interface name and the property name ahead of the row's arguments.
    void members() {
        QFETCH(QString, member);
        QFETCH(QVariantList, args);
        QFETCH(QString, setup);
        QFETCH(QString, error);
        QFETCH(QVariant, result);
        QFETCH(QString, log);
        QFETCH(int, intervalAfter);
        QFETCH(int, modifiedAfter);

        const QStringList flags = setup.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& f : flags) {
            if (f == QLatin1String("modified")) m_host->modified = true;
            else if (f == QLatin1String("openFails")) m_host->openResult = false;
            else if (f == QLatin1String("saveFails")) m_host->saveResult = false;
            else m_host->throwIn = f;
        }
        const QDBusConnection c = NewClient();
        const QString path = Create(c);
        QDBusMessage reply;
        if (member.startsWith(QLatin1String("Get:")))
            reply = Call(c, path, kProps, QStringLiteral("Get"), {clsPanel::kInterface, member.mid(4)});
        else if (member.startsWith(QLatin1String("Set:")))
            reply = Call(c, path, kProps, QStringLiteral("Set"), QVariantList{clsPanel::kInterface, member.mid(4)} + args);
        else
            reply = Member(c, path, member, args);

        if (error.isEmpty()) {
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
            if (result.isValid()) {
                QVariant got = reply.arguments().value(0);
                // Properties.Get answers inside a variant while methods answer plain values, so
                // the value is unwrapped only when it is one.
                if (got.canConvert<QDBusVariant>()) got = got.value<QDBusVariant>().variant();
                QCOMPARE(got, result);
            }
        } else {
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), error);
            // A SetNotPermitted error must also carry "387" at the start of its message.
            if (error == clsPanel::kErrorSetNotPermitted) QVERIFY(reply.errorMessage().startsWith(QLatin1String("387")));
        }
        QCOMPARE(m_host->log.join(QLatin1Char(' ')), log);
        QCOMPARE(m_host->interval, intervalAfter);
        if (modifiedAfter >= 0) QCOMPARE(m_host->modified, bool(modifiedAfter));
        // The server lives on after any of these.
        QCOMPARE(Member(c, path, QStringLiteral("Modified")).type(), QDBusMessage::ReplyMessage);
    }

    // GetAll answers a{sv}, which arrives as a QDBusArgument and is read into a QVariantMap. The
    // map's sorted keys must be exactly the five properties. Visible must arrive as a bool and
    // TimeInterval as an int.
    void propertiesAllAtOnce() {
        const QDBusConnection c = NewClient();
        const QString path = Create(c);
        const QDBusMessage r = Call(c, path, kProps, QStringLiteral("GetAll"), {clsPanel::kInterface});
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
        const QDBusArgument arg = r.arguments().value(0).value<QDBusArgument>();
        QVariantMap all;
        arg >> all;
        QCOMPARE(all.keys(), (QStringList{"Mode", "Page", "TimeInterval", "Visible", "WindowState"}));
        QCOMPARE(all.value("Visible").metaType().id(), QMetaType::Bool);
        QCOMPARE(all.value("TimeInterval").metaType().id(), QMetaType::Int);
    }

    // The object's XML must declare its interface, property types and access, the Properties
    // interface and Release. The factory's XML must list the object just created as child node
    // "1".
    void introspectionDeclaresMembersAndChildren() {
        const QDBusConnection c = NewClient();
        const QString path = Create(c);
        const QDBusMessage obj = Call(c, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                      QStringLiteral("Introspect"));
        QCOMPARE(obj.type(), QDBusMessage::ReplyMessage);
        const QString xml = obj.arguments().value(0).toString();
        for (const char* part : {"<interface name=\"Quorvel._clsPanel\">",
                                 "<property name=\"Visible\" type=\"b\" access=\"readwrite\"/>",
                                 "<property name=\"TimeInterval\" type=\"i\" access=\"readwrite\"/>",
                                 "<property name=\"Mode\" type=\"i\" access=\"read\"/>",
                                 "<interface name=\"org.freedesktop.DBus.Properties\">", "<method name=\"Release\"/>"})
            QVERIFY2(xml.contains(QLatin1String(part)), part);
        // Nobody's object is hidden from introspection, though only its owner drives it.
        const QDBusMessage factory = Call(NewClient(), clsPanelService::kFactoryPath,
                                          QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                          QStringLiteral("Introspect"));
        const QString fxml = factory.arguments().value(0).toString();
        QVERIFY(fxml.contains(QLatin1String("<interface name=\"Quorvel.clsPanelFactory\">")));
        QVERIFY(fxml.contains(QLatin1String("<node name=\"1\"/>")));
    }

    // For a client that did not create the object, methods, Release and property sets all give
    // AccessDenied. The window stays untouched and the reference stays at 1, and the creator can
    // still drive the object afterwards.
    void onlyTheCreatorDrivesOrReleases() {
        const QDBusConnection a = NewClient(), b = NewClient();
        const QString path = Create(a);
        for (const QString& member : {QStringLiteral("Show"), QStringLiteral("Release")}) {
            const QDBusMessage r = Member(b, path, member);
            QCOMPARE(r.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        }
        const QDBusMessage prop = Call(b, path, kProps, QStringLiteral("Set"),
                                       {clsPanel::kInterface, QStringLiteral("TimeInterval"), V(200)});
        QCOMPARE(prop.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
        QVERIFY(m_host->log.isEmpty());
        QCOMPARE(m_host->interval, 100);
        QCOMPARE(m_host->refs, 1);
        QCOMPARE(Member(a, path, QStringLiteral("Show")).type(), QDBusMessage::ReplyMessage);
    }

    // After Release, every access gives UnknownObject, and so does a path that is not a number.
    // The second Release adds no unload, and node 1 disappears from the factory's introspection.
    void releasedObjectIsGone() {
        const QDBusConnection c = NewClient();
        const QString path = Create(c);
        QCOMPARE(Member(c, path, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_host->refs, 0);
        QCOMPARE(m_host->unloads, 1);
        const QString unknown = QStringLiteral("org.freedesktop.DBus.Error.UnknownObject");
        QCOMPARE(Member(c, path, QStringLiteral("Show")).errorName(), unknown);
        QCOMPARE(Member(c, path, QStringLiteral("Release")).errorName(), unknown);
        QCOMPARE(Call(c, path, kProps, QStringLiteral("Get"), {clsPanel::kInterface, QStringLiteral("Mode")}).errorName(),
                 unknown);
        QCOMPARE(Call(c, QStringLiteral("/Quorvel/clsPanel/x1"), clsPanel::kInterface, QStringLiteral("Show")).errorName(),
                 unknown);
        QCOMPARE(m_host->unloads, 1);
        QVERIFY(m_host->log.isEmpty());
        const QDBusMessage factory = Call(c, clsPanelService::kFactoryPath,
                                          QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                          QStringLiteral("Introspect"));
        QVERIFY(!factory.arguments().value(0).toString().contains(QLatin1String("<node name=\"1\"/>")));
    }

    // Each object holds one reference, so the window unloads only when the second object is
    // released.
    void windowStaysUntilEveryObjectIsReleased() {
        const QDBusConnection a = NewClient(), b = NewClient();
        const QString pa = Create(a), pb = Create(b);
        QCOMPARE(Member(a, pa, QStringLiteral("Show")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(Member(b, pb, QStringLiteral("Show")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_host->log, (QStringList{"Show", "Show"}));
        QCOMPARE(Member(a, pa, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_host->unloads, 0);
        QCOMPARE(Member(b, pb, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_host->unloads, 1);
    }

    // A QDBusConnection that goes out of scope stays registered by name, so closing a client here
    // means calling disconnectFromBus. The service then releases that client's objects; the
    // release is awaited for up to 10 s.
    void leavingClientReleasesItsObjects() {
        // A connection closes when its last handle goes.
        auto a = std::make_unique<QDBusConnection>(NewClient());
        const QString clientA = m_clients.last();
        const QString pa = Create(*a);
        {
            const QDBusConnection b = NewClient();
            Create(b);
            Create(b);
        }
        QCOMPARE(m_host->refs, 3);
        // The last name recorded is b's; taking it out of the list keeps cleanup from
        // disconnecting it again.
        QDBusConnection::disconnectFromBus(m_clients.takeLast());
        QVERIFY(QTest::qWaitFor([&] { return m_host->refs == 1; }, 10000));
        QCOMPARE(m_host->unloads, 0);
        QCOMPARE(m_service->Clients(), QStringList{a->baseService()});
        QCOMPARE(Member(*a, pa, QStringLiteral("Show")).type(), QDBusMessage::ReplyMessage);
        a.reset();
        // The handle is dropped and the name removed from the list before disconnecting, so
        // nothing keeps the connection open and cleanup skips it.
        QDBusConnection::disconnectFromBus(clientA);
        m_clients.removeAll(clientA);
        QVERIFY(QTest::qWaitFor([&] { return m_host->unloads == 1; }, 10000));
        QCOMPARE(m_service->ObjectCount(), 0);
    }

    // With exit-when-unused set, the second Release emits Unused once, and the service has already
    // given up its well-known name when the host's unload runs. A Create sent to the server
    // connection's unique name, bypassing the well-known name, is answered with kErrorFailed and
    // adds no reference.
    void activatedServerGivesUpItsNameBeforeUnloading() {
        QSignalSpy unused(m_service.get(), &clsPanelService::Unused);
        m_service->SetExitWhenUnused(true);
        int owned = -1;
        m_host->onUnload = [&] {
            // Runs inside the Release that brings refs to zero, recording whether the name was
            // still owned at that moment.
            owned = Server().interface()->isServiceRegistered(clsPanelService::kServiceName).value() ? 1 : 0;
        };
        const QDBusConnection a = NewClient();
        const QString p1 = Create(a), p2 = Create(a);
        QCOMPARE(Member(a, p1, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(unused.size(), 0);
        QCOMPARE(Member(a, p2, QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(unused.size(), 1);
        QCOMPARE(owned, 0);
        QVERIFY(!a.interface()->isServiceRegistered(clsPanelService::kServiceName).value());
        // A call that still reaches the ending process is refused, not lost.
        QDBusMessage m = QDBusMessage::createMethodCall(Server().baseService(), clsPanelService::kFactoryPath,
                                                        clsPanelService::kFactoryInterface, QStringLiteral("Create"));
        QDBusPendingCall p = a.asyncCall(m, 10000);
        QVERIFY(QTest::qWaitFor([&] { return p.isFinished(); }, 15000));
        QCOMPARE(p.reply().errorName(), clsPanel::kErrorFailed);
        QCOMPARE(m_host->refs, 0);
    }

    // Without any client, Unused fires after the 300 ms delay and the window is not unloaded. The
    // second part builds a fresh service with init, and a Create within the delay keeps Unused
    // from firing during 600 ms.
    void activatedServerWithoutClientsEnds() {
        QSignalSpy unused(m_service.get(), &clsPanelService::Unused);
        m_service->SetExitWhenUnused(true, 300);
        QVERIFY(unused.wait(5000));
        QCOMPARE(m_host->unloads, 0);

        // A client that came in time keeps it.
        init();
        QSignalSpy unused2(m_service.get(), &clsPanelService::Unused);
        m_service->SetExitWhenUnused(true, 300);
        Create(NewClient());
        QTest::qWait(600);
        QCOMPARE(unused2.size(), 0);
    }

    // A second service on another connection cannot register the taken name, and its ErrorText
    // says so. After it is destroyed and disconnected, the first service still creates objects.
    void secondServerFindsTheNameTaken() {
        QDBusConnection other = QDBusConnection::connectToBus(m_bus.Address(), QStringLiteral("server2"));
        FakeHost host;
        {
            clsPanelService second(host, other);
            QVERIFY(!second.Register());
            QVERIFY(second.ErrorText().contains(QLatin1String("another owner")));
        }
        QDBusConnection::disconnectFromBus(QStringLiteral("server2"));
        // The first one still answers.
        QVERIFY(Create(NewClient()).startsWith(QLatin1String("/Quorvel/clsPanel/")));
    }

    // Show must run on the thread the service lives on, which is the test's own thread.
    void callsRunOnTheWindowThread() {
        const QDBusConnection c = NewClient();
        QCOMPARE(Member(c, Create(c), QStringLiteral("Show")).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(m_host->showThread, QThread::currentThread());
    }

    // A box the user has open (a modal loop of its own) does not hold a client.
    void openBoxDoesNotHoldClients() {
        const QDBusConnection c = NewClient();
        const QString path = Create(c);
        QVariant answeredInside;
        clsMessageService::Instance().SetMessageAnswerer([&](const MessageRequest&) {
            QDBusMessage m = QDBusMessage::createMethodCall(clsPanelService::kServiceName, path, kProps,
                                                            QStringLiteral("Get"));
            m.setArguments({clsPanel::kInterface, QStringLiteral("TimeInterval")});
            QDBusPendingCall p = c.asyncCall(m, 10000);
            QEventLoop box;
            QTimer::singleShot(8000, &box, &QEventLoop::quit);
            auto* w = new QDBusPendingCallWatcher(p, &box);
            connect(w, &QDBusPendingCallWatcher::finished, &box, &QEventLoop::quit);
            box.exec();
            if (p.isFinished() && !p.isError())
                answeredInside = p.reply().arguments().value(0).value<QDBusVariant>().variant();
            return int(MsgBox::OK);
        });
        QCOMPARE(clsMessageService::Instance().Show({QStringLiteral("Saved."), QString(), MsgBox::OKOnly}),
                 int(MsgBox::OK));
        QCOMPARE(answeredInside, QVariant(100));
    }

    // A box that a client's own call raises must not hold the reply either.
    void boxRaisedByACallDoesNotHoldIt_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << int(MsgBox::Exclamation) << int(MsgBox::OK);
        QTest::newRow("Yes/No, No by default") << int(MsgBox::YesNo | MsgBox::DefaultButton2) << int(MsgBox::No);
    }
    // A box raised inside a client call never reaches the answerer. It gets the default answer
    // straight away: OK for Exclamation, No for YesNo with DefaultButton2. It is recorded as
    // modeless. The answerer would wait 12 s, longer than the 10 s call timeout, so the reply
    // would time out if it ran.
    void boxRaisedByACallDoesNotHoldIt() {
        QFETCH(int, buttons);
        QFETCH(int, answer);
        bool asked = false;
        clsMessageService::Instance().SetMessageAnswerer([&](const MessageRequest&) {
            // A user who leaves the box open for a long time.
            asked = true;
            QTest::qWait(12000);
            return int(MsgBox::Cancel);
        });
        int got = -1;
        m_host->onShow = [&] { got = clsMessageService::Instance().Show({QStringLiteral("Loading Failed."), QString(), buttons}); };
        const QDBusConnection c = NewClient();
        const QString path = Create(c);
        QCOMPARE(Member(c, path, QStringLiteral("Show")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(!asked);
        QCOMPARE(got, answer);
        const QList<MessageRequest>& h = clsMessageService::Instance().History();
        QVERIFY(!h.isEmpty());
        QCOMPARE(h.last().strPrompt, QStringLiteral("Loading Failed."));
        QVERIFY(h.last().bModeless);
        // Outside client calls boxes are modal again.
        QVERIFY(!clsMessageService::Instance().IsModeless());
    }
};

// QTEST_MAIN provides the application and event loop that the D-Bus connections and nested loops
// need.
QTEST_MAIN(tst_PanelService)
#include "tst_panelservice.moc"
