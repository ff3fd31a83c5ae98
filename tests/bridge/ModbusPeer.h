#pragma once
// ModbusPeer: an independent Modbus device for tests, tests/bridge/modbus_peer.py
// on Debian's python3-pymodbus, run as a child process. Start() waits until it
// serves; Set()/Get() change and read its values through its standard input;
// Writes() are the writes it took, as "UNIT FUNCTION ADDRESS V..." lines.
#include "QuorvelPaths.h"
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class ModbusPeer {
public:
    ~ModbusPeer() { Stop(); }

    static int FreePort() {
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

    // `args`: the script's options ("--tcp", "PORT", ...). False when it does not
    // serve within ten seconds.
    bool Start(const QStringList& args) {
        Stop();
        m_out.clear();
        m_proc = std::make_unique<QProcess>();
        m_proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(m_proc.get(), &QProcess::readyReadStandardOutput, [this] { m_out += m_proc->readAllStandardOutput(); });
        m_proc->start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(QUORVEL_SOURCE_DIR "/tests/bridge/modbus_peer.py")} + args);
        return WaitFor("ready\n", 10000);
    }
    // Ends the process: the device is gone, connections and all.
    void Stop() {
        if (!m_proc) return;
        m_proc->closeWriteChannel();
        if (!m_proc->waitForFinished(3000)) {
            m_proc->kill();
            m_proc->waitForFinished(3000);
        }
        m_proc.reset();
    }

    // TABLE: co, di, hr, ir.
    bool Set(const QString& table, int unit, int address, const QList<int>& values) {
        QStringList v;
        for (int x : values) v << QString::number(x);
        const qsizetype before = m_out.count("ok\n");
        Send(QStringLiteral("set %1 %2 %3 %4").arg(table).arg(unit).arg(address).arg(v.join(' ')));
        QElapsedTimer t;
        t.start();
        while (m_out.count("ok\n") == before && t.elapsed() < 5000) QTest::qWait(5);
        return m_out.count("ok\n") > before;
    }
    QList<int> Get(const QString& table, int unit, int address, int count) {
        m_out.replace("values ", "seen ");
        Send(QStringLiteral("get %1 %2 %3 %4").arg(table).arg(unit).arg(address).arg(count));
        if (!WaitFor("values ", 5000)) return {};
        const int at = int(m_out.indexOf("values "));
        const int end = int(m_out.indexOf('\n', at));
        QList<int> out;
        for (const QByteArray& v : m_out.mid(at + 7, end - at - 7).split(' '))
            if (!v.isEmpty()) out << v.toInt();
        return out;
    }
    QStringList Writes() const {
        QStringList out;
        for (const QByteArray& l : m_out.split('\n'))
            if (l.startsWith("write ")) out << QString::fromLatin1(l.mid(6));
        return out;
    }

private:
    void Send(const QString& line) {
        m_proc->write(line.toLatin1() + '\n');
        m_proc->waitForBytesWritten(1000);
    }
    bool WaitFor(const QByteArray& text, int ms) {
        QElapsedTimer t;
        t.start();
        while (!m_out.contains(text) && t.elapsed() < ms) {
            if (m_proc->state() == QProcess::NotRunning) return false;
            QTest::qWait(5);
        }
        return m_out.contains(text);
    }

    std::unique_ptr<QProcess> m_proc;
    QByteArray m_out;
};
