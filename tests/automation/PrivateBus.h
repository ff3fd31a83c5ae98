#pragma once
// PrivateBus: a session bus of the test's own (dbus-daemon with the build's
// session.conf), so that automation tests never touch the user's bus and the
// bus activates this build's quorvel. The daemon ends with the object.
#include "QuorvelPaths.h"
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

class PrivateBus {
public:
    PrivateBus() = default;
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    ~PrivateBus() { Stop(); }

    // The session.conf that CMake wrote into the build folder.
    static QString BuildConfig() { return QStringLiteral(QUORVEL_BINARY_DIR "/dbus-1/session.conf"); }

    // Starts the daemon; `env` becomes the environment of the services it
    // activates. Empty text on success, else why it failed.
    QString Start(const QString& strConfig = BuildConfig(),
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return QStringLiteral("dbus-daemon is not installed");
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.start(daemon, {QStringLiteral("--config-file=") + strConfig, QStringLiteral("--nofork"),
                                QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(5000)) return QStringLiteral("dbus-daemon did not start");
        while (!m_daemon.canReadLine()) {
            if (!m_daemon.waitForReadyRead(5000)) {
                const QString err = QString::fromLocal8Bit(m_daemon.readAllStandardError());
                Stop();
                return QStringLiteral("dbus-daemon printed no address: ") + err;
            }
        }
        m_strAddress = QString::fromLatin1(m_daemon.readLine()).trimmed();
        return QString();
    }

    void Stop() {
        if (m_daemon.state() == QProcess::NotRunning) return;
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(3000)) {
            m_daemon.kill();
            m_daemon.waitForFinished(3000);
        }
    }

    QString Address() const { return m_strAddress; }

private:
    QProcess m_daemon;
    QString m_strAddress;
};
