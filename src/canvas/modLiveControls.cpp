#include "canvas/modLiveControls.h"
#include "canvas/clsLiveControlBase.h"

// Each live control class lives in its own header; a kind whose class is not
// built yet simply cannot be created.
#if __has_include("canvas/uctlLabel.h")
#include "canvas/uctlLabel.h"
#define QV_HAS_LABEL 1
#endif
#if __has_include("canvas/ctlTextBox.h")
#include "canvas/ctlTextBox.h"
#define QV_HAS_TEXT 1
#endif
#if __has_include("canvas/ctlCommandButton.h")
#include "canvas/ctlCommandButton.h"
#define QV_HAS_BUTTON 1
#endif
#if __has_include("canvas/ctlCheckBox.h")
#include "canvas/ctlCheckBox.h"
#define QV_HAS_CHECK 1
#endif
#if __has_include("canvas/ctlScrollBar.h")
#include "canvas/ctlScrollBar.h"
#define QV_HAS_SCROLL 1
#endif
#if __has_include("canvas/uctlShape.h")
#include "canvas/uctlShape.h"
#define QV_HAS_SHAPE 1
#endif
#if __has_include("canvas/uctlLine.h")
#include "canvas/uctlLine.h"
#define QV_HAS_LINE 1
#endif
#if __has_include("canvas/uctlImage.h")
#include "canvas/uctlImage.h"
#define QV_HAS_IMAGE 1
#endif
#if __has_include("canvas/ctlProgressBar.h")
#include "canvas/ctlProgressBar.h"
#define QV_HAS_PROGRESS 1
#endif
#if __has_include("canvas/ctlSlider.h")
#include "canvas/ctlSlider.h"
#define QV_HAS_SLIDER 1
#endif
#if __has_include("canvas/ctlComboBox.h")
#include "canvas/ctlComboBox.h"
#define QV_HAS_COMBO 1
#endif
#if __has_include("canvas/uctlOption.h")
#include "canvas/uctlOption.h"
#define QV_HAS_OPTION 1
#endif
#if __has_include("canvas/ctlListBox.h")
#include "canvas/ctlListBox.h"
#define QV_HAS_LIST 1
#endif
#if __has_include("canvas/ctlFlexGrid.h")
#include "canvas/ctlFlexGrid.h"
#define QV_HAS_GRID 1
#endif
#if __has_include("canvas/ctlChart.h")
#include "canvas/ctlChart.h"
#define QV_HAS_CHART 1
#endif

namespace qv {

QString ArrayNameOfKind(int kind) {
    static const char* const names[KIND_COUNT] = {
        "uctlLabel1", "Text", "Command", "Check", "HScroll", "VScroll", "uctlShape1", "uctlLine1", "uctlImage1",
        "ProgressBar", "Slider", "Combo", "Toggle", "uctlOption1", "List", "MSFlexGrid", "MSChart"};
    return kind >= 0 && kind < KIND_COUNT ? QString::fromLatin1(names[kind]) : QString();
}

QWidget* CreateLiveControl(int kind, QWidget* parent) {
    switch (kind) {
#ifdef QV_HAS_LABEL
    case KIND_LABEL: return new uctlLabel(parent);
#endif
#ifdef QV_HAS_TEXT
    case KIND_TEXT: return new ctlTextBox(parent);
#endif
#ifdef QV_HAS_BUTTON
    case KIND_BUTTON: return new ctlCommandButton(parent);
#endif
#ifdef QV_HAS_CHECK
    case KIND_CHECK: return new ctlCheckBox(0, parent);
    case KIND_TOGGLE: return new ctlCheckBox(1, parent);
#endif
#ifdef QV_HAS_SCROLL
    case KIND_HSCROLL: return new ctlScrollBar(Qt::Horizontal, parent);
    case KIND_VSCROLL: return new ctlScrollBar(Qt::Vertical, parent);
#endif
#ifdef QV_HAS_SHAPE
    case KIND_SHAPE: return new uctlShape(parent);
#endif
#ifdef QV_HAS_LINE
    case KIND_LINE: return new uctlLine(parent);
#endif
#ifdef QV_HAS_IMAGE
    case KIND_IMAGE: return new uctlImage(parent);
#endif
#ifdef QV_HAS_PROGRESS
    case KIND_PROGRESS: return new ctlProgressBar(parent);
#endif
#ifdef QV_HAS_SLIDER
    case KIND_SLIDER: return new ctlSlider(parent);
#endif
#ifdef QV_HAS_COMBO
    case KIND_COMBO: return new ctlComboBox(parent);
#endif
#ifdef QV_HAS_OPTION
    case KIND_OPTION: return new uctlOption(parent);
#endif
#ifdef QV_HAS_LIST
    case KIND_LIST: return new ctlListBox(parent);
#endif
#ifdef QV_HAS_GRID
    case KIND_GRID: return new ctlFlexGrid(parent);
#endif
#ifdef QV_HAS_CHART
    case KIND_CHART: return new ctlChart(parent);
#endif
    default: return nullptr;
    }
}

} // namespace qv
