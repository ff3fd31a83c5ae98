#pragma once
// clsRunActions: the main window's answers to what the user does on the live
// controls of a running panel. The handlers never talk to the variable store: they
// find the model of the live control on the shown page, tell it what it needs to
// know (the image area points, the chosen list item) and set its ModifyData, so
// that the next tick of the run cycle writes its outputs. A command button's click
// switches the shown page to its PageIndex instead.
//
// The main window's run driver (clsRunDriver) owns one and plugs it in like this:
//
//     m_cRunActions.SetHost(&host);              // IRunHost: tabs, shown page, canvas
//     m_cRunActions.ConnectCanvas(canvas);        // IRunCanvas, for every canvas loaded
//     m_cRunActions.WatchWindow(window);          // releases a held button on deactivation
//
// The handlers are also public methods, so they can be called directly. They do
// not look at the mode: ModifyData only has an effect through the run cycle.
// Ownership: the host, its pages and canvases belong to the main window.
#include "runtime/IRunHost.h"
#include <QObject>
#include <QPointer>
#include <QVariant>

class QWidget;

namespace qv {

class IRunCanvas;

class clsRunActions : public QObject {
    Q_OBJECT
public:
    explicit clsRunActions(IRunHost* pHost = nullptr, QObject* parent = nullptr);

    void SetHost(IRunHost* pHost) { m_pHost = pHost; }
    IRunHost* Host() const { return m_pHost; }

    // Connects the handlers to a canvas's run-time events (IRunCanvas::RunEvents).
    void ConnectCanvas(IRunCanvas* canvas);
    // Watches a window: when it stops being the active window, a command button
    // held down on the shown page is released (ReleaseHeldButton).
    void WatchWindow(QWidget* window);

public slots:
    // TextChange, CommandMouseDown/Up, CheckClick, HScrollChange, VScrollChange,
    // SliderChange: the model of ctl gets ModifyData.
    void MarkModified(QWidget* ctl);
    void CommandMouse(QWidget* ctl, qint16 Button, qint16 Shift, float X, float Y);
    // CommandClick: selects the tab at the model's PageIndex when 1 <= PageIndex <=
    // the number of tabs; a model that cannot be found is only written to the
    // debug channel ("Page_CommandButton Click Error").
    void CommandClick(QWidget* ctl);
    // ImageMouseDown / ImageMouseUp: X, Y (twips) become pixels, whole twips divided
    // by the whole twips per pixel; the point is stored in m_varAreaPosSt (down) or
    // m_varAreaPosEd (up) and ModifyData set. Any mouse button counts.
    void ImageMouseDown(QWidget* ctl, const QVariant& Button, const QVariant& Shift, const QVariant& X,
                        const QVariant& Y);
    void ImageMouseUp(QWidget* ctl, const QVariant& Button, const QVariant& Shift, const QVariant& X,
                      const QVariant& Y);
    // ComboClick: ModifyData only when an item is chosen.
    void ComboClick(QWidget* ctl);
    // ToggleClick: the exclusive choice of the toggle's group (the canvas's
    // ClearOptionGroup), then ModifyData. The toggles the group changes raise
    // ToggleClick again; those calls return at once.
    void ToggleClick(QWidget* ctl);
    // ListMouseDown: the item under the point is selected and ModifyData set; a
    // press where there is no item deselects every item and marks nothing.
    void ListMouseDown(QWidget* ctl, qint16 Button, qint16 Shift, float X, float Y);

public:
    // Releases the command button held down on the shown page, as a left-button
    // release outside the button: the button comes up and the canvas reports
    // CommandMouseUp (so its model is marked and the released state is written),
    // but it is no click, so no page is switched. False when none was held.
    bool ReleaseHeldButton();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CtrlRef ModelOfControl(QWidget* ctl) const;
    void ImageArea(QWidget* ctl, const QVariant& X, const QVariant& Y, bool bDown);

    IRunHost* m_pHost = nullptr;
    bool m_bToggleBusy = false; // re-entrance of ToggleClick
};

} // namespace qv
