/*
 * Describes the option button model's properties to the type registry, passes run-time variable
 * values to and from its live control, and copies the stored texts and numbers onto a live
 * control. TypeInfo builds the member table, SetVarsProperty and GetVarsProperty handle run-mode
 * values by property name, and SetPropertiesToCtrl pushes the whole stored state at once.
 */
#include "model/clsCtrlOption.h"

namespace qv {

const clsTypeInfo& clsCtrlOption::TypeInfo() const {
    // The table is built on the first call only and shared by every instance.
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlOption> b(QStringLiteral("clsCtrlOption"));
        AddCtrlCommonHead(b);
        b.Property("Caption", &clsCtrlOption::Caption, &clsCtrlOption::SetCaption);
        b.Property("Group", &clsCtrlOption::Group, &clsCtrlOption::SetGroup);
        b.Property("Value", &clsCtrlOption::Value, &clsCtrlOption::SetValue);
        b.Property("Alignment", &clsCtrlOption::Alignment, &clsCtrlOption::SetAlignment);
        AddCtrlFont(b);
        b.Property("BackColor", &clsCtrlOption::BackColor, &clsCtrlOption::SetBackColor);
        b.Property("ForeColor", &clsCtrlOption::ForeColor, &clsCtrlOption::SetForeColor);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

// Names not listed are ignored and the result is always true, so an unknown name or an unreadable
// value never cancels the caller.
bool clsCtrlOption::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("Caption")) VarsText("Caption", vValue);
    else if (strPropName == QLatin1String("Value")) VarsAbsLong("Value", vValue);
    else if (strPropName == QLatin1String("BackColor")) VarsColor("BackColor", vValue);
    else if (strPropName == QLatin1String("ForeColor")) VarsColor("ForeColor", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

bool clsCtrlOption::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    if (strPropName == QLatin1String("Caption")) {
        vValue = LiveValue("Caption");
    } else if (strPropName == QLatin1String("Value")) {
        qint32 n = 0;
        // Value reads back as a Boolean: true only when the live value converts to a whole number
        // equal to 1, so 0, 2 or unreadable text all give false.
        vValue = TryVariantToLong(LiveValue("Value"), n) && n == 1;
    } else if (strPropName == QLatin1String("BackColor")) {
        vValue = LiveValue("BackColor");
    } else if (strPropName == QLatin1String("ForeColor")) {
        vValue = LiveValue("ForeColor");
    }
    return true;
}

bool clsCtrlOption::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    // A newly added option gets the caption "Option" before the null check, so the stored caption
    // changes even when no live control is found.
    if (AddType() == ADDTYPE_NEW) m_strCaption = QStringLiteral("Option");
    // Without a live control interface nothing is applied, and false reports it.
    if (!lc) return false;
    ApplyText(lc, "Caption", m_strCaption);
    // The drawn option takes the text itself: any leading number but 0 selects it.
    ApplyText(lc, "Value", m_strValue);
    ApplyValue(lc, "Alignment", m_lAlignment);
    ApplyColor(lc, "BackColor", m_strBackColor);
    ApplyColor(lc, "ForeColor", m_strForeColor);
    // The font is given to the widget itself rather than through the interface.
    SetFontToCtrl(objCtrl, FontText());
    ApplyGeometry(lc);
    return true;
}

} // namespace qv
