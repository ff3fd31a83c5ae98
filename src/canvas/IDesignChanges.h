#pragma once
// IDesignChanges: the one door through which a page canvas changes the panel while
// the user edits it with the mouse. The canvas works out what a gesture means (the
// snapped place and size of a moved or sized control, the kind and rectangle of a
// drawn one) and hands that over here; it never writes a control model itself.
// The implementer (the main window's clsDesignChanges) writes the models, lets the
// live controls follow and marks the panel modified, so that every design change,
// from the canvas or from the edit commands, passes one place where it can also be
// recorded (undo).
//
// Ownership: the main window owns the implementer and gives each canvas a
// non-owning pointer. A canvas without one still selects, but its gestures change
// nothing.
#include <QList>
#include <QRect>
#include <utility>
#include <QtGlobal>

class QWidget;

namespace qv {

class uctlPage;

class IDesignChanges {
public:
    virtual ~IDesignChanges() = default;

    // Gives a live control of the canvas a new place and size: rcTwips holds left,
    // top, width and height in twips, width and height >= 0. True when the control
    // changed; False when it already had that rectangle or has no model on the
    // canvas's page.
    virtual bool SetControlRect(uctlPage& canvas, QWidget* ctl, const QRect& rcTwips) = 0;
    // Gives several live controls of the canvas a new place and size at once
    // (a selection dragged): one change. True when any control changed.
    virtual bool SetControlRects(uctlPage& canvas, const QList<std::pair<QWidget*, QRect>>& rects) = 0;
    // Makes a new control of a kind 0-16 at rcTwips on the canvas's page (a drawn
    // control). Its live control, which the canvas now holds as current, or null
    // when none could be made.
    virtual QWidget* DrawControl(uctlPage& canvas, qint32 kind, const QRect& rcTwips) = 0;
    // A gesture that counts as an edit ended without a change (a drawing too small
    // to make a control, a handle released where it was pressed): the panel is
    // marked modified all the same.
    virtual void MarkModified() = 0;
};

} // namespace qv
