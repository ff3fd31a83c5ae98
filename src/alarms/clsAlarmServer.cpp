/*
 * Runs the alarm server's cycle around a clsAlarmEngine. The constructor indexes alarms by the
 * element they watch, and Start takes over the journal's picture. Each Cycle reads the changed
 * values into the engine, applies queued operator requests, ticks the engine, commits transitions
 * and changed pictures to the journal, and then writes state codes to state elements. A store-wide
 * read failure marks every alarm unreadable and forces a full read once the store answers again.
 * State-element writes are skipped while the store is down and repeated until they succeed.
 */
#include "alarms/clsAlarmServer.h"
#include "platform/clsError.h"
#include <algorithm>

namespace qv {

// Several alarms may watch one element, so m_byElement maps each element to a list of alarms.
// m_elements is sorted so a full read asks for the elements in ascending order.
clsAlarmServer::clsAlarmServer(QList<AlarmConfig> alarms, VarStoreRef store, AlarmJournalRef journal)
    : m_engine(std::move(alarms)), m_store(std::move(store)), m_journal(std::move(journal)) {
    for (int i = 0; i < m_engine.Count(); ++i) {
        m_byElement[m_engine.Config(i).lElement].append(i);
        if (m_engine.Config(i).stateElement) m_withStateElement.append(i);
    }
    m_elements = m_byElement.keys();
    std::sort(m_elements.begin(), m_elements.end());
}

void clsAlarmServer::Start(qint64 nowMs) {
    const QHash<QString, AlarmCurrent> kept = m_journal->LoadCurrent();
    m_engine.Restore(kept, nowMs);
    // Journal records with no matching alarm are gathered in m_removed and dropped by the first
    // Commit. They are sorted so that order does not depend on the hash.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (m_engine.IndexOf(it.key()) < 0) m_removed.append(it.key());
    std::sort(m_removed.begin(), m_removed.end());
    // Taken from the journal, so Sequence() is right even before this server records its first
    // event.
    m_llSeq = m_journal->Sequence();
}

// Feeds the value to every alarm watching the element, taking the array item for alarms that name
// an index. Example: index 3 on a two-item list passes an invalid QVariant, which the engine
// treats as a missing item.
void clsAlarmServer::Judge(qint32 element, const QVariant& value, qint64 nowMs) {
    for (int i : m_byElement.value(element)) {
        const int item = m_engine.Config(i).lArrayIndex;
        if (item < 0) {
            m_engine.SetValue(i, value, nowMs);
        } else if (value.typeId() == QMetaType::QVariantList) {
            const QVariantList list = value.toList();
            m_engine.SetValue(i, item < list.size() ? list[item] : QVariant(), nowMs);
        } else if (value.typeId() == QMetaType::QStringList) {
            const QStringList list = value.toStringList();
            m_engine.SetValue(i, item < list.size() ? QVariant(list[item]) : QVariant(), nowMs);
        } else {
            m_engine.SetValue(i, QVariant(), nowMs); // not an array: cannot be judged
        }
    }
}

void clsAlarmServer::ReadValues(qint64 nowMs, AlarmCycleReport& report) {
    try {
        QList<qint32> wanted;
        if (m_bFullRead) {
            // The cursor is taken before the values are read.
            m_llCursor = m_store->ChangeSequence();
            wanted = m_elements;
        } else {
            for (qint32 e : m_store->ChangedSince(m_llCursor))
                if (m_byElement.contains(e)) wanted.append(e);
        }
        if (!wanted.isEmpty()) {
            QHash<qint32, QVariant> values;
            m_store->GetValues(wanted, values);
            for (qint32 e : wanted) {
                const auto it = values.constFind(e);
                if (it != values.constEnd()) {
                    Judge(e, *it, nowMs);
                    continue;
                }
                // Left out of the batch: reading it alone says why.
                try {
                    // An element left out of the batch is read alone so that its own error, if
                    // any, reaches its alarms as bad quality.
                    Judge(e, m_store->GetValue(e), nowMs);
                } catch (const clsError& err) {
                    // Error number 57 is rethrown, so the outer handler treats it as a failure of
                    // the whole store.
                    if (err.Number() == 57) throw; // the store itself, not this element
                    for (int i : m_byElement.value(e))
                        m_engine.SetUnreadable(i, nowMs, QStringLiteral("element %1: %2").arg(e).arg(err.Description()));
                }
            }
            report.lValuesRead = static_cast<int>(wanted.size());
        }
        // Cleared only when nothing above threw, so any store failure leads to a full read next
        // cycle. bStoreBack is set once per recovery.
        m_bFullRead = false;
        if (!m_bStoreOk) {
            m_bStoreOk = true;
            report.bStoreBack = true;
        }
    } catch (const clsError& err) {
        // The store as a whole failed: nothing is known of any alarm.
        for (int i = 0; i < m_engine.Count(); ++i) m_engine.SetUnreadable(i, nowMs, err.Description());
        m_bFullRead = true;
        if (m_bStoreOk) {
            m_bStoreOk = false;
            report.bStoreLost = true;
            report.strStoreError = err.Description();
        }
    }
}

AlarmCycleReport clsAlarmServer::Cycle(qint64 nowMs) {
    AlarmCycleReport report;
    ReadValues(nowMs, report);
    qint64 lastRequest = 0;
    // Takes up to 1000 pending requests per cycle, refused ones included. lastRequest ends as the
    // id of the last request handled, or 0 when there was none, and goes to Commit with the
    // results.
    for (const AlarmRequest& r : m_journal->PendingRequests(1000)) {
        QString why;
        ++report.lRequests;
        if (!m_engine.Apply(r, nowMs, why)) {
            ++report.lRefused;
            report.refusals.append(QStringLiteral("request %1 (%2 %3 by %4): %5")
                                       .arg(r.llId).arg(AlarmRequestKindKey(r.eKind), r.strAlarm, r.strUser, why));
        }
        lastRequest = r.llId;
    }
    // Runs after the requests at the same nowMs, so delays and shelving times see what the
    // requests changed.
    m_engine.Tick(nowMs);
    QList<AlarmTransition> events = m_engine.TakeTransitions();
    const QList<AlarmCurrent> changed = m_engine.TakeChanged();
    // Commits once per cycle. m_removed is cleared only afterwards, so if Commit throws, the drops
    // are still pending.
    m_journal->Commit(events, changed, m_removed, lastRequest);
    m_removed.clear();
    report.lEvents = static_cast<int>(events.size());
    if (!events.isEmpty()) m_llSeq = events.last().llSeq;
    // Skipped when the store failed in this cycle.
    if (m_bStoreOk) WriteStateElements(report);
    return report;
}

// Writes only when an alarm's code differs from the last successful write for it. A failed write
// leaves m_writtenState unchanged, so it is retried next cycle. Only the first error of the cycle
// goes into the report.
void clsAlarmServer::WriteStateElements(AlarmCycleReport& report) {
    for (int i : std::as_const(m_withStateElement)) {
        const auto& element = m_engine.Config(i).stateElement;
        const int code = static_cast<int>(m_engine.State(i));
        const auto it = m_writtenState.constFind(i);
        if (it != m_writtenState.constEnd() && *it == code) continue;
        try {
            m_store->SetValue(*element, QVariant(static_cast<qint32>(code)));
            m_writtenState.insert(i, code);
        } catch (const clsError& err) {
            // Tried again next cycle; the journal already holds the state.
            if (report.strStoreError.isEmpty()) report.strStoreError = err.Description();
        }
    }
}

} // namespace qv
