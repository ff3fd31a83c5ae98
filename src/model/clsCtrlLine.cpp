/*
 * Describes the line's properties, pushes its stored values to the live line, and handles run-mode
 * writes and the checks of BorderColor and BorderWidth. BorderStyle and BorderWidth are read
 * through LiveLongOr with the stored value as the fallback. The width and flip setters always
 * store first, then push and redraw only when a live control exists. The line answers no run-mode
 * reads.
 */
#include "model/clsCtrlLine.h"
#include "model/modLiveRead.h"

namespace qv {

const clsTypeInfo& clsCtrlLine::TypeInfo() const {
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlLine> b(QStringLiteral("clsCtrlLine"));
        AddCtrlCommonHead(b);
        b.Property("BorderColor", &clsCtrlLine::BorderColor, &clsCtrlLine::SetBorderColor);
        b.Property("BorderStyle", &clsCtrlLine::BorderStyle, &clsCtrlLine::SetBorderStyle);
        b.Property("BorderWidth", &clsCtrlLine::BorderWidth, &clsCtrlLine::SetBorderWidth);
        b.Property("FlipHorizontal", &clsCtrlLine::FlipHorizontal, &clsCtrlLine::SetFlipHorizontal);
        AddCtrlVisible(b);
        AddCtrlAutoUpdate(b);
        AddCtrlGeometry(b);
        return b.Build();
    }();
    return info;
}

// The stored m_lBorderStyle is passed as the value to use when the live line cannot give one.
qint32 clsCtrlLine::BorderStyle() const { return LiveLongOr(*this, "BorderStyle", m_lBorderStyle); }
qint32 clsCtrlLine::BorderWidth() const { return LiveLongOr(*this, "BorderWidth", m_lBorderWidth); }

void clsCtrlLine::Redraw() const {
    // With no widget nothing is repainted; update() only schedules a repaint.
    if (m_objCtrl) m_objCtrl->update();
}

void clsCtrlLine::SetBorderWidth(qint32 v) {
    // The value is stored even without a live line, so SetPropertiesToCtrl can push it later.
    m_lBorderWidth = v;
    if (!Live()) return;
    ApplyValue(Live(), "BorderWidth", v); // a width the line cannot draw is ignored
    Redraw();
}

void clsCtrlLine::SetFlipHorizontal(bool v) {
    m_bFlipHorizontal = v;
    if (!Live()) return;
    ApplyValue(Live(), "FlipHorizontal", v); // the live line lays itself out again
    Redraw();
}

bool clsCtrlLine::SetVarsProperty(const QString& strPropName, const QVariant& vValue, bool) {
    // Only BorderColor and Visible are taken at run time; every other name is ignored and true is
    // returned.
    if (strPropName == QLatin1String("BorderColor")) VarsColor("BorderColor", vValue);
    else if (strPropName == QLatin1String("Visible")) VarsSwitch("Visible", vValue);
    return true;
}

// Nothing is read back, so vValue always stays as passed.
bool clsCtrlLine::GetVarsProperty(const QString&, QVariant&, bool&) { return true; }

bool clsCtrlLine::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return false;
    ApplyColor(lc, "BorderColor", m_strBorderColor);
    // A width of 0 (from a hand-written file) keeps the line's own width.
    if (m_lBorderWidth > 0) ApplyValue(lc, "BorderWidth", m_lBorderWidth);
    ApplyValue(lc, "BorderStyle", m_lBorderStyle);
    ApplyValue(lc, "FlipHorizontal", m_bFlipHorizontal);
    ApplyGeometry(lc);
    // The repaint comes after colour, width, style, flip and geometry are all applied.
    objCtrl->update();
    return true;
}

bool clsCtrlLine::CheckKindProperty(const QString& strPropName, const QVariant& vValue, bool& bHandled) {
    const qint32 generic = GenericInvalidText();
    if (strPropName == QLatin1String("BorderColor")) {
        bHandled = true;
        return CheckNotEmptyRule(vValue, generic);
    }
    if (strPropName == QLatin1String("BorderWidth")) {
        bHandled = true;
        // The && stops at the first failure, so an empty value gets only the generic text; a value
        // outside 1 to 10 is then checked with text 515.
        return CheckNotEmptyRule(vValue, generic) && CheckRangeRule(vValue, 1, 10, generic, 515, strPropName);
    }
    // Every other name reports itself as not handled and valid.
    bHandled = false;
    return true;
}

} // namespace qv
