// quorvel-alarms: the alarm server (the one writer of alarm state) and the
// command line that posts operators' requests to it (docs/alarms.md).
// Exit codes: 0 success, 1 the store, the journal or a request failed, 2 wrong
// command line, 3 the map was refused.
#include "service/modProgramOutput.h"
#include "alarms/clsAlarmMap.h"
#include "alarms/clsAlarmServer.h"
#include "alarms/modAlarmRequests.h"
#include "platform/clsError.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarStore.h"
#include "clsAlarmStatusFile.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace qv;

namespace {

// Printed to standard output for -h or --help, which ends the program with 0 before any other
// argument is looked at.
const char* const kUsage = R"(Usage: quorvel-alarms MAP [--vars URL] [--journal URL]
       quorvel-alarms --check MAP
       quorvel-alarms --status MAP
       quorvel-alarms [--vars URL] [--journal URL] VERB...

Watches elements of a Quorvel variable store as the alarm map MAP (a JSON file,
see docs/alarms.md) says, runs each alarm's states and journals every change.

  MAP                run until interrupted (Ctrl+C or SIGTERM); the store is
                     --vars URL, else $QUORVEL_VARS, else the default file
  --check MAP        check the map without opening anything
  --status MAP       print how the server running with MAP is doing

Verbs (requests the running server applies in the order they are posted):
  list                          every alarm that is not normal
  history [N]                   the newest N journal events (default 20)
  ack ID | ack-all
  shelve ID MINUTES REASON      hide an alarm for 1 to 10080 minutes
  unshelve ID
  out-of-service ID REASON | in-service ID

The journal is beside the store: sqlite:DIR/NAME.db keeps it in
DIR/NAME.alarms.db, a Redis store on the same server; --journal names another.

Exit codes: 0 success, 1 the store, the journal or a request failed, 2 wrong
command line, 3 the map was refused.
)";

void Err(const QString& line) { PrintReport("quorvel-alarms", line); }
void Out(const QString& line) { PrintResult(line); }
int UsageError(const QString& text) { return PrintUsageError("quorvel-alarms", text); }

// Every entry of Errors() is printed whether or not the map is Ok. The refusal line is added only
// for a map that is not Ok.
bool Accepted(const clsAlarmMap& map) {
    for (const QString& e : map.Errors()) Err(e);
    if (!map.Ok()) Err(QStringLiteral("%1: map refused").arg(map.FileName()));
    return map.Ok();
}

// Self-pipe: the signal handler only writes one byte to the write end, and a QSocketNotifier on
// the read end turns that byte into a quit inside the event loop. This way no Qt call runs in the
// handler. Both ends stay -1 until Run creates the pipe.
int g_signalPipe[2] = {-1, -1};
void OnSignal(int) {
    const char c = 1;
    // The result is ignored. With the pipe non-blocking, a full pipe drops the byte, and one
    // pending byte is enough to wake the notifier.
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// At most one line per `key` each minute, with the number left out meanwhile.
class RateLimitedReport {
public:
    // For each key, the first call prints and opens a 60 s window. Calls inside the window only
    // add to lHeld, and the first call after it prints its own text with that count appended.
    // Example: Say at 0 s prints; at 10 s and 30 s it holds (lHeld 2); at 70 s it prints "text
    // (and 2 more like it)".
    void Say(const QString& key, const QString& text) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        Entry& e = m_entries[key];
        // llLastMs 0 marks a key never printed, so a new Entry always prints.
        if (e.llLastMs && now - e.llLastMs < 60000) {
            ++e.lHeld;
            return;
        }
        // The held count stands for other texts with the same key; only the current text is
        // printed.
        Err(e.lHeld ? QStringLiteral("%1 (and %2 more like it)").arg(text).arg(e.lHeld) : text);
        e.llLastMs = now;
        e.lHeld = 0;
    }

private:
    struct Entry { qint64 llLastMs = 0; int lHeld = 0; };
    // Entries are never removed, so there is one per key ever used. Run uses two keys.
    QHash<QString, Entry> m_entries;
};

// The order matters. The map is checked before anything is opened, and the status lock is claimed
// before the store and journal are opened. The map's elements are checked against the store's
// MaxIndex before the journal is opened. A refused map returns 3, and other startup failures
// return 1 after a report on stderr.
int Run(const QString& file, const QString& vars, const QString& journalUrl) {
    const clsAlarmMap map = clsAlarmMap::Load(file);
    if (!Accepted(map)) return 3;
    // O_NONBLOCK keeps the handler from blocking on a full pipe. O_CLOEXEC keeps the pipe ends out
    // of child processes.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        Err(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // SIGPIPE is ignored so that a write to a closed socket or pipe returns an error instead of
    // ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    clsAlarmStatusFile status(file, qEnvironmentVariable("QUORVEL_ALARMS_STATUS_DIR"));
    QString error;
    // Fails when another server already holds the status lock for this map.
    if (!status.Claim(error)) {
        Err(error);
        return 1;
    }
    const QString url = vars.isEmpty() ? CurrentVarStoreUrl() : vars;
    VarStoreRef store;
    AlarmJournalRef journal;
    try {
        store = OpenVarStore(url);
        const QStringList beyond = map.CheckElements(store->MaxIndex());
        for (const QString& e : beyond) Err(e);
        if (!beyond.isEmpty()) {
            Err(QStringLiteral("%1: map refused").arg(file));
            return 3;
        }
        journal = OpenAlarmJournal(url, journalUrl);
        QString holder;
        // A second lock, on the journal: two maps that share one journal cannot both write it.
        // holder names the process that has it.
        if (!journal->ClaimWriter(holder)) {
            Err(QStringLiteral("the alarm journal %1 has a server already (%2)").arg(journal->DisplayName(), holder));
            return 1;
        }
    } catch (const clsError& e) {
        Err(e.Description());
        return 1;
    }
    clsAlarmServer server(map.Alarms(), store, journal);
    RateLimitedReport report;
    int exitCode = 0;
    qint64 cycles = 0;
    try {
        server.Start(QDateTime::currentMSecsSinceEpoch());
    } catch (const clsError& e) {
        Err(e.Description());
        return 1;
    }
    Err(QStringLiteral("%1: %2 alarms, store %3, journal %4: running")
            .arg(file).arg(map.Alarms().size()).arg(store->DisplayUrl(), journal->DisplayName()));
    QElapsedTimer sinceStatus;
    // Besides writing the file, writeStatus restarts the clock that throttles rewrites in the
    // cycle handler.
    auto writeStatus = [&] {
        status.Write(server, store->DisplayUrl(), journal->DisplayName(), cycles);
        sinceStatus.restart();
    };
    QTimer cycle;
    cycle.setTimerType(Qt::PreciseTimer);
    // Runs every CycleMs: one engine pass at the current time. Store loss and recovery are
    // reported each time they happen. Refusals and state-element errors go through
    // RateLimitedReport, so a repeating fault prints at most once a minute per kind.
    QObject::connect(&cycle, &QTimer::timeout, [&] {
        try {
            const AlarmCycleReport r = server.Cycle(QDateTime::currentMSecsSinceEpoch());
            ++cycles;
            if (r.bStoreLost) Err(QStringLiteral("store %1 cannot be read: %2; every alarm is bad quality until it comes back")
                                      .arg(store->DisplayUrl(), r.strStoreError));
            if (r.bStoreBack) Err(QStringLiteral("store %1 can be read again").arg(store->DisplayUrl()));
            for (const QString& refusal : r.refusals) report.Say(QStringLiteral("refused"), refusal);
            // When the store is not lost, a non-empty strStoreError concerns the state elements
            // and is reported under its own rate-limit key, apart from refusals.
            if (!r.bStoreLost && !r.strStoreError.isEmpty())
                report.Say(QStringLiteral("state"), QStringLiteral("state elements: ") + r.strStoreError);
            // Counters move every cycle; the file is rewritten at most once a second.
            if (r.lEvents > 0 || r.bStoreLost || r.bStoreBack || sinceStatus.elapsed() >= 1000) writeStatus();
        } catch (const clsError& e) {
            // Nothing is dropped silently: the journal keeps the last whole cycle.
            Err(QStringLiteral("the journal cannot be written, stopping: ") + e.Description());
            // A journal write failure ends the event loop; Run then returns 1 instead of 0.
            exitCode = 1;
            QCoreApplication::quit();
        }
    });
    // One status write happens before the first cycle, so --status has figures as soon as the
    // server runs.
    writeStatus();
    // The timer was set to PreciseTimer above, which keeps the period close to the map's CycleMs.
    cycle.start(map.CycleMs());
    // The handlers were installed before this point. A signal that arrived earlier still left its
    // byte in the pipe, so it is seen as soon as exec starts.
    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, [&] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    cycle.stop();
    // Frees the map for a new server once the event loop has returned.
    status.Release();
    Err(QStringLiteral("%1: stopped").arg(file));
    return exitCode;
}

// Verbs touch neither the store nor the status lock. They open the journal that belongs to the
// store URL and post the request through RunAlarmVerb. Output lines are printed first in every
// case. Code 2 is reported as a usage error, and any other non-zero code is reported with its
// error text.
int Verb(const QStringList& words, const QString& vars, const QString& journalUrl) {
    const QString url = vars.isEmpty() ? CurrentVarStoreUrl() : vars;
    try {
        const AlarmJournalRef journal = OpenAlarmJournal(url, journalUrl);
        QStringList out;
        QString error;
        const int rc = RunAlarmVerb(*journal, words, AlarmActor::FromProcess(QStringLiteral("quorvel-alarms")), out, error);
        for (const QString& line : out) Out(line);
        if (rc == 2) return UsageError(error);
        if (rc != 0) Err(error);
        return rc;
    } catch (const clsError& e) {
        Err(e.Description());
        return 1;
    }
}

} // namespace

// A verb's words end option parsing: once rest begins with an alarm verb, every later argument is
// added to it, even one that starts with '-'. Without a verb there must be exactly one map.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    const QStringList args = app.arguments().mid(1);
    QString mode, vars, journal;
    QStringList rest;
    bool varsGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!rest.isEmpty() && IsAlarmVerb(rest.first())) {
            rest << a; // the verb's own words, a reason may start with "-"
            continue;
        }
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (a == QLatin1String("--check") || a == QLatin1String("--status")) {
            // --check and --status exclude each other and may be given only once.
            if (!mode.isEmpty()) return UsageError(QStringLiteral("give --check or --status once"));
            mode = a;
        } else if (a == QLatin1String("--vars") || a == QLatin1String("--journal")) {
            if (i + 1 >= args.size()) return UsageError(QStringLiteral("%1 needs a URL").arg(a));
            (a == QLatin1String("--vars") ? vars : journal) = args[++i];
            // varsGiven is tracked apart from vars, because an empty URL, as in "--vars=", still
            // counts as given.
            varsGiven = varsGiven || a == QLatin1String("--vars");
        } else if (a.startsWith(QLatin1String("--vars="))) {
            vars = a.mid(7);
            varsGiven = true;
        } else if (a.startsWith(QLatin1String("--journal="))) {
            journal = a.mid(10);
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            return UsageError(QStringLiteral("unknown option %1").arg(a));
        } else {
            rest << a;
        }
    }
    if (!rest.isEmpty() && IsAlarmVerb(rest.first())) {
        // A verb given with --check or --status is refused rather than ignored.
        if (!mode.isEmpty()) return UsageError(QStringLiteral("%1 takes a map, not a verb").arg(mode));
        return Verb(rest, vars, journal);
    }
    if (rest.size() != 1) return UsageError(rest.isEmpty() ? QStringLiteral("no map file given") : QStringLiteral("give one map file"));
    const QString map = rest.first();
    if (mode == QLatin1String("--check")) {
        // --check reads only the map file, so an explicit --vars is a usage error.
        if (varsGiven) return UsageError(QStringLiteral("--check reads no store; leave out --vars"));
        const clsAlarmMap m = clsAlarmMap::Load(map);
        if (!Accepted(m)) return 3;
        Out(QStringLiteral("%1: %2 alarms: map accepted").arg(map).arg(m.Alarms().size()));
        return 0;
    }
    if (mode == QLatin1String("--status")) {
        QString text;
        // Uses the same status-folder variable as Run, so --status finds the file the server
        // writes.
        const bool running = clsAlarmStatusFile(map, qEnvironmentVariable("QUORVEL_ALARMS_STATUS_DIR")).Describe(text);
        if (running) Out(text); else Err(text);
        return running ? 0 : 1;
    }
    return Run(map, vars, journal);
}
