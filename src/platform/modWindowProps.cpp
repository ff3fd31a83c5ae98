/*
 * Keeps the marks as dynamic widget properties; clearing writes an invalid QVariant back, which is
 * also what an unset property reads as, so WindowMarkedBy treats a cleared widget like one never
 * marked.
 */
#include "platform/modWindowProps.h"
#include <QVariant>
#include <QWidget>
#include <limits>

namespace qv::detail {

qint32 NextInterceptorId() {
    static qint32 next = 0;
    // Wraps to 1 instead of overflowing, so ids stay positive; after a wrap an id can repeat.
    next = next == std::numeric_limits<qint32>::max() ? 1 : next + 1;
    return next;
}

void SetWindowMarks(QWidget* w, const char* procName, const char* addrName, qint32 objectId) {
    w->setProperty(procName, qint32(1));
    w->setProperty(addrName, objectId);
}

void ClearWindowMarks(QWidget* w, const char* procName, const char* addrName) {
    w->setProperty(procName, QVariant());
    w->setProperty(addrName, QVariant());
}

bool WindowMarkedBy(const QWidget* w, const char* addrName, qint32 objectId) {
    const QVariant v = w->property(addrName);
    return v.isValid() && v.toInt() == objectId;
}

} // namespace qv::detail
