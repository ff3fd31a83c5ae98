/*
 * Describes the progress bar model's properties, passes run-time Value, Enabled and Visible to the
 * live bar, copies stored range texts and style numbers to it, and validates new Min, Max and
 * Value texts. CheckKindProperty reads the candidate strictly, compares it with the stored texts
 * of the other two ends, and refuses with a numbered message text at the first rule it breaks.
 */
#include "model/clsCtrlProgress.h"

namespace qv {

const clsTypeInfo& clsCtrlProgress::TypeInfo() const {
    // Built on the first call only and shared by every instance.
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlProgress> b(QStringLiteral("clsCtrlProgress"));
        AddCtrlCommonHead(b);
        b.Property("Max", &clsCtrlProgress::Max, &clsCtrlProgress::SetMax);
        b.Property("Min", &clsCtrlProgress::Min, &clsCtrlProgress::SetMin);
        b.Property("Value", &clsCtrlProgress::Value, &clsCtrlProgress::SetValue);
        b.Property("Orientation", &clsCtrlProgress::Orientation, &clsCtrlProgress::SetOrientation);
        b.Property("Scrolling", &clsCtrlProgress::Scrolling, &clsCtrlProgress::SetScrolling);
        b.Property("Appearance", &clsCtrlProgress::Appearance, &clsCtrlProgress::SetAppearance);
        b.Property("BorderStyle", &clsCtrlProgress::BorderStyle, &clsCtrlProgress::SetBorderStyle);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

// Value goes as a 16-bit number; other names are ignored and the result is always true.
bool clsCtrlProgress::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("Value")) VarsInteger("Value", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

bool clsCtrlProgress::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    // Only Value reads back; for any other name vValue is left as the caller gave it.
    if (strPropName == QLatin1String("Value")) vValue = LiveValue("Value");
    return true;
}

bool clsCtrlProgress::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return false;
    ApplyWholeText(lc, "Max", m_strMax);
    ApplyWholeText(lc, "Min", m_strMin);
    ApplyWholeText(lc, "Value", m_strValue);
    ApplyValue(lc, "Orientation", m_lOrientation);
    ApplyValue(lc, "Scrolling", m_lScrolling);
    ApplyValue(lc, "Appearance", m_lAppearance);
    ApplyValue(lc, "BorderStyle", m_lBorderStyle);
    ApplyGeometry(lc);
    return true;
}

// bHandled tells the caller whether this kind judged the name; for names other than Min, Max and
// Value it is false and the result is true.
bool clsCtrlProgress::CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) {
    const bool isMin = strPropName == QLatin1String("Min");
    const bool isMax = strPropName == QLatin1String("Max");
    const bool isValue = strPropName == QLatin1String("Value");
    bHandled = isMin || isMax || isValue;
    if (!bHandled) return true;

    const qint32 generic = GenericInvalidText();
    qint32 n = 0;
    // The candidate's value part must read strictly as a number, or it is refused with the generic
    // text passed in.
    if (!ReadValuePartStrict(vValue, generic, n)) return false;
    if (isValue) {
        qint32 lMin = 0, lMax = 0;
        // A stored end that cannot be read refuses the new Value with the generic text. With Min 0
        // and Max 100, Value 150 gets 523 and Value 100 passes.
        if (!ReadStoredOrRefuse(m_strMin, lMin) || !ReadStoredOrRefuse(m_strMax, lMax)) return false;
        if (n < lMin || n > lMax) return RefuseValue(523);
        return true;
    }
    qint32 lValue = 0, lOther = 0;
    // Min is compared with the stored Value and Max, Max with the stored Value and Min.
    if (!ReadStoredOrRefuse(m_strValue, lValue) || !ReadStoredOrRefuse(isMin ? m_strMax : m_strMin, lOther))
        return false;
    // Min stays at or below Value and Max; Max at or above both. Min may equal Max.
    if (isMin ? n > lValue : n < lValue) return RefuseValue(520);
    if (isMin ? n > lOther : n < lOther) return RefuseValue(521);
    // The 0 to 32727 bound comes after the ordering rules, so a value breaking both gets the
    // ordering text; the property name goes into the message.
    if (n < 0 || n > 32727) return RefuseValue(522, {strPropName});
    return true;
}

} // namespace qv
