#pragma once
// modSafeFile: reading and replacing whole files so that hostile paths and failing
// disks cannot hang the program, exhaust its memory or cost the user a file.
//
// Reading takes only regular files (a device, FIFO or socket named as a panel or
// settings file is refused without blocking on it) and stops at a byte limit while
// reading, whatever size the file system reports.
//
// Replacing writes a temporary file beside the target, syncs it, renames it over
// the target and syncs the folder. A failure before the rename leaves the old file
// exactly as it was; the temporary file is removed. A target that exists and is not
// a regular file (a device node, a FIFO, a folder) is refused and left alone; a
// symbolic link to a regular file is followed and the link kept.
//
// Errors come back as a one-line reason for messages and the debug channel.
// Nothing here keeps state except the fault seam below, which only tests set.
#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace qv {

// Reads the whole regular file at path into out. False (with a reason) when the
// path is missing, unreadable, not a regular file, or holds more than maxBytes.
bool ReadRegularFile(const QString& path, qint64 maxBytes, QByteArray& out, QString* error = nullptr);

// Replaces the file at path with bytes as described above. The new file keeps the
// permission bits of the one it replaces (new files: 0666 less the umask).
// False with a reason on any failure; when only the sync of the folder fails the
// new content is in place but may not survive a power loss, and that is reported.
bool WriteFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The permission bits of a new file of the user: 0666 less the process's umask.
// Any thread may call it (the umask is read, never changed).
mode_t NewFileMode();

// Test seam: system calls of WriteFileAtomic that a failing disk makes fail. Each
// replaces the real call while set; an empty function means the real one. The
// functions follow the system calls' conventions (-1 and errno on failure).
struct FileFaultHooks {
    std::function<ssize_t(int fd, const char* data, size_t size)> fnWrite; // write(2)
    std::function<int(int fd)> fnSyncFile;                                 // fdatasync(2)
    std::function<int(int fd)> fnSyncFolder;                               // fsync(2) of the folder
};
void SetFileFaultHooks(FileFaultHooks hooks);

} // namespace qv
