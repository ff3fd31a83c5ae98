#pragma once
// clsCtrlImage: model of the image (kind 8), shown by the drawn uctlImage. Owns its
// stored texts and the two area-box points; refers to its live control through
// m_objCtrl.
//
// Pictures come from two places: `Picture` names a file of the panel's picture
// library (found through the installed IPictureLookup, never a path), and in run
// mode `VarsPicture` takes the bytes of a BMP file from a variable. Those bytes come from outside and
// are untrusted: they are decoded by the image library with its own bounds and
// size limits, and anything that is not a valid BMP leaves the image cleared.
#include "model/clsCtrlBase.h"

class QImage;

namespace qv {

class clsCtrlImage : public clsCtrlBase {
public:
    // Start and end point of the area box, (x, y) in pixels of the image as an array
    // of two Longs once set; set by the canvas and the run cycle in run mode.
    QVariant m_varAreaPosSt;
    QVariant m_varAreaPosEd;

    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 8; }
    qint32 GenericInvalidText() const override { return 513; }

    bool SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool bCancel = false) override;
    bool GetVarsProperty(const QString& strPropName, QVariant& vValue, bool& bCancel) override;
    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

    // A picture object (QPixmap in a QVariant) made from a bitmap: a QImage, a
    // QPixmap or the bytes of a BMP file. None (an empty QVariant) for a null or
    // unreadable bitmap, for BMP bytes that are cut off, and for BMP bytes of more
    // than kMaxVariablePicturePixels pixels.
    static constexpr qint64 kMaxVariablePicturePixels = 4096 * 4096;
    static QVariant BmpToPicture(const QVariant& hBmp);

    // File name of a picture in the picture library; "" shows none.
    QString Picture() const { return m_strPicture; }
    void SetPicture(const QString& v);
    QVariant VarsPicture() const { return m_varVarsPicture; }
    void SetVarsPicture(const QVariant& v) { m_varVarsPicture = v; }
    QVariant AreaBoxStart() const { return m_varAreaBoxStart; }
    void SetAreaBoxStart(const QVariant& v) { m_varAreaBoxStart = v; }
    QVariant AreaBoxEnd() const { return m_varAreaBoxEnd; }
    void SetAreaBoxEnd(const QVariant& v) { m_varAreaBoxEnd = v; }
    // 0 flat, 1 three-dimensional.
    qint32 Appearance() const { return m_lAppearance; }
    void SetAppearance(qint32 v) { PutLong(m_lAppearance, v, "Appearance"); }
    // 0 none, 1 fixed single.
    qint32 BorderStyle() const { return m_lBorderStyle; }
    void SetBorderStyle(qint32 v) { PutLong(m_lBorderStyle, v, "BorderStyle"); }
    // True scales the picture to the control.
    bool Stretch() const { return m_bStretch; }
    void SetStretch(bool v) { PutBool(m_bStretch, v, "Stretch"); }

protected:
    bool CopyExcluded(const QString& strPropName) const override;

private:
    // Shows the library picture of that file name on the live control; an empty
    // name clears it. Failures are ignored (debug channel).
    static void ShowLibraryPicture(ILiveControl* lc, const QString& fileName);
    // Run-time picture from BMP file bytes; see the class comment.
    void SetBitmapToCtrl(const QByteArray& bytes) const;

    QString m_strPicture;
    QVariant m_varVarsPicture;
    QVariant m_varAreaBoxStart = QString();
    QVariant m_varAreaBoxEnd = QString();
    qint32 m_lAppearance = 1;
    qint32 m_lBorderStyle = 1;
    bool m_bStretch = false;
};

} // namespace qv
