#pragma once
// clsAlarmMap: the alarms a server watches, read from one hand-written JSON file
// (docs/alarms.md describes it) through the shared map loader: every key checked,
// each fault as "FILE:LINE: json.path: reason", the whole file validated before
// anything starts, regular files only, a size limit held while reading. A map is
// accepted whole or refused whole.
//
// Values only after Load; any thread may read a loaded map.
#include "alarms/modAlarmTypes.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class clsAlarmMap {
public:
    static constexpr int kDefaultCycleMs = 100;
    static constexpr qint64 kMaxBytes = 64 << 20;

    static clsAlarmMap Load(const QString& fileName);
    static clsAlarmMap Parse(const QByteArray& text, const QString& fileName);

    bool Ok() const { return m_errors.isEmpty(); }
    const QStringList& Errors() const { return m_errors; }
    const QList<AlarmConfig>& Alarms() const { return m_alarms; }
    int CycleMs() const { return m_lCycleMs; }
    const QString& FileName() const { return m_strFileName; }

    // Faults that need the store: elements beyond its last one. Same form as Errors().
    QStringList CheckElements(qint32 maxIndex) const;

private:
    QString m_strFileName;
    QStringList m_errors;
    QList<AlarmConfig> m_alarms;
    int m_lCycleMs = kDefaultCycleMs;
    friend class clsAlarmMapReader;
};

} // namespace qv
