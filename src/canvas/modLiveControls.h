#pragma once
// modLiveControls: creating the live control of a kind, and the names of the
// canvas arrays. The canvas owns what it creates (Qt parent); nothing else does.
#include <QString>
#include <QWidget>

namespace qv {

// Control kind numbers.
enum CtrlKind : int {
    KIND_LABEL = 0, KIND_TEXT = 1, KIND_BUTTON = 2, KIND_CHECK = 3, KIND_HSCROLL = 4, KIND_VSCROLL = 5,
    KIND_SHAPE = 6, KIND_LINE = 7, KIND_IMAGE = 8, KIND_PROGRESS = 9, KIND_SLIDER = 10, KIND_COMBO = 11,
    KIND_TOGGLE = 12, KIND_OPTION = 13, KIND_LIST = 14, KIND_GRID = 15, KIND_CHART = 16, KIND_COUNT = 17
};

// Name of the canvas array that holds live controls of a kind ("Command", "uctlLabel1" ...).
QString ArrayNameOfKind(int kind);

// A new live control of the kind, with the template style of its array, as a child
// of `parent`; null for a kind outside 0-16. Its identity (index, handle) is set by
// the caller through clsLiveControlBase::SetIdentity.
QWidget* CreateLiveControl(int kind, QWidget* parent);

} // namespace qv
