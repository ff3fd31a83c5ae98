/*
 * Keeps one page's control models and links them to their live controls on the page canvas. A
 * static table of KindSlot rows ties each kind number to its collection, key counter, reflection
 * names and key prefix, so construction, reflection, lookup and locking all walk the same table.
 * AddControl loads a live control, applies the model to it and keys the model into its kind's
 * collection; GetCurrentCtrlCls and RemoveControl go the other way, from a live control to its
 * kind and then its model. Setting Name, BackColor or Locked also updates the tab strip, the
 * canvas or the models.
 */
#include "model/clsPage.h"
#include "model/IPageCanvas.h"
#include "model/modCtrlKinds.h"
#include "platform/clsError.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include <QTabBar>
#include <QTabWidget>

namespace qv {

namespace {

// One row per kind: member pointers to the page's collection and key counter for that kind, the
// names both carry in the reflection table, and the prefix of generated keys.
struct KindSlot {
    CollectionRef clsPage::*collection;
    qint32 clsPage::*counter;
    const char* collectionName;
    const char* counterName;
    const char* prefix;
};

// Kind order 0-16. The prefixes are the toolbox captions of the kinds, which are
// the same in every language, so keys never depend on the user's language.
const KindSlot kSlots[KIND_COUNT] = {
    {&clsPage::m_colLabelCtrls, &clsPage::m_lLabelIndex, "m_colLabelCtrls", "m_lLabelIndex", "Label_"},
    {&clsPage::m_colTextCtrls, &clsPage::m_lTextIndex, "m_colTextCtrls", "m_lTextIndex", "Text_"},
    {&clsPage::m_colButtonCtrls, &clsPage::m_lButtonIndex, "m_colButtonCtrls", "m_lButtonIndex", "Button_"},
    {&clsPage::m_colCheckCtrls, &clsPage::m_lCheckIndex, "m_colCheckCtrls", "m_lCheckIndex", "Check_"},
    {&clsPage::m_colHscrollCtrls, &clsPage::m_lHScrollIndex, "m_colHscrollCtrls", "m_lHScrollIndex", "HScroll_"},
    {&clsPage::m_colVscrollCtrls, &clsPage::m_lVScrollIndex, "m_colVscrollCtrls", "m_lVScrollIndex", "VScroll_"},
    {&clsPage::m_colShapeCtrls, &clsPage::m_lShapeIndex, "m_colShapeCtrls", "m_lShapeIndex", "Shape_"},
    {&clsPage::m_colLineCtrls, &clsPage::m_lLineIndex, "m_colLineCtrls", "m_lLineIndex", "Line_"},
    {&clsPage::m_colImageCtrls, &clsPage::m_lImageIndex, "m_colImageCtrls", "m_lImageIndex", "Image_"},
    {&clsPage::m_colProgressCtrls, &clsPage::m_lProgressIndex, "m_colProgressCtrls", "m_lProgressIndex", "Progress_"},
    {&clsPage::m_colSliderCtrls, &clsPage::m_lSliderIndex, "m_colSliderCtrls", "m_lSliderIndex", "Slider_"},
    {&clsPage::m_colComboCtrls, &clsPage::m_lComboIndex, "m_colComboCtrls", "m_lComboIndex", "Combo_"},
    {&clsPage::m_colToggleCtrls, &clsPage::m_lToggleIndex, "m_colToggleCtrls", "m_lToggleIndex", "Toggle_"},
    {&clsPage::m_colOptionCtrls, &clsPage::m_lOptionIndex, "m_colOptionCtrls", "m_lOptionIndex", "Option_"},
    {&clsPage::m_colListCtrls, &clsPage::m_lListIndex, "m_colListCtrls", "m_lListIndex", "List_"},
    {&clsPage::m_colGridCtrls, &clsPage::m_lGridIndex, "m_colGridCtrls", "m_lGridIndex", "Grid_"},
    {&clsPage::m_colChartCtrls, &clsPage::m_lChartIndex, "m_colChartCtrls", "m_lChartIndex", "Chart_"},
};

// A variant holding no object, or an object that is not a widget, yields null.
QWidget* WidgetArg(const QVariant& v) { return qobject_cast<QWidget*>(v.value<QObject*>()); }

QVariant RefVariant(const ObjectRef& o) { return QVariant::fromValue(o); }

} // namespace

// Every kind starts with an empty collection, so no collection is null after construction.
clsPage::clsPage() {
    for (const KindSlot& s : kSlots) this->*(s.collection) = std::make_shared<clsCollection>();
}

const clsTypeInfo& clsPage::TypeInfo() const {
    // Built once; the fields are registered in file order, with the kind collections between
    // m_objuctlPage and m_lPictureIndex and the key counters after it.
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsPage> b(QStringLiteral("clsPage"));
        b.Field("m_objCtrl", &clsPage::m_objCtrl);
        b.Field("m_objuctlPage", &clsPage::m_objuctlPage);
        for (const KindSlot& s : kSlots) {
            const auto pm = s.collection;
            b.Getter(s.collectionName, VarType::Object, 0,
                     [pm](clsPage& p, QVariantList&) { return RefVariant(p.*pm); });
            // A page never goes without its collections: a null assignment leaves
            // an empty collection in place.
            b.Putter(s.collectionName, VarType::Object, 0, [pm](clsPage& p, QVariantList& a) {
                CollectionRef c = detail::FromVariant<CollectionRef>(a.last());
                p.*pm = c ? c : std::make_shared<clsCollection>();
            });
        }
        b.Field("m_lPictureIndex", &clsPage::m_lPictureIndex);
        for (const KindSlot& s : kSlots) b.Field(s.counterName, s.counter);
        b.Field("m_strPageKey", &clsPage::m_strPageKey);
        b.Field("m_uctlPageIndex", &clsPage::m_uctlPageIndex);
        // Each method wrapper throws clsError InvalidCall when given fewer arguments than it
        // reads.
        b.Method("AddControl", VarType::Void, 3, [](clsPage& p, QVariantList& a) {
            if (a.size() < 3) throw clsError::InvalidCall();
            p.AddControl(VariantToObject(a[0]), CLng(a[1]), WidgetArg(a[2]));
            return QVariant();
        });
        b.Method("RemoveControl", VarType::Boolean, 1, [](clsPage& p, QVariantList& a) {
            if (a.isEmpty()) throw clsError::InvalidCall();
            return QVariant(p.RemoveControl(WidgetArg(a[0])));
        });
        b.Method("GetCurrentCtrlCls", VarType::Object, 1, [](clsPage& p, QVariantList& a) {
            if (a.isEmpty()) throw clsError::InvalidCall();
            return RefVariant(p.GetCurrentCtrlCls(WidgetArg(a[0])));
        });
        b.Method("GetControlCollection", VarType::Object, 1, [](clsPage& p, QVariantList& a) {
            if (a.isEmpty()) throw clsError::InvalidCall();
            return RefVariant(p.GetControlCollection(WidgetArg(a[0])));
        });
        b.Method("GetControlCollectionByType", VarType::Object, 1, [](clsPage& p, QVariantList& a) {
            if (a.isEmpty()) throw clsError::InvalidCall();
            return RefVariant(p.GetControlCollectionByType(CLng(a[0])));
        });
        b.Method("CheckPropertyValue", VarType::Boolean, 2, [](clsPage& p, QVariantList& a) {
            if (a.size() < 2) throw clsError::InvalidCall();
            return QVariant(p.CheckPropertyValue(CStr(a[0]), a[1]));
        });
        b.Method("SplitPropertyPart", VarType::String, 1, [](clsPage& p, QVariantList& a) {
            if (a.isEmpty()) throw clsError::InvalidCall();
            return QVariant(p.SplitPropertyPart(CStr(a[0])));
        });
        b.Property("Name", &clsPage::Name, &clsPage::SetName);
        b.Property("BackColor", &clsPage::BackColor, &clsPage::SetBackColor);
        b.Property("Locked", &clsPage::Locked, &clsPage::SetLocked);
        return b.Build();
    }();
    return info;
}

// Example: kind 0 gives "Label_", a negative kind an empty string.
QString clsPage::KeyPrefixOfKind(qint32 kind) {
    return kind >= 0 && kind < KIND_COUNT ? QString::fromLatin1(kSlots[kind].prefix) : QString();
}

// The pointer is into this page's own fields, so it stays valid only as long as the page does.
qint32* clsPage::KeyCounterOfKind(qint32 kind) {
    return kind >= 0 && kind < KIND_COUNT ? &(this->*(kSlots[kind].counter)) : nullptr;
}

CollectionRef clsPage::GetControlCollectionByType(qint32 lType) const {
    return lType >= 0 && lType < KIND_COUNT ? this->*(kSlots[lType].collection) : nullptr;
}

// Returns the kind the live control reports, except that kinds 3 and 12 are decided by its Style
// property: 0 gives 3, 1 gives 12 and any other style -1. A widget that is no live control, or a
// kind outside the table, gives -1.
qint32 clsPage::KindOfLiveControl(QWidget* Ctrl) {
    const ILiveControl* lc = AsLiveControl(Ctrl);
    if (!lc) return -1;
    const qint32 kind = lc->Kind();
    if (kind == 3 || kind == 12) {
        // Check boxes are told apart by their style: the graphical one is a toggle.
        try {
            switch (CLng(lc->GetProp(QStringLiteral("Style")))) {
            case 0: return 3;
            case 1: return 12;
            default: return -1;
            }
        } catch (const clsError&) {
            // A control whose Style cannot be read keeps the kind it reports itself.
            return kind;
        }
    }
    return kind >= 0 && kind < KIND_COUNT ? kind : -1;
}

CollectionRef clsPage::GetControlCollection(QWidget* Ctrl) const {
    return GetControlCollectionByType(KindOfLiveControl(Ctrl));
}

// Looks the model up in a per-kind cache keyed by live index and falls back to walking the kind's
// collection, which also rebuilds the cache.
CtrlRef clsPage::GetCurrentCtrlCls(QWidget* Ctrl) const {
    const qint32 kind = KindOfLiveControl(Ctrl);
    const CollectionRef col = GetControlCollectionByType(kind);
    const ILiveControl* target = AsLiveControl(Ctrl);
    if (!col || !target) return nullptr;
    const int index = target->Index();
    if (index < 1) return nullptr; // a template, never a model's control
    LiveIndexCache& cache = m_aLiveIndex[static_cast<size_t>(kind)];
    // The cache is used only for the same collection object at the same revision, and a hit is
    // still checked against the model's current live index; an expired weak reference or a changed
    // index falls through to the walk.
    if (cache.pCol == col.get() && cache.lRevision == col->PropertyRevision()) {
        if (CtrlRef m = cache.hashModels.value(index).lock()) {
            const ILiveControl* lc = m->Live();
            if (lc && lc->Index() == index) return m;
        }
    }
    // Not known (or no longer so): the first model in collection order with a live
    // control of that index, and the map made anew on the way.
    cache.pCol = col.get();
    cache.lRevision = col->PropertyRevision();
    cache.hashModels.clear();
    CtrlRef found;
    for (int i = 1; i <= col->Count(); ++i) {
        CtrlRef m = col->ObjectAt<clsCtrlBase>(i);
        if (!m) continue;
        const ILiveControl* lc = m->Live();
        if (!lc) continue;
        // Only the first model per index enters the map, matching the first-match rule of the
        // walk; example: if models A and B both sit at index 2, the map keeps A.
        if (!cache.hashModels.contains(lc->Index())) cache.hashModels.insert(lc->Index(), m);
        if (!found && lc->Index() == index) found = m;
    }
    return found;
}

void clsPage::AddControl(const ObjectRef& cCtrl, qint32 enumCtrlIndex, QWidget* uctlPage) {
    // Kinds outside the table return before anything is loaded or keyed.
    if (enumCtrlIndex < 0 || enumCtrlIndex >= KIND_COUNT) return;
    auto model = std::dynamic_pointer_cast<clsCtrlBase>(cCtrl);

    // 1. The live control.
    try {
        // Any std::exception thrown in this step is logged with the kind and not rethrown, so a
        // model whose live control failed is still keyed below.
        IPageCanvas* canvas = IPageCanvas::FromWidget(uctlPage);
        if (!canvas) throw clsError::NoObject();
        // The canvas chooses a free index for the kind, and the control is loaded under it.
        const qint32 index = canvas->GetCtrlEmptyNo(enumCtrlIndex);
        QWidget* w = canvas->LoadControl(enumCtrlIndex, index);
        ILiveControl* lc = AsLiveControl(w);
        if (!lc || !model) {
            // A control no model will hold would be left on the canvas for good.
            if (w) canvas->UnloadLiveControl(w);
            throw clsError::NoObject();
        }
        // The handle before properties are applied, so the kind-1 resubclassing below can be told
        // both the old and the new window.
        const qint32 preHwnd = lc->Hwnd();
        model->SetPropertiesToCtrl(w);
        model->m_objCtrl = w;
        // Applying properties may have given the control a new window.
        const qint32 hwnd = lc->Hwnd();
        // Kind 1, the Text_ kind, is resubclassed from its old handle to its new one and added to
        // the canvas's handle list; kind 9 is only resubclassed on its current handle.
        if (enumCtrlIndex == 1) {
            canvas->ReentrySubClassControl(hwnd, preHwnd);
            canvas->SetSubClassHwndList(hwnd);
        } else if (enumCtrlIndex == 9) {
            canvas->ReentrySubClassControl(hwnd);
        }
    } catch (const std::exception&) {
        DebugPrint(QStringLiteral("Err NewControl : ") + QString::number(enumCtrlIndex));
    }
    // Checked after the logging catch, so an object that is no control model ends in TypeMismatch
    // instead of being swallowed.
    if (!model) throw clsError::TypeMismatch();

    // 2. The key. A model read from a file already sits in its collection.
    QString key = model->m_strKey;
    // A model that already has a key is neither given a new one nor added again.
    if (key.isEmpty()) {
        const CollectionRef col = GetControlCollectionByType(enumCtrlIndex);
        qint32& counter = *KeyCounterOfKind(enumCtrlIndex);
        // Counters only grow; a key a hand-edited file already uses is passed over.
        do {
            // Example for kind 0: counter 2 with Label_3 already present skips Label_3, gives the
            // model Label_4 and leaves the counter at 4.
            ++counter;
            key = KeyPrefixOfKind(enumCtrlIndex) + QString::number(counter);
        } while (col->IndexOfKey(key) != 0);
        // The collection holds a shared reference to the model, which is how the page owns it.
        col->Add(QVariant::fromValue(ObjectRef(model)), key);
    }
    // 3.
    model->m_strKey = key;
}

// True when no collection or no model matches the control; false when the model refuses to unload
// or a std::exception is thrown.
bool clsPage::RemoveControl(QWidget* ctlCurrent) {
    try {
        const CollectionRef col = GetControlCollection(ctlCurrent);
        if (!col) return true;
        const CtrlRef model = GetCurrentCtrlCls(ctlCurrent);
        if (!model) return true;
        // The live control is unloaded before the model leaves its collection, so a refused unload
        // keeps both in place.
        if (!model->UnloadControl()) return false;
        for (int i = 1; i <= col->Count(); ++i) {
            CtrlRef m = col->ObjectAt<clsCtrlBase>(i);
            // The model is found again by key rather than by identity, and only the first match is
            // removed.
            if (m && m->m_strKey == model->m_strKey) {
                col->Remove(i);
                break;
            }
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool clsPage::CheckPropertyValue(const QString& strPropName, const QVariant& vValue) {
    // Only the exact name BackColor is checked; every other name and spelling passes.
    if (strPropName != QLatin1String("BackColor")) return true;
    QString text;
    // A value that cannot be turned into text, or that gives empty text, goes to RefuseValue with
    // message 539, and its result is returned.
    if (!TryVariantToText(vValue, text) || text.isEmpty()) return clsCtrlBase::RefuseValue(539);
    return true;
}

void clsPage::SetName(const QString& v) {
    m_strName = v;
    // The tab strip is renamed only while one is attached and has a selected tab; an index of -1
    // means none is selected.
    QWidget* strip = m_objCtrl.data();
    if (auto* bar = qobject_cast<QTabBar*>(strip)) {
        if (bar->currentIndex() >= 0) bar->setTabText(bar->currentIndex(), v);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(strip)) {
        if (tabs->currentIndex() >= 0) tabs->setTabText(tabs->currentIndex(), v);
    }
}

void clsPage::SetBackColor(const QString& v) {
    // The whole text is stored before any check, so a value rejected below still stays stored.
    m_strBackColor = v;
    IPageCanvas* canvas = IPageCanvas::FromWidget(m_objuctlPage.data());
    // Without a canvas, or with an empty value part, only the stored text changes.
    if (!canvas) return;
    const QString part = qv::SplitPropertyPart(v);
    if (part.isEmpty()) return;
    qint32 color = 0;
    if (!TryReadColor(part, color)) throw clsError::TypeMismatch();
    canvas->SetPropertyValue(QStringLiteral("BackColor"), color);
}

void clsPage::SetLocked(bool v) {
    m_bLocked = v;
    // Every model of every kind gets m_bEnableCtrl equal to the lock flag; null collections and
    // entries that are not control models are skipped.
    for (const KindSlot& s : kSlots) {
        const CollectionRef& col = this->*(s.collection);
        if (!col) continue;
        for (int i = 1; i <= col->Count(); ++i)
            if (CtrlRef m = col->ObjectAt<clsCtrlBase>(i)) m->m_bEnableCtrl = v;
    }
}

} // namespace qv
