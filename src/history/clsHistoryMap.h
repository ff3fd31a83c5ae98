#pragma once
// clsHistoryMap: what quorvel-historian records, read from one hand-written JSON
// map (docs/history.md) with the loader every long-running program shares
// (clsJsonMap: every key checked, faults as "FILE:LINE: json.path: reason", the
// whole file checked before anything starts, regular files only, size limit held
// while reading). A map is accepted whole or refused whole.
//
//   {
//     "record": [
//       {"elements": "0-99", "mode": "change", "deadband": 0.5, "retention_days": 30,
//        "rollup": {"width_s": 60, "keep_days": 365}},
//       {"elements": [120, "200-210"], "mode": "change", "deadband_percent": 2},
//       {"elements": 7, "mode": "periodic", "period_ms": 1000}
//     ],
//     "queue_max": 1000000,
//     "state_element": 900
//   }
// Element ranges must not overlap. One thread; a value type.
#include "history/clsHistorian.h"
#include <QStringList>

namespace qv {

class clsJsonMap;

class clsHistoryMap {
public:
    static clsHistoryMap Load(const QString& fileName);
    static clsHistoryMap Parse(const QByteArray& text, const QString& fileName);
    // A map that records `elements` on change with the defaults (--panel without a map).
    static clsHistoryMap ForElements(const QList<qint32>& elements);

    bool Ok() const { return m_errors.isEmpty(); }
    const QStringList& Errors() const { return m_errors; }
    const QString& FileName() const { return m_strFileName; }
    const HistorianConfig& Config() const { return m_config; }
    // Adds an on-change rule with the defaults for each element no rule covers
    // (--panel FILE beside a map); returns how many were added.
    int AddElements(const QList<qint32>& elements);
    qint64 ElementCount() const;

    // Faults that need the store: elements beyond its last one.
    QStringList CheckElements(qint32 maxIndex) const;

    static constexpr qint64 kMaxMapBytes = 4 << 20;

private:
    void Read(clsJsonMap& json);

    QString m_strFileName;
    QStringList m_errors;
    HistorianConfig m_config;
};

} // namespace qv
