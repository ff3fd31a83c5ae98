#pragma once
// modLiveControls: creating the live control of a kind, and the names of the
// canvas arrays. The canvas owns what it creates (Qt parent); nothing else does.
#include "model/modCtrlKinds.h"
#include <QString>
#include <QWidget>

namespace qv {

// Name of the canvas array that holds live controls of a kind ("Command", "uctlLabel1" ...).
QString ArrayNameOfKind(int kind);

// A new live control of the kind, with the template style of its array, as a child
// of `parent`; null for a kind outside 0-16. Its identity (index, handle) is set by
// the caller through clsLiveControlBase::SetIdentity.
QWidget* CreateLiveControl(int kind, QWidget* parent);

} // namespace qv
