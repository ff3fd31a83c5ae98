// quorvel: the operation-panel designer and runner.
//   quorvel [FILE] [--lang ja|en] [--vars URL] [--screenshot PNG] [--run]
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "runtime/clsVarStoreUrl.h"
#include "shell/frmFormDsgn.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>

namespace {

// Renders the window as it stands into a PNG; the program's answer is whether it
// could be written.
bool WriteScreenshot(qv::frmFormDsgn& w, const QString& path) {
    QApplication::processEvents();
    const QPixmap shot = w.grab();
    if (shot.isNull() || !shot.save(path, "PNG")) {
        std::fprintf(stderr, "quorvel: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    // The automation server's options go here (--automation).
    cmd.addOptions({lang, vars, screenshot, run});
    cmd.process(app);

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

    qv::frmFormDsgn& w = qv::MainWindow();
    w.SetStandalone(true);
    QObject::connect(&w, &qv::frmFormDsgn::Unloaded, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    w.Load();
    const QStringList files = cmd.positionalArguments();
    if (!files.isEmpty()) {
        const QString path = QFileInfo(files.first()).absoluteFilePath();
        if (!w.OpenFile(path)) {
            std::fprintf(stderr, "quorvel: cannot open %s\n", qPrintable(path));
            qv::LMsgBox(8008, qv::MsgBox::Exclamation);
        }
    }
    w.Show();
    if (cmd.isSet(run)) w.PanelStart();

    if (bShot) {
        const bool ok = WriteScreenshot(w, cmd.value(screenshot));
        w.Unload();
        return ok ? 0 : 1;
    }
    return app.exec();
}
