// quorvel-historian: records elements of a variable store into a history (an
// SQLite file or a PostgreSQL database), as one history map says (docs/history.md).
// Exit codes: 0 success, 1 the store or the history failed, 2 wrong command line,
// 3 the map was refused.
#include "service/modProgramOutput.h"
#include "history/clsHistorian.h"
#include "history/clsHistoryMap.h"
#include "history/modHistoryCsv.h"
#include "platform/modSafeFile.h"
#include "platform/clsError.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarStore.h"
#include "service/clsReportLimiter.h"
#include "service/clsServiceSignals.h"
#include "service/clsServiceStatus.h"
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <limits>
#include <unistd.h>

using namespace qv;

namespace {

// Printed to stdout as it stands by -h or --help, which then ends the program with 0.
const char* const kUsage = R"(Usage: quorvel-historian MAP [--panel FILE] [--vars URL] [--history URL]
       quorvel-historian --panel FILE [--vars URL] [--history URL]
       quorvel-historian --check MAP [--panel FILE]
       quorvel-historian --status MAP | --status --panel FILE
       quorvel-historian --export ELEMENTS --from TIME --to TIME [--history URL] [-o FILE]

Records elements of a Quorvel variable store into a history, as the history map
MAP (a JSON file, see docs/history.md) says; --panel FILE records every element
the panel FILE binds (on change), beside or instead of a map.

  --vars URL      the variable store: else $QUORVEL_VARS, else the default file
  --history URL   sqlite:PATH or postgresql://...: else $QUORVEL_HISTORY, else
                  sqlite: in the user's data folder (Quorvel/history.db)
  --check         check the map (and the panel's bindings) and start nothing
  --status        print how the historian running with MAP is doing
  --export        print the samples of ELEMENTS ("3", "0-9,12") recorded in
                  [--from, --to) as CSV (time,element,value), or write FILE;
                  times as 2026-12-15T08:00[:00[.000]] (local time, or UTC with Z)
                  or milliseconds since 1970

One historian runs per map, and one writes a history: a second one is refused.
SIGTERM or Ctrl+C writes what is queued and ends; kill -9 loses at most the last
quarter second of samples.

Exit codes: 0 success, 1 the store or the history failed, 2 wrong command line,
3 the map was refused.
)";

// Err sends the report through PrintReport under the program's name, and Out sends a result
// through PrintResult. UsageError returns whatever PrintUsageError returns, and main and Export
// pass that on as the exit code.
void Err(const QString& line) { PrintReport("quorvel-historian", line); }
void Out(const QString& line) { PrintResult(line); }
int UsageError(const QString& text) { return PrintUsageError("quorvel-historian", text); }

// The elements a panel binds, as quorvel-panel lists them.
bool PanelElements(const QString& panel, QList<qint32>& out, QString& error) {
    // Runs the quorvel-panel executable from this program's own directory as "bindings PANEL
    // --json". The separate channels keep stderr out of the stdout that is parsed as JSON below.
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel-panel"),
            {QStringLiteral("bindings"), panel, QStringLiteral("--json")});
    // A run longer than 60 seconds, a crash or a nonzero exit code all count as failure. kill
    // stops a process that is still running after the timeout.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        // The tool's own words, without the toolkit's notes about the environment.
        QStringList why;
        // Stderr lines starting with "QStandardPaths:" are dropped, and the rest are trimmed and
        // joined with "; " into the error.
        for (const QString& line : QString::fromLocal8Bit(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1String("QStandardPaths:"))) why << line.trimmed();
        error = QStringLiteral("%1: the panel's bindings cannot be read: %2").arg(panel, why.join(QStringLiteral("; ")));
        return false;
    }
    // Output that is not a JSON array gives an empty array, so no elements are added and the
    // function still returns true.
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput());
    for (const QJsonValue& v : doc.array()) {
        // toInteger(-1) turns a missing or non-integer "variable" into -1, which the range test
        // drops. Duplicates are skipped, also against elements already in out. For example,
        // variables 5, 3, 5 end as [3, 5] after the sort.
        const qint64 e = v.toObject().value(QStringLiteral("variable")).toInteger(-1);
        if (e >= 0 && e <= kMaxVarIndex && !out.contains(qint32(e))) out.append(qint32(e));
    }
    std::sort(out.begin(), out.end());
    return true;
}

// Raw command-line strings, where empty means not given. mode is "--check", "--status",
// "--export", or empty for recording.
struct Options {
    QString mode, map, panel, vars, history, elements, from, to, output;
};

// "2026-12-15T08:00", "...Z" or milliseconds since 1970; false when none of these.
bool ParseTime(const QString& text, qint64& ms) {
    // A plain integer is tried first and taken as milliseconds. So "2026" means 2026 ms after
    // 1970, not a year.
    bool ok = false;
    ms = text.toLongLong(&ok);
    if (ok) return true;
    // Formats are tried from most to least precise, and the first valid parse wins. "yyyy-MM-dd"
    // alone gives midnight.
    for (const QString& fmt : {QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
                               QStringLiteral("yyyy-MM-ddTHH:mm"), QStringLiteral("yyyy-MM-dd")}) {
        // A trailing Z is cut off before parsing, and the result is then marked UTC. Without the
        // Z, fromString gives local time. For example, "2026-12-15T08:00Z" means 08:00 UTC.
        const bool utc = text.endsWith(QLatin1Char('Z'));
        QDateTime t = QDateTime::fromString(utc ? text.chopped(1) : text, fmt);
        if (!t.isValid()) continue;
        if (utc) t.setTimeSpec(Qt::UTC);
        ms = t.toMSecsSinceEpoch();
        return true;
    }
    return false;
}

// "0-9,12": false when a part is no element or range.
bool ParseElements(const QString& text, QList<qint32>& out) {
    // Searching for '-' from index 1 keeps a leading minus from acting as the range dash. So "-3"
    // parses as -3 and fails the a < 0 test.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int dash = part.indexOf(QLatin1Char('-'), 1);
        bool ok1 = false, ok2 = true;
        const qint64 a = (dash < 0 ? part : part.left(dash)).trimmed().toLongLong(&ok1);
        const qint64 b = dash < 0 ? a : part.mid(dash + 1).trimmed().toLongLong(&ok2);
        // Each part must lie in 0..kMaxVarIndex, with a <= b and a span of at most 10000. The size
        // limit is checked before a part is appended, so one last range can push the list past
        // 10000. "0-9,12" gives 11 elements, and duplicates such as "3,3" are kept.
        if (!ok1 || !ok2 || a < 0 || b > kMaxVarIndex || a > b || b - a > 10000 || out.size() > 10000) return false;
        for (qint64 e = a; e <= b; ++e) out.append(qint32(e));
    }
    // Empty text or only commas gives no elements, so the list is refused.
    return !out.isEmpty();
}

// All three arguments are parsed before the history is opened, so a bad command line returns the
// usage code without touching any history.
int Export(const Options& o) {
    QList<qint32> elements;
    qint64 from = 0, to = 0;
    if (!ParseElements(o.elements, elements)) return UsageError(QStringLiteral("--export: \"%1\" is no list of elements (\"0-9,12\")").arg(o.elements));
    if (!ParseTime(o.from, from)) return UsageError(QStringLiteral("--from: \"%1\" is no time").arg(o.from));
    if (!ParseTime(o.to, to)) return UsageError(QStringLiteral("--to: \"%1\" is no time").arg(o.to));
    // An empty --history is resolved by HistoryUrlOrDefault.
    const QString histUrl = HistoryUrlOrDefault(o.history);
    QByteArray text;
    qint64 rows = 0;
    bool bCut = false;
    try {
        HistoryRef history = OpenHistory(histUrl);
        // Chunks go straight to stdout, or with -o gather in memory for one write at the end.
        // Output to a file is capped at 20000000 rows and stdout has no cap. bCut tells whether
        // the cap was reached, and rows is the count WriteHistoryCsv returns.
        rows = WriteHistoryCsv(*history, elements, from, to, [&](const QByteArray& b) {
            if (o.output.isEmpty()) std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
            else text += b;
        }, o.output.isEmpty() ? std::numeric_limits<qint64>::max() : 20000000, &bCut);
        std::fflush(stdout);
    } catch (const clsError& e) {
        Err(e.Description());
        return 1;
    }
    if (!o.output.isEmpty()) {
        QString error;
        // The file is written only after every row has been read, so a failed read never reaches
        // it.
        if (!WriteFileAtomic(o.output, text, &error)) {
            Err(QStringLiteral("%1: %2").arg(o.output, error));
            return 1;
        }
        // The cut is reported on stderr, but the export still exits with 0.
        if (bCut) Err(QStringLiteral("%1: only the first %2 rows were written").arg(o.output).arg(rows));
    }
    return 0;
}

// The map and the panel's elements; false after printing why.
bool LoadMap(const Options& o, clsHistoryMap& map, int& rc) {
    // Every message from Errors() is printed before the Ok() test, so messages also appear for an
    // accepted map. Each refusal in this function sets rc to 3.
    if (!o.map.isEmpty()) {
        map = clsHistoryMap::Load(o.map);
        for (const QString& e : map.Errors()) Err(e);
        if (!map.Ok()) {
            Err(QStringLiteral("%1: map refused").arg(o.map));
            rc = 3;
            return false;
        }
    }
    if (!o.panel.isEmpty()) {
        QList<qint32> elements;
        QString error;
        if (!PanelElements(o.panel, elements, error)) {
            Err(error);
            rc = 3;
            return false;
        }
        // The panel's elements are added to the loaded map, or to the default-constructed map when
        // only --panel is given.
        map.AddElements(elements);
    }
    // A map with no rules left after the map and the panel have been read is refused with 3.
    if (map.Config().rules.isEmpty()) {
        Err(QStringLiteral("nothing to record"));
        rc = 3;
        return false;
    }
    return true;
}

// Run and Status build clsServiceStatus with this same key: the map path as given, else the panel
// path.
QString StatusKey(const Options& o) { return o.map.isEmpty() ? o.panel : o.map; }

// Reads the state that a running historian's writeStatus stores, from the folder in
// QUORVEL_HISTORIAN_STATUS_DIR (empty when unset). A failed read prints its text and returns 1.
int Status(const Options& o) {
    clsServiceStatus status(QStringLiteral("quorvel-historian"), StatusKey(o), qEnvironmentVariable("QUORVEL_HISTORIAN_STATUS_DIR"));
    QJsonObject state;
    QString text;
    if (!status.Read(state, text)) {
        Err(text);
        return 1;
    }
    Out(QStringLiteral("history %1: %2").arg(state.value(QStringLiteral("history")).toString(),
                                              state.value(QStringLiteral("history_ok")).toBool() ? QStringLiteral("ok") : QStringLiteral("failing")));
    Out(QStringLiteral("variables %1: %2").arg(state.value(QStringLiteral("vars")).toString(),
                                                state.value(QStringLiteral("vars_ok")).toBool() ? QStringLiteral("ok") : QStringLiteral("failing")));
    for (const char* k : {"elements", "recorded", "written", "queued", "dropped", "batches"})
        Out(QStringLiteral("%1: %2").arg(QLatin1String(k)).arg(state.value(QLatin1String(k)).toInteger()));
    const QString last = state.value(QStringLiteral("last_error")).toString();
    if (!last.isEmpty()) Out(QStringLiteral("last error: ") + last);
    return 0;
}

// The map is loaded before anything is claimed or opened, so a refused map returns 3 without side
// effects.
int Run(const Options& o) {
    clsHistoryMap map;
    int rc = 0;
    if (!LoadMap(o, map, rc)) return rc;
    clsServiceSignals signalsHandler;
    clsServiceStatus status(QStringLiteral("quorvel-historian"), StatusKey(o), qEnvironmentVariable("QUORVEL_HISTORIAN_STATUS_DIR"));
    QString error;
    // Claim fails when the status for this key is already held, so a second historian with the
    // same map or panel is refused with 1.
    if (!status.Claim(error)) {
        Err(error);
        return 1;
    }
    // An empty --vars falls back to CurrentVarStoreUrl.
    const QString varsUrl = o.vars.isEmpty() ? CurrentVarStoreUrl() : o.vars;
    const QString histUrl = HistoryUrlOrDefault(o.history);
    VarStoreRef vars;
    HistoryRef history;
    try {
        vars = OpenVarStore(varsUrl);
    } catch (const clsError& e) {
        // The store URL is shown through clsVarStoreUrl::Redact.
        Err(QStringLiteral("store %1: %2").arg(clsVarStoreUrl::Redact(varsUrl), e.Description()));
        return 1;
    }
    // Every element problem against the store's MaxIndex is printed, and then any problem ends
    // with 3 (map refused) rather than 1.
    for (const QString& e : map.CheckElements(vars->MaxIndex())) Err(e);
    if (!map.CheckElements(vars->MaxIndex()).isEmpty()) return 3;
    try {
        // A locked history must not hold up following the store: short waits, retried.
        history = OpenHistory(histUrl, 200);
    } catch (const clsError& e) {
        Err(e.Description());
        return 1;
    }
    QString holder;
    try {
        // The label holds this process id and the status key. When the claim is refused, holder
        // carries the text that is printed.
        if (!history->ClaimWriter(QStringLiteral("quorvel-historian pid %1 map %2").arg(::getpid()).arg(StatusKey(o)), holder)) {
            Err(holder);
            return 1;
        }
    } catch (const clsError& e) {
        Err(e.Description());
        return 1;
    }
    // Reports from the historian go through the limiter by key. The limiter is flushed every
    // second and once more with true at the end.
    clsReportLimiter limiter([](const QString& t) { Err(t); });
    clsHistorian historian(map.Config(), vars, history, [&](const QString& key, const QString& text) { limiter.Report(key, text); });
    historian.Start();
    // Builds a snapshot of the historian's stats and the two display URLs for the status that
    // --status reads.
    const auto writeStatus = [&] {
        const HistorianStats& s = historian.Stats();
        QJsonObject state{{QStringLiteral("history"), history->DisplayUrl()},
                          {QStringLiteral("vars"), vars->DisplayUrl()},
                          {QStringLiteral("history_ok"), s.bHistoryOk},
                          {QStringLiteral("vars_ok"), s.bVarsOk},
                          {QStringLiteral("elements"), map.ElementCount()},
                          {QStringLiteral("recorded"), s.llRecorded},
                          {QStringLiteral("written"), s.llWritten},
                          {QStringLiteral("queued"), s.llQueued},
                          {QStringLiteral("dropped"), s.llDropped},
                          {QStringLiteral("batches"), s.llBatches},
                          {QStringLiteral("last_write_ms"), s.llLastWriteMs},
                          {QStringLiteral("last_error"), s.strLastError}};
        status.Write(state);
    };
    // The startup line goes to stderr through Err, like every other report.
    Err(QStringLiteral("%1 elements from %2 into %3: running").arg(map.ElementCount()).arg(vars->DisplayUrl(), history->DisplayUrl()));
    writeStatus();
    // The historian only advances through Turn, here every 50 ms from the event loop.
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { historian.Turn(); });
    turn.start(50);
    QTimer second;
    // Once a second the status is rewritten and the limiter's held reports are released.
    QObject::connect(&second, &QTimer::timeout, [&] {
        writeStatus();
        limiter.Flush();
    });
    second.start(1000);
    // SIGTERM or Ctrl+C, as clsServiceSignals delivers them, only quits the event loop. Exec then
    // returns and the shutdown below runs.
    QObject::connect(&signalsHandler, &clsServiceSignals::stopRequested, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    // The timers are stopped first so that no Turn or status write runs during shutdown. The last
    // Turn picks up pending changes before Flush writes the queue.
    turn.stop();
    second.stop();
    historian.Turn();
    const bool flushed = historian.Flush();
    limiter.Flush(true);
    // Exit 1 when samples are still queued after Flush.
    if (!flushed) Err(QStringLiteral("%1 samples could not be written before the end").arg(historian.Stats().llQueued));
    // The status is released only after the flush, so a second historian with this key cannot
    // start while this one still writes.
    status.Release();
    Err(QStringLiteral("stopped (%1 samples written)").arg(historian.Stats().llWritten));
    return flushed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // The application name "Quorvel" takes part in Qt's standard paths, such as the user data
    // folder.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    const QStringList args = app.arguments().mid(1);
    Options o;
    // Options may come in any order. value() takes the next argument even when it starts with '-',
    // and fails only at the end of the list.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&](QString& dest) {
            if (i + 1 >= args.size()) return false;
            dest = args[++i];
            return true;
        };
        // Help prints and returns 0 wherever it stands, unless an earlier argument has already
        // failed.
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // --check, --status and --export exclude one another: the second one given is a usage
        // error.
        if (a == QLatin1String("--check") || a == QLatin1String("--status")) {
            if (!o.mode.isEmpty()) return UsageError(QStringLiteral("give one of --check, --status, --export"));
            o.mode = a;
        } else if (a == QLatin1String("--vars")) {
            if (!value(o.vars)) return UsageError(QStringLiteral("--vars needs a store URL"));
        } else if (a == QLatin1String("--history")) {
            if (!value(o.history)) return UsageError(QStringLiteral("--history needs a history URL"));
        } else if (a == QLatin1String("--export")) {
            if (!o.mode.isEmpty()) return UsageError(QStringLiteral("give one of --check, --status, --export"));
            o.mode = a;
            if (!value(o.elements)) return UsageError(QStringLiteral("--export needs elements"));
        } else if (a == QLatin1String("--from")) {
            if (!value(o.from)) return UsageError(QStringLiteral("--from needs a time"));
        } else if (a == QLatin1String("--to")) {
            if (!value(o.to)) return UsageError(QStringLiteral("--to needs a time"));
        } else if (a == QLatin1String("-o")) {
            if (!value(o.output)) return UsageError(QStringLiteral("-o needs a file"));
        } else if (a == QLatin1String("--panel")) {
            if (!value(o.panel)) return UsageError(QStringLiteral("--panel needs a panel file"));
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            return UsageError(QStringLiteral("unknown option %1").arg(a));
        } else {
            if (!o.map.isEmpty()) return UsageError(QStringLiteral("give one map file"));
            o.map = a;
        }
    }
    // Export reads only the history, so map, panel and store options are refused rather than
    // ignored.
    if (o.mode == QLatin1String("--export")) {
        if (!o.map.isEmpty() || !o.panel.isEmpty() || !o.vars.isEmpty())
            return UsageError(QStringLiteral("--export reads a history only; leave out the map, --panel and --vars"));
        if (o.from.isEmpty() || o.to.isEmpty()) return UsageError(QStringLiteral("--export needs --from and --to"));
        return Export(o);
    }
    if (o.map.isEmpty() && o.panel.isEmpty()) return UsageError(QStringLiteral("no map file or panel given"));
    // --check runs LoadMap alone. Element ranges are checked against a store only in Run.
    if (o.mode == QLatin1String("--check")) {
        if (!o.vars.isEmpty() || !o.history.isEmpty()) return UsageError(QStringLiteral("--check opens no store; leave out --vars and --history"));
        clsHistoryMap map;
        int rc = 0;
        if (!LoadMap(o, map, rc)) return rc;
        Out(QStringLiteral("%1: %2 rules, %3 elements: map accepted")
                .arg(StatusKey(o)).arg(map.Config().rules.size()).arg(map.ElementCount()));
        return 0;
    }
    if (o.mode == QLatin1String("--status")) return Status(o);
    return Run(o);
}
