/*
 * Hooks widgets by attaching an interceptor through the shared detail helpers; the interceptor's
 * callback re-emits each intercepted message as WindowMessage. Each hooked handle is kept in
 * m_lHooked. The two dynamic properties are what later calls test: release, DefaultWindowProc and
 * SetPaintMessages act only on widgets whose marks carry this object's id.
 */
#include "platform/clsMessageHook.h"
#include "platform/modWindowProps.h"
#include "platform/modWindows.h"
#include <QVariant>
#include <QWidget>

namespace qv {

namespace {
const char* const kOldProc = "SMH_OLDPROC";
const char* const kObjAddr = "SMH_OBJADDR";
} // namespace

clsMessageHook::clsMessageHook(QObject* parent) : QObject(parent), m_lObjectId(detail::NextInterceptorId()) {}

// A release always removes the handle from the list, even when the widget is gone, so this loop
// ends; taking the last entry first undoes the hooks in reverse order.
clsMessageHook::~clsMessageHook() {
    while (!m_lHooked.isEmpty()) MessageHookHwnd(m_lHooked.last(), false);
}

bool clsMessageHook::MessageHookHwnd(qint32 hwnd, bool bMessageHook) {
    QWidget* w = WidgetFromHwnd(hwnd);
    if (bMessageHook) {
        // A marker set by any object refuses the hook.
        if (!w || w->property(kOldProc).isValid()) return false;
        const bool attached = detail::AttachInterceptor(
            w, this, [this](qint32 h, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel,
                            QEvent* ev) { emit WindowMessage(h, uMsg, wParam, lParam, lResult, Cancel, ev); },
            m_bPaints);
        if (!attached) return false;
        // Marks are written only after the attach succeeded, so a failed attach leaves the widget
        // unmarked.
        detail::SetWindowMarks(w, kOldProc, kObjAddr, m_lObjectId);
        if (!m_lHooked.contains(hwnd)) m_lHooked.append(hwnd);
        return true;
    }
    bool putBack = false;
    if (w && detail::WindowMarkedBy(w, kObjAddr, m_lObjectId)) {
        putBack = detail::DetachInterceptor(w, this);
        detail::ClearWindowMarks(w, kOldProc, kObjAddr);
    }
    // The handle leaves the list even when the widget is gone or marked by another object; the
    // result then stays false.
    m_lHooked.removeAll(hwnd);
    return putBack;
}

qint32 clsMessageHook::DefaultWindowProc(qint32 hwnd, qint32 uMsg, qint32 wParam, qint32 lParam) {
    QWidget* w = WidgetFromHwnd(hwnd);
    if (!w || !detail::WindowMarkedBy(w, kObjAddr, m_lObjectId)) return 0;
    return detail::CallNextInterceptors(w, this, uMsg, wParam, lParam);
}

void clsMessageHook::SetPaintMessages(bool bRaise) {
    m_bPaints = bRaise;
    for (qint32 hwnd : m_lHooked) {
        QWidget* w = WidgetFromHwnd(hwnd);
        if (w && detail::WindowMarkedBy(w, kObjAddr, m_lObjectId)) detail::SetInterceptorPaints(w, this, bRaise);
    }
}

} // namespace qv
