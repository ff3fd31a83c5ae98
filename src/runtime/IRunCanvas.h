#pragma once
// IRunCanvas: what the run cycle and the run-time actions need of the page canvas
// that shows a running page. The runtime defines it so that it names nothing of the
// canvas library beside it; the page canvas (uctlPage) implements it, and a host
// hands it out through IRunHost::ShownCanvas. The canvas owns its live controls;
// callers hold it only for the length of one call. Called on the user-interface
// thread only.
//
// The canvas reports what the user does on its live controls in run mode as Qt
// signals of its own (TextChange, CommandMouseDown, CommandMouseUp, CommandClick,
// CheckClick, HScrollChange, VScrollChange, ImageMouseDown, ImageMouseUp,
// SliderChange, ComboClick, ToggleClick, ListMouseDown, with the signatures
// clsRunActions' handlers have); RunEvents() is the object that sends them.
#include <QPoint>
#include <QtGlobal>

class QObject;
class QWidget;

namespace qv {

class clsObject;

class IRunCanvas {
public:
    virtual ~IRunCanvas() = default;

    // The object whose signals report the run-time user events (see above).
    virtual QObject* RunEvents() = 0;
    // A command button is held down, and its window handle (0 when none).
    virtual bool MouseState() const = 0;
    virtual qint32 CommandHandle() const = 0;
    // The live control with that window handle; null for none.
    virtual QWidget* GetControlFromHwnd(qint32 lHwnd) const = 0;
    // The exclusive choice among toggles or option buttons after Ctrl was clicked.
    virtual void ClearOptionGroup(QWidget* Ctrl) = 0;
    // The area of a drawn image given by variables (oImg is the image's model).
    // Throw clsError 91 without a model or live control, 438 when the live control
    // is no drawn image.
    virtual void ShapeInImageStartPos(clsObject* oImg, qint32 x, qint32 y) = 0;
    virtual void ShapeInImageEndPos(clsObject* oImg, qint32 x, qint32 y) = 0;
    // The item of a list control under a point in the control's own pixels; -1
    // where there is none. Throws clsError 438 for a control that is no list.
    virtual qint32 ListItemAt(QWidget* ctl, const QPoint& local) = 0;
};

} // namespace qv
