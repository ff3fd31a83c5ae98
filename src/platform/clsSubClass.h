#pragma once
// clsSubClass: lets its owner see, change or swallow the events of many widgets
// that belong to someone else (the live controls on a page canvas in design mode)
// before the widgets handle them. Each event of a subclassed widget is raised as
// WindowMessage (message numbers in modWindows.h); a handler that sets Cancel
// swallows it, one that changes uMsg/wParam/lParam makes the widget receive the
// changed event. Handlers run synchronously while the event is dispatched and may
// cause further events to the same or other widgets (dispatch is re-entrant).
//
// A subclassed widget carries the dynamic properties "SSC_OLDPROC" (a marker: the
// widget's own handling comes next) and "SSC_OBJADDR" (this object's id). The
// object keeps the widget handles in numbered slots (Hwnds): slot 0 is never used,
// a free slot holds -1. Widgets are not owned; a widget that is destroyed simply
// stops being intercepted (its handle stays listed until it is released). When
// the object is destroyed it releases every widget it still intercepts.
#include <QList>
#include <QObject>

class QEvent;

namespace qv {

class clsSubClass : public QObject {
    Q_OBJECT
public:
    explicit clsSubClass(QObject* parent = nullptr);
    ~clsSubClass() override;

    // True: starts intercepting the widget; false when hwnd is no widget or the
    // widget is subclassed already (by this or another object). False argument:
    // stops intercepting; true when an interception of this object was removed.
    // Releasing a handle whose widget is gone only drops it from the list.
    bool SubClassHwnd(qint32 hwnd, bool bSubClass);

    // The widget's own handling of a message (events of objects subclassing the
    // widget before this one first). While that widget's event is dispatched, the
    // event itself is handed on (with these values); a message sent this way and
    // not cancelled also goes on to the widget when the handler returns, so a
    // handler that calls this normally cancels. Result: as SendWindowMessage; 0
    // when the widget is not subclassed by this object.
    qint32 DefaultWindowProc(qint32 hwnd, qint32 uMsg, qint32 wParam, qint32 lParam);

    // The handle slots: [0] unused, -1 free.
    const QList<qint32>& Hwnds() const { return m_lHwnds; }
    // First slot from 1 up holding hwnd (> 0), or 0.
    qint32 FindHwnd(qint32 hwnd) const;
    // The id stored in "SSC_OBJADDR".
    qint32 ObjectId() const { return m_lObjectId; }

    // Whether WindowMessage is raised for paint messages (QVMSG_PAINT) of the
    // widgets this object intercepts, now and from now on; raised by default. An
    // owner whose handler lets every paint pass says false: then a paint of a
    // widget no other handler takes paints goes straight to the widget.
    void SetPaintMessages(bool bRaise);
    bool PaintMessages() const { return m_bPaints; }

signals:
    // Cancel starts false and lResult 0. event is the QEvent the message stands for.
    void WindowMessage(qint32 hwnd, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel,
                       QEvent* event);

private:
    void AddHwnd(qint32 hwnd);
    void RemoveHwnd(qint32 hwnd);
    qint32 FindFreeSlot() const;

    QList<qint32> m_lHwnds{0};
    qint32 m_lObjectId;
    bool m_bPaints = true;
};

} // namespace qv
