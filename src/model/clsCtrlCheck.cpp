/*
 * Describes the check box's properties, checks its Value and colours, and exchanges Value and
 * colours with the live control in run mode. CheckKindProperty routes Value to the tri-state rule
 * and every other name to the colour rules. SetPropertiesToCtrl pushes the stored texts when the
 * control is set up, and SetAppearance writes the live colours back into the stored ones.
 */
#include "model/clsCtrlCheck.h"

namespace qv {

const clsTypeInfo& clsCtrlCheck::TypeInfo() const {
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlCheck> b(QStringLiteral("clsCtrlCheck"));
        AddCtrlCommonHead(b);
        b.Property("Caption", &clsCtrlCheck::Caption, &clsCtrlCheck::SetCaption);
        AddCtrlFont(b);
        b.Property("Value", &clsCtrlCheck::Value, &clsCtrlCheck::SetValue);
        b.Property("Alignment", &clsCtrlCheck::Alignment, &clsCtrlCheck::SetAlignment);
        b.Property("Appearance", &clsCtrlCheck::Appearance, &clsCtrlCheck::SetAppearance);
        b.Property("BackColor", &clsCtrlCheck::BackColor, &clsCtrlCheck::SetBackColor);
        b.Property("ForeColor", &clsCtrlCheck::ForeColor, &clsCtrlCheck::SetForeColor);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

void clsCtrlCheck::SetAppearance(qint32 v) {
    PutLong(m_lAppearance, v, "Appearance");
    ILiveControl* lc = Live();
    if (!lc) return;
    // After the new appearance is stored, the live control's current colours are read and stored
    // as decimal texts through the normal colour setters, so the model follows the colours the
    // live control now reports.
    const qint32 back = CLng(lc->GetProp(QStringLiteral("BackColor")));
    const qint32 fore = CLng(lc->GetProp(QStringLiteral("ForeColor")));
    SetBackColor(QString::number(back));
    SetForeColor(QString::number(fore));
}

bool clsCtrlCheck::CheckTriStateValue(const QVariant& vValue, qint32 lGeneric) {
    QString text;
    if (!ValueText(vValue, lGeneric, text)) return false;
    const QString part = qv::SplitPropertyPart(text);
    // An empty value part is accepted without a number being read.
    if (part.isEmpty()) return true;
    qint32 n = 0;
    // Example: "2" passes; "3" or "-1" is refused with the generic text given, and so is a part
    // that cannot be read as a number.
    if (!TryReadLenientLong(part, n) || n < 0 || n > 2) return RefuseValue(lGeneric);
    return true;
}

bool clsCtrlCheck::CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) {
    if (strPropName == QLatin1String("Value")) {
        bHandled = true;
        // Value is checked against this kind's generic text, 505.
        return CheckTriStateValue(vValue, GenericInvalidText());
    }
    return CheckColorRules(strPropName, vValue, bHandled);
}

bool clsCtrlCheck::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("Value")) VarsAbsLong("Value", vValue);
    else if (strPropName == QLatin1String("BackColor")) VarsColor("BackColor", vValue);
    else if (strPropName == QLatin1String("ForeColor")) VarsColor("ForeColor", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    // Unknown names are ignored; the result is always true.
    return true;
}

bool clsCtrlCheck::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    // Reports true only when the live value is 1, so a greyed box (2) reads as false, as an
    // unchecked one does.
    if (strPropName == QLatin1String("Value")) vValue = CLng(LiveValue("Value")) == 1;
    else if (strPropName == QLatin1String("BackColor")) vValue = LiveValue("BackColor");
    else if (strPropName == QLatin1String("ForeColor")) vValue = LiveValue("ForeColor");
    return true;
}

bool clsCtrlCheck::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    // A newly added box gets the caption "Check" and value 0 before the live control is checked.
    if (AddType() == ADDTYPE_NEW) {
        m_strCaption = QStringLiteral("Check");
        m_strValue = QStringLiteral("0");
    }
    if (!lc) return false;
    // Appearance is applied before the colours, so the stored colours are the last ones the
    // control receives.
    ApplyValue(lc, "Appearance", m_lAppearance);
    ApplyAbsLong(lc, "Value", m_strValue);
    ApplyText(lc, "Caption", m_strCaption);
    ApplyColor(lc, "BackColor", m_strBackColor);
    ApplyColor(lc, "ForeColor", m_strForeColor);
    SetFontToCtrl(objCtrl, FontText());
    ApplyValue(lc, "Alignment", m_lAlignment);
    ApplyGeometry(lc);
    return true;
}

} // namespace qv
