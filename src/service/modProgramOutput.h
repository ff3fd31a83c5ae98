#pragma once
// modProgramOutput: how the long-running programs speak on their terminals — a
// report line on standard error after the program's name, a result line on
// standard output, and the usage error every command line parser ends with.
// Each line is written and flushed at once, so that a log that follows the
// program, or a test that reads it, sees it without waiting for a buffer.
// Any thread; lines from two threads are not interleaved within a line.
#include <QString>

namespace qv {

// "PROGRAM: line" on standard error.
void PrintReport(const char* program, const QString& line);
// The line on standard output.
void PrintResult(const QString& line);
// The report, then "Try PROGRAM --help."; returns 2, the exit code of a wrong command line.
int PrintUsageError(const char* program, const QString& text);

} // namespace qv
