#pragma once
// modAlarmRequests: what every client of the alarm server does the same way —
// who is asking (user and place), checking a request before it is posted (an
// unknown id is refused at once, with a message, instead of waiting for the
// server), and the verbs of the command lines (quorvel-alarms, quorvel-ctl
// alarms, the D-Bus members): list, history, ack, ack-all, shelve, unshelve,
// out-of-service, in-service.
//
// Plain functions; they use the journal they are given from the caller's thread.
#include "alarms/IAlarmJournal.h"
#include <QStringList>

namespace qv {

struct AlarmActor {
    QString strUser;
    QString strHost;
    // The login name of this process's user and "HOST/program".
    static AlarmActor FromProcess(const QString& program);
};

// Posts `request` after checking it against the journal's picture. False with
// `error` for an unknown id or a request the picture shows cannot apply.
bool PostAlarmRequest(IAlarmJournal& journal, AlarmRequest request, const AlarmActor& actor, QString& error,
                      qint64* id = nullptr);

// Every alarm that is not Normal, most urgent first, then newest first.
QList<AlarmCurrent> AlarmsToShow(const QHash<QString, AlarmCurrent>& current);

// One line per alarm: "ID<TAB>STATE<TAB>PRIORITY<TAB>SINCE<TAB>VALUE<TAB>AREA<TAB>MESSAGE".
QString AlarmListLine(const AlarmCurrent& c, bool japanese);
// One line per event: "SEQ<TAB>TIME<TAB>ID<TAB>EVENT<TAB>FROM->TO<TAB>VALUE<TAB>USER@HOST<TAB>NOTE".
QString AlarmHistoryLine(const AlarmTransition& t);
// Local time "yyyy-MM-dd HH:mm:ss" of a time in ms since 1970; "-" for 0.
QString AlarmTimeText(qint64 ms);

bool IsAlarmVerb(const QString& word);
// Runs one verb with its words (`words[0]` is the verb). Returns 0 done, 1
// refused or failed (`error`), 2 malformed (`error` says how). Lines to print
// go to `out`. Throws clsError 57 when the journal cannot be reached.
int RunAlarmVerb(IAlarmJournal& journal, const QStringList& words, const AlarmActor& actor, QStringList& out,
                 QString& error, bool japanese = false);

} // namespace qv
