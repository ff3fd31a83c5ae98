#pragma once
// clsRunCycle: what keeps a running panel live. Control properties whose text
// carries a variable binding show their variable ("+", "*") and write back what the
// user did on the control ("-", "*"). The main window's run driver
// (clsRunDriver) owns one and drives it like this:
//
//     m_cRunCycle.SetHost(&host);              // the window, as IRunHost
//     m_cRunCycle.SetVars(host.Vars());        // "@VARS" of the engine link
//     ... mode switch into run mode:  Tick(true) (the start pass)
//     ... every timer tick:            Tick(false)
//     ... switch into design mode:     timer stopped, then StopVarsPage()
//
// Passes. The start pass (Tick(true)) visits every model of every page: it
// registers the model's property names for time stamps, writes the value part of
// every binding that has one to its variable (whatever the direction) and shows
// it, reads and shows the others, and gives every unbound property its own value.
// The periodic pass (Tick(false)) visits the shown page: a model shows an input
// variable whose stamps differ from those it saw last, and, when the user changed
// it (ModifyData), writes its outputs. The stop pass makes the shown page's
// controls enabled and visible again and unlocks text boxes. Kinds are visited in
// the order of KindOrder(), models in collection order, properties in member order.
//
// Cost. A model's bound properties are found once by reflection and cached, so a
// periodic tick costs per bound property (not per property), and an unchanged
// variable costs one look-up in the store's stamp snapshot (taken once per tick).
// With the binding the cycle keeps the kind's push number for the name
// (clsCtrlBase::VarsPropertyId) and the place of the name's time stamps in the
// model's table (again when the table's revision moves), so a changed variable
// goes to its push without a look-up by name or a Variant pair of stamps.
// While no property was written and no ModifyData raised anywhere (process-wide
// counters) the models themselves are not even read. A model's cache is dropped
// at every start and stop, when one of its properties is written through the
// registry (clsObject::PropertyRevision), and by InvalidateModel; the page's list
// of models when one of its collections changes.
//
// Errors. A failing model ends with a message box "0x<number in hex>:<description>"
// and the pass goes on with the next model. Reports never stack: while a message
// box is open further reports go to the debug channel. The same report for the
// same model is shown once until the model runs clean again, and a store that
// cannot be reached (error 57, or no "@VARS" at all) is reported once until it
// works again (on standard error too, as a headless panel shows no box, with a
// line when it works again; the debug channel hears of it once a tick); in
// between the periodic pass waits (outputs stay marked and are
// written when the store is back) and models whose start pass the store failed
// have it again then. A tick waits for a failing store once: after the first
// failure the rest of the tick does without it, and the next tick tries again, so
// with the link's short wait limit (kRunTickStoreWaitMs) a locked or hung store
// costs a tick at most that limit. A store that is only busy (clsStoreBusy:
// another writer's lock, a server slow to answer) is not reported until it has
// stayed busy for kInteractiveStoreWaitMs over the ticks that tried it; until
// then what failed waits for the next tick as above, quietly (debug channel).
// A store that reopened its file (replaced under the panel) works:
// the pass goes on with the new file, and the change is told once afterwards, in
// a box and on standard error.
//
// Ownership: the host, the pages, models and canvases belong to the main window.
// The cycle owns its caches, which share the models they describe from the start
// of a run to its stop (so a model dropped meanwhile lives on until then).
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "platform/clsError.h"
#include "runtime/IRunHost.h"
#include "runtime/clsVarVariable.h"
#include "model/modCtrlKinds.h"
#include <QElapsedTimer>
#include <QHash>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qv {

class clsRunCycle {
public:
    explicit clsRunCycle(IRunHost* pHost = nullptr, VarVariableRef objVars = {});
    ~clsRunCycle();
    clsRunCycle(const clsRunCycle&) = delete;
    clsRunCycle& operator=(const clsRunCycle&) = delete;

    void SetHost(IRunHost* pHost) { m_pHost = pHost; }
    IRunHost* Host() const { return m_pHost; }
    // The "@VARS" variable of the engine link; null makes every store access fail.
    void SetVars(VarVariableRef objVars);
    const VarVariableRef& Vars() const { return m_objVars; }

    // One tick of the run timer: the start pass over all pages when bRunStart is
    // True, else the periodic pass over the shown page.
    void Tick(bool bRunStart);
    // The stop pass over the shown page (switch into design mode).
    void StopVarsPage();

    // The passes for one kind collection or one model. The per-model operations
    // answer True when they finished and False after an error report.
    void StartVarsCollection(const CollectionRef& col);
    bool StartVarsControl(const CtrlRef& model);
    void RefreshVarsCollection(const CollectionRef& col);
    bool RefreshVarsControl(const CtrlRef& model);
    void StopVarsCollection(const CollectionRef& col);
    bool StopVarsControl(const CtrlRef& model);

    // Forget what is cached of one model's properties / of all models.
    void InvalidateModel(const clsObject* model);
    void InvalidateAll();

    // True from a failing store access until a tick in which the store worked.
    bool StoreFailing() const { return m_bStoreFailing; }

    // Kinds in the order every pass visits them: label, text, image, button, check,
    // line, shape, hscroll, vscroll, progress, slider, combo, toggle, option, list,
    // grid, chart.
    static const std::array<qint32, KIND_COUNT>& KindOrder();

private:
    struct BoundProp;
    struct ModelCache;
    struct PageCache;

    ModelCache* CacheOf(const ObjectRef& model);
    void BuildCache(ModelCache& mc);
    // bCheckRevision / bCheckModify False: known unchanged / known False.
    bool RefreshModel(ModelCache& mc, bool bCheckRevision, bool bCheckModify);
    void RefreshVarsPage(const PageRef& page, quint64 serial);
    // Reads, in one go, the values the rest of the page's pass will ask for: every
    // input element whose stamps moved, of the models from `from` on.
    void PrefetchValues(const PageCache& pc, size_t from);
    void RunPendingStarts(quint64 serial);
    void ApplyAreaBox(ModelCache& mc, qint32 which, const QVariant& value);

    // Store access; errors 57 (and a missing "@VARS") become store failures. After
    // the first one in a tick the store is not asked again in that tick.
    template <class F> auto StoreCall(F&& fn);
    void MarkStoreDown(const clsError& e);
    // Tells the store that this cycle no longer reads the values it watched.
    void StopWatching();
    bool RefreshStore();
    // The start or periodic pass of Tick; False when it ended early (no store
    // snapshot, no host, or a nested tick did the work).
    bool RunPass(bool bRunStart, bool bRefreshed, quint64 serial);
    QVariant VarsRead(qint32 lNumber);
    void VarsWrite(qint32 lNumber, const QVariant& value);
    VarStamp VarsStamp(qint32 lNumber);

    // The error report; returns False for the callers' convenience.
    bool Report(ModelCache* mc, qint32 lNumber, const QString& strDescription, bool bStoreFailure,
                bool bBusy = false);
    // Starts the busy spell at its first failure; True while it is shorter than
    // the time the window waits for a busy store before it tells the user.
    bool BusyWithinPatience();
    bool ReportCurrent(ModelCache* mc); // for the error being handled (call in a catch block)

    IRunHost* m_pHost = nullptr;
    VarVariableRef m_objVars;
    IVarStore* m_pStore = nullptr;

    std::unordered_map<const clsObject*, std::unique_ptr<ModelCache>> m_hashModels;
    std::unordered_map<const clsPage*, std::unique_ptr<PageCache>> m_hashPages;
    std::vector<std::weak_ptr<clsObject>> m_vPendingStart;

    // Values read ahead for the periodic pass under way (element -> value); an
    // element written meanwhile is dropped, so a later read sees the write.
    QHash<qint32, QVariant> m_hashPrefetch;
    const PageCache* m_pPassPage = nullptr; // the page whose pass is under way
    size_t m_lPassPos = 0;                  // and the position of its model in it
    bool m_bPrefetched = false;
    // The page whose input elements the store was last asked to watch; dirty when
    // a model's bindings were found anew since.
    const PageCache* m_pWatchedPage = nullptr;
    bool m_bWatchDirty = true;

    quint64 m_lTickSerial = 0;   // grows at each tick; a nested tick ends the outer one
    quint64 m_lStoreFailures = 0;
    quint64 m_lStoreDownTick = ~quint64(0); // the tick in which the store failed last
    clsError m_cStoreDown{57, QString()};
    bool m_bStoreDownBusy = false;
    QElapsedTimer m_cBusySince; // since the first busy failure of the ticks that failed in a row
    bool m_bStoreFailing = false;
    quint64 m_lStoreToldTick = ~quint64(0); // the tick whose store failure went to the debug channel
    QString m_strStoreNotice; // the store's own report of a change it made (a replaced file), told after the pass
};

} // namespace qv
