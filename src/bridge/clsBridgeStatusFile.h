#pragma once
// clsBridgeStatusFile: where a running bridge tells `quorvel-bridge --status` how
// its devices are doing: the bridge's use of service/clsServiceStatus (one file
// per map in the user's runtime folder, written atomically, and the lock that
// refuses a second bridge on the same map, since two would write every value
// twice).
//
// The file holds names, endpoints, states, errors and counters; never a password.
#include "bridge/clsBridge.h"
#include "service/clsServiceStatus.h"
#include <QString>

namespace qv {

class clsBridgeStatusFile {
public:
    // `folder` empty: the runtime folder described above.
    explicit clsBridgeStatusFile(const QString& mapFile, const QString& folder = QString());
    ~clsBridgeStatusFile();

    QString Path() const { return m_status.Path(); }

    // Takes the lock; false (with `error`) when another bridge holds it or the
    // folder cannot be made.
    bool Claim(QString& error);
    void Write(const QList<DeviceStatus>& devices, const QString& storeUrl);
    // Removes the file and gives up the lock.
    void Release();

    // The text --status prints; false when no bridge runs for the map.
    bool Describe(QString& text) const;

private:
    clsServiceStatus m_status;
};

} // namespace qv
