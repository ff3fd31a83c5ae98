#pragma once
// modBoundElements: which variable elements a panel's controls are bound to, as
// the run cycle reads them (a property whose text parses as a binding with a
// direction: "+", "-" or "*"), for the trend window opened from a control and
// for the trend's variable picker. Reads the models through the registry only;
// keeps nothing. GUI thread (models belong to it).
#include "model/clsPage.h"
#include <QList>
#include <QString>

class QWidget;

namespace qv {

class IRunHost;

struct BoundElement {
    QString strControl;  // the control's key ("Label_3"); empty for the page
    QString strProperty; // "Caption"
    qint32 lElement = 0;
    QString Name() const; // "Label_3.Caption"
};

// The bindings of one model (a control or a page), in member order, each
// element once (the first property that names it).
QList<BoundElement> BoundElementsOf(clsObject& model, const QString& control);

// Every binding of every page of the host's panel, each element once, in page
// and kind order.
QList<BoundElement> BoundElementsOfPanel(const IRunHost& host);

// The model of the live control that `widget` belongs to (the control itself or
// a part of it) on the shown page of `host`, or null.
CtrlRef ModelOfWidget(const IRunHost& host, QWidget* widget);

} // namespace qv
