#pragma once
// PgTestServer: a private PostgreSQL server for one test program — initdb in a
// temporary folder, the server listening only on a unix socket in that folder
// (no TCP port), stopped and removed at the end. PostgreSQL refuses to run as
// root, so under root the folder is handed to "nobody" and the server programs run
// as that user. Tests call Available() and QSKIP with its reason when the server
// programs are not installed.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <grp.h>
#include <libpq-fe.h>
#include <csignal>
#include <memory>
#include <unistd.h>

class PgTestServer {
public:
    // The folder of initdb and postgres, empty when PostgreSQL is not installed.
    static QString BinDir() {
        const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (auto it = versions.crbegin(); it != versions.crend(); ++it) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(*it);
            if (QFile::exists(bin + QStringLiteral("/postgres")) && QFile::exists(bin + QStringLiteral("/initdb"))) return bin;
        }
        return {};
    }
    static bool Available() { return !BinDir().isEmpty(); }

    ~PgTestServer() { Stop(); }

    bool Start() {
        if (!m_dir.isValid()) return Failed(QStringLiteral("no temporary folder"));
        if (::geteuid() == 0 && ::chown(QFile::encodeName(m_dir.path()).constData(), kNobody, kNoGroup) != 0)
            return Failed(QStringLiteral("cannot hand the folder to nobody"));
        if (!QFile::exists(DataDir())) {
            QProcess init;
            Prepare(init);
            init.setProcessChannelMode(QProcess::MergedChannels);
            init.start(BinDir() + QStringLiteral("/initdb"),
                       {QStringLiteral("-D"), DataDir(), QStringLiteral("-A"), QStringLiteral("trust"),
                        QStringLiteral("-U"), QStringLiteral("quorvel"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                        QStringLiteral("--no-locale"), QStringLiteral("--no-sync")});
            if (!init.waitForFinished(120000) || init.exitCode() != 0)
                return Failed(QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(init.readAll()));
        }
        m_proc = std::make_unique<QProcess>();
        Prepare(*m_proc);
        m_proc->setProcessChannelMode(QProcess::MergedChannels);
        m_proc->setStandardOutputFile(m_dir.filePath(QStringLiteral("server.log")), QIODevice::Append);
        m_proc->start(BinDir() + QStringLiteral("/postgres"),
                      {QStringLiteral("-D"), DataDir(), QStringLiteral("-k"), m_dir.path(), QStringLiteral("-p"),
                       QString::number(Port()), QStringLiteral("-c"), QStringLiteral("listen_addresses="),
                       QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"),
                       QStringLiteral("max_connections=40")});
        if (!m_proc->waitForStarted(10000)) return Failed(QStringLiteral("postgres did not start"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (PQping(Conninfo(QStringLiteral("postgres")).constData()) == PQPING_OK) return true;
            if (m_proc->state() == QProcess::NotRunning) break;
            QThread::msleep(50);
        }
        return Failed(QStringLiteral("postgres does not answer; log: ") + Log());
    }

    void Stop() {
        if (!m_proc) return;
        Pause(false);
        // A fast shutdown (SIGINT) ends the clients' sessions and leaves a clean data
        // folder; the default one (SIGTERM) waits for every client to leave, and a
        // test that stops the server under an open connection then killed it after
        // 10 s, leaving backends that kept the next start from taking the folder.
        if (m_proc->processId() > 0) ::kill(static_cast<pid_t>(m_proc->processId()), SIGINT);
        if (!m_proc->waitForFinished(10000)) {
            m_proc->kill();
            m_proc->waitForFinished(5000);
        }
        m_proc.reset();
    }

    // Stops or resumes the server as a hung one would be.
    void Pause(bool bPaused) {
        if (m_proc && m_proc->processId() > 0) ::kill(static_cast<pid_t>(m_proc->processId()), bPaused ? SIGSTOP : SIGCONT);
    }

    // A fresh database; its URL.
    QString NewDatabase() {
        const QString name = QStringLiteral("t%1").arg(++m_lDatabases);
        Exec(QStringLiteral("postgres"), "CREATE DATABASE " + name.toUtf8());
        return Url(name);
    }
    QString Url(const QString& db) const {
        return QStringLiteral("postgresql:///%1?host=%2&port=%3&user=quorvel").arg(db, m_dir.path()).arg(Port());
    }
    // Runs one statement on a database; the error text, empty when it worked.
    QString Exec(const QString& db, const QByteArray& sql) const {
        PGconn* c = PQconnectdb(Conninfo(db).constData());
        QString err;
        if (PQstatus(c) != CONNECTION_OK) err = QString::fromUtf8(PQerrorMessage(c));
        else {
            PGresult* r = PQexec(c, sql.constData());
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) err = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
        }
        PQfinish(c);
        return err;
    }
    QByteArray Conninfo(const QString& db) const {
        return QStringLiteral("host=%1 port=%2 user=quorvel dbname=%3").arg(m_dir.path()).arg(Port()).arg(db).toUtf8();
    }
    const QString& Error() const { return m_strError; }
    QString Log() const {
        QFile f(m_dir.filePath(QStringLiteral("server.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000)) : QString();
    }

private:
    static constexpr uid_t kNobody = 65534;
    static constexpr gid_t kNoGroup = 65534;

    QString DataDir() const { return m_dir.filePath(QStringLiteral("data")); }
    // Only the socket file's name carries the port; any number works in a private folder.
    int Port() const { return 5432 + int(::getpid() % 20000); }
    bool Failed(const QString& why) {
        m_strError = why;
        return false;
    }
    void Prepare(QProcess& p) const {
        if (::geteuid() != 0) return;
        p.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0) ::_exit(126);
        });
        p.setWorkingDirectory(m_dir.path());
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/qvpg-XXXXXX")};
    std::unique_ptr<QProcess> m_proc;
    QString m_strError;
    int m_lDatabases = 0;
};
