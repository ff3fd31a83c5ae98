/*
 * Run-time setters and the stored-range reader shared by the range control models.
 */
#include "model/clsCtrlRangeBase.h"
#include "platform/clsError.h"

namespace qv {

void clsCtrlRangeBase::VarsInteger(const char* liveName, const QVariant& v) const {
    qint32 n = 0;
    // A value outside -32768 to 32767, such as 40000, is dropped rather than wrapped, leaving the
    // live control as it was.
    if (!TryVariantToLong(v, n) || n < -32768 || n > 32767) return;
    ApplyValue(Live(), liveName, QVariant::fromValue(static_cast<qint16>(n)));
}

void clsCtrlRangeBase::VarsLong(const char* liveName, const QVariant& v) const {
    qint32 n = 0;
    if (TryVariantToLong(v, n)) ApplyValue(Live(), liveName, n);
}

bool clsCtrlRangeBase::ReadStoredOrRefuse(const QString& stored, qint32& out) const {
    if (ReadStoredStrict(stored, out)) return true;
    return RefuseValue(GenericInvalidText());
}

} // namespace qv
