/*
 * Runs a mosquitto broker as a child process for one test and provides a small libmosquitto client
 * to talk to it. Start writes broker.conf (port, any TLS lines that SetTls prepared, user and
 * password settings) into a temporary directory, launches the program with its output going to
 * broker.log, and then polls with plain TCP connects until the port accepts or the process dies.
 * Stop terminates the process and kills it if needed. The port is kept across restarts. The client
 * connects in its constructor; its network traffic and message callback run only inside Pump,
 * which Subscribe and Publish call after queuing their packets.
 */
#pragma once
// MqttTestBroker: Debian's mosquitto broker for one test, on 127.0.0.1 and a free
// port, without persistence, optionally with a password file (hashed with
// mosquitto_passwd -U, so no password stands on a command line). MqttTestClient:
// a plain libmosquitto client that publishes and records what it receives.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <memory>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

class MqttTestBroker {
public:
    static QString Program() {
        QString p = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        // This second search looks only in /usr/sbin, where the broker may sit outside a normal
        // user's PATH.
        if (p.isEmpty()) p = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin")});
        return p;
    }

    ~MqttTestBroker() { Stop(); }

    // The next Start() listens with TLS on Port(): the broker's certificate and
    // key, and with `clientCa` set, clients must show a certificate that authority
    // signed. PlainPort() then takes plain clients (the test's own).
    void SetTls(const QString& cert, const QString& key, const QString& clientCa = QString()) {
        // Only text is built here, so SetTls must come before Start. Start puts these lines right
        // after the first listener line, so they apply to Port(). The extra listener appended at
        // the end has no TLS lines and stays plain.
        m_tls = "certfile " + QFile::encodeName(cert) + "\nkeyfile " + QFile::encodeName(key) + "\n";
        if (!clientCa.isEmpty())
            m_tls += "cafile " + QFile::encodeName(clientCa) + "\nrequire_certificate true\n";
        m_lPlainPort = FreePort();
        m_tls += "listener " + QByteArray::number(m_lPlainPort) + " 127.0.0.1\n";
    }
    // Without SetTls there is only one listener, so the plain port is Port() itself.
    int PlainPort() const { return m_lPlainPort ? m_lPlainPort : m_lPort; }

    // `user` non-empty: only that user with `password` may connect.
    bool Start(const QString& user = QString(), const QString& password = QString()) {
        if (!m_dir.isValid() || Program().isEmpty()) return false;
        // The port is chosen once and kept, so Stop followed by Start listens on the same address
        // and the clients' configured port stays valid.
        if (m_lPort == 0) m_lPort = FreePort();
        QByteArray conf = "listener " + QByteArray::number(m_lPort) + " 127.0.0.1\n" + m_tls + "persistence false\n";
        // Started as root, the broker would drop to its own user and could not read
        // the test's files; as anyone else it keeps the user it was started as.
        if (const passwd* pw = ::getpwuid(::geteuid())) conf += QByteArray("user ") + pw->pw_name + "\n";
        if (user.isEmpty()) {
            conf += "allow_anonymous true\n";
        } else if (!m_bPasswordsMade) {
            const QString pw = m_dir.filePath(QStringLiteral("passwords"));
            QFile f(pw);
            if (!f.open(QIODevice::WriteOnly)) return false;
            // The file is first written as plain "user:password". mosquitto_passwd -U then hashes
            // it in place, and owner-only permissions keep the file private in the meantime.
            f.write(user.toUtf8() + ':' + password.toUtf8() + '\n');
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            QString tool = QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd"));
            // Any nonzero result fails Start, including the negative values QProcess::execute
            // returns when the tool cannot run.
            if (QProcess::execute(tool, {QStringLiteral("-U"), pw}) != 0) return false;
            m_bPasswordsMade = true;
        }
        // Once the file exists, the password lines are written on every later Start too, even one
        // called without a user.
        if (!user.isEmpty() || m_bPasswordsMade)
            conf += "allow_anonymous false\npassword_file " + QFile::encodeName(m_dir.filePath(QStringLiteral("passwords"))) + "\n";
        QFile c(m_dir.filePath(QStringLiteral("broker.conf")));
        if (!c.open(QIODevice::WriteOnly)) return false;
        c.write(conf);
        c.close();
        m_proc = std::make_unique<QProcess>();
        m_proc->setProcessChannelMode(QProcess::MergedChannels);
        // Output is merged and appended, so Log() shows everything the broker printed across
        // restarts.
        m_proc->setStandardOutputFile(m_dir.filePath(QStringLiteral("broker.log")), QIODevice::Append);
        m_proc->start(Program(), {QStringLiteral("-c"), c.fileName()});
        if (!m_proc->waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        // Readiness check: up to ten seconds, every 20 ms, a TCP connect to Port(). Start gives up
        // early if the broker exited, for instance on a config it refused.
        while (t.elapsed() < 10000) {
            if (Listening()) return true;
            if (m_proc->state() == QProcess::NotRunning) return false;
            QThread::msleep(20);
        }
        return false;
    }

    void Stop() {
        if (!m_proc) return;
        // terminate() sends SIGTERM on Unix. The process gets five seconds to exit before it is
        // killed.
        m_proc->terminate();
        if (!m_proc->waitForFinished(5000)) {
            m_proc->kill();
            m_proc->waitForFinished(2000);
        }
        m_proc.reset();
    }

    int Port() const { return m_lPort; }
    QString Log() const {
        QFile f(m_dir.filePath(QStringLiteral("broker.log")));
        // Empty when the broker never wrote a log.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    QByteArray m_tls;
    int m_lPlainPort = 0;

    bool Listening() const {
        // Only a TCP connect to the loopback port; no MQTT or TLS is spoken, so this also succeeds
        // on the TLS listener.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(quint16(m_lPort));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }
    static int FreePort() {
        // Binds port 0 on loopback, reads back the port the kernel picked, and closes the socket.
        // Returns 0 if bind or getsockname fails.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }

    // This directory holds the passwords file, broker.conf and broker.log, and is removed along
    // with the object.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/qvmqtt-XXXXXX")};
    std::unique_ptr<QProcess> m_proc;
    int m_lPort = 0;
    bool m_bPasswordsMade = false;
};

class MqttTestClient {
public:
    struct Message {
        QByteArray topic, payload;
        bool retained = false;
    };

    explicit MqttTestClient(int port, const char* user = nullptr, const char* password = nullptr) {
        mosquitto_lib_init();
        // A null id with clean session true gives an anonymous client. `this` is passed as
        // userdata so the captureless callback below can reach this object's messages.
        m_mosq = mosquitto_new(nullptr, true, this);
        if (user) mosquitto_username_pw_set(m_mosq, user, password);
        mosquitto_message_callback_set(m_mosq, [](mosquitto*, void* self, const mosquitto_message* m) {
            // The callback runs inside mosquitto_loop on the thread that calls Pump, so messages
            // needs no lock.
            static_cast<MqttTestClient*>(self)->messages.append(
                {QByteArray(m->topic), QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
        });
        // This only reports whether the connect call succeeded; whether the broker accepted the
        // login shows up later, during Pump.
        m_bOk = mosquitto_connect(m_mosq, "127.0.0.1", port, 30) == MOSQ_ERR_SUCCESS;
        Pump(50);
    }
    ~MqttTestClient() {
        mosquitto_disconnect(m_mosq);
        mosquitto_destroy(m_mosq);
    }
    bool Ok() const { return m_bOk; }
    void Subscribe(const char* topic) {
        // QoS 1. The 100 ms pump lets SUBSCRIBE reach the broker before the test publishes
        // anything that should match it.
        mosquitto_subscribe(m_mosq, nullptr, topic, 1);
        Pump(100);
    }
    void Publish(const QByteArray& topic, const QByteArray& payload, bool retain = false) {
        // QoS 1 with the given retain flag; the short pump sends the packet out.
        mosquitto_publish(m_mosq, nullptr, topic.constData(), int(payload.size()), payload.constData(), 1, retain);
        Pump(30);
    }
    // Runs the client's network work for about `ms` milliseconds.
    void Pump(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) mosquitto_loop(m_mosq, 10, 1);
    }

    // Messages stay in arrival order until the test clears them.
    QList<Message> messages;

private:
    mosquitto* m_mosq = nullptr;
    bool m_bOk = false;
};
