/*
 * Turns one JSON recording map into a HistorianConfig for the historian. Load (a file, read within
 * kMaxMapBytes) and Parse (text already in memory) both hand a clsJsonMap to Read, which checks
 * every object's keys and values, gathers each fault through the loader instead of stopping at the
 * first, and expands each rule into one RecordRule per element range. If any fault was found the
 * whole config is reset to its defaults, so a map is used whole or not at all. ForElements and
 * AddElements build on-change rules without a file, and CheckElements checks element numbers once
 * the store's size is known.
 */
#include "history/clsHistoryMap.h"
#include "service/clsJsonMap.h"
#include "runtime/IVarStore.h"
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>

namespace qv {

namespace {

// The keys each object may hold, handed to Keys: the top level, a rule and a rule's rollup.
const QStringList kTopKeys{QStringLiteral("record"), QStringLiteral("queue_max"), QStringLiteral("state_element")};
const QStringList kRuleKeys{QStringLiteral("elements"), QStringLiteral("mode"), QStringLiteral("deadband"),
                            QStringLiteral("deadband_percent"), QStringLiteral("period_ms"),
                            QStringLiteral("retention_days"), QStringLiteral("rollup")};
const QStringList kRollupKeys{QStringLiteral("width_s"), QStringLiteral("keep_days")};

// "12", 12 or "10-20": false with a reason when it is none of these.
bool ParseRange(const QJsonValue& v, qint64& first, qint64& last, QString& why) {
    // A JSON number must be whole; 12.5 is refused here before any integer conversion.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (d != std::floor(d)) {
            why = QStringLiteral("an element is a whole number");
            return false;
        }
        // Checked as a double: a number beyond every whole number type has no
        // integer value to compare.
        if (d < 0 || d > kMaxVarIndex) {
            why = QStringLiteral("%1 is no element 0..%2").arg(d).arg(kMaxVarIndex);
            return false;
        }
        first = last = qint64(d);
    } else if (v.isString()) {
        const QString s = v.toString().trimmed();
        // The search for the dash starts after the first character, so a leading minus is read as
        // a sign and "-5" fails the range check below instead of splitting into "" and "5".
        const int dash = s.indexOf(QLatin1Char('-'), 1);
        bool ok1 = false, ok2 = true;
        first = (dash < 0 ? s : s.left(dash)).trimmed().toLongLong(&ok1);
        last = dash < 0 ? first : s.mid(dash + 1).trimmed().toLongLong(&ok2);
        if (!ok1 || !ok2) {
            why = QStringLiteral("\"%1\" is no element or range (\"10-20\")").arg(s.left(40));
            return false;
        }
    } else {
        why = QStringLiteral("an element is a number or a range text (\"10-20\")");
        return false;
    }
    // Both forms end here; "20-10" fails because first > last, and a negative text number fails
    // because first < 0.
    if (first < 0 || last > kMaxVarIndex || first > last) {
        why = QStringLiteral("%1-%2 is no range of elements 0..%3").arg(first).arg(last).arg(kMaxVarIndex);
        return false;
    }
    return true;
}

} // namespace

// kMaxMapBytes (4 MiB) is the limit passed to the loader; when it cannot load, the map carries
// only the loader's summary and an empty config.
clsHistoryMap clsHistoryMap::Load(const QString& fileName) {
    clsJsonMap json(fileName);
    clsHistoryMap map;
    map.m_strFileName = fileName;
    if (!json.Load(kMaxMapBytes)) {
        map.m_errors = json.Summary();
        return map;
    }
    map.Read(json);
    return map;
}

clsHistoryMap clsHistoryMap::Parse(const QByteArray& text, const QString& fileName) {
    clsJsonMap json(fileName);
    clsHistoryMap map;
    map.m_strFileName = fileName;
    if (!json.Parse(text)) {
        map.m_errors = json.Summary();
        return map;
    }
    map.Read(json);
    return map;
}

// Faults are collected through json.Fail and read back at the end with Summary, so one run reports
// every bad rule and range in the map.
void clsHistoryMap::Read(clsJsonMap& json) {
    if (!json.Document().isObject()) {
        json.Fail(QString(), QStringLiteral("the map is a JSON object"));
        m_errors = json.Summary();
        return;
    }
    const QJsonObject root = json.Document().object();
    json.Keys(root, QString(), kTopKeys);
    // queue_max is limited to 1000..100000000 and defaults to 1000000; state_element is set only
    // when the key is present, otherwise it stays empty.
    m_config.llQueueMax = *json.Int(root, QString(), QStringLiteral("queue_max"), 1000, 100000000, 1000000);
    if (root.contains(QStringLiteral("state_element")))
        m_config.stateElement = qint32(*json.Int(root, QString(), QStringLiteral("state_element"), 0, kMaxVarIndex, 0));
    const QJsonValue rec = root.value(QStringLiteral("record"));
    if (!rec.isArray() || rec.toArray().isEmpty()) {
        json.Fail(QStringLiteral("record"), QStringLiteral("a list of what to record is needed"));
    } else {
        // Ranges so far by their first element, for overlaps: they never overlap each
        // other, so only the neighbours of a new range can, and a map of a million
        // single elements is checked in n log n.
        std::map<qint64, std::pair<qint64, int>> taken; // first -> (last, rule)
        const QJsonArray rules = rec.toArray();
        for (int i = 0; i < rules.size(); ++i) {
            const QString path = clsJsonMap::Index(QStringLiteral("record"), i);
            if (!rules[i].isObject()) {
                json.Fail(path, QStringLiteral("a rule is an object"));
                continue;
            }
            const QJsonObject o = rules[i].toObject();
            json.Keys(o, path, kRuleKeys);
            RecordRule base;
            // Choice index 1 is "periodic"; a missing mode takes index 0, on change.
            base.eMode = json.Choice(o, path, QStringLiteral("mode"), {QStringLiteral("change"), QStringLiteral("periodic")}, 0) == 1
                             ? RecordRule::Mode::Periodic : RecordRule::Mode::OnChange;
            const bool abs = o.contains(QStringLiteral("deadband"));
            const bool pct = o.contains(QStringLiteral("deadband_percent"));
            // Both deadband kinds, or a deadband on a periodic rule, are faults, but reading goes
            // on so later faults are reported too.
            if (abs && pct) json.Fail(clsJsonMap::Join(path, QStringLiteral("deadband_percent")),
                                      QStringLiteral("give deadband or deadband_percent, not both"));
            if ((abs || pct) && base.eMode == RecordRule::Mode::Periodic)
                json.Fail(clsJsonMap::Join(path, abs ? QStringLiteral("deadband") : QStringLiteral("deadband_percent")),
                          QStringLiteral("a periodic rule has no deadband"));
            if (o.contains(QStringLiteral("period_ms")) && base.eMode != RecordRule::Mode::Periodic)
                json.Fail(clsJsonMap::Join(path, QStringLiteral("period_ms")), QStringLiteral("only a periodic rule has a period"));
            // Whichever deadband key is present is read; bPercent records which one, and with
            // neither the value is 0.
            base.dDeadband = json.Real(o, path, pct ? QStringLiteral("deadband_percent") : QStringLiteral("deadband"), 0.0);
            base.bPercent = pct;
            if (base.dDeadband < 0)
                json.Fail(clsJsonMap::Join(path, pct ? QStringLiteral("deadband_percent") : QStringLiteral("deadband")),
                          QStringLiteral("a deadband is not negative"));
            // The period is read for every rule; an on-change rule cannot give period_ms (checked
            // above) and so carries the default of 1000 ms.
            base.lPeriodMs = qint32(*json.Int(o, path, QStringLiteral("period_ms"), 100, 86400000, 1000));
            base.lRetentionDays = qint32(*json.Int(o, path, QStringLiteral("retention_days"), 1, 36500, 30));
            if (o.contains(QStringLiteral("rollup"))) {
                const QString rp = clsJsonMap::Join(path, QStringLiteral("rollup"));
                const QJsonValue rv = o.value(QStringLiteral("rollup"));
                if (!rv.isObject()) json.Fail(rp, QStringLiteral("a rollup is an object"));
                else {
                    const QJsonObject ro = rv.toObject();
                    json.Keys(ro, rp, kRollupKeys);
                    // width_s is in seconds (1..86400) and is kept in milliseconds: 60 becomes
                    // 60000.
                    base.llRollupMs = *json.Int(ro, rp, QStringLiteral("width_s"), 1, 86400, std::nullopt) * 1000;
                    base.lRollupDays = qint32(*json.Int(ro, rp, QStringLiteral("keep_days"), 1, 36500, std::nullopt));
                }
            }
            const QString ep = clsJsonMap::Join(path, QStringLiteral("elements"));
            QJsonArray list;
            const QJsonValue ev = o.value(QStringLiteral("elements"));
            // "elements" may be one number or range, or an array of them; a single value is
            // wrapped so both go through the same loop.
            if (ev.isUndefined()) json.Fail(ep, QStringLiteral("missing: which elements to record"));
            else if (ev.isArray()) list = ev.toArray();
            else list.append(ev);
            for (int j = 0; j < list.size(); ++j) {
                // Fault paths get an index only when the elements were an array, e.g.
                // record[1].elements[0] versus record[2].elements.
                const QString jp = ev.isArray() ? clsJsonMap::Index(ep, j) : ep;
                qint64 first = 0, last = 0;
                QString why;
                if (!ParseRange(list[j], first, last, why)) {
                    json.Fail(jp, why);
                    continue;
                }
                // Ranges in taken never overlap, so a new range can meet only the first range
                // starting at or after its first element, or the one just before that. Example:
                // taken holds 10-20 from rule 0; for 15-30, lower_bound(15) finds nothing, the
                // previous range ends at 20 ≥ 15, and the fault names elements 15-20 and
                // record[0].
                auto next = taken.lower_bound(first);
                auto hit = taken.end();
                if (next != taken.end() && next->first <= last) hit = next;
                if (next != taken.begin() && std::prev(next)->second.first >= first) hit = std::prev(next);
                if (hit != taken.end()) {
                    json.Fail(jp, QStringLiteral("elements %1-%2 are already recorded by %3")
                                      .arg(std::max(first, hit->first)).arg(std::min(last, hit->second.first))
                                      .arg(clsJsonMap::Index(QStringLiteral("record"), hit->second.second)));
                    continue;
                }
                // Each accepted range is stored with its rule index for later overlap messages and
                // becomes its own RecordRule sharing the rule's settings.
                taken.emplace(first, std::make_pair(last, i));
                RecordRule r = base;
                r.lFirst = qint32(first);
                r.lLast = qint32(last);
                m_config.rules.append(r);
            }
        }
    }
    m_errors = json.Summary();
    // Any fault drops every rule read so far as well as queue_max and state_element.
    if (!m_errors.isEmpty()) m_config = HistorianConfig{};
}

clsHistoryMap clsHistoryMap::ForElements(const QList<qint32>& elements) {
    clsHistoryMap map;
    map.AddElements(elements);
    return map;
}

// An element is skipped when a rule already covers it or it is negative; a repeated element is
// added once, because its second copy is covered by the rule just appended.
int clsHistoryMap::AddElements(const QList<qint32>& elements) {
    int added = 0;
    for (qint32 e : elements) {
        const bool covered = std::any_of(m_config.rules.cbegin(), m_config.rules.cend(),
                                         [e](const RecordRule& r) { return e >= r.lFirst && e <= r.lLast; });
        if (covered || e < 0) continue;
        RecordRule r;
        r.lFirst = r.lLast = e;
        m_config.rules.append(r);
        ++added;
    }
    return added;
}

qint64 clsHistoryMap::ElementCount() const {
    qint64 n = 0;
    // The sum is done in qint64 and each range counts both ends: 0-99 counts 100.
    for (const RecordRule& r : m_config.rules) n += qint64(r.lLast) - r.lFirst + 1;
    return n;
}

// Only the part past the store is named: a rule 90-120 with maxIndex 99 is reported as elements
// 100-120.
QStringList clsHistoryMap::CheckElements(qint32 maxIndex) const {
    QStringList out;
    for (const RecordRule& r : m_config.rules)
        if (r.lLast > maxIndex)
            out << QStringLiteral("%1: elements %2-%3 are beyond the store's last element %4")
                       .arg(m_strFileName).arg(std::max(r.lFirst, maxIndex + 1)).arg(r.lLast).arg(maxIndex);
    if (m_config.stateElement && *m_config.stateElement > maxIndex)
        out << QStringLiteral("%1: state_element %2 is beyond the store's last element %3")
                   .arg(m_strFileName).arg(*m_config.stateElement).arg(maxIndex);
    return out;
}

} // namespace qv
