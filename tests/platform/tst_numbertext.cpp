// Numbers as text (what a label shows of a bound number): a single shows the
// digits it holds, a double up to fifteen, whole numbers without a fraction.
#include "platform/modVariant.h"
#include <QtTest>
#include <limits>

using namespace qv;

class tst_NumberText : public QObject {
    Q_OBJECT
private slots:
    void asText_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("single 75.2") << QVariant(75.2f) << "75.2";
        QTest::newRow("single 0.1") << QVariant(0.1f) << "0.1";
        QTest::newRow("single -2.25") << QVariant(-2.25f) << "-2.25";
        QTest::newRow("single whole") << QVariant(16777216.0f) << "16777216";
        QTest::newRow("single large") << QVariant(3.4e20f) << "3.4E+20";
        QTest::newRow("single small") << QVariant(1.5e-7f) << "1.5E-07";
        QTest::newRow("single infinity") << QVariant(std::numeric_limits<float>::infinity()) << "INF";
        QTest::newRow("double 75.2") << QVariant(75.2) << "75.2";
        QTest::newRow("double of a single's bits") << QVariant(double(75.2f)) << "75.1999969482422";
        QTest::newRow("double 0.1 + 0.2") << QVariant(0.1 + 0.2) << "0.3";
        QTest::newRow("double whole") << QVariant(5000000000.0) << "5000000000";
        QTest::newRow("long") << QVariant(qint32(-7)) << "-7";
    }
    void asText() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(CStr(value), text);
    }
};

QTEST_GUILESS_MAIN(tst_NumberText)
#include "tst_numbertext.moc"
