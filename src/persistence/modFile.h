#pragma once
// modFile: the file and folder helpers of the panel file procedure and the picture
// library. Paths use "/" as the separator. Every helper answers with its result and
// never throws; failures the user need not see go to the debug channel.
//
// Folder operations never follow symbolic links: a link found inside a tree is
// deleted, moved or copied as a link, so nothing outside the tree is ever touched.
#include <QString>
#include <QtGlobal>
#include <QStringList>

namespace qv {

// "/" appended unless the path is empty or already ends with one.
QString AddBackslash(const QString& path);
// The path up to and including the last "." after the last "/", followed by ext;
// without such a "." the path, "." and ext (panel.xml -> panel.img, panel -> panel.img).
QString ReplaceExtension(const QString& path, const QString& ext);
// The path up to and including its last "/"; empty when it has none.
QString GetParentFolder(const QString& path);
// The part after the last "/"; the whole text when it has no "/", and empty when
// it ends with one.
QString GetFileNameOf(const QString& path);
// True when anything (file, folder, link) exists at the path.
bool PathExists(const QString& path);
// True when the text after the last "." of name equals one of the entries without
// regard to case; false for a name without ".".
bool HasListedExtension(const QString& name, const QStringList& list);

// Creates one folder (its parent must exist); false when it exists already or
// cannot be made.
bool CreateFolder(const QString& path);
// Deletes every file and, recursively, every sub-folder, then the folder itself;
// false at the first failure (what was deleted before stays deleted). A path that
// is itself a link loses only the link.
bool DeleteFolderTree(const QString& path);
// Moves a folder with its contents to `to`, which must not exist yet. A rename
// where possible; across file systems a copy (each file through CopyOneFile)
// followed by deleting the source. A failed copy or sync removes the partial
// result, leaves the source as it was and answers false.
bool MoveFolder(const QString& from, const QString& to);
// Copies a folder with its contents into `to` (created when missing; files of the
// same name there are replaced). Refuses a target inside the source.
bool CopyFolder(const QString& from, const QString& to);
// The largest file a library copy takes (a picture is a few megabytes at most).
constexpr qint64 kMaxLibraryFileBytes = qint64(256) * 1024 * 1024;

// Copies one regular file of at most kMaxLibraryFileBytes, replacing a file at
// `to` the way modSafeFile does (written beside it, synced, renamed, folder
// synced): false when anything of it fails, a failed sync included, and then
// `to` is as it was.
bool CopyOneFile(const QString& from, const QString& to);

// File question through clsMessageService: kind 0 open (title text 540 "Open"),
// kind 1 save (text 541 "Save"). filter in "Text|*.a;*.b|..." form, used when not
// empty; the question starts in folder, or in the user's documents folder when
// folder is empty. flags are passed on with the question. The chosen path, or an
// empty text when cancelled.
QString ShowFileDialog(int kind, const QString& filter, const QString& folder, int flags);

} // namespace qv
