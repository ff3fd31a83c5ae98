/*
 * Maps a control kind number to its canvas array name and to a new widget of the matching class,
 * both keyed by the same kind numbers. The new widget is created as a child of the given Qt
 * parent.
 */
#include "canvas/modLiveControls.h"
#include "canvas/clsLiveControlBase.h"

#include "canvas/uctlLabel.h"
#include "canvas/ctlTextBox.h"
#include "canvas/ctlCommandButton.h"
#include "canvas/ctlCheckBox.h"
#include "canvas/ctlScrollBar.h"
#include "canvas/uctlShape.h"
#include "canvas/uctlLine.h"
#include "canvas/uctlImage.h"
#include "canvas/ctlProgressBar.h"
#include "canvas/ctlSlider.h"
#include "canvas/ctlComboBox.h"
#include "canvas/uctlOption.h"
#include "canvas/ctlListBox.h"
#include "canvas/ctlFlexGrid.h"
#include "canvas/ctlChart.h"

namespace qv {

QString ArrayNameOfKind(int kind) {
    // The table is indexed by kind, so its order must follow the kind numbers: entry 12 is
    // "Toggle", 13 is "uctlOption1" and 14 is "List".
    static const char* const names[KIND_COUNT] = {
        "uctlLabel1", "Text", "Command", "Check", "HScroll", "VScroll", "uctlShape1", "uctlLine1", "uctlImage1",
        "ProgressBar", "Slider", "Combo", "Toggle", "uctlOption1", "List", "MSFlexGrid", "MSChart"};
    // A negative kind, or one of KIND_COUNT or more, gives an empty string instead of reading past
    // the table.
    return kind >= 0 && kind < KIND_COUNT ? QString::fromLatin1(names[kind]) : QString();
}

QWidget* CreateLiveControl(int kind, QWidget* parent) {
    switch (kind) {
    case KIND_LABEL: return new uctlLabel(parent);
    case KIND_TEXT: return new ctlTextBox(parent);
    case KIND_BUTTON: return new ctlCommandButton(parent);
    // The check box and the toggle share one class and differ only by the first constructor
    // argument. The two scroll bars differ only by orientation.
    case KIND_CHECK: return new ctlCheckBox(0, parent);
    case KIND_TOGGLE: return new ctlCheckBox(1, parent);
    case KIND_HSCROLL: return new ctlScrollBar(Qt::Horizontal, parent);
    case KIND_VSCROLL: return new ctlScrollBar(Qt::Vertical, parent);
    case KIND_SHAPE: return new uctlShape(parent);
    case KIND_LINE: return new uctlLine(parent);
    case KIND_IMAGE: return new uctlImage(parent);
    case KIND_PROGRESS: return new ctlProgressBar(parent);
    case KIND_SLIDER: return new ctlSlider(parent);
    case KIND_COMBO: return new ctlComboBox(parent);
    case KIND_OPTION: return new uctlOption(parent);
    case KIND_LIST: return new ctlListBox(parent);
    case KIND_GRID: return new ctlFlexGrid(parent);
    case KIND_CHART: return new ctlChart(parent);
    // An unknown kind creates nothing and gives null, so callers must test the result.
    default: return nullptr;
    }
}

} // namespace qv
