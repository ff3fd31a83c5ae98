#pragma once
// What the designer tests read off a page: twips as the canvas's pixels, and the
// page's control models. Header only; user-interface thread.
#include "model/modModelWalk.h"
#include "platform/modUnits.h"
#include <QList>
#include <QPoint>

namespace qv::test {

inline QPoint Px(qint32 twipsX, qint32 twipsY) { return QPoint(TwipsToPixelsX(twipsX), TwipsToPixelsY(twipsY)); }

// Every control model of a page, kind by kind.
inline QList<CtrlRef> Models(const PageRef& page) {
    QList<CtrlRef> out;
    ForEachControl(*page, [&out](qint32, clsCtrlBase& model) {
        out << std::static_pointer_cast<clsCtrlBase>(model.shared_from_this());
    });
    return out;
}

} // namespace qv::test
