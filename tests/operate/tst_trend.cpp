// The trend window against a real history file: it draws the recorded series
// decimated to the plot's width, shows a message (not an error) for a range
// without data, zooms with the wheel around the pointer, pans by dragging, reads
// out every series at the cursor, keeps at most four Y axes, and exports CSV and
// PNG (the series' colour in the plot).
#include "history/IHistory.h"
#include "operate/frmTrend.h"
#include "platform/modLocale.h"
#include <QChartView>
#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <QValueAxis>
#include <QChart>
#include <QtTest>
#include <cmath>
#include <cstdlib>

using namespace qv;

class tst_Trend : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    HistoryRef m_history;
    qint64 m_llNow = 0;

private slots:
    void initTestCase() {
        m_history = OpenHistory(QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("h.db")));
        m_llNow = QDateTime::currentMSecsSinceEpoch();
        std::vector<HistSample> batch;
        // Element 5: a sine over the last two hours, one sample a second.
        for (qint64 t = m_llNow - 7200000; t < m_llNow; t += 1000) {
            HistSample s;
            s.lElement = 5;
            s.llTimeMs = t;
            s.eKind = HistKind::Real;
            s.dValue = 50 + 40 * std::sin(double(t) / 60000.0);
            batch.push_back(s);
        }
        HistSample text;
        text.lElement = 6;
        text.llTimeMs = m_llNow - 1000;
        text.eKind = HistKind::Integer;
        text.dValue = 3;
        batch.push_back(text);
        m_history->Write(batch);
    }

    void drawsDecimatedSeries() {
        frmTrend w(m_history);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.AddSeries({5, QStringLiteral("Temperature"), QStringLiteral("°C")}));
        QVERIFY(!w.AddSeries({5, QString(), QString()})); // shown already
        w.ShowLast(3600000);
        QVERIFY(w.Following());
        QCOMPARE(w.Message(), QString());
        const int plotWidth = int(w.ChartView()->chart()->plotArea().width());
        QVERIFY(w.PointCount(0) > 100);
        QVERIFY2(w.PointCount(0) <= 4 * std::clamp(plotWidth, 100, 4000) + 1, qPrintable(QString::number(w.PointCount(0))));
        QVERIFY(w.PointCount(0) < 3600); // fewer points than samples in the hour

        // The read-out gives the value that held at a time, with the unit.
        const QString read = w.ReadOut(m_llNow - 1500);
        QVERIFY2(read.contains(QStringLiteral("Temperature: ")) && read.contains(QStringLiteral("°C")), qPrintable(read));
    }

    // The window speaks the user's language, as the rest of the program does.
    void emptyRangeShowsMessage_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("lastPreset");
        QTest::newRow("en") << "en" << "No data in this range" << "Trend — #5" << "7 days";
        QTest::newRow("ja") << "ja" << "この範囲にはデータがありません" << "トレンド — #5" << "7 日";
    }
    void emptyRangeShowsMessage() {
        QFETCH(QString, lang);
        QVERIFY(SetUiLanguage(lang));
        auto restore = qScopeGuard([] { SetUiLanguage(QString()); });
        frmTrend w(m_history);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.AddSeries({5, QString(), QString()});
        w.SetRange(1000, 2000000);
        QTEST(w.Message(), "message");
        QTEST(w.windowTitle(), "title");
        auto* preset = w.findChild<QToolButton*>(QStringLiteral("preset 7 days"));
        QVERIFY(preset);
        QTEST(preset->text(), "lastPreset");
        QCOMPARE(w.PointCount(0), 0);
        QVERIFY(!w.Following());
    }

    // The wheel zooms around the time under the pointer; dragging pans.
    void wheelZoomAndDragPan() {
        frmTrend w(m_history);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AddSeries({5, QString(), QString()});
        w.SetRange(m_llNow - 3600000, m_llNow);
        QWidget* vp = w.ChartView()->viewport();
        const QRectF plot = w.ChartView()->chart()->plotArea();
        const QPointF at(plot.center().x(), plot.center().y());
        QWheelEvent in(at, vp->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vp, &in);
        const qint64 span = w.RangeTo() - w.RangeFrom();
        QVERIFY2(std::llabs(span - 2880000) < 5000, qPrintable(QString::number(span)));
        // The time under the pointer stays where it was (the middle).
        const qint64 mid = (w.RangeFrom() + w.RangeTo()) / 2;
        QVERIFY2(std::llabs(mid - (m_llNow - 1800000)) < 60000, qPrintable(QString::number(mid - m_llNow)));
        QWheelEvent out(at, vp->mapToGlobal(at.toPoint()), QPoint(), QPoint(0, -240), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(vp, &out);
        QVERIFY(w.RangeTo() - w.RangeFrom() > span);

        const qint64 from = w.RangeFrom();
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, at.toPoint());
        QTest::mouseMove(vp, at.toPoint() + QPoint(100, 0));
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, at.toPoint() + QPoint(100, 0));
        QVERIFY2(w.RangeFrom() < from, "dragging right shows earlier times");
    }

    // Where the raw samples have expired the rollups draw the line: per pixel
    // their lowest minimum and highest maximum; the raw part follows.
    void rollupsWhereRawExpired() {
        const qint64 end = (m_llNow / 60000) * 60000;
        const qint64 start = end - 6 * 3600000; // six hours, a sample every 10 s
        std::vector<HistSample> batch;
        for (qint64 t = start; t < end; t += 10000) {
            HistSample s;
            s.lElement = 9;
            s.llTimeMs = t;
            s.eKind = HistKind::Real;
            s.dValue = (t / 10000) % 7 == 0 ? 100.0 : 10.0 + double((t / 10000) % 5); // spikes to 100
            batch.push_back(s);
        }
        m_history->Write(batch);
        const qint64 expired = end - 3600000; // raw kept for the last hour only
        m_history->Rollup(9, 60000, start, expired);
        m_history->PurgeRaw(9, expired, 1000000);
        QCOMPARE(m_history->RollupWidths(9), QList<qint64>{60000});

        frmTrend w(m_history);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AddSeries({9, QString(), QString()});
        w.SetRange(start, end);
        QCOMPARE(w.Message(), QString());
        const QList<QPointF> pts = w.Points(0);
        int early = 0, spikes = 0, lows = 0;
        for (const QPointF& p : pts) {
            if (qint64(p.x()) >= expired) continue;
            ++early;
            if (p.y() == 100.0) ++spikes;
            if (p.y() >= 10.0 && p.y() < 15.0) ++lows;
        }
        // Five hours of rollups over about four fifths of the plot: each pixel
        // shows the spike and the low of its minutes.
        QVERIFY2(early > 200, qPrintable(QString::number(early)));
        QVERIFY2(spikes > early / 3 && lows > early / 3, qPrintable(QStringLiteral("%1 %2 %3").arg(early).arg(spikes).arg(lows)));
        // Raw samples after the expiry, in time order throughout.
        QVERIFY(qint64(pts.last().x()) >= end - 20000);
        for (int i = 1; i < pts.size(); ++i) QVERIFY(pts[i].x() >= pts[i - 1].x());
        const int plotWidth = int(w.ChartView()->chart()->plotArea().width());
        QVERIFY2(pts.size() <= 4 * std::clamp(plotWidth, 100, 4000) + 2, qPrintable(QString::number(pts.size())));

        // Without rollups, a range of expired raw data is empty, with the message.
        frmTrend none(m_history);
        none.setAttribute(Qt::WA_DeleteOnClose, false);
        none.AddSeries({9, QString(), QString()});
        none.SetRange(start - 7 * 86400000LL, start - 86400000LL);
        QCOMPARE(none.Message(), QStringLiteral("No data in this range"));
    }

    void atMostFourAxes() {
        frmTrend w(m_history);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        for (qint32 e = 1; e <= 6; ++e) QVERIFY(w.AddSeries({e, QString(), QStringLiteral("u%1").arg(e)}));
        QCOMPARE(w.ChartView()->chart()->axes(Qt::Vertical).size(), 4);
        QCOMPARE(w.Series().size(), 6);
    }

    void exportCsvAndPng() {
        frmTrend w(m_history);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.resize(800, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.AddSeries({5, QString(), QString()});
        w.AddSeries({6, QString(), QString()});
        w.SetRange(m_llNow - 10000, m_llNow);
        const QString csv = m_dir.filePath(QStringLiteral("t.csv"));
        QString error;
        QVERIFY2(w.ExportCsv(csv, &error), qPrintable(error));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.first(), QByteArray("time,element,value"));
        QCOMPARE(lines.size(), 1 + 10 + 1 + 1); // header, ten of element 5, one of 6, the empty end
        QVERIFY(lines.at(lines.size() - 2).endsWith(",6,3"));

        const QString png = m_dir.filePath(QStringLiteral("t.png"));
        QVERIFY2(w.ExportPng(png, &error), qPrintable(error));
        QImage img(png);
        QVERIFY(!img.isNull());
        // The first series' colour is drawn inside the plot.
        const QRect plot = w.ChartView()->chart()->plotArea().toRect();
        int hits = 0;
        for (int y = plot.top(); y < plot.bottom(); ++y)
            for (int x = plot.left(); x < plot.right(); ++x)
                if (img.pixelColor(x, y) == QColor(31, 119, 180)) ++hits;
        QVERIFY2(hits > 20, qPrintable(QString::number(hits)));
    }
};

QTEST_MAIN(tst_Trend)
#include "tst_trend.moc"
