/*
 * Holds the state shared by each device link, split between the link's own thread, which runs a
 * derived Run(), and the bridge's thread. Everything they exchange sits behind one mutex. Write
 * queues a value and marks its tag as waiting, so Push discards readings of that tag until
 * TakeWrites hands the queue over. Take empties readings and reports and copies the status in one
 * locked step. WaitUntil sleeps on the condition variable, which a queued write or a stop request
 * wakes.
 */
#include "bridge/clsDeviceLink.h"
#include <QDateTime>
#include <chrono>
#include <cmath>

namespace qv {

// Gives the state names used in the status file; a value outside the enum gives an empty string.
QString StateText(LinkStatus::State s) {
    switch (s) {
    case LinkStatus::State::Connecting: return QStringLiteral("connecting");
    case LinkStatus::State::Connected: return QStringLiteral("connected");
    case LinkStatus::State::NotAnswering: return QStringLiteral("not answering");
    case LinkStatus::State::Stopped: return QStringLiteral("stopped");
    }
    return QString();
}

// The per-tag vectors are sized to the tag list, and every tag argument below indexes them without
// a bounds check. Because m_bStatusChanged starts true, the first Take() reports the initial
// Connecting state.
clsDeviceLink::clsDeviceLink(DeviceConfig device) : m_device(std::move(device)) {
    m_writesWaiting.assign(size_t(m_device.tags.size()), 0);
    m_lastPushed.resize(m_device.tags.size());
    m_strName = QStringLiteral("device %1 (%2 %3)")
                    .arg(m_device.strName,
                         m_device.eProtocol == DeviceConfig::Protocol::Mqtt ? QStringLiteral("mqtt") : QStringLiteral("modbus"),
                         m_device.Endpoint());
    m_status.llSinceMs = QDateTime::currentMSecsSinceEpoch();
}

clsDeviceLink::~clsDeviceLink() {
    // Derived classes stop their thread in their own destructor; this is the last guard.
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mx);
            m_bStop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
}

void clsDeviceLink::Start(const QString& password) {
    m_thread = std::thread([this, password] { Run(password); });
}

// The flag is set under the lock before the notify, so a WaitUntil in progress sees it and returns
// at once. Marking the status changed after the join lets the next Take() carry Stopped to the
// bridge.
void clsDeviceLink::Stop() {
    {
        std::lock_guard lock(m_mx);
        m_bStop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_mx);
    m_status.eState = LinkStatus::State::Stopped;
    m_status.llSinceMs = QDateTime::currentMSecsSinceEpoch();
    m_bStatusChanged = true;
}

// Readings of the tag that are already waiting are removed as well, because they were taken before
// this value. Two writes before the next TakeWrites leave the counter at 2.
void clsDeviceLink::Write(int tag, const QVariant& value) {
    {
        std::lock_guard lock(m_mx);
        m_writes.push_back({tag, value});
        ++m_writesWaiting[size_t(tag)];
        m_readings.removeIf([tag](const LinkReading& r) { return r.lTag == tag; });
    }
    m_cv.notify_all();
}

// Swapping under one lock means each reading and report is handed over exactly once, even while
// the link thread keeps adding new ones.
clsDeviceLink::Taken clsDeviceLink::Take() {
    std::lock_guard lock(m_mx);
    Taken t;
    t.readings.swap(m_readings);
    t.reports.swap(m_reports);
    t.bStatusChanged = m_bStatusChanged;
    t.status = m_status;
    m_bStatusChanged = false;
    return t;
}

bool clsDeviceLink::StopRequested() {
    std::lock_guard lock(m_mx);
    return m_bStop;
}

// Example: with a deadline 500 ms away and a write queued after 100 ms, the wait returns at 100
// ms. The predicate also guards against spurious wakeups.
void clsDeviceLink::WaitUntil(qint64 deadlineMs) {
    std::unique_lock lock(m_mx);
    const qint64 wait = deadlineMs - NowMs();
    if (wait <= 0 || m_bStop || !m_writes.empty()) return;
    m_cv.wait_for(lock, std::chrono::milliseconds(wait), [this] { return m_bStop || !m_writes.empty(); });
}

std::deque<clsDeviceLink::PendingWrite> clsDeviceLink::TakeWrites() {
    std::lock_guard lock(m_mx);
    std::deque<PendingWrite> out;
    out.swap(m_writes);
    // The counter is reset and not decremented, because every queued write of the tag is taken at
    // the same moment.
    for (const PendingWrite& w : out) m_writesWaiting[size_t(w.lTag)] = 0;
    return out;
}

// Uses the steady clock so that deadlines ignore wall-clock changes, while the LinkStatus times
// use wall-clock milliseconds.
qint64 clsDeviceLink::NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// With a band of 0.5 and a last value of 10.0, a reading of 10.3 is discarded and 10.6 passes,
// becoming the new last value. The first reading, strings, bools and a band of 0 always pass.
bool clsDeviceLink::Push(int tag, const QVariant& value) {
    std::lock_guard lock(m_mx);
    if (m_writesWaiting[size_t(tag)] > 0) return false;
    const double band = m_device.tags[tag].dDeadband;
    const QVariant& last = m_lastPushed[tag];
    if (band > 0 && last.isValid() && value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Bool &&
        std::fabs(value.toDouble() - last.toDouble()) < band)
        return false;
    m_lastPushed[tag] = value;
    m_readings.append({tag, value});
    return true;
}

void clsDeviceLink::NoteWritten(int tag, const QVariant& value) {
    std::lock_guard lock(m_mx);
    m_lastPushed[tag] = value;
}

void clsDeviceLink::ForgetPushed(int tag) {
    std::lock_guard lock(m_mx);
    m_lastPushed[tag] = QVariant();
}

// Notify runs outside the lock, so onActivity never runs while the mutex is held.
void clsDeviceLink::Report(const QString& text, const QString& key) {
    {
        std::lock_guard lock(m_mx);
        m_reports.append({key, text});
    }
    Notify();
}

void clsDeviceLink::SetSilentUnits(const QList<int>& units) {
    {
        std::lock_guard lock(m_mx);
        if (m_status.silentUnits == units) return;
        m_status.silentUnits = units;
        m_bStatusChanged = true;
    }
    Notify();
}

// The since time moves only on a real change of state. Repeating the same error leaves its time
// alone and sends no notify.
void clsDeviceLink::SetState(LinkStatus::State s, const QString& error) {
    bool changed = false;
    {
        std::lock_guard lock(m_mx);
        if (m_status.eState != s) {
            m_status.eState = s;
            m_status.llSinceMs = QDateTime::currentMSecsSinceEpoch();
            changed = true;
        }
        if (!error.isEmpty() && error != m_status.strLastError) {
            m_status.strLastError = error;
            m_status.llLastErrorMs = QDateTime::currentMSecsSinceEpoch();
            changed = true;
        }
        m_bStatusChanged = m_bStatusChanged || changed;
    }
    if (changed) Notify();
}

// Unlike SetState, this updates the time even when the text is unchanged, and it does not call
// Notify.
void clsDeviceLink::NoteError(const QString& error) {
    std::lock_guard lock(m_mx);
    m_status.strLastError = error;
    m_status.llLastErrorMs = QDateTime::currentMSecsSinceEpoch();
    m_bStatusChanged = true;
}

// This does not mark the status changed. The bridge copies the whole status on every Take(), so
// the counters still reach it.
void clsDeviceLink::Count(qint64 polls, qint64 requests, qint64 writes, qint64 dropped) {
    std::lock_guard lock(m_mx);
    m_status.llPolls += polls;
    m_status.llRequests += requests;
    m_status.llWrites += writes;
    m_status.llDropped += dropped;
}

void clsDeviceLink::Notify() {
    if (onActivity) onActivity();
}

// The state is set on every call, but the report goes out once until Up(). The dropped count at
// this moment is kept. For example, 7 dropped here and 12 at Up() reports 5.
void clsDeviceLink::Down(const QString& error) {
    SetState(LinkStatus::State::NotAnswering, error);
    if (m_bDownReported) return;
    m_bDownReported = true;
    {
        std::lock_guard lock(m_mx);
        m_llDroppedAtDown = m_status.llDropped;
    }
    Report(QStringLiteral("%1 does not answer: %2; trying again with growing pauses, values written to it "
                          "meanwhile are dropped")
               .arg(m_strName, error),
           m_strName + QStringLiteral(" down"));
}

void clsDeviceLink::Up() {
    SetState(LinkStatus::State::Connected);
    if (!m_bDownReported) return;
    m_bDownReported = false;
    qint64 dropped = 0;
    {
        std::lock_guard lock(m_mx);
        dropped = m_status.llDropped - m_llDroppedAtDown;
    }
    // The " down" and " up" keys differ, so the limiter sums failures and recoveries separately.
    Report(dropped ? QStringLiteral("%1 answers again; %2 values written meanwhile were dropped").arg(m_strName).arg(dropped)
                   : QStringLiteral("%1 answers again").arg(m_strName),
           m_strName + QStringLiteral(" up"));
}

} // namespace qv
