/*
 * Implements the part every live control shares: its identity, the lookup of properties by name,
 * geometry held in twips, and fonts and colours applied to the attached widget. SetProp and
 * GetProp ask the kind's hooks first and fall back to the common names here; a name neither one
 * handles throws NoSuchMember. Left, Top, Width and Height live in m_twips and are turned into
 * pixels through m_cZoom each time they or the zoom change. The font the properties give is kept
 * unscaled while the widget shows a copy sized by the zoom. Until AttachWidget has run, every
 * common property is unknown and the geometry, font and zoom calls do nothing.
 */
#include "canvas/clsLiveControlBase.h"
#include <QApplication>
#include <QAbstractScrollArea>
#include "model/modNotation.h"
#include "platform/clsError.h"
#include "platform/modColor.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"

namespace qv {

// The widget takes the array name as its object name only when it is already attached; a call made
// before AttachWidget stores the name without giving it to the widget.
void clsLiveControlBase::SetIdentity(int kind, int index, qint32 hwnd, const QString& arrayName) {
    m_lKind = kind;
    m_lIndex = index;
    m_lHwnd = hwnd;
    m_strArrayName = arrayName;
    if (m_pWidget) m_pWidget->setObjectName(arrayName);
}

// clsError from either hook passes through unchanged; any other std::exception, such as one from a
// failed conversion, becomes InvalidProperty.
void clsLiveControlBase::SetProp(const QString& name, const QVariant& value) {
    try {
        if (SetKindProp(name, value)) return;
        if (SetCommonProp(name, value)) return;
    } catch (const clsError&) {
        throw;
    } catch (const std::exception&) {
        throw clsError::InvalidProperty();
    }
    throw clsError::NoSuchMember(name);
}

// Same order as SetProp, with the kind's hook first, but exceptions are not translated here.
QVariant clsLiveControlBase::GetProp(const QString& name) const {
    QVariant out;
    if (GetKindProp(name, out)) return out;
    if (GetCommonProp(name, out)) return out;
    throw clsError::NoSuchMember(name);
}

// Overwrites the stored twips with the widget's present pixel rectangle converted back at the
// current zoom.
void clsLiveControlBase::SyncTwipsFromWidget() {
    if (!m_pWidget) return;
    const QRect g = m_pWidget->geometry();
    m_twips = QRect(m_cZoom.ToTwipsX(g.x()), m_cZoom.ToTwipsY(g.y()), m_cZoom.ToTwipsX(g.width()),
                    m_cZoom.ToTwipsY(g.height()));
}

void clsLiveControlBase::ApplyGeometry() {
    if (!m_pWidget) return;
    // Marks that a rectangle was given, so SetZoom rescales it from the twips from now on.
    m_bGeometrySet = true;
    m_pWidget->setGeometry(m_cZoom.ToPixelsX(m_twips.x()), m_cZoom.ToPixelsY(m_twips.y()),
                           qMax(0, m_cZoom.ToPixelsX(m_twips.width())), qMax(0, m_cZoom.ToPixelsY(m_twips.height())));
}

QFont clsLiveControlBase::LogicalFont() const {
    // While the widget shows a scaled copy, the unscaled font is the one kept in m_fontLogical;
    // otherwise the widget's own font is the logical one.
    if (m_bFontScaled || !m_pWidget) return m_fontLogical;
    return m_pWidget->font();
}

QRect clsLiveControlBase::LogicalRect() const {
    if (!m_pWidget) return {};
    const double f = m_cZoom.Factor();
    // Divides the pixel size by the zoom factor: at factor 2, a widget of 200 by 60 pixels gives
    // 0, 0, 100, 30.
    return QRect(0, 0, qRound(m_pWidget->width() / f), qRound(m_pWidget->height() / f));
}

void clsLiveControlBase::ApplyFont(const QFont& logical) {
    if (!m_pWidget) return;
    // At actual size the widget carries the logical font itself, and m_fontLogical is not read
    // again until a scaled font is applied.
    if (m_cZoom.IsActual()) {
        m_bFontScaled = false;
        m_pWidget->setFont(logical);
        return;
    }
    QFont shown = logical;
    // The size is scaled in whichever unit the font uses: 10 pt at 150 % shows as 15 pt, and 12 px
    // at 150 % as 18 px. A pixel size never drops below 1.
    if (logical.pointSizeF() > 0) shown.setPointSizeF(logical.pointSizeF() * m_cZoom.Factor());
    else if (logical.pixelSize() > 0) shown.setPixelSize(qMax(1, qRound(logical.pixelSize() * m_cZoom.Factor())));
    m_fontLogical = logical;
    m_bFontScaled = true;
    m_pWidget->setFont(shown);
}

void clsLiveControlBase::SetZoom(int iPercent) {
    // Read before anything is applied, because the widget's font may be a scaled copy and
    // ApplyFont needs the unscaled one.
    const QFont logical = LogicalFont();
    if (!m_cZoom.SetPercent(iPercent) || !m_pWidget) return;
    // A control whose rectangle was never given keeps the widget's own.
    if (m_bGeometrySet) ApplyGeometry();
    ApplyFont(logical);
    AppearanceChanged();
}

void clsLiveControlBase::AppearanceChanged() {
    if (m_pWidget) m_pWidget->update();
}

QList<QPalette::ColorRole> clsLiveControlBase::BackRoles() const {
    return {QPalette::Window, QPalette::Base, QPalette::Button};
}
QList<QPalette::ColorRole> clsLiveControlBase::ForeRoles() const {
    return {QPalette::WindowText, QPalette::Text, QPalette::ButtonText};
}

bool clsLiveControlBase::SetCommonProp(const QString& name, const QVariant& value) {
    if (!m_pWidget) return false;
    // The rectangle's far edge (position + size) must stay a 32-bit number, and
    // the widget cannot be larger than the toolkit's limit anyway: positions and
    // sizes near the ends of the Long range are held at what the toolkit can show.
    static constexpr qint32 kMaxPos = 1 << 30;
    static constexpr qint32 kMaxSize = 1 << 28;
    // A negative size is refused; a larger one is capped at 2^28, so 500,000,000 becomes
    // 268,435,456. A position is clamped to ±2^30. Together these keep position plus size within
    // 32 bits.
    auto sizeCheck = [](qint32 v) {
        if (v < 0) throw clsError::InvalidProperty();
        return qMin(v, kMaxSize);
    };
    auto posCheck = [](qint32 v) { return qBound(-kMaxPos, v, kMaxPos); };
    // moveLeft and moveTop keep the width and height, and every geometry property is shown in
    // pixels at once.
    if (name == QLatin1String("Left")) { m_twips.moveLeft(posCheck(CLng(value))); ApplyGeometry(); return true; }
    if (name == QLatin1String("Top")) { m_twips.moveTop(posCheck(CLng(value))); ApplyGeometry(); return true; }
    if (name == QLatin1String("Width")) { m_twips.setWidth(sizeCheck(CLng(value))); ApplyGeometry(); return true; }
    if (name == QLatin1String("Height")) { m_twips.setHeight(sizeCheck(CLng(value))); ApplyGeometry(); return true; }
    if (name == QLatin1String("Enabled")) { m_pWidget->setEnabled(CBool(value)); return true; }
    if (name == QLatin1String("Visible")) { m_pWidget->setVisible(CBool(value)); return true; }
    if (name.startsWith(QLatin1String("Font"))) {
        // Each font part edits a copy of the unscaled font, so the zoomed size shown never flows
        // back into FontSize.
        QFont f = LogicalFont();
        if (name == QLatin1String("FontName")) {
            const QString family = CStr(value);
            if (family.trimmed().isEmpty()) throw clsError::InvalidProperty();
            f.setFamily(family);
        } else if (name == QLatin1String("FontSize")) {
            const double size = CSng(value);
            // Written as a negation so that a NaN size is refused as well.
            if (!(size > 0 && size <= kMaxFontSize)) throw clsError::InvalidProperty();
            f.setPointSizeF(size);
        } else if (name == QLatin1String("FontBold")) f.setBold(CBool(value));
        else if (name == QLatin1String("FontItalic")) f.setItalic(CBool(value));
        else if (name == QLatin1String("FontStrikethru")) f.setStrikeOut(CBool(value));
        else if (name == QLatin1String("FontUnderline")) f.setUnderline(CBool(value));
        else return false;
        ApplyFont(f);
        AppearanceChanged();
        return true;
    }
    if (name == QLatin1String("BackColor") || name == QLatin1String("ForeColor")) {
        const qint32 number = CLng(value);
        const bool back = name == QLatin1String("BackColor");
        (back ? m_lBackColor : m_lForeColor) = number;
        QPalette pal = m_pWidget->palette();
        // A system colour is the desktop's colour for this kind of control, not
        // what the control's palette holds now: that is the colour given last
        // (back to the system colour after a red one, the face stayed red).
        const QPalette desktop = QApplication::palette(m_pWidget);
        const QColor c = ColorFromNumber(number, &desktop);
        for (QPalette::ColorRole role : back ? BackRoles() : ForeRoles()) pal.setColor(role, c);
        m_pWidget->setPalette(pal);
        // A scrolling control draws its face on its viewport. Under a window's style
        // sheet the viewport holds a palette of its own from the moment it was shown,
        // so the colour is given to it as well, or a text box stays white.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget)) {
            QPalette vp = area->viewport()->palette();
            for (QPalette::ColorRole role : back ? BackRoles() : ForeRoles()) vp.setColor(role, c);
            area->viewport()->setPalette(vp);
        }
        // Only BackColor turns on background filling, so the widget paints its background colour
        // behind itself.
        if (back) m_pWidget->setAutoFillBackground(true);
        AppearanceChanged();
        return true;
    }
    return false;
}

bool clsLiveControlBase::GetCommonProp(const QString& name, QVariant& out) const {
    if (!m_pWidget) return false;
    if (name == QLatin1String("Left")) { out = m_twips.x(); return true; }
    if (name == QLatin1String("Top")) { out = m_twips.y(); return true; }
    if (name == QLatin1String("Width")) { out = m_twips.width(); return true; }
    if (name == QLatin1String("Height")) { out = m_twips.height(); return true; }
    if (name == QLatin1String("Enabled")) { out = m_pWidget->isEnabled(); return true; }
    // Reads isHidden rather than isVisible, so a control on a hidden canvas still reports the
    // value it was given.
    if (name == QLatin1String("Visible")) { out = !m_pWidget->isHidden(); return true; }
    if (name == QLatin1String("FontName")) { out = LogicalFont().family(); return true; }
    if (name == QLatin1String("FontSize")) { out = static_cast<float>(LogicalFont().pointSizeF()); return true; }
    if (name == QLatin1String("FontBold")) { out = LogicalFont().bold(); return true; }
    if (name == QLatin1String("FontItalic")) { out = LogicalFont().italic(); return true; }
    if (name == QLatin1String("FontStrikethru")) { out = LogicalFont().strikeOut(); return true; }
    if (name == QLatin1String("FontUnderline")) { out = LogicalFont().underline(); return true; }
    if (name == QLatin1String("BackColor")) { out = m_lBackColor; return true; }
    if (name == QLatin1String("ForeColor")) { out = m_lForeColor; return true; }
    // Both spellings of the handle name are accepted.
    if (name == QLatin1String("hWnd") || name == QLatin1String("hwnd")) { out = m_lHwnd; return true; }
    if (name == QLatin1String("Index")) { out = m_lIndex; return true; }
    if (name == QLatin1String("Name")) { out = m_strArrayName; return true; }
    return false;
}

} // namespace qv
