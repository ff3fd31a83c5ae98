#pragma once
// clsDeviceLink: the connection to one device (a Modbus TCP server or an MQTT
// broker), run on a thread of its own so that a device that does not answer holds
// up nobody else. The bridge's thread owns the store and talks to a link only
// through the calls below, which are safe from any thread:
//   - Write() queues a store value for a tag that writes; the link sends each
//     queued value once, in order, or drops it (and says so) while the device
//     does not answer: a command held back and sent minutes later could start a
//     machine nobody is watching any more. From the moment a value is queued
//     until the link has sent or dropped it, readings of that tag are discarded:
//     they were taken before the write and would put the old device value over
//     the one the operator just gave.
//   - Take() hands over what the link has learned since the last call: tag values
//     that changed on the device, report lines (each failure once, each recovery
//     once; those of a flapping connection carry a key, so that the bridge can sum
//     them up) and whether its status changed.
// `onActivity` is called on the link's thread whenever there is something to
// take; it must only wake the bridge's thread.
#include "bridge/clsTagMap.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qv {

struct LinkStatus {
    enum class State { Connecting, Connected, NotAnswering, Stopped };
    State eState = State::Connecting;
    qint64 llSinceMs = 0;       // when eState began (ms since 1970)
    QString strLastError;       // the last fault seen, kept after recovery
    qint64 llLastErrorMs = 0;
    qint64 llPolls = 0;         // Modbus: completed poll rounds
    qint64 llRequests = 0;      // requests sent (reads and writes) / MQTT: messages received
    qint64 llWrites = 0;        // values written to the device
    qint64 llDropped = 0;       // values dropped while it did not answer or that it refused
    QList<int> silentUnits;     // Modbus: units that do not answer while others do, ascending
};

QString StateText(LinkStatus::State s);

struct LinkReport {
    QString strKey;             // reports of one key may be summed up (clsReportLimiter); empty: always shown
    QString strText;
};

struct LinkReading {
    int lTag = 0;               // position in the device's tag list
    QVariant value;
};

class clsDeviceLink {
public:
    explicit clsDeviceLink(DeviceConfig device);
    virtual ~clsDeviceLink();
    clsDeviceLink(const clsDeviceLink&) = delete;
    clsDeviceLink& operator=(const clsDeviceLink&) = delete;

    const DeviceConfig& Device() const { return m_device; }

    // `password` is used for the connection and kept nowhere else.
    void Start(const QString& password);
    // Asks the thread to end and waits for it (at most about one timeout).
    void Stop();

    void Write(int tag, const QVariant& value);

    struct Taken {
        QList<LinkReading> readings;
        QList<LinkReport> reports;
        bool bStatusChanged = false;
        LinkStatus status;
    };
    Taken Take();

    std::function<void()> onActivity;

protected:
    struct PendingWrite {
        int lTag = 0;
        QVariant value;
    };

    // The link's thread; returns when StopRequested().
    virtual void Run(const QString& password) = 0;

    bool StopRequested();
    // Waits until `deadlineMs` (steady clock), a queued write or a stop request.
    void WaitUntil(qint64 deadlineMs);
    // The queued writes; from now on readings of their tags count again, so the
    // caller sends or drops them before it takes the next reading.
    std::deque<PendingWrite> TakeWrites();
    static qint64 NowMs(); // steady clock

    // Hands a reading to the bridge; discarded (false) while a write of the tag
    // waits, or when a number stays within the tag's deadband of the last one
    // handed over (or written: NoteWritten). ForgetPushed: the next reading goes
    // through whatever it holds.
    bool Push(int tag, const QVariant& value);
    void NoteWritten(int tag, const QVariant& value);
    void ForgetPushed(int tag);
    void Report(const QString& text, const QString& key = QString());
    void SetSilentUnits(const QList<int>& units);
    void SetState(LinkStatus::State s, const QString& error = QString());
    void NoteError(const QString& error);
    void Count(qint64 polls, qint64 requests, qint64 writes, qint64 dropped);
    void Notify();

    // Failure and recovery reports, once each: Down() while it answered (or had
    // not been tried), Up() after a Down().
    void Down(const QString& error);
    void Up();

    DeviceConfig m_device;
    QString m_strName;          // "device NAME (PROTOCOL HOST:PORT)" for reports

private:
    std::thread m_thread;
    std::mutex m_mx;
    std::condition_variable m_cv;
    bool m_bStop = false;
    std::deque<PendingWrite> m_writes;
    std::vector<int> m_writesWaiting;  // per tag: queued writes not yet taken
    QList<QVariant> m_lastPushed;      // per tag: the last value handed over or written (deadband)
    QList<LinkReading> m_readings;
    QList<LinkReport> m_reports;
    LinkStatus m_status;
    bool m_bStatusChanged = true;
    bool m_bDownReported = false;
    qint64 m_llDroppedAtDown = 0;
};

} // namespace qv
