/*
 * Keeps a cached picture of the alarm journal. Watch stores the URLs and starts the timer, and
 * each tick runs Refresh, which opens the journal through EnsureOpen when needed and reloads and
 * recounts the alarms only when the journal's version moved, then emits changed(). Request and
 * History use the same connection. A thrown clsError drops that connection so the next call or
 * tick reopens it, and journalProblem() fires once until an open succeeds again.
 */
#include "operate/clsAlarmWatch.h"
#include "platform/clsError.h"
#include "runtime/IVarStore.h"
#include <QFileInfo>
#include <algorithm>

namespace qv {

clsAlarmWatch::clsAlarmWatch(QObject* parent) : QObject(parent), m_actor(AlarmActor::FromProcess(QStringLiteral("quorvel"))) {
    connect(&m_timer, &QTimer::timeout, this, &clsAlarmWatch::Refresh);
}

clsAlarmWatch::~clsAlarmWatch() = default;

void clsAlarmWatch::Watch(const QString& varsUrl, const QString& journalUrl, int intervalMs) {
    // Stop comes first, so a second Watch drops the old journal and picture; with both URLs empty
    // it stays stopped.
    Stop();
    if (varsUrl.isEmpty() && journalUrl.isEmpty()) return;
    m_strVarsUrl = varsUrl;
    m_strJournalUrl = journalUrl;
    m_timer.start(intervalMs);
    Refresh();
}

void clsAlarmWatch::Stop() {
    m_timer.stop();
    m_journal.reset();
    // -1 matches no journal version, so the first Refresh of a new watch always reloads; clearing
    // the flag lets a new watch report its first problem again.
    m_llVersion = -1;
    m_bProblemShown = false;
    if (!m_shown.isEmpty()) {
        m_shown.clear();
        m_counts = AlarmCounts();
        emit changed();
    }
}

bool clsAlarmWatch::EnsureOpen() {
    if (m_journal) return true;
    try {
        // Only an existing journal is watched: a panel without an alarm server
        // must not leave journal files beside every store it opens.
        const QString url = AlarmJournalUrlFor(m_strVarsUrl, m_strJournalUrl);
        // mid(7) drops the seven characters of "sqlite:" to leave the file path; a missing file
        // fails quietly and is checked again on every tick.
        if (url.startsWith(QLatin1String("sqlite:")) && !QFileInfo::exists(url.mid(7))) return false;
        m_journal = OpenAlarmJournal(m_strVarsUrl, m_strJournalUrl, kRunTickStoreWaitMs);
        m_bProblemShown = false;
        return true;
    } catch (const clsError& e) {
        if (!m_bProblemShown) emit journalProblem(e.Description());
        m_bProblemShown = true;
        return false;
    }
}

void clsAlarmWatch::Refresh() {
    if (!EnsureOpen()) return;
    try {
        const qint64 version = m_journal->Version();
        // With an unchanged version nothing reloads and changed() is not emitted; m_llVersion
        // survives a dropped connection, so reopening at the same version skips the reload too.
        if (version == m_llVersion) return;
        m_llVersion = version;
        m_shown = AlarmsToShow(m_journal->LoadCurrent());
        m_counts = AlarmCounts();
        for (const AlarmCurrent& c : std::as_const(m_shown)) {
            // Priorities outside 1..4 count at the nearest end (0 under 1, 7 under 4), so the
            // five-slot arrays are never indexed past their end.
            const int p = std::clamp(c.lPriority, 1, 4);
            if (IsUnacknowledged(c.eState)) ++m_counts.unacked[p];
            if (IsUnacknowledged(c.eState) || IsActiveState(c.eState) || c.eState == AlarmState::Latched) ++m_counts.active[p];
            if (c.eState == AlarmState::Shelved) ++m_counts.lShelved;
            if (c.eState == AlarmState::OutOfService) ++m_counts.lOutOfService;
            if (c.eState == AlarmState::BadQuality) ++m_counts.lBadQuality;
        }
        emit changed();
    } catch (const clsError& e) {
        // The next tick reopens through EnsureOpen.
        m_journal.reset();
        if (!m_bProblemShown) emit journalProblem(e.Description());
        m_bProblemShown = true;
    }
}

const AlarmCurrent* clsAlarmWatch::Headline() const {
    const AlarmCurrent* best = nullptr;
    for (const AlarmCurrent& c : m_shown) {
        // Only the states that Active counts take part. A lower priority number wins, and between
        // equal priorities the larger llSinceMs wins. The pointer goes into m_shown, so it goes
        // stale when Refresh or Stop replaces the list.
        if (!IsUnacknowledged(c.eState) && !IsActiveState(c.eState) && c.eState != AlarmState::Latched) continue;
        if (!best || c.lPriority < best->lPriority || (c.lPriority == best->lPriority && c.llSinceMs > best->llSinceMs))
            best = &c;
    }
    return best;
}

bool clsAlarmWatch::Request(const AlarmRequest& request, QString& error) {
    if (!EnsureOpen()) {
        error = QStringLiteral("no alarm journal");
        return false;
    }
    try {
        return PostAlarmRequest(*m_journal, request, m_actor, error);
    } catch (const clsError& e) {
        m_journal.reset();
        error = e.Description();
        return false;
    }
}

QList<AlarmTransition> clsAlarmWatch::History(const AlarmHistoryQuery& query, QString& error) {
    if (!EnsureOpen()) {
        error = QStringLiteral("no alarm journal");
        return {};
    }
    try {
        return m_journal->History(query);
    } catch (const clsError& e) {
        m_journal.reset();
        error = e.Description();
        return {};
    }
}

} // namespace qv
