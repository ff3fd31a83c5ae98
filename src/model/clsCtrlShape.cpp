/*
 * Describes the shape model's properties, passes run-time colours and visibility to the drawn
 * shape, copies the stored state onto it and checks colours and border width. The four numeric
 * getters prefer what the live shape reports and fall back to the stored number. Setters store
 * first and then pass the value on, so a width the live shape refuses leaves the stored and shown
 * widths apart until the next full push.
 */
#include "model/clsCtrlShape.h"
#include "model/modLiveRead.h"

namespace qv {

const clsTypeInfo& clsCtrlShape::TypeInfo() const {
    // Built on the first call only and shared by every instance; the shape registers no Enabled.
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlShape> b(QStringLiteral("clsCtrlShape"));
        AddCtrlCommonHead(b);
        b.Property("BorderColor", &clsCtrlShape::BorderColor, &clsCtrlShape::SetBorderColor);
        b.Property("BorderStyle", &clsCtrlShape::BorderStyle, &clsCtrlShape::SetBorderStyle);
        b.Property("BorderWidth", &clsCtrlShape::BorderWidth, &clsCtrlShape::SetBorderWidth);
        b.Property("FillColor", &clsCtrlShape::FillColor, &clsCtrlShape::SetFillColor);
        b.Property("FillStyle", &clsCtrlShape::FillStyle, &clsCtrlShape::SetFillStyle);
        b.Property("Shape", &clsCtrlShape::Shape, &clsCtrlShape::SetShape);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

// Each getter asks the live shape and uses the stored field only as the fallback, so it may report
// a value other than the one last set.
qint32 clsCtrlShape::BorderStyle() const { return LiveLongOr(*this, "BorderStyle", m_lBorderStyle); }
qint32 clsCtrlShape::BorderWidth() const { return LiveLongOr(*this, "BorderWidth", m_lBorderWidth); }
qint32 clsCtrlShape::FillStyle() const { return LiveLongOr(*this, "FillStyle", m_lFillStyle); }
qint32 clsCtrlShape::Shape() const { return LiveLongOr(*this, "Shape", m_lShape); }

void clsCtrlShape::SetBorderWidth(qint32 v) {
    m_lBorderWidth = v;
    // m_lBorderWidth keeps v even when the live shape ignores it.
    ApplyValue(Live(), "BorderWidth", v); // a width the shape cannot draw is ignored
}

// Names not listed are ignored and the result is always true.
bool clsCtrlShape::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("BorderColor")) VarsColor("BorderColor", vValue);
    else if (strPropName == QLatin1String("FillColor")) VarsColor("FillColor", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

bool clsCtrlShape::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    // Only the two colours read back; other names leave vValue untouched.
    if (strPropName == QLatin1String("BorderColor")) vValue = LiveValue("BorderColor");
    else if (strPropName == QLatin1String("FillColor")) vValue = LiveValue("FillColor");
    return true;
}

bool clsCtrlShape::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return false;
    ApplyColor(lc, "BorderColor", m_strBorderColor);
    ApplyColor(lc, "FillColor", m_strFillColor);
    ApplyValue(lc, "BorderStyle", m_lBorderStyle);
    ApplyValue(lc, "BorderWidth", m_lBorderWidth);
    ApplyValue(lc, "FillStyle", m_lFillStyle);
    ApplyValue(lc, "Shape", m_lShape);
    ApplyGeometry(lc);
    return true;
}

bool clsCtrlShape::CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) {
    const qint32 generic = GenericInvalidText();
    if (strPropName == QLatin1String("BorderColor") || strPropName == QLatin1String("FillColor")) {
        bHandled = true;
        // Colours are only required to be non-empty here.
        return CheckNotEmptyRule(vValue, generic);
    }
    if (strPropName == QLatin1String("BorderWidth")) {
        bHandled = true;
        // Border width must be 1 to 10: 0 or 11 is refused with 525, text that is not a number
        // with the generic 526.
        return CheckRangeRule(vValue, 1, 10, generic, 525, strPropName);
    }
    bHandled = false;
    return true;
}

} // namespace qv
