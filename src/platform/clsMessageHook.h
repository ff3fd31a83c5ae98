#pragma once
// clsMessageHook: lets its owner see, change or swallow the events of widgets it
// hooks (the drawn images of a canvas in run mode, the main window) before the
// widgets handle them; raised as WindowMessage with the message numbers of
// modWindows.h. Cancel swallows an event; changed uMsg/wParam/lParam reach the
// widget as a rebuilt event. Dispatch is re-entrant.
//
// A hooked widget carries the dynamic properties "SMH_OLDPROC" (a marker: the
// widget's own handling comes next) and "SMH_OBJADDR" (this object's id). One
// object may hook several widgets, and the events of each go on to that widget's
// own handling, whichever was hooked last or released first. Widgets are not
// owned; when the object is destroyed it releases every widget it still hooks.
#include <QList>
#include <QObject>

class QEvent;

namespace qv {

class clsMessageHook : public QObject {
    Q_OBJECT
public:
    explicit clsMessageHook(QObject* parent = nullptr);
    ~clsMessageHook() override;

    // True: hooks the widget; false when hwnd is no widget or the widget is hooked
    // already (by this or another object). False argument: releases it; true when
    // a hook of this object was removed.
    bool MessageHookHwnd(qint32 hwnd, bool bMessageHook);

    // The widget's own handling of a message; see clsSubClass::DefaultWindowProc.
    // 0 when the widget is not hooked by this object.
    qint32 DefaultWindowProc(qint32 hwnd, qint32 uMsg, qint32 wParam, qint32 lParam);

    // Handles of the widgets hooked now, in the order they were hooked (a widget
    // that was destroyed stays until it is released).
    const QList<qint32>& HookedHwnds() const { return m_lHooked; }
    qint32 ObjectId() const { return m_lObjectId; }

    // Whether WindowMessage is raised for paint messages (QVMSG_PAINT) of the
    // widgets this object intercepts, now and from now on; raised by default. An
    // owner whose handler lets every paint pass says false: then a paint of a
    // widget no other handler takes paints goes straight to the widget.
    void SetPaintMessages(bool bRaise);
    bool PaintMessages() const { return m_bPaints; }

signals:
    void WindowMessage(qint32 hwnd, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel,
                       QEvent* event);

private:
    QList<qint32> m_lHooked;
    qint32 m_lObjectId;
    bool m_bPaints = true;
};

} // namespace qv
