#pragma once
// clsBridge: keeps a variable store in step with the devices of a tag map. It owns
// one link per device (each on its own thread) and does all store work on the
// thread it lives on, as the stores require.
//
// Each turn (every 20 ms, and at once when a link has news):
//   1. values that changed on a device are written to their elements; the stamps of
//      these writes are remembered as the bridge's own;
//   2. elements whose stamps moved since the last turn are passed to the tags that
//      write them, unless the stamps are the bridge's own, so nothing it read from
//      a device goes back to one; elements written before the bridge started are
//      not sent;
//   3. a device's connection state goes to its state element (True while connected).
// A store that fails is reported once and retried every turn; device values that
// could not be stored wait, the newest per element, until it works again.
#include "bridge/clsDeviceLink.h"
#include "bridge/clsTagMap.h"
#include "runtime/IVarStore.h"
#include <QHash>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

struct DeviceStatus {
    QString strName;
    QString strProtocol;
    QString strEndpoint;
    LinkStatus status;
};

class clsBridge : public QObject {
    Q_OBJECT
public:
    using Reporter = std::function<void(const QString&)>;

    // `map` must be accepted (Ok()). Reports go to `report` on this object's thread.
    clsBridge(const clsTagMap& map, VarStoreRef store, Reporter report, QObject* parent = nullptr);
    ~clsBridge() override;

    // Checks the map against the store, fetches passwords and starts every link.
    // False (with the reasons reported) when the bridge cannot start; nothing runs then.
    bool Start();
    // Ends every link, writes False to the state elements; idempotent.
    void Stop();

    QList<DeviceStatus> Statuses() const { return m_statuses; }
    // Called after each turn in which a status changed.
    std::function<void()> onStatusChanged;

    // One turn, for callers that drive the bridge without an event loop.
    void Turn();

private:
    struct Route {
        int lDevice = 0;
        int lTag = 0;
    };

    void Wake();
    void StoreValue(qint32 element, const QVariant& value);
    void FlushPending();
    void PassChanges();
    void StoreFailed(const clsError& e);
    void StoreWorks();

    clsTagMap m_map;
    VarStoreRef m_store;
    Reporter m_report;
    std::vector<std::unique_ptr<clsDeviceLink>> m_links;
    QList<DeviceStatus> m_statuses;
    QHash<qint32, QList<Route>> m_writeRoutes;   // element -> tags that write it to a device
    QHash<qint32, VarStamp> m_ownStamps;          // element -> stamps of the bridge's last write
    QList<QPair<qint32, QVariant>> m_pending;     // values waiting for the store, in arrival order
    qint64 m_llCursor = 0;
    bool m_bStoreFailed = false;
    bool m_bRunning = false;
    QTimer m_timer;
    std::atomic<bool> m_bWakePending{false};
};

} // namespace qv
