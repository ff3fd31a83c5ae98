#pragma once
// IPageCanvas: what a page and its control models expect of the page canvas that
// shows them. The canvas (uctlPage) is a QWidget implementing this interface; pages
// and models keep only non-owning pointers to it. The canvas owns every live control
// it loads (Qt parent chain: canvas -> surface -> live control).
#include <QString>
#include <QVariant>
#include <QWidget>

namespace qv {

class IPageCanvas {
public:
    virtual ~IPageCanvas() = default;

    // The lowest free index >= 1 in the canvas's array of live controls of a kind.
    virtual qint32 GetCtrlEmptyNo(qint32 enumCtrlIndex) = 0;
    // Creates, shows and returns the live control of a kind at an index; null when
    // it cannot (a kind outside 0-16, say).
    virtual QWidget* LoadControl(qint32 enumCtrlIndex, qint32 lCtrlIndex) = 0;
    // Moves the canvas's window interception from prehWnd (or hwnd itself when 0)
    // to hwnd.
    virtual void ReentrySubClassControl(qint32 hwnd, qint32 prehWnd = 0) = 0;
    // Adds a handle to the canvas's list of intercepted windows.
    virtual void SetSubClassHwndList(qint32 lHwnd) = 0;
    // "BackColor" with a colour number sets the surface background; other names
    // do nothing.
    virtual void SetPropertyValue(const QString& strCaption, const QVariant& vValue) = 0;
    // Unloads (destroys) one of the canvas's live controls. False when it cannot.
    virtual bool UnloadLiveControl(QWidget* ctl) = 0;

    // The canvas interface of a widget, or null.
    static IPageCanvas* FromWidget(QWidget* w) { return dynamic_cast<IPageCanvas*>(w); }
    // The canvas that holds a live control: its nearest ancestor that is a canvas.
    static IPageCanvas* OfLiveControl(QWidget* ctl) {
        for (QWidget* w = ctl ? ctl->parentWidget() : nullptr; w; w = w->parentWidget())
            if (auto* c = FromWidget(w)) return c;
        return nullptr;
    }
};

} // namespace qv
