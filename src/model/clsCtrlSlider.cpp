/*
 * Describes the slider model's properties, passes run-time range and position to the live slider,
 * copies its tick, step and selection settings, and validates edits. Max, Min and Value are not
 * pushed by SetPropertiesToCtrl; they reach the live slider only through SetVarsProperty.
 * CheckKindProperty picks a rule by property name and refuses with the generic text 532 or a
 * specific one, handing Min and Max to CheckRangeEnd.
 */
#include "model/clsCtrlSlider.h"

namespace qv {

const clsTypeInfo& clsCtrlSlider::TypeInfo() const {
    // Built on the first call only and shared by every instance.
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlSlider> b(QStringLiteral("clsCtrlSlider"));
        AddCtrlCommonHead(b);
        b.Property("Max", &clsCtrlSlider::Max, &clsCtrlSlider::SetMax);
        b.Property("Min", &clsCtrlSlider::Min, &clsCtrlSlider::SetMin);
        b.Property("Value", &clsCtrlSlider::Value, &clsCtrlSlider::SetValue);
        b.Property("Orientation", &clsCtrlSlider::Orientation, &clsCtrlSlider::SetOrientation);
        b.Property("TickStyle", &clsCtrlSlider::TickStyle, &clsCtrlSlider::SetTickStyle);
        b.Property("TickFrequency", &clsCtrlSlider::TickFrequency, &clsCtrlSlider::SetTickFrequency);
        b.Property("LargeChange", &clsCtrlSlider::LargeChange, &clsCtrlSlider::SetLargeChange);
        b.Property("SmallChange", &clsCtrlSlider::SmallChange, &clsCtrlSlider::SetSmallChange);
        b.Property("SelectRange", &clsCtrlSlider::SelectRange, &clsCtrlSlider::SetSelectRange);
        b.Property("SelLength", &clsCtrlSlider::SelLength, &clsCtrlSlider::SetSelLength);
        b.Property("SelStart", &clsCtrlSlider::SelStart, &clsCtrlSlider::SetSelStart);
        AddCtrlEnabled(b);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

bool clsCtrlSlider::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    // Max and Min go as full Longs while Value goes through the 16-bit VarsInteger, so a Value
    // outside -32768 to 32767 is skipped even when the range would allow it.
    if (strPropName == QLatin1String("Max")) VarsLong("Max", vValue);
    else if (strPropName == QLatin1String("Min")) VarsLong("Min", vValue);
    else if (strPropName == QLatin1String("Value")) VarsInteger("Value", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

bool clsCtrlSlider::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    // Only Value reads back; other names leave vValue untouched.
    if (strPropName == QLatin1String("Value")) vValue = LiveValue("Value");
    return true;
}

bool clsCtrlSlider::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return false;
    ApplyValue(lc, "TickStyle", m_lTickStyle);
    ApplyValue(lc, "TickFrequency", m_lTickFrequency);
    ApplyValue(lc, "Orientation", m_lOrientation);
    ApplyValue(lc, "LargeChange", m_lLargeChange);
    ApplyValue(lc, "SmallChange", m_lSmallChange);
    ApplyValue(lc, "SelectRange", m_bSelectRange);
    ApplyValue(lc, "SelLength", m_lSelLength);
    ApplyValue(lc, "SelStart", m_lSelStart);
    ApplyGeometry(lc);
    return true;
}

// Min and Max: within the stored Value on their side, on their side of the other
// end, never equal to it, and within +-32727.
bool clsCtrlSlider::CheckRangeEnd(const QString& strPropName, const QVariant& vValue) {
    // Min is compared with the stored Value and Max, Max with the stored Value and Min.
    const qint32 generic = GenericInvalidText();
    const bool isMin = strPropName == QLatin1String("Min");
    qint32 n = 0, lValue = 0, lOther = 0;
    if (!ReadValuePartStrict(vValue, generic, n)) return false;
    if (!ReadStoredOrRefuse(m_strValue, lValue) || !ReadStoredOrRefuse(isMin ? m_strMax : m_strMin, lOther))
        return false;
    // With Min 0, Max 10 and Value 5, Min 6 or Max 4 is refused here with 527.
    if (isMin ? n > lValue : n < lValue) return RefuseValue(527);
    if (isMin ? n > lOther : n < lOther) return RefuseValue(528);
    // An end may not meet the other end: with Value 5 and Max 5, Min 5 passes both ordering tests
    // and is refused with 529.
    if (n == lOther) return RefuseValue(529);
    // The bound is checked last, so a value breaking an ordering rule gets that rule's text
    // instead.
    if (n < -32727 || n > 32727) return RefuseValue(530, {strPropName});
    return true;
}

bool clsCtrlSlider::CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) {
    const qint32 generic = GenericInvalidText();
    // bHandled starts true and is cleared only at the end, for names no rule covers.
    bHandled = true;
    qint32 n = 0, lMax = 0;
    if (strPropName == QLatin1String("LargeChange") || strPropName == QLatin1String("SmallChange") ||
        strPropName == QLatin1String("TickFrequency")) {
        if (!ReadValuePartStrict(vValue, generic, n)) return false;
        // Steps and tick frequency only have to be non-negative; 0 passes, -1 gets the generic
        // text.
        return n >= 0 || RefuseValue(generic);
    }
    if (strPropName == QLatin1String("SelLength")) {
        // SelLength is refused outright while SelectRange is off, whatever its value.
        if (!m_bSelectRange) return RefuseValue(generic);
        if (!ReadValuePartStrict(vValue, generic, n) || !ReadStoredOrRefuse(m_strMax, lMax)) return false;
        // The sum is widened to 64 bits so it cannot overflow; with Max 10 and SelStart 4, lengths
        // up to 6 pass.
        return static_cast<qint64>(n) + m_lSelStart <= lMax || RefuseValue(generic);
    }
    if (strPropName == QLatin1String("SelStart")) {
        if (!ReadValuePartStrict(vValue, generic, n) || !ReadStoredOrRefuse(m_strMax, lMax)) return false;
        // Only the stored Max bounds SelStart.
        return n <= lMax || RefuseValue(generic);
    }
    if (strPropName == QLatin1String("Min") || strPropName == QLatin1String("Max"))
        return CheckRangeEnd(strPropName, vValue);
    if (strPropName == QLatin1String("Value")) {
        qint32 lMin = 0;
        if (!ReadValuePartStrict(vValue, generic, n)) return false;
        if (!ReadStoredOrRefuse(m_strMin, lMin) || !ReadStoredOrRefuse(m_strMax, lMax)) return false;
        // Unlike the ends, Value may equal Min or Max.
        return (n >= lMin && n <= lMax) || RefuseValue(531);
    }
    bHandled = false;
    return true;
}

} // namespace qv
