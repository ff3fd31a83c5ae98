#include "model/clsCtrlImage.h"
#include "model/IPictureLookup.h"
#include "platform/modDebug.h"
#include <QImage>
#include <QPixmap>

namespace qv {

namespace {
const QString kPicture = QStringLiteral("Picture");

quint32 ReadU32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 ReadU16(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// True when the bytes are a whole BMP file: a known header, and every pixel row the
// header promises present in the buffer. The image library would decode a cut-off
// file into a partly garbage picture, so this is decided here, reading each header
// field only after checking that the buffer holds it.
bool IsCompleteBmp(const QByteArray& b) {
    constexpr qsizetype kFileHeader = 14;
    if (b.size() < kFileHeader + 12 || !b.startsWith("BM")) return false;
    const quint32 offset = ReadU32(b, 10);
    const quint32 infoSize = ReadU32(b, 14);
    qint64 width = 0, height = 0;
    quint32 bpp = 0, compression = 0, sizeImage = 0;
    if (infoSize == 12) { // core header: 16-bit sizes, never compressed
        width = ReadU16(b, 18);
        height = ReadU16(b, 20);
        bpp = ReadU16(b, 24);
    } else if (infoSize >= 40 && infoSize <= 1024) {
        if (b.size() < kFileHeader + 40) return false;
        width = static_cast<qint32>(ReadU32(b, 18));
        height = static_cast<qint32>(ReadU32(b, 22));
        bpp = ReadU16(b, 28);
        compression = ReadU32(b, 30);
        sizeImage = ReadU32(b, 34);
    } else {
        return false;
    }
    if (offset < kFileHeader + infoSize || offset >= static_cast<quint64>(b.size())) return false;
    if (width <= 0 || height == 0) return false;
    const qint64 rows = height < 0 ? -height : height;
    // Run-length data of a few dozen bytes can promise a picture of gigabytes, which
    // the run cycle would allocate and fill while the window waits.
    if (width * rows > clsCtrlImage::kMaxVariablePicturePixels) return false;
    switch (compression) {
    case 0: // plain pixels
    case 3: // bit fields
    case 6: { // bit fields with alpha
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
        const qint64 stride = (width * bpp + 31) / 32 * 4;
        const qint64 available = b.size() - static_cast<qint64>(offset);
        return rows <= available / stride; // no product, so no overflow for huge sizes
    }
    case 1: // run-length coded, 8 and 4 bits: the stored data size must be present
    case 2:
        return sizeImage > 0 && static_cast<qint64>(offset) + sizeImage <= b.size();
    default:
        return false;
    }
}
} // namespace

const clsTypeInfo& clsCtrlImage::TypeInfo() const {
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlImage> b(QStringLiteral("clsCtrlImage"));
        AddCtrlCommonFields(b);
        b.Field("m_varAreaPosSt", &clsCtrlImage::m_varAreaPosSt);
        b.Field("m_varAreaPosEd", &clsCtrlImage::m_varAreaPosEd);
        AddCtrlCommonMembers(b);
        b.Property("Picture", &clsCtrlImage::Picture, &clsCtrlImage::SetPicture);
        b.Property("VarsPicture", &clsCtrlImage::VarsPicture, &clsCtrlImage::SetVarsPicture);
        b.Property("AreaBoxStart", &clsCtrlImage::AreaBoxStart, &clsCtrlImage::SetAreaBoxStart);
        b.Property("AreaBoxEnd", &clsCtrlImage::AreaBoxEnd, &clsCtrlImage::SetAreaBoxEnd);
        b.Property("Appearance", &clsCtrlImage::Appearance, &clsCtrlImage::SetAppearance);
        b.Property("BorderStyle", &clsCtrlImage::BorderStyle, &clsCtrlImage::SetBorderStyle);
        b.Property("Stretch", &clsCtrlImage::Stretch, &clsCtrlImage::SetStretch);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        b.Method("BmpToPicture", VarType::Object, 1, [](clsCtrlImage&, QVariantList& a) {
            if (a.isEmpty()) throw clsError::InvalidCall();
            return BmpToPicture(a[0]);
        });
        return b.Build();
    }();
    return info;
}

QVariant clsCtrlImage::BmpToPicture(const QVariant& hBmp) {
    QPixmap pixmap;
    if (hBmp.metaType() == QMetaType::fromType<QPixmap>()) {
        pixmap = hBmp.value<QPixmap>();
    } else if (hBmp.metaType() == QMetaType::fromType<QImage>()) {
        pixmap = QPixmap::fromImage(hBmp.value<QImage>());
    } else if (hBmp.metaType() == QMetaType::fromType<QByteArray>()) {
        const QByteArray bytes = hBmp.toByteArray();
        QImage image;
        if (IsCompleteBmp(bytes) && image.loadFromData(bytes, "BMP"))
            pixmap = QPixmap::fromImage(image);
    }
    if (pixmap.isNull()) return {};
    return QVariant::fromValue(pixmap);
}

void clsCtrlImage::ShowLibraryPicture(ILiveControl* lc, const QString& fileName) {
    if (!lc) return;
    try {
        if (fileName.isEmpty()) {
            lc->SetProp(kPicture, QVariant());
            return;
        }
        if (const std::optional<QPixmap> pic = FindPictureByName(fileName)) {
            lc->SetProp(kPicture, QVariant::fromValue(*pic));
            return;
        }
        DebugPrint(fileName + QStringLiteral(" : not a picture of the library"));
    } catch (const std::exception&) {
        DebugPrint(fileName + QStringLiteral(" : the picture could not be shown"));
    }
}

void clsCtrlImage::SetPicture(const QString& v) {
    m_strPicture = v;
    ShowLibraryPicture(Live(), qv::SplitPropertyPart(v));
}

void clsCtrlImage::SetBitmapToCtrl(const QByteArray& bytes) const {
    ILiveControl* lc = Live();
    if (!lc) return;
    try {
        lc->SetProp(kPicture, QVariant());
        const QVariant picture = BmpToPicture(QVariant::fromValue(bytes));
        if (picture.isValid()) lc->SetProp(kPicture, picture);
    } catch (...) {
        // Bytes that cannot be shown leave the image cleared; a run-time push never fails.
    }
}

bool clsCtrlImage::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == kPicture) {
        QString name;
        if (TryVariantToText(vValue, name)) ShowLibraryPicture(Live(), name);
    } else if (strPropName == QLatin1String("VarsPicture")) {
        // Only an array of bytes is a bitmap; text or numbers leave the image alone.
        if (vValue.metaType() == QMetaType::fromType<QByteArray>()) SetBitmapToCtrl(vValue.toByteArray());
    } else if (strPropName == QLatin1String("Enabled")) {
        VarsSwitch("Enabled", vValue);
    } else if (strPropName == QLatin1String("Visible")) {
        VarsSwitch("Visible", vValue);
    }
    return true;
}

bool clsCtrlImage::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    if (strPropName == QLatin1String("AreaBoxStart")) vValue = m_varAreaPosSt;
    else if (strPropName == QLatin1String("AreaBoxEnd")) vValue = m_varAreaPosEd;
    return true;
}

bool clsCtrlImage::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return false;
    const QString picture = qv::SplitPropertyPart(m_strPicture);
    if (!picture.isEmpty()) ShowLibraryPicture(lc, picture);
    ApplyValue(lc, "Appearance", m_lAppearance);
    ApplyValue(lc, "BorderStyle", m_lBorderStyle);
    ApplyValue(lc, "Stretch", m_bStretch);
    ApplyGeometry(lc);
    return true;
}

bool clsCtrlImage::CopyExcluded(const QString& strPropName) const {
    return strPropName == QLatin1String("VarsPicture") || strPropName == QLatin1String("AreaBoxStart") ||
           strPropName == QLatin1String("AreaBoxEnd");
}

} // namespace qv
