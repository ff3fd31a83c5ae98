#include "model/modModels.h"
#include "model/clsCtrlBase.h"

// Each model lives in its own header; a kind whose class is not built yet simply
// cannot be created.
#if __has_include("model/clsCtrlLabel.h")
#include "model/clsCtrlLabel.h"
#define QV_HAS_M_LABEL 1
#endif
#if __has_include("model/clsCtrlText.h")
#include "model/clsCtrlText.h"
#define QV_HAS_M_TEXT 1
#endif
#if __has_include("model/clsCtrlButton.h")
#include "model/clsCtrlButton.h"
#define QV_HAS_M_BUTTON 1
#endif
#if __has_include("model/clsCtrlCheck.h")
#include "model/clsCtrlCheck.h"
#define QV_HAS_M_CHECK 1
#endif
#if __has_include("model/clsCtrlHScroll.h")
#include "model/clsCtrlHScroll.h"
#define QV_HAS_M_HSCROLL 1
#endif
#if __has_include("model/clsCtrlVScroll.h")
#include "model/clsCtrlVScroll.h"
#define QV_HAS_M_VSCROLL 1
#endif
#if __has_include("model/clsCtrlShape.h")
#include "model/clsCtrlShape.h"
#define QV_HAS_M_SHAPE 1
#endif
#if __has_include("model/clsCtrlLine.h")
#include "model/clsCtrlLine.h"
#define QV_HAS_M_LINE 1
#endif
#if __has_include("model/clsCtrlImage.h")
#include "model/clsCtrlImage.h"
#define QV_HAS_M_IMAGE 1
#endif
#if __has_include("model/clsCtrlProgress.h")
#include "model/clsCtrlProgress.h"
#define QV_HAS_M_PROGRESS 1
#endif
#if __has_include("model/clsCtrlSlider.h")
#include "model/clsCtrlSlider.h"
#define QV_HAS_M_SLIDER 1
#endif
#if __has_include("model/clsCtrlCombo.h")
#include "model/clsCtrlCombo.h"
#define QV_HAS_M_COMBO 1
#endif
#if __has_include("model/clsCtrlToggle.h")
#include "model/clsCtrlToggle.h"
#define QV_HAS_M_TOGGLE 1
#endif
#if __has_include("model/clsCtrlOption.h")
#include "model/clsCtrlOption.h"
#define QV_HAS_M_OPTION 1
#endif
#if __has_include("model/clsCtrlList.h")
#include "model/clsCtrlList.h"
#define QV_HAS_M_LIST 1
#endif
#if __has_include("model/clsCtrlGrid.h")
#include "model/clsCtrlGrid.h"
#define QV_HAS_M_GRID 1
#endif
#if __has_include("model/clsCtrlChart.h")
#include "model/clsCtrlChart.h"
#define QV_HAS_M_CHART 1
#endif
#if __has_include("model/clsPage.h")
#include "model/clsPage.h"
#define QV_HAS_M_PAGE 1
#endif
#if __has_include("model/clsPages.h")
#include "model/clsPages.h"
#define QV_HAS_M_PAGES 1
#endif

namespace qv {

namespace {
const char* const kClassNames[17] = {
    "clsCtrlLabel", "clsCtrlText", "clsCtrlButton", "clsCtrlCheck", "clsCtrlHScroll", "clsCtrlVScroll",
    "clsCtrlShape", "clsCtrlLine", "clsCtrlImage", "clsCtrlProgress", "clsCtrlSlider", "clsCtrlCombo",
    "clsCtrlToggle", "clsCtrlOption", "clsCtrlList", "clsCtrlGrid", "clsCtrlChart"};
}

QString ModelClassNameOfKind(qint32 kind) {
    return kind >= 0 && kind < 17 ? QString::fromLatin1(kClassNames[kind]) : QString();
}

qint32 KindOfModelClassName(const QString& className) {
    for (qint32 k = 0; k < 17; ++k)
        if (className == QLatin1String(kClassNames[k])) return k;
    return -1;
}

CtrlRef CreateModelOfKind(qint32 kind) {
    switch (kind) {
#ifdef QV_HAS_M_LABEL
    case 0: return std::make_shared<clsCtrlLabel>();
#endif
#ifdef QV_HAS_M_TEXT
    case 1: return std::make_shared<clsCtrlText>();
#endif
#ifdef QV_HAS_M_BUTTON
    case 2: return std::make_shared<clsCtrlButton>();
#endif
#ifdef QV_HAS_M_CHECK
    case 3: return std::make_shared<clsCtrlCheck>();
#endif
#ifdef QV_HAS_M_HSCROLL
    case 4: return std::make_shared<clsCtrlHScroll>();
#endif
#ifdef QV_HAS_M_VSCROLL
    case 5: return std::make_shared<clsCtrlVScroll>();
#endif
#ifdef QV_HAS_M_SHAPE
    case 6: return std::make_shared<clsCtrlShape>();
#endif
#ifdef QV_HAS_M_LINE
    case 7: return std::make_shared<clsCtrlLine>();
#endif
#ifdef QV_HAS_M_IMAGE
    case 8: return std::make_shared<clsCtrlImage>();
#endif
#ifdef QV_HAS_M_PROGRESS
    case 9: return std::make_shared<clsCtrlProgress>();
#endif
#ifdef QV_HAS_M_SLIDER
    case 10: return std::make_shared<clsCtrlSlider>();
#endif
#ifdef QV_HAS_M_COMBO
    case 11: return std::make_shared<clsCtrlCombo>();
#endif
#ifdef QV_HAS_M_TOGGLE
    case 12: return std::make_shared<clsCtrlToggle>();
#endif
#ifdef QV_HAS_M_OPTION
    case 13: return std::make_shared<clsCtrlOption>();
#endif
#ifdef QV_HAS_M_LIST
    case 14: return std::make_shared<clsCtrlList>();
#endif
#ifdef QV_HAS_M_GRID
    case 15: return std::make_shared<clsCtrlGrid>();
#endif
#ifdef QV_HAS_M_CHART
    case 16: return std::make_shared<clsCtrlChart>();
#endif
    default: return nullptr;
    }
}

ObjectRef CreateModelByClassName(const QString& className) {
#ifdef QV_HAS_M_PAGES
    if (className == QLatin1String("clsPages")) return std::make_shared<clsPages>();
#endif
#ifdef QV_HAS_M_PAGE
    if (className == QLatin1String("clsPage")) return std::make_shared<clsPage>();
#endif
    const qint32 kind = KindOfModelClassName(className);
    if (kind < 0) return nullptr;
    return CreateModelOfKind(kind);
}

qint32 KindOfModel(const clsObject* model) {
    if (!dynamic_cast<const clsCtrlBase*>(model)) return -1;
    return static_cast<const clsCtrlBase*>(model)->CtrlKind();
}

} // namespace qv
