#pragma once
// clsCtrlHScroll: model of the horizontal scroll bar (kind 4). Everything but its
// kind, class name and message texts is clsCtrlScrollBase.
#include "model/clsCtrlScrollBase.h"

namespace qv {

class clsCtrlHScroll : public clsCtrlScrollBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 4; }
    qint32 GenericInvalidText() const override { return 512; }

protected:
    qint32 ChangeRangeText() const override { return 509; }
    qint32 LimitRangeText() const override { return 510; }
    qint32 ValueRangeText() const override { return 511; }
};

} // namespace qv
