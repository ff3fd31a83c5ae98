/*
 * Produces the demo panel's values for one simulation step and draws the gauge picture.
 * SimulateStep derives every value from the step number alone through Wave, Level and LampOn, so
 * calls keep no state and may come in any order. Elements 1, 2, 8 and 9 are written at every step;
 * the others only when their value changes, or at step 0. The gauge BMP is rebuilt only when the
 * level changes.
 */
#include "modSimulate.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <cmath>

namespace qv {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPeriod = 100; // steps per sine period

// Has a period of 100 steps: step 25 gives 100, step 75 gives -100, and steps 0 and 50 give 0.
double Wave(qint64 step) { return 100.0 * std::sin(2.0 * kPi * static_cast<double>(step % kPeriod) / kPeriod); }
// Maps the wave from -100..100 to 0..100, rounded: step 25 gives 100, step 0 gives 50, step 75
// gives 0.
qint32 Level(qint64 step) { return static_cast<qint32>(std::lround(50.0 + Wave(step) / 2.0)); }
// Lamp is on for steps 0-9, off for 10-19, and so on.
bool LampOn(qint64 step) { return (step / 10) % 2 == 0; }

} // namespace

QByteArray DrawGaugeBmp(qint32 level) {
    level = std::clamp(level, 0, 100);
    QImage img(64, 64, QImage::Format_RGB888);
    img.fill(QColor(240, 240, 240));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(32, 34);
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(Qt::white);
    p.drawEllipse(c, 29, 29);
    // Scale from 225 degrees (0) clockwise to -45 degrees (100), green to red.
    const QRectF arc(c.x() - 24, c.y() - 24, 48, 48);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 170, 0), 4, Qt::SolidLine, Qt::FlatCap));
    // Qt takes angles in 1/16 degree, and a negative span runs clockwise. The 270-degree scale is
    // split into green (0-60), orange (60-80) and red (80-100).
    p.drawArc(arc, 225 * 16, -162 * 16);
    p.setPen(QPen(QColor(230, 160, 0), 4, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arc, 63 * 16, -54 * 16);
    p.setPen(QPen(QColor(210, 0, 0), 4, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(arc, 9 * 16, -54 * 16);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    for (int i = 0; i <= 10; ++i) {
        // One tick every 27 degrees, i.e. every 10 units of the scale. Sine is subtracted because
        // image y grows downward.
        const double a = (225.0 - 27.0 * i) * kPi / 180.0;
        p.drawLine(QPointF(c.x() + 18 * std::cos(a), c.y() - 18 * std::sin(a)),
                   QPointF(c.x() + 22 * std::cos(a), c.y() - 22 * std::sin(a)));
    }
    // 2.7 degrees per unit: level 50 gives 90 degrees (needle straight up), and level 100 gives
    // -45 degrees.
    const double a = (225.0 - 2.7 * level) * kPi / 180.0;
    p.setPen(QPen(QColor(20, 20, 160), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, QPointF(c.x() + 21 * std::cos(a), c.y() - 21 * std::sin(a)));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(c, 4, 4);
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return bytes;
}

QList<QPair<qint32, QVariant>> SimulateStep(qint64 step) {
    static const QStringList alarms = {QStringLiteral("No alarm"), QStringLiteral("High temperature"),
                                       QStringLiteral("Low pressure"), QStringLiteral("Motor overload"),
                                       QStringLiteral("Door open")};
    static const QStringList items = {QStringLiteral("Pump A"), QStringLiteral("Pump B"), QStringLiteral("Valve C"),
                                      QStringLiteral("Fan D"), QStringLiteral("Heater E")};
    QList<QPair<qint32, QVariant>> out;
    const bool first = step == 0;
    const qint32 counter = static_cast<qint32>(step % 2147483647);
    const double wave = Wave(step);
    const qint32 level = Level(step);
    const bool lamp = LampOn(step);
    out.append({1, counter});
    out.append({2, wave});
    // Short-circuits at step 0, so Level(-1) is never evaluated.
    const bool levelChanged = first || Level(step - 1) != level;
    if (levelChanged) out.append({3, level});
    if (first || step % 10 == 0) {
        out.append({4, lamp});
        out.append({5, qint32(lamp ? 65280 : 8421504)});
    }
    // The text changes every 50 steps and cycles through the five texts: step 100 gives index 2.
    if (first || step % 50 == 0) out.append({6, alarms[static_cast<int>((step / 50) % alarms.size())]});
    if (first || step % 10 == 0) {
        QStringList rotated;
        // Step 20 gives shift 2, so the list starts at "Valve C".
        const int shift = static_cast<int>((step / 10) % items.size());
        for (int i = 0; i < items.size(); ++i) rotated << items[(i + shift) % items.size()];
        out.append({7, rotated});
    }
    QVariantList table;
    table << QVariant(QVariantList{QStringLiteral("Counter"), QString::number(counter), QStringLiteral("pcs")});
    table << QVariant(QVariantList{QStringLiteral("Wave"), QString::number(wave, 'f', 1), QStringLiteral("%")});
    table << QVariant(QVariantList{QStringLiteral("Level"), QString::number(level), QStringLiteral("%")});
    table << QVariant(QVariantList{QStringLiteral("Lamp"), lamp ? QStringLiteral("On") : QStringLiteral("Off"),
                                   QString()});
    out.append({8, table});
    QVariantList chart;
    for (int i = 0; i < 6; ++i)
        chart << QVariant(QVariantList{static_cast<double>(step + i), Wave(step + i)});
    out.append({9, chart});
    if (levelChanged) out.append({10, DrawGaugeBmp(level)});
    return out;
}

} // namespace qv
