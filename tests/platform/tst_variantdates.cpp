// Dates of the variable stamps: milliseconds since 1970 turned into the day count
// of Date Variants quickly, with the same result as the full local-time conversion,
// also next to a change of the local offset (daylight saving time).
#include "platform/modVariant.h"
#include <QDateTime>
#include <QtTest>
#include <ctime>

using namespace qv;

class TestVariantDates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Central European rules written out, so no time zone files are needed.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }

    void stampDaysAsTheFullConversion_data() {
        QTest::addColumn<bool>("backwards");
        QTest::newRow("instants in order") << false;
        QTest::newRow("instants in reverse") << true;
    }
    void stampDaysAsTheFullConversion() {
        QFETCH(bool, backwards);
        const qint64 minute = 60000;
        // 2024-03-31 01:00 UTC the offset goes from +1 h to +2 h; 2024-10-27 01:00
        // UTC back again.
        const qint64 spring = QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
        const qint64 autumn = QDateTime(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
        QList<qint64> instants{1, 86399999, 946684799999};
        for (qint64 t : {spring, autumn})
            for (qint64 d : {-16 * minute, -14 * minute, -1LL, 0LL, 1LL, 14 * minute, 16 * minute, 60 * minute})
                instants << t + d;
        instants << QDateTime::currentMSecsSinceEpoch();
        if (backwards) std::reverse(instants.begin(), instants.end());
        for (qint64 ms : instants) {
            const double expected = DateTimeToDays(QDateTime::fromMSecsSinceEpoch(ms));
            QVERIFY2(MsSinceEpochToDays(ms) == expected,
                     qPrintable(QStringLiteral("%1: %2 against %3")
                                    .arg(ms)
                                    .arg(MsSinceEpochToDays(ms), 0, 'f', 12)
                                    .arg(expected, 0, 'f', 12)));
        }
        // Both sides of the spring change lie an hour apart in local time.
        QCOMPARE(qRound((MsSinceEpochToDays(spring) - MsSinceEpochToDays(spring - 1)) * 24), 1);
    }
};

QTEST_GUILESS_MAIN(TestVariantDates)
#include "tst_variantdates.moc"
