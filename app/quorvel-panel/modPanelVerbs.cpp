/*
 * Implements the show, diff and merge commands on top of ReadPanelImage, the panel diff and merge
 * functions and the panel file writer. Each verb parses its own arguments, and reports usage
 * errors and failures through Trouble, which writes one prefixed line to standard error and yields
 * exit code 2. Results go to standard output through Out as UTF-8, with no line end added. Merge
 * writes its file only after the merged image has been turned back into pages and has passed
 * CheckPanelValues.
 */
#include "modPanelVerbs.h"
#include "modPanelTool.h"
#include "model/clsPages.h"
#include "paneldiff/modPanelDiff.h"
#include "paneldiff/modPanelMerge.h"
#include "persistence/clsPanelFile.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <unistd.h>

namespace qv {

namespace {

enum { EXIT_SAME = 0, EXIT_DIFFERENT = 1, EXIT_TROUBLE = 2 };

void Out(const QString& text) {
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
}

// Always returns EXIT_TROUBLE so callers can write "return Trouble(...)"; when a verb calls it
// only for the message, the value is dropped.
int Trouble(const QString& text) {
    const QByteArray b = (QStringLiteral("quorvel-panel: ") + text + QLatin1Char('\n')).toUtf8();
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    return EXIT_TROUBLE;
}

int Usage(const QString& text) {
    Trouble(text);
    std::fputs("Try 'quorvel-panel --help'.\n", stderr);
    return EXIT_TROUBLE;
}

// --color, --color=always|never|auto; auto colours only a terminal that can.
bool ParseColor(const QString& a, int& mode) {
    // mode becomes 1 for always, 0 for never, -1 for auto and -2 for any other word after "="; the
    // result is false only when a is no colour option, so the caller can try other options. A bare
    // --color means always.
    if (a == QLatin1String("--color")) {
        mode = 1;
        return true;
    }
    if (!a.startsWith(QLatin1String("--color="))) return false;
    const QString when = a.mid(8);
    if (when == QLatin1String("always")) mode = 1;
    else if (when == QLatin1String("never")) mode = 0;
    else if (when == QLatin1String("auto")) mode = -1;
    else mode = -2;
    return true;
}

// An explicit mode decides alone; auto colours only when standard output is a terminal, TERM is
// not "dumb" and NO_COLOR is not set.
bool UseColor(int mode) {
    if (mode >= 0) return mode == 1;
    const QByteArray term = qgetenv("TERM");
    return isatty(fileno(stdout)) && term != "dumb" && !qEnvironmentVariableIsSet("NO_COLOR");
}

} // namespace

// Any argument starting with "--" is refused, so a file whose name starts that way cannot be
// shown.
int RunShowVerb(const QStringList& args) {
    if (args.size() != 1 || args[0].startsWith(QLatin1String("--")))
        return Usage(QStringLiteral("show takes one file"));
    PanelImage image;
    QString error;
    if (!ReadPanelImage(args[0], image, nullptr, &error)) return Trouble(error);
    Out(PanelShowText(image));
    return EXIT_SAME;
}

// Options and files may come in any order, colour defaults to auto and is ignored with --json, and
// both files are read before anything is printed. The exit code is 1 when any change is found,
// even when the output is JSON.
int RunDiffVerb(const QStringList& args) {
    QStringList files;
    bool bJson = false;
    int color = -1;
    for (const QString& a : args) {
        if (a == QLatin1String("--json")) bJson = true;
        else if (ParseColor(a, color)) {
            if (color == -2) return Usage(QStringLiteral("--color takes always, never or auto"));
        } else if (a.startsWith(QLatin1String("--"))) return Usage(QStringLiteral("unknown option ") + a);
        else files << a;
    }
    if (files.size() != 2) return Usage(QStringLiteral("diff takes two files"));
    PanelImage a, b;
    QString error;
    if (!ReadPanelImage(files[0], a, nullptr, &error)) return Trouble(error);
    if (!ReadPanelImage(files[1], b, nullptr, &error)) return Trouble(error);
    const QList<PanelChange> changes = DiffPanelImages(a, b);
    if (bJson) {
        QJsonObject o;
        o.insert(QStringLiteral("same"), changes.isEmpty());
        o.insert(QStringLiteral("changes"), PanelChangesJson(changes));
        Out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented)));
    } else {
        Out(PanelChangesText(changes, UseColor(color)));
    }
    return changes.isEmpty() ? EXIT_SAME : EXIT_DIFFERENT;
}

// BASE OURS THEIRS and -o/--output OUT may come in any order; a lone "-" counts as a file, and any
// other word starting with "-" is refused. Repeating --ours is accepted, but --ours with --theirs
// is not.
int RunMergeVerb(const QStringList& args) {
    QStringList files;
    QString output;
    MergeResolve resolve = MergeResolve::None;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-o") || a == QLatin1String("--output")) {
            if (i + 1 >= args.size()) return Usage(QStringLiteral("-o needs a file"));
            output = args[++i];
        } else if (a.startsWith(QLatin1String("--output="))) {
            output = a.mid(9);
        } else if (a == QLatin1String("--ours") || a == QLatin1String("--theirs")) {
            const MergeResolve r = a == QLatin1String("--ours") ? MergeResolve::Ours : MergeResolve::Theirs;
            if (resolve != MergeResolve::None && resolve != r)
                return Usage(QStringLiteral("--ours and --theirs exclude each other"));
            resolve = r;
        } else if (a.startsWith(QLatin1String("-")) && a.size() > 1) {
            return Usage(QStringLiteral("unknown option ") + a);
        } else {
            files << a;
        }
    }
    if (files.size() != 3) return Usage(QStringLiteral("merge takes BASE OURS THEIRS"));
    if (output.isEmpty()) return Usage(QStringLiteral("merge needs -o OUT"));
    PanelImage base, ours, theirs;
    // Only the read of OURS reports its encoding, so the merged file is written in the encoding
    // OURS was read in; ShiftJis is only the starting value.
    PanelEncoding encoding = PanelEncoding::ShiftJis;
    QString error;
    if (!ReadPanelImage(files[0], base, nullptr, &error)) return Trouble(error);
    if (!ReadPanelImage(files[1], ours, &encoding, &error)) return Trouble(error);
    if (!ReadPanelImage(files[2], theirs, nullptr, &error)) return Trouble(error);

    const PanelMergeResult result = MergePanelImages(base, ours, theirs, resolve);
    QString text;
    // Notes and conflicts go to standard output before the decision to write, so they are printed
    // even when nothing is written.
    for (const QString& n : result.notes) text += QStringLiteral("note: ") + n + QLatin1Char('\n');
    for (const PanelConflict& c : result.conflicts) text += QStringLiteral("conflict: ") + PanelConflictText(c) + QLatin1Char('\n');
    Out(text);
    // Unresolved conflicts end here with exit 1; with --ours or --theirs the merge goes on and
    // still exits 1 after writing, because conflicts were found.
    if (!result.conflicts.isEmpty() && resolve == MergeResolve::None) {
        Trouble(QStringLiteral("%1 conflict(s); nothing written (--ours or --theirs resolves them)")
                    .arg(result.conflicts.size()));
        return EXIT_DIFFERENT;
    }
    // The result goes out only as a panel that reads back and passes the check.
    clsPages pages;
    if (!PanelFromImage(result.image, pages, &error))
        return Trouble(QStringLiteral("the merged panel could not be made: ") + error);
    // Each refused value gets its own line on standard error, and the final line returns exit 2
    // without touching OUT.
    const QList<PanelRefusal> refused = CheckPanelValues(pages);
    if (!refused.isEmpty()) {
        for (const PanelRefusal& r : refused)
            Trouble(QStringLiteral("merged page %1 %2 %3: %4").arg(r.lPage).arg(r.strControl, r.strProperty, r.strMessage));
        return Trouble(QStringLiteral("the merged panel holds refused values; nothing written"));
    }
    if (!WritePanelFile(output, pages, encoding, &error)) return Trouble(error);
    return result.conflicts.isEmpty() ? EXIT_SAME : EXIT_DIFFERENT;
}

} // namespace qv
