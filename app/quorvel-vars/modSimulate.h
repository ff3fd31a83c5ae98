#pragma once
// modSimulate: the demo values that `quorvel-vars simulate` moves. The element
// numbers are fixed because the demo panel binds to them:
//   1 counter (Long)         2 sine -100..100 (Double)   3 sine 0..100 (Long)
//   4 lamp on/off (Boolean)  5 lamp colour (Long)        6 alarm text (String)
//   7 list items (texts)     8 table 4x3 (texts)         9 chart 6x2 (numbers)
//   10 gauge picture (bytes of a 64x64 24-bit BMP)       11-20 operator outputs, never written
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QVariant>

namespace qv {

// The writes of one step: element number and value, only for elements whose value
// changes at this step (every element at step 0).
QList<QPair<qint32, QVariant>> SimulateStep(qint64 step);
// The gauge picture for a level 0..100, as BMP file bytes.
QByteArray DrawGaugeBmp(qint32 level);

} // namespace qv
