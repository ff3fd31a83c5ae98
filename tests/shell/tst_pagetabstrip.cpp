// The page tab strip remembers tab sizes: the tabs must lie exactly where the
// toolkit's own tab bar puts them after every kind of change that moves them
// (added, renamed, given an icon, selected, removed, font, icon size, elide mode),
// and a strip of many tabs measures each distinct tab once, not at every layout.
#include "shell/clsPageTabStrip.h"
#include <QApplication>
#include <QPixmap>
#include <QTest>
#include <functional>

using namespace qv;

namespace {

void Configure(QTabBar& bar) {
    bar.setExpanding(false);
    bar.setDrawBase(false);
    bar.setIconSize(QSize(14, 14));
    bar.setUsesScrollButtons(true);
    bar.resize(600, 30);
}

QIcon Lock() {
    QPixmap pix(14, 14);
    pix.fill(Qt::red);
    return QIcon(pix);
}

} // namespace

class TestPageTabStrip : public QObject {
    Q_OBJECT
private slots:
    void tabsLieWhereTheToolkitPutsThem_data() {
        QTest::addColumn<int>("step");
        QTest::newRow("added") << 0;
        QTest::newRow("renamed longer") << 1;
        QTest::newRow("icon") << 2;
        QTest::newRow("selected last") << 3;
        QTest::newRow("removed first") << 4;
        QTest::newRow("font") << 5;
        QTest::newRow("icon size") << 6;
        QTest::newRow("elide, narrow") << 7;
        QTest::newRow("inserted in the middle") << 8;
    }
    void tabsLieWhereTheToolkitPutsThem() {
        QFETCH(int, step);
        clsPageTabStrip strip;
        QTabBar plain;
        const QIcon lock = Lock();
        const std::function<void(QTabBar&)> steps[] = {
            [](QTabBar&) {},
            [](QTabBar& b) { b.setTabText(2, QStringLiteral("A much longer page name")); },
            [&](QTabBar& b) { b.setTabIcon(1, lock); },
            [](QTabBar& b) { b.setCurrentIndex(b.count() - 1); },
            [](QTabBar& b) { b.removeTab(0); },
            [](QTabBar& b) {
                QFont f = b.font();
                f.setPointSizeF(f.pointSizeF() * 2);
                b.setFont(f);
            },
            [](QTabBar& b) { b.setIconSize(QSize(32, 32)); },
            [](QTabBar& b) {
                b.setElideMode(Qt::ElideRight);
                b.setUsesScrollButtons(false);
                b.resize(120, 30);
            },
            [](QTabBar& b) { b.insertTab(3, QStringLiteral("Inserted")); },
        };
        for (QTabBar* bar : {static_cast<QTabBar*>(&strip), &plain}) {
            Configure(*bar);
            bar->show();
            for (int i = 0; i < 6; ++i) bar->addTab(QStringLiteral("Page %1").arg(i + 1));
            bar->setTabIcon(4, lock);
            // Every step up to this one, so later rows see the earlier changes.
            for (int s = 0; s <= step; ++s) steps[s](*bar);
        }
        QCOMPARE(strip.count(), plain.count());
        for (int i = 0; i < plain.count(); ++i) QCOMPARE(strip.tabRect(i), plain.tabRect(i));
        QCOMPARE(strip.sizeHint(), plain.sizeHint());
        QCOMPARE(strip.minimumSizeHint(), plain.minimumSizeHint());
    }

    void manyTabsMeasuredOnce() {
        clsPageTabStrip strip;
        Configure(strip);
        strip.show();
        const int pages = 200;
        for (int i = 0; i < pages; ++i) {
            strip.addTab(QStringLiteral("Page %1").arg(i + 1));
            strip.setCurrentIndex(i);
        }
        // Each tab is measured as the new last tab, as the current one and as a
        // middle one: a few times per tab, never once per tab and layout.
        QVERIFY2(strip.Measurements() < 8 * pages, QByteArray::number(strip.Measurements()).constData());
    }
};

QTEST_MAIN(TestPageTabStrip)
#include "tst_pagetabstrip.moc"
