// What a scenario step costs in quorvel-test beyond what it does: the demo panel
// run through 2,000 ticks once as one step ({"ticks": 2000}) and once as 2,000
// steps of one tick each, in one run of this program, both through the built
// quorvel-test. The difference divided by the number of steps is the overhead of
// a step (parsing is the same size for both; reporting a TAP line is part of it).
//
// Usage: bench_quorvel_test [ticks] [repetitions]   (defaults 2000, 3)
#include "QuorvelPaths.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

bool WriteScenario(const QString& path, const QString& panel, int ticks, bool oneStep) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    QByteArray text = "{\"panel\": \"" + panel.toUtf8() + "\", \"steps\": [{\"set\": {\"1\": 1}}";
    if (oneStep) text += ", {\"ticks\": " + QByteArray::number(ticks) + "}";
    else
        for (int i = 0; i < ticks; ++i) text += ", {\"ticks\": 1}";
    text += "]}\n";
    return f.write(text) == text.size();
}

// Milliseconds of the quickest of reps runs; -1 when the run fails.
double Run(const QString& tool, const QString& scenario, int reps) {
    double best = 1e300;
    for (int r = 0; r < reps; ++r) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer t;
        t.start();
        p.start(tool, {scenario});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(scenario), p.readAll().constData());
            return -1;
        }
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const int ticks = args.size() > 0 ? std::max(1, args[0].toInt()) : 2000;
    const int reps = args.size() > 1 ? std::max(1, args[1].toInt()) : 3;
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString tool = bin.absoluteFilePath(QStringLiteral("../bin/quorvel-test"));
    const QString panel = QStringLiteral(QUORVEL_SOURCE_DIR "/examples/demo.xml");
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("one.json")), many = dir.filePath(QStringLiteral("many.json"));
    if (!WriteScenario(one, panel, ticks, true) || !WriteScenario(many, panel, ticks, false)) return 1;
    const double tOne = Run(tool, one, reps);
    const double tMany = Run(tool, many, reps);
    if (tOne < 0 || tMany < 0) return 1;
    std::printf("demo panel, %d ticks: one step %.1f ms, %d steps %.1f ms\n", ticks, tOne, ticks, tMany);
    std::printf("per tick %.3f ms; overhead per step %.3f ms (%.2f x a tick)\n", tOne / ticks,
                (tMany - tOne) / ticks, ((tMany - tOne) / ticks) / (tOne / ticks));
    return 0;
}
