#pragma once
// clsBridgeStatusFile: where a running bridge tells `quorvel-bridge --status` how
// its devices are doing. One file per map (named after the map's absolute path)
// in the user's runtime folder ($XDG_RUNTIME_DIR/quorvel-bridge, else a folder of
// the user's own under the temporary folder), written atomically. A lock beside it
// is held while the bridge runs: a second bridge on the same map is refused, since
// two would write every value twice, and a file without a holder of the lock is
// an old one and means that no bridge runs.
//
// The file holds names, endpoints, states, errors and counters; never a password.
#include "bridge/clsBridge.h"
#include <QLockFile>
#include <QString>
#include <memory>

namespace qv {

class clsBridgeStatusFile {
public:
    // `folder` empty: the runtime folder described above.
    explicit clsBridgeStatusFile(const QString& mapFile, const QString& folder = QString());
    ~clsBridgeStatusFile();

    QString Path() const { return m_strPath; }

    // Takes the lock; false (with `error`) when another bridge holds it or the
    // folder cannot be made.
    bool Claim(QString& error);
    void Write(const QList<DeviceStatus>& devices, const QString& storeUrl);
    // Removes the file and gives up the lock.
    void Release();

    // The text --status prints; false when no bridge runs for the map.
    bool Describe(QString& text) const;

private:
    QString m_strMap;
    QString m_strPath;
    std::unique_ptr<QLockFile> m_lock;
    qint64 m_llStartedMs = 0;
};

} // namespace qv
