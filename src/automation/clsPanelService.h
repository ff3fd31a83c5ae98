#pragma once
// clsPanelService: puts the automation objects on a D-Bus connection. It owns the
// well-known name "Quorvel.clsPanel", the factory object "/Quorvel/clsPanel"
// (interface "Quorvel.clsPanelFactory", Create() -> o) and every clsPanel a client
// created ("/Quorvel/clsPanel/N"). Each object belongs to the client whose unique
// bus name created it: only that client may call it, and its objects go when it
// calls Release or when its connection closes (a crashed client must not hold the
// window forever). Each object is one count in the window's client count.
//
// Calls run on the thread of the service (the window's), one at a time; while one
// runs, message boxes do not hold it (clsMessageService modeless), so a client
// always gets its reply.
//
// A process started by bus activation sets SetExitWhenUnused: when the last
// object is released (or no client came within the idle time) the name is given
// up at once, so that the next call starts a fresh process, and Unused() tells
// the program to end.
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QTimer>
#include <map>
#include <memory>

namespace qv {

class IPanelHost;
class clsPanel;

class clsPanelService : public QDBusVirtualObject {
    Q_OBJECT
public:
    static inline const QString kServiceName = QStringLiteral("Quorvel.clsPanel");
    static inline const QString kFactoryPath = QStringLiteral("/Quorvel/clsPanel");
    static inline const QString kFactoryInterface = QStringLiteral("Quorvel.clsPanelFactory");

    // The host must outlive the service.
    clsPanelService(IPanelHost& host, const QDBusConnection& connection, QObject* parent = nullptr);
    ~clsPanelService() override;

    // Registers the objects and then the name. False (with the reason in
    // ErrorText) when there is no bus or the name has another owner.
    bool Register();
    QString ErrorText() const { return m_strError; }
    // Gives up the name and the objects (the objects are dropped without touching
    // the window's client count: the program is ending).
    void Unregister();

    void SetExitWhenUnused(bool bExit, int lIdleMs = 60000);

    qint32 ObjectCount() const { return qint32(m_objects.size()); }
    // Unique names of the clients that hold objects.
    QStringList Clients() const;

    // QDBusVirtualObject
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

signals:
    // Exit-when-unused mode: nothing holds the process any more.
    void Unused();

private:
    void HandleFactory(const QDBusMessage& msg);
    void HandleObject(qint32 lId, const QDBusMessage& msg);
    void Create(const QDBusMessage& msg);
    void ReleaseObject(qint32 lId);
    void ClientGone(const QString& strClient);
    void CheckUnused();
    void Reply(const QDBusMessage& reply);

    IPanelHost& m_host;
    QDBusConnection m_connection;
    QDBusServiceWatcher m_watcher;
    QTimer m_idle;
    // Shared so that a call keeps its object alive if the client goes meanwhile.
    std::map<qint32, std::shared_ptr<clsPanel>> m_objects;
    qint32 m_lNextId = 1;
    bool m_bRegistered = false;
    bool m_bExitWhenUnused = false;
    bool m_bFinished = false;  // exit-when-unused: the name is given up
    QString m_strError;
};

} // namespace qv
