// The recording rules: tables of value sequences and the samples they make.
#include "history/clsRecorder.h"
#include "platform/modVariant.h"
#include <QtTest>

using namespace qv;

namespace {

// "v@t" steps; "3.5@100", "'abc'@200" (text), "null@300", "true@400".
QList<QPair<QVariant, qint64>> Steps(const QString& text) {
    QList<QPair<QVariant, qint64>> out;
    for (const QString& step : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString v = step.section(QLatin1Char('@'), 0, 0);
        const qint64 t = step.section(QLatin1Char('@'), 1).toLongLong();
        QVariant value;
        if (v.startsWith(QLatin1Char('\''))) value = v.mid(1, v.size() - 2);
        else if (v == QLatin1String("null")) value = MakeNull();
        else if (v == QLatin1String("true")) value = true;
        else if (v.contains(QLatin1Char('.'))) value = v.toDouble();
        else value = v.toInt();
        out.append({value, t});
    }
    return out;
}

QString Samples(const std::vector<HistSample>& s) {
    QStringList parts;
    for (const HistSample& x : s)
        parts << (x.eKind == HistKind::Text ? QStringLiteral("'%1'").arg(x.strText)
                  : x.eKind == HistKind::Null ? QStringLiteral("null")
                  : x.eKind == HistKind::Bool ? (x.dValue != 0 ? QStringLiteral("true") : QStringLiteral("false"))
                                              : QString::number(x.dValue)) + QLatin1Char('@') + QString::number(x.llTimeMs);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_Recorder : public QObject {
    Q_OBJECT
private slots:
    void onChange_data() {
        QTest::addColumn<double>("deadband");
        QTest::addColumn<bool>("percent");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("no deadband: every different value")
            << 0.0 << false << "1@10 1@20 2@30 2.0@40 1@50" << "1@10 2@30 1@50";
        QTest::newRow("absolute: more than the band, against the last recorded")
            << 0.5 << false << "10@1 10.5@2 10.9@3 11.0@4 10.6@5 10.4@6 10.3@7 9.9@8"
            << "10@1 10.9@3 10.3@7";
        QTest::newRow("absolute: slow drift is caught once it adds up")
            << 1.0 << false << "0@1 0.4@2 0.8@3 1.2@4 1.6@5" << "0@1 1.2@4";
        QTest::newRow("percent of the last recorded value")
            << 10.0 << true << "100@1 109@2 111@3 101@4 99.8@5 0@6 0.0@7 0.1@8" << "100@1 111@3 99.8@5 0@6 0.1@8";
        QTest::newRow("negative values in percent")
            << 50.0 << true << "-10@1 -14@2 -16@3 -7@4" << "-10@1 -16@3 -7@4";
        QTest::newRow("text and null change whenever they differ")
            << 5.0 << false << "'a'@1 'a'@2 'b'@3 null@4 null@5 3@6 4@7 'b'@8"
            << "'a'@1 'b'@3 null@4 3@6 'b'@8";
        QTest::newRow("a boolean becoming the same number is a change")
            << 0.0 << false << "true@1 true@2 1@3" << "true@1 1@3";
        QTest::newRow("clock steps back: samples stay in stamp order")
            << 0.0 << false << "1@1000 2@1005 3@400 4@400 5@2000" << "1@1000 2@1005 3@1006 4@1007 5@2000";
    }
    void onChange() {
        QFETCH(double, deadband);
        QFETCH(bool, percent);
        QFETCH(QString, values);
        QFETCH(QString, recorded);
        RecordRule r;
        r.lFirst = 3;
        r.lLast = 4;
        r.dDeadband = deadband;
        r.bPercent = percent;
        clsRecorder rec({r});
        std::vector<HistSample> out;
        for (const auto& [v, t] : Steps(values)) rec.OnValue(4, v, t, out);
        QCOMPARE(Samples(out), recorded);
        for (const HistSample& s : out) QCOMPARE(s.lElement, 4);
    }

    void elementsOutsideRulesAndNonSamples() {
        RecordRule a;
        a.lFirst = 0;
        a.lLast = 2;
        RecordRule b;
        b.lFirst = 10;
        b.lLast = 10;
        b.eMode = RecordRule::Mode::Periodic;
        clsRecorder rec({a, b});
        QCOMPARE(rec.Elements(), (QList<qint32>{0, 1, 2, 10}));
        std::vector<HistSample> out;
        QVERIFY(!rec.OnValue(3, 1, 1, out));
        QVERIFY(!rec.OnValue(10, 1, 1, out)); // periodic elements are not recorded on change
        QVERIFY(!rec.OnValue(1, QVariant(QVariantList{1, 2}), 1, out));
        QVERIFY(rec.OnValue(1, 1, 1, out));
        QCOMPARE(out.size(), size_t(1));
    }

    void periodic() {
        RecordRule r;
        r.lFirst = 5;
        r.lLast = 6;
        r.eMode = RecordRule::Mode::Periodic;
        r.lPeriodMs = 1000;
        clsRecorder rec({r});
        std::vector<HistSample> out;
        QString dueAt;
        // Turns every 300 ms (one late by 700): one sample per element per period,
        // on the period's slots, the same value recorded again.
        for (qint64 now : {10000, 10300, 10600, 10900, 11000, 11300, 12700, 13000, 13300, 14000}) {
            const QList<qint32> due = rec.Due(now);
            if (!due.isEmpty()) dueAt += QString::number(now) + QLatin1Char(' ');
            for (qint32 e : due) rec.OnPeriodic(e, 7, now, out);
        }
        QCOMPARE(dueAt.trimmed(), QStringLiteral("10000 11000 12700 13000 14000"));
        QCOMPARE(out.size(), size_t(10));
        // A clock stepped back far: due again at once rather than after the gap.
        QCOMPARE(rec.Due(5000).size(), 2);
    }
};

QTEST_GUILESS_MAIN(tst_Recorder)
#include "tst_recorder.moc"
