/*
 * Describes the text box model's properties, passes run-time text and switches to and from its
 * live control, copies the stored state onto it, and answers Appearance from the live control.
 * Reading Appearance refreshes the stored field, which is also what ReadForCopy hands on when a
 * text box is copied.
 */
#include "model/clsCtrlText.h"

namespace qv {

const clsTypeInfo& clsCtrlText::TypeInfo() const {
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlText> b(QStringLiteral("clsCtrlText"));
        AddCtrlCommonHead(b);
        b.Property("Text", &clsCtrlText::Text, &clsCtrlText::SetText);
        b.Property("Alignment", &clsCtrlText::Alignment, &clsCtrlText::SetAlignment);
        // Appearance() is not const, so it is registered as a getter lambda plus a separate put
        // instead of through Property.
        b.Getter("Appearance", VarType::Long, 0, [](clsCtrlText& o, QVariantList&) { return QVariant(o.Appearance()); });
        b.PropertyPut("Appearance", &clsCtrlText::SetAppearance);
        b.Property("BorderStyle", &clsCtrlText::BorderStyle, &clsCtrlText::SetBorderStyle);
        AddCtrlFont(b);
        b.Property("BackColor", &clsCtrlText::BackColor, &clsCtrlText::SetBackColor);
        b.Property("ForeColor", &clsCtrlText::ForeColor, &clsCtrlText::SetForeColor);
        AddCtrlAutoUpdate(b);
        b.Property("Locked", &clsCtrlText::Locked, &clsCtrlText::SetLocked);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

qint32 clsCtrlText::Appearance() {
    // Headless reads and saves answer from the stored value, like the geometry.
    if (!Live() && clsStoredReadScope::Active()) return m_lAppearance;
    // Otherwise the live value is converted with CLng and kept in m_lAppearance, so later copies
    // and saves see what the control showed.
    m_lAppearance = CLng(RequireLive()->GetProp(QStringLiteral("Appearance")));
    return m_lAppearance;
}

bool clsCtrlText::ReadForCopy(clsCtrlBase* source, const QString& name, QVariant& out) const {
    // The base class answers first; only Appearance is added here.
    if (clsCtrlBase::ReadForCopy(source, name, out)) return true;
    if (name == QLatin1String("Appearance")) {
        // The source's stored number is taken directly, not its live value.
        out = static_cast<clsCtrlText*>(source)->m_lAppearance;
        return true;
    }
    return false;
}

// Names not listed are ignored and the result is always true.
bool clsCtrlText::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("Text")) VarsText("Text", vValue);
    else if (strPropName == QLatin1String("Locked")) VarsSwitch("Locked", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

bool clsCtrlText::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    if (strPropName == QLatin1String("Text")) vValue = LiveValue("Text");
    return true;
}

bool clsCtrlText::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    // A newly added text box gets the text "Text" before the null check, so the stored text
    // changes even with no live control.
    if (AddType() == ADDTYPE_NEW) m_strText = QStringLiteral("Text");
    // Without a live control interface nothing is applied, and false reports it.
    if (!lc) return false;
    ApplyValue(lc, "Alignment", m_lAlignment);
    ApplyText(lc, "Text", m_strText);
    ApplyColor(lc, "BackColor", m_strBackColor);
    ApplyColor(lc, "ForeColor", m_strForeColor);
    ApplyValue(lc, "Appearance", m_lAppearance);
    ApplyValue(lc, "BorderStyle", m_lBorderStyle);
    // The font is given to the widget itself rather than through the interface.
    SetFontToCtrl(objCtrl, FontText());
    ApplyGeometry(lc);
    return true;
}

} // namespace qv
