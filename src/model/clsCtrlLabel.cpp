/*
 * Describes the label's properties to the type system, pushes its stored values to the live
 * control, and carries run-mode writes and reads. A run-mode write can arrive by name through
 * SetVarsProperty or by number. For the numbered path, VarsPropertyId maps a name to its position
 * in LabelPushNames and SetVarsPropertyAt applies that position with the same helper the name path
 * uses. Only Caption, BackColor and ForeColor can be read back, each taken straight from the live
 * control.
 */
#include "model/clsCtrlLabel.h"
#include <array>
#include <typeinfo>

namespace qv {

const clsTypeInfo& clsCtrlLabel::TypeInfo() const {
    // The lambda runs only on the first call; every later call returns the same built info.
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

// Names other than these five are ignored, and true is still returned.
bool clsCtrlLabel::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    if (strPropName == QLatin1String("Caption")) VarsText("Caption", vValue);
    else if (strPropName == QLatin1String("BackColor")) VarsColor("BackColor", vValue);
    else if (strPropName == QLatin1String("ForeColor")) VarsColor("ForeColor", vValue);
    else if (strPropName == QLatin1String("Enabled")) VarsSwitch("Enabled", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

namespace {
// The names the label pushes, in the order of its push numbers.
const std::array<QString, 5>& LabelPushNames() {
    // Positions 0 to 4 here must match the cases of SetVarsPropertyAt, which chooses the writer by
    // number and takes the name from this array.
    static const std::array<QString, 5> names{QStringLiteral("Caption"), QStringLiteral("BackColor"),
                                              QStringLiteral("ForeColor"), QStringLiteral("Enabled"),
                                              QStringLiteral("Visible")};
    return names;
}
} // namespace

qint32 clsCtrlLabel::VarsPropertyId(const QString& strPropName) const {
    // A class derived from the label may push in its own way.
    if (typeid(*this) != typeid(clsCtrlLabel)) return -1;
    const auto& names = LabelPushNames();
    // This is a linear search over five names: "ForeColor" gives 2, and "Alignment" gives -1.
    for (size_t i = 0; i < names.size(); ++i)
        if (strPropName == names[i]) return static_cast<qint32>(i);
    return -1;
}

bool clsCtrlLabel::SetVarsPropertyAt(qint32 lId, const QVariant& vValue) {
    const auto& names = LabelPushNames();
    // An id outside 0 to 4 does nothing and still returns true.
    switch (lId) {
    case 0: VarsText(names[0], vValue); break;
    case 1: VarsColor(names[1], vValue); break;
    case 2: VarsColor(names[2], vValue); break;
    case 3: VarsSwitch(names[3], vValue); break;
    case 4: VarsSwitch(names[4], vValue); break;
    default: break;
    }
    return true;
}

bool clsCtrlLabel::GetVarsProperty(const QString& strPropName, QVariant& vValue, bool&) {
    // Enabled and Visible are not read back; for them vValue stays as passed.
    if (strPropName == QLatin1String("Caption")) vValue = LiveValue("Caption");
    else if (strPropName == QLatin1String("BackColor")) vValue = LiveValue("BackColor");
    else if (strPropName == QLatin1String("ForeColor")) vValue = LiveValue("ForeColor");
    return true;
}

bool clsCtrlLabel::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    // A newly added label gets the caption "Label" before the live-control check, so the stored
    // caption changes even when no live control exists to show it.
    if (AddType() == ADDTYPE_NEW) m_strCaption = QStringLiteral("Label");
    if (!lc) return false;
    ApplyText(lc, "Caption", m_strCaption);
    ApplyValue(lc, "Alignment", m_lAlignment);
    ApplyValue(lc, "Appearance", m_lAppearance);
    ApplyValue(lc, "BorderStyle", m_lBorderStyle);
    ApplyColor(lc, "BackColor", m_strBackColor);
    ApplyColor(lc, "ForeColor", m_strForeColor);
    // The font goes through the widget, not through the ILiveControl, so objCtrl is passed here.
    SetFontToCtrl(objCtrl, FontText());
    ApplyGeometry(lc);
    return true;
}

} // namespace qv
