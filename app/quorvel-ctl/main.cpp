// quorvel-ctl: drives the Quorvel window from the shell through one automation
// object on the session bus (Quorvel.clsPanel; the bus starts Quorvel when it is
// not running). The verbs run in order on that one object; the object is released
// at the end, or held with --hold until the program is interrupted.
// Exit codes: 0 success, 1 a call failed, 2 the command line is wrong.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Printed to stderr with exit 2 when there are no arguments, and to stdout with exit 0 for -h or
// --help.
const char* const kUsage = R"(Usage: quorvel-ctl [--hold] [--keep-going] [--timeout MS] VERB [ARGUMENT] ...

Drives the Quorvel operation-panel window through one automation object on the
session bus (Quorvel.clsPanel); the bus starts Quorvel when it is not running.
The verbs run in order on that object; each prints its result, if it has one.

Verbs:
  show                 show the window (and re-apply its mode)
  hide                 hide the window (a running panel keeps running)
  open FILE            open a panel file; prints True or False
  save FILE            save the panel; prints True or False
  start                switch into run mode
  stop                 switch into design mode
  page [N]             print the shown page, or show page N (from 1)
  interval [MS]        print the run period, or set it (50 to 500)
  state [N]            print the window state (0 normal, 1 minimised,
                       2 maximised), or set it (2 maximised, else normal)
  visible [0|1]        print whether the window is visible, or show/hide it
                       without re-applying the mode
  mode                 print the mode (0 design, 1 run)
  modified             print True when the panel has unsaved changes
  execute CMD          the reserved command (prints its empty result)
  alarms list          print every alarm that is not normal, one a line:
                       ID, state, priority, since, value, area, message
  alarms ack ID        acknowledge an alarm (as you, from this station)
  alarms ack-all       acknowledge every unacknowledged alarm
  alarms shelve ID MINUTES REASON
                       shelve an alarm for 1 to 10080 minutes

Options:
  --hold               keep the object, and so the window, until interrupted
                       (Ctrl+C or SIGTERM), then release it
  --keep-going         go on with the next verb after one failed (the exit
                       code still tells of the failure)
  --timeout MS         how long to wait for each call (default 60000)
  -h, --help           this text

Exit codes: 0 success; 1 a call failed, was refused (for example error 387 for
a value that may not be set) or open/save returned False; 2 wrong command line.
)";

// The bus name the factory is called at. Once Create gets a reply, later calls go to the name that
// answered (Client::Server), not to this one.
const QString kService = QStringLiteral("Quorvel.clsPanel");
const QString kFactoryPath = QStringLiteral("/Quorvel/clsPanel");
const QString kFactoryInterface = QStringLiteral("Quorvel.clsPanelFactory");
// The interface of the created object. It is used for method calls and also as the interface
// argument of Properties Get and Set.
const QString kInterface = QStringLiteral("Quorvel._clsPanel");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// One parsed verb. bHasArg tells a read from a write, because arg can be empty even for a write,
// as in open with an empty argument.
struct Verb {
    QString name;
    QString arg;   // empty: the verb reads
    bool bHasArg = false;
    // Used only by alarms: the sub-verb followed by its fixed number of arguments. arg holds them
    // joined by spaces for messages.
    QStringList words; // alarms: the sub-verb and its arguments
};

// True only when the whole string parses as an int. It decides whether the next argument belongs
// to page, interval or state.
bool IsInteger(const QString& s) {
    bool ok = false;
    s.toInt(&ok);
    return ok;
}

void Err(const QString& text) { std::fprintf(stderr, "quorvel-ctl: %s\n", qPrintable(text)); }
// Flushed after each line, so results appear while --hold keeps the process running.
void Out(const QString& text) {
    std::fprintf(stdout, "%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Parses the verbs; an error text when the command line is wrong.
QString ParseVerbs(const QStringList& args, QList<Verb>& verbs, bool& bHold, bool& bKeepGoing, int& lTimeout) {
    // Options may appear anywhere among the verbs and apply to the whole run. A later --timeout
    // replaces an earlier one.
    static const QStringList kPlain = {"show", "hide", "start", "stop", "mode", "modified"};
    static const QStringList kNumberOpt = {"page", "interval", "state"};
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--hold")) {
            bHold = true;
            continue;
        }
        if (a == QLatin1String("--keep-going")) {
            bKeepGoing = true;
            continue;
        }
        if (a == QLatin1String("--timeout")) {
            if (i + 1 >= args.size() || !IsInteger(args[i + 1]) || args[i + 1].toInt() <= 0)
                return QStringLiteral("--timeout needs a number of milliseconds");
            lTimeout = args[++i].toInt();
            continue;
        }
        Verb v;
        v.name = a;
        if (kPlain.contains(a)) {
        } else if (kNumberOpt.contains(a)) {
            // The number is optional. A following non-integer starts the next verb, so "page show"
            // reads the page and then shows the window.
            if (i + 1 < args.size() && IsInteger(args[i + 1])) {
                v.arg = args[++i];
                v.bHasArg = true;
            }
        } else if (a == QLatin1String("visible")) {
            // Only "0" or "1" is taken as visible's argument; anything else is read as the next
            // verb.
            if (i + 1 < args.size() && (args[i + 1] == QLatin1String("0") || args[i + 1] == QLatin1String("1"))) {
                v.arg = args[++i];
                v.bHasArg = true;
            }
        } else if (a == QLatin1String("open") || a == QLatin1String("save") || a == QLatin1String("execute")) {
            // open, save and execute always take the next argument, even one starting with '-'.
            if (i + 1 >= args.size()) return a + QStringLiteral(" needs an argument");
            v.arg = args[++i];
            v.bHasArg = true;
            // The server has a working folder of its own.
            if (a != QLatin1String("execute") && !v.arg.isEmpty()) v.arg = QFileInfo(v.arg).absoluteFilePath();
        } else if (a == QLatin1String("alarms")) {
            const QString sub = i + 1 < args.size() ? args[i + 1] : QString();
            // n counts the sub-verb with its arguments: list and ack-all take 1, ack takes 2, and
            // shelve takes 4. Example: "alarms shelve P1 30 dusty" takes shelve, P1, 30 and dusty,
            // so a reason of several words must be quoted as one argument.
            const int n = sub == QLatin1String("list") || sub == QLatin1String("ack-all") ? 1
                        : sub == QLatin1String("ack") ? 2 : sub == QLatin1String("shelve") ? 4 : 0;
            if (n == 0) return QStringLiteral("alarms needs list, ack ID, ack-all or shelve ID MINUTES REASON");
            // i + n must still be an index of args, so every word the sub-verb needs is present.
            if (i + n >= args.size()) return QStringLiteral("alarms %1 needs more arguments").arg(sub);
            v.words = args.mid(i + 1, n);
            i += n;
            // words[2] is MINUTES. It is checked here, so a bad value fails before any bus call.
            if (sub == QLatin1String("shelve") && (!IsInteger(v.words[2]) || v.words[2].toInt() < 1 || v.words[2].toInt() > 10080))
                return QStringLiteral("alarms shelve: MINUTES from 1 to 10080");
            v.arg = v.words.join(QLatin1Char(' '));
            v.bHasArg = true;
        } else {
            return QStringLiteral("unknown verb: ") + a;
        }
        verbs << v;
    }
    return QString();
}

// Wraps the one panel object. Create asks the factory for it and remembers which connection
// answered and at which path. Call, Get and Set all target that pair with the same blocking
// timeout, and Release frees the object once.
class Client {
public:
    Client(QDBusConnection bus, int lTimeout) : m_bus(std::move(bus)), m_lTimeout(lTimeout) {}

    bool Create() {
        const QDBusMessage r = m_bus.call(
            QDBusMessage::createMethodCall(kService, kFactoryPath, kFactoryInterface, QStringLiteral("Create")),
            QDBus::Block, m_lTimeout);
        if (r.type() != QDBusMessage::ReplyMessage) {
            Err(QStringLiteral("cannot create a panel object: ") + r.errorMessage());
            return false;
        }
        // The reply's service is the unique name of the process that made the object. All later
        // calls go to that name, so they reach the same server even if the well-known name moves.
        m_strServer = r.service();
        // The first reply argument is the object path; a reply without one leaves the path empty.
        m_strPath = r.arguments().value(0).value<QDBusObjectPath>().path();
        return true;
    }
    void Release() {
        // Does nothing without a path, so a second call, or a call after a failed Create, sends
        // nothing. The reply to Release is not checked.
        if (m_strPath.isEmpty()) return;
        Call(QStringLiteral("Release"));
        m_strPath.clear();
    }
    QString Path() const { return m_strPath; }
    QString Server() const { return m_strServer; }

    QDBusMessage Call(const QString& member, const QVariantList& args = {}) {
        QDBusMessage m = QDBusMessage::createMethodCall(m_strServer, m_strPath, kInterface, member);
        m.setArguments(args);
        return m_bus.call(m, QDBus::Block, m_lTimeout);
    }
    QDBusMessage Get(const QString& prop) {
        QDBusMessage m = QDBusMessage::createMethodCall(m_strServer, m_strPath, kProperties, QStringLiteral("Get"));
        m.setArguments({kInterface, prop});
        return m_bus.call(m, QDBus::Block, m_lTimeout);
    }
    QDBusMessage Set(const QString& prop, const QVariant& value) {
        QDBusMessage m = QDBusMessage::createMethodCall(m_strServer, m_strPath, kProperties, QStringLiteral("Set"));
        // Properties.Set expects the value wrapped in a variant, hence the QDBusVariant.
        m.setArguments({kInterface, prop, QVariant::fromValue(QDBusVariant(value))});
        return m_bus.call(m, QDBus::Block, m_lTimeout);
    }

private:
    QDBusConnection m_bus;
    int m_lTimeout;
    QString m_strServer;
    QString m_strPath;
};

// Unwraps the variant that Properties.Get returns and prints a bool as True or False. Other values
// use QVariant's toString.
QString Text(const QVariant& value) {
    QVariant v = value;
    if (v.canConvert<QDBusVariant>()) v = v.value<QDBusVariant>().variant();
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

// Runs one verb; false when it failed (the reason is printed).
bool Run(Client& c, const Verb& v) {
    // Property verbs read with Get when they have no argument and write with Set otherwise.
    // visible is sent as a bool, the others as an int.
    static const QHash<QString, QString> kProps = {{"page", "Page"}, {"interval", "TimeInterval"},
                                                   {"state", "WindowState"}, {"visible", "Visible"},
                                                   {"mode", "Mode"}};
    static const QHash<QString, QString> kMethods = {{"show", "Show"}, {"hide", "Hide"}, {"start", "PanelStart"},
                                                     {"stop", "PanelStop"}, {"modified", "Modified"}};
    QDBusMessage r;
    if (kProps.contains(v.name)) {
        const QString prop = kProps.value(v.name);
        if (!v.bHasArg) r = c.Get(prop);
        else if (prop == QLatin1String("Visible")) r = c.Set(prop, v.arg == QLatin1String("1"));
        else r = c.Set(prop, v.arg.toInt());
    } else if (kMethods.contains(v.name)) {
        r = c.Call(kMethods.value(v.name));
    } else if (v.name == QLatin1String("open")) {
        r = c.Call(QStringLiteral("OpenFile"), {v.arg});
    } else if (v.name == QLatin1String("save")) {
        r = c.Call(QStringLiteral("SaveFile"), {v.arg});
    } else if (v.name == QLatin1String("alarms")) {
        const QString sub = v.words.value(0);
        if (sub == QLatin1String("list")) r = c.Call(QStringLiteral("AlarmList"));
        else if (sub == QLatin1String("ack")) r = c.Call(QStringLiteral("AlarmAck"), {v.words[1]});
        else if (sub == QLatin1String("ack-all")) r = c.Call(QStringLiteral("AlarmAckAll"));
        else r = c.Call(QStringLiteral("AlarmShelve"), {v.words[1], v.words[2].toInt(), v.words[3]});
        // alarms list prints one line per string of its reply and returns early. The other alarm
        // sub-verbs fall through to the generic printing below.
        if (r.type() == QDBusMessage::ReplyMessage && sub == QLatin1String("list")) {
            for (const QString& line : r.arguments().value(0).toStringList()) Out(line);
            return true;
        }
    } else {
        // Only execute reaches this branch. Its argument goes with an empty string, wrapped as a
        // variant, as the second parameter.
        r = c.Call(QStringLiteral("Execute"), {v.arg, QVariant::fromValue(QDBusVariant(QString()))});
    }
    // Names the verb with its argument in failure messages.
    const QString what = v.bHasArg ? v.name + QLatin1Char(' ') + v.arg : v.name;
    if (r.type() != QDBusMessage::ReplyMessage) {
        Err(what + QStringLiteral(": ") + r.errorMessage());
        return false;
    }
    // Only the first reply argument is printed; a reply with no arguments prints nothing.
    if (!r.arguments().isEmpty()) Out(Text(r.arguments().first()));
    // open and save report failure in a False reply, which is turned into a failed verb here.
    if ((v.name == QLatin1String("open") || v.name == QLatin1String("save")) && !r.arguments().value(0).toBool()) {
        Err(what + QStringLiteral(": failed"));
        return false;
    }
    return true;
}

// Self-pipe for --hold: the handler only writes a byte, and a QSocketNotifier in main reacts to it
// inside the event loop.
int g_signalPipe[2] = {-1, -1};
void OnSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

} // namespace

// -h or --help anywhere wins, even as another verb's argument. All verbs are parsed before the bus
// is touched, so a wrong command line makes no call.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    QList<Verb> verbs;
    bool bHold = false;
    bool bKeepGoing = false;
    int lTimeout = 60000;
    const QString bad = ParseVerbs(args, verbs, bHold, bKeepGoing, lTimeout);
    if (!bad.isEmpty()) {
        Err(bad + QStringLiteral(" (see --help)"));
        return 2;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Err(QStringLiteral("no session bus: ") + bus.lastError().message());
        return 1;
    }
    Client client(bus, lTimeout);
    // Every verb runs on the one object Create returns; none run if it fails.
    if (!client.Create()) return 1;

    int rc = 0;
    // Without --keep-going the first failed verb ends the list. With it, the rest still run, but
    // the exit code stays 1.
    for (const Verb& v : verbs) {
        if (Run(client, v)) continue;
        rc = 1;
        if (!bKeepGoing) break;
    }
    // The object is released at once unless --hold was given and every verb succeeded.
    if (!bHold || rc != 0) {
        client.Release();
        return rc;
    }

    // Held until interrupted, or until the server goes (nothing left to release).
    if (::pipe(g_signalPipe) != 0) {
        Err(QStringLiteral("cannot wait for signals"));
        client.Release();
        return 1;
    }
    // SIGHUP is handled like SIGINT and SIGTERM, so closing the terminal also releases the object.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGHUP, OnSignal);
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    // The notifier is disabled first, so a second signal byte does not release again. Then the
    // object is released and the loop ends.
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        notifier.setEnabled(false);
        client.Release();
        app.quit();
    });
    // Watches the unique name the object lives at. When that process leaves the bus, the program
    // ends with 1 and makes no Release call.
    QDBusServiceWatcher watcher(client.Server(), bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &app, [&] {
        Err(QStringLiteral("the Quorvel server went away"));
        rc = 1;
        app.quit();
    });
    // Checked after the watcher exists, so a server that left before the watcher was set up is
    // still caught.
    if (!bus.interface()->isServiceRegistered(client.Server()).value()) {
        Err(QStringLiteral("the Quorvel server went away"));
        return 1;
    }
    Err(QStringLiteral("holding %1 (interrupt to release it)").arg(client.Path()));
    // The watcher may set rc to 1 while exec runs, so rc is returned only after exec returns.
    app.exec();
    return rc;
}
