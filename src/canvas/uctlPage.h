#pragma once
// uctlPage: the page canvas. One canvas shows one page of the panel: it owns the
// surface `picCanvas` (page background and design grid), the eight selection
// handles `picHandle`, and seventeen arrays of live controls (one per kind, element
// 0 of each a hidden template). The page asks it for live controls; it numbers
// them, finds them by handle, tells their kind, keeps the current one, applies the
// exclusive groups of toggles and option buttons, places and scrolls the surface,
// and switches between design behaviour (live controls are objects to select,
// their input is swallowed) and run behaviour (their input is reported as the
// canvas's own signals).
//
// Ownership: the canvas owns the surface, the handles, every live control (Qt
// parent chain canvas -> surface -> control), its subclasser and its message hook.
// It keeps only non-owning references to its page (m_objPage) and to the shell
// services (the main window).
#include "canvas/IShellServices.h"
#include "canvas/clsCanvasSelection.h"
#include "canvas/clsCanvasZoom.h"
#include "canvas/clsDesignGestures.h"
#include "canvas/clsSelectionHandles.h"
#include "model/IPageCanvas.h"
#include "model/clsRect.h"
#include "runtime/IRunCanvas.h"
#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QSet>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

class QPainter;

namespace qv {

class clsObject;
class clsPage;
class clsCtrlBase;
class clsSubClass;
class clsRepaintCoalescer;
class clsMessageHook;
class uctlImage;
class IDesignChanges;
class clsDesignInput;

using CtrlRef = std::shared_ptr<clsCtrlBase>;

class uctlPage : public QWidget, public IPageCanvas, public IRunCanvas {
    Q_OBJECT
public:
    explicit uctlPage(QWidget* parent = nullptr);
    ~uctlPage() override;

    // Surface size in twips.
    void SetCanvasSize(qint32 lWidth, qint32 lHeight);
    // Canvas size in pixels. On entry the flags say whether the page area's
    // vertical and horizontal scroll bars are shown now; on return whether each
    // is needed.
    void GetStatePicCanvas(qint32 lCanvasWd, qint32 lCanvasHt, bool& bResultV, bool& bResultH);
    // Canvas size in pixels. Centres the surface (or puts it at 0,0 with bReset,
    // leaving the out-arguments alone) and gives the matching scroll positions.
    void SetCenterPicCanvas(qint32 lCanvasWd, qint32 lCanvasHt, qint32& lResSBVPos, qint32& lResSBHPos,
                            bool bReset);
    // Scroll positions in twips: > 0 moves the surface edge to -lValue, 0 to 0,
    // < 0 leaves it where it is.
    void ChangeVScrollBar(qint32 lValue);
    void ChangeHScrollBar(qint32 lValue);
    // Rebuilds the surface background: page colour, plus the grid in design mode
    // while the shell shows it.
    void RefreshCanvas();
    // Repaints the canvas and then every child control.
    void AllRefresh();

    // Selection handles: creates handles 1-7, sizes them, clears the current control.
    void DragInit();
    // Handle colour: white for a locked page, black otherwise.
    void HandlesTypeByLocked(bool bFlag);
    // Places the handles around the current control (when there is one and
    // bShowHandles), then shows or hides all eight. The current control stays.
    void ShowHandles(bool bShowHandles);

    // Draws the dotted red area box on the window `hwnd`: cRect, or m_cAreaRect
    // when cRect is null. The box is kept for that window and drawn after each of
    // its paints until the next call.
    void DrawImageRect(qint32 hwnd, const clsRect* cRect = nullptr);

    // Design-mode interception of the live controls' windows.
    void ReentrySubClass();
    void ReleaseSubClass();
    void ReentrySubClassControl(qint32 hwnd, qint32 prehWnd = 0) override;
    bool ReleaseSubClassControl(qint32 hwnd);
    // Run-mode interception of the drawn images' windows.
    void ReentryMssageHook();
    void ReleaseMessageHook();

    // Creates, shows and returns the live control of a kind at an index; it is
    // subclassed and becomes current. Null for a kind outside 0-16 (or a kind not
    // built), and then the current control is none.
    QWidget* LoadControl(qint32 enumCtrlIndex, qint32 lCtrlIndex) override;
    // Lowest free index >= 1 of a kind's array; 0 for a kind outside 0-16.
    qint32 GetCtrlEmptyNo(qint32 enumCtrlIndex) override;
    QWidget* GetCurrentControl() const;
    // Makes the current control none (and the selection empty); the handles stay
    // as they are.
    void ClearCurrentControl();
    // Makes one of this canvas's live controls current (none for anything else),
    // the only one chosen; the handles stay as they are.
    void SetCurrentControl(QWidget* ctl);
    // The controls chosen in design mode; the current control is the primary.
    const clsCanvasSelection& Selection() const { return m_cSelection; }
    // Chooses this canvas's live controls among ctls (anything else is passed
    // over), primary the current one (the first when it is not among them);
    // the handles stay as they are (ShowHandles places them).
    void SetSelection(const QList<QWidget*>& ctls, QWidget* primary);
    // Every live control of the canvas, templates left out, in no set order.
    QList<QWidget*> LiveControls() const;
    // The live control with that window handle; never the surface, a handle box,
    // a template or an inner window of a live control.
    QWidget* GetControlFromHwnd(qint32 lHwnd) const override;
    // Kind number 0-16 of a live control (a graphical check box is 12), -1 for none.
    qint32 GetClsTypeFromControl(QWidget* Ctrl) const;
    // The exclusive choice among toggles or option buttons after Ctrl was clicked.
    void ClearOptionGroup(QWidget* Ctrl) override;
    // A new, empty model of a kind; null for any other number.
    CtrlRef NewControlBySelectType(qint32 eSelectType) const;
    // Area of a drawn image given by variables; oImg is the image's model.
    // Throws clsError 91 without a model or live control, 438 when the live
    // control is no drawn image.
    void ShapeInImageStartPos(clsObject* oImg, qint32 x, qint32 y) override;
    void ShapeInImageEndPos(clsObject* oImg, qint32 x, qint32 y) override;
    // The item of a list under a point in its own pixels (IRunCanvas).
    qint32 ListItemAt(QWidget* ctl, const QPoint& local) override;
    // The canvas sends its run-time events itself.
    QObject* RunEvents() override { return this; }
    // Every child control: surface, handles, templates and live controls.
    QList<QWidget*> GetControls() const;
    // "BackColor" (exact case) with a colour number sets the surface background;
    // other names do nothing. Throws clsError 13 for a value that is no number.
    void SetPropertyValue(const QString& strCaption, const QVariant& vValue) override;
    void SetSubClassHwndList(qint32 lHwnd) override;
    // Destroys one of this canvas's live controls (never a template).
    bool UnloadLiveControl(QWidget* ctl) override;

    // The page shown; not owned. Set by the main window, cleared at the end.
    std::weak_ptr<clsPage> m_objPage;
    // Window handle id of the canvas itself.
    qint32 m_lHwnd = 0;
    // True while the canvas is in design mode.
    bool m_bMode = false;

    // Image area being dragged out (image client pixels), and whether the left
    // button is down in a hooked image.
    clsRect m_cAreaRect;
    bool m_bImageButtonDown = false;

    // --- beyond the hosting members ---
    // The main window's services; not owned. Null: grid hidden, no toolbox kind.
    void SetShellServices(IShellServices* pShell) { m_pShell = pShell; }
    IShellServices* ShellServices() const { return m_pShell; }
    // Where the design gestures hand their changes; not owned. Null: gestures
    // select but change nothing.
    void SetDesignChanges(IDesignChanges* pChanges) { m_pChanges = pChanges; }
    IDesignChanges* DesignChanges() const { return m_pChanges; }
    // The mouse gestures of design mode (the one running, the band, snapping).
    clsDesignGestures& Gestures() { return *m_cGestures; }
    // A command button is held down in run mode, and its handle (0 when none);
    // ReleaseHeldCommand sends it a left-button release (used on deactivation).
    bool MouseState() const override;
    qint32 CommandHandle() const override;
    void ReleaseHeldCommand();
    // The surface and a handle box (0-7; null before DragInit for 1-7).
    QWidget* Surface() const { return m_picCanvas; }
    QWidget* HandleBox(int i) const;
    // An element of a kind's array, or null; element 0, the kind's template, is
    // made when first asked for.
    QWidget* ArrayElement(qint32 kind, qint32 index);
    // The canvas control's size in twips: set exactly here, or taken from the
    // widget's pixels when it was resized directly.
    void SetTwipsSize(qint32 lWidth, qint32 lHeight);
    qint32 TwipsWidth() const;
    qint32 TwipsHeight() const;
    // The scale of design mode in per cent (50-400, a view setting: no part of
    // the page), kept while the canvas runs; run mode always shows 100 %.
    // Zoom() is the scale in force now, through which every conversion between
    // twips of the page and pixels of the surface, its controls, the handles and
    // the gestures goes. The surface's size and the scroll measures are screen
    // twips (page twips at the scale); its placement is a screen offset.
    void SetDesignZoom(int iPercent);
    int DesignZoom() const { return m_iDesignZoom; }
    const clsCanvasZoom& Zoom() const { return m_cZoom; }
    // Brings the scale in force in line with the mode (call after m_bMode changed).
    void ApplyZoom();

    // Surface placement in twips.
    qint32 SurfaceLeft() const { return m_lSurfLeft; }
    qint32 SurfaceTop() const { return m_lSurfTop; }
    qint32 SurfaceWidth() const { return m_lSurfWidth; }
    qint32 SurfaceHeight() const { return m_lSurfHeight; }

    // Events. The first argument of a control's event is the live control itself.
    // KeyCode: virtual-key number (modKeyCodes.h); KeyAscii: the typed character;
    // Shift: 1 Shift, 2 Ctrl, 4 Alt; Button: 1 left, 2 right, 4 middle; X, Y: twips
    // in the control. The image events pass on the drawn image's own values as
    // Variants (qint16, qint16, float, float).
    // KeyDown/KeyPress come for keys on the canvas in both modes and, in run mode,
    // for keys typed into a live control before that control's own key event. The
    // events of the live controls come in run mode only, and only for what the
    // user did: values set by code raise no Change or Click.
signals:
    // Design mode: a context menu is asked for on a live control (ctl) or on the
    // empty surface (null) by the right button, the menu key or Shift+F10, at a
    // point on the screen.
    void DesignContextMenu(QWidget* ctl, const QPoint& ptGlobal);
    void KeyDown(qint16 KeyCode, qint16 Shift);
    void KeyPress(qint16 KeyAscii);
    void LabelKeyDown(QWidget* ctlLabel, qint16 KeyCode, qint16 Shift);
    void TextKeyDown(QWidget* ctlText, qint16 KeyCode, qint16 Shift);
    void TextChange(QWidget* ctlText);
    void CommandKeyDown(QWidget* ctlCommand, qint16 KeyCode, qint16 Shift);
    void CommandKeyUp(QWidget* ctlCommand, qint16 KeyCode, qint16 Shift);
    void CommandMouseDown(QWidget* ctlCommand, qint16 Button, qint16 Shift, float X, float Y);
    void CommandMouseUp(QWidget* ctlCommand, qint16 Button, qint16 Shift, float X, float Y);
    void CommandClick(QWidget* ctlCommand);
    void CheckClick(QWidget* ctlCheck);
    void CheckKeyDown(QWidget* ctlCheck, qint16 KeyCode, qint16 Shift);
    void HScrollKeyDown(QWidget* ctlHScroll, qint16 KeyCode, qint16 Shift);
    void HScrollChange(QWidget* ctlHScroll);
    void VScrollKeyDown(QWidget* ctlVScroll, qint16 KeyCode, qint16 Shift);
    void VScrollChange(QWidget* ctlVScroll);
    void ImageKeyDown(QWidget* ctlImage, qint16 KeyCode, qint16 Shift);
    void ImageMouseDown(QWidget* ctlImage, const QVariant& Button, const QVariant& Shift, const QVariant& X,
                        const QVariant& Y);
    void ImageMouseMove(QWidget* ctlImage, const QVariant& Button, const QVariant& Shift, const QVariant& X,
                        const QVariant& Y);
    void ImageMouseUp(QWidget* ctlImage, const QVariant& Button, const QVariant& Shift, const QVariant& X,
                      const QVariant& Y);
    void ShapeKeyDown(QWidget* ctlShape, qint16 KeyCode, qint16 Shift);
    void LineKeyDown(QWidget* ctlLine, qint16 KeyCode, qint16 Shift);
    void SliderKeyDown(QWidget* ctlSlider, qint16 KeyCode, qint16 Shift);
    void SliderChange(QWidget* ctlSlider);
    void ComboKeyDown(QWidget* ctlCombo, qint16 KeyCode, qint16 Shift);
    void ComboClick(QWidget* ctlCombo);
    void ToggleClick(QWidget* ctlToggle);
    void ToggleKeyDown(QWidget* ctlToggle, qint16 KeyCode, qint16 Shift);
    void ListMouseDown(QWidget* ctlList, qint16 Button, qint16 Shift, float X, float Y);
    // Design mode: the wheel turned with Ctrl held over the canvas, iSteps notches
    // away from the user (> 0) or towards (< 0), at a point on the screen.
    void ZoomWheel(int iSteps, const QPoint& ptGlobal);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Design mode, Ctrl with the wheel: raises ZoomWheel and answers true (the
    // wheel is used); anything else is left to the caller.
    bool ZoomByWheel(const QWheelEvent& event);
    // Tab and Shift+Tab choose controls in design mode (clsDesignInput).
    bool focusNextPrevChild(bool next) override;

private:
    void ApplySurfaceGeometry();
    void RenderBackground();
    void RenderGrid();
    QWidget* LiveControlOf(QWidget* w) const;
    clsCtrlBase* ModelOf(QWidget* ctl) const;
    QList<QWidget*> InnerWindowsOf(QWidget* ctl) const;
    void ConnectLiveSignals(QWidget* ctl, qint32 kind);
    void EmitCanvasKey(QKeyEvent* event);
    bool ControlKeyEvent(QWidget* ctl, QKeyEvent* event);
    void OnHookMessage(qint32 hwnd, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel,
                       QEvent* event);
    void SelectByDesignPress(QWidget* ctl);
    bool FocusNextPrevWidget(bool bNext) { return QWidget::focusNextPrevChild(bNext); }
    void ImageMouse(QWidget* img, int phase, qint16 button, qint16 shift, float x, float y);
    void PaintImageOverlay(uctlImage& img, QPainter& painter);
    bool PaintOneShotRect(QWidget* w, QEvent* event);
    uctlImage* ImageOfModel(clsObject* oImg) const;
    std::shared_ptr<clsPage> Page() const { return m_objPage.lock(); }

    friend class clsDesignGestures;
    friend class clsDesignInput;

    // The kind's hidden template, made on first use: a page shows a few kinds, and
    // some templates (the chart) cost more than a whole page of labels.
    QWidget* TemplateOf(qint32 kind);

    QWidget* m_picCanvas = nullptr;
    std::unique_ptr<clsSelectionHandles> m_cHandles; // picHandle: [0] from the start, [1-7] by DragInit
    std::vector<QMap<qint32, QPointer<QWidget>>> m_aCtrls; // per kind: index -> element
    std::vector<qint32> m_aFreeFrom; // per kind: every index from 1 below it is taken
    clsCanvasSelection m_cSelection; // the current control is its primary
    std::unique_ptr<clsRepaintCoalescer> m_cRepaints; // for the drawn labels on the surface
    std::unique_ptr<clsSubClass> m_cSubClasser;
    std::unique_ptr<clsMessageHook> m_cMsgHooker;
    QList<qint32> m_lSubClassHwnds;
    IShellServices* m_pShell = nullptr;
    IDesignChanges* m_pChanges = nullptr;
    std::unique_ptr<clsDesignGestures> m_cGestures;
    std::unique_ptr<clsDesignInput> m_cInput; // design-mode input of the surface, handles and controls

    // Surface placement and size, twips (exact, so the arithmetic of the page area
    // does not drift through the pixel grid).
    qint32 m_lSurfLeft = 0;
    qint32 m_lSurfTop = 0;
    qint32 m_lSurfWidth = 0;
    qint32 m_lSurfHeight = 0;
    // The canvas control's own size in twips as last set; follows the widget when
    // someone resizes it in pixels.
    qint32 m_lCtlWidth = 0;
    qint32 m_lCtlHeight = 0;
    clsCanvasZoom m_cZoom;        // in force now
    int m_iDesignZoom = clsCanvasZoom::kActual;

    qint32 m_lBackColor = static_cast<qint32>(0x8000000F);
    bool m_bGridDrawn = false;
    qint32 m_lGridX = 0;
    qint32 m_lGridY = 0;

    QSet<qint32> m_setHooked;            // drawn images hooked now
    QHash<qint32, clsRect> m_hashOneShot; // DrawImageRect boxes waiting for their paint
    QSet<QObject*> m_setUserSlide;       // scroll bars/sliders in a user action
    QPointer<QWidget> m_ctlHeldCommand;
    bool m_bEnding = false;
};

} // namespace qv
