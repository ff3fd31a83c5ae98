#pragma once
// clsMqttLink: one MQTT broker. Subscribes to the topics of the tags that read,
// publishes the store values of the tags that write, and connects again by itself
// with pauses doubling from 250 ms up to retry_max_ms.
//
// No echo: a tag that both reads and writes one topic gets its own publication
// back from the broker; the value it published counts as the last one received,
// so the echo is no change and does not go back into the store. A message whose
// value equals the last one of its tag is no change either.
//
// The password is handed to the client library for the connection and kept
// nowhere else; the link never prints it and reports only the broker's answer.
#include "bridge/clsDeviceLink.h"
#include <QHash>
#include <QVector>

struct mosquitto;
struct mosquitto_message;

namespace qv {

class clsMqttLink : public clsDeviceLink {
public:
    explicit clsMqttLink(DeviceConfig device);
    ~clsMqttLink() override;

protected:
    void Run(const QString& password) override;

private:
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnMessage(mosquitto*, void* self, const mosquitto_message* msg);
    void Message(const QByteArray& topic, const QByteArray& payload);
    void Publish(const PendingWrite& w);

    mosquitto* m_mosq = nullptr;
    int m_lConnAck = -1;                    // answer to the last CONNECT, -1 none yet
    QHash<QByteArray, QList<int>> m_readers; // topic -> tags that read it
    QVector<QVariant> m_lastValue;           // per tag: last value received or published
    QVector<bool> m_haveLast;
    QVector<QString> m_tagError;             // per tag: the payload fault reported, until one decodes
};

} // namespace qv
