#pragma once
// clsServiceStatus: one instance per map for a long-running program, and the file
// through which a running instance tells `PROGRAM --status MAP` how it is doing.
//
// The file is named after the map's canonical path and lives in the user's runtime
// folder ($XDG_RUNTIME_DIR/PROGRAM, else a folder of the user's own under the
// temporary folder; or the folder given), readable by its owner only. A lock
// beside it is held while the program runs: a second instance on the same map is
// refused, and a status file whose lock nobody holds is an old one, so Read()
// says that nothing runs. Write() replaces the file atomically, so a reader never
// sees half of it; what goes in is the program's own JSON object (never a secret).
//
// One thread; the lock ends with the object or Release(), and with the process
// (even after kill -9: the lock is a held file lock, not a stale marker).
#include <QJsonObject>
#include <QLockFile>
#include <QString>
#include <memory>

namespace qv {

class clsServiceStatus {
public:
    // `program` names the folder ("quorvel-bridge"); `folder` empty: the runtime folder.
    clsServiceStatus(const QString& program, const QString& mapFile, const QString& folder = QString());
    ~clsServiceStatus();

    const QString& Path() const { return m_strPath; }
    const QString& Map() const { return m_strMap; }

    // Takes the lock; false (with `error`) when another instance holds it or the
    // folder cannot be made.
    bool Claim(QString& error);
    bool Claimed() const { return m_lock != nullptr; }
    // Writes `state` with "pid", "map", "started_ms" and "updated_ms" added.
    // False when the file could not be replaced (the old one stays).
    bool Write(const QJsonObject& state);
    // Removes the file and gives up the lock.
    void Release();

    // The running instance's last state; false (with `text` saying so) when none
    // runs for the map.
    bool Read(QJsonObject& state, QString& text) const;

private:
    QString m_strProgram;
    QString m_strMap;
    QString m_strPath;
    std::unique_ptr<QLockFile> m_lock;
    qint64 m_llStartedMs = 0;
};

} // namespace qv
