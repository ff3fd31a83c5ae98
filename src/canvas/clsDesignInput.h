#pragma once
// clsDesignInput: how a page canvas hears the user in design mode. Live controls
// are objects to edit then, not to use: their mouse presses, moves and releases
// start and drive the design gestures, their keys and context menus are the
// canvas's, and everything else of their input is swallowed. Presses on the
// surface and on the handles start gestures too, and the keys typed on the canvas
// itself (Escape taking back a gesture, the menu key) are read here before the
// canvas reports them as its KeyDown/KeyPress.
//
// The keyboard chooses too: Tab and Shift+Tab step the single selection through
// the page's visible controls in stacking order (back to front, wrapping round;
// from no selection Tab takes the back-most, Shift+Tab the front-most), with
// handles, the grid's rows and the place on the toolbar following; Escape with no
// gesture under way leaves the controls for the page itself (its rows in the
// grid); Ctrl+Tab and Ctrl+Shift+Tab move the focus out of the canvas, where Tab
// would in any other widget.
//
// A control kind dragged from the toolbox (kControlKindMime, the kind's number
// 0-16 in decimal) is taken over the surface and over any live control in design
// mode on an unlocked page, and dropped as a new control (clsDesignGestures::
// DropControl); anything else dragged is refused.
//
// The canvas keeps its event filter and its subclasser's messages and hands
// them here; what is not design input (run-mode keys of the live controls, the
// area box painted over a window) stays with the canvas.
//
// Ownership: owned by its uctlPage, which it only refers to; owns nothing.
// User-interface thread only.
#include <QtGlobal>

class QEvent;
class QKeyEvent;
class QWidget;

namespace qv {

class uctlPage;

class clsDesignInput {
public:
    static constexpr const char* kControlKindMime = "application/x-quorvel-control-kind";

    explicit clsDesignInput(uctlPage& canvas);
    clsDesignInput(const clsDesignInput&) = delete;
    clsDesignInput& operator=(const clsDesignInput&) = delete;

    // An event of the surface, a handle box or a live control, seen by the
    // canvas's event filter: true when it was design input and is consumed.
    bool Filter(QWidget* w, QEvent* event);
    // A message of a subclassed live control window (design mode only).
    void SubClassMessage(qint32 hwnd, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel,
                         QEvent* event);
    // A key typed on the canvas itself, in either mode; the canvas reports it
    // afterwards whatever is done here.
    void KeyPress(QKeyEvent* event);
    // Tab (bNext) or Shift+Tab on the canvas in design mode; false when there
    // is nothing to step through (the focus then moves on as usual).
    bool StepSelection(bool bNext);
    // Makes ctl the primary (it stays among the chosen controls when it was one
    // of them, else it is chosen alone), with handles, the grid's rows and the
    // place on the toolbar following, and the keys to the canvas.
    void SelectByPress(QWidget* ctl);

private:
    void ClearToPage();
    // A drag entering, moving over or dropped on w (the surface or a live
    // control); always consumed.
    bool DragEvent(QWidget* w, QEvent* event);
    bool GestureMouseEvent(QWidget* w, QEvent* event);

    uctlPage& m_canvas;
};

} // namespace qv
