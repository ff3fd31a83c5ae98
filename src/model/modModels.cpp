/*
 * Maps kind numbers 0-16 to model class names and back, and creates models by kind or by class
 * name. kClassNames is indexed by kind, so its order must match CtrlKind and the numbers in
 * CreateModelOfKind's switch. CreateModelByClassName handles the two page classes itself and sends
 * every other name through the name lookup into CreateModelOfKind. KindOfModel takes the kind from
 * the model object itself rather than from the name table.
 */
#include "model/modModels.h"
#include "model/clsCtrlBase.h"
#include "model/modCtrlKinds.h"

#include "model/clsCtrlLabel.h"
#include "model/clsCtrlText.h"
#include "model/clsCtrlButton.h"
#include "model/clsCtrlCheck.h"
#include "model/clsCtrlHScroll.h"
#include "model/clsCtrlVScroll.h"
#include "model/clsCtrlShape.h"
#include "model/clsCtrlLine.h"
#include "model/clsCtrlImage.h"
#include "model/clsCtrlProgress.h"
#include "model/clsCtrlSlider.h"
#include "model/clsCtrlCombo.h"
#include "model/clsCtrlToggle.h"
#include "model/clsCtrlOption.h"
#include "model/clsCtrlList.h"
#include "model/clsCtrlGrid.h"
#include "model/clsCtrlChart.h"
#include "model/clsPage.h"
#include "model/clsPages.h"

namespace qv {

namespace {
// Entry k is the class name of kind k, so a new kind needs an entry here and a case in the switch
// below.
const char* const kClassNames[KIND_COUNT] = {
    "clsCtrlLabel", "clsCtrlText", "clsCtrlButton", "clsCtrlCheck", "clsCtrlHScroll", "clsCtrlVScroll",
    "clsCtrlShape", "clsCtrlLine", "clsCtrlImage", "clsCtrlProgress", "clsCtrlSlider", "clsCtrlCombo",
    "clsCtrlToggle", "clsCtrlOption", "clsCtrlList", "clsCtrlGrid", "clsCtrlChart"};
}

QString ModelClassNameOfKind(qint32 kind) {
    // The bounds check guards the array index: -1 or 17 give an empty string.
    return kind >= 0 && kind < KIND_COUNT ? QString::fromLatin1(kClassNames[kind]) : QString();
}

qint32 KindOfModelClassName(const QString& className) {
    // A linear search with a case-sensitive compare: "clsCtrlLine" gives 7, while "clsctrlline"
    // gives -1.
    for (qint32 k = 0; k < KIND_COUNT; ++k)
        if (className == QLatin1String(kClassNames[k])) return k;
    return -1;
}

CtrlRef CreateModelOfKind(qint32 kind) {
    switch (kind) {
    case 0: return std::make_shared<clsCtrlLabel>();
    case 1: return std::make_shared<clsCtrlText>();
    case 2: return std::make_shared<clsCtrlButton>();
    case 3: return std::make_shared<clsCtrlCheck>();
    case 4: return std::make_shared<clsCtrlHScroll>();
    case 5: return std::make_shared<clsCtrlVScroll>();
    case 6: return std::make_shared<clsCtrlShape>();
    case 7: return std::make_shared<clsCtrlLine>();
    case 8: return std::make_shared<clsCtrlImage>();
    case 9: return std::make_shared<clsCtrlProgress>();
    case 10: return std::make_shared<clsCtrlSlider>();
    case 11: return std::make_shared<clsCtrlCombo>();
    case 12: return std::make_shared<clsCtrlToggle>();
    case 13: return std::make_shared<clsCtrlOption>();
    case 14: return std::make_shared<clsCtrlList>();
    case 15: return std::make_shared<clsCtrlGrid>();
    case 16: return std::make_shared<clsCtrlChart>();
    default: return nullptr;
    }
}

ObjectRef CreateModelByClassName(const QString& className) {
    // The page classes are checked first because they have no kind number.
    if (className == QLatin1String("clsPages")) return std::make_shared<clsPages>();
    if (className == QLatin1String("clsPage")) return std::make_shared<clsPage>();
    const qint32 kind = KindOfModelClassName(className);
    if (kind < 0) return nullptr;
    return CreateModelOfKind(kind);
}

qint32 KindOfModel(const clsObject* model) {
    // dynamic_cast of a null pointer yields null, so null also gives -1.
    if (!dynamic_cast<const clsCtrlBase*>(model)) return -1;
    return static_cast<const clsCtrlBase*>(model)->CtrlKind();
}

} // namespace qv
