/*
 * Turns the canvas's left presses, moves and releases into design edits. A press picks the gesture
 * (move, band selection, sizing by a handle or drawing a new kind) and sets m_lDragState; each
 * move redraws the rubber band and the toolbar info from that state, with the smart guides pulling
 * edges while moving or sizing; the release first ends the gesture and then hands the final
 * rectangle, in twips and snapped, to IDesignChanges. Cancel leaves every gesture without a
 * change. Pixels come from the surface, and twips conversion always goes through the canvas's
 * current zoom.
 */
#include "canvas/clsDesignGestures.h"
#include "canvas/clsCanvasSelection.h"
#include "canvas/IDesignChanges.h"
#include "canvas/IShellServices.h"
#include "canvas/ILiveControl.h"
#include "canvas/modLiveControls.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/modModels.h"
#include "platform/clsError.h"
#include "platform/modLocale.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QRubberBand>
#include <QWidget>
#include <cmath>

namespace qv {

namespace {

// Rounds with RoundHalfEven and saturates to the qint32 range instead of overflowing: 3e9 gives
// 2147483647, -3e9 gives -2147483648.
qint32 RoundToLong(double v) {
    const double r = RoundHalfEven(v);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<qint32>(r);
}

// Delegates to the selection's conversion so gestures and selection measure a control's twips
// rectangle the same way.
QRect TwipsRectOf(QWidget* ctl, const clsCanvasZoom& z) { return clsCanvasSelection::TwipsRectOf(ctl, z); }

} // namespace

// The guides get a callback that converts twips to pixels at the zoom in force when it is called,
// not at construction, so a later zoom change is honoured.
clsDesignGestures::clsDesignGestures(uctlPage& canvas)
    : m_canvas(canvas), m_guides(std::make_unique<clsSmartGuides>(
                            canvas.m_picCanvas, [&canvas](const QRect& r) { return canvas.Zoom().ToPixels(r); })) {}

const clsCanvasZoom& clsDesignGestures::Z() const { return m_canvas.Zoom(); }

void clsDesignGestures::BeginGuides(const QList<QWidget*>& except) {
    QList<QRect> others;
    // Hidden controls and the controls being moved or sized are left out, so nothing is pulled
    // onto itself.
    for (QWidget* w : m_canvas.LiveControls())
        if (!except.contains(w) && w->isVisibleTo(m_canvas.m_picCanvas)) others.append(TwipsRectOf(w, Z()));
    const int px = clsSmartGuides::kSnapPixels;
    // The guides' reach is a fixed pixel count turned into twips at this zoom: at 15 twips per
    // pixel, 5 pixels would reach 75 twips.
    m_guides->Begin(others, RoundToLong(px * Z().TwipsPerPixelX()), RoundToLong(px * Z().TwipsPerPixelY()));
}

QRect clsDesignGestures::MovedRect(const QPoint& d) const {
    const QRect r = m_rcPrimary.translated(d);
    // Keeps the pressed control's twips size and only moves its top-left; with no control the size
    // is empty.
    QRect rc = m_ctlMoving ? TwipsRectOf(m_ctlMoving, Z()) : QRect();
    // Example: m_rcPrimary at (20,30), d = (5,-2), 15 twips per pixel on each axis: the top-left
    // becomes (375, 420).
    rc.moveTo(RoundToLong(r.x() * Z().TwipsPerPixelX()), RoundToLong(r.y() * Z().TwipsPerPixelY()));
    return rc;
}

QRect clsDesignGestures::SizingRect() const {
    // Each pixel edge is converted separately; with left 100 and right 40 pixels at 15 twips per
    // pixel, l = 1500 and r = 600, giving x 600 and width 900.
    const qint32 l = RoundToLong(m_cDragRect.Left() * Z().TwipsPerPixelX());
    const qint32 t = RoundToLong(m_cDragRect.Top() * Z().TwipsPerPixelY());
    const qint32 r = RoundToLong(m_cDragRect.Right() * Z().TwipsPerPixelX());
    const qint32 b = RoundToLong(m_cDragRect.Bottom() * Z().TwipsPerPixelY());
    // A band turned inside out gives the control the rectangle it encloses.
    return QRect(qMin(l, r), qMin(t, b), qAbs(r - l), qAbs(b - t));
}

clsSmartGuides::Edges clsDesignGestures::SizingEdges() const {
    // Handles clockwise from the top-left corner; an edge dragged past its
    // opposite one becomes that one.
    const int i = m_iHandleIndex;
    // The band is inside out on an axis when the dragged edge has crossed the fixed one.
    const bool flipX = m_cDragRect.Right() < m_cDragRect.Left();
    const bool flipY = m_cDragRect.Bottom() < m_cDragRect.Top();
    clsSmartGuides::Edges e;
    // Handle numbers, matching UpdateBand: 0 top-left, 1 top, 2 top-right, 3 right, 4
    // bottom-right, 5 bottom, 6 bottom-left, 7 left.
    const bool left = i == 0 || i == 6 || i == 7, right = i >= 2 && i <= 4;
    const bool top = i <= 2, bottom = i >= 4 && i <= 6;
    // Example: handle 4 dragged left past the left edge gives flipX, so the moving edge is
    // reported as left and not right.
    e.left = flipX ? right : left;
    e.right = flipX ? left : right;
    e.top = flipY ? bottom : top;
    e.bottom = flipY ? top : bottom;
    return e;
}

clsDesignGestures::~clsDesignGestures() = default;

qint32 clsDesignGestures::SnapToGrid(qint32 v, qint32 lStep) {
    // Steps of 0 or 1 leave the value as it is, which also avoids dividing by zero.
    if (lStep <= 1) return v;
    // Example: v 1000 with step 120: 1000 / 120 is about 8.33, which rounds to 8, giving 960.
    return RoundToLong(RoundHalfEven(double(v) / lStep) * lStep);
}

QRect clsDesignGestures::SnappedRect(QRect rc, bool bCombo) const {
    qint32 gx = 1, gy = 1;
    // Without a shell both steps stay 1, so nothing snaps.
    if (m_canvas.m_pShell) m_canvas.m_pShell->GetGridInterval(gx, gy);
    const qint32 left = SnapToGrid(rc.x(), gx);
    const qint32 top = SnapToGrid(rc.y(), gy);
    // The platform fixes a combo box's height; its width follows the band as drawn.
    if (bCombo) return QRect(left, top, rc.width(), rc.height());
    return QRect(left, top, SnapToGrid(rc.width(), gx), SnapToGrid(rc.height(), gy));
}

void clsDesignGestures::ShowInfo(qint32 lText, const QRect& rc) const {
    if (m_canvas.m_pShell)
        m_canvas.m_pShell->DispInformaitionToToolBar(LFormat(lText, {rc.x(), rc.y(), rc.width(), rc.height()}));
}

QPoint clsDesignGestures::SurfacePoint(const QPoint& ptGlobal, bool bConfined) const {
    QWidget* surface = m_canvas.m_picCanvas;
    QPoint p = surface->mapFromGlobal(ptGlobal);
    // The cursor of a band stays on the surface, as if it were held inside it.
    if (bConfined) {
        // qMax keeps the upper bound at 0 for a surface of zero width or height, so qBound never
        // gets a maximum below its minimum.
        p.setX(qBound(0, p.x(), qMax(0, surface->width() - 1)));
        p.setY(qBound(0, p.y(), qMax(0, surface->height() - 1)));
    }
    return p;
}

QRect clsDesignGestures::BandGeometry() const {
    return m_band && m_band->isVisible() ? m_band->geometry() : QRect();
}

void clsDesignGestures::ShowBand(const QRect& rcSurface) {
    if (!m_band) {
        // Parented to the canvas, not the surface, so it is positioned in canvas coordinates; it
        // ignores the mouse so presses and moves still reach the controls under it.
        m_band = new QRubberBand(QRubberBand::Rectangle, &m_canvas);
        m_band->setObjectName(QStringLiteral("bandDrag"));
        m_band->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The band lies over the surface and every control on it, and is seen even
    // when it has no width or height.
    QRect r = rcSurface.translated(m_canvas.m_picCanvas->pos());
    r.setWidth(qMax(1, r.width()));
    r.setHeight(qMax(1, r.height()));
    m_band->setGeometry(r);
    // Raised on each show so that controls created or raised since stay beneath it.
    m_band->raise();
    m_band->show();
}

void clsDesignGestures::EndGesture() {
    if (m_band) m_band->hide();
    // Hides the band and clears the state, but leaves the guides and the moved controls to the
    // caller.
    m_lDragState = DragNone;
}

void clsDesignGestures::Cancel() {
    // Does nothing between gestures, so it can be called freely on Escape or on leaving design
    // mode.
    if (!Active()) return;
    EndGesture();
    m_guides->End();
    m_ctlMoving = nullptr;
    m_lNewLeft = m_lNewTop = m_lNewWidth = m_lNewHeight = 0;
}

// ============================================================ presses

void clsDesignGestures::ControlPress(QWidget* ctl, const QPoint& ptGlobal, Qt::KeyboardModifiers mods) {
    if (Active() || !ctl) return;
    // A locked control is never moved, whichever control was current.
    auto movable = [this](QWidget* w) {
        // The model's m_bEnableCtrl set, or no model at all, makes a control unmovable.
        clsCtrlBase* model = w ? m_canvas.ModelOf(w) : nullptr;
        return model && !model->m_bEnableCtrl;
    };
    if (mods & (Qt::ShiftModifier | Qt::ControlModifier)) {
        clsCanvasSelection& sel = m_canvas.m_cSelection;
        // Toggling may leave no primary when the last chosen control is taken out; the handles
        // then go away and the shell shows the page's own properties.
        sel.Toggle(ctl);
        QWidget* primary = sel.Primary();
        m_canvas.ShowHandles(primary != nullptr);
        if (primary) m_canvas.SelectByDesignPress(primary);
        else if (m_canvas.m_pShell) {
            m_canvas.m_pShell->RefreshProperties();
            m_canvas.m_pShell->DispInformaitionToToolBar(QString());
        }
        return;
    }
    // The window manager's answer to the press: a caption (a move) while the
    // current control may be moved, else a border (a selection only).
    const bool bMove = movable(m_canvas.GetCurrentControl()) && movable(ctl);
    m_canvas.SelectByDesignPress(ctl);
    if (!bMove) return;
    m_lDragState = DragMoving;
    m_ctlMoving = ctl;
    m_lstMoving.clear();
    m_rcStart = QRect();
    // Only the movable chosen controls go in the list, and their pixel bounds make up the outline
    // that is drawn.
    for (QWidget* w : m_canvas.m_cSelection.Items()) {
        if (!movable(w)) continue;
        m_lstMoving.append(w);
        m_rcStart = m_rcStart.united(w->geometry());
    }
    // Not confined, so a move can take controls partly or wholly off the surface.
    m_ptPress = SurfacePoint(ptGlobal, false);
    m_rcPrimary = ctl->geometry();
    m_bMoved = false;
    QList<QWidget*> moving;
    for (const QPointer<QWidget>& w : std::as_const(m_lstMoving)) moving.append(w.data());
    // The moving widgets are unwrapped from their guarded pointers only to exclude them from the
    // guides.
    BeginGuides(moving);
}

void clsDesignGestures::SurfacePress(const QPoint& ptGlobal, Qt::KeyboardModifiers mods) {
    if (Active()) return;
    IShellServices* shell = m_canvas.m_pShell;
    qint32 tool = shell ? shell->GetSelectToolType() : -1;
    // A kind chosen before the page was locked draws nothing on it.
    if (const auto page = m_canvas.Page(); page && page->Locked()) tool = -1;
    const bool drawing = shell && shell->GetSelectToolType() >= 0;
    if (!drawing) {
        // The pointer: a band chooses the controls it touches.
        // The grid and the info follow at the release, once what is chosen is known.
        m_bAdding = (mods & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
        // Without Shift or Ctrl, a band replaces the selection, so it is emptied at the press.
        if (!m_bAdding && m_canvas.GetCurrentControl()) {
            m_canvas.m_cSelection.SetOnly(nullptr);
            m_canvas.ShowHandles(false);
        }
        m_ptPress = SurfacePoint(ptGlobal, true);
        m_bMoved = false;
        m_lDragState = DragSelecting;
        return;
    }
    // With a kind chosen and a current control, the press only deselects; a second press on the
    // surface starts drawing.
    if (m_canvas.GetCurrentControl()) {
        m_canvas.m_cSelection.SetOnly(nullptr);
        m_canvas.ShowHandles(false);
        if (shell) {
            shell->RefreshProperties();
            shell->DispInformaitionToToolBar(QString());
        }
        return;
    }
    if (tool >= 0 && tool < KIND_COUNT) {
        const QPoint p = SurfacePoint(ptGlobal, true);
        // The drag rectangle starts empty at the press point; UpdateBand then moves its right and
        // bottom.
        m_cDragRect = clsRect(p.x(), p.y(), p.x(), p.y());
        m_lDrawKind = tool;
        m_lDragState = DragDrawing;
        return;
    }
    // A tool outside 0 to KIND_COUNT-1, or set to -1 because the page is locked, draws nothing and
    // only refreshes the shell.
    if (shell) {
        shell->RefreshProperties();
        shell->DispInformaitionToToolBar(QString());
    }
}

void clsDesignGestures::HandlePress(int iHandle, const QPoint&) {
    if (Active() || iHandle < 0 || iHandle > 7) return;
    QWidget* cur = m_canvas.GetCurrentControl();
    clsCtrlBase* model = cur ? m_canvas.ModelOf(cur) : nullptr;
    // A missing model or a model with m_bEnableCtrl set blocks sizing, as it blocks moving.
    if (!model || model->m_bEnableCtrl) {
        m_lDragState = DragNone;
        return;
    }
    const QRect rc = TwipsRectOf(cur, Z());
    // The drag rectangle holds pixel edges (right = left + width), so it can be compared with the
    // mouse directly.
    m_cDragRect = clsRect(Z().ToPixelsX(rc.x()), Z().ToPixelsY(rc.y()), Z().ToPixelsX(rc.x() + rc.width()),
                          Z().ToPixelsY(rc.y() + rc.height()));
    m_iHandleIndex = iHandle;
    // Repaints the canvas once the sizing begins.
    m_canvas.update();
    m_lDragState = DragSizing;
    BeginGuides({cur});
    // Normalised because QRect from two points expects the top-left first.
    ShowBand(QRect(QPoint(m_cDragRect.Left(), m_cDragRect.Top()), QPoint(m_cDragRect.Right(), m_cDragRect.Bottom()))
                 .normalized());
}

// ============================================================ moves

void clsDesignGestures::UpdateBand(const QPoint& ptGlobal) {
    const QPoint p = SurfacePoint(ptGlobal, true);
    if (m_lDragState == DragDrawing) {
        // Drawing keeps the press point as Left/Top and moves only the opposite corner.
        m_cDragRect.SetRight(p.x());
        m_cDragRect.SetBottom(p.y());
    } else {
        // Sizing moves only the edges of the pressed handle; the other edges stay where
        // HandlePress put them.
        switch (m_iHandleIndex) {
        case 0: m_cDragRect.SetLeft(p.x()); m_cDragRect.SetTop(p.y()); break;
        case 1: m_cDragRect.SetTop(p.y()); break;
        case 2: m_cDragRect.SetRight(p.x()); m_cDragRect.SetTop(p.y()); break;
        case 3: m_cDragRect.SetRight(p.x()); break;
        case 4: m_cDragRect.SetRight(p.x()); m_cDragRect.SetBottom(p.y()); break;
        case 5: m_cDragRect.SetBottom(p.y()); break;
        case 6: m_cDragRect.SetLeft(p.x()); m_cDragRect.SetBottom(p.y()); break;
        default: m_cDragRect.SetLeft(p.x()); break;
        }
    }
    const qint32 l = m_cDragRect.Left(), t = m_cDragRect.Top(), r = m_cDragRect.Right(), b = m_cDragRect.Bottom();
    ShowBand(QRect(QPoint(qMin(l, r), qMin(t, b)), QSize(qAbs(r - l), qAbs(b - t))));
    m_lNewTop = RoundToLong(t * Z().TwipsPerPixelY());
    m_lNewLeft = RoundToLong(l * Z().TwipsPerPixelX());
    m_lNewHeight = RoundToLong(Z().TwipsPerPixelY() * (b - t));
    m_lNewWidth = RoundToLong(Z().TwipsPerPixelX() * (r - l));
    // An inside-out band gives a negative size; it is flipped and the origin moved back. Example:
    // top 200, bottom 150 pixels at 15 twips per pixel: top 3000, height -750, so height becomes
    // 750 and top 2250.
    if (m_lNewHeight < 0) {
        m_lNewHeight = -m_lNewHeight;
        m_lNewTop -= m_lNewHeight;
    }
    if (m_lNewWidth < 0) {
        m_lNewWidth = -m_lNewWidth;
        m_lNewLeft -= m_lNewWidth;
    }
    if (m_lDragState == DragSizing) {
        // The band shows where the guides pull the edges.
        const QRect g = m_guides->Size(SizingRect(), SizingEdges());
        ShowBand(QRect(QPoint(Z().ToPixelsX(g.x()), Z().ToPixelsY(g.y())),
                       QPoint(Z().ToPixelsX(g.x() + g.width()), Z().ToPixelsY(g.y() + g.height())))
                     .adjusted(0, 0, -1, -1));
        m_lNewLeft = g.x();
        m_lNewTop = g.y();
        m_lNewWidth = g.width();
        m_lNewHeight = g.height();
    }
    // Shows the position and size in the toolbar text with id 542, the same one that moving uses.
    ShowInfo(542, QRect(m_lNewLeft, m_lNewTop, m_lNewWidth, m_lNewHeight));
}

void clsDesignGestures::MouseMove(const QPoint& ptGlobal) {
    switch (m_lDragState) {
    case DragMoving: {
        const QPoint d = SurfacePoint(ptGlobal, false) - m_ptPress;
        // Nothing happens until the mouse has actually left the press point, so a plain click
        // stays a selection.
        if (!m_bMoved && d.isNull()) return;
        m_bMoved = true;
        if (!m_ctlMoving) {
            // Without a pressed control there is nothing to align, so the outline follows the
            // mouse unpulled.
            ShowBand(m_rcStart.translated(d));
            return;
        }
        // One outline around everything that moves, where the guides pull it.
        const QRect rc = MovedRect(d);
        const QRect g = m_guides->Move(rc);
        // The guides' pull is worked out in pixels as the difference between the pulled and
        // unpulled positions, then added to the outline of all moving controls.
        const QPoint pull(Z().ToPixelsX(g.x()) - Z().ToPixelsX(rc.x()), Z().ToPixelsY(g.y()) - Z().ToPixelsY(rc.y()));
        ShowBand(m_rcStart.translated(d + pull));
        ShowInfo(542, g);
        return;
    }
    case DragSelecting: {
        const QPoint p = SurfacePoint(ptGlobal, true);
        // The band appears only once the mouse has travelled 3 pixels (Manhattan distance) from
        // the press.
        if (!m_bMoved && (p - m_ptPress).manhattanLength() < 3) return;
        m_bMoved = true;
        ShowBand(QRect(m_ptPress, p).normalized());
        return;
    }
    case DragSizing:
    case DragDrawing: UpdateBand(ptGlobal); return;
    default: return;
    }
}

// ============================================================ drops from the toolbox

bool clsDesignGestures::CanDrop(qint32 kind) const {
    const auto page = m_canvas.Page();
    // All conditions must hold: design mode, no running gesture, a kind in range, an
    // IDesignChanges sink and an unlocked page.
    return m_canvas.m_bMode && !Active() && kind >= 0 && kind < KIND_COUNT && m_canvas.m_pChanges && page &&
           !page->Locked();
}

QWidget* clsDesignGestures::DropControl(qint32 kind, const QPoint& ptGlobal) {
    if (!CanDrop(kind)) return nullptr;
    // A model of that kind is created only to get its default width and height.
    const CtrlRef model = m_canvas.NewControlBySelectType(kind);
    if (!model) return nullptr;
    const QPoint p = SurfacePoint(ptGlobal, true);
    // Passing true as bCombo makes SnappedRect snap only the position, leaving the kind's default
    // size as it is.
    const QRect rc = SnappedRect(QRect(RoundToLong(p.x() * Z().TwipsPerPixelX()), RoundToLong(p.y() * Z().TwipsPerPixelY()),
                                       model->m_lWidth, model->m_lHeight),
                                 true); // the place snaps; the kind's own size stays
    QWidget* ctl = m_canvas.m_pChanges->DrawControl(m_canvas, kind, rc);
    if (ctl) m_canvas.SelectByDesignPress(ctl);
    // Refreshes everything even when DrawControl returned null.
    m_canvas.AllRefresh();
    return ctl;
}

// ============================================================ releases

void clsDesignGestures::MouseRelease(const QPoint& ptGlobal) {
    const DragState state = m_lDragState;
    if (state == DragNone) return;
    // A gesture outlived by design mode (an automation client started the panel
    // meanwhile) or by the canvas being shown changes nothing.
    if (!m_canvas.m_bMode || !m_canvas.isVisible()) {
        Cancel();
        return;
    }
    // The last position is applied before the gesture ends, so a release without a final move
    // still counts.
    if (state == DragSizing || state == DragDrawing) UpdateBand(ptGlobal);
    const QPoint pt = SurfacePoint(ptGlobal, false);
    // The state is DragNone while the end handler runs, so Active() is false for anything it
    // calls.
    EndGesture();
    switch (state) {
    case DragMoving: EndMove(pt); break;
    case DragSizing: EndSizing(); break;
    case DragDrawing: EndDrawing(); break;
    case DragSelecting: EndSelecting(); break;
    default: break;
    }
    // Runs after every kind of ending; End on guides already ended by the handler is reached too.
    m_guides->End();
}

void clsDesignGestures::EndMove(const QPoint& ptSurface) {
    QPointer<QWidget> ctl = m_ctlMoving;
    // Copies are taken and the members cleared before any outside call, so a control destroyed by
    // the change leaves nothing stale behind.
    const QList<QPointer<QWidget>> moving = m_lstMoving;
    m_ctlMoving = nullptr;
    m_lstMoving.clear();
    const QPoint d = ptSurface - m_ptPress;
    // A press released where it was is a selection, not a move: a control of a
    // multiple selection is then chosen alone.
    if (!ctl || (!m_bMoved && d.isNull())) {
        if (ctl && m_canvas.m_cSelection.Count() > 1) {
            m_canvas.m_cSelection.SetOnly(ctl);
            m_canvas.SelectByDesignPress(ctl);
        }
        return;
    }
    qint32 gx = 1, gy = 1;
    if (m_canvas.m_pShell) m_canvas.m_pShell->GetGridInterval(gx, gy);
    // Taken before the change, as the base that the shift is measured from.
    const QRect rcPrimary = TwipsRectOf(ctl, Z());
    // No clamping: a control may be dropped partly or wholly off the surface.
    // The pressed control goes where a guide pulls it, else snaps to the grid;
    // the others keep their distance to it.
    m_ctlMoving = ctl;
    const QRect rc = MovedRect(d);
    m_ctlMoving = nullptr;
    bool bX = false, bY = false;
    const QRect g = m_guides->Move(rc, &bX, &bY);
    m_guides->End();
    // Each axis takes the guide position if a guide pulled it, else the grid: x 1010 with step 120
    // snaps to 960.
    const QPoint to(bX ? g.x() : SnapToGrid(rc.x(), gx), bY ? g.y() : SnapToGrid(rc.y(), gy));
    const QPoint shift = to - rcPrimary.topLeft();
    QList<std::pair<QWidget*, QRect>> rects;
    for (const QPointer<QWidget>& w : moving)
        if (w) rects.append({w.data(), TwipsRectOf(w, Z()).translated(shift)});
    if (IDesignChanges* changes = m_canvas.m_pChanges) {
        // When SetControlRects returns false, the page is still marked as modified.
        if (!changes->SetControlRects(m_canvas, rects)) changes->MarkModified();
    }
    m_canvas.RefreshCanvas();
    // The guarded pointer is null if the change destroyed the control.
    if (ctl) m_canvas.SelectByDesignPress(ctl);
}

void clsDesignGestures::EndSelecting() {
    clsCanvasSelection& sel = m_canvas.m_cSelection;
    // The band's canvas geometry is turned back into surface coordinates, where the controls'
    // geometries are.
    const QRect band = m_band ? m_band->geometry().translated(-m_canvas.m_picCanvas->pos()) : QRect();
    auto nothing = [this] {
        // A click on the empty surface, or a band over none: the page's own rows.
        if (m_bAdding || !m_canvas.m_pShell) return;
        m_canvas.m_pShell->RefreshProperties();
        m_canvas.m_pShell->DispInformaitionToToolBar(QString());
    };
    if (!m_bMoved || band.isEmpty()) return nothing();
    QList<QWidget*> chosen = m_bAdding ? sel.Items() : QList<QWidget*>();
    QWidget* nearest = nullptr;
    qint64 best = 0;
    for (QWidget* w : m_canvas.LiveControls()) {
        if (!w->isVisibleTo(m_canvas.m_picCanvas) || !band.intersects(w->geometry())) continue;
        if (!chosen.contains(w)) chosen.append(w);
        // The primary: the control nearest to where the band began.
        const QRect g = w->geometry();
        // The distance from the press to the rectangle on each axis, 0 inside it: press x 10 and
        // left 30 gives dx 20.
        const qint64 dx = qMax(0, qMax(g.left() - m_ptPress.x(), m_ptPress.x() - g.right()));
        const qint64 dy = qMax(0, qMax(g.top() - m_ptPress.y(), m_ptPress.y() - g.bottom()));
        // Squared distances are compared, and on a tie the first control in LiveControls order
        // wins.
        if (!nearest || dx * dx + dy * dy < best) {
            nearest = w;
            best = dx * dx + dy * dy;
        }
    }
    if (chosen.isEmpty()) return nothing();
    // When adding, an existing primary stays primary; otherwise the nearest control becomes it.
    sel.Set(chosen, m_bAdding && sel.Primary() ? sel.Primary() : nearest);
    m_canvas.SelectByDesignPress(sel.Primary());
}

void clsDesignGestures::EndSizing() {
    QPointer<QWidget> ctl = m_canvas.GetCurrentControl();
    if (!ctl) return;
    QRect rc = SizingRect();
    clsSmartGuides::Edges pulled;
    // The guides see the unsnapped rectangle and report which edges they pulled.
    const QRect g = m_guides->Size(rc, SizingEdges(), &pulled);
    m_guides->End();
    const bool bCombo = m_canvas.GetClsTypeFromControl(ctl) == KIND_COMBO;
    // A combo box keeps its present height whatever the band shows.
    if (bCombo) rc.setHeight(TwipsRectOf(ctl, Z()).height());
    rc = SnappedRect(rc, bCombo);
    // An edge a guide pulled goes there exactly; the opposite edge stays where
    // the grid put it.
    if (pulled.left) rc.setLeft(g.left());
    // Example: snapped x 960 with the right edge pulled to 2100 gives width 1140, and the left
    // edge stays on the grid.
    if (pulled.right) rc.setWidth(g.x() + g.width() - rc.x());
    if (!bCombo && pulled.top) rc.setTop(g.top());
    if (!bCombo && pulled.bottom) rc.setHeight(g.y() + g.height() - rc.y());
    // Snapping and pulling can cross the edges, so width and height are clamped to 0.
    rc.setWidth(qMax(0, rc.width()));
    rc.setHeight(qMax(0, rc.height()));
    if (IDesignChanges* changes = m_canvas.m_pChanges) {
        if (!changes->SetControlRect(m_canvas, ctl, rc)) changes->MarkModified();
    }
    // The control may be gone after the change, so the guarded pointer is checked again.
    if (!ctl) return;
    ShowInfo(543, TwipsRectOf(ctl, Z()));
    m_canvas.ShowHandles(true);
    if (m_canvas.m_pShell) m_canvas.m_pShell->RefreshProperties();
}

void clsDesignGestures::EndDrawing() {
    IDesignChanges* changes = m_canvas.m_pChanges;
    const qint32 kind = m_lDrawKind;
    m_lDrawKind = -1;
    // Bands of 10 twips or less on either axis draw nothing, which covers a plain click.
    if (m_lNewWidth > 10 && m_lNewHeight > 10 && changes) {
        const QRect rc = SnappedRect(QRect(m_lNewLeft, m_lNewTop, m_lNewWidth, m_lNewHeight), kind == KIND_COMBO);
        if (QWidget* ctl = changes->DrawControl(m_canvas, kind, rc)) m_canvas.SelectByDesignPress(ctl);
    }
    m_canvas.AllRefresh();
    if (m_canvas.m_pShell) m_canvas.m_pShell->ClearSelectToolbutton();
    m_lNewLeft = m_lNewTop = m_lNewWidth = m_lNewHeight = 0;
    // The page is marked as modified whenever there is an IDesignChanges sink, even when nothing
    // was drawn.
    if (changes) changes->MarkModified();
}

} // namespace qv
