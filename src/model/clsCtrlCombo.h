#pragma once
// clsCtrlCombo: model of the combo box (kind 11), shown by the live drop-down list
// ctlComboBox. Owns its stored property texts; refers to its live control through
// m_objCtrl. Its height is fixed by the live control: a Height write is stored and
// reaches the live control only for the simple combo style, which the canvas never
// makes, and the property grid refuses Height with text 506.
#include "model/clsCtrlItemsBase.h"

namespace qv {

class clsCtrlCombo : public clsCtrlItemsBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 11; }
    qint32 GenericInvalidText() const override { return 507; }

    bool SetPropertiesToCtrl(QWidget* objCtrl) override;
    void SetComboHeight(qint32 v);

protected:
    qint32 HeightRefusedText() const override { return 506; }
};

} // namespace qv
