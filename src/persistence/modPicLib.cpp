#include "persistence/modPicLib.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace qv {

QString g_strPicLibFolderPath;

namespace {
QList<clsPicLibEntry>& Library() {
    static QList<clsPicLibEntry> lib;
    return lib;
}

void WarnLoadFailed() {
    // Text 491; the localisation module gives it in the user's language when present.
    MessageRequest r;
    r.strPrompt = QStringLiteral("Couldn't Load from the [Image Libray].");
    r.lButtons = 48;
    clsMessageService::Instance().Show(r);
}
} // namespace

const QStringList& PictureExtensions() {
    static const QStringList ext{"bmp", "gif", "jpg", "ico", "cur", "rle", "wmf", "emf"};
    return ext;
}

void ClearPictureLibrary() { Library().clear(); }

const QList<clsPicLibEntry>& PictureLibrary() { return Library(); }

bool IsSafeLibraryName(const QString& fileName) {
    if (fileName.isEmpty()) return false;
    if (fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))) return false;
    if (fileName.contains(QLatin1String(".."))) return false;
    return true;
}

bool LoadPictureLibrary() {
    ClearPictureLibrary();
    if (g_strPicLibFolderPath.isEmpty()) return true;
    QDir dir(g_strPicLibFolderPath);
    if (!dir.exists()) {
        DebugPrint(QStringLiteral("Error : folder not found - ") + g_strPicLibFolderPath);
        WarnLoadFailed();
        return false;
    }
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : files) {
        if (fi.isSymLink() || fi.isHidden()) continue;
        if (!PictureExtensions().contains(fi.suffix(), Qt::CaseInsensitive)) continue;
        QImageReader reader(fi.absoluteFilePath());
        reader.setDecideFormatFromContent(true);
        const QImage img = reader.read();
        if (img.isNull()) continue; // a format the image library cannot read is not a picture
        Library().append({QPixmap::fromImage(img), fi.fileName()});
    }
    return true;
}

std::optional<QPixmap> FindLibraryPicture(const QString& fileName) {
    if (!IsSafeLibraryName(fileName)) return std::nullopt;
    for (const clsPicLibEntry& e : Library())
        if (e.strFileName.compare(fileName, Qt::CaseInsensitive) == 0) return e.picture;
    return std::nullopt;
}

} // namespace qv
