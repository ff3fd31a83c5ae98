// The historian engine on a real variable store and a real history file: it
// follows changes, writes batches, keeps samples queued while the history is
// locked (bounded, oldest dropped and counted), reports a fault once and its end
// once, and keeps retention and rollups.
#include "history/clsHistorian.h"
#include "history/clsSqliteHistory.h"
#include "platform/clsError.h"
#include "runtime/modVarStore.h"
#include <QTemporaryDir>
#include <QtTest>
#include <QThread>
#include <sqlite3.h>

using namespace qv;

class tst_Historian : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_lRun = 0;
    QStringList m_reports;
    qint64 m_llNow = 1700000000000;

    struct Rig {
        VarStoreRef vars;
        HistoryRef history;
        QString path;
        std::unique_ptr<clsHistorian> historian;
    };

    Rig Make(HistorianConfig cfg) {
        Rig r;
        ++m_lRun;
        r.vars = OpenVarStore(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("vars%1.db").arg(m_lRun)), 100);
        r.path = m_dir.filePath(QStringLiteral("hist%1.db").arg(m_lRun));
        r.history = OpenHistory(QStringLiteral("sqlite:") + r.path, 50);
        m_reports.clear();
        r.historian = std::make_unique<clsHistorian>(
            cfg, r.vars, r.history, [this](const QString& key, const QString& text) { m_reports << key + QStringLiteral(": ") + text; },
            [this] { return m_llNow; });
        return r;
    }
    static RecordRule OnChange(qint32 first, qint32 last) {
        RecordRule rule;
        rule.lFirst = first;
        rule.lLast = last;
        return rule;
    }
    static sqlite3* LockFile(const QString& path) {
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        return db;
    }
    static void Unlock(sqlite3* db) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

private slots:
    // The present values at start, then each change with the store's stamp; values
    // outside the rules and rewrites of the same value make no samples.
    void followsChanges() {
        HistorianConfig cfg;
        cfg.rules = {OnChange(1, 3)};
        Rig r = Make(cfg);
        r.vars->SetValue(1, 10);
        r.vars->SetValue(5, 99);
        r.historian->Start();
        QThread::msleep(3); // a stamp of its own for the next write
        r.vars->SetValue(1, 11);
        r.vars->SetValue(2, QStringLiteral("on"));
        r.vars->SetValue(5, 98);
        r.historian->Turn();
        r.vars->SetValue(2, QStringLiteral("on"));
        r.vars->SetValue(3, 2.5);
        m_llNow += 1000;
        r.historian->Turn();
        QCOMPARE(r.historian->Stats().llWritten, 4);
        const QList<HistSample> e1 = r.history->ReadRaw(1, 0, m_llNow * 2, 10);
        QCOMPARE(e1.size(), 2);
        QCOMPARE(e1[1].dValue, 11.0);
        QCOMPARE(e1[1].llTimeMs, r.vars->GetStamp(1).llTimeMs);
        QCOMPARE(r.history->ReadRaw(2, 0, m_llNow * 2, 10).size(), 1);
        QCOMPARE(r.history->Elements(), (QList<qint32>{1, 2, 3}));
        QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(QLatin1Char('\n'))));
    }

    // A locked history: reported once, samples stay queued, the state element says
    // False; once free, every queued sample is written in order and it says True.
    // Beyond the queue's bound the oldest go, counted.
    void lockedHistoryQueuesBounded() {
        HistorianConfig cfg;
        cfg.rules = {OnChange(0, 9)};
        cfg.llQueueMax = 5;
        cfg.stateElement = 50;
        Rig r = Make(cfg);
        r.historian->Start();
        QCOMPARE(r.vars->GetValue(50).toBool(), true);
        sqlite3* lock = LockFile(r.path);
        for (int i = 0; i < 8; ++i) {
            r.vars->SetValue(1, i);
            m_llNow += 300;
            r.historian->Turn();
        }
        QVERIFY(!r.historian->Stats().bHistoryOk);
        QCOMPARE(r.historian->Stats().llQueued, 5);
        QCOMPARE(r.historian->Stats().llDropped, 3);
        QCOMPARE(r.vars->GetValue(50).toBool(), false);
        QVERIFY(m_reports.filter(QStringLiteral("history:")).size() >= 1);
        QVERIFY(m_reports.filter(QStringLiteral("queue:")).size() >= 1);
        Unlock(lock);
        m_llNow += 300;
        r.historian->Turn();
        QVERIFY(r.historian->Stats().bHistoryOk);
        QCOMPARE(r.vars->GetValue(50).toBool(), true);
        const QList<HistSample> got = r.history->ReadRaw(1, 0, std::numeric_limits<qint64>::max(), 100);
        QCOMPARE(got.size(), 5);
        QCOMPARE(got.first().dValue, 3.0);
        QCOMPARE(got.last().dValue, 7.0);
        QVERIFY(m_reports.last().contains(QStringLiteral("again")));
    }

    // Retention: raw samples older than the days kept go, the rest stay; with a
    // rollup, only what is rolled up may go, and rollups past their own days go.
    void retentionAndRollup() {
        HistorianConfig cfg;
        RecordRule raw = OnChange(1, 1);
        raw.lRetentionDays = 2;
        RecordRule rolled = OnChange(2, 2);
        rolled.lRetentionDays = 1;
        rolled.llRollupMs = 60000;
        rolled.lRollupDays = 3;
        cfg.rules = {raw, rolled};
        Rig r = Make(cfg);
        const qint64 day = 86400000;
        m_llNow = 10 * day;
        std::vector<HistSample> old;
        for (qint64 t : {8 * day - 1, 8 * day, 8 * day + 1, 9 * day}) {
            HistSample s;
            s.eKind = HistKind::Real;
            s.lElement = 1;
            s.llTimeMs = t;
            s.dValue = double(t % 1000);
            old.push_back(s);
        }
        for (qint64 t = 6 * day; t < 10 * day; t += 30 * 60000) { // every half hour for four days
            HistSample s;
            s.eKind = HistKind::Integer;
            s.lElement = 2;
            s.llTimeMs = t;
            s.dValue = 1;
            old.push_back(s);
        }
        r.history->Write(old);
        r.historian->MaintainAll();
        QList<HistSample> left = r.history->ReadRaw(1, 0, m_llNow, 100);
        QCOMPARE(left.size(), 3);
        QCOMPARE(left.first().llTimeMs, 8 * day);
        // Rolled up: one bucket per half hour sample; raw kept for the last day only.
        const QList<HistRollupRow> rows = r.history->ReadRollup(2, 60000, 0, m_llNow);
        QCOMPARE(rows.first().llStartMs, 7 * day);
        QCOMPARE(rows.size(), 3 * 48); // rollups older than 3 days are gone
        QCOMPARE(r.history->ReadRaw(2, 0, 9 * day, 1000).size(), 0);
        QCOMPARE(r.history->ReadRaw(2, 9 * day, m_llNow, 1000).size(), 48);
    }
};

QTEST_GUILESS_MAIN(tst_Historian)
#include "tst_historian.moc"
