/*
 * Builds the command button model's property table and moves its stored values to and from the
 * live control. TypeInfo registers the members once, in file order. SetPropertiesToCtrl applies
 * the stored texts at attach time, SetVarsProperty pushes bound run-time values, and
 * GetVarsProperty reads them back. VarsValue is worked out from the live "State" bits and the Hold
 * latch. Picture writes and attach both go through ApplyPicture.
 */
#include "model/clsCtrlButton.h"
#include "model/IPictureLookup.h"
#include "platform/modDebug.h"
#include <QPixmap>

namespace qv {

const clsTypeInfo& clsCtrlButton::TypeInfo() const {
    // Built on the first call only; the order of these calls is the order properties have in the
    // file.
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlButton> b(QStringLiteral("clsCtrlButton"));
        AddCtrlCommonHead(b);
        b.Property("Caption", &clsCtrlButton::Caption, &clsCtrlButton::SetCaption);
        AddCtrlFont(b);
        b.Property("Hold", &clsCtrlButton::Hold, &clsCtrlButton::SetHold);
        b.Property("VarsValue", &clsCtrlButton::VarsValue, &clsCtrlButton::SetVarsValue);
        b.Property("PageIndex", &clsCtrlButton::PageIndex, &clsCtrlButton::SetPageIndex);
        b.Property("Appearance", &clsCtrlButton::Appearance, &clsCtrlButton::SetAppearance);
        b.Property("Picture", &clsCtrlButton::Picture, &clsCtrlButton::SetPicture);
        b.Property("BackColor", &clsCtrlButton::BackColor, &clsCtrlButton::SetBackColor);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

void clsCtrlButton::ApplyPicture(ILiveControl* lc, const QString& text) {
    if (!lc) return;
    const QString name = qv::SplitPropertyPart(text);
    try {
        // An empty value part removes any picture shown.
        if (name.isEmpty()) {
            lc->SetProp(QStringLiteral("Picture"), QVariant());
            return;
        }
        // A name the lookup does not find leaves the current picture in place.
        if (const std::optional<QPixmap> pic = FindPictureByName(name))
            lc->SetProp(QStringLiteral("Picture"), QVariant::fromValue(*pic));
    } catch (const std::exception&) {
        // a picture that cannot be shown leaves the button as it was
    }
}

void clsCtrlButton::SetPicture(const QString& v) {
    m_strPicture = v;
    ApplyPicture(Live(), v);
}

bool clsCtrlButton::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("Caption")) VarsText("Caption", vValue);
    else if (strPropName == QLatin1String("BackColor")) VarsColor("BackColor", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    // Names not handled here (Hold, PageIndex ...) are ignored but still answer True.
    return true;
}

bool clsCtrlButton::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    if (strPropName == QLatin1String("Caption")) {
        vValue = LiveValue("Caption");
    } else if (strPropName == QLatin1String("BackColor")) {
        vValue = LiveValue("BackColor");
    } else if (strPropName == QLatin1String("VarsValue")) {
        const qint32 state = CLng(LiveValue("State"));
        // Bit 4 of State marks the button as down.
        const bool pressed = (state & 4) != 0;
        // Only a press changes the latch. With Hold set, state 4 makes the latch True, and a later
        // state 0 still gives True. With Hold cleared, a press clears it.
        if (pressed) m_bLatch = m_bHold;
        const bool result = m_bLatch || pressed;
        vValue = result;
        DebugPrint(QStringLiteral("lResult : ") + QString::number(state) + QStringLiteral(" vValue : ") +
                   SwitchText(result));
    }
    return true;
}

bool clsCtrlButton::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    // Runs before the attach check, so a new model gets its caption even without a live control.
    if (AddType() == ADDTYPE_NEW) m_strCaption = QStringLiteral("Command");
    if (!lc) return false;
    ApplyText(lc, "Caption", m_strCaption);
    if (!qv::SplitPropertyPart(m_strPicture).isEmpty()) ApplyPicture(lc, m_strPicture);
    ApplyColor(lc, "BackColor", m_strBackColor);
    SetFontToCtrl(objCtrl, FontText());
    ApplyValue(lc, "Appearance", m_lAppearance);
    ApplyGeometry(lc);
    return true;
}

} // namespace qv
