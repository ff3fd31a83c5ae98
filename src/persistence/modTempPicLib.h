#pragma once
// modTempPicLib: the picture library of a panel that has no file yet. Each running
// Quorvel has a folder of its own for it, "<pid>" under
// "<data folder>/Quorvel/ImgLib Temp/", so that starting a second Quorvel (or a
// New in it) never touches the pictures of another window's unsaved panel.
//
// Ownership is shown by a lock: the process holds an exclusive flock(2) on
// "<pid>.lock" beside its folder for as long as it runs, and the system drops it
// when the process ends however it ends. Making a temporary library first deletes
// the folders whose lock nobody holds any more (processes that are gone, crashed
// ones included) and the loose files an older layout left in the shared folder;
// a folder whose lock is held is never touched. A process id used again by a
// later process is harmless: the lock, not the number, decides.
//
// The folder and lock of this process are removed when the process ends normally
// (static destruction) and when a temporary library is made under another data
// folder. Functions are for the user-interface thread; they never throw.
#include <QString>

namespace qv {

// Makes this process's temporary library, empty, and answers its path ("" when
// it cannot be made). What an earlier call of this process left there is deleted:
// it belonged to a panel that is gone.
QString CreateTempPictureLibrary();

// True when path (with or without a trailing "/") is a temporary library folder
// of this or another process, under the current data folder.
bool IsTempPictureLibrary(const QString& path);

// The shared folder that holds every process's temporary library.
QString TempPictureLibraryRoot();

} // namespace qv
