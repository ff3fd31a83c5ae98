#pragma once
// IAlarmJournal: where alarm events, the current alarm picture and operator
// requests live, shared by the alarm server (the one writer of alarm state) and
// its clients (the run-mode banner and alarm window, quorvel-ctl).
//
//   server: LoadCurrent + LastAppliedRequest at start, then each cycle
//           PendingRequests and one Commit (events, changed pictures and the last
//           request applied together, or nothing of them: a kill at any moment
//           leaves journal and picture in agreement, and no request is applied twice);
//   clients: PostRequest, LoadCurrent, History, Sequence (cheap change check).
//
// Two implementations: clsSqliteAlarmJournal (a file beside the SQLite variable
// store) and clsRedisAlarmJournal (on the Redis server of the variable store, so
// that several stations share one picture). Every call that cannot reach or write
// its medium throws clsError 57 with a message naming it; a server stops on that
// rather than dropping events.
//
// One object per thread; objects are cheap to open in each client.
#include "alarms/modAlarmTypes.h"
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

namespace qv {

struct AlarmHistoryQuery {
    qint64 llFromMs = 0;                          // inclusive
    qint64 llToMs = std::numeric_limits<qint64>::max(); // inclusive
    QString strAlarm;                             // empty: all
    int lMaxPriority = 4;                         // 1..4: this priority and more urgent ones
    int lLimit = 10000;                           // newest first, at most this many
};

class IAlarmJournal {
public:
    virtual ~IAlarmJournal() = default;

    // Where the journal is, without any password.
    virtual QString DisplayName() const = 0;

    // --- server side
    // Claims the journal for one server: false when another live server holds it
    // (`holder` says who). Released when the object goes or the process dies.
    virtual bool ClaimWriter(QString& holder) = 0;
    // Requests with ids above LastAppliedRequest(), oldest first, at most `limit`.
    virtual QList<AlarmRequest> PendingRequests(int limit = 1000) = 0;
    virtual qint64 LastAppliedRequest() = 0;
    // Appends `events` (their llSeq is set here, continuing the journal's
    // numbering), replaces the pictures in `changed`, removes the pictures named
    // in `removed`, and records `lastRequest` as applied (0: unchanged) — in one
    // transaction.
    virtual void Commit(QList<AlarmTransition>& events, const QList<AlarmCurrent>& changed,
                        const QStringList& removed, qint64 lastRequest) = 0;

    // --- both sides
    virtual QHash<QString, AlarmCurrent> LoadCurrent() = 0;
    // The number of the last event journaled; grows with every Commit that wrote one.
    virtual qint64 Sequence() = 0;
    // Grows with every Commit that wrote anything (a value shown in a picture
    // changes without an event). A client reloads the picture when it moved.
    virtual qint64 Version() = 0;
    virtual QList<AlarmTransition> History(const AlarmHistoryQuery& query) = 0;

    // --- client side
    // Queues a request for the server; returns its id. The request's llId and
    // llTimeMs are set here.
    virtual qint64 PostRequest(AlarmRequest& request) = 0;
};

using AlarmJournalRef = std::shared_ptr<IAlarmJournal>;

// The journal that belongs to a variable store URL: "sqlite:DIR/NAME.db" ->
// a SQLite journal "DIR/NAME.alarms.db"; "redis://..." -> the same Redis
// server. `journal` overrides it ("sqlite:PATH" or a Redis URL). The memory
// store has no journal of its own (clsError 5 unless `journal` names one).
// Throws clsError 5 for a URL that names no journal, 57 when it cannot be opened.
// `lWaitMs` bounds each call's wait for a busy medium (the window uses a short one).
AlarmJournalRef OpenAlarmJournal(const QString& varsUrl, const QString& journal = QString(), int lWaitMs = 5000);
QString AlarmJournalUrlFor(const QString& varsUrl, const QString& journal = QString());

} // namespace qv
