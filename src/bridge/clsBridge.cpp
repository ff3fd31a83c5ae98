#include "bridge/clsBridge.h"
#include "bridge/clsModbusLink.h"
#include "bridge/clsMqttLink.h"
#include "platform/clsError.h"
#include <QDateTime>

namespace qv {

namespace {
constexpr int kTurnMs = 20;
constexpr qint64 kReportWindowMs = 10000;
constexpr qint64 kRiseHoldMs = 2000;
}

clsBridge::clsBridge(const clsTagMap& map, VarStoreRef store, Reporter report, QObject* parent)
    : QObject(parent), m_map(map), m_store(std::move(store)), m_report(std::move(report)),
      m_limiter([this](const QString& text) { m_report(text); }, kReportWindowMs) {
    m_timer.setInterval(kTurnMs);
    connect(&m_timer, &QTimer::timeout, this, &clsBridge::Turn);
    m_beatTimer.setInterval(1000);
    connect(&m_beatTimer, &QTimer::timeout, this, &clsBridge::Beat);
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
        for (const DeviceConfig& d : m_map.Devices()) {
            clsTagMap::CheckTlsFiles(d);
            passwords << clsTagMap::ReadSecret(d);
        }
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
        m_debounce.emplace_back(kRiseHoldMs);
    }
    ShowStates(true);
    // Only what others write from now on goes to the devices.
    try {
        m_store->Poll();
        m_llCursor = m_store->ChangeSequence();
        for (auto it = m_writeRoutes.constBegin(); it != m_writeRoutes.constEnd(); ++it)
            m_seenStamps.insert(it.key(), m_store->GetStamp(it.key()));
    } catch (const clsError& e) {
        StoreFailed(e);
    }
    for (size_t i = 0; i < m_links.size(); ++i) m_links[i]->Start(passwords[int(i)]);
    for (QString& p : passwords) p.fill(QChar(0));
    m_bRunning = true;
    m_timer.start();
    if (m_map.HeartbeatElement()) {
        m_heartbeat = std::make_unique<clsHeartbeat>(m_store, *m_map.HeartbeatElement());
        Beat();
        m_beatTimer.start();
    }
    Turn();
    return true;
}

void clsBridge::Stop() {
    if (!m_bRunning) return;
    m_bRunning = false;
    m_timer.stop();
    m_beatTimer.stop();
    for (auto& link : m_links) link->Stop();
    Turn(); // values and reports that came in before the links ended
    m_limiter.Flush(true);
    ShowStates(true);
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
    // Store changes by others first: a device reading taken in the same turn must
    // not overwrite an operator's value before it was seen and sent.
    const bool bPassed = !m_bRunning || PassChanges();
    bool statusChanged = false;
    for (size_t i = 0; i < m_links.size(); ++i) {
        clsDeviceLink::Taken t = m_links[i]->Take();
        for (const LinkReport& r : t.reports) m_limiter.Report(r.strKey, r.strText);
        const DeviceConfig& d = m_links[i]->Device();
        for (const LinkReading& r : t.readings) m_pending.append({d.tags[r.lTag].lElement, r.value});
        m_statuses[int(i)].status = t.status; // counters move without a change of state
        statusChanged = statusChanged || t.bStatusChanged;
    }
    m_limiter.Flush();
    ShowStates(false);
    // "Works again" only when reads and writes both went through: a store that
    // another writer holds locked still reads, and must not be reported as
    // failing and working in turn.
    if (FlushPending() && bPassed) StoreWorks();
    if (statusChanged && onStatusChanged) onStatusChanged();
}

void clsBridge::ShowStates(bool all) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    auto show = [&](qint32 element, bool up) {
        const auto it = m_shown.constFind(element);
        if (!all && it != m_shown.constEnd() && it.value() == up) return;
        m_shown.insert(element, up);
        m_pending.append({element, up});
    };
    for (int i = 0; i < m_map.Devices().size(); ++i) {
        const DeviceConfig& d = m_map.Devices()[i];
        const LinkStatus st = m_statuses.value(i).status;
        const bool up = m_bRunning && st.eState == LinkStatus::State::Connected;
        const bool shown = size_t(i) < m_debounce.size() ? m_debounce[size_t(i)].Update(up, now) : up;
        if (d.stateElement) show(*d.stateElement, shown);
        for (auto it = d.unitStateElements.constBegin(); it != d.unitStateElements.constEnd(); ++it)
            show(it.value(), shown && !st.silentUnits.contains(it.key()));
    }
}

void clsBridge::Beat() {
    if (!m_heartbeat) return;
    try {
        m_heartbeat->Beat();
        StoreWorks();
    } catch (const clsError& e) {
        StoreFailed(e);
    }
}

bool clsBridge::FlushPending() {
    if (m_pending.isEmpty()) return true;
    // Only the newest value of an element matters to the store.
    QHash<qint32, int> newest;
    newest.reserve(m_pending.size());
    for (int i = 0; i < m_pending.size(); ++i) newest.insert(m_pending[i].first, i);
    QList<VarWrite> batch;
    batch.reserve(newest.size());
    for (int i = 0; i < m_pending.size(); ++i) {
        const auto& p = m_pending[i];
        if (newest.value(p.first) != i) continue;
        VarWrite w{p.first, p.second, {}};
        // An element that is also written to a device: someone may have written
        // it since the last look (another program, between two turns, or even
        // between a check and a write of ours). Then that value goes to the
        // device next turn and this older reading is dropped; the store checks
        // and writes in one step.
        if (m_writeRoutes.contains(p.first)) w.lIfCount = m_seenStamps.value(p.first).lCount;
        batch.append(std::move(w));
    }
    // The whole turn in one write of the store: one transaction, not one per value.
    for (int attempt = 0;; ++attempt) {
        try {
            const QList<bool> written = m_store->SetValues(batch);
            for (qsizetype i = 0; i < batch.size(); ++i) {
                if (!written.value(i)) continue;
                if (!batch[i].lIfCount) m_ownValues.insert(batch[i].lIndex, batch[i].value);
                RecordOwnWrite(batch[i].lIndex);
            }
            m_pending.clear();
            return true;
        } catch (const clsError& e) {
            // A store made smaller under the running bridge refuses the whole batch:
            // the elements it no longer has are dropped, the others go in again.
            if (e.Number() == 9 && attempt == 0 && DropBeyondStore(batch)) continue;
            // Nothing of the batch was written: it waits, the newest value per
            // element in arrival order, for the next turn.
            m_pending.clear();
            m_pending.reserve(batch.size());
            for (const VarWrite& w : batch) m_pending.append({w.lIndex, w.value});
            StoreFailed(e);
            return false;
        }
    }
}

bool clsBridge::DropBeyondStore(QList<VarWrite>& batch) {
    qint32 max = 0;
    try {
        max = m_store->MaxIndex();
    } catch (const clsError&) {
        return false;
    }
    const qsizetype before = batch.size();
    batch.removeIf([&](const VarWrite& w) {
        if (w.lIndex >= 0 && w.lIndex <= max) return false;
        m_limiter.Report(QStringLiteral("beyond store"),
                         QStringLiteral("store %1 has no element %2 (it holds 0..%3 now): its value is not stored")
                             .arg(m_store->DisplayUrl()).arg(w.lIndex).arg(max));
        return true;
    });
    m_limiter.Flush();
    return batch.size() != before;
}

void clsBridge::RecordOwnWrite(qint32 element) {
    const VarStamp stamp = m_store->CachedStamp(element);
    m_ownStamps.insert(element, stamp);
    if (m_writeRoutes.contains(element)) m_seenStamps.insert(element, stamp);
}

bool clsBridge::PassChanges() {
    if (m_writeRoutes.isEmpty() && m_ownValues.isEmpty()) return true;
    try {
        const QList<qint32> changed = m_store->ChangedSince(m_llCursor);
        for (qint32 e : changed) {
            const auto route = m_writeRoutes.constFind(e);
            const auto mine = m_ownValues.constFind(e);
            if (route == m_writeRoutes.constEnd() && mine == m_ownValues.constEnd()) continue;
            const VarStamp stamp = m_store->CachedStamp(e);
            if (route != m_writeRoutes.constEnd()) m_seenStamps.insert(e, stamp);
            const auto own = m_ownStamps.constFind(e);
            if (own != m_ownStamps.constEnd() && own.value() == stamp) continue;
            m_ownStamps.remove(e);
            if (route == m_writeRoutes.constEnd()) {
                // A newer reading of the same turn, if any, replaces this one.
                m_pending.append({e, mine.value()});
                continue;
            }
            // A device reading of the element still waiting for the store is older
            // than this value.
            m_pending.removeIf([e](const QPair<qint32, QVariant>& p) { return p.first == e; });
            const QVariant value = m_store->GetValue(e);
            for (const Route& r : route.value()) m_links[size_t(r.lDevice)]->Write(r.lTag, value);
        }
        return true;
    } catch (const clsError& e) {
        StoreFailed(e);
        return false;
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
