// quorvel-panel: panel files without a display — list the variable bindings of a
// panel, check its values against the designer's validation, convert between the
// file encodings; show, compare and merge panels by meaning (modPanelVerbs).
// Exit codes: 0 success, 1 values refused (check) / different (diff) / conflicts
// (merge), 2 wrong command line or a file that cannot be read or written.
#include "modDemoPanel.h"
#include "modPanelTool.h"
#include "modPanelVerbs.h"
#include "model/clsPages.h"
#include "persistence/clsPanelFile.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace qv;

namespace {

// Printed to stdout for --help, -h or help, which then ends with EXIT_OK.
const char* const kUsage = R"(Usage: quorvel-panel [--lang ja|en] [--debug] COMMAND [ARGUMENTS]

Reads Quorvel panel files without showing them. Messages are in the language of
the designer: --lang, else QUORVEL_LANG, else the desktop's (LANG, LC_ALL ...).

Commands:
  bindings FILE [--json]        list every property bound to a variable, in file
                                order: page, page name, control, property,
                                direction (+ in, - out, * both), variable, value
                                (tab-separated, or a JSON array with --json)
  check FILE                    list the stored values a load leaves out or replaces
                                and those the designer would refuse (page,
                                control, property, message) and warn about
                                variables written by more than one property
                                and pictures only newer readers know (PNG,
                                .jpeg)
  convert IN OUT [--encoding shift_jis|utf-8|utf-16]
                                read a panel file and write it again (default
                                encoding Shift_JIS)
  show FILE                     the panel as canonical text, one line per
                                property in a stable order (git textconv)
  diff A B [--json] [--color[=always|never|auto]]
                                what changed from A to B: pages and controls
                                added, removed, renamed, moved; properties as
                                page/control.Property: old -> new; z-order and
                                panel options
  merge BASE OURS THEIRS -o OUT [--ours|--theirs]
                                three-way merge by meaning, written in the
                                encoding of OURS (git merge driver: %O %A %B);
                                with conflicts nothing is written unless
                                --ours or --theirs resolves them
  --help                        this text

Exit codes: 0 success (diff: same; merge: merged), 1 check found refused values
(diff: different; merge: conflicts), 2 wrong command line or a file that cannot
be read or written.
)";

// Every handler returns one of these values as the process exit code.
enum ExitCode { EXIT_OK = 0, EXIT_REFUSED = 1, EXIT_USAGE = 2 };

// Writes UTF-8 to stdout without adding a line break.
void Out(const QString& text) {
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
}

// Always returns EXIT_USAGE, so a file that cannot be read or written ends with 2.
int Fail(const QString& text) {
    const QByteArray b = (QStringLiteral("quorvel-panel: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    return EXIT_USAGE;
}

// Fail's message followed by a hint line on stderr.
int Usage(const QString& problem) {
    Fail(problem);
    std::fputs("Try 'quorvel-panel --help'.\n", stderr);
    return EXIT_USAGE;
}

// Tabs and line breaks inside a field would break the one-line-per-binding form.
QString TsvField(QString s) {
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    return s;
}

// On an unreadable file, rc gets Fail's code (2) and the message is printed.
bool Load(const QString& path, clsPages& pages, int& rc) {
    QString error;
    if (!ReadPanelFile(path, pages, &error)) {
        rc = Fail(error);
        return false;
    }
    return true;
}

// --json may stand anywhere. Only "--" arguments count as options, so "-x" is taken as a file
// name.
int RunBindings(const QStringList& args) {
    QString file;
    bool bJson = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--json")) bJson = true;
        else if (a.startsWith(QLatin1String("--"))) return Usage(QStringLiteral("unknown option ") + a);
        else if (file.isEmpty()) file = a;
        else return Usage(QStringLiteral("bindings takes one file"));
    }
    if (file.isEmpty()) return Usage(QStringLiteral("bindings needs a file"));
    clsPages pages;
    int rc = EXIT_OK;
    if (!Load(file, pages, rc)) return rc;
    // quorvel-historian reads the "variable" field of this JSON to choose the elements it records.
    const QList<PanelBinding> list = CollectBindings(pages);
    if (bJson) {
        QJsonArray arr;
        for (const PanelBinding& b : list) {
            QJsonObject o;
            o.insert(QStringLiteral("page"), b.lPage);
            o.insert(QStringLiteral("pageName"), b.strPageName);
            o.insert(QStringLiteral("control"), b.strControl);
            o.insert(QStringLiteral("property"), b.strProperty);
            o.insert(QStringLiteral("direction"), b.strDirection);
            o.insert(QStringLiteral("variable"), b.lVariable);
            o.insert(QStringLiteral("value"), b.strValue);
            arr.append(o);
        }
        Out(QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Indented)));
        return EXIT_OK;
    }
    QString text;
    for (const PanelBinding& b : list) {
        // Seven tab-separated fields per binding: page number, page name, control, property,
        // direction, variable, value.
        text += QString::number(b.lPage) + QLatin1Char('\t') + TsvField(b.strPageName) + QLatin1Char('\t') +
                TsvField(b.strControl) + QLatin1Char('\t') + TsvField(b.strProperty) + QLatin1Char('\t') +
                TsvField(b.strDirection) + QLatin1Char('\t') + QString::number(b.lVariable) + QLatin1Char('\t') +
                TsvField(b.strValue) + QLatin1Char('\n');
    }
    Out(text);
    return EXIT_OK;
}

// Reads with clsPanelFile directly, not Load, because LoadChanges() comes from that same reader
// object.
int RunCheck(const QStringList& args) {
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return Usage(QStringLiteral("check takes one file"));
    clsPages pages;
    clsPanelFile file;
    QString error;
    // Fail returns 2, so an unreadable file is not confused with refused values (1).
    if (!file.Read(args[0], pages, &error)) return Fail(error);
    // What a load leaves out or replaces comes first: the designer would save the
    // panel without it.
    QList<PanelRefusal> refused = LoadChangeRefusals(pages, file.LoadChanges());
    refused += CheckPanelValues(pages);
    QString text;
    for (const PanelRefusal& r : refused) {
        text += QString::number(r.lPage) + QLatin1Char('\t') + TsvField(r.strControl) + QLatin1Char('\t') +
                TsvField(r.strProperty) + QLatin1Char('\t') + TsvField(r.strMessage) + QLatin1Char('\n');
    }
    Out(text);
    // Warnings go to stderr and never change the exit code. Only refusals give EXIT_REFUSED.
    for (const QString& w : SharedOutputWarnings(CollectBindings(pages)) + PictureFormatWarnings(pages)) {
        const QByteArray b = (QStringLiteral("warning: ") + w + QLatin1Char('\n')).toUtf8();
        std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    }
    return refused.isEmpty() ? EXIT_OK : EXIT_REFUSED;
}

int RunConvert(const QStringList& args) {
    QStringList files;
    PanelEncoding encoding = PanelEncoding::ShiftJis;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Both "--encoding NAME" and "--encoding=NAME" are taken. The default is Shift_JIS, and
        // the last one given wins.
        if (a == QLatin1String("--encoding") || a.startsWith(QLatin1String("--encoding="))) {
            QString name;
            if (a.contains(QLatin1Char('='))) name = a.section(QLatin1Char('='), 1);
            else if (i + 1 < args.size()) name = args[++i];
            else return Usage(QStringLiteral("--encoding needs a name"));
            if (!PanelEncodingFromName(name, encoding))
                return Usage(QStringLiteral("unknown encoding ") + name + QStringLiteral(" (shift_jis, utf-8, utf-16)"));
        } else if (a.startsWith(QLatin1String("--"))) {
            return Usage(QStringLiteral("unknown option ") + a);
        } else {
            files << a;
        }
    }
    // Exactly one input and one output. Options can stand between or around them.
    if (files.size() != 2) return Usage(QStringLiteral("convert takes an input and an output file"));
    clsPages pages;
    int rc = EXIT_OK;
    if (!Load(files[0], pages, rc)) return rc;
    QString error;
    if (!WritePanelFile(files[1], pages, encoding, &error)) return Fail(error);
    return EXIT_OK;
}

// Writes the demo panel; not in the help text (the generated file is in examples/).
int RunMakeDemo(const QStringList& args) {
    // Writes BuildDemoPanel's pages in Shift_JIS to the one file given.
    if (args.size() != 1) return Usage(QStringLiteral("make-demo takes an output file"));
    const PagesRef pages = BuildDemoPanel();
    QString error;
    if (!WritePanelFile(args[0], *pages, PanelEncoding::ShiftJis, &error)) return Fail(error);
    return EXIT_OK;
}

} // namespace

int main(int argc, char** argv) {
    // Nothing is ever shown; pictures and fonts still want a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QT_QPA_PLATFORM is set before this construction because the platform plugin is chosen when
    // the application is built.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QStringList args = app.arguments().mid(1);
    // Options of the whole tool, wherever they stand: the designer's language rule
    // and its debug channel.
    bool bDebug = DebugOutputRequested();
    // Global options are removed wherever they stand, even after the command. i advances only past
    // arguments that are kept.
    for (qsizetype i = 0; i < args.size();) {
        const QString& a = args[i];
        if (a == QLatin1String("--debug")) {
            bDebug = true;
            args.removeAt(i);
        } else if (a == QLatin1String("--lang") || a.startsWith(QLatin1String("--lang="))) {
            QString code;
            if (a.contains(QLatin1Char('='))) {
                code = a.section(QLatin1Char('='), 1);
                args.removeAt(i);
            } else if (i + 1 < args.size()) {
                code = args[i + 1];
                args.remove(i, 2);
            } else {
                return Usage(QStringLiteral("--lang needs ja or en"));
            }
            // The language is applied at once, and an unknown code ends with 2.
            if (!SetUiLanguage(code)) return Usage(QStringLiteral("unknown language ") + code + QStringLiteral(" (ja or en)"));
        } else {
            ++i;
        }
    }
    if (bDebug) EnableDebugOutput(true);
    if (args.isEmpty()) return Usage(QStringLiteral("no command"));
    // Everything left after the command goes to its handler unchanged.
    const QString command = args.takeFirst();
    // A std::exception thrown by any handler is printed through Fail and ends with 2.
    try {
        if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help")) {
            std::fputs(kUsage, stdout);
            return EXIT_OK;
        }
        if (command == QLatin1String("bindings")) return RunBindings(args);
        if (command == QLatin1String("check")) return RunCheck(args);
        if (command == QLatin1String("convert")) return RunConvert(args);
        if (command == QLatin1String("make-demo")) return RunMakeDemo(args);
        if (command == QLatin1String("show")) return RunShowVerb(args);
        if (command == QLatin1String("diff")) return RunDiffVerb(args);
        if (command == QLatin1String("merge")) return RunMergeVerb(args);
    } catch (const std::exception& e) {
        return Fail(QString::fromUtf8(e.what()));
    }
    // Reached only when no command name matched.
    return Usage(QStringLiteral("unknown command ") + command);
}
