/*
 * Client-side handling of alarm requests: who is asking, a pre-check before posting, text lines
 * for lists and history, and the command verbs. RunAlarmVerb is the entry point. The list and
 * history verbs only read the journal and return lines. Every other verb fills one AlarmRequest
 * and passes it to PostAlarmRequest, which stamps the actor and calls journal.PostRequest. Nothing
 * here changes alarm state; the server applies what is posted.
 */
#include "alarms/modAlarmRequests.h"
#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace qv {

// The user comes from the password entry of the real uid, or is the uid as a number when there is
// no entry. The host part is e.g. "hmi1/quorvel-alarms", with "localhost" used when gethostname
// fails.
AlarmActor AlarmActor::FromProcess(const QString& program) {
    AlarmActor a;
    const passwd* pw = ::getpwuid(::getuid());
    a.strUser = pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::getuid());
    // The buffer starts zeroed and one byte is held back, so even a truncated name stays
    // terminated.
    char host[256] = {};
    if (::gethostname(host, sizeof(host) - 1) != 0) std::strcpy(host, "localhost");
    a.strHost = QString::fromLocal8Bit(host) + QLatin1Char('/') + program;
    return a;
}

// For every kind except AcknowledgeAll, the named alarm must be a key of LoadCurrent(); otherwise
// the call returns false with `error` set and posts nothing. `request` is a copy, so stamping user
// and host leaves the caller's record alone, and `id` is written only after a post.
bool PostAlarmRequest(IAlarmJournal& journal, AlarmRequest request, const AlarmActor& actor, QString& error,
                      qint64* id) {
    if (request.eKind != AlarmRequestKind::AcknowledgeAll) {
        const QHash<QString, AlarmCurrent> current = journal.LoadCurrent();
        const auto it = current.constFind(request.strAlarm);
        if (it == current.constEnd()) {
            error = QStringLiteral("no alarm \"%1\"").arg(request.strAlarm);
            return false;
        }
    }
    request.strUser = actor.strUser;
    request.strHost = actor.strHost;
    const qint64 posted = journal.PostRequest(request);
    if (id) *id = posted;
    return true;
}

// Normal alarms are dropped. The rest sort by priority ascending (1 before 2), then by llSinceMs
// descending, then by id, so that equal keys still get a fixed order. For example, two priority-3
// alarms entered at 1000 and 2000 list the 2000 one first.
QList<AlarmCurrent> AlarmsToShow(const QHash<QString, AlarmCurrent>& current) {
    QList<AlarmCurrent> out;
    for (const AlarmCurrent& c : current)
        if (c.eState != AlarmState::Normal) out.append(c);
    std::sort(out.begin(), out.end(), [](const AlarmCurrent& a, const AlarmCurrent& b) {
        if (a.lPriority != b.lPriority) return a.lPriority < b.lPriority;
        if (a.llSinceMs != b.llSinceMs) return a.llSinceMs > b.llSinceMs;
        return a.strId < b.strId;
    });
    return out;
}

// Zero and negative times print "-"; any other time prints as local time.
QString AlarmTimeText(qint64 ms) {
    if (ms <= 0) return QStringLiteral("-");
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Seven tab-separated fields. A Shelved alarm adds "until TIME: NOTE" and an OutOfService alarm
// adds its note as an eighth field.
QString AlarmListLine(const AlarmCurrent& c, bool japanese) {
    QStringList f{c.strId, AlarmStateKey(c.eState), QString::number(c.lPriority), AlarmTimeText(c.llSinceMs),
                  c.strValue, c.strArea, c.Message(japanese)};
    if (c.eState == AlarmState::Shelved)
        f << QStringLiteral("until %1: %2").arg(AlarmTimeText(c.llShelvedUntilMs), c.strNote);
    else if (c.eState == AlarmState::OutOfService)
        f << c.strNote;
    return f.join(QLatin1Char('\t'));
}

QString AlarmHistoryLine(const AlarmTransition& t) {
    // "-" appears only when both user and host are empty; if just one is set, the result still
    // reads "user@host" with the other side empty.
    const QString who = t.strUser.isEmpty() && t.strHost.isEmpty() ? QStringLiteral("-") : t.strUser + u'@' + t.strHost;
    return QStringList{QString::number(t.llSeq), AlarmTimeText(t.llTimeMs), t.strAlarm, AlarmEventKey(t.eEvent),
                       AlarmStateKey(t.eFrom) + QStringLiteral("->") + AlarmStateKey(t.eTo), t.strValue, who,
                       t.strNote}
        .join(QLatin1Char('\t'));
}

bool IsAlarmVerb(const QString& word) {
    // The same eight words that RunAlarmVerb dispatches on.
    static const QStringList kVerbs{QStringLiteral("list"), QStringLiteral("history"), QStringLiteral("ack"),
                                    QStringLiteral("ack-all"), QStringLiteral("shelve"), QStringLiteral("unshelve"),
                                    QStringLiteral("out-of-service"), QStringLiteral("in-service")};
    return kVerbs.contains(word);
}

// `arity` demands an exact word count that includes the verb and sets a usage error otherwise. A
// malformed input returns 2 before the journal is touched. A PostAlarmRequest refusal returns 1.
int RunAlarmVerb(IAlarmJournal& journal, const QStringList& words, const AlarmActor& actor, QStringList& out,
                 QString& error, bool japanese) {
    const QString verb = words.value(0);
    auto arity = [&](int n, const char* form) {
        if (words.size() == n) return true;
        error = QStringLiteral("usage: %1").arg(QLatin1String(form));
        return false;
    };
    AlarmRequest r;
    if (verb == u"list") {
        if (!arity(1, "list")) return 2;
        for (const AlarmCurrent& c : AlarmsToShow(journal.LoadCurrent())) out << AlarmListLine(c, japanese);
        return 0;
    }
    if (verb == u"history") {
        if (words.size() > 2) { error = QStringLiteral("usage: history [N]"); return 2; }
        AlarmHistoryQuery q;
        // With no N, the default is the 20 latest events.
        q.lLimit = 20;
        if (words.size() == 2) {
            bool ok = false;
            q.lLimit = words[1].toInt(&ok);
            if (!ok || q.lLimit < 1 || q.lLimit > 100000) { error = QStringLiteral("history N: N from 1 to 100000"); return 2; }
        }
        QList<AlarmTransition> events = journal.History(q);
        // Lines are printed in the reverse of the order History returns them.
        std::reverse(events.begin(), events.end());
        for (const AlarmTransition& t : events) out << AlarmHistoryLine(t);
        return 0;
    }
    if (verb == u"ack") {
        if (!arity(2, "ack ID")) return 2;
        r.eKind = AlarmRequestKind::Acknowledge;
        r.strAlarm = words[1];
    } else if (verb == u"ack-all") {
        if (!arity(1, "ack-all")) return 2;
        r.eKind = AlarmRequestKind::AcknowledgeAll;
    } else if (verb == u"shelve") {
        // At least four words are needed. MINUTES runs from 1 to 10080 (seven days), so 30 becomes
        // 1,800,000 ms. The reason is every word from the fourth on, joined by spaces, so it may
        // hold spaces.
        if (words.size() < 4) { error = QStringLiteral("usage: shelve ID MINUTES REASON"); return 2; }
        bool ok = false;
        const qint64 minutes = words[2].toLongLong(&ok);
        if (!ok || minutes < 1 || minutes > 7 * 24 * 60) { error = QStringLiteral("shelve: MINUTES from 1 to 10080"); return 2; }
        r.eKind = AlarmRequestKind::Shelve;
        r.strAlarm = words[1];
        r.llDurationMs = minutes * 60000;
        r.strReason = words.mid(3).join(QLatin1Char(' '));
    } else if (verb == u"unshelve") {
        if (!arity(2, "unshelve ID")) return 2;
        r.eKind = AlarmRequestKind::Unshelve;
        r.strAlarm = words[1];
    } else if (verb == u"out-of-service") {
        // As with shelve, the reason is every word from the third on, joined by spaces.
        if (words.size() < 3) { error = QStringLiteral("usage: out-of-service ID REASON"); return 2; }
        r.eKind = AlarmRequestKind::RemoveFromService;
        r.strAlarm = words[1];
        r.strReason = words.mid(2).join(QLatin1Char(' '));
    } else if (verb == u"in-service") {
        if (!arity(2, "in-service ID")) return 2;
        r.eKind = AlarmRequestKind::ReturnToService;
        r.strAlarm = words[1];
    } else {
        error = QStringLiteral("unknown verb %1").arg(verb);
        return 2;
    }
    // Only requests that were actually posted reach this line, and their journal id is reported.
    qint64 id = 0;
    if (!PostAlarmRequest(journal, r, actor, error, &id)) return 1;
    out << QStringLiteral("request %1 posted").arg(id);
    return 0;
}

} // namespace qv
