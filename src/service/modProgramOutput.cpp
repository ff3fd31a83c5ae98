/*
 * Writes single lines to standard error or standard output, each built whole in one buffer and
 * flushed at once, and ends usage errors with a help hint and exit code 2.
 */
#include "service/modProgramOutput.h"
#include <QByteArray>
#include <cstdio>

namespace qv {

void PrintReport(const char* program, const QString& line) {
    const QByteArray b = QByteArray(program) + ": " + line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stderr);
    std::fflush(stderr);
}

void PrintResult(const QString& line) {
    const QByteArray b = line.toUtf8() + '\n';
    std::fwrite(b.constData(), 1, static_cast<size_t>(b.size()), stdout);
    std::fflush(stdout);
}

int PrintUsageError(const char* program, const QString& text) {
    PrintReport(program, text);
    std::fprintf(stderr, "Try %s --help.\n", program);
    return 2;
}

} // namespace qv
