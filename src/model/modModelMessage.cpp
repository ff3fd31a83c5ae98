/*
 * Thin wrappers over the localisation module: one shows an information box for a numbered text,
 * the other formats that text.
 */
#include "model/modModelMessage.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"

namespace qv {

void ShowModelMessage(qint32 lTextNumber, const QVariantList& values) {
    // An empty list is passed as a null QVariant.
    LMsgBox(lTextNumber, MsgBox::Information, QVariant(), values.isEmpty() ? QVariant() : QVariant(values));
}

QString ModelMessageText(qint32 lTextNumber, const QVariantList& values) { return LFormat(lTextNumber, values); }

} // namespace qv
