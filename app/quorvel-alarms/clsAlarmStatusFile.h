#pragma once
// clsAlarmStatusFile: where a running alarm server tells `quorvel-alarms --status`
// how it is doing, and the lock that keeps a second server off the same map. One
// file per map (named after the map's absolute path) in the user's runtime folder
// ($XDG_RUNTIME_DIR/quorvel-alarms, else a folder of the user's own under the
// temporary folder), written atomically; the lock beside it is held while the
// server runs, so a file without a holder is an old one.
#include <QLockFile>
#include <QString>
#include <memory>

namespace qv {

class clsAlarmServer;

class clsAlarmStatusFile {
public:
    explicit clsAlarmStatusFile(const QString& mapFile, const QString& folder = QString());
    ~clsAlarmStatusFile();

    bool Claim(QString& error);
    void Write(const clsAlarmServer& server, const QString& store, const QString& journal, qint64 cycles);
    void Release();
    // The text --status prints; false when no server runs for the map.
    bool Describe(QString& text) const;

private:
    QString m_strMap;
    QString m_strPath;
    std::unique_ptr<QLockFile> m_lock;
    qint64 m_llStartedMs = 0;
};

} // namespace qv
