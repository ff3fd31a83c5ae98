#pragma once
// clsAlarmServer: one cycle of the alarm server, the single writer of alarm state.
// Each Cycle reads the watched elements that changed (all of them on the first
// cycle and after the store came back), applies the operators' requests in the
// order they were posted, lets delays and shelving times run, commits what
// happened to the journal in one transaction, and then writes the state codes to
// the alarms' state elements.
//
// Faults: an element that cannot be read makes its alarms bad quality; a store
// that cannot be reached at all makes every alarm bad quality and is reported
// once (StoreLost / StoreBack tell the program when to say so). A journal that
// cannot be written throws clsError 57 out of Cycle: the program stops with that
// message instead of going on without recording; the journal then holds the
// last whole cycle, from which a restarted server resumes.
//
// Holds the store and journal it is given (shared) and owns the engine. One
// thread.
#include "alarms/IAlarmJournal.h"
#include "alarms/clsAlarmEngine.h"
#include "runtime/IVarStore.h"
#include <QHash>
#include <QList>

namespace qv {

struct AlarmCycleReport {
    int lValuesRead = 0;
    int lRequests = 0;
    int lRefused = 0;
    int lEvents = 0;
    QStringList refusals;     // "request N (ack X by user): reason"
    bool bStoreLost = false;  // the store failed in this cycle after working before
    bool bStoreBack = false;  // the store works again after failing
    QString strStoreError;
};

class clsAlarmServer {
public:
    clsAlarmServer(QList<AlarmConfig> alarms, VarStoreRef store, AlarmJournalRef journal);

    // Takes over the journal's picture, drops pictures of alarms no longer in the
    // map, and writes the pictures of every alarm once (clients see the whole map).
    // The caller has claimed the journal. Throws clsError 57 on journal faults.
    void Start(qint64 nowMs);
    AlarmCycleReport Cycle(qint64 nowMs);

    const clsAlarmEngine& Engine() const { return m_engine; }
    bool StoreOk() const { return m_bStoreOk; }
    qint64 Sequence() const { return m_llSeq; }

private:
    void ReadValues(qint64 nowMs, AlarmCycleReport& report);
    void Judge(qint32 element, const QVariant& value, qint64 nowMs);
    void WriteStateElements(AlarmCycleReport& report);

    clsAlarmEngine m_engine;
    VarStoreRef m_store;
    AlarmJournalRef m_journal;
    QHash<qint32, QList<int>> m_byElement;   // element -> alarms that watch it
    QList<qint32> m_elements;                // watched elements, ascending
    QList<int> m_withStateElement;
    QHash<int, int> m_writtenState;          // alarm -> state code last written to its state element
    QStringList m_removed;                   // pictures to drop at the first commit
    qint64 m_llCursor = 0;
    bool m_bFullRead = true;
    bool m_bStoreOk = true;
    qint64 m_llSeq = 0;
};

} // namespace qv
