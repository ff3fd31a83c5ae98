#pragma once
// IPictureLookup: how the image and button models find the picture a panel names by
// its library file name. The picture library implements it and installs itself; the
// document only asks. The installed lookup is process-wide and not owned here: whoever
// installs one keeps it alive for as long as it is installed.
#include <QPixmap>
#include <QString>
#include <optional>

namespace qv {

class IPictureLookup {
public:
    virtual ~IPictureLookup() = default;
    // The picture under a library file name (compared without regard to case where
    // the library allows), or none: a name that could leave the library, a missing
    // file or one that is no picture. Never throws.
    virtual std::optional<QPixmap> FindPicture(const QString& fileName) const = 0;
};

// The lookup the models use; null (no picture is ever found) until one is installed.
IPictureLookup* PictureLookup();
// Installs a lookup (null removes it) and returns the one it replaces.
IPictureLookup* SetPictureLookup(IPictureLookup* lookup);

// The lookup's picture, or none when there is no lookup.
inline std::optional<QPixmap> FindPictureByName(const QString& fileName) {
    IPictureLookup* lookup = PictureLookup();
    return lookup ? lookup->FindPicture(fileName) : std::nullopt;
}

} // namespace qv
