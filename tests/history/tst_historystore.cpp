// The history stores against real databases: typed round trips, atomic batches,
// decimation checked pixel by pixel against brute-force range queries, retention
// and rollup boundaries, the one-writer claim, locked and full databases.
#include "history/IHistory.h"
#include "history/clsSqliteHistory.h"
#include "history/modHistoryCsv.h"
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include "runtime/clsSqliteVarStore.h"
#include "PgTestServer.h"
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <QDeadlineTimer>
#include <QThread>
#include <sqlite3.h>
#include <cmath>
#include <sys/stat.h>

using namespace qv;

namespace {

HistSample Num(qint32 e, qint64 t, double v, HistKind k = HistKind::Real) {
    HistSample s;
    s.lElement = e;
    s.llTimeMs = t;
    s.eKind = k;
    s.dValue = v;
    return s;
}

} // namespace

class tst_HistoryStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_lFile = 0;
    std::unique_ptr<PgTestServer> m_pg;

    bool IsPg() {
        QFETCH_GLOBAL(QString, store);
        return store == QLatin1String("postgresql");
    }
    QString NewPath() { return m_dir.filePath(QStringLiteral("h%1.db").arg(++m_lFile)); }
    // A fresh, empty history of the store the test runs against.
    QString NewUrl() {
        if (!IsPg()) return QStringLiteral("sqlite:") + NewPath();
        if (!m_pg) {
            m_pg = std::make_unique<PgTestServer>();
            if (!m_pg->Start()) qFatal("PostgreSQL test server: %s", qPrintable(m_pg->Error()));
        }
        return m_pg->NewDatabase();
    }
    HistoryRef NewHistory() { return OpenHistory(NewUrl(), 200); }

private slots:
    void initTestCase_data() {
        QTest::addColumn<QString>("store");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        if (PgTestServer::Available()) QTest::newRow("postgresql") << QStringLiteral("postgresql");
        else qWarning("PostgreSQL is not installed (postgresql package): its store is not tested");
    }

    void typedValuesRoundTrip_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::newRow("true") << QVariant(true) << int(HistKind::Bool);
        QTest::newRow("false") << QVariant(false) << int(HistKind::Bool);
        QTest::newRow("long") << QVariant(qint32(-2147483647 - 1)) << int(HistKind::Integer);
        QTest::newRow("integer") << QVariant(qint16(42)) << int(HistKind::Integer);
        QTest::newRow("double") << QVariant(-0.1) << int(HistKind::Real);
        QTest::newRow("huge double") << QVariant(1.5e300) << int(HistKind::Real);
        QTest::newRow("date") << MakeDate(45000.75) << int(HistKind::Date);
        QTest::newRow("text") << QVariant(QStringLiteral("温度 ok\n'; DROP TABLE samples;--")) << int(HistKind::Text);
        QTest::newRow("empty text") << QVariant(QString()) << int(HistKind::Text);
        QTest::newRow("null") << MakeNull() << int(HistKind::Null);
        QTest::newRow("empty") << QVariant() << int(HistKind::Null);
    }
    void typedValuesRoundTrip() {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        HistoryRef h = NewHistory();
        HistSample s;
        QVERIFY(HistSample::FromVariant(7, 1000, value, s));
        QCOMPARE(int(s.eKind), kind);
        h->Write({s});
        const QList<HistSample> back = h->ReadRaw(7, 0, 2000, 10);
        QCOMPARE(back.size(), 1);
        QCOMPARE(int(back[0].eKind), kind);
        const QVariant v = back[0].Value();
        if (kind == int(HistKind::Null)) {
            QVERIFY(IsNullVariant(v));
        } else {
            const VarType expected = VarTypeOf(value) == VarType::Integer ? VarType::Long : VarTypeOf(value);
            QCOMPARE(int(VarTypeOf(v)), int(expected));
            QCOMPARE(CStr(v), CStr(value));
        }
    }

    void arraysAndBytesAreNoSamples() {
        HistSample s;
        QVERIFY(!HistSample::FromVariant(1, 1, QVariant(QVariantList{1, 2}), s));
        QVERIFY(!HistSample::FromVariant(1, 1, QVariant(QByteArray("ab")), s));
        QVERIFY(HistSample::FromVariant(1, 1, QVariant(std::nan("")), s));
        QCOMPARE(int(s.eKind), int(HistKind::Null));
    }

    // Reads: ordered by time, [from, to), the limit, one sample per millisecond
    // (a second write of the same time replaces it), elements listed, bounds.
    void rangesAndReplacement() {
        HistoryRef h = NewHistory();
        h->Write({Num(2, 300, 3), Num(2, 100, 1), Num(2, 200, 2), Num(5, 150, 9), Num(-1, 5, 0)});
        h->Write({Num(2, 200, 20)});
        QList<HistSample> r = h->ReadRaw(2, 100, 300, 100);
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].llTimeMs, 100);
        QCOMPARE(r[1].dValue, 20.0);
        QCOMPARE(h->ReadRaw(2, 0, 1000, 2).size(), 2);
        QCOMPARE(h->Elements(), (QList<qint32>{-1, 2, 5}));
        qint64 first = 0, last = 0;
        QVERIFY(h->Bounds(2, first, last));
        QCOMPARE(first, 100);
        QCOMPARE(last, 300);
        QVERIFY(!h->Bounds(3, first, last));
        HistSample before;
        QVERIFY(h->LastBefore(2, 300, before));
        QCOMPARE(before.llTimeMs, 200);
        QVERIFY(!h->LastBefore(2, 100, before));
        QVERIFY(h->ReadDecimated(9, 0, 1000, 100).isEmpty());
    }

    // Every bucket of a decimated query holds exactly the count, lowest and highest
    // value, first and last sample of the raw samples of its pixel's time range;
    // pixels without samples have no bucket. Text and null samples are no points.
    void decimationMatchesBruteForce_data() {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<int>("pixels");
        QTest::newRow("one pixel") << qint64(0) << qint64(100000) << 1;
        QTest::newRow("screen width") << qint64(0) << qint64(100000) << 640;
        QTest::newRow("uneven division") << qint64(37) << qint64(99991) << 7;
        QTest::newRow("more pixels than samples") << qint64(5000) << qint64(6000) << 3000;
        QTest::newRow("range beyond the data") << qint64(-50000) << qint64(150000) << 333;
        QTest::newRow("inner slice") << qint64(41234) << qint64(41934) << 97;
    }
    void decimationMatchesBruteForce() {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(int, pixels);
        HistoryRef h = NewHistory();
        QRandomGenerator rng(1234);
        std::vector<HistSample> batch;
        qint64 t = 0;
        while (t < 100000) {
            // Bursts, gaps, plateaus and a few non-numeric samples.
            t += rng.bounded(100) < 1 ? 1 + rng.bounded(1500) : 1 + rng.bounded(20);
            const int pick = rng.bounded(100);
            if (pick < 3) {
                HistSample s;
                s.lElement = 1;
                s.llTimeMs = t;
                s.eKind = pick == 0 ? HistKind::Null : HistKind::Text;
                s.strText = QStringLiteral("x");
                batch.push_back(s);
            } else {
                batch.push_back(Num(1, t, pick < 20 ? 5.0 : std::round(rng.generateDouble() * 2000 - 1000) / 10,
                                    pick < 10 ? HistKind::Integer : HistKind::Real));
            }
            batch.push_back(Num(2, t, 1e9)); // another element never leaks in
        }
        h->Write(batch);
        const QList<HistBucket> got = h->ReadDecimated(1, from, to, pixels);
        int next = 0;
        qint64 total = 0;
        for (int px = 0; px < pixels; ++px) {
            // Pixel px covers t with floor((t - from) * pixels / (to - from)) == px.
            const qint64 span = to - from;
            const qint64 lo = from + (qint64(px) * span + pixels - 1) / pixels;
            const qint64 hi = from + (qint64(px + 1) * span + pixels - 1) / pixels;
            QList<HistSample> raw = h->ReadRaw(1, lo, hi, 1000000);
            raw.removeIf([](const HistSample& s) { return !s.IsNumeric(); });
            if (raw.isEmpty()) {
                QVERIFY2(next >= got.size() || got[next].lIndex != px, qPrintable(QString::number(px)));
                continue;
            }
            QVERIFY2(next < got.size(), qPrintable(QStringLiteral("pixel %1 missing").arg(px)));
            const HistBucket& b = got[next++];
            QCOMPARE(b.lIndex, px);
            QCOMPARE(b.llCount, qint64(raw.size()));
            double mn = raw[0].dValue, mx = raw[0].dValue;
            for (const HistSample& s : raw) {
                mn = std::min(mn, s.dValue);
                mx = std::max(mx, s.dValue);
            }
            QCOMPARE(b.min.dValue, mn);
            QCOMPARE(b.max.dValue, mx);
            QCOMPARE(b.first.llTimeMs, raw.first().llTimeMs);
            QCOMPARE(b.last.llTimeMs, raw.last().llTimeMs);
            QCOMPARE(b.last.dValue, raw.last().dValue);
            for (const HistPoint& p : b.Points()) {
                QVERIFY(p.llTimeMs >= lo && p.llTimeMs < hi);
            }
            total += raw.size();
        }
        QCOMPARE(next, got.size());
        QVERIFY(total > 0);
    }

    // The export merges elements in time order, writes each kind as reports need
    // it, quotes text, defuses formulas, and stops at the row limit.
    void csvExport() {
        HistoryRef h = NewHistory();
        HistSample text, formula, null;
        text.lElement = formula.lElement = null.lElement = 4;
        text.eKind = formula.eKind = HistKind::Text;
        text.llTimeMs = 1500;
        text.strText = QStringLiteral("a \"b\", c");
        formula.llTimeMs = 2500;
        formula.strText = QStringLiteral("=HYPERLINK(1)");
        null.llTimeMs = 3500;
        h->Write({Num(3, 1000, 1.5), Num(3, 2000, 1, HistKind::Bool), Num(3, 3000, -2, HistKind::Integer), text,
                  formula, null, Num(3, 9000, 7)});
        QByteArray out;
        bool bCut = true;
        const auto sink = [&out](const QByteArray& b) { out += b; };
        QCOMPARE(WriteHistoryCsv(*h, {4, 3}, 1000, 9000, sink, 100, &bCut), 6);
        QVERIFY(!bCut);
        QCOMPARE(out, QByteArray("time,element,value\n"
                                 "1970-01-01T00:00:01.000Z,3,1.5\n"
                                 "1970-01-01T00:00:01.500Z,4,\"a \"\"b\"\", c\"\n"
                                 "1970-01-01T00:00:02.000Z,3,1\n"
                                 "1970-01-01T00:00:02.500Z,4,'=HYPERLINK(1)\n"
                                 "1970-01-01T00:00:03.000Z,3,-2\n"
                                 "1970-01-01T00:00:03.500Z,4,\n"));
        out.clear();
        QCOMPARE(WriteHistoryCsv(*h, {3, 4}, 0, 10000, sink, 2, &bCut), 2);
        QVERIFY(bCut);
    }

    void bucketPointsInTimeOrder() {
        HistBucket b;
        b.first = {10, 5};
        b.max = {12, 9};
        b.min = {15, 1};
        b.last = {15, 1};
        const QList<HistPoint> p = b.Points();
        QCOMPARE(p.size(), 3);
        QCOMPARE(p[1].llTimeMs, 12);
        QCOMPARE(p[2].llTimeMs, 15);
    }

    // Retention deletes strictly older samples, in bounded steps; rollups hold the
    // count, min, max and mean of each whole bucket [k*w, (k+1)*w).
    void retentionBoundary() {
        HistoryRef h = NewHistory();
        std::vector<HistSample> b;
        for (qint64 t = 0; t < 10; ++t) b.push_back(Num(1, 1000 + t, double(t)));
        b.push_back(Num(2, 1000, 1));
        h->Write(b);
        QCOMPARE(h->PurgeRaw(1, 1005, 3), 3);
        QCOMPARE(h->PurgeRaw(1, 1005, 3), 2);
        QCOMPARE(h->PurgeRaw(1, 1005, 3), 0);
        const QList<HistSample> left = h->ReadRaw(1, 0, 5000, 100);
        QCOMPARE(left.size(), 5);
        QCOMPARE(left.first().llTimeMs, 1005);
        QCOMPARE(h->ReadRaw(2, 0, 5000, 100).size(), 1);
    }

    void rollupBoundaries() {
        HistoryRef h = NewHistory();
        HistSample text;
        text.lElement = 1;
        text.llTimeMs = 60001;
        text.eKind = HistKind::Text;
        text.strText = QStringLiteral("9999");
        h->Write({Num(1, 59999, 4), Num(1, 60000, 1), Num(1, 60001 + 1, 3), text, Num(1, 119999, 8),
                  Num(1, 120000, 100), Num(1, 30000, 2, HistKind::Bool)});
        qint64 end = 0;
        QVERIFY(!h->RollupEnd(1, 60000, end));
        QVERIFY(h->RollupWidths(1).isEmpty());
        // Widths come finest first whatever order they were rolled up in, each once.
        h->Rollup(1, 3600000, 0, 3600000);
        h->Rollup(1, 60000, 0, 120000);
        QCOMPARE(h->RollupWidths(1), (QList<qint64>{60000, 3600000}));
        QVERIFY(h->RollupWidths(2).isEmpty());
        QList<HistRollupRow> r = h->ReadRollup(1, 60000, 0, 1000000);
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].llStartMs, 0);
        QCOMPARE(r[0].llCount, 2);
        QCOMPARE(r[0].dMin, 2.0);
        QCOMPARE(r[0].dMax, 4.0);
        QCOMPARE(r[1].llStartMs, 60000);
        QCOMPARE(r[1].llCount, 3);
        QCOMPARE(r[1].dMin, 1.0);
        QCOMPARE(r[1].dMax, 8.0);
        QCOMPARE(r[1].dMean, 4.0);
        QVERIFY(h->RollupEnd(1, 60000, end));
        QCOMPARE(end, 120000);
        // Rolled up again after a late sample: the bucket is replaced, not doubled.
        h->Write({Num(1, 60500, -6)});
        h->Rollup(1, 60000, 60000, 120000);
        r = h->ReadRollup(1, 60000, 60000, 120000);
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].llCount, 4);
        QCOMPARE(r[0].dMin, -6.0);
        QVERIFY(h->ReadRollup(1, 1000, 0, 1000000).isEmpty());
        QCOMPARE(h->PurgeRollup(1, 60000, 60000), 1);
        QCOMPARE(h->ReadRollup(1, 60000, 0, 1000000).size(), 1);
    }

    // One historian per history: the claim holds while its store lives (its
    // process), and names the holder to the one refused.
    void oneWriter() {
        const QString url = NewUrl();
        QString holder;
        {
            HistoryRef a = OpenHistory(url), b = OpenHistory(url);
            QVERIFY(a->ClaimWriter(QStringLiteral("historian 1 plant.json"), holder));
            QVERIFY(a->ClaimWriter(QStringLiteral("historian 1 plant.json"), holder));
            QVERIFY(!b->ClaimWriter(QStringLiteral("second"), holder));
            QVERIFY2(holder.contains(QStringLiteral("plant.json")), qPrintable(holder));
            b->Write({Num(1, 1, 1)}); // reading and writing are not refused, only the claim
        }
        // The server ends a closed session's locks a moment after the client left.
        HistoryRef c = OpenHistory(url);
        QDeadlineTimer deadline(10000);
        bool claimed = false;
        while (!(claimed = c->ClaimWriter(QStringLiteral("third"), holder)) && !deadline.hasExpired()) QThread::msleep(20);
        QVERIFY2(claimed, qPrintable(holder));
    }

    // A locked database fails the whole batch with 57 after the wait limit; the
    // same batch goes in once the lock is gone. A full one fails the same way.
    void lockedPg() {
        if (!IsPg()) QSKIP("PostgreSQL only");
        const QString url = NewUrl();
        HistoryRef h = OpenHistory(url, 100);
        h->Write({Num(1, 1, 1)});
        const QString db = url.section(QLatin1Char('/'), 3).section(QLatin1Char('?'), 0, 0);
        PGconn* other = PQconnectdb(m_pg->Conninfo(db).constData());
        QCOMPARE(int(PQstatus(other)), int(CONNECTION_OK));
        PQclear(PQexec(other, "BEGIN; LOCK TABLE hist_samples IN EXCLUSIVE MODE"));
        std::vector<HistSample> batch{Num(1, 2, 2), Num(1, 3, 3)};
        try {
            h->Write(batch);
            QFAIL("a locked history took a batch");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 57);
            QVERIFY2(e.Description().contains(QStringLiteral("lock")), qPrintable(e.Description()));
        }
        PQclear(PQexec(other, "COMMIT"));
        PQfinish(other);
        h->Write(batch);
        QCOMPARE(h->ReadRaw(1, 0, 10, 10).size(), 3);

        // A server that went away: calls fail with 57 and the store reconnects,
        // claim included, once it is back.
        QString holder;
        QVERIFY(h->ClaimWriter(QStringLiteral("h1"), holder));
        m_pg->Stop();
        QVERIFY_THROWS_EXCEPTION(clsError, h->Write(batch));
        QVERIFY(m_pg->Start());
        h->Write({Num(1, 4, 4)});
        QCOMPARE(h->ReadRaw(1, 0, 10, 10).size(), 4);
        HistoryRef other2 = OpenHistory(url);
        QVERIFY(!other2->ClaimWriter(QStringLiteral("h2"), holder));
    }

    void lockedAndFull() {
        if (IsPg()) QSKIP("SQLite only");
        const QString path = NewPath();
        clsSqliteHistory h(path, 100);
        h.Write({Num(1, 1, 1)});
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO samples VALUES (9, 9, 3, 9.5)", nullptr, nullptr,
                              nullptr), SQLITE_OK);
        std::vector<HistSample> batch{Num(1, 2, 2), Num(1, 3, 3)};
        try {
            h.Write(batch);
            QFAIL("a locked history took a batch");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 57);
            QVERIFY2(e.Description().contains(QStringLiteral("locked")), qPrintable(e.Description()));
        }
        QCOMPARE(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        h.Write(batch);
        QCOMPARE(h.ReadRaw(1, 0, 10, 10).size(), 3);

        h.SetMaxPages(8);
        std::vector<HistSample> big;
        for (int i = 0; i < 20000; ++i) big.push_back(Num(3, 100 + i, i));
        QVERIFY_THROWS_EXCEPTION(clsError, h.Write(big));
        QVERIFY(h.ReadRaw(3, 0, 1000000, 10).isEmpty());
        h.SetMaxPages(1000000);
        h.Write(big);
        QCOMPARE(h.ReadRaw(3, 0, 1000000, 100000).size(), 20000);
    }

    // Only a regular file (or none yet) is a history: a device, FIFO, folder or a
    // link to a device is refused at once, with no journal or log made beside it.
    void specialFilesRefused_data() {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"device", "link to a device", "fifo", "folder"}) QTest::newRow(k) << QString::fromLatin1(k);
    }
    void specialFilesRefused() {
        if (IsPg()) QSKIP("SQLite only");
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("h.db"));
        if (kind == QLatin1String("device")) path = QStringLiteral("/dev/null");
        else if (kind == QLatin1String("link to a device")) QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        else if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else QVERIFY(QDir().mkdir(path));
        const bool devJournalBefore = QFile::exists(QStringLiteral("/dev/null-journal"));
        try {
            OpenHistory(QStringLiteral("sqlite:") + path);
            QFAIL("a special file was opened as a history");
        } catch (const clsError& e) {
            QCOMPARE(e.Number(), 57);
            QVERIFY2(e.Description().contains(QLatin1String("not a regular file")), qPrintable(e.Description()));
        }
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            if (kind != QLatin1String("device")) QVERIFY(!QFile::exists(path + QLatin1String(suffix)));
        if (!devJournalBefore) QVERIFY(!QFile::exists(QStringLiteral("/dev/null-journal")));
    }

    void foreignFilesRefused() {
        if (IsPg()) QSKIP("SQLite only");
        const QString vars = NewPath();
        { clsSqliteVarStore store(vars, 10); }
        QVERIFY_THROWS_EXCEPTION(clsError, OpenHistory(QStringLiteral("sqlite:") + vars));
        const QString junk = NewPath();
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(clsError, OpenHistory(QStringLiteral("sqlite:") + junk));
        QVERIFY_THROWS_EXCEPTION(clsError, OpenHistory(QStringLiteral("mysql://x")));
        QCOMPARE(RedactHistoryUrl(QStringLiteral("postgresql://u:secret@host/db?password=two&x=1")),
                 QStringLiteral("postgresql://u:***@host/db?password=***&x=1"));
    }
};

QTEST_GUILESS_MAIN(tst_HistoryStore)
#include "tst_historystore.moc"
