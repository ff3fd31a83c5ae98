/*
 * Serves every path under /Quorvel/clsPanel as one virtual D-Bus object. handleMessage leaves
 * introspection and peer calls for the factory and live objects to the connection. Factory calls
 * go to Create; object calls pass an owner check and then either Release or
 * clsPanel::HandleMessage. Objects are kept in m_objects by id, and each one is matched by an
 * AddRef and Release on the host. A service watcher releases the objects of clients that leave. In
 * exit-when-unused mode, ReleaseObject or the idle timer gives up the name and emits Unused.
 * Register has to succeed before any call arrives.
 */
#include "automation/clsPanelService.h"
#include "automation/IPanelHost.h"
#include "automation/clsPanel.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QScopeGuard>

namespace qv {

namespace {

// Introspect counts whether the interface is omitted or names Introspectable.
bool IsIntrospect(const QDBusMessage& msg) {
    return msg.member() == QLatin1String("Introspect") &&
           (msg.interface().isEmpty() || msg.interface() == QLatin1String("org.freedesktop.DBus.Introspectable"));
}

bool IsPeer(const QDBusMessage& msg) { return msg.interface() == QLatin1String("org.freedesktop.DBus.Peer"); }

} // namespace

// The watcher reports only disconnections, to ClientGone. The idle timer fires once, to
// CheckUnused, and only SetExitWhenUnused starts it.
clsPanelService::clsPanelService(IPanelHost& host, const QDBusConnection& connection, QObject* parent)
    : QDBusVirtualObject(parent), m_host(host), m_connection(connection) {
    m_watcher.setConnection(m_connection);
    m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, &clsPanelService::ClientGone);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &clsPanelService::CheckUnused);
}

// Unregister drops the objects without calling Release on the host.
clsPanelService::~clsPanelService() { Unregister(); }

// The object tree is registered before the name, so calls arriving once the name is visible
// already find it. If the name fails, the tree is removed again, so a later Register can retry
// cleanly.
bool clsPanelService::Register() {
    m_strError.clear();
    if (m_bRegistered) return true;
    if (!m_connection.isConnected()) {
        m_strError = QStringLiteral("no D-Bus connection: ") + m_connection.lastError().message();
        return false;
    }
    if (!m_connection.registerVirtualObject(kFactoryPath, this, QDBusConnection::SubPath)) {
        m_strError = QStringLiteral("the object path %1 is taken on this connection").arg(kFactoryPath);
        return false;
    }
    if (!m_connection.registerService(kServiceName)) {
        m_connection.unregisterObject(kFactoryPath, QDBusConnection::UnregisterTree);
        m_strError = QStringLiteral("the name %1 has another owner").arg(kServiceName);
        return false;
    }
    m_bRegistered = true;
    m_bFinished = false;
    return true;
}

void clsPanelService::Unregister() {
    m_idle.stop();
    if (m_bRegistered) {
        // Once finished, the name was already given up by ReleaseObject or CheckUnused.
        if (!m_bFinished) m_connection.unregisterService(kServiceName);
        m_connection.unregisterObject(kFactoryPath, QDBusConnection::UnregisterTree);
        m_bRegistered = false;
    }
    for (const auto& [id, obj] : m_objects) m_watcher.removeWatchedService(obj->Owner());
    m_objects.clear();
}

void clsPanelService::SetExitWhenUnused(bool bExit, int lIdleMs) {
    m_bExitWhenUnused = bExit;
    m_idle.stop();
    // With no objects, for example SetExitWhenUnused(true) and no Create within 60000 ms,
    // CheckUnused ends the process; Create stops the timer.
    if (bExit && m_objects.empty()) m_idle.start(lIdleMs);
}

QStringList clsPanelService::Clients() const {
    QStringList out;
    for (const auto& [id, obj] : m_objects)
        if (!out.contains(obj->Owner())) out << obj->Owner();
    return out;
}

// ============================================================ dispatch

bool clsPanelService::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    // Signals and replies are not handled here; false leaves them to the connection.
    if (message.type() != QDBusMessage::MethodCallMessage) return false;
    // The bus's own interfaces are answered by the connection itself.
    if (IsIntrospect(message) || IsPeer(message)) {
        // The connection answers these using introspect(). A path with an unknown id falls through
        // and gets UnknownObject below.
        if (message.path() == kFactoryPath) return false;
        bool bOk = false;
        const qint32 id = message.path().mid(kFactoryPath.size() + 1).toInt(&bOk);
        if (bOk && m_objects.count(id)) return false;
    }
    // From here on, message boxes stay modeless for the whole call; the scope guard ends that on
    // every return path, exceptions included.
    clsMessageService::Instance().BeginModeless();
    auto done = qScopeGuard([] { clsMessageService::Instance().EndModeless(); });
    if (message.path() == kFactoryPath) {
        // Properties on the factory are left to the connection.
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) return false;
        HandleFactory(message);
        return true;
    }
    // "/Quorvel/clsPanel/7" gives "7" and id 7. The round trip refuses spellings such as "07", and
    // "7/x" fails toInt.
    const QString tail = message.path().mid(kFactoryPath.size() + 1);
    bool bOk = false;
    const qint32 id = tail.toInt(&bOk);
    if (!bOk || QString::number(id) != tail || !m_objects.count(id)) {
        Reply(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                       QStringLiteral("No such object: %1").arg(message.path())));
        return true;
    }
    HandleObject(id, message);
    return true;
}

QString clsPanelService::introspect(const QString& path) const {
    if (path == kFactoryPath) {
        QString xml = QStringLiteral("  <interface name=\"%1\">\n"
                                     "    <method name=\"Create\">\n"
                                     "      <arg name=\"object\" type=\"o\" direction=\"out\"/>\n"
                                     "    </method>\n"
                                     "  </interface>\n")
                          .arg(kFactoryInterface);
        // One child node per live object, so introspecting the factory lists the current objects.
        for (const auto& [id, obj] : m_objects) xml += QStringLiteral("  <node name=\"%1\"/>\n").arg(id);
        return xml;
    }
    // Every other path that reaches here is a panel object.
    return clsPanel::IntrospectionXml();
}

void clsPanelService::Reply(const QDBusMessage& reply) {
    // A failed send is only logged; the call itself has already run.
    if (!m_connection.send(reply)) DebugPrint(QStringLiteral("clsPanelService - a reply could not be sent"));
}

void clsPanelService::HandleFactory(const QDBusMessage& msg) {
    // Create with arguments is answered as, e.g., "No such method: Create(s)".
    const bool bOurs = msg.interface().isEmpty() || msg.interface() == kFactoryInterface;
    if (bOurs && msg.member() == QLatin1String("Create") && msg.signature().isEmpty()) {
        Create(msg);
        return;
    }
    if (!bOurs) {
        Reply(msg.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                   QStringLiteral("No such interface: ") + msg.interface()));
        return;
    }
    Reply(msg.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                               QStringLiteral("No such method: %1(%2)").arg(msg.member(), msg.signature())));
}

void clsPanelService::Create(const QDBusMessage& msg) {
    if (m_bFinished) {
        // The name is given up and the window is going: a new call of the client
        // starts a fresh process.
        Reply(msg.createErrorReply(clsPanel::kErrorFailed, QStringLiteral("0: Quorvel is closing; call again")));
        return;
    }
    const QString client = msg.service();
    // Ids start at 1 and only grow, so a released id is not reused in this process.
    const qint32 id = m_lNextId++;
    auto obj = std::make_shared<clsPanel>(m_host, id, client);
    // Worked out before the insert; afterwards Clients() would always contain the caller.
    const bool bNewClient = !Clients().contains(client);
    m_objects.emplace(id, obj);
    m_idle.stop();
    try {
        m_host.AddRef();
    } catch (const std::exception& e) {
        // The id stays used; the client gets the host's error.
        m_objects.erase(id);
        Reply(clsPanel::ErrorReply(msg, e));
        return;
    }
    // The path is replied before the watch is set up.
    Reply(msg.createReply(QVariant::fromValue(QDBusObjectPath(obj->Path()))));
    // Only the first object of a client adds a watch. A sender with no name is never watched.
    if (!bNewClient || client.isEmpty()) return;
    m_watcher.addWatchedService(client);
    // A client that left before the watch was in place would never be reported:
    // ask the bus (after the watch, on the same connection) whether it is still there.
    auto* pending = new QDBusPendingCallWatcher(m_connection.interface()->asyncCall(
                                                    QStringLiteral("NameHasOwner"), client),
                                                this);
    // If the bus says the name has no owner, that client's objects are released. A failed query
    // changes nothing.
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, client](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<bool> reply = *w;
        if (reply.isValid() && !reply.value()) ClientGone(client);
    });
}

void clsPanelService::HandleObject(qint32 lId, const QDBusMessage& msg) {
    // Held by value so the object lives until the reply is built, even if a release runs during
    // the call.
    const std::shared_ptr<clsPanel> obj = m_objects.at(lId);
    // Compared by unique bus name: another connection of the same user is still refused.
    if (msg.service() != obj->Owner()) {
        Reply(msg.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                   QStringLiteral("%1 belongs to another client").arg(msg.path())));
        return;
    }
    const bool bOurs = msg.interface().isEmpty() || msg.interface() == clsPanel::kInterface;
    // Only Release with no arguments is taken here; with arguments it reaches clsPanel and gets
    // InvalidArgs.
    if (bOurs && msg.member() == QLatin1String("Release") && msg.signature().isEmpty()) {
        // The reply goes first: releasing the last object unloads the window,
        // and an activated process ends after that.
        Reply(msg.createReply());
        ReleaseObject(lId);
        return;
    }
    Reply(obj->HandleMessage(msg));
}

// ============================================================ release

void clsPanelService::ReleaseObject(qint32 lId) {
    const auto it = m_objects.find(lId);
    // An unknown id does nothing, so ClientGone after a Release, or a repeat, is harmless.
    if (it == m_objects.end()) return;
    const QString owner = it->second->Owner();
    m_objects.erase(it);
    // The watch goes only when the owner has no object left.
    if (!Clients().contains(owner)) m_watcher.removeWatchedService(owner);
    // True only in exit mode, on the first time the map empties.
    const bool bLast = m_objects.empty() && m_bExitWhenUnused && !m_bFinished;
    if (bLast) {
        // Give up the name before the window unloads, so that a client calling
        // meanwhile starts a new process instead of reaching this ending one.
        // (The blocking call also makes sure the replies sent before are out.)
        m_bFinished = true;
        m_connection.unregisterService(kServiceName);
    }
    try {
        // The object is already gone from the map; a throwing host Release is only logged.
        m_host.Release();
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("clsPanelService - Release - ") + QString::fromUtf8(e.what()));
    }
    // Emitted after the host's Release, so the window has already dropped this count.
    if (bLast) emit Unused();
}

void clsPanelService::ClientGone(const QString& strClient) {
    // The ids are collected first because ReleaseObject erases from m_objects.
    QList<qint32> ids;
    for (const auto& [id, obj] : m_objects)
        if (obj->Owner() == strClient) ids << id;
    if (!ids.isEmpty())
        DebugPrint(QStringLiteral("clsPanelService - client %1 left; releasing %2 object(s)").arg(strClient).arg(ids.size()));
    for (qint32 id : ids) ReleaseObject(id);
}

void clsPanelService::CheckUnused() {
    // Fires only in exit mode, with no objects, and once. The name is given up only if Register
    // had taken it.
    if (!m_bExitWhenUnused || !m_objects.empty() || m_bFinished) return;
    m_bFinished = true;
    if (m_bRegistered) m_connection.unregisterService(kServiceName);
    emit Unused();
}

} // namespace qv
