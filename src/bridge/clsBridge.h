#pragma once
// clsBridge: keeps a variable store in step with the devices of a tag map. It owns
// one link per device (each on its own thread) and does all store work on the
// thread it lives on, as the stores require.
//
// Each turn (every 20 ms, and at once when a link has news):
//   1. elements whose stamps moved since the last turn are passed to the tags that
//      write them, unless the stamps are the bridge's own, so nothing it read from
//      a device goes back to one; elements written before the bridge started are
//      not sent. This comes first, so that a device reading of the same turn never
//      hides an operator's value: each store change by someone else reaches the
//      device once, or is reported dropped, whatever the device does meanwhile.
//      An element only the bridge writes (a reading of a tag that does not write,
//      a state element) that someone else wrote gets the bridge's value back in
//      the same turn: the store shows what the device has, not a panel's initial
//      value or a stray write, even when the device value does not change again;
//   2. values that changed on a device are written to their elements; the stamps of
//      these writes are remembered as the bridge's own. A reading of an element
//      that is also written, whose stamp moved since the bridge last looked, is
//      dropped: the newer store value goes to the device in the next turn;
//   3. a device's connection state goes to its state element (True while connected;
//      a fall at once, a rise after a fall only once it held for two seconds, so
//      a flapping device shows False instead of blinking), and a Modbus unit's to
//      its unit state element (True while connected and that unit answers).
// Reports of a flapping device are summed up (clsReportLimiter: the first at
// once, then one line per ten seconds); the heartbeat element, if the map has
// one, counts up once a second.
// All values of a turn go to the store in one batch (IVarStore::SetValues: one
// transaction), which is written whole or not at all. A store that fails is
// reported once and retried every turn; device values that could not be stored
// wait, the newest per element, until it works again. Elements a store made
// smaller under the running bridge no longer has are reported and dropped.
#include "bridge/clsDeviceLink.h"
#include "bridge/clsTagMap.h"
#include "runtime/IVarStore.h"
#include "service/clsHeartbeat.h"
#include "service/clsReportLimiter.h"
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
    void Beat();
    void ShowStates(bool all);
    // Takes out of `batch` the elements the store no longer has (it was made
    // smaller under the running bridge), reported; true when there were any.
    bool DropBeyondStore(QList<VarWrite>& batch);
    // Remembers the stamp of a write this bridge just made to the store.
    void RecordOwnWrite(qint32 element);
    // Both false when the store failed (reported).
    bool FlushPending();
    bool PassChanges();
    void StoreFailed(const clsError& e);
    void StoreWorks();

    clsTagMap m_map;
    VarStoreRef m_store;
    Reporter m_report;
    std::vector<std::unique_ptr<clsDeviceLink>> m_links;
    QList<DeviceStatus> m_statuses;
    QHash<qint32, QList<Route>> m_writeRoutes;   // element -> tags that write it to a device
    QHash<qint32, VarStamp> m_ownStamps;          // element -> stamps of the bridge's last write
    QHash<qint32, QVariant> m_ownValues;          // element only the bridge writes -> what it last wrote
    QHash<qint32, VarStamp> m_seenStamps;         // written element -> its stamp when last looked at
    QList<QPair<qint32, QVariant>> m_pending;     // values waiting for the store, in arrival order
    qint64 m_llCursor = 0;
    bool m_bStoreFailed = false;
    bool m_bRunning = false;
    QTimer m_timer;
    QTimer m_beatTimer;
    clsReportLimiter m_limiter;
    std::unique_ptr<clsHeartbeat> m_heartbeat;
    std::vector<clsStateDebounce> m_debounce;      // per device
    QHash<qint32, bool> m_shown;                   // state element -> value last written
    std::atomic<bool> m_bWakePending{false};
};

} // namespace qv
