#pragma once
// clsAlarmWatch: the run-mode window's view of the alarm journal. It looks at the
// journal's version a few times a second, reloads the alarm picture when it
// moved, and tells the banner and the alarm window (changed()). Requests from
// the operator go to the journal through it, checked first, with the operator's
// login name and this station as who and where.
//
// A journal that cannot be opened or read is reported once through
// journalProblem() and tried again each look; nothing here blocks for longer
// than the run tick's wait limit (kRunTickStoreWaitMs): a look that finds the
// journal busy tries again on the next one, and an operator's request that does
// comes back with the reason. Owns its journal connection. GUI thread only.
#include "alarms/IAlarmJournal.h"
#include "alarms/modAlarmRequests.h"
#include <QObject>
#include <QTimer>

namespace qv {

struct AlarmCounts {
    int unacked[5] = {0, 0, 0, 0, 0};  // by priority 1..4 (0 unused)
    int active[5] = {0, 0, 0, 0, 0};   // condition present or waiting for acknowledge, by priority
    int lShelved = 0;
    int lOutOfService = 0;
    int lBadQuality = 0;
    int Unacked() const { return unacked[1] + unacked[2] + unacked[3] + unacked[4]; }
    int Active() const { return active[1] + active[2] + active[3] + active[4]; }
};

class clsAlarmWatch : public QObject {
    Q_OBJECT
public:
    explicit clsAlarmWatch(QObject* parent = nullptr);
    ~clsAlarmWatch() override;

    // Starts watching the journal that belongs to `varsUrl` (or `journalUrl`);
    // an empty URL stops. Looks every `intervalMs`.
    void Watch(const QString& varsUrl, const QString& journalUrl = QString(), int intervalMs = 250);
    void Stop();
    bool Watching() const { return m_timer.isActive(); }
    // True once the journal was found and read.
    bool HasJournal() const { return m_journal != nullptr && m_llVersion >= 0; }

    // Every alarm that is not normal, most urgent first (see AlarmsToShow).
    const QList<AlarmCurrent>& Shown() const { return m_shown; }
    const AlarmCounts& Counts() const { return m_counts; }
    // The newest alarm of the highest priority that is active or unacknowledged.
    const AlarmCurrent* Headline() const;

    // Who and where this view's requests are posted as; by default this
    // process's login name and "HOST/quorvel".
    void SetActor(const AlarmActor& actor) { m_actor = actor; }
    const AlarmActor& Actor() const { return m_actor; }
    // Posts a request; false with `error` (unknown id, no journal, I/O).
    bool Request(const AlarmRequest& request, QString& error);
    QList<AlarmTransition> History(const AlarmHistoryQuery& query, QString& error);

    // Looks now instead of at the next tick (tests, and after a request).
    void Refresh();

signals:
    void changed();
    void journalProblem(const QString& message);

private:
    bool EnsureOpen();

    QString m_strVarsUrl;
    QString m_strJournalUrl;
    AlarmJournalRef m_journal;
    QTimer m_timer;
    qint64 m_llVersion = -1;
    QList<AlarmCurrent> m_shown;
    AlarmCounts m_counts;
    AlarmActor m_actor;
    bool m_bProblemShown = false;
};

} // namespace qv
