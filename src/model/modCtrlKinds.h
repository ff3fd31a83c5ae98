#pragma once
// modCtrlKinds: the control kind numbers 0-16. They are part of the panel file and of
// the automation interface, and every layer (document, canvas, shell) names kinds by them.

namespace qv {

enum CtrlKind : int {
    KIND_LABEL = 0, KIND_TEXT = 1, KIND_BUTTON = 2, KIND_CHECK = 3, KIND_HSCROLL = 4, KIND_VSCROLL = 5,
    KIND_SHAPE = 6, KIND_LINE = 7, KIND_IMAGE = 8, KIND_PROGRESS = 9, KIND_SLIDER = 10, KIND_COMBO = 11,
    KIND_TOGGLE = 12, KIND_OPTION = 13, KIND_LIST = 14, KIND_GRID = 15, KIND_CHART = 16, KIND_COUNT = 17
};

} // namespace qv
