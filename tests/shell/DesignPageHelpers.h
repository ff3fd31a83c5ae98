#pragma once
// What the designer tests read off a page (twips as the canvas's pixels, the
// page's control models) and set on it (a page with a grid, a control at a
// rectangle, a drag dropped on the canvas). Header only; user-interface thread.
#include "canvas/uctlPage.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModelWalk.h"
#include "model/modModels.h"
#include "platform/modUnits.h"
#include "shell/frmFormDsgn.h"
#include <QApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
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

// The window's shown page with its grid of 120 twips shown and a canvas of
// widthPx x heightPx pixels.
inline void UseGridPage(frmFormDsgn& w, qint32 widthPx, qint32 heightPx) {
    w.Pages()->m_bShowGrid = true;
    w.Pages()->m_lFormGridWidth = 120;
    w.Pages()->m_lFormGridHeight = 120;
    w.Pages()->m_lCanvasSizeType = 1;
    w.Pages()->m_lCanvasWidth = widthPx;
    w.Pages()->m_lCanvasHeight = heightPx;
    w.ApplyCanvasSize();
}

// A control of a kind put on the window's shown page at a rectangle in twips
// (as a loaded panel puts it there: no step of the history).
inline CtrlRef AddControl(frmFormDsgn& w, qint32 kind, qint32 left, qint32 top, qint32 width, qint32 height) {
    CtrlRef m = CreateModelOfKind(kind);
    m->SetLeft(left);
    m->SetTop(top);
    m->SetWidth(width);
    m->SetHeight(height);
    w.ShownPage()->AddControl(m, kind, w.ShownCanvas());
    return m;
}

// Sends a drag of mime data over a point of the surface (its pixels) to the
// widget there that takes drops, then drops it when it was taken: whether the
// drop was accepted.
inline bool DragDrop(QWidget* surface, QMimeData& mime, const QPoint& ptSurface) {
    QWidget* target = surface->childAt(ptSurface);
    if (!target) target = surface;
    // Qt hands a drag to the deepest widget that takes drops.
    while (target != surface && !target->acceptDrops()) target = target->parentWidget();
    const QPointF at = target->mapFrom(surface, ptSurface);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &move);
    if (!enter.isAccepted() || !move.isAccepted()) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(target, &leave);
        return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace qv::test
