#pragma once
// clsAlarmStatusFile: where a running alarm server tells `quorvel-alarms --status`
// how it is doing, and the lock that keeps a second server off the same map — the
// status file and lock every long-running program keeps (clsServiceStatus: one
// file per map in the user's runtime folder, written atomically, a lock held while
// the server runs), with what an alarm server has to say in it.
// One thread.
#include "service/clsServiceStatus.h"
#include <QString>

namespace qv {

class clsAlarmServer;

class clsAlarmStatusFile {
public:
    explicit clsAlarmStatusFile(const QString& mapFile, const QString& folder = QString());

    // False (with `error`) when a server runs for the map already.
    bool Claim(QString& error) { return m_status.Claim(error); }
    void Write(const clsAlarmServer& server, const QString& store, const QString& journal, qint64 cycles);
    void Release() { m_status.Release(); }
    // The text --status prints; false when no server runs for the map.
    bool Describe(QString& text) const;

private:
    clsServiceStatus m_status;
};

} // namespace qv
