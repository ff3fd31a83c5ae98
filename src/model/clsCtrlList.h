#pragma once
// clsCtrlList: model of the list box (kind 14), shown by the live list box
// ctlListBox. Owns its stored property texts; refers to its live control through
// m_objCtrl. The property grid refuses Height with text 517 (the canvas's list
// boxes are never of the style that allows it), but stored and pasted heights
// reach the live control.
#include "model/clsCtrlItemsBase.h"

namespace qv {

class clsCtrlList : public clsCtrlItemsBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 14; }
    qint32 GenericInvalidText() const override { return 518; }

    bool SetPropertiesToCtrl(QWidget* objCtrl) override;

protected:
    qint32 HeightRefusedText() const override { return 517; }
};

} // namespace qv
