// quorvel-test: runs panel test scenarios headless for CI — each scenario opens a
// panel on a fresh variable store, drives it with ticks, clicks and keys, and checks
// variables, shown properties, pages and screenshots against baselines. Output is
// TAP on standard output and, with --junit, a JUnit XML file. Exit codes: 0 all
// steps passed, 1 a step failed, 2 a scenario could not be run (a fault in its
// file, a missing panel, control or baseline; nothing of that scenario runs).
#include "clsScenarioRunner.h"
#include "modScenario.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modSafeFile.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <cstdio>

using namespace qv;

namespace {

// Printed as it stands by --help, which exits with 0 before any scenario is read.
const char* const kUsage = R"(Usage: quorvel-test [--update] [--junit FILE] [--lang ja|en] [--debug] SCENARIO...

Runs panel test scenarios (JSON, see docs/testing-panels.md) headless and prints
TAP. The run cycle moves only when a step asks for ticks, so results do not
depend on the machine's load.

  --update       write the screenshots as new baselines instead of comparing
  --junit FILE   also write a JUnit XML report to FILE
  --help         this text

Exit codes: 0 all steps passed, 1 a step failed, 2 a scenario could not be run.
)";

// One entry per step, filled by main and read for both the TAP lines and WriteJUnit. eResult
// starts at Pass, so only failures and skips set it, and a skipped step keeps dSeconds at 0.
struct StepRecord {
    QString strName;
    // WriteJUnit splits this at the last colon, so a file path that itself holds a colon survives:
    // "C:/s/a.json:12" gives file "C:/s/a.json" and line "12".
    QString strWhere; // FILE:LINE
    enum { Pass, Fail, Skip } eResult = Pass;
    QString strMessage;
    QStringList diagnostics;
    double dSeconds = 0;
};

// One per scenario file, in argument order. A non-empty errors means none of its steps ran and
// steps stays empty, which WriteJUnit reports as one errored testcase.
struct ScenarioRecord {
    QString strName;
    QString strFile;
    QStringList errors; // the scenario could not be run
    QList<StepRecord> steps;
};

// Flushes after each write so TAP lines come out in step order as they finish, even when stdout is
// a pipe.
void Print(const QString& text) {
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
}

// Adds the line end itself, so callers pass one fault or message per call.
void Error(const QString& text) {
    const QByteArray b = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

// TAP descriptions end at a "#"; one in a name would read as a directive.
QString TapText(QString s) { return s.replace(QLatin1Char('#'), QStringLiteral("\\#")).replace(QLatin1Char('\n'), QLatin1Char(' ')); }

// The whole XML is built in memory and handed to WriteFileAtomic in one piece. Returns false with
// error set when the file cannot be written.
bool WriteJUnit(const QString& path, const QList<ScenarioRecord>& records, QString& error) {
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("testsuites"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("quorvel-test"));
    for (const ScenarioRecord& r : records) {
        int failures = 0, skipped = 0;
        double seconds = 0;
        for (const StepRecord& s : r.steps) {
            failures += s.eResult == StepRecord::Fail;
            skipped += s.eResult == StepRecord::Skip;
            seconds += s.dSeconds;
        }
        w.writeStartElement(QStringLiteral("testsuite"));
        w.writeAttribute(QStringLiteral("name"), r.strName);
        w.writeAttribute(QStringLiteral("file"), r.strFile);
        // A scenario that could not be run counts as one test with one error; otherwise each step
        // is a test, so 5 steps with one failure and three skips give tests 5, failures 1, skipped
        // 3.
        w.writeAttribute(QStringLiteral("tests"), QString::number(r.errors.isEmpty() ? r.steps.size() : 1));
        w.writeAttribute(QStringLiteral("failures"), QString::number(failures));
        w.writeAttribute(QStringLiteral("errors"), QString::number(r.errors.isEmpty() ? 0 : 1));
        w.writeAttribute(QStringLiteral("skipped"), QString::number(skipped));
        w.writeAttribute(QStringLiteral("time"), QString::number(seconds, 'f', 3));
        if (!r.errors.isEmpty()) {
            w.writeStartElement(QStringLiteral("testcase"));
            w.writeAttribute(QStringLiteral("classname"), r.strName);
            w.writeAttribute(QStringLiteral("name"), QStringLiteral("scenario"));
            w.writeStartElement(QStringLiteral("error"));
            // The message attribute holds only the first fault; the element's text holds all of
            // them, one per line.
            w.writeAttribute(QStringLiteral("message"), r.errors.first());
            w.writeCharacters(r.errors.join(QLatin1Char('\n')));
            w.writeEndElement();
            w.writeEndElement();
        }
        for (const StepRecord& s : r.steps) {
            w.writeStartElement(QStringLiteral("testcase"));
            w.writeAttribute(QStringLiteral("classname"), r.strName);
            w.writeAttribute(QStringLiteral("name"), s.strName);
            w.writeAttribute(QStringLiteral("file"), s.strWhere.section(QLatin1Char(':'), 0, -2));
            w.writeAttribute(QStringLiteral("line"), s.strWhere.section(QLatin1Char(':'), -1));
            w.writeAttribute(QStringLiteral("time"), QString::number(s.dSeconds, 'f', 3));
            if (s.eResult == StepRecord::Fail) {
                w.writeStartElement(QStringLiteral("failure"));
                w.writeAttribute(QStringLiteral("message"), s.strMessage);
                // The failure text repeats the location and message and appends the diagnostics
                // one per line, the same lines the TAP output prints as comments.
                w.writeCharacters(s.strWhere + QStringLiteral(": ") + s.strMessage +
                                  (s.diagnostics.isEmpty() ? QString() : QLatin1Char('\n') + s.diagnostics.join(QLatin1Char('\n'))));
                w.writeEndElement();
            } else if (s.eResult == StepRecord::Skip) {
                // writeEmptyElement leaves the start tag open, so the attribute written next lands
                // on this skipped element.
                w.writeEmptyElement(QStringLiteral("skipped"));
                w.writeAttribute(QStringLiteral("message"), s.strMessage);
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return WriteFileAtomic(path, bytes, &error);
}

// The offscreen platform's notes (no window raising, no keyboard grab) say nothing
// about a scenario; Qt's own messages appear with --debug only.
bool g_bQtMessages = false;
// Qt's messages are dropped unless --debug set g_bQtMessages; fatal messages and those of category
// "quorvel.debug" always reach stderr. A message without a category is compared as empty.
void OnMessage(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    const QByteArray category(ctx.category ? ctx.category : "");
    if (!g_bQtMessages && type != QtFatalMsg && category != "quorvel.debug") return;
    const QByteArray b = (msg + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
}

} // namespace

int main(int argc, char** argv) {
    // Headless always, and with settings and data of its own: the user's window
    // sizes and picture library must neither change a result nor be changed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The temporary folder lasts until main returns and is removed then; if it cannot be made, the
    // XDG variables are left unchanged.
    QTemporaryDir home;
    if (home.isValid()) {
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    }
    // Installed before QApplication so messages raised while it is constructed also pass through
    // OnMessage.
    qInstallMessageHandler(OnMessage);
    // QT_QPA_PLATFORM has to be set before this line, since the platform plugin is chosen when
    // QApplication is constructed.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    // The runner unloads each scenario's window; this keeps the last window closing from asking
    // the application to quit before the next scenario.
    QApplication::setQuitOnLastWindowClosed(false);
    // A blinking text cursor would make two pictures of one state differ.
    QApplication::setCursorFlashTime(0);

    QStringList args = app.arguments().mid(1);
    bool bUpdate = false;
    QString junit;
    QStringList files;
    // Options and scenario files may come in any order; the first bad option ends the run with
    // exit code 2 before any file is read.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == QLatin1String("--update")) {
            bUpdate = true;
        } else if (a == QLatin1String("--debug")) {
            EnableDebugOutput(true);
            g_bQtMessages = true;
        } else if (a == QLatin1String("--junit") || a == QLatin1String("--lang")) {
            // --junit and --lang take the next argument as their value, as in "--lang en"; a value
            // missing at the end is exit code 2.
            if (i + 1 >= args.size()) {
                Error(QStringLiteral("quorvel-test: %1 needs a value").arg(a));
                return 2;
            }
            const QString v = args[++i];
            if (a == QLatin1String("--junit")) junit = v;
            else if (!SetUiLanguage(v)) {
                Error(QStringLiteral("quorvel-test: unknown language %1 (ja or en)").arg(v));
                return 2;
            }
        } else if (a.startsWith(QLatin1String("--junit="))) {
            // "--junit=" is eight characters long, so "--junit=out.xml" gives "out.xml".
            junit = a.mid(8);
        } else if (a.startsWith(QLatin1String("-"))) {
            Error(QStringLiteral("quorvel-test: unknown option %1\nTry 'quorvel-test --help'.").arg(a));
            return 2;
        } else {
            files << a;
        }
    }
    if (files.isEmpty()) {
        Error(QStringLiteral("quorvel-test: no scenario\nTry 'quorvel-test --help'."));
        return 2;
    }

    // Every file is read and checked before any scenario runs.
    QList<Scenario> scenarios;
    // A scenario and its record are appended together even when loading fails, so index k names
    // the same scenario in both lists in the run loop below.
    QList<ScenarioRecord> records;
    bool bErrors = false;
    for (const QString& f : files) {
        Scenario sc;
        QStringList faults;
        ScenarioRecord rec;
        rec.strFile = f;
        // The file's base name stands in as the report name when loading fails; a scenario that
        // loads replaces it with its own name.
        rec.strName = QFileInfo(f).completeBaseName();
        if (!LoadScenario(f, sc, faults)) {
            for (const QString& x : faults) Error(x);
            rec.errors = faults;
            bErrors = true;
        } else {
            rec.strName = sc.strName;
        }
        scenarios.append(sc);
        records.append(rec);
    }
    // One faulty file stops the whole run before any panel opens; the JUnit report then lists the
    // scenarios, with errors only on the faulty ones.
    if (bErrors) {
        if (!junit.isEmpty()) {
            QString error;
            if (!WriteJUnit(junit, records, error)) Error(QStringLiteral("quorvel-test: ") + error);
        }
        return 2;
    }

    // The plan "1..n" is printed last, since the number of test points is known only after the
    // run.
    Print(QStringLiteral("TAP version 13\n"));
    int n = 0;
    bool bFailures = false;
    // One runner serves every scenario in turn; Prepare and Finish bracket each one.
    clsScenarioRunner runner(bUpdate);
    for (qsizetype k = 0; k < scenarios.size(); ++k) {
        const Scenario& sc = scenarios[k];
        ScenarioRecord& rec = records[k];
        Print(QStringLiteral("# %1 (%2)\n").arg(TapText(sc.strName), sc.strFile));
        QStringList faults;
        // A scenario that cannot be prepared becomes one "not ok" test point with its faults as
        // TAP comments. It still gets Finish, so the next Prepare starts without its window, and
        // bErrors makes the exit code 2.
        if (!runner.Prepare(sc, faults)) {
            for (const QString& x : faults) Error(x);
            rec.errors = faults;
            bErrors = true;
            Print(QStringLiteral("not ok %1 - %2: scenario could not be run\n").arg(++n).arg(TapText(sc.strName)));
            for (const QString& x : faults) Print(QStringLiteral("  # %1\n").arg(x));
            runner.Finish();
            continue;
        }
        bool bFailed = false;
        for (const ScenarioStep& step : sc.steps) {
            StepRecord s;
            s.strName = step.strName;
            s.strWhere = QStringLiteral("%1:%2").arg(sc.strFile).arg(step.lLine);
            // Every step counts toward n, skipped or not, so the plan matches the test points
            // printed.
            ++n;
            // After the first failure in a scenario its remaining steps are not run but still get
            // an "ok … # SKIP" line; the next scenario runs normally.
            if (bFailed) {
                s.eResult = StepRecord::Skip;
                s.strMessage = QStringLiteral("an earlier step failed");
                Print(QStringLiteral("ok %1 - %2: %3 # SKIP an earlier step failed\n").arg(n).arg(TapText(sc.strName), TapText(s.strName)));
                rec.steps.append(s);
                continue;
            }
            QElapsedTimer t;
            t.start();
            const StepOutcome o = runner.Run(step);
            // nsecsElapsed divided by 1e9 gives seconds: 1234000 ns becomes 0.001234, which JUnit
            // shows as 0.001.
            s.dSeconds = t.nsecsElapsed() / 1e9;
            s.diagnostics = o.diagnostics;
            if (o.bPass) {
                Print(QStringLiteral("ok %1 - %2: %3\n").arg(n).arg(TapText(sc.strName), TapText(s.strName)));
            } else {
                bFailed = bFailures = true;
                s.eResult = StepRecord::Fail;
                s.strMessage = o.strMessage;
                Print(QStringLiteral("not ok %1 - %2: %3\n").arg(n).arg(TapText(sc.strName), TapText(s.strName)));
                Print(QStringLiteral("  # %1: %2\n").arg(s.strWhere, o.strMessage));
            }
            // Diagnostics are printed for passing steps as well as failing ones.
            for (const QString& d : o.diagnostics) Print(QStringLiteral("  # %1\n").arg(d));
            rec.steps.append(s);
        }
        runner.Finish();
    }
    Print(QStringLiteral("1..%1\n").arg(n));
    if (!junit.isEmpty()) {
        QString error;
        // A JUnit report that cannot be written ends the run with 2 even when every step passed.
        if (!WriteJUnit(junit, records, error)) {
            Error(QStringLiteral("quorvel-test: ") + error);
            return 2;
        }
    }
    // 2 takes precedence over 1: a scenario that could not be prepared makes the code 2 even if
    // steps of other scenarios failed.
    return bErrors ? 2 : (bFailures ? 1 : 0);
}
