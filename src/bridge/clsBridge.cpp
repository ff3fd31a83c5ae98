#include "bridge/clsBridge.h"
#include "bridge/clsModbusLink.h"
#include "bridge/clsMqttLink.h"
#include "platform/clsError.h"

namespace qv {

namespace {
constexpr int kTurnMs = 20;
}

clsBridge::clsBridge(const clsTagMap& map, VarStoreRef store, Reporter report, QObject* parent)
    : QObject(parent), m_map(map), m_store(std::move(store)), m_report(std::move(report)) {
    m_timer.setInterval(kTurnMs);
    connect(&m_timer, &QTimer::timeout, this, &clsBridge::Turn);
}

clsBridge::~clsBridge() { Stop(); }

bool clsBridge::Start() {
    if (m_bRunning) return true;
    try {
        const QStringList beyond = m_map.CheckElements(m_store->MaxIndex());
        if (!beyond.isEmpty()) {
            for (const QString& e : beyond) m_report(e);
            m_report(QStringLiteral("%1: map refused for the store %2").arg(m_map.FileName(), m_store->DisplayUrl()));
            return false;
        }
    } catch (const clsError& e) {
        m_report(QStringLiteral("store %1: %2").arg(m_store->DisplayUrl(), e.Description()));
        return false;
    }
    QStringList passwords;
    try {
        for (const DeviceConfig& d : m_map.Devices()) passwords << clsTagMap::ReadSecret(d);
    } catch (const clsError& e) {
        m_report(e.Description());
        return false;
    }

    m_writeRoutes.clear();
    for (int di = 0; di < m_map.Devices().size(); ++di) {
        const DeviceConfig& d = m_map.Devices()[di];
        for (int ti = 0; ti < d.tags.size(); ++ti)
            if (d.tags[ti].Writes()) m_writeRoutes[d.tags[ti].lElement].append({di, ti});
        if (d.eProtocol == DeviceConfig::Protocol::Mqtt) m_links.push_back(std::make_unique<clsMqttLink>(d));
        else m_links.push_back(std::make_unique<clsModbusLink>(d));
        m_links.back()->onActivity = [this] { Wake(); };
        m_statuses.append({d.strName,
                           d.eProtocol == DeviceConfig::Protocol::Mqtt ? QStringLiteral("mqtt") : QStringLiteral("modbus"),
                           d.Endpoint(), LinkStatus()});
        if (d.stateElement) m_pending.append({*d.stateElement, false});
    }
    // Only what others write from now on goes to the devices.
    try {
        m_store->Poll();
        m_llCursor = m_store->ChangeSequence();
    } catch (const clsError& e) {
        StoreFailed(e);
    }
    for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->Start(passwords[int(i)]);
    for (QString& p : passwords) p.fill(QChar(0));
    m_bRunning = true;
    m_timer.start();
    Turn();
    return true;
}

void clsBridge::Stop() {
    if (!m_bRunning) return;
    m_bRunning = false;
    m_timer.stop();
    for (auto& link : m_links) link->Stop();
    Turn(); // values and reports that came in before the links ended
    for (const DeviceConfig& d : m_map.Devices())
        if (d.stateElement) m_pending.append({*d.stateElement, false});
    FlushPending();
    if (onStatusChanged) onStatusChanged();
}

void clsBridge::Wake() {
    // Called on link threads: one queued turn at a time is enough.
    if (m_bWakePending.exchange(true)) return;
    QMetaObject::invokeMethod(this, [this] {
        m_bWakePending = false;
        if (m_bRunning) Turn();
    }, Qt::QueuedConnection);
}

void clsBridge::Turn() {
    bool statusChanged = false;
    for (size_t i = 0; i < m_links.size(); ++i) {
        clsDeviceLink::Taken t = m_links[i]->Take();
        for (const QString& r : t.reports) m_report(r);
        const DeviceConfig& d = m_links[i]->Device();
        for (const LinkReading& r : t.readings) m_pending.append({d.tags[r.lTag].lElement, r.value});
        const bool wasUp = m_statuses[int(i)].status.eState == LinkStatus::State::Connected;
        const bool isUp = t.status.eState == LinkStatus::State::Connected;
        m_statuses[int(i)].status = t.status; // counters move without a change of state
        if (t.bStatusChanged) {
            statusChanged = true;
            if (d.stateElement && wasUp != isUp) m_pending.append({*d.stateElement, isUp});
        }
    }
    FlushPending();
    if (m_bRunning) PassChanges();
    if (statusChanged && onStatusChanged) onStatusChanged();
}

void clsBridge::FlushPending() {
    if (m_pending.isEmpty()) return;
    // Only the newest value of an element matters to the store.
    QHash<qint32, int> newest;
    for (int i = 0; i < m_pending.size(); ++i) newest[m_pending[i].first] = i;
    int done = 0;
    try {
        for (; done < m_pending.size(); ++done) {
            const auto& p = m_pending[done];
            if (newest.value(p.first) != done) continue;
            StoreValue(p.first, p.second);
        }
        m_pending.clear();
        StoreWorks();
    } catch (const clsError& e) {
        m_pending.remove(0, done);
        StoreFailed(e);
    }
}

void clsBridge::StoreValue(qint32 element, const QVariant& value) {
    m_store->SetValue(element, value);
    m_ownStamps.insert(element, m_store->CachedStamp(element));
}

void clsBridge::PassChanges() {
    if (m_writeRoutes.isEmpty()) return;
    try {
        const QList<qint32> changed = m_store->ChangedSince(m_llCursor);
        for (qint32 e : changed) {
            const auto route = m_writeRoutes.constFind(e);
            if (route == m_writeRoutes.constEnd()) continue;
            const VarStamp stamp = m_store->CachedStamp(e);
            const auto own = m_ownStamps.constFind(e);
            if (own != m_ownStamps.constEnd() && own.value() == stamp) continue;
            m_ownStamps.remove(e);
            const QVariant value = m_store->GetValue(e);
            for (const Route& r : route.value()) m_links[size_t(r.lDevice)]->Write(r.lTag, value);
        }
        StoreWorks();
    } catch (const clsError& e) {
        StoreFailed(e);
    }
}

void clsBridge::StoreFailed(const clsError& e) {
    if (m_bStoreFailed) return;
    m_bStoreFailed = true;
    m_report(QStringLiteral("store %1 fails: %2; trying again every %3 ms")
                 .arg(m_store->DisplayUrl(), e.Description())
                 .arg(kTurnMs));
}

void clsBridge::StoreWorks() {
    if (!m_bStoreFailed) return;
    m_bStoreFailed = false;
    m_report(QStringLiteral("store %1 works again").arg(m_store->DisplayUrl()));
}

} // namespace qv
