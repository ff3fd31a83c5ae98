/*
 * Implements the automation object that a D-Bus client drives, and its message handling. Most
 * members only forward to the shared IPanelHost. Setters check or normalise their values first,
 * and OpenFile and SaveFile check the path. HandleMessage sends org.freedesktop.DBus.Properties
 * calls to Properties and all others to Call, which picks a member by name and signature. Anything
 * thrown on the way becomes an error reply through ErrorReply. The alarm members all go through
 * AlarmVerb, which opens the alarm journal of the current variable store and runs one textual
 * verb. The client's login name is taken from the bus.
 */
#include "automation/clsPanel.h"
#include "automation/IPanelHost.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "alarms/IAlarmJournal.h"
#include "alarms/modAlarmRequests.h"
#include "platform/modLocale.h"
#include "runtime/IVarStore.h"
#include "runtime/clsVarStoreUrl.h"
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>
#include <QDir>
#include <QVariantMap>

namespace qv {

namespace {

// Standard properties interface; HandleMessage checks for it before any other interface, so
// Get/Set/GetAll never reach Call.
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// One row per D-Bus property. Properties uses the first character of the signature to choose the
// required value type (Bool for 'b', Int otherwise), and bWritable to refuse Set with
// PropertyReadOnly.
struct PropertyInfo {
    const char* name;
    const char* signature;
    bool bWritable;
};

// In interface order.
const PropertyInfo kPropertyTable[] = {
    {"Visible", "b", true},
    {"TimeInterval", "i", true},
    {"WindowState", "i", true},
    {"Page", "i", true},
    {"Mode", "i", false},
};

// Linear, case-sensitive lookup by name; "visible" finds nothing, and Properties turns the nullptr
// into UnknownProperty.
const PropertyInfo* FindProperty(const QString& name) {
    for (const PropertyInfo& p : kPropertyTable)
        if (name == QLatin1String(p.name)) return &p;
    return nullptr;
}

// Wraps createErrorReply for the standard D-Bus error names, which are passed as Latin-1 literals.
QDBusMessage Error(const QDBusMessage& msg, const char* name, const QString& text) {
    return msg.createErrorReply(QString::fromLatin1(name), text);
}

// Paths are the client's, but the server's working folder is not: a relative
// path would name some other file.
bool UsablePath(const QString& strPath, const char* who) {
    // For example "/home/u/plant.qpl" passes, while "plant.qpl" or "../plant.qpl" is logged and
    // refused.
    if (QDir::isAbsolutePath(strPath)) return true;
    DebugPrint(QStringLiteral("clsPanel::%1 - not an absolute path: %2").arg(QLatin1String(who), strPath));
    return false;
}

} // namespace

// m_host is a reference, so the host has to outlive every clsPanel made on it.
clsPanel::clsPanel(IPanelHost& host, qint32 lId, QString strOwner)
    : m_host(host), m_lId(lId), m_strOwner(std::move(strOwner)) {}

// Id 3 gives "/Quorvel/clsPanel/3": the factory path plus "/" plus the decimal id, which
// clsPanelService::handleMessage parses back to find the object.
QString clsPanel::Path() const { return QStringLiteral("/Quorvel/clsPanel/%1").arg(m_lId); }

// ============================================================ members

void clsPanel::Show() { m_host.Show(); }

void clsPanel::Hide() { m_host.Hide(); }

bool clsPanel::Visible() { return m_host.Visible(); }

void clsPanel::SetVisible(bool bVisible) { m_host.SetVisible(bVisible); }

qint32 clsPanel::TimeInterval() { return m_host.TimeInterval(); }

void clsPanel::SetTimeInterval(qint32 lInterval) {
    // Inclusive bounds: 50 and 500 are accepted, 49 or 501 throw before the host is touched, so a
    // refused value leaves the interval as it was.
    if (lInterval < 50 || lInterval > 500) throw clsError::SetNotPermitted();
    m_host.SetTimeInterval(lInterval);
}

qint32 clsPanel::WindowState() { return m_host.WindowState(); }

// The host only ever sees 0 or 2; a request of 1 or -5 is stored as 0.
void clsPanel::SetWindowState(qint32 lState) { m_host.SetWindowState(lState == 2 ? 2 : 0); }

qint32 clsPanel::Page() { return m_host.Page(); }

void clsPanel::SetPage(qint32 lPage) { m_host.SetPage(lPage); }

qint32 clsPanel::Mode() { return m_host.Mode(); }

void clsPanel::PanelStart() { m_host.PanelStart(); }

void clsPanel::PanelStop() { m_host.PanelStop(); }

bool clsPanel::Modified() { return m_host.Modified(); }

// Arguments are ignored and the QVariant is invalid; Call sends it to the client as an empty
// string.
QVariant clsPanel::Execute(const QString&, const QVariant&) { return QVariant(); }

bool clsPanel::OpenFile(const QString& strPath) {
    // An empty path succeeds at once, before the dialog check, so it never throws 10.
    if (strPath.isEmpty()) return true;
    // The dialog's own loop runs this call; the dialog would go on acting, by row
    // number or through models it holds, on whatever panel is loaded when it ends.
    if (clsMessageService::Instance().IsShowing())
        throw clsError(10, QStringLiteral("OpenFile refused: a dialog is open in the window; try again once it is closed"));
    // The dialog check comes first, so while a dialog is open even a relative path throws 10
    // rather than returning false.
    if (!UsablePath(strPath, "OpenFile")) return false;
    // Only std::exception from the host is turned into false. The dialog refusal above is thrown
    // outside this try and reaches the client as an error.
    try {
        return m_host.OpenFile(strPath);
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("clsPanel::OpenFile - ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool clsPanel::SaveFile(const QString& strPath) {
    // An empty path returns true before ClearModified, so the modified flag is kept.
    if (strPath.isEmpty()) return true;
    bool bResult = false;
    // A relative path skips the save; bResult stays false, but ClearModified below still runs.
    if (UsablePath(strPath, "SaveFile")) {
        try {
            bResult = m_host.SaveFile(strPath);
        } catch (const std::exception& e) {
            DebugPrint(QStringLiteral("clsPanel::SaveFile - ") + QString::fromUtf8(e.what()));
        }
    }
    // Whatever the save gave: a client asks Modified to decide whether to save,
    // and is told the document counts as handled.
    m_host.ClearModified();
    return bResult;
}

// ============================================================ D-Bus

QString clsPanel::IntrospectionXml() {
    // Has to stay in step with Call's dispatch and with kPropertyTable: Mode is "read" here and
    // not writable there. Release is listed because the service answers it for this object.
    return QStringLiteral(
        "  <interface name=\"Quorvel._clsPanel\">\n"
        "    <method name=\"Show\"/>\n"
        "    <method name=\"Hide\"/>\n"
        "    <property name=\"Visible\" type=\"b\" access=\"readwrite\"/>\n"
        "    <property name=\"TimeInterval\" type=\"i\" access=\"readwrite\"/>\n"
        "    <property name=\"WindowState\" type=\"i\" access=\"readwrite\"/>\n"
        "    <property name=\"Page\" type=\"i\" access=\"readwrite\"/>\n"
        "    <property name=\"Mode\" type=\"i\" access=\"read\"/>\n"
        "    <method name=\"PanelStart\"/>\n"
        "    <method name=\"PanelStop\"/>\n"
        "    <method name=\"Modified\">\n"
        "      <arg name=\"result\" type=\"b\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"Execute\">\n"
        "      <arg name=\"strCmd\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"vntParam\" type=\"v\" direction=\"in\"/>\n"
        "      <arg name=\"result\" type=\"v\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"OpenFile\">\n"
        "      <arg name=\"strPath\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"result\" type=\"b\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"SaveFile\">\n"
        "      <arg name=\"strPath\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"result\" type=\"b\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"AlarmList\">\n"
        "      <arg name=\"result\" type=\"as\" direction=\"out\"/>\n"
        "    </method>\n"
        "    <method name=\"AlarmAck\">\n"
        "      <arg name=\"strId\" type=\"s\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"AlarmAckAll\"/>\n"
        "    <method name=\"AlarmShelve\">\n"
        "      <arg name=\"strId\" type=\"s\" direction=\"in\"/>\n"
        "      <arg name=\"lMinutes\" type=\"i\" direction=\"in\"/>\n"
        "      <arg name=\"strReason\" type=\"s\" direction=\"in\"/>\n"
        "    </method>\n"
        "    <method name=\"Release\"/>\n"
        "  </interface>\n");
}

// Picks the error name from the clsError number. For example, clsError 5 "no alarm server has run
// on …" becomes Failed with text "5: no alarm server…". Any other std::exception becomes Failed
// "0: " plus what().
QDBusMessage clsPanel::ErrorReply(const QDBusMessage& msg, const std::exception& e) {
    if (const auto* err = dynamic_cast<const clsError*>(&e)) {
        const QString text = QStringLiteral("%1: %2").arg(err->Number()).arg(err->Description());
        const QString& name = err->Number() == 387 ? kErrorSetNotPermitted
                              : err->Number() == 10 ? kErrorDialogOpen
                                                    : kErrorFailed;
        return msg.createErrorReply(name, text);
    }
    return msg.createErrorReply(kErrorFailed, QStringLiteral("0: ") + QString::fromUtf8(e.what()));
}

QDBusMessage clsPanel::HandleMessage(const QDBusMessage& msg) {
    try {
        // An empty interface is allowed, as D-Bus lets a call omit it; such calls go on to Call.
        if (msg.interface() == kProperties) return Properties(msg);
        if (!msg.interface().isEmpty() && msg.interface() != kInterface)
            return Error(msg, "org.freedesktop.DBus.Error.UnknownInterface",
                         QStringLiteral("No such interface: ") + msg.interface());
        return Call(msg);
    } catch (const std::exception& e) {
        return ErrorReply(msg, e);
    } catch (...) {
        return msg.createErrorReply(kErrorFailed, QStringLiteral("0: unknown error"));
    }
}

namespace {
// Declared ahead because Call uses it and the definition comes later, in the second anonymous
// namespace.
QString CallerName(const QDBusMessage& msg);
}

QDBusMessage clsPanel::Call(const QDBusMessage& msg) {
    const QString member = msg.member();
    const QString sig = msg.signature();
    const QVariantList args = msg.arguments();
    // Runs a void member with no arguments and answers with an empty reply.
    auto none = [&](void (clsPanel::*fn)()) {
        (this->*fn)();
        return msg.createReply();
    };
    // Both the member and the exact signature must match. A known member called with other
    // arguments falls through to the InvalidArgs loop below.
    if (sig.isEmpty()) {
        if (member == QLatin1String("Show")) return none(&clsPanel::Show);
        if (member == QLatin1String("Hide")) return none(&clsPanel::Hide);
        if (member == QLatin1String("PanelStart")) return none(&clsPanel::PanelStart);
        if (member == QLatin1String("PanelStop")) return none(&clsPanel::PanelStop);
        // The bool and the QStringList are marshalled as "b" and "as", matching the introspection.
        if (member == QLatin1String("Modified")) return msg.createReply(Modified());
        if (member == QLatin1String("AlarmList")) return msg.createReply(AlarmList());
        if (member == QLatin1String("AlarmAckAll")) {
            // Acknowledgements are recorded under the caller's login name; AlarmList passes none.
            AlarmAckAll(CallerName(msg));
            return msg.createReply();
        }
    }
    if (sig == QLatin1String("s")) {
        // A signature of "s" guarantees one string argument, so args.value(0) is present.
        if (member == QLatin1String("OpenFile")) return msg.createReply(OpenFile(args.value(0).toString()));
        if (member == QLatin1String("SaveFile")) return msg.createReply(SaveFile(args.value(0).toString()));
        if (member == QLatin1String("AlarmAck")) {
            AlarmAck(args.value(0).toString(), CallerName(msg));
            return msg.createReply();
        }
    }
    if (sig == QLatin1String("sis") && member == QLatin1String("AlarmShelve")) {
        AlarmShelve(args.value(0).toString(), args.value(1).toInt(), args.value(2).toString(), CallerName(msg));
        return msg.createReply();
    }
    if (sig == QLatin1String("sv") && member == QLatin1String("Execute")) {
        // The variant argument arrives wrapped in QDBusVariant and is unwrapped before Execute
        // sees it.
        const QVariant result = Execute(args.value(0).toString(), args.value(1).value<QDBusVariant>().variant());
        // D-Bus has no empty Variant: an Empty result travels as an empty text.
        return msg.createReply(QVariant::fromValue(QDBusVariant(result.isValid() ? result : QVariant(QString()))));
    }
    // Release is listed because HandleObject takes Release only with no arguments. "Release" with
    // arguments, or "Show" with signature "i", ends here as "Wrong arguments (i) for Show". An
    // unlisted name such as "Foo" gets UnknownMethod.
    static const char* const kMembers[] = {"Show", "Hide", "PanelStart", "PanelStop", "Modified",
                                           "Execute", "OpenFile", "SaveFile", "Release", "AlarmList",
                                           "AlarmAck", "AlarmAckAll", "AlarmShelve"};
    for (const char* m : kMembers)
        if (member == QLatin1String(m))
            return Error(msg, "org.freedesktop.DBus.Error.InvalidArgs",
                         QStringLiteral("Wrong arguments (%1) for %2").arg(sig, member));
    return Error(msg, "org.freedesktop.DBus.Error.UnknownMethod", QStringLiteral("No such method: ") + member);
}

namespace {

// The login name of the process that sent `msg`, as the bus knows it.
QString CallerName(const QDBusMessage& msg) {
    // Asks the session bus for the uid owning the sender's unique name. When no bus interface is
    // available, it uses this process's own uid.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    const uint uid = bus ? bus->serviceUid(msg.service()).value() : static_cast<uint>(::getuid());
    const passwd* pw = ::getpwuid(uid);
    // The uid's passwd entry gives the login name; a uid with no entry is sent as its decimal
    // number, e.g. "1000".
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(uid);
}

// The journal URL is derived from the current variable store URL. For "sqlite:/data/p.db" the part
// after the 7-character prefix, "/data/p.db", must exist; otherwise it throws 5 with the store URL
// redacted.
int AlarmVerb(const QStringList& words, const QString& user, QStringList& out) {
    const QString url = CurrentVarStoreUrl();
    const QString journalUrl = AlarmJournalUrlFor(url);
    if (journalUrl.startsWith(QLatin1String("sqlite:")) && !QFileInfo::exists(journalUrl.mid(7)))
        throw clsError(5, QStringLiteral("no alarm server has run on %1").arg(clsVarStoreUrl::Redact(url)));
    const AlarmJournalRef journal = OpenAlarmJournal(url, QString(), kInteractiveStoreWaitMs);
    // The actor is built from the process with tag "dbus", then its user is replaced with the bus
    // caller.
    AlarmActor actor = AlarmActor::FromProcess(QStringLiteral("dbus"));
    actor.strUser = user;
    QString error;
    // The verb fills out with result lines and error with the reason. Any non-zero code becomes
    // clsError 5, so a return always carries 0.
    const int rc = RunAlarmVerb(*journal, words, actor, out, error, IsJapaneseUi());
    if (rc != 0) throw clsError(5, error);
    return rc;
}

} // namespace

QStringList clsPanel::AlarmList() {
    QStringList out;
    // Lists with no user; each line the verb writes becomes one string of the reply.
    AlarmVerb({QStringLiteral("list")}, QString(), out);
    return out;
}

void clsPanel::AlarmAck(const QString& strId, const QString& strUser) {
    QStringList out;
    // The output is dropped; only a failure reaches the client, as clsError 5.
    AlarmVerb({QStringLiteral("ack"), strId}, strUser, out);
}

void clsPanel::AlarmAckAll(const QString& strUser) {
    QStringList out;
    AlarmVerb({QStringLiteral("ack-all")}, strUser, out);
}

void clsPanel::AlarmShelve(const QString& strId, qint32 lMinutes, const QString& strReason, const QString& strUser) {
    QStringList out;
    // Minutes travel as text, e.g. 30 gives the words "shelve", id, "30", reason. Checking the
    // duration is left to the verb.
    AlarmVerb({QStringLiteral("shelve"), strId, QString::number(lMinutes), strReason}, strUser, out);
}

// Unknown names fall through to Mode. Callers only pass names from kPropertyTable, so the fallback
// is reached only for "Mode".
QVariant clsPanel::GetProperty(const QString& strName) {
    if (strName == QLatin1String("Visible")) return Visible();
    if (strName == QLatin1String("TimeInterval")) return TimeInterval();
    if (strName == QLatin1String("WindowState")) return WindowState();
    if (strName == QLatin1String("Page")) return Page();
    return Mode();
}

QDBusMessage clsPanel::Properties(const QDBusMessage& msg) {
    const QString member = msg.member();
    const QString sig = msg.signature();
    const QVariantList args = msg.arguments();
    // The first argument names the interface; an empty one is taken as this object's.
    const QString iface = args.value(0).toString();
    if (!iface.isEmpty() && iface != kInterface)
        return Error(msg, "org.freedesktop.DBus.Error.UnknownInterface", QStringLiteral("No such interface: ") + iface);

    // Every getter asks the host. One that throws aborts the whole GetAll, and HandleMessage turns
    // that into an error reply.
    if (member == QLatin1String("GetAll") && sig == QLatin1String("s")) {
        QVariantMap all;
        for (const PropertyInfo& p : kPropertyTable) {
            const QString name = QString::fromLatin1(p.name);
            all.insert(name, GetProperty(name));
        }
        return msg.createReply(all);
    }
    // Get and Set share the name lookup; other signatures, e.g. Get with only "s", fall through to
    // UnknownMethod.
    if ((member == QLatin1String("Get") && sig == QLatin1String("ss")) ||
        (member == QLatin1String("Set") && sig == QLatin1String("ssv"))) {
        const QString name = args.value(1).toString();
        const PropertyInfo* p = FindProperty(name);
        if (!p)
            return Error(msg, "org.freedesktop.DBus.Error.UnknownProperty", QStringLiteral("No such property: ") + name);
        // The value is wrapped in QDBusVariant so the reply carries a D-Bus variant.
        if (member == QLatin1String("Get"))
            return msg.createReply(QVariant::fromValue(QDBusVariant(GetProperty(name))));
        if (!p->bWritable)
            return Error(msg, "org.freedesktop.DBus.Error.PropertyReadOnly", QStringLiteral("Read-only property: ") + name);
        // The type check is strict: TimeInterval sent as int32 100 passes, while the same number
        // as uint32 or string is refused with InvalidArgs. Visible needs a boolean.
        const QVariant value = args.value(2).value<QDBusVariant>().variant();
        const bool bBool = *p->signature == 'b';
        if (value.metaType().id() != (bBool ? QMetaType::Bool : QMetaType::Int))
            return Error(msg, "org.freedesktop.DBus.Error.InvalidArgs",
                         QStringLiteral("%1 takes a value of type '%2'").arg(name, QLatin1String(p->signature)));
        // The final else can only be Page: Mode was refused as read-only and unknown names
        // earlier. A throwing setter, such as TimeInterval 600, reaches the client as
        // SetNotPermitted.
        if (name == QLatin1String("Visible")) SetVisible(value.toBool());
        else if (name == QLatin1String("TimeInterval")) SetTimeInterval(value.toInt());
        else if (name == QLatin1String("WindowState")) SetWindowState(value.toInt());
        else SetPage(value.toInt());
        return msg.createReply();
    }
    return Error(msg, "org.freedesktop.DBus.Error.UnknownMethod", QStringLiteral("No such method: ") + member);
}

} // namespace qv
