/*
 * Bridges tags to MQTT topics. Run owns the mosquitto client: it connects, then alternates
 * publishing queued writes with a library loop pass that delivers incoming messages. OnConnect
 * subscribes to every read topic after each accepted connection, and OnMessage hands messages to
 * Message, which decodes them for every tag of the topic and pushes only changed values.
 * m_lastValue and m_haveLast keep the last value per tag, and Publish records its own value there
 * so the broker's echo is not pushed again. On failure Run disconnects, drops writes and retries
 * with a pause doubling from 250 ms up to lRetryMaxMs.
 */
#include "bridge/clsMqttLink.h"
#include "bridge/modTagCodec.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <mosquitto.h>
#include <mutex>

namespace qv {

namespace {
constexpr qint64 kFirstPauseMs = 250;

void InitLibrary() {
    static std::once_flag once;
    // The library is initialised once per process, however many links are built.
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString ErrorText(int rc) {
    // MOSQ_ERR_ERRNO means the real reason is in errno.
    if (rc == MOSQ_ERR_ERRNO) return QString::fromLocal8Bit(std::strerror(errno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}
} // namespace

clsMqttLink::clsMqttLink(DeviceConfig device) : clsDeviceLink(std::move(device)) {
    InitLibrary();
    m_lastValue.resize(m_device.tags.size());
    m_haveLast.fill(false, m_device.tags.size());
    m_tagError.resize(m_device.tags.size());
    // Several tags may read one topic, so m_readers groups tag indices by topic.
    for (int i = 0; i < m_device.tags.size(); ++i)
        if (m_device.tags[i].Reads()) m_readers[m_device.tags[i].strTopic.toUtf8()] << i;
}

clsMqttLink::~clsMqttLink() {
    Stop();
    if (m_mosq) mosquitto_destroy(m_mosq);
}

void clsMqttLink::OnConnect(mosquitto* m, void* self, int rc) {
    auto* link = static_cast<clsMqttLink*>(self);
    // Run's wait loop watches this value; zero accepts the connection, anything else refuses it.
    link->m_lConnAck = rc;
    if (rc != 0) return;
    for (auto it = link->m_readers.constBegin(); it != link->m_readers.constEnd(); ++it) {
        int qos = 0;
        // One subscription per topic, at the highest QoS any of its tags asks for.
        for (int t : it.value()) qos = std::max(qos, link->m_device.tags[t].lQos);
        mosquitto_subscribe(m, nullptr, it.key().constData(), qos);
    }
}

void clsMqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* msg) {
    auto* link = static_cast<clsMqttLink*>(self);
    // A negative payload length becomes an empty payload.
    link->Message(QByteArray(msg->topic),
                  QByteArray(static_cast<const char*>(msg->payload), msg->payloadlen > 0 ? msg->payloadlen : 0));
}

void clsMqttLink::Message(const QByteArray& topic, const QByteArray& payload) {
    Count(0, 1, 0, 0);
    bool changed = false;
    for (int ti : m_readers.value(topic)) {
        const TagConfig& t = m_device.tags[ti];
        QVariant value;
        QString error;
        if (!DecodePayload(t, payload, value, error)) {
            // A decode error is reported only when its text changes; a good decode clears it, so
            // the same error is reported again if it comes back later.
            if (m_tagError[ti] != error) {
                m_tagError[ti] = error;
                NoteError(QStringLiteral("topic %1: %2").arg(t.strTopic, error));
                Report(QStringLiteral("%1: topic %2 for element %3: %4").arg(m_strName, t.strTopic).arg(t.lElement).arg(error));
            }
            continue;
        }
        m_tagError[ti].clear();
        // The type check makes a value of another type count as a change even when the two compare
        // equal.
        if (m_haveLast[ti] && m_lastValue[ti] == value && m_lastValue[ti].typeId() == value.typeId()) continue;
        m_lastValue[ti] = value;
        m_haveLast[ti] = true;
        changed = Push(ti, value) || changed;
    }
    if (changed) Notify();
}

void clsMqttLink::Publish(const PendingWrite& w) {
    const TagConfig& t = m_device.tags[w.lTag];
    QByteArray payload;
    QString error;
    if (!EncodePayload(t, w.value, payload, error)) {
        // The store holds a value that never went out: put back the last one the
        // broker gave, if there is one.
        ForgetPushed(w.lTag);
        // Without a last value from the broker nothing is put back.
        if (m_haveLast[w.lTag] && Push(w.lTag, m_lastValue[w.lTag])) Notify();
        Count(0, 0, 0, 1);
        NoteError(QStringLiteral("element %1: %2").arg(t.lElement).arg(error));
        Report(QStringLiteral("%1: element %2 not published to %3: %4").arg(m_strName).arg(t.lElement).arg(t.strTopic, error));
        return;
    }
    const QByteArray topic = t.strTopic.toUtf8();
    const int rc = mosquitto_publish(m_mosq, nullptr, topic.constData(), int(payload.size()), payload.constData(), t.lQos,
                                     t.bRetain);
    if (rc != MOSQ_ERR_SUCCESS) {
        // Clearing m_haveLast makes the next message on the topic reach the store even if it
        // repeats the last one.
        m_haveLast[w.lTag] = false;
        ForgetPushed(w.lTag);
        Count(0, 0, 0, 1);
        NoteError(QStringLiteral("element %1: %2").arg(t.lElement).arg(ErrorText(rc)));
        return;
    }
    Count(0, 0, 1, 0);
    // What comes back from the broker for a tag that also reads is our own value.
    if (t.Reads()) {
        QVariant back;
        QString ignored;
        // Decoding the payload just sent gives the value in the same form a message would, so the
        // broker's echo compares equal.
        if (DecodePayload(t, payload, back, ignored)) {
            m_lastValue[w.lTag] = back;
            m_haveLast[w.lTag] = true;
            NoteWritten(w.lTag, back);
        }
    }
}

void clsMqttLink::Run(const QString& password) {
    const QByteArray clientId = m_device.strClientId.toUtf8();
    m_mosq = mosquitto_new(clientId.constData(), true, this);
    if (!m_mosq) {
        Down(QStringLiteral("the MQTT client cannot be created"));
        return;
    }
    mosquitto_threaded_set(m_mosq, true);
    mosquitto_connect_callback_set(m_mosq, &clsMqttLink::OnConnect);
    mosquitto_message_callback_set(m_mosq, &clsMqttLink::OnMessage);
    if (!m_device.strUser.isEmpty()) {
        QByteArray user = m_device.strUser.toUtf8();
        QByteArray pw = password.toUtf8();
        mosquitto_username_pw_set(m_mosq, user.constData(), m_device.HasPassword() ? pw.constData() : nullptr);
        pw.fill('\0');
    }
    if (m_device.Tls()) {
        // The broker's certificate is checked against the authority and the host
        // name, so a password never goes to a stranger; TLS 1.2 at least.
        const QByteArray ca = QFile::encodeName(m_device.strCaFile);
        const QByteArray cert = QFile::encodeName(m_device.strCertFile);
        const QByteArray key = QFile::encodeName(m_device.strKeyFile);
        int rc = mosquitto_tls_set(m_mosq, ca.constData(), nullptr, cert.isEmpty() ? nullptr : cert.constData(),
                                   key.isEmpty() ? nullptr : key.constData(), nullptr);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_opts_set(m_mosq, 1, "tlsv1.2", nullptr);
        if (rc == MOSQ_ERR_SUCCESS) rc = mosquitto_tls_insecure_set(m_mosq, m_device.bTlsInsecure);
        if (rc != MOSQ_ERR_SUCCESS) {
            Down(QStringLiteral("TLS cannot be set up: %1").arg(ErrorText(rc)));
            return;
        }
    }
    const QByteArray host = m_device.strHost.toUtf8();
    qint64 pause = kFirstPauseMs;
    bool first = true;
    while (!StopRequested()) {
        // -1 marks no answer from the broker yet; OnConnect overwrites it.
        m_lConnAck = -1;
        // Only the first attempt passes host, port and keepalive; later ones reuse them.
        int rc = first ? mosquitto_connect_async(m_mosq, host.constData(), m_device.lPort, m_device.lKeepAliveS)
                       : mosquitto_reconnect_async(m_mosq);
        first = false;
        const qint64 deadline = NowMs() + m_device.lTimeoutMs;
        // Runs the loop in 50 ms steps until the broker answers, the loop fails, lTimeoutMs passes
        // or a stop is requested.
        while (rc == MOSQ_ERR_SUCCESS && m_lConnAck < 0 && NowMs() < deadline && !StopRequested())
            rc = mosquitto_loop(m_mosq, 50, 1);
        QString error;
        if (m_lConnAck == 0) {
            pause = kFirstPauseMs;
            Up();
            // Connected: each pass publishes the queued writes, then runs the library loop for up
            // to 20 ms, until the loop reports an error.
            while (rc == MOSQ_ERR_SUCCESS && !StopRequested()) {
                for (const PendingWrite& w : TakeWrites()) Publish(w);
                rc = mosquitto_loop(m_mosq, 20, 1);
            }
            if (StopRequested()) break;
            error = ErrorText(rc);
        } else if (m_lConnAck > 0) {
            error = QString::fromUtf8(mosquitto_connack_string(m_lConnAck));
        } else if (rc != MOSQ_ERR_SUCCESS) {
            error = ErrorText(rc);
        } else if (!StopRequested()) {
            error = QStringLiteral("no answer within %1 ms").arg(m_device.lTimeoutMs);
        }
        if (StopRequested()) break;
        mosquitto_disconnect(m_mosq);
        Down(error);
        const qint64 next = NowMs() + pause;
        pause = std::min<qint64>(pause * 2, m_device.lRetryMaxMs);
        // Writes arriving during the pause are dropped rather than kept for the next connection.
        while (!StopRequested() && NowMs() < next) {
            const auto dropped = TakeWrites();
            if (!dropped.empty()) Count(0, 0, 0, qint64(dropped.size()));
            // The next message on the topic goes to the store even when it repeats
            // the last one, so that the store stops showing the dropped value.
            for (const PendingWrite& w : dropped) {
                m_haveLast[w.lTag] = false;
                ForgetPushed(w.lTag);
            }
            WaitUntil(next);
        }
    }
    // Only a connected client is disconnected; one more loop pass gives the library a chance to
    // send the disconnect.
    if (m_mosq && m_lConnAck == 0) {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop(m_mosq, 50, 1);
    }
}

} // namespace qv
