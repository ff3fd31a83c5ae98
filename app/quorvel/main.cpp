// quorvel: the operation-panel designer and runner.
//   quorvel [FILE] [--lang ja|en] [--vars URL] [--screenshot PNG] [--run] [--debug]
//   quorvel --automation    the automation server, as the session bus starts it
//                           for a client of Quorvel.clsPanel: no window until a
//                           client needs one, and the program ends when the last
//                           client has released its objects.
// A window the user started himself is offered on the bus as well (when the name
// is free); his window stays when its clients are done.
#include "automation/clsMainWindowHost.h"
#include "automation/clsPanelService.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/clsRunDriver.h"
#include "service/clsServiceSignals.h"
#include "shell/frmFormDsgn.h"
#include "shell/modScreenshot.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {

// Renders the window as the user would see it into a PNG; the program's answer is
// whether it could be written.
bool WriteScreenshot(qv::frmFormDsgn& w, const QString& path) {
    QString error;
    if (!qv::WriteScreenshot(w, path, &error)) {
        std::fprintf(stderr, "quorvel: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The program's set-up of a main window: the one it makes itself and every one
// the automation server makes for its clients.
void SetUpWindow(qv::frmFormDsgn& w, bool bStandalone) {
    w.SetStandalone(bStandalone);
    w.SetRunCycle(std::make_unique<qv::clsRunDriver>());
    QObject::connect(&w, &qv::frmFormDsgn::Unloaded, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// Whether the program was started as the automation server; asked before the
// application exists, because the platform is chosen when it is made.
bool AskedForAutomation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "--automation") == 0) return true;
    return false;
}

// A client may start the automation server where no display can be opened (a
// headless machine, an SSH session); panels run unseen there. Unless the caller
// chose a platform, the display platforms are tried first and the offscreen one
// last. True when the fallback was put in place.
bool AllowOffscreenFallback(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-platform") == 0 || qstrcmp(argv[i], "--platform") == 0) return false;
    QByteArray platforms;
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) platforms += "wayland;";
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) platforms += "xcb;";
    platforms += "offscreen";
    qputenv("QT_QPA_PLATFORM", platforms);
    return true;
}

// SIGTERM and SIGINT end the program the way it ends when its window is closed
// without a client, minus the question about unsaved changes: nothing of the
// panel is saved, the window is unloaded, the event loop returns and main ends
// normally, so destructors (and a sanitizer build's leak check) run.
void UnloadOnStopRequest(qv::clsServiceSignals& stop) {
    QObject::connect(&stop, &qv::clsServiceSignals::stopRequested, qApp, [] {
        if (qv::HasMainWindow()) qv::MainWindow().Unload();
    });
}

// How long a server started by the bus waits for its first client.
constexpr int kAutomationIdleMs = 60000;

int RunAutomationServer(QApplication& app) {
    qv::clsMainWindowHost host([](qv::frmFormDsgn& w) { SetUpWindow(w, false); });
    qv::clsPanelService service(host, QDBusConnection::sessionBus());
    if (!service.Register()) {
        std::fprintf(stderr, "quorvel: automation server not started: %s\n", qPrintable(service.ErrorText()));
        return 1;
    }
    service.SetExitWhenUnused(true, kAutomationIdleMs);
    QObject::connect(&service, &qv::clsPanelService::Unused, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    qv::clsServiceSignals stop;
    UnloadOnStopRequest(stop);
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    const bool bFallback = AskedForAutomation(argc, argv) && AllowOffscreenFallback(argc, argv);
    QApplication app(argc, argv);
    if (bFallback && QGuiApplication::platformName() == QLatin1String("offscreen"))
        std::fprintf(stderr, "quorvel: no display available; the automation server runs panels unseen "
                             "(offscreen platform)\n");
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser cmd;
    cmd.setApplicationDescription(QStringLiteral("Operation panel designer and runner"));
    cmd.addHelpOption();
    cmd.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Panel file to open"));
    const QCommandLineOption lang(QStringLiteral("lang"), QStringLiteral("Interface language (ja or en)"),
                                  QStringLiteral("ja|en"));
    const QCommandLineOption vars(QStringLiteral("vars"), QStringLiteral("Variable store URL"), QStringLiteral("URL"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Write the window to a PNG file and exit"),
                                        QStringLiteral("FILE"));
    const QCommandLineOption run(QStringLiteral("run"), QStringLiteral("Start in run mode"));
    const QCommandLineOption automation(QStringLiteral("automation"),
                                        QStringLiteral("Run as the automation server (Quorvel.clsPanel on the session bus)"));
    const QCommandLineOption debug(QStringLiteral("debug"),
                                   QStringLiteral("Write diagnostics to standard error (as QUORVEL_DEBUG=1 does)"));
    cmd.addOptions({lang, vars, screenshot, run, automation, debug});
    cmd.process(app);
    if (cmd.isSet(debug) || qv::DebugOutputRequested()) qv::EnableDebugOutput(true);

    if (cmd.isSet(lang) && !qv::SetUiLanguage(cmd.value(lang))) {
        std::fprintf(stderr, "quorvel: unknown language %s (ja or en)\n", qPrintable(cmd.value(lang)));
        return 2;
    }
    if (cmd.isSet(vars)) qv::SetCurrentVarStoreUrl(cmd.value(vars));
    const bool bShot = cmd.isSet(screenshot);
    // A screenshot run must never wait for somebody to answer a box.
    if (bShot)
        qv::clsMessageService::Instance().SetMessageAnswerer([](const qv::MessageRequest& r) {
            std::fprintf(stderr, "quorvel: %s\n", qPrintable(r.strPrompt));
            return int(qv::MsgBox::OK);
        });

    if (cmd.isSet(automation)) return RunAutomationServer(app);

    // A request that comes while the panel opens is acted on once the event loop
    // runs; a screenshot run ends by itself and keeps the default handling.
    std::optional<qv::clsServiceSignals> stop;
    if (!bShot) UnloadOnStopRequest(stop.emplace());
    qv::frmFormDsgn& w = qv::MainWindow();
    SetUpWindow(w, true);
    w.Load();
    const QStringList files = cmd.positionalArguments();
    if (!files.isEmpty()) {
        const QString path = QFileInfo(files.first()).absoluteFilePath();
        if (!w.OpenFile(path)) {
            std::fprintf(stderr, "quorvel: cannot open %s\n", qPrintable(path));
            qv::LMsgBox(8008, qv::MsgBox::Exclamation);
        }
    }
    w.Present();
    if (cmd.isSet(run)) w.PanelStart();

    if (bShot) {
        const bool ok = WriteScreenshot(w, cmd.value(screenshot));
        w.Unload();
        return ok ? 0 : 1;
    }
    qv::clsMainWindowHost host([](qv::frmFormDsgn& nw) { SetUpWindow(nw, true); });
    qv::clsPanelService service(host, QDBusConnection::sessionBus());
    if (!service.Register()) qv::DebugPrint(QStringLiteral("quorvel: not offered on the bus - ") + service.ErrorText());
    return app.exec();
}
