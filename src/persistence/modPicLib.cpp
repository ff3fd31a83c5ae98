#include "persistence/modPicLib.h"
#include "model/IPictureLookup.h"
#include "persistence/modFile.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modSafeFile.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryFile>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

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
    static const QStringList ext{"bmp", "gif", "jpg", "ico", "cur", "rle", "wmf", "emf", "png", "jpeg"};
    return ext;
}

bool PictureNeedsNewerReader(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0;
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
        const QImage img = ReadLibraryPicture(fi.absoluteFilePath());
        if (img.isNull()) continue; // a format the image library cannot read is not a picture
        Library().append({QPixmap::fromImage(img), fi.fileName()});
    }
    return true;
}

namespace {
QImage ReadPicture(QIODevice* device) {
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QString LibraryFilePath(const QString& fileName) {
    QString folder = g_strPicLibFolderPath;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder + fileName;
}

// Pictures are files of a few megabytes at most; anything far larger is refused
// before it is read into memory.
constexpr qint64 kMaxPictureBytes = kMaxLibraryFileBytes;
} // namespace

QImage ReadLibraryPicture(const QString& path) {
    QByteArray bytes;
    if (!ReadRegularFile(path, kMaxPictureBytes, bytes)) return {};
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadPicture(&buffer);
}

int FindLibraryIndex(const QString& fileName) {
    const QList<clsPicLibEntry>& lib = Library();
    for (int i = 0; i < lib.size(); ++i)
        if (lib[i].strFileName.compare(fileName, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

namespace {
std::function<void()>& ImportHook() {
    static std::function<void()> hook;
    return hook;
}

// What an import does off the user-interface thread: read the source (a regular
// file, the limit held while reading), check that it is a picture, and copy it
// into `folder` under `name`. Touches nothing of the loaded library.
PicImportResult CopyPictureIntoFolder(const QString& sourcePath, const QString& folder, const QString& name,
                                      QImage& image) {
    if (const std::function<void()>& hook = ImportHook()) hook();
    QByteArray bytes;
    QString why;
    if (!ReadRegularFile(sourcePath, kMaxPictureBytes, bytes, &why)) {
        DebugPrint(QStringLiteral("ImportLibraryPicture - ") + why);
        // Too large to be a picture; anything else (a FIFO, a device, no rights)
        // is a file that cannot be imported.
        return why.endsWith(QLatin1String("too large")) ? PicImportResult::NotPicture : PicImportResult::Failed;
    }
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        image = ReadPicture(&buffer);
    }
    if (image.isNull()) return PicImportResult::NotPicture;
    // A file the library left out (one it could not read) still holds the name.
    const QStringList present =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& other : present)
        if (other.compare(name, Qt::CaseInsensitive) == 0) return PicImportResult::Duplicate;
    QString prefix = folder;
    if (!prefix.endsWith(QLatin1Char('/'))) prefix += QLatin1Char('/');
    QTemporaryFile temp(prefix + QStringLiteral(".import-XXXXXX"));
    if (!temp.open()) return PicImportResult::Failed;
    // The temporary file is private to its maker; the picture is a file of the
    // panel like the others and gets the user's usual mode.
    if (::fchmod(temp.handle(), NewFileMode()) != 0) return PicImportResult::Failed;
    if (temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return PicImportResult::Failed;
    // QFile's rename never replaces an existing file.
    if (!temp.rename(prefix + name)) return PicImportResult::Failed;
    temp.setAutoRemove(false);
    return PicImportResult::Imported;
}
} // namespace

void SetPictureImportHook(std::function<void()> hook) { ImportHook() = std::move(hook); }

PicImportResult ImportLibraryPicture(const QString& sourcePath) {
    const QString name = QFileInfo(sourcePath).fileName();
    const QString folder = g_strPicLibFolderPath;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return PicImportResult::Failed;
    if (!IsSafeLibraryName(name) || name.startsWith(QLatin1Char('.'))) return PicImportResult::Failed;
    if (FindLibraryIndex(name) >= 0) return PicImportResult::Duplicate;
    // A name the library does not list would vanish from it at the next load.
    if (!PictureExtensions().contains(QFileInfo(name).suffix(), Qt::CaseInsensitive)) return PicImportResult::NotPicture;

    // Reading, decoding and writing a picture of up to the limit can take seconds
    // (a slow disk, a network folder, a large picture): a thread does it, and this
    // one keeps handling its events meanwhile.
    QImage image;
    PicImportResult result = PicImportResult::Failed;
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        std::unique_ptr<QThread> worker(QThread::create([&] {
            result = CopyPictureIntoFolder(sourcePath, folder, name, image);
        }));
        QEventLoop loop;
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        worker->start();
        // Input to this thread's windows waits; timers, painting and other
        // clients' calls go on.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker->wait();
    } else {
        result = CopyPictureIntoFolder(sourcePath, folder, name, image);
    }
    if (result != PicImportResult::Imported) return result;
    // The library may have been replaced meanwhile (another panel opened): the
    // picture is in the folder it was imported into, and in no other library.
    if (g_strPicLibFolderPath == folder) Library().append({QPixmap::fromImage(image), name});
    return PicImportResult::Imported;
}

bool RemoveLibraryPicture(int index) {
    QList<clsPicLibEntry>& lib = Library();
    if (index < 0 || index >= lib.size()) return false;
    const QString name = lib[index].strFileName;
    if (IsSafeLibraryName(name) && !g_strPicLibFolderPath.isEmpty()) {
        const QString path = LibraryFilePath(name);
        const QFileInfo fi(path);
        if (fi.exists() || fi.isSymLink()) {
            if (fi.isDir() && !fi.isSymLink()) return false;
            if (!QFile::remove(path)) return false;
        }
    }
    lib.removeAt(index);
    return true;
}

std::optional<QPixmap> FindLibraryPicture(const QString& fileName) {
    if (!IsSafeLibraryName(fileName)) return std::nullopt;
    for (const clsPicLibEntry& e : Library())
        if (e.strFileName.compare(fileName, Qt::CaseInsensitive) == 0) return e.picture;
    return std::nullopt;
}

std::optional<QPixmap> FindFolderPicture(const QString& fileName) {
    if (!IsSafeLibraryName(fileName) || g_strPicLibFolderPath.isEmpty()) return std::nullopt;
    const QFileInfo fi(QDir(g_strPicLibFolderPath).filePath(fileName));
    if (!fi.isFile() || fi.isSymLink()) return std::nullopt;
    if (!PictureExtensions().contains(fi.suffix(), Qt::CaseInsensitive)) return std::nullopt;
    const QImage img = ReadLibraryPicture(fi.absoluteFilePath());
    if (img.isNull()) return std::nullopt;
    return QPixmap::fromImage(img);
}

namespace {
// The models' pictures come from here. A panel's controls are attached before its
// library is loaded, so a name the loaded library lacks is looked for in the folder.
class clsPicLibLookup final : public IPictureLookup {
public:
    std::optional<QPixmap> FindPicture(const QString& fileName) const override {
        if (std::optional<QPixmap> pic = FindLibraryPicture(fileName)) return pic;
        return FindFolderPicture(fileName);
    }
};

// Installed at start-up by this very file: everything that can name a library folder
// (g_strPicLibFolderPath lives here) links it, so the models find pictures wherever
// there is a library, while the document itself knows nothing of files.
clsPicLibLookup g_cPicLibLookup;
[[maybe_unused]] const bool g_bPicLibLookupInstalled = (SetPictureLookup(&g_cPicLibLookup), true);
} // namespace

} // namespace qv
