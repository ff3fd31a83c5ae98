#pragma once
// modPicLib: the panel's picture library — the folder whose picture files the
// image and button models show (g_strPicLibFolderPath), and the pictures loaded
// from it (g_colPicLib, keyed by file name without regard to case).
// Process-wide, owned here; the main window decides which folder is current.
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>

namespace qv {

extern QString g_strPicLibFolderPath;

struct clsPicLibEntry {
    QPixmap picture;
    QString strFileName;
};

// The eight extensions a library picture may have.
const QStringList& PictureExtensions();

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

// True when a picture name from a panel file may be joined to the library folder.
bool IsSafeLibraryName(const QString& fileName);

} // namespace qv
