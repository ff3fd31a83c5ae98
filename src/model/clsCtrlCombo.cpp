/*
 * Describes the combo box's properties, with its own Height getter and setter, and pushes stored
 * values to the live control, where Height reaches it only for style 1.
 */
#include "model/clsCtrlCombo.h"

namespace qv {

const clsTypeInfo& clsCtrlCombo::TypeInfo() const {
    static const clsTypeInfo info = [] {
        clsTypeBuilder<clsCtrlCombo> b(QStringLiteral("clsCtrlCombo"));
        AddCtrlCommonHead(b);
        AddItemsProperties(b);
        b.Getter("Height", VarType::Long, 0, [](clsCtrlCombo& o, QVariantList&) { return QVariant(o.Height()); });
        b.PropertyPut("Height", &clsCtrlCombo::SetComboHeight);
        AddCtrlWidth(b);
        AddCtrlTop(b);
        AddCtrlLeft(b);
        return b.Build();
    }();
    return info;
}

void clsCtrlCombo::SetComboHeight(qint32 v) {
    // Only style 1 goes through the common height setter; other styles just store the value.
    if (LiveStyle() == 1) SetHeight(v);
    else m_lHeight = v;
}

bool clsCtrlCombo::SetPropertiesToCtrl(QWidget* objCtrl) {
    ILiveControl* lc = AsLiveControl(objCtrl);
    if (!lc) return false;
    ApplyItemsAndLooks(lc, objCtrl);
    try {
        // If the style cannot be read, only Height is skipped; width, top and left are still
        // applied.
        if (CLng(lc->GetProp(QStringLiteral("Style"))) == 1) ApplyValue(lc, "Height", m_lHeight);
    } catch (const std::exception&) {
        // a control that cannot tell its style keeps its own height
    }
    ApplyValue(lc, "Width", m_lWidth);
    ApplyValue(lc, "Top", m_lTop);
    ApplyValue(lc, "Left", m_lLeft);
    return true;
}

} // namespace qv
