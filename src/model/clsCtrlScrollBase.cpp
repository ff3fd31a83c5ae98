/*
 * Implements the shared run-time traffic, stored-state push and validation of both scroll bar
 * kinds; each kind supplies only its message numbers through ChangeRangeText, LimitRangeText and
 * ValueRangeText.
 */
#include "model/clsCtrlScrollBase.h"

namespace qv {

// Value goes as a 16-bit position; other names are ignored and the result is always true.
bool clsCtrlScrollBase::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("Value")) VarsInteger("Value", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

bool clsCtrlScrollBase::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    if (strPropName == QLatin1String("Value")) vValue = LiveValue("Value");
    return true;
}

bool clsCtrlScrollBase::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return false;
    ApplyWholeText(lc, "Max", m_strMax);
    ApplyWholeText(lc, "Min", m_strMin);
    ApplyWholeText(lc, "Value", m_strValue);
    ApplyValue(lc, "LargeChange", m_lLargeChange);
    ApplyValue(lc, "SmallChange", m_lSmallChange);
    ApplyGeometry(lc);
    return true;
}

bool clsCtrlScrollBase::CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) {
    const qint32 generic = GenericInvalidText();
    if (strPropName == QLatin1String("LargeChange") || strPropName == QLatin1String("SmallChange")) {
        bHandled = true;
        // Steps must lie in 1 to 32727, so 0 is refused with the kind's change text.
        return CheckRangeRule(vValue, 1, 32727, generic, ChangeRangeText(), strPropName);
    }
    if (strPropName == QLatin1String("Max") || strPropName == QLatin1String("Min")) {
        bHandled = true;
        // Max and Min are checked only against -32727 to 32727, not against each other or the
        // stored Value.
        return CheckRangeRule(vValue, -32727, 32727, generic, LimitRangeText(), strPropName);
    }
    if (strPropName == QLatin1String("Value")) {
        bHandled = true;
        qint32 n = 0, lMin = 0, lMax = 0;
        if (!ReadValuePartStrict(vValue, generic, n)) return false;
        // Value must lie within the stored Min and Max; with the defaults 0 and 32767, 40000 gets
        // the kind's value text.
        if (!ReadStoredOrRefuse(m_strMin, lMin) || !ReadStoredOrRefuse(m_strMax, lMax)) return false;
        if (n < lMin || n > lMax) return RefuseValue(ValueRangeText());
        return true;
    }
    bHandled = false;
    return true;
}

} // namespace qv
