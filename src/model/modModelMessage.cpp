#include "model/modModelMessage.h"
#include "platform/clsMessageService.h"

#if __has_include("platform/modLocale.h")
#include "platform/modLocale.h"
#define QV_HAS_LOCALE 1
#endif

namespace qv {

void ShowModelMessage(qint32 lTextNumber, const QVariantList& values) {
#ifdef QV_HAS_LOCALE
    LMsgBox(lTextNumber, MsgBox::Information, QVariant(), values.isEmpty() ? QVariant() : QVariant(values));
#else
    MessageRequest r;
    r.strPrompt = QString::number(lTextNumber);
    r.lButtons = MsgBox::Information;
    clsMessageService::Instance().Show(r);
#endif
}

QString ModelMessageText(qint32 lTextNumber, const QVariantList& values) {
#ifdef QV_HAS_LOCALE
    return LFormat(lTextNumber, values);
#else
    Q_UNUSED(values);
    return QString::number(lTextNumber);
#endif
}

} // namespace qv
