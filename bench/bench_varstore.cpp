// What one run-timer tick costs the variable store with 10,000 elements:
//   idle      nothing changed: ChangedSince, and the stamps of 200 bound elements
//   all       every element changed since the last tick: ChangedSince + all stamps
//   write     one element written (one transaction each)
// for the memory store and the SQLite store (the reader is a second connection,
// as a panel is beside quorvel-vars). Run: build/bench/bench_varstore [rounds]
#include "runtime/clsMemoryVarStore.h"
#include "runtime/clsSqliteVarStore.h"
#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

using namespace qv;

namespace {

constexpr qint32 kMax = 9999; // 10,000 elements

void Report(const char* store, const char* what, int rounds, const std::function<void()>& body) {
    body(); // warm-up
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) body();
    const double us = t.nsecsElapsed() / 1000.0 / rounds;
    std::printf("%-8s %-44s %12.2f us/tick\n", store, what, us);
}

void Run(const char* name, IVarStore& writer, IVarStore& reader, int rounds, const std::function<void()>& touchAll) {
    for (qint32 i = 0; i <= kMax; ++i) writer.SetValue(i, i);
    QList<qint32> bound;
    for (qint32 i = 0; i < 200; ++i) bound << i * 50;
    qint64 cursor = reader.ChangeSequence();
    Report(name, "idle: ChangedSince", rounds * 100, [&] { reader.ChangedSince(cursor); });
    Report(name, "idle: Poll + 200 cached stamps", rounds * 100, [&] {
        reader.Poll();
        for (qint32 i : bound) reader.CachedStamp(i);
    });
    Report(name, "idle: 200 live stamps", rounds * 10, [&] { for (qint32 i : bound) reader.GetStamp(i); });
    // Every element changed since the reader's last tick; only the reader's tick is timed.
    qint64 total = 0;
    const int allRounds = std::max(2, rounds / 5);
    for (int r = 0; r < allRounds; ++r) {
        touchAll();
        QElapsedTimer t;
        t.start();
        const QList<qint32> changed = reader.ChangedSince(cursor);
        for (qint32 i : changed) reader.CachedStamp(i);
        total += t.nsecsElapsed();
        if (changed.size() != kMax + 1) std::printf("  unexpected change count %lld\n", static_cast<long long>(changed.size()));
    }
    std::printf("%-8s %-44s %12.2f us/tick\n", name, "all changed: ChangedSince + 10,000 stamps", total / 1000.0 / allRounds);
    qint32 value = 0;
    Report(name, "write one element", rounds * 10, [&] { writer.SetValue(7, ++value); });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;
    {
        clsMemoryVarStore store(kMax);
        qint32 value = 0;
        Run("memory", store, store, rounds, [&] {
            ++value;
            for (qint32 i = 0; i <= kMax; ++i) store.SetValue(i, value);
        });
    }
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.db"));
        clsSqliteVarStore writer(path, kMax);
        clsSqliteVarStore reader(path);
        // An outside writer that changes everything in one statement (the triggers
        // stamp every row); one connection of its own, like a script.
        sqlite3* raw = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &raw);
        sqlite3_busy_timeout(raw, 5000);
        Run("sqlite", writer, reader, rounds, [&] {
            sqlite3_exec(raw, "UPDATE vars SET type = 'int', value = coalesce(value, 0) + 1", nullptr, nullptr, nullptr);
        });
        sqlite3_close(raw);
        std::printf("sqlite   rows fetched by the reader: %lld\n", static_cast<long long>(reader.RowsFetched()));
    }
    return 0;
}
