#pragma once
// modPicLib: the panel's picture library — the folder whose picture files the
// image and button models show (g_strPicLibFolderPath), and the pictures loaded
// from it (g_colPicLib, keyed by file name without regard to case).
// Process-wide, owned here; the main window decides which folder is current. The
// library is the models' picture lookup (model/IPictureLookup.h) from start-up on.
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qv {

extern QString g_strPicLibFolderPath;

struct clsPicLibEntry {
    QPixmap picture;
    QString strFileName;
};

// The extensions a library picture may have: the eight every panel reader knows,
// then png and jpeg.
const QStringList& PictureExtensions();
// True for a picture name of a type older panel readers do not know (PNG, and
// JPEG under .jpeg): a panel that uses one needs a reader that knows it.
bool PictureNeedsNewerReader(const QString& fileName);

// Rebuilds the library from g_strPicLibFolderPath. Files whose format cannot be
// loaded are not pictures and are left out. False (with a warning box, text 491)
// when the folder cannot be listed; entries added before stay.
bool LoadPictureLibrary();
void ClearPictureLibrary();

// The entries in folder order.
const QList<clsPicLibEntry>& PictureLibrary();

// A picture of the library by file name. A name that carries a path separator or
// "..", or is not in the library, gives none: a panel file can never make the
// program read outside its library.
std::optional<QPixmap> FindLibraryPicture(const QString& fileName);

// A picture file of the library folder that is not loaded yet: a plain file (no link)
// of a picture type, read by its content; none for an unsafe name or any failure.
std::optional<QPixmap> FindFolderPicture(const QString& fileName);

// True when a picture name from a panel file may be joined to the library folder.
bool IsSafeLibraryName(const QString& fileName);

// Position (from 0) of the entry with that file name, compared without regard to
// case; -1 when there is none.
int FindLibraryIndex(const QString& fileName);

// Reads a picture file the way the library does (by content, any format the image
// library reads); a null image when it is no picture. Only a regular file is
// read (a FIFO or device named like a picture is refused without waiting on it),
// and no more than kMaxLibraryFileBytes of it. Any thread.
QImage ReadLibraryPicture(const QString& path);

enum class PicImportResult {
    Imported,   // copied into the folder and appended as the last entry
    Duplicate,  // the library (or the folder) has that name already, in any letter case
    NotPicture, // unreadable as a picture, or an extension the library does not list
    Failed      // no library folder, a name that cannot be a library name, or the copy failed
};

// Imports the picture file at sourcePath into the library under its plain file
// name. Only a regular file of at most kMaxLibraryFileBytes is read (the limit
// held while reading); a FIFO, device or socket is Failed without waiting on it,
// a larger file NotPicture. The bytes read once are both checked and copied; the
// copy is written to a hidden temporary file in the library folder, synced and
// renamed to its name, never over an existing file. Whatever fails leaves the
// folder and the library as they were.
// Called on the user-interface thread, the reading, decoding and writing run on a
// thread of their own while this one runs its event loop without user input
// (timers, painting and D-Bus calls go on; clicks wait): the caller disables
// what must not change meanwhile. The picture joins the loaded library only when
// that is still the library of the folder it was imported into.
PicImportResult ImportLibraryPicture(const QString& sourcePath);

// Test seam: called on the import's reading thread before it reads the source.
void SetPictureImportHook(std::function<void()> hook);

// Deletes the file of the entry at a position (from 0) from the library folder and
// removes the entry. A file already gone counts as deleted. False, with folder and
// library unchanged, when the file cannot be deleted or there is no such entry.
bool RemoveLibraryPicture(int index);

} // namespace qv
