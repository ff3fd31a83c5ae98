#pragma once
// clsLiveControlBase: the part of ILiveControl that every live control shares:
// its identity on the canvas (kind, array index, handle id, array name) and the
// common properties (Left/Top/Width/Height in twips, Enabled, Visible, the font
// parts, BackColor/ForeColor through the widget palette).
//
// A live control class derives from a Qt widget and from this base, calls
// AttachWidget(this) in its constructor, and overrides SetKindProp/GetKindProp for
// its own names; those are asked first, so a kind can also take over a common name.
//
// Zoom: the canvas tells each control the scale it shows the page at (SetZoom).
// The twips and the font the properties give stay as they are; the widget gets
// the scaled rectangle and the font at the scaled size. At 100 % the widget
// carries the properties' own font, as it always did.
#include "canvas/clsCanvasZoom.h"
#include "model/ILiveControl.h"
#include <QFont>
#include <QRect>

namespace qv {

class clsLiveControlBase : public ILiveControl {
public:
    int Kind() const override { return m_lKind; }
    int Index() const override { return m_lIndex; }
    qint32 Hwnd() const override { return m_lHwnd; }
    QString ArrayName() const override { return m_strArrayName; }
    QWidget* Widget() override { return m_pWidget; }

    // Set by the canvas when it loads the control.
    void SetIdentity(int kind, int index, qint32 hwnd, const QString& arrayName);

    void SetProp(const QString& name, const QVariant& value) override;
    QVariant GetProp(const QString& name) const override;

    // Geometry in twips as last set (kept exactly, so stored positions survive
    // the pixel grid); moving or sizing the widget directly updates it.
    QRect TwipsRect() const { return m_twips; }
    void SyncTwipsFromWidget();

    // The scale of the canvas in per cent (held between 50 and 400): the widget's
    // rectangle and font follow it.
    void SetZoom(int iPercent);
    const clsCanvasZoom& Zoom() const { return m_cZoom; }

protected:
    explicit clsLiveControlBase(int kind) : m_lKind(kind) {}
    void AttachWidget(QWidget* widget) { m_pWidget = widget; }

    // Kind-specific names; return true when handled. Throw clsError 380 to refuse.
    virtual bool SetKindProp(const QString& name, const QVariant& value) { return false; }
    virtual bool GetKindProp(const QString& name, QVariant& out) const { return false; }
    // Called after the font or a colour changed, for controls that draw themselves.
    virtual void AppearanceChanged();

    // Palette roles the common BackColor/ForeColor go to; kinds adjust these.
    virtual QList<QPalette::ColorRole> BackRoles() const;
    virtual QList<QPalette::ColorRole> ForeRoles() const;

    // The font the Font properties give, unscaled (the widget shows it scaled).
    QFont LogicalFont() const;
    // The widget's rectangle at the page's own size (its rect() at 100 %): what
    // a control drawn by the style through a painter scaled by the zoom covers.
    QRect LogicalRect() const;

    qint32 m_lBackColor = static_cast<qint32>(0x8000000F);
    qint32 m_lForeColor = static_cast<qint32>(0x80000012);

private:
    bool SetCommonProp(const QString& name, const QVariant& value);
    bool GetCommonProp(const QString& name, QVariant& out) const;
    void ApplyGeometry();
    void ApplyFont(const QFont& logical);

    int m_lKind;
    int m_lIndex = 0;
    qint32 m_lHwnd = 0;
    QString m_strArrayName;
    QWidget* m_pWidget = nullptr;
    QRect m_twips;
    bool m_bGeometrySet = false;
    clsCanvasZoom m_cZoom;
    QFont m_fontLogical;       // while the widget shows it scaled
    bool m_bFontScaled = false;
};

} // namespace qv
