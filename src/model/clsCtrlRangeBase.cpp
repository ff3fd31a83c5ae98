#include "model/clsCtrlRangeBase.h"
#include "platform/clsError.h"

namespace qv {

void clsCtrlRangeBase::PutWholeText(QString& field, const QString& text, const char* liveName) {
    field = text;
    ILiveControl* lc = Live();
    if (!lc) return;
    const QString part = qv::SplitPropertyPart(text);
    if (part.isEmpty()) return;
    qint32 n = 0;
    if (!TryReadStrictLong(part, n)) throw clsError::TypeMismatch();
    lc->SetProp(QString::fromLatin1(liveName), n);
}

void clsCtrlRangeBase::ApplyWholeText(ILiveControl* lc, const char* liveName, const QString& text) {
    const QString part = qv::SplitPropertyPart(text);
    qint32 n = 0;
    if (part.isEmpty() || !TryReadStrictLong(part, n)) return;
    ApplyValue(lc, liveName, n);
}

void clsCtrlRangeBase::VarsInteger(const char* liveName, const QVariant& v) const {
    qint32 n = 0;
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
