#pragma once
// clsDesignGestures: the mouse gestures by which a page canvas is edited in design
// mode — selecting a control with a press, moving it with a drag (an outline follows
// the mouse, the drop is snapped to the grid), sizing the current control by one of
// its eight handles and drawing a new control of the toolbox's kind on the empty
// surface (a band follows the mouse). A gesture holds the mouse from the press to
// the release: the widget pressed (surface, handle or control, all the canvas's)
// keeps receiving it, and the canvas passes every move and the release on here,
// with the position confined to the surface for bands. Positions and sizes are
// shown in the edit toolbar's info box. What a
// gesture changes goes to the canvas's IDesignChanges; without one a gesture ends
// without a change.
//
// Snapping: a value v on an axis with grid step g becomes n * g, n the whole number
// nearest to v / g (an exact half to the even one); left and width use the
// horizontal step, top and height the vertical one, and a hidden grid has steps 1.
//
// Multiple selection: Shift or Ctrl with a press on a control adds it to the
// controls chosen (it becomes the primary) or takes it out; a drag from the
// empty surface with the pointer tool chosen spans a band that chooses every
// control it touches (added to the selection with Shift or Ctrl), the control
// nearest the band's start the primary; a drag on a chosen control moves all
// chosen controls that are not locked by the same snapped distance, as one
// change (IDesignChanges::SetControlRects).
//
// Alignment guides: while a control is moved or sized, its edges and centres
// are pulled onto another control's within a few pixels, with a line drawn
// along them (clsSmartGuides). On each axis a guide's pull wins over the grid;
// an axis no guide pulls snaps to the grid as above. When several controls
// move, the pressed one is aligned and the others keep their distance to it.
//
// Zoom: pointer positions are surface pixels at the canvas's scale; every
// rectangle, the snapping and the guides' reach are worked out in twips of the
// page, so a gesture ends on the same twips at any scale (the guides pull within
// a few pixels of the screen).
//
// Ownership: owned by its uctlPage and used only from it (uctlPage forwards the
// presses, moves and releases it sees). Owns the band widget (a child of the
// canvas, hidden between gestures); keeps a guarded pointer to the control it moves.
#include "canvas/clsCanvasZoom.h"
#include "canvas/clsSmartGuides.h"
#include "model/clsRect.h"
#include <QPoint>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QtGlobal>
#include <memory>

class QRubberBand;
class QWidget;

namespace qv {

class uctlPage;

class clsDesignGestures {
public:
    enum DragState { DragNone, DragSizing, DragDrawing, DragMoving, DragSelecting };

    explicit clsDesignGestures(uctlPage& canvas);
    ~clsDesignGestures();
    clsDesignGestures(const clsDesignGestures&) = delete;
    clsDesignGestures& operator=(const clsDesignGestures&) = delete;

    // A left press on a live control: it becomes current with its handles. When
    // the control current before could be moved (it has an unlocked model) and the
    // pressed one can too, the press also starts moving the pressed control.
    // With Shift or Ctrl the press adds or removes the control instead.
    void ControlPress(QWidget* ctl, const QPoint& ptGlobal, Qt::KeyboardModifiers mods = {});
    // A left press on the empty surface: with a toolbox kind chosen, deselects
    // the current control, or without one starts drawing on an unlocked page;
    // with the pointer, starts a selection band (which keeps the selection
    // with Shift or Ctrl, else empties it).
    void SurfacePress(const QPoint& ptGlobal, Qt::KeyboardModifiers mods = {});
    // A left press on handle 0-7: starts sizing an unlocked current control.
    void HandlePress(int iHandle, const QPoint& ptGlobal);
    // A control of a kind 0-16 dragged from the toolbox and dropped at a point
    // (global): made with its kind's size, its top-left at the point snapped to
    // the grid, chosen; one change. Nothing on a locked page, outside design
    // mode or while another gesture runs. The control made, or null.
    QWidget* DropControl(qint32 kind, const QPoint& ptGlobal);
    // Whether a drop of that kind would be taken now (the drag's cursor says so).
    bool CanDrop(qint32 kind) const;
    // The mouse moved, or the left button went up, while a gesture runs.
    void MouseMove(const QPoint& ptGlobal);
    void MouseRelease(const QPoint& ptGlobal);
    // Ends a running gesture without changing anything (Escape, the canvas leaving
    // design mode or going away).
    void Cancel();

    DragState State() const { return m_lDragState; }
    bool Active() const { return m_lDragState != DragNone; }
    // The band or outline being shown, in canvas pixels; null rectangle when none.
    QRect BandGeometry() const;

    static qint32 SnapToGrid(qint32 v, qint32 lStep);
    // The alignment guides of the drag under way (none between drags).
    const clsSmartGuides& Guides() const { return *m_guides; }

    // The band of sizing and drawing in surface pixels (Left/Top where it started
    // for drawing), and the same converted to twips of the surface, normalised.
    clsRect m_cDragRect;
    qint32 m_iHandleIndex = 0;
    qint32 m_lNewLeft = 0;
    qint32 m_lNewTop = 0;
    qint32 m_lNewWidth = 0;
    qint32 m_lNewHeight = 0;

private:
    // The canvas's scale in force: twips of the page to and from surface pixels.
    const clsCanvasZoom& Z() const;
    QPoint SurfacePoint(const QPoint& ptGlobal, bool bConfined) const;
    void UpdateBand(const QPoint& ptGlobal);
    void ShowBand(const QRect& rcSurface);
    void EndGesture();
    void EndMove(const QPoint& ptGlobal);
    void EndSizing();
    void EndDrawing();
    void EndSelecting();
    QRect SnappedRect(QRect rcTwips, bool bCombo) const;
    void ShowInfo(qint32 lText, const QRect& rcTwips) const;
    // The guides start with every visible control but those given.
    void BeginGuides(const QList<QWidget*>& except);
    // The pressed control's rectangle (twips) with the mouse's offset d (surface
    // pixels), before any snapping.
    QRect MovedRect(const QPoint& d) const;
    // The sizing band in twips and the edges its handle moves.
    QRect SizingRect() const;
    clsSmartGuides::Edges SizingEdges() const;

    uctlPage& m_canvas;
    QRubberBand* m_band = nullptr;
    DragState m_lDragState = DragNone;
    qint32 m_lDrawKind = -1;
    QPointer<QWidget> m_ctlMoving;
    QList<QPointer<QWidget>> m_lstMoving; // every control that moves with it
    QPoint m_ptPress;    // surface pixels where the move or band started
    QRect m_rcStart;     // the moving controls' bounds then, surface pixels
    QRect m_rcPrimary;   // the pressed control's geometry then, surface pixels
    bool m_bMoved = false;
    bool m_bAdding = false; // the band adds to the selection (Shift or Ctrl)
    std::unique_ptr<clsSmartGuides> m_guides;
};

} // namespace qv
