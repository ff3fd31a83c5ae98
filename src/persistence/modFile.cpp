/*
 * Folder and path helpers on std::filesystem that copy, move and delete trees without following
 * symbolic links, plus string helpers for '/'-separated paths and a file dialog request. Every
 * check of a path uses its link status, so a link is copied or removed as a link and its target is
 * never touched. MoveFolder tries a rename first and, across file systems, falls back to CopyTree
 * followed by DeleteTree. Contents of single files go through ReadRegularFile and WriteFileAtomic,
 * capped at kMaxLibraryFileBytes.
 */
#include "persistence/modFile.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modSafeFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace qv {
namespace fs = std::filesystem;

namespace {
// Both directions use QFile's local encoding of names, so a name converted to a path and back
// comes out as it went in.
fs::path ToPath(const QString& p) { return fs::path(QFile::encodeName(p).toStdString()); }
QString FromPath(const fs::path& p) { return QFile::decodeName(QByteArray::fromStdString(p.string())); }

fs::file_status LinkStatus(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec); // not_found / none on error
}

// Entries of a folder, read before anything in it is changed.
bool ListFolder(const fs::path& dir, std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) return false;
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        out.push_back(it->path());
    }
    return !ec;
}

bool DeleteTree(const fs::path& p) {
    const fs::file_status st = LinkStatus(p);
    std::error_code ec;
    if (!fs::is_directory(st)) { // files and links (to anything) go as they are
        const bool removed = fs::remove(p, ec);
        return removed && !ec;
    }
    // Entries are listed before anything is removed, then deleted depth first; a folder is removed
    // only after its contents, and the first failure stops the walk with the rest left in place.
    std::vector<fs::path> entries;
    if (!ListFolder(p, entries)) return false;
    for (const fs::path& e : entries)
        if (!DeleteTree(e)) return false;
    const bool removed = fs::remove(p, ec);
    return removed && !ec;
}

bool CopyLink(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status dst = LinkStatus(to);
    // copy_symlink fails on an existing destination, so a file or link already there is removed
    // first.
    if (fs::exists(dst) || fs::is_symlink(dst)) {
        if (fs::is_directory(dst)) return false; // a link does not replace a folder
        fs::remove(to, ec);
        if (ec) return false;
    }
    fs::copy_symlink(from, to, ec);
    return !ec;
}

bool CopyTree(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status dst = LinkStatus(to);
    if (fs::is_symlink(dst)) { // never write through a link in the target
        fs::remove(to, ec);
        if (ec) return false;
    } else if (fs::exists(dst) && !fs::is_directory(dst)) {
        return false;
    }
    // Checked again after a possible removal: a target link that was removed above now reads as
    // missing and gets a real folder, while an existing folder is reused and the copy merges into
    // it.
    if (!fs::is_directory(LinkStatus(to))) {
        fs::create_directory(to, ec);
        if (ec) return false;
    }
    std::vector<fs::path> entries;
    if (!ListFolder(from, entries)) return false;
    for (const fs::path& e : entries) {
        const fs::file_status st = LinkStatus(e);
        const fs::path target = to / e.filename();
        if (fs::is_symlink(st)) {
            if (!CopyLink(e, target)) return false;
        } else if (fs::is_directory(st)) {
            if (!CopyTree(e, target)) return false;
        } else if (fs::is_regular_file(st)) {
            if (fs::is_symlink(LinkStatus(target))) {
                fs::remove(target, ec);
                if (ec) return false;
            }
            if (!CopyOneFile(FromPath(e), FromPath(target))) return false;
        } else {
            // Pipes, sockets and devices are no library content; reading a pipe would block.
            DebugPrint(QStringLiteral("CopyFolder - skipped special file ") + FromPath(e));
        }
    }
    return true;
}

// True when `inner` is `outer` or lies below it (after resolving both).
bool IsSameOrInside(const fs::path& outer, const fs::path& inner) {
    std::error_code ec;
    const fs::path o = fs::weakly_canonical(outer, ec);
    if (ec) return false;
    const fs::path i = fs::weakly_canonical(inner, ec);
    if (ec) return false;
    // Components are compared, not characters: outer /a/b with inner /a/b/c matches a and b and
    // gives true, while inner /a/bc fails at b against bc.
    auto oi = o.begin(), ii = i.begin();
    for (; oi != o.end(); ++oi, ++ii) {
        if (oi->empty()) continue; // trailing separator
        if (ii == i.end() || *oi != *ii) return false;
    }
    return true;
}
} // namespace

QString AddBackslash(const QString& path) {
    // An empty path stays empty rather than becoming "/".
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

QString ReplaceExtension(const QString& path, const QString& ext) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must come after the last slash: "a/b.txt" with "bak" gives "a/b.bak", while
    // "dir.v1/file" gives "dir.v1/file.bak".
    if (dot > slash) return path.left(dot + 1) + ext;
    return path + QLatin1Char('.') + ext;
}

QString GetParentFolder(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "a/b/c.txt" gives "a/b/"; a path without a slash gives an empty text.
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString GetFileNameOf(const QString& path) {
    // With no slash, lastIndexOf returns -1, so mid(0) returns the whole path.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool PathExists(const QString& path) {
    if (path.isEmpty()) return false;
    const fs::file_status st = LinkStatus(ToPath(path));
    // A link whose target is gone still counts as existing.
    return fs::exists(st) || fs::is_symlink(st);
}

bool HasListedExtension(const QString& name, const QStringList& list) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QString ext = name.mid(dot + 1);
    for (const QString& e : list)
        if (ext.compare(e, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool CreateFolder(const QString& path) {
    if (path.isEmpty()) return false;
    std::error_code ec;
    // create_directory makes no parents and returns false for a folder that already exists, so
    // that case counts as failure.
    const bool made = fs::create_directory(ToPath(path), ec);
    return made && !ec;
}

bool DeleteFolderTree(const QString& path) {
    if (path.isEmpty()) return false;
    const fs::path p = ToPath(path);
    const fs::file_status st = LinkStatus(p);
    // A link to a folder passes this check, and DeleteTree then removes only the link.
    if (!fs::is_directory(st) && !fs::is_symlink(st)) return false;
    return DeleteTree(p);
}

bool MoveFolder(const QString& from, const QString& to) {
    if (from.isEmpty() || to.isEmpty()) return false;
    const fs::path src = ToPath(from), dst = ToPath(to);
    // A target that exists in any form, even a dangling link, stops the move.
    if (!fs::is_directory(LinkStatus(src)) || PathExists(to)) return false;
    // Moving a folder into itself or one of its subfolders is refused.
    if (IsSameOrInside(src, dst)) return false;
    if (std::rename(src.c_str(), dst.c_str()) == 0) return true;
    // Any rename failure other than crossing file systems is final.
    if (errno != EXDEV) return false;
    // Another file system: copy, and only when the copy is complete remove the source.
    if (!CopyTree(src, dst)) {
        // A partial copy is removed again; the source has not been touched at this point.
        DeleteTree(dst);
        return false;
    }
    // The data is complete at the target by now, so a source that cannot be removed fully still
    // counts as success.
    if (!DeleteTree(src))
        DebugPrint(QStringLiteral("MoveFolder - copied, but could not remove ") + from);
    return true;
}

bool CopyFolder(const QString& from, const QString& to) {
    if (from.isEmpty() || to.isEmpty()) return false;
    const fs::path src = ToPath(from), dst = ToPath(to);
    if (!fs::is_directory(LinkStatus(src))) return false;
    // A copy into the source itself would list folders it is still filling, so it is refused.
    if (IsSameOrInside(src, dst)) return false;
    return CopyTree(src, dst);
}

bool CopyOneFile(const QString& from, const QString& to) {
    if (from.isEmpty() || to.isEmpty()) return false;
    QByteArray bytes;
    QString why;
    // why holds the reason from whichever of the two steps failed.
    if (!ReadRegularFile(from, kMaxLibraryFileBytes, bytes, &why) || !WriteFileAtomic(to, bytes, &why)) {
        DebugPrint(QStringLiteral("CopyOneFile - ") + why);
        return false;
    }
    return true;
}

QString ShowFileDialog(int kind, const QString& filter, const QString& folder, int flags) {
    FileRequest request;
    // Any kind other than 1 is taken as 0, and the title is the localized string chosen for that
    // kind.
    request.lKind = kind == 1 ? 1 : 0;
    request.strTitle = LStr(request.lKind == 1 ? 541 : 540);
    request.strFilter = filter;
    request.strFolder = folder;
    if (request.strFolder.isEmpty()) {
        request.strFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (request.strFolder.isEmpty()) request.strFolder = QDir::homePath();
    }
    request.lFlags = flags;
    return clsMessageService::Instance().AskFile(request);
}

} // namespace qv
