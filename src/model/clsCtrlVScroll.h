#pragma once
// clsCtrlVScroll: model of the vertical scroll bar (kind 5). Everything but its
// kind, class name and message texts is clsCtrlScrollBase.
#include "model/clsCtrlScrollBase.h"

namespace qv {

class clsCtrlVScroll : public clsCtrlScrollBase {
public:
    const clsTypeInfo& TypeInfo() const override;
    qint32 CtrlKind() const override { return 5; }
    qint32 GenericInvalidText() const override { return 538; }

protected:
    qint32 ChangeRangeText() const override { return 535; }
    qint32 LimitRangeText() const override { return 536; }
    qint32 ValueRangeText() const override { return 537; }
};

} // namespace qv
