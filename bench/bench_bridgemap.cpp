// Reading tag maps with `quorvel-bridge --check`: peak memory of the process as a
// multiple of the map's size, and time, for a plain map of many tags and for maps
// of deep nesting and long keys (which once took about 200 times their size).
#include "QuorvelPaths.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ManyTags(int tags) {
    QByteArray t = "{\"devices\": [{\"name\": \"plc\", \"protocol\": \"modbus\", \"host\": \"127.0.0.1\", \"tags\": [\n";
    for (int i = 0; i < tags; ++i)
        t += "{\"element\": " + QByteArray::number(1 + i % 900000) + ", \"table\": \"holding_register\", \"address\": " +
             QByteArray::number(i % 65000) + ", \"type\": \"int16\", \"comment\": \"tag " + QByteArray::number(i) + "\"}" +
             (i + 1 < tags ? ",\n" : "\n");
    return t + "]}]}\n";
}

// Objects nested `depth` deep, each with a key of `keyBytes`, repeated until the
// text has about `bytes`.
QByteArray Nested(qint64 bytes, int depth, int keyBytes) {
    QByteArray one;
    for (int i = 0; i < depth; ++i) one += "{\"" + QByteArray(keyBytes, 'k') + QByteArray::number(i) + "\": ";
    one += "1";
    for (int i = 0; i < depth; ++i) one += "}";
    QByteArray t = "{\"devices\": [";
    while (t.size() + one.size() < bytes) t += one + ",\n";
    return t + "1]}\n";
}

// Runs --check on `file` and prints the process's peak resident memory.
void Run(const char* label, const QString& file, qint64 size) {
    QElapsedTimer t;
    t.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray exe = QByteArray(QUORVEL_BENCH_BIN) + "/quorvel-bridge";
        const QByteArray f = QFile::encodeName(file);
        ::freopen("/dev/null", "w", stdout);
        ::freopen("/dev/null", "w", stderr);
        ::execl(exe.constData(), exe.constData(), "--check", f.constData(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    ::wait4(pid, &status, 0, &ru);
    const double peak = double(ru.ru_maxrss) * 1024.0;
    std::printf("%-46s %7.1f MB map %7.0f ms  exit %d  peak %7.1f MB = %5.1f x the map\n", label, double(size) / 1e6,
                double(t.elapsed()), WIFEXITED(status) ? WEXITSTATUS(status) : -1, peak / 1e6, peak / double(size));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    struct Case {
        const char* label;
        QByteArray text;
    };
    const Case cases[] = {
        {"30,000 tags", ManyTags(30000)},
        {"300,000 tags", ManyTags(300000)},
        {"nesting 200 deep, keys of 1,000 bytes, 4 MB", Nested(4 << 20, 200, 1000)},
        {"nesting 200 deep, keys of 1,000 bytes, 16 MB", Nested(16 << 20, 200, 1000)},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("map.json"));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
        f.write(c.text);
        f.close();
        Run(c.label, file, c.text.size());
    }
    return 0;
}
