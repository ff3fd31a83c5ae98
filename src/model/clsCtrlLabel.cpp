#include "model/clsCtrlLabel.h"

namespace qv {

const clsTypeInfo& clsCtrlLabel::TypeInfo() const {
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlLabel> b(QStringLiteral("clsCtrlLabel"));
        AddCtrlCommonHead(b);
        b.Property("Caption", &clsCtrlLabel::Caption, &clsCtrlLabel::SetCaption);
        b.Property("Alignment", &clsCtrlLabel::Alignment, &clsCtrlLabel::SetAlignment);
        b.Property("Appearance", &clsCtrlLabel::Appearance, &clsCtrlLabel::SetAppearance);
        b.Property("BorderStyle", &clsCtrlLabel::BorderStyle, &clsCtrlLabel::SetBorderStyle);
        AddCtrlFont(b);
        b.Property("BackColor", &clsCtrlLabel::BackColor, &clsCtrlLabel::SetBackColor);
        b.Property("ForeColor", &clsCtrlLabel::ForeColor, &clsCtrlLabel::SetForeColor);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

bool clsCtrlLabel::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("Caption")) VarsText("Caption", vValue);
    else if (strPropName == QLatin1String("BackColor")) VarsColor("BackColor", vValue);
    else if (strPropName == QLatin1String("ForeColor")) VarsColor("ForeColor", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

bool clsCtrlLabel::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    if (strPropName == QLatin1String("Caption")) vValue = LiveValue("Caption");
    else if (strPropName == QLatin1String("BackColor")) vValue = LiveValue("BackColor");
    else if (strPropName == QLatin1String("ForeColor")) vValue = LiveValue("ForeColor");
    return true;
}

bool clsCtrlLabel::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (AddType() == ADDTYPE_NEW) m_strCaption = QStringLiteral("Label");
    if (!lc) return false;
    ApplyText(lc, "Caption", m_strCaption);
    ApplyValue(lc, "Alignment", m_lAlignment);
    ApplyValue(lc, "Appearance", m_lAppearance);
    ApplyValue(lc, "BorderStyle", m_lBorderStyle);
    ApplyColor(lc, "BackColor", m_strBackColor);
    ApplyColor(lc, "ForeColor", m_strForeColor);
    SetFontToCtrl(objCtrl, FontText());
    ApplyGeometry(lc);
    return true;
}

} // namespace qv
