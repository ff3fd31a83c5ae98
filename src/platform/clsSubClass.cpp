/*
 * Intercepts widgets through the same detail helpers as clsMessageHook, with its own property
 * names. Handles are kept in a slot list: index 0 is a placeholder, a released slot becomes -1 and
 * is reused by the next add, and releasing the last slot shortens the list. SubClassHwnd keeps the
 * list and the widget marks in step.
 */
#include "platform/clsSubClass.h"
#include "platform/modWindows.h"
#include "platform/modWindowProps.h"
#include <QVariant>
#include <QWidget>

namespace qv {

namespace {
const char* const kOldProc = "SSC_OLDPROC";
const char* const kObjAddr = "SSC_OBJADDR";
} // namespace

clsSubClass::clsSubClass(QObject* parent) : QObject(parent), m_lObjectId(detail::NextInterceptorId()) {}

clsSubClass::~clsSubClass() {
    // Walks down from the highest slot to 1. A release may remove the last slot, so the size is
    // checked again, and free slots (-1) are skipped.
    for (qsizetype slot = m_lHwnds.size() - 1; slot >= 1; --slot)
        if (slot < m_lHwnds.size() && m_lHwnds[slot] > 0) SubClassHwnd(m_lHwnds[slot], false);
}

bool clsSubClass::SubClassHwnd(qint32 hwnd, bool bSubClass) {
    QWidget* w = WidgetFromHwnd(hwnd);
    // A handle with no widget falls through to the release branch even when subclassing is asked:
    // it is dropped from the list and false is returned.
    if (w && bSubClass) {
        if (w->property(kOldProc).isValid()) return false;
        const bool attached = detail::AttachInterceptor(
            w, this, [this](qint32 h, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel,
                            QEvent* ev) { emit WindowMessage(h, uMsg, wParam, lParam, lResult, Cancel, ev); },
            m_bPaints);
        if (!attached) return false;
        detail::SetWindowMarks(w, kOldProc, kObjAddr, m_lObjectId);
        AddHwnd(hwnd);
        return true;
    }
    bool putBack = false;
    // Only our own interception is undone: another object's marks stay where they are.
    if (w && detail::WindowMarkedBy(w, kObjAddr, m_lObjectId)) {
        putBack = detail::DetachInterceptor(w, this);
        detail::ClearWindowMarks(w, kOldProc, kObjAddr);
    }
    RemoveHwnd(hwnd);
    return putBack;
}

qint32 clsSubClass::DefaultWindowProc(qint32 hwnd, qint32 uMsg, qint32 wParam, qint32 lParam) {
    QWidget* w = WidgetFromHwnd(hwnd);
    if (!w || !detail::WindowMarkedBy(w, kObjAddr, m_lObjectId)) return 0;
    return detail::CallNextInterceptors(w, this, uMsg, wParam, lParam);
}

qint32 clsSubClass::FindHwnd(qint32 hwnd) const {
    // Non-positive values never match, so the -1 in free slots is never found as a handle.
    if (hwnd <= 0) return 0;
    for (qsizetype slot = 1; slot < m_lHwnds.size(); ++slot)
        if (m_lHwnds[slot] == hwnd) return static_cast<qint32>(slot);
    return 0;
}

qint32 clsSubClass::FindFreeSlot() const {
    for (qsizetype slot = 1; slot < m_lHwnds.size(); ++slot)
        if (m_lHwnds[slot] < 1) return static_cast<qint32>(slot);
    return 0;
}

void clsSubClass::AddHwnd(qint32 hwnd) {
    if (FindHwnd(hwnd)) return;
    // Example: [0, 5, -1, 7] plus 9 fills slot 2, giving [0, 5, 9, 7]; with no free slot, 9 is
    // appended.
    if (const qint32 slot = FindFreeSlot()) m_lHwnds[slot] = hwnd;
    else m_lHwnds.append(hwnd);
}

void clsSubClass::RemoveHwnd(qint32 hwnd) {
    const qint32 slot = FindHwnd(hwnd);
    if (!slot) return;
    // Example: removing 7 from [0, 5, 9, 7] gives [0, 5, 9], while removing 5 gives [0, -1, 9, 7].
    // Free slots left before the end are not trimmed.
    if (slot == m_lHwnds.size() - 1) m_lHwnds.removeLast();
    else m_lHwnds[slot] = -1;
}

void clsSubClass::SetPaintMessages(bool bRaise) {
    m_bPaints = bRaise;
    // Every slot, including 0 and the free ones, goes through the same widget-and-mark test.
    for (qint32 hwnd : m_lHwnds) {
        QWidget* w = WidgetFromHwnd(hwnd);
        if (w && detail::WindowMarkedBy(w, kObjAddr, m_lObjectId)) detail::SetInterceptorPaints(w, this, bRaise);
    }
}

} // namespace qv
