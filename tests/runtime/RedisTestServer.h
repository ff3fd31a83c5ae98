/*
 * Runs a redis-server child process for a test program inside a temporary folder, and talks to it
 * with one short hiredis connection per command. Start launches the process with a unix socket, an
 * optional loopback port and an optional password, and waits until PING is answered. Command
 * reuses that password for AUTH, so Start must come before any Command. Pause stops and resumes
 * the process with signals. Stop, also called by the destructor, resumes it before ending it and
 * then removes the socket file.
 */
#pragma once
// RedisTestServer: a private redis-server for one test program, on a unix socket
// (and optionally a loopback port) in a temporary folder, without persistence.
// Tests call Available() and QSKIP when redis-server is not installed.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <hiredis/hiredis.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>
#include <memory>

class RedisTestServer {
public:
    // Only looks for the executable on the search path; it does not start it.
    static bool Available() { return !QStandardPaths::findExecutable(QStringLiteral("redis-server")).isEmpty(); }

    // Stopping in the destructor ends the child even when a test returns early on a failure.
    ~RedisTestServer() { Stop(); }

    // Starts the server; `password` and `tcp` add requirepass / a loopback port.
    bool Start(const QString& password = QString(), bool tcp = false) {
        // Without the temporary folder there is nowhere for the socket and the log.
        if (!m_dir.isValid()) return false;
        // The port is picked only once, so a second Start on the same object listens at the same
        // address as before.
        if (tcp && m_lPort == 0) m_lPort = FreePort();
        m_strPassword = password;
        // Port 0 switches TCP listening off in redis. An empty "--save" and "--appendonly no" keep
        // the server from writing its data to disk.
        QStringList args{QStringLiteral("--port"), QString::number(tcp ? m_lPort : 0),
                         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                         QStringLiteral("--unixsocket"), SocketPath(),
                         QStringLiteral("--save"), QString(), QStringLiteral("--appendonly"), QStringLiteral("no"),
                         QStringLiteral("--dir"), m_dir.path()};
        if (!password.isEmpty()) args << QStringLiteral("--requirepass") << password;
        m_proc = std::make_unique<QProcess>();
        m_proc->setProcessChannelMode(QProcess::MergedChannels);
        // Output is appended, so the log of an earlier Start is kept after a restart.
        m_proc->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
        m_proc->start(QStringLiteral("redis-server"), args);
        // waitForStarted only means the process was launched. The loop then pings every 20 ms for
        // up to 10 seconds until the socket answers PONG.
        if (!m_proc->waitForStarted(5000)) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            if (Ping()) return true;
            QThread::msleep(20);
        }
        return false;
    }

    void Stop() {
        if (!m_proc) return;
        // A stopped process does not act on SIGTERM until it is continued, so it is resumed first
        // rather than waiting out the 5 seconds and being killed.
        Pause(false);
        m_proc->terminate();
        if (!m_proc->waitForFinished(5000)) {
            m_proc->kill();
            m_proc->waitForFinished(2000);
        }
        m_proc.reset();
        // A server ended with SIGKILL leaves its socket file behind.
        QFile::remove(SocketPath());
    }

    // Stops or resumes the server process as a hung server would: connections are
    // still accepted by the system, nothing is answered.
    void Pause(bool bPaused) {
        // processId is 0 when the process is not running, and then no signal is sent. SIGSTOP
        // cannot be caught, so the server hangs while the kernel still queues new connections.
        if (m_proc && m_proc->processId() > 0) ::kill(static_cast<pid_t>(m_proc->processId()), bPaused ? SIGSTOP : SIGCONT);
    }

    QString SocketPath() const { return m_dir.filePath(QStringLiteral("redis.sock")); }
    int Port() const { return m_lPort; }
    QString UnixUrl() const { return QStringLiteral("redis+unix://") + SocketPath(); }

    // Runs one command on the server; returns the reply as text ("" for nil).
    QByteArray Command(const QList<QByteArray>& args) const {
        redisContext* c = redisConnectUnix(QFile::encodeName(SocketPath()).constData());
        QByteArray out;
        if (!c || c->err) {
            if (c) redisFree(c);
            // A marker is returned, not an empty array, because "" already stands for a nil reply.
            return QByteArrayLiteral("<no connection>");
        }
        if (!m_strPassword.isEmpty()) {
            // The AUTH reply is not checked. With a wrong password the command that follows gets
            // an error reply, and its text is returned.
            auto* r = static_cast<redisReply*>(redisCommand(c, "AUTH %s", m_strPassword.toUtf8().constData()));
            if (r) freeReplyObject(r);
        }
        std::vector<const char*> argv;
        std::vector<size_t> len;
        // The lengths are passed with the arguments, so arguments holding zero bytes arrive
        // intact. The pointers stay valid because args outlives the call.
        for (const QByteArray& a : args) { argv.push_back(a.constData()); len.push_back(static_cast<size_t>(a.size())); }
        auto* r = static_cast<redisReply*>(redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), len.data()));
        if (r) {
            // Integer replies become decimal text. Status, string and error replies return their
            // text, while nil and array replies have no text and give "".
            if (r->type == REDIS_REPLY_INTEGER) out = QByteArray::number(static_cast<qint64>(r->integer));
            else if (r->str) out = QByteArray(r->str, static_cast<qsizetype>(r->len));
            freeReplyObject(r);
        }
        redisFree(c);
        return out;
    }

private:
    bool Ping() const { return Command({QByteArrayLiteral("PING")}) == "PONG"; }
    // Binds port 0 on the loopback address so the system assigns a free port, reads that port back
    // and closes the socket. The result is 0 if bind or getsockname fails.
    static int FreePort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof(addr);
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }

    // QTemporaryDir replaces the X characters with a unique name and removes the folder, socket
    // and log included, when the object is destroyed.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/qvredis-XXXXXX")};
    std::unique_ptr<QProcess> m_proc;
    QString m_strPassword;
    // 0 means no port has been picked yet, and the server is not listening on TCP.
    int m_lPort = 0;
};
