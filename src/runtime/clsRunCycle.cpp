#include "runtime/clsRunCycle.h"
#include "runtime/IRunCanvas.h"
#include "model/clsCtrlText.h"
#include "model/modNotation.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modReflection.h"
#include "platform/modErrorReport.h"
#include <algorithm>
#include <utility>

namespace qv {

namespace {

// What GetVarsProperty is handed: a kind that does not handle the name leaves it
// as it is, and then there is nothing to write.
struct NotGiven {};

// A store that cannot be reached (or no store at all); bBusy when its medium was
// only held by someone else (clsStoreBusy).
class clsStoreFailure : public clsError {
public:
    clsStoreFailure(const clsError& e, bool busy) : clsError(e), bBusy(busy) {}
    explicit clsStoreFailure(const clsError& e) : clsError(e), bBusy(dynamic_cast<const clsStoreBusy*>(&e)) {}
    bool bBusy;
};

// A False answer of a model's operation, reported with the error number 0.
struct FalseResult {};

const QString& AreaStartName() {
    static const QString s = QStringLiteral("AreaBoxStart");
    return s;
}
const QString& AreaEndName() {
    static const QString s = QStringLiteral("AreaBoxEnd");
    return s;
}

bool IsExcluded(const QString& name) {
    return name.startsWith(QLatin1String("ICtrl_")) || name.startsWith(QLatin1String("m_"));
}

// Empty, numbers, Booleans, dates and texts; not arrays (bytes included), objects,
// Null or any other record.
bool IsScalar(const QVariant& v) {
    switch (VarTypeOf(v)) {
    case VarType::Empty:
    case VarType::Integer:
    case VarType::Long:
    case VarType::Single:
    case VarType::Double:
    case VarType::Currency:
    case VarType::Date:
    case VarType::String:
    case VarType::Boolean:
    case VarType::Byte:
        return true;
    default:
        return false;
    }
}

// Reads a no-argument getter; False when it fails or yields an object.
bool ReadGetter(const clsMemberInfo& mi, clsObject& obj, QVariant& out) {
    try {
        QVariantList args;
        out = mi.fnInvoke(obj, args);
    } catch (const std::exception&) {
        return false;
    }
    return !IsObjectVariant(out);
}

QVariantList ArrayElements(const QVariant& v) {
    if (v.typeId() == QMetaType::QStringList) {
        QVariantList out;
        for (const QString& s : v.toStringList()) out << s;
        return out;
    }
    if (v.typeId() == QMetaType::QVariantList) return v.toList();
    throw clsError::TypeMismatch(); // an element of something that is no array
}

} // namespace

} // namespace qv

Q_DECLARE_METATYPE(qv::NotGiven)

namespace qv {

struct clsRunCycle::BoundProp {
    QString strName;
    qint32 lDirection = VARS_DIR_NONE;
    qint32 lNumber = 0;
    qint32 lArea = 0; // 1 AreaBoxStart, 2 AreaBoxEnd
    // Found once by name: the kind's push number (-1: the push by name), and the
    // place of the name's time stamps in the model's table, as of its revision.
    qint32 lPushId = -1;
    qint32 lStampSlot = -1;
    quint64 llStampRevision = ~quint64(0);
    // The stamps as last compared with the model's entry, and whether they differed
    // from it afterwards (only when the model keeps no entry under this name). While
    // the stamps stay the same, the comparison gives the same answer.
    bool bSeen = false;
    bool bDiffersAtSeen = false;
    VarStamp lastRaw;
};

struct clsRunCycle::ModelCache {
    // Held while cached, so that no other model can turn up at its address; the
    // caches are dropped when the run stops or starts.
    ObjectRef objModel;
    const clsObject* pObject = nullptr;
    clsCtrlBase* pModel = nullptr;
    quint32 lRevision = 0;
    bool bBuilt = false;
    // The last report shown for this model, until the model runs clean again.
    bool bReported = false;
    QString strReported;
    std::vector<BoundProp> vProps; // in member order; bindings without direction left out
};

struct clsRunCycle::PageCache {
    std::weak_ptr<clsPage> wpPage;
    // The page's collections in kind order, held so that a replaced one cannot
    // come back at the same address, and their revisions when vModels was made.
    std::array<CollectionRef, KIND_COUNT> aCols;
    std::array<quint32, KIND_COUNT> aRevs{};
    bool bValid = false;
    std::vector<ModelCache*> vModels; // in visiting order
    // As of the start of the last complete pass: the process-wide counts of
    // property writes and of ModifyData marks, and whether the pass left every
    // ModifyData of the page False. While the counts stay, no model's properties
    // changed and no flag was raised, so the models themselves need not be read.
    quint64 llWritesSeen = 0;
    quint64 llMarksSeen = 0;
    bool bAllClear = false;
};

const std::array<qint32, KIND_COUNT>& clsRunCycle::KindOrder() {
    static const std::array<qint32, KIND_COUNT> order{0, 1, 8, 2, 3, 7, 6, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16};
    return order;
}

clsRunCycle::clsRunCycle(IRunHost* pHost, VarVariableRef objVars) : m_pHost(pHost) {
    SetVars(std::move(objVars));
}

clsRunCycle::~clsRunCycle() { StopWatching(); }

void clsRunCycle::StopWatching() {
    if (m_pStore) m_pStore->WatchValues({});
    m_pWatchedPage = nullptr;
    m_bWatchDirty = true;
}

void clsRunCycle::SetVars(VarVariableRef objVars) {
    StopWatching();
    m_objVars = std::move(objVars);
    m_pStore = m_objVars ? m_objVars->Store().get() : nullptr;
    InvalidateAll();
}

void clsRunCycle::InvalidateModel(const clsObject* model) {
    auto it = m_hashModels.find(model);
    if (it != m_hashModels.end()) it->second->bBuilt = false;
}

void clsRunCycle::InvalidateAll() {
    // The page caches go: a new one may take an old one's address.
    m_pWatchedPage = nullptr;
    m_bWatchDirty = true;
    m_pPassPage = nullptr;
    m_hashPrefetch.clear();
    m_hashPages.clear();
    m_hashModels.clear();
}

clsRunCycle::ModelCache* clsRunCycle::CacheOf(const ObjectRef& model) {
    auto* ctrl = dynamic_cast<clsCtrlBase*>(model.get());
    if (!ctrl) return nullptr;
    std::unique_ptr<ModelCache>& slot = m_hashModels[model.get()];
    if (!slot) slot = std::make_unique<ModelCache>();
    if (!slot->objModel) {
        slot->objModel = model;
        slot->pObject = model.get();
        slot->pModel = ctrl;
    }
    return slot.get();
}

// ------------------------------------------------------------------ store access

bool clsRunCycle::RefreshStore() {
    try {
        if (!m_objVars) throw clsError::NoObject();
        try {
            m_objVars->Refresh();
        } catch (const clsStoreReopened& e) {
            // The store works, on another file: this tick (a start pass above all)
            // goes on with it, and the user hears of the change once, after the pass.
            m_strStoreNotice = e.Description();
            m_objVars->Refresh();
        }
        return true;
    } catch (const clsError& e) {
        m_strStoreNotice.clear(); // the failure is what is told
        if (e.Number() == 57) MarkStoreDown(e);
        Report(nullptr, e.Number(), e.Description(), true, dynamic_cast<const clsStoreBusy*>(&e));
        return false;
    } catch (const std::exception& e) {
        Report(nullptr, 0, QString::fromUtf8(e.what()), true);
        return false;
    }
}

template <class F> auto clsRunCycle::StoreCall(F&& fn) {
    if (!m_objVars) throw clsStoreFailure(clsError::NoObject());
    // One wait for a store that cannot be had is enough per tick: the rest of the
    // tick fails at once and the next tick tries again.
    if (m_lStoreDownTick == m_lTickSerial) throw clsStoreFailure(m_cStoreDown, m_bStoreDownBusy);
    try {
        return fn(*m_objVars);
    } catch (const clsError& e) {
        if (e.Number() != 57) throw;
        MarkStoreDown(e);
        throw clsStoreFailure(e);
    }
}

void clsRunCycle::MarkStoreDown(const clsError& e) {
    m_lStoreDownTick = m_lTickSerial;
    m_cStoreDown = e;
    m_bStoreDownBusy = dynamic_cast<const clsStoreBusy*>(&e) != nullptr;
}

bool clsRunCycle::BusyWithinPatience() {
    if (!m_cBusySince.isValid()) m_cBusySince.start();
    return m_cBusySince.elapsed() < kInteractiveStoreWaitMs;
}

QVariant clsRunCycle::VarsRead(qint32 lNumber) {
    if (m_pPassPage && m_pStore)
        if (const QVariant* taken = m_pStore->TakenValue(lNumber)) return *taken;
    if (m_pPassPage && !m_bPrefetched) {
        // The first value this pass has to ask the store for: the others that moved
        // are read with it. (While the store takes the page's values with the
        // stamps, none has to be asked for, and the page is not walked for them.)
        m_bPrefetched = true;
        PrefetchValues(*m_pPassPage, m_lPassPos);
    }
    if (const auto it = m_hashPrefetch.constFind(lNumber); it != m_hashPrefetch.cend()) return *it;
    return StoreCall([&](clsVarVariable& v) {
        v.SetIndex(lNumber);
        return v.Value();
    });
}

void clsRunCycle::VarsWrite(qint32 lNumber, const QVariant& value) {
    m_hashPrefetch.remove(lNumber);
    StoreCall([&](clsVarVariable& v) {
        v.SetIndex(lNumber);
        v.SetValue(value);
        return 0;
    });
}

VarStamp clsRunCycle::VarsStamp(qint32 lNumber) {
    // The tick's snapshot (Refresh at the start of the tick): the same as selecting
    // the element and reading its two stamps, without touching the medium.
    if (!m_pStore) throw clsStoreFailure(clsError::NoObject());
    try {
        return m_pStore->CachedStamp(lNumber);
    } catch (const clsError& e) {
        if (e.Number() == 57) throw clsStoreFailure(e);
        throw;
    }
}

// ------------------------------------------------------------------ reports

bool clsRunCycle::Report(ModelCache* mc, qint32 lNumber, const QString& strDescription, bool bStoreFailure,
                         bool bBusy) {
    const QString text = ErrorReportText(lNumber, strDescription);
    if (bStoreFailure) {
        ++m_lStoreFailures;
        if (bBusy && !m_bStoreFailing && BusyWithinPatience()) {
            // Held by someone else for a moment: what failed is tried again next
            // tick (outputs stay marked, starts queued), and told only when the
            // store stays busy.
            if (m_lStoreToldTick != m_lTickSerial) DebugPrint(text);
            m_lStoreToldTick = m_lTickSerial;
            return false;
        }
        if (m_bStoreFailing) {
            // Every model of a start pass meets the same outage: once a tick is enough.
            if (m_lStoreToldTick != m_lTickSerial) DebugPrint(text);
            m_lStoreToldTick = m_lTickSerial;
            return false;
        }
        m_bStoreFailing = true;
        m_lStoreToldTick = m_lTickSerial;
        // Headless and automated panels show no box: the outage is told on standard
        // error too, once until the store works again.
        WarnUser(strDescription);
    } else if (mc) {
        if (mc->bReported && mc->strReported == text) {
            DebugPrint(text);
            return false;
        }
        mc->bReported = true;
        mc->strReported = text;
    }
    LErrorReport(lNumber, strDescription);
    return false;
}

bool clsRunCycle::ReportCurrent(ModelCache* mc) {
    try {
        throw;
    } catch (const clsStoreFailure& e) {
        return Report(mc, e.Number(), e.Description(), true, e.bBusy);
    } catch (const clsError& e) {
        return Report(mc, e.Number(), e.Description(), false);
    } catch (const FalseResult&) {
        return Report(mc, 0, QString(), false);
    } catch (const std::exception& e) {
        return Report(mc, 0, QString::fromUtf8(e.what()), false);
    }
}

// ------------------------------------------------------------------ tick

void clsRunCycle::Tick(bool bRunStart) {
    const quint64 serial = ++m_lTickSerial;
    // A pass this tick interrupts (it showed a report) ends; what it read ahead goes.
    m_pPassPage = nullptr;
    m_hashPrefetch.clear();
    const quint64 failuresBefore = m_lStoreFailures;
    const bool refreshed = RefreshStore();
    if (serial != m_lTickSerial) return;
    if (!RunPass(bRunStart, refreshed, serial)) return;

    if (refreshed && m_lStoreFailures == failuresBefore) m_cBusySince.invalidate();
    if (refreshed && m_lStoreFailures == failuresBefore && m_bStoreFailing) {
        m_bStoreFailing = false;
        DebugPrint(QStringLiteral("Variable store works again"));
        if (m_pStore) WarnUser(QStringLiteral("Variable store %1 works again").arg(m_pStore->DisplayUrl()));
    }
    if (!m_strStoreNotice.isEmpty()) {
        // Headless and automated panels show no box: standard error says it too.
        const QString notice = std::exchange(m_strStoreNotice, QString());
        WarnUser(notice);
        Report(nullptr, 57, notice, false);
    }
}

bool clsRunCycle::RunPass(bool bRunStart, bool bRefreshed, quint64 serial) {
    if (bRunStart) {
        // A new run: every model registers its names again, so nothing cached of
        // the last run holds; earlier reports may be shown again.
        InvalidateAll();
        m_vPendingStart.clear();
        if (!m_pHost) return false;
        const qint32 tabs = m_pHost->TabCount();
        for (qint32 pos = 1; pos <= tabs; ++pos) {
            const PageRef page = m_pHost->PageOfTab(pos);
            if (!page) continue;
            for (qint32 kind : KindOrder()) {
                StartVarsCollection(page->GetControlCollectionByType(kind));
                if (serial != m_lTickSerial) return false;
            }
        }
    } else {
        // Without a fresh snapshot every stamp would be stale: wait for the store.
        if (!bRefreshed) return false;
        RunPendingStarts(serial);
        if (serial != m_lTickSerial) return false;
        if (!m_pHost) return false;
        const PageRef page = m_pHost->ShownPage();
        if (page) RefreshVarsPage(page, serial);
        if (serial != m_lTickSerial) return false;
    }
    return true;
}

void clsRunCycle::RunPendingStarts(quint64 serial) {
    if (m_vPendingStart.empty()) return;
    std::vector<std::weak_ptr<clsObject>> pending;
    pending.swap(m_vPendingStart);
    for (const std::weak_ptr<clsObject>& wp : pending) {
        const ObjectRef obj = wp.lock();
        if (!obj) continue;
        StartVarsControl(std::dynamic_pointer_cast<clsCtrlBase>(obj));
        if (serial != m_lTickSerial) return;
    }
}

// ------------------------------------------------------------------ start pass

void clsRunCycle::StartVarsCollection(const CollectionRef& col) {
    if (!col) return;
    const quint64 serial = m_lTickSerial;
    for (int i = 1; i <= col->Count(); ++i) {
        StartVarsControl(col->ObjectAt<clsCtrlBase>(i));
        if (serial != m_lTickSerial) return;
    }
}

bool clsRunCycle::StartVarsControl(const CtrlRef& model) {
    if (!model) return true;
    ModelCache* mc = CacheOf(model);
    // Registration below resets the model's stamps: what was cached no longer holds.
    mc->bBuilt = false;
    clsCtrlBase& m = *model;
    try {
        for (const clsMemberInfo& mi : m.TypeInfo().Members()) {
            if (mi.eKind != MemberKind::PropertyGet || mi.lArgCount != 0) continue;
            QVariant value;
            if (!ReadGetter(mi, m, value) || !IsScalar(value)) continue;
            const QString& name = mi.strName;
            const bool excluded = IsExcluded(name);
            if (!excluded) m.SetPropNameToTimeStampData(name);
            QString part;
            qint32 direction = VARS_DIR_NONE;
            qint32 number = 0;
            if (ParseVarsProperty(CStr(value), part, direction, number)) {
                QVariant shown;
                if (!part.isEmpty()) {
                    shown = SplitVarsList(name, part);
                    VarsWrite(number, shown);
                } else {
                    shown = VarsRead(number);
                }
                if (!m.SetVarsProperty(name, shown, false)) throw FalseResult{};
            } else if (!excluded) {
                if (!m.SetVarsProperty(name, value, false)) throw FalseResult{};
            }
        }
    } catch (const clsStoreFailure& e) {
        // Its initial values have not all reached the store: the start of this
        // model is made again once the store works.
        const bool queued = std::any_of(m_vPendingStart.begin(), m_vPendingStart.end(), [&](const auto& wp) {
            return !wp.owner_before(model) && !model.owner_before(wp);
        });
        if (!queued) m_vPendingStart.push_back(model);
        return Report(mc, e.Number(), e.Description(), true, e.bBusy);
    } catch (...) {
        return ReportCurrent(mc);
    }
    mc->bReported = false;
    return true;
}

// ------------------------------------------------------------------ periodic pass

void clsRunCycle::BuildCache(ModelCache& mc) {
    mc.vProps.clear();
    clsCtrlBase& m = *mc.pModel;
    for (const clsMemberInfo& mi : m.TypeInfo().Members()) {
        if (mi.eKind != MemberKind::PropertyGet || mi.lArgCount != 0) continue;
        QVariant value;
        if (!ReadGetter(mi, m, value) || !IsScalar(value)) continue;
        BoundProp bp;
        QString part;
        if (!ParseVarsProperty(CStr(value), part, bp.lDirection, bp.lNumber)) continue;
        if (bp.lDirection == VARS_DIR_NONE) continue; // never refreshed, never written
        bp.strName = mi.strName;
        if (bp.strName == AreaStartName()) bp.lArea = 1;
        else if (bp.strName == AreaEndName()) bp.lArea = 2;
        bp.lPushId = m.VarsPropertyId(bp.strName);
        mc.vProps.push_back(std::move(bp));
    }
    mc.lRevision = m.PropertyRevision();
    mc.bBuilt = true;
    m_bWatchDirty = true;
}

void clsRunCycle::RefreshVarsPage(const PageRef& page, quint64 serial) {
    std::unique_ptr<PageCache>& slot = m_hashPages[page.get()];
    if (!slot || slot->wpPage.owner_before(page) || page.owner_before(slot->wpPage)) {
        slot = std::make_unique<PageCache>();
        slot->wpPage = page;
    }
    PageCache& pc = *slot;
    // The models in visiting order stay as they are while no collection of the page
    // was replaced or changed its items.
    bool valid = pc.bValid;
    const std::array<qint32, KIND_COUNT>& order = KindOrder();
    std::array<CollectionRef, KIND_COUNT> cols;
    for (size_t i = 0; i < order.size(); ++i) {
        cols[i] = page->GetControlCollectionByType(order[i]);
        if (cols[i] != pc.aCols[i] || (cols[i] && cols[i]->PropertyRevision() != pc.aRevs[i])) valid = false;
    }
    const quint64 writes = clsObject::PropertyWritesAll();
    const quint64 marks = clsCtrlBase::ModifyMarksAll();
    const bool checkRevisions = !valid || writes != pc.llWritesSeen;
    const bool checkMarks = !valid || !pc.bAllClear || marks != pc.llMarksSeen;
    if (!valid) {
        m_bWatchDirty = true;
        pc.vModels.clear();
        for (size_t i = 0; i < order.size(); ++i) {
            pc.aCols[i] = cols[i];
            pc.aRevs[i] = cols[i] ? cols[i]->PropertyRevision() : 0;
            if (!cols[i]) continue;
            for (int pos = 1; pos <= cols[i]->Count(); ++pos)
                if (ModelCache* mc = CacheOf(cols[i]->ObjectAt<clsObject>(pos))) pc.vModels.push_back(mc);
        }
        pc.bValid = true;
    }
    bool allClear = true;
    m_hashPrefetch.clear();
    m_bPrefetched = false;
    m_pPassPage = &pc;
    for (size_t k = 0; k < pc.vModels.size(); ++k) {
        m_lPassPos = k;
        if (!RefreshModel(*pc.vModels[k], checkRevisions, checkMarks)) allClear = false;
        // A tick that ran while this one showed a report has done the page anew.
        if (serial != m_lTickSerial) return;
    }
    m_pPassPage = nullptr;
    m_hashPrefetch.clear();
    if (m_pStore && (m_bWatchDirty || m_pWatchedPage != &pc)) {
        // From the next tick on, the store hands over these values with the stamps.
        QList<qint32> inputs;
        for (const ModelCache* mc : pc.vModels)
            for (const BoundProp& bp : mc->vProps)
                if (bp.lDirection == VARS_DIR_IN || bp.lDirection == VARS_DIR_INOUT) inputs.append(bp.lNumber);
        m_pStore->WatchValues(inputs);
        m_pWatchedPage = &pc;
        m_bWatchDirty = false;
    }
    pc.llWritesSeen = writes;
    pc.llMarksSeen = marks;
    pc.bAllClear = allClear;
}

void clsRunCycle::PrefetchValues(const PageCache& pc, size_t from) {
    if (!m_pStore || !m_pStore->PrefersBatchReads()) return;
    QList<qint32> wanted;
    for (size_t k = from; k < pc.vModels.size(); ++k) {
        const ModelCache& mc = *pc.vModels[k];
        // A model whose bindings may have changed finds them again on its turn and
        // reads what it needs itself.
        if (!mc.bBuilt || mc.lRevision != mc.pModel->PropertyRevision()) continue;
        for (const BoundProp& bp : mc.vProps) {
            if (bp.lDirection != VARS_DIR_IN && bp.lDirection != VARS_DIR_INOUT) continue;
            try {
                const VarStamp raw = m_pStore->CachedStamp(bp.lNumber);
                if ((!bp.bSeen || raw != bp.lastRaw || bp.bDiffersAtSeen) && !m_pStore->TakenValue(bp.lNumber))
                    wanted.append(bp.lNumber);
            } catch (const std::exception&) {
                // its own read reports it
            }
        }
    }
    if (wanted.size() < 2 || m_lStoreDownTick == m_lTickSerial) return;
    try {
        m_pStore->GetValues(wanted, m_hashPrefetch);
    } catch (const clsError& e) {
        // Each element is read on its own then, and a failure is reported there; a
        // store that cannot be had is not waited for again in this tick.
        m_hashPrefetch.clear();
        if (e.Number() == 57) MarkStoreDown(e);
    } catch (const std::exception&) {
        m_hashPrefetch.clear();
    }
}

void clsRunCycle::RefreshVarsCollection(const CollectionRef& col) {
    if (!col) return;
    const quint64 serial = m_lTickSerial;
    for (int i = 1; i <= col->Count(); ++i) {
        RefreshVarsControl(col->ObjectAt<clsCtrlBase>(i));
        if (serial != m_lTickSerial) return;
    }
}

bool clsRunCycle::RefreshVarsControl(const CtrlRef& model) {
    if (!model) return true;
    ModelCache* mc = CacheOf(model);
    return RefreshModel(*mc, true, true);
}

bool clsRunCycle::RefreshModel(ModelCache& mc, bool bCheckRevision, bool bCheckModify) {
    clsCtrlBase& m = *mc.pModel;
    try {
        if (!mc.bBuilt || (bCheckRevision && mc.lRevision != m.PropertyRevision())) BuildCache(mc);
        for (BoundProp& bp : mc.vProps) {
            if (bp.lDirection == VARS_DIR_IN || bp.lDirection == VARS_DIR_INOUT) {
                const VarStamp raw = VarsStamp(bp.lNumber);
                if (!bp.bSeen || raw != bp.lastRaw || bp.bDiffersAtSeen) {
                    // GetLastTimeStamp / SetLastTimeStamp by the place of the name's
                    // entry: a date of the stamp's days against the entry's, a
                    // count against its count; a name without an entry compares
                    // with nothing (0, 0) and is written nowhere.
                    if (bp.llStampRevision != m.TimeStampRevision()) {
                        bp.lStampSlot = m.TimeStampSlot(bp.strName);
                        bp.llStampRevision = m.TimeStampRevision();
                    }
                    const double date = raw.llTimeMs == 0 ? 0.0 : MsSinceEpochToDays(raw.llTimeMs);
                    double lastDate = 0;
                    qint32 lastCount = 0;
                    const bool hasEntry = bp.lStampSlot >= 0;
                    if (hasEntry) m.TimeStampAt(bp.lStampSlot, lastDate, lastCount);
                    const bool differs = date != lastDate || raw.lCount != lastCount;
                    if (differs) {
                        if (hasEntry) m.SetTimeStampAt(bp.lStampSlot, date, raw.lCount);
                        const QVariant value = VarsRead(bp.lNumber);
                        const bool pushed = bp.lPushId >= 0 ? m.SetVarsPropertyAt(bp.lPushId, value)
                                                            : m.SetVarsProperty(bp.strName, value, false);
                        if (!pushed) throw FalseResult{};
                        if (bp.lArea != 0 && !IsEmptyVariant(value) && m_pHost && m_pHost->ShownPage())
                            ApplyAreaBox(mc, bp.lArea, value);
                    }
                    bp.bSeen = true;
                    bp.lastRaw = raw;
                    // A name the model keeps no stamps for compares with nothing and so
                    // differs again next time.
                    bp.bDiffersAtSeen = differs && !hasEntry;
                }
            }
            if ((bp.lDirection == VARS_DIR_OUT || bp.lDirection == VARS_DIR_INOUT) && bCheckModify &&
                m.ICtrl_ModifyData()) {
                QVariant value = QVariant::fromValue(NotGiven{});
                bool cancel = false;
                if (!m.GetVarsProperty(bp.strName, value, cancel)) throw FalseResult{};
                if (!cancel && value.metaType() != QMetaType::fromType<NotGiven>()) VarsWrite(bp.lNumber, value);
            }
        }
        if (bCheckModify && m.ICtrl_ModifyData()) m.ICtrl_LetModifyData(false);
    } catch (...) {
        return ReportCurrent(&mc);
    }
    if (mc.bReported) mc.bReported = false;
    return true;
}

void clsRunCycle::ApplyAreaBox(ModelCache& mc, qint32 which, const QVariant& value) {
    clsCtrlBase& m = *mc.pModel;
    const QVariantList xy = ArrayElements(value);
    if (xy.size() < 2) throw clsError::SubscriptOutOfRange();
    const QVariantList point{QVariant(CLng(xy[0])), QVariant(CLng(xy[1]))};
    // The points are arrays, never bindings: writing them leaves the cache valid.
    const bool wasCurrent = mc.lRevision == m.PropertyRevision();
    LetPropertyByName(&m, which == 1 ? QStringLiteral("m_varAreaPosSt") : QStringLiteral("m_varAreaPosEd"), point);
    if (wasCurrent) mc.lRevision = m.PropertyRevision();
    QVariant start, end;
    GetPropertyByName(&m, QStringLiteral("m_varAreaPosSt"), start);
    GetPropertyByName(&m, QStringLiteral("m_varAreaPosEd"), end);
    IRunCanvas* canvas = m_pHost->ShownCanvas();
    if (!canvas) throw clsError::NoObject();
    if (IsArrayVariant(start)) {
        const QVariantList s = ArrayElements(start);
        if (s.size() < 2) throw clsError::SubscriptOutOfRange();
        canvas->ShapeInImageStartPos(&m, CLng(s[0]), CLng(s[1]));
    }
    if (IsArrayVariant(end)) {
        const QVariantList e = ArrayElements(end);
        if (e.size() < 2) throw clsError::SubscriptOutOfRange();
        canvas->ShapeInImageEndPos(&m, CLng(e[0]), CLng(e[1]));
    }
}

// ------------------------------------------------------------------ stop pass

void clsRunCycle::StopVarsPage() {
    // Leaving run mode: the next run starts every model afresh anyway.
    m_vPendingStart.clear();
    StopWatching();
    const PageRef page = m_pHost ? m_pHost->ShownPage() : nullptr;
    if (!page) {
        InvalidateAll();
        return;
    }
    const quint64 serial = ++m_lTickSerial;
    for (qint32 kind : KindOrder()) {
        StopVarsCollection(page->GetControlCollectionByType(kind));
        if (serial != m_lTickSerial) return;
    }
    // Design edits come next; what is cached is rebuilt by the next start pass.
    InvalidateAll();
}

void clsRunCycle::StopVarsCollection(const CollectionRef& col) {
    if (!col) return;
    const quint64 serial = m_lTickSerial;
    for (int i = 1; i <= col->Count(); ++i) {
        StopVarsControl(col->ObjectAt<clsCtrlBase>(i));
        if (serial != m_lTickSerial) return;
    }
}

bool clsRunCycle::StopVarsControl(const CtrlRef& model) {
    if (!model) return true;
    clsCtrlBase& m = *model;
    const bool isText = dynamic_cast<clsCtrlText*>(&m) != nullptr;
    try {
        for (const clsMemberInfo& mi : m.TypeInfo().Members()) {
            if (mi.eKind != MemberKind::PropertyGet || mi.lArgCount != 0) continue;
            const QString& name = mi.strName;
            const bool switchName = name == QLatin1String("Enabled") || name == QLatin1String("Visible");
            const bool locked = isText && name == QLatin1String("Locked");
            if (!switchName && !locked) continue;
            QVariant value;
            if (!ReadGetter(mi, m, value) || !IsScalar(value)) continue;
            if (!m.SetVarsProperty(name, switchName, false)) throw FalseResult{};
        }
    } catch (...) {
        return ReportCurrent(CacheOf(model));
    }
    return true;
}

IRunCanvas* IRunHost::ShownCanvas() const {
    const PageRef page = ShownPage();
    return page ? dynamic_cast<IRunCanvas*>(page->m_objuctlPage.data()) : nullptr;
}

} // namespace qv
