#pragma once
// clsDeviceLink: the connection to one device (a Modbus TCP server or an MQTT
// broker), run on a thread of its own so that a device that does not answer holds
// up nobody else. The bridge's thread owns the store and talks to a link only
// through the calls below, which are safe from any thread:
//   - Write() queues a store value for a tag that writes; the link sends each
//     queued value once, in order, or drops it (and says so) while the device
//     does not answer: a command held back and sent minutes later could start a
//     machine nobody is watching any more.
//   - Take() hands over what the link has learned since the last call: tag values
//     that changed on the device, report lines (each failure once, each recovery
//     once) and whether its status changed.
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
};

QString StateText(LinkStatus::State s);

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
        QStringList reports;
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
    std::deque<PendingWrite> TakeWrites();
    static qint64 NowMs(); // steady clock

    void Push(int tag, const QVariant& value);
    void Report(const QString& text);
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
    QList<LinkReading> m_readings;
    QStringList m_reports;
    LinkStatus m_status;
    bool m_bStatusChanged = true;
    bool m_bDownReported = false;
    qint64 m_llDroppedAtDown = 0;
};

} // namespace qv
