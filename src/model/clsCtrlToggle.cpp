/*
 * Describes the toggle model to the reflection layer and moves its stored values to and from its
 * live control. TypeInfo lists the properties, CheckKindProperty vets assigned values, the Vars
 * methods serve run-time variable reads and writes against the live control, and
 * SetPropertiesToCtrl pushes the stored texts onto a newly loaded control.
 */
#include "model/clsCtrlToggle.h"
#include "model/clsCtrlCheck.h"

namespace qv {

const clsTypeInfo& clsCtrlToggle::TypeInfo() const {
    // Built once on first call and shared by every toggle; the properties are registered in this
    // order.
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlToggle> b(QStringLiteral("clsCtrlToggle"));
        AddCtrlCommonHead(b);
        b.Property("Caption", &clsCtrlToggle::Caption, &clsCtrlToggle::SetCaption);
        b.Property("Group", &clsCtrlToggle::Group, &clsCtrlToggle::SetGroup);
        AddCtrlFont(b);
        b.Property("Value", &clsCtrlToggle::Value, &clsCtrlToggle::SetValue);
        b.Property("BackColor", &clsCtrlToggle::BackColor, &clsCtrlToggle::SetBackColor);
        b.Property("ForeColor", &clsCtrlToggle::ForeColor, &clsCtrlToggle::SetForeColor);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

bool clsCtrlToggle::CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) {
    // Value follows the check box's tri-state rule but reports through the toggle's own message
    // text; every other name goes to the colour rules.
    if (strPropName == QLatin1String("Value")) {
        bHandled = true;
        return clsCtrlCheck::CheckTriStateValue(vValue, GenericInvalidText());
    }
    return CheckColorRules(strPropName, vValue, bHandled);
}

bool clsCtrlToggle::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    // Names not listed here are ignored and still report success; the cancel flag is not used.
    if (strPropName == QLatin1String("Value")) VarsAbsLong("Value", vValue);
    else if (strPropName == QLatin1String("BackColor")) VarsColor("BackColor", vValue);
    else if (strPropName == QLatin1String("ForeColor")) VarsColor("ForeColor", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

bool clsCtrlToggle::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    // Value reads back as a Boolean that is true only when the live value is exactly 1, so any
    // other number reads as false; unlisted names leave vValue as given.
    if (strPropName == QLatin1String("Value")) vValue = CLng(LiveValue("Value")) == 1;
    else if (strPropName == QLatin1String("BackColor")) vValue = LiveValue("BackColor");
    else if (strPropName == QLatin1String("ForeColor")) vValue = LiveValue("ForeColor");
    return true;
}

bool clsCtrlToggle::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    // A newly added toggle gets its default caption before the live control is checked, so the
    // model keeps it even when false is returned below.
    if (AddType() == ADDTYPE_NEW) m_strCaption = QStringLiteral("Toggle");
    if (!lc) return false;
    ApplyAbsLong(lc, "Value", m_strValue);
    ApplyText(lc, "Caption", m_strCaption);
    ApplyColor(lc, "BackColor", m_strBackColor);
    ApplyColor(lc, "ForeColor", m_strForeColor);
    SetFontToCtrl(objCtrl, FontText());
    ApplyGeometry(lc);
    return true;
}

} // namespace qv
