#include "canvas/uctlPage.h"
#include "canvas/ILiveControl.h"
#include "canvas/clsLiveControlBase.h"
#include "canvas/clsDesignInput.h"
#include "canvas/clsRepaintCoalescer.h"
#include "platform/modKeyCodes.h"
#include "canvas/ctlComboBox.h"
#include "canvas/ctlCommandButton.h"
#include "canvas/ctlListBox.h"
#include "canvas/modDrawnControls.h"
#include "canvas/modLiveControls.h"
#include "canvas/uctlImage.h"
#include "canvas/uctlOption.h"
#include "model/clsCtrlBase.h"
#include "model/modModels.h"
#include "platform/clsError.h"
#include "platform/clsMessageHook.h"
#include "platform/clsSubClass.h"
#include "platform/modColor.h"
#include "platform/modLocale.h"
#include "platform/modReflection.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "platform/modWindows.h"
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextEdit>
#include <QGuiApplication>
#include <QTimer>
#include <cmath>
#include <functional>

#if __has_include("model/clsPage.h")
#include "model/clsPage.h"
#define QV_HAS_PAGE 1
#endif

namespace qv {

namespace {

constexpr qint32 SCROLLBAR_TWIPS = 285;        // thickness of the page area's scroll bars
constexpr qint32 COLOR_BTNSHADOW = static_cast<qint32>(0x80000010);
constexpr qint32 COLOR_INACTIVEBORDER = static_cast<qint32>(0x8000000B);
const char* const SURFACE_NAME = "picCanvas";

qint32 RoundToLong(double v) {
    const double r = RoundHalfEven(v);
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return static_cast<qint32>(r);
}

// The surface keeps its persistent background (page colour and grid) as a pixmap
// and paints it first, so that the grid stays behind everything drawn later.
class clsCanvasSurface : public QWidget {
public:
    explicit clsCanvasSurface(QWidget* parent) : QWidget(parent) {
        setObjectName(QLatin1String(SURFACE_NAME));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    QPixmap m_pixBack;
    QColor m_colBack;
    // With a grid, the picture of page colour and grid is drawn for the surface's
    // size when it is first painted at that size (m_fnRenderGrid, set by the canvas).
    bool m_bGrid = false;
    std::function<void()> m_fnRenderGrid;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        if (m_bGrid && m_pixBack.size() != size() && m_fnRenderGrid) m_fnRenderGrid();
        if (m_bGrid && m_pixBack.size() == size()) p.drawPixmap(event->rect(), m_pixBack, event->rect());
        else p.fillRect(event->rect(), m_colBack);
    }
};

// Which array a live control belongs to, from its class: a check box reports its
// kind by its style, every other control by the kind it was made as.
qint32 KindOfLive(QWidget* w) {
    const ILiveControl* lc = AsLiveControl(w);
    if (!lc) return 0;
    const int kind = lc->Kind();
    if (kind == KIND_CHECK || kind == KIND_TOGGLE) {
        qint32 style = -1;
        try {
            style = CLng(lc->GetProp(QStringLiteral("Style")));
        } catch (const clsError&) {
            return 0;
        }
        return style == 0 ? KIND_CHECK : style == 1 ? KIND_TOGGLE : KIND_LABEL;
    }
    return kind >= 0 && kind < KIND_COUNT ? kind : KIND_LABEL;
}

bool IsSurfaceOrHandle(const QWidget* w) {
    return w->objectName() == QLatin1String(SURFACE_NAME) || w->objectName() == QLatin1String(clsSelectionHandles::kName);
}

template <class T> clsCtrlBase* AsCtrlBase(const std::shared_ptr<T>& p) { return dynamic_cast<clsCtrlBase*>(p.get()); }
template <class T> clsCtrlBase* AsCtrlBase(T* p) { return dynamic_cast<clsCtrlBase*>(p); }

QString GroupOf(clsCtrlBase* model) {
    QVariant v;
    try {
        if (model && GetPropertyByName(model, QStringLiteral("Group"), v)) return CStr(v);
    } catch (const clsError&) {
    }
    return {};
}

} // namespace

// ============================================================ life cycle

uctlPage::uctlPage(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorFromNumber(COLOR_BTNSHADOW, &pal));
    setPalette(pal);
    m_lHwnd = HwndOf(this);
    m_lCtlWidth = PixelsToTwipsX(width());
    m_lCtlHeight = PixelsToTwipsY(height());

    auto* surface = new clsCanvasSurface(this);
    m_picCanvas = surface;
    m_cRepaints = std::make_unique<clsRepaintCoalescer>(m_picCanvas);
    surface->m_fnRenderGrid = [this] { RenderGrid(); };
    m_cHandles = std::make_unique<clsSelectionHandles>(m_picCanvas);
    m_cGestures = std::make_unique<clsDesignGestures>(*this);
    m_cInput = std::make_unique<clsDesignInput>(*this);
    m_picCanvas->installEventFilter(this);
    m_cHandles->Box(0)->installEventFilter(this);
    m_lSurfWidth = m_lCtlWidth;
    m_lSurfHeight = m_lCtlHeight;
    ApplySurfaceGeometry();

    m_cMsgHooker = std::make_unique<clsMessageHook>();
    m_cSubClasser = std::make_unique<clsSubClass>();
    connect(m_cSubClasser.get(), &clsSubClass::WindowMessage, this,
            [this](qint32 hwnd, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel,
                   QEvent* event) { m_cInput->SubClassMessage(hwnd, uMsg, wParam, lParam, lResult, Cancel, event); });
    connect(m_cMsgHooker.get(), &clsMessageHook::WindowMessage, this, &uctlPage::OnHookMessage);
    // Neither handler takes paints: every control's paint goes straight to it.
    m_cSubClasser->SetPaintMessages(false);
    m_cMsgHooker->SetPaintMessages(false);
    m_lSubClassHwnds = {0};

    m_aCtrls.resize(KIND_COUNT);
    m_aFreeFrom.assign(KIND_COUNT, 1);
    RenderBackground();
}

uctlPage::~uctlPage() {
    // Live controls die with the surface; their signals must not reach a canvas
    // that is half gone, so they are cut off first.
    m_bEnding = true;
    m_cGestures.reset();
    if (m_cSubClasser) m_cSubClasser->disconnect(this);
    if (m_cMsgHooker) m_cMsgHooker->disconnect(this);
    for (auto& arr : m_aCtrls)
        for (const QPointer<QWidget>& w : arr)
            if (w) {
                w->disconnect(this);
                w->removeEventFilter(this);
            }
    m_cMsgHooker.reset();
    m_cSubClasser.reset();
    m_cRepaints.reset();
    delete m_picCanvas;
    m_picCanvas = nullptr;
    m_objPage.reset();
}

// ============================================================ surface size and place

void uctlPage::SetTwipsSize(qint32 lWidth, qint32 lHeight) {
    m_lCtlWidth = lWidth;
    m_lCtlHeight = lHeight;
    resize(qMax(0, TwipsToPixelsX(lWidth)), qMax(0, TwipsToPixelsY(lHeight)));
}

// The exact twips last set stand while the widget still has the pixels they give.
qint32 uctlPage::TwipsWidth() const {
    return TwipsToPixelsX(m_lCtlWidth) == width() ? m_lCtlWidth : PixelsToTwipsX(width());
}

qint32 uctlPage::TwipsHeight() const {
    return TwipsToPixelsY(m_lCtlHeight) == height() ? m_lCtlHeight : PixelsToTwipsY(height());
}

void uctlPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_lCtlWidth = TwipsWidth();
    m_lCtlHeight = TwipsHeight();
}

void uctlPage::ApplySurfaceGeometry() {
    if (!m_picCanvas) return;
    const QSize before = m_picCanvas->size();
    m_picCanvas->setGeometry(TwipsToPixelsX(m_lSurfLeft), TwipsToPixelsY(m_lSurfTop),
                             qMax(0, m_cZoom.ToPixelsX(m_lSurfWidth)), qMax(0, m_cZoom.ToPixelsY(m_lSurfHeight)));
    if (m_picCanvas->size() != before) RenderBackground();
}

void uctlPage::SetCanvasSize(qint32 lWidth, qint32 lHeight) {
    m_lSurfWidth = lWidth;
    m_lSurfHeight = lHeight;
    ApplySurfaceGeometry();
}

void uctlPage::GetStatePicCanvas(qint32 lCanvasWd, qint32 lCanvasHt, bool& bResultV, bool& bResultH) {
    // The page's pixels as screen twips at the scale.
    const qint32 canvasWd = RoundToLong(double(lCanvasWd) * m_cZoom.Factor() * TwipsPerPixelX());
    const qint32 canvasHt = RoundToLong(double(lCanvasHt) * m_cZoom.Factor() * TwipsPerPixelY());
    qint64 freeWd = qint64(TwipsWidth()) - canvasWd;
    qint64 freeHt = qint64(TwipsHeight()) - canvasHt;
    if (bResultV) freeWd += SCROLLBAR_TWIPS;
    if (bResultH) freeHt += SCROLLBAR_TWIPS;
    bResultH = freeWd < 0;
    bResultV = freeHt < 0;
}

void uctlPage::SetCenterPicCanvas(qint32 lCanvasWd, qint32 lCanvasHt, qint32& lResSBVPos, qint32& lResSBHPos,
                                  bool bReset) {
    if (bReset) {
        m_lSurfLeft = 0;
        m_lSurfTop = 0;
        ApplySurfaceGeometry();
        return;
    }
    const double canvasWd = RoundHalfEven(double(lCanvasWd) * m_cZoom.Factor() * TwipsPerPixelX());
    const double canvasHt = RoundHalfEven(double(lCanvasHt) * m_cZoom.Factor() * TwipsPerPixelY());
    const qint32 top = RoundToLong(TwipsHeight() / 2.0) - RoundToLong(canvasHt / 2.0);
    const qint32 left = RoundToLong(TwipsWidth() / 2.0) - RoundToLong(canvasWd / 2.0);
    m_lSurfTop = top;
    m_lSurfLeft = left;
    ApplySurfaceGeometry();
    lResSBVPos = top < 0 ? -top : 0;
    lResSBHPos = left < 0 ? -left : 0;
}

void uctlPage::ChangeVScrollBar(qint32 lValue) {
    if (lValue > 0) m_lSurfTop = -lValue;
    else if (lValue == 0) m_lSurfTop = 0;
    else return;
    ApplySurfaceGeometry();
}

void uctlPage::ChangeHScrollBar(qint32 lValue) {
    if (lValue > 0) m_lSurfLeft = -lValue;
    else if (lValue == 0) m_lSurfLeft = 0;
    else return;
    ApplySurfaceGeometry();
}

// ============================================================ zoom

void uctlPage::SetDesignZoom(int iPercent) {
    m_iDesignZoom = clsCanvasZoom::Clamped(iPercent);
    ApplyZoom();
}

void uctlPage::ApplyZoom() {
    if (!m_cZoom.SetPercent(m_bMode ? m_iDesignZoom : clsCanvasZoom::kActual)) return;
    if (m_cGestures) m_cGestures->Cancel();
    for (QWidget* w : LiveControls())
        if (auto* base = dynamic_cast<clsLiveControlBase*>(w)) base->SetZoom(m_cZoom.Percent());
    ApplySurfaceGeometry();
    RenderBackground();
    ShowHandles(m_cHandles->IsVisible());
}

// ============================================================ background and grid

void uctlPage::RefreshCanvas() {
    m_bGridDrawn = false;
    if (m_pShell && m_bMode && m_pShell->GetShowGrid()) {
        qint32 gx = 1, gy = 1;
        m_pShell->GetGridInterval(gx, gy);
        m_lGridX = gx;
        m_lGridY = gy;
        m_bGridDrawn = true;
    }
    RenderBackground();
}

void uctlPage::RenderBackground() {
    auto* surface = static_cast<clsCanvasSurface*>(m_picCanvas);
    if (!surface) return;
    QPalette pal = surface->palette();
    surface->m_colBack = ColorFromNumber(m_lBackColor, &pal);
    // The grid picture is made when the surface is next painted, for the size it
    // has then: pages not shown, and the resizes while a page is set up, cost
    // nothing, and a page without grid keeps no picture at all.
    surface->m_pixBack = QPixmap();
    surface->m_bGrid = m_bGridDrawn;
    surface->update();
}

void uctlPage::RenderGrid() {
    auto* surface = static_cast<clsCanvasSurface*>(m_picCanvas);
    if (!surface) return;
    const QSize size = surface->size();
    if (size.isEmpty()) return;
    QPalette pal = surface->palette();
    QPixmap pix(size);
    pix.fill(surface->m_colBack);
    {
        QPainter p(&pix);
        QColor line = ColorFromNumber(COLOR_INACTIVEBORDER, &pal);
        // Desktop palettes often give the inactive border the page's own colour; a
        // grid the user cannot see is no grid, so it is then drawn a shade off.
        const QColor& back = surface->m_colBack;
        if (qAbs(line.red() - back.red()) + qAbs(line.green() - back.green()) + qAbs(line.blue() - back.blue()) < 24)
            line = back.lightness() > 128 ? back.darker(125) : back.lighter(160);
        p.setPen(QPen(line, 0, Qt::SolidLine));
        // A line at every step, the last one at or just past the far edge. A step
        // below one twip would never get there, so such an axis gets no lines.
        int last = -1;
        if (m_lGridX > 0) {
            for (qint64 x = 0; m_lSurfWidth > x;) {
                x += m_lGridX;
                const int px = m_cZoom.ToPixelsX(double(x));
                if (px == last) continue;
                last = px;
                p.drawLine(px, 0, px, size.height());
            }
        }
        last = -1;
        if (m_lGridY > 0) {
            for (qint64 y = 0; m_lSurfHeight > y;) {
                y += m_lGridY;
                const int py = m_cZoom.ToPixelsY(double(y));
                if (py == last) continue;
                last = py;
                p.drawLine(0, py, size.width(), py);
            }
        }
    }
    surface->m_pixBack = pix;
}

void uctlPage::AllRefresh() {
    update();
    for (QWidget* w : GetControls()) {
        if (w) w->update();
    }
}

void uctlPage::SetPropertyValue(const QString& strCaption, const QVariant& vValue) {
    if (strCaption != QLatin1String("BackColor")) return;
    m_lBackColor = CLng(vValue);
    RenderBackground();
}

// ============================================================ handles

void uctlPage::DragInit() {
    m_cHandles->Create();
    for (int i = 0; i < 8; ++i)
        if (QWidget* box = m_cHandles->Box(i)) box->installEventFilter(this);
    m_cSelection.SetOnly(nullptr);
}

void uctlPage::HandlesTypeByLocked(bool bFlag) { m_cHandles->SetColor(bFlag ? 0x00FFFFFF : 0x00000000); }

void uctlPage::ShowHandles(bool bShowHandles) {
    // Filled boxes on the primary (current) control, hollow ones on the others.
    QWidget* cur = m_cSelection.Primary();
    m_cHandles->SetZoom(m_cZoom);
    if (bShowHandles && cur) m_cHandles->Place(clsCanvasSelection::TwipsRectOf(cur, m_cZoom));
    QList<QRect> others;
    if (bShowHandles && cur)
        for (QWidget* w : m_cSelection.Items())
            if (w != cur) others.append(clsCanvasSelection::TwipsRectOf(w, m_cZoom));
    m_cHandles->PlaceOthers(others);
    m_cHandles->SetVisible(bShowHandles);
}

QWidget* uctlPage::HandleBox(int i) const { return m_cHandles->Box(i); }

// ============================================================ subclassing and hooks

QList<QWidget*> uctlPage::InnerWindowsOf(QWidget* ctl) const {
    // Scroll areas and composite controls take their mouse input in inner widgets
    // (a text box's viewport, say); those are intercepted along with the control.
    QList<QWidget*> out;
    for (QWidget* child : ctl->findChildren<QWidget*>()) {
        if (!child->isWindow()) out.append(child);
    }
    return out;
}

void uctlPage::ReentrySubClass() {
    for (qint32 h : m_lSubClassHwnds)
        if (h) m_cSubClasser->SubClassHwnd(h, true);
}

void uctlPage::ReleaseSubClass() {
    for (qint32 h : m_lSubClassHwnds)
        if (h) ReleaseSubClassControl(h);
}

void uctlPage::ReentrySubClassControl(qint32 hwnd, qint32 prehWnd) {
    ReleaseSubClassControl(prehWnd != 0 ? prehWnd : hwnd);
    m_cSubClasser->SubClassHwnd(hwnd, true);
}

bool uctlPage::ReleaseSubClassControl(qint32 hwnd) { return m_cSubClasser->SubClassHwnd(hwnd, false); }

void uctlPage::SetSubClassHwndList(qint32 lHwnd) { m_lSubClassHwnds.append(lHwnd); }

void uctlPage::ReentryMssageHook() {
    for (QWidget* w : GetControls()) {
        if (!qobject_cast<uctlImage*>(w)) continue;
        const qint32 h = HwndOf(w);
        m_cMsgHooker->MessageHookHwnd(h, true);
        m_setHooked.insert(h);
    }
}

void uctlPage::ReleaseMessageHook() {
    for (QWidget* w : GetControls()) {
        if (!qobject_cast<uctlImage*>(w)) continue;
        const qint32 h = HwndOf(w);
        m_cMsgHooker->MessageHookHwnd(h, false);
        m_setHooked.remove(h);
        w->update();
    }
    m_bImageButtonDown = false;
}

// ============================================================ live controls

QWidget* uctlPage::TemplateOf(qint32 kind) {
    if (kind < 0 || kind >= KIND_COUNT) return nullptr;
    // Element 0 of every array is the hidden template; it fixes the kind's style
    // and is never a model's control.
    auto& arr = m_aCtrls[kind];
    if (QWidget* tpl = arr.value(0)) return tpl;
    QWidget* tpl = CreateLiveControl(kind, m_picCanvas);
    if (!tpl) return nullptr;
    tpl->hide();
    if (auto* base = dynamic_cast<clsLiveControlBase*>(tpl))
        base->SetIdentity(kind, 0, HwndOf(tpl), ArrayNameOfKind(kind));
    else
        tpl->setObjectName(ArrayNameOfKind(kind));
    arr.insert(0, tpl);
    return tpl;
}

QWidget* uctlPage::LoadControl(qint32 enumCtrlIndex, qint32 lCtrlIndex) {
    if (enumCtrlIndex < 0 || enumCtrlIndex >= KIND_COUNT) {
        m_cSelection.SetOnly(nullptr);
        return nullptr;
    }
    TemplateOf(enumCtrlIndex);
    auto& arr = m_aCtrls[enumCtrlIndex];
    // Index 0 is the template; an index in use keeps its control.
    if (lCtrlIndex < 1 || (arr.contains(lCtrlIndex) && arr.value(lCtrlIndex))) {
        m_cSelection.SetOnly(nullptr);
        return nullptr;
    }
    QWidget* w = CreateLiveControl(enumCtrlIndex, m_picCanvas);
    if (!w) {
        m_cSelection.SetOnly(nullptr);
        return nullptr;
    }
    const qint32 hwnd = HwndOf(w);
    if (auto* base = dynamic_cast<clsLiveControlBase*>(w)) {
        base->SetIdentity(enumCtrlIndex, lCtrlIndex, hwnd, ArrayNameOfKind(enumCtrlIndex));
        base->SetZoom(m_cZoom.Percent());
    }
    arr.insert(lCtrlIndex, w);
    // A control destroyed by someone else frees its index too.
    connect(w, &QObject::destroyed, this, [this, enumCtrlIndex, lCtrlIndex] {
        qint32& from = m_aFreeFrom[static_cast<size_t>(enumCtrlIndex)];
        from = qMin(from, lCtrlIndex);
    });
    w->show();
    if (enumCtrlIndex == KIND_TEXT || enumCtrlIndex == KIND_BUTTON) {
        try {
            AsLiveControl(w)->SetProp(QStringLiteral("Tag"), QStringLiteral("False"));
        } catch (const clsError&) {
        }
    }
    ConnectLiveSignals(w, enumCtrlIndex);
    m_cSubClasser->SubClassHwnd(hwnd, true);
    SetSubClassHwndList(hwnd);
    for (QWidget* inner : InnerWindowsOf(w)) {
        const qint32 ih = HwndOf(inner);
        m_cSubClasser->SubClassHwnd(ih, true);
        SetSubClassHwndList(ih);
    }
    w->raise();
    m_cSelection.SetOnly(w);
    return w;
}

qint32 uctlPage::GetCtrlEmptyNo(qint32 enumCtrlIndex) {
    if (enumCtrlIndex < 0 || enumCtrlIndex >= KIND_COUNT) return 0;
    const auto& arr = m_aCtrls[enumCtrlIndex];
    // Controls are mostly loaded in a row, so the search goes on where the last
    // one ended, over the run of taken indexes from there.
    qint32& i = m_aFreeFrom[static_cast<size_t>(enumCtrlIndex)];
    for (auto it = arr.constFind(i); it != arr.cend() && it.key() == i && it.value(); ++it) ++i;
    return i;
}

bool uctlPage::UnloadLiveControl(QWidget* ctl) {
    if (!ctl) return false;
    for (auto& arr : m_aCtrls) {
        for (auto it = arr.begin(); it != arr.end(); ++it) {
            if (it.value() != ctl) continue;
            if (it.key() == 0) return false; // templates stay
            qint32& from = m_aFreeFrom[static_cast<size_t>(&arr - m_aCtrls.data())];
            from = qMin(from, it.key());
            arr.erase(it);
            m_cSelection.Remove(ctl);
            if (m_ctlHeldCommand == ctl) m_ctlHeldCommand = nullptr;
            m_setHooked.remove(HwndOf(ctl));
            if (auto* img = qobject_cast<uctlImage*>(ctl)) img->SetOverlayPainter({});
            ctl->disconnect(this);
            ctl->removeEventFilter(this);
            ctl->hide();
            // Out of the canvas at once (it is no child control any more), destroyed
            // once the event that asked for it has been handled.
            ctl->setParent(nullptr);
            ctl->deleteLater();
            return true;
        }
    }
    return false;
}

QWidget* uctlPage::ArrayElement(qint32 kind, qint32 index) {
    if (kind < 0 || kind >= KIND_COUNT) return nullptr;
    if (index == 0) return TemplateOf(kind);
    return m_aCtrls[kind].value(index).data();
}

QWidget* uctlPage::GetCurrentControl() const { return m_cSelection.Primary(); }

void uctlPage::ClearCurrentControl() { m_cSelection.SetOnly(nullptr); }

void uctlPage::SetCurrentControl(QWidget* ctl) { m_cSelection.SetOnly(LiveControlOf(ctl) == ctl ? ctl : nullptr); }

void uctlPage::SetSelection(const QList<QWidget*>& ctls, QWidget* primary) {
    QList<QWidget*> own;
    for (QWidget* w : ctls)
        if (w && LiveControlOf(w) == w) own.append(w);
    m_cSelection.Set(own, primary);
}

QList<QWidget*> uctlPage::LiveControls() const {
    QList<QWidget*> out;
    for (const auto& arr : m_aCtrls)
        for (auto it = arr.cbegin(); it != arr.cend(); ++it)
            if (it.key() > 0 && it.value()) out.append(it.value().data());
    return out;
}

QList<QWidget*> uctlPage::GetControls() const {
    QList<QWidget*> out;
    if (!m_picCanvas) return out;
    out.append(m_picCanvas);
    for (QObject* o : m_picCanvas->children())
        if (auto* w = qobject_cast<QWidget*>(o)) out.append(w);
    return out;
}

QWidget* uctlPage::GetControlFromHwnd(qint32 lHwnd) const {
    if (lHwnd == 0) return nullptr;
    for (QWidget* w : GetControls()) {
        if (IsSurfaceOrHandle(w)) continue;
        const ILiveControl* lc = AsLiveControl(w);
        if (!lc || lc->Index() < 1) continue; // templates are no model's control
        if (lc->Hwnd() == lHwnd) return w;
    }
    return nullptr;
}

qint32 uctlPage::GetClsTypeFromControl(QWidget* Ctrl) const {
    if (!Ctrl) return -1;
    return KindOfLive(Ctrl);
}

QWidget* uctlPage::LiveControlOf(QWidget* w) const {
    while (w && w->parentWidget() != m_picCanvas) w = w->parentWidget();
    if (!w || IsSurfaceOrHandle(w) || !AsLiveControl(w)) return nullptr;
    return w;
}

clsCtrlBase* uctlPage::ModelOf(QWidget* ctl) const {
#ifdef QV_HAS_PAGE
    auto page = Page();
    if (!page || !ctl) return nullptr;
    try {
        return AsCtrlBase(page->GetCurrentCtrlCls(ctl));
    } catch (const clsError&) {
        return nullptr;
    }
#else
    return nullptr;
#endif
}

CtrlRef uctlPage::NewControlBySelectType(qint32 eSelectType) const { return CreateModelOfKind(eSelectType); }

// ============================================================ exclusive groups

void uctlPage::ClearOptionGroup(QWidget* Ctrl) {
    QWidget* ctl = GetControlFromHwnd(HwndOf(Ctrl));
    if (!ctl) return;
    clsCtrlBase* model = ModelOf(ctl);
    if (!model) return;
    ILiveControl* lc = AsLiveControl(ctl);
    const qint32 kind = KindOfLive(ctl);
    const bool toggle = kind == KIND_TOGGLE;
    const bool option = kind == KIND_OPTION;
    try {
        if (toggle && RoundHalfEven(CDbl(lc->GetProp(QStringLiteral("Value")))) != 1) {
            lc->SetProp(QStringLiteral("Value"), 0);
            return;
        }
    } catch (const clsError&) {
        return;
    }
    if (!toggle && !option) return;

    const QString group = GroupOf(model);
    int reset = 0;
    for (QWidget* w : GetControls()) {
        if (IsSurfaceOrHandle(w) || KindOfLive(w) != kind) continue;
        ILiveControl* other = AsLiveControl(w);
        if (!other || other->Index() < 1) continue;
        clsCtrlBase* otherModel = ModelOf(w);
        if (!otherModel) continue;
        const QString otherGroup = GroupOf(otherModel);
        if (toggle && otherGroup.isEmpty() && group.isEmpty()) continue;
        if (otherGroup.compare(group, Qt::CaseInsensitive) != 0) continue;
        try {
            other->SetProp(QStringLiteral("Value"), option ? QVariant(QStringLiteral("0")) : QVariant(0));
        } catch (const clsError&) {
            continue;
        }
        otherModel->ICtrl_LetModifyData(true);
        ++reset;
    }
    try {
        if (option) lc->SetProp(QStringLiteral("Value"), QStringLiteral("1"));
        else if (reset > 0) lc->SetProp(QStringLiteral("Value"), 1);
    } catch (const clsError&) {
    }
}

// ============================================================ image area

uctlImage* uctlPage::ImageOfModel(clsObject* oImg) const {
    auto* model = dynamic_cast<clsCtrlBase*>(oImg);
    if (!model || !model->m_objCtrl) throw clsError::NoObject();
    auto* img = qobject_cast<uctlImage*>(model->m_objCtrl.data());
    if (!img) throw clsError::NoSuchMember(QStringLiteral("m_tPaintRect"));
    return img;
}

void uctlPage::ShapeInImageStartPos(clsObject* oImg, qint32 x, qint32 y) {
    uctlImage* img = ImageOfModel(oImg);
    m_cAreaRect.SetTop(y);
    m_cAreaRect.SetLeft(x);
    img->m_tPaintRect.SetTop(y);
    img->m_tPaintRect.SetLeft(x);
}

void uctlPage::ShapeInImageEndPos(clsObject* oImg, qint32 x, qint32 y) {
    uctlImage* img = ImageOfModel(oImg);
    m_cAreaRect.SetRight(x);
    m_cAreaRect.SetBottom(y);
    img->m_tPaintRect.SetRight(x);
    img->m_tPaintRect.SetBottom(y);
    DrawImageRect(HwndOf(img), nullptr);
}

void uctlPage::DrawImageRect(qint32 hwnd, const clsRect* cRect) {
    QWidget* w = WidgetFromHwnd(hwnd);
    if (!w) return;
    // Painting happens inside a paint event only: the box waits for the repaint
    // asked for here, which draws it over the window's own painting.
    m_hashOneShot.insert(hwnd, cRect ? *cRect : m_cAreaRect);
    // Drawn images paint the box through their overlay; other windows through the
    // canvas's event filter, put on them for this one repaint.
    const bool filtered = !qobject_cast<uctlImage*>(w) && LiveControlOf(w) != w;
    if (filtered) w->installEventFilter(this);
    w->repaint();
    m_hashOneShot.remove(hwnd);
    if (filtered) w->removeEventFilter(this);
    // A window that could not paint now (hidden, say) shows the box at its next
    // paint while it is hooked, so nothing more is kept.
}

void uctlPage::PaintImageOverlay(uctlImage& img, QPainter& painter) {
    const qint32 h = HwndOf(&img);
    if (auto it = m_hashOneShot.constFind(h); it != m_hashOneShot.cend()) {
        uctlImage::DrawAreaRect(painter, *it);
        return;
    }
    if (!m_setHooked.contains(h)) return;
    uctlImage::DrawAreaRect(painter, m_bImageButtonDown ? m_cAreaRect : img.m_tPaintRect);
}

bool uctlPage::PaintOneShotRect(QWidget* w, QEvent* event) {
    auto it = m_hashOneShot.constFind(HwndOf(w));
    if (it == m_hashOneShot.cend()) return false;
    const clsRect r = *it;
    static_cast<QObject*>(w)->event(event); // the window paints itself first
    QPainter p(w);
    uctlImage::DrawAreaRect(p, r);
    return true;
}

void uctlPage::ImageMouse(QWidget* w, int phase, qint16 button, qint16 shift, float x, float y) {
    auto* img = qobject_cast<uctlImage*>(w);
    if (!img) return;
    const QVariant vb(button), vs(shift), vx(x), vy(y);
    // Image client pixels, kept inside the image as if the cursor were confined.
    const int px = qBound(0, RoundToLong(double(x) / TwipsPerPixelX()), qMax(0, img->width() - 1));
    const int py = qBound(0, RoundToLong(double(y) / TwipsPerPixelY()), qMax(0, img->height() - 1));
    switch (phase) {
    case 0:
        if (button == 1) {
            m_cAreaRect = clsRect(px, py, px, py);
            img->m_tPaintRect.SetTop(py);
            img->m_tPaintRect.SetLeft(px);
        } else if (button == 2) {
            img->Refresh();
        }
        emit ImageMouseDown(img, vb, vs, vx, vy);
        break;
    case 1:
        if (button == 1) {
            m_cAreaRect.SetRight(px);
            m_cAreaRect.SetBottom(py);
            DrawImageRect(HwndOf(img), nullptr);
        }
        emit ImageMouseMove(img, vb, vs, vx, vy);
        break;
    default:
        if (button == 1) {
            img->m_tPaintRect.SetRight(px);
            img->m_tPaintRect.SetBottom(py);
            img->update();
        }
        emit ImageMouseUp(img, vb, vs, vx, vy);
        break;
    }
}

// ============================================================ events of the live controls

void uctlPage::ConnectLiveSignals(QWidget* w, qint32 kind) {
    w->installEventFilter(this);
    switch (kind) {
    case KIND_TEXT:
        if (auto* t = qobject_cast<QTextEdit*>(w)) {
            // Only the user's typing counts: a text set by the run cycle must not
            // be written straight back to its variable.
            connect(t, &QTextEdit::textChanged, this, [this, t] {
                if (!m_bMode && t->hasFocus()) emit TextChange(t);
            });
        }
        break;
    case KIND_BUTTON:
        if (auto* b = qobject_cast<ctlCommandButton*>(w)) {
            connect(b, &ctlCommandButton::MouseDown, this, [this, b](qint16 button, qint16 shift, float x, float y) {
                if (m_bMode) return;
                if (button & 1) m_ctlHeldCommand = b;
                emit CommandMouseDown(b, button, shift, x, y);
            });
            connect(b, &ctlCommandButton::MouseUp, this, [this, b](qint16 button, qint16 shift, float x, float y) {
                if (m_bMode) return;
                if ((button & 1) && m_ctlHeldCommand == b) m_ctlHeldCommand = nullptr;
                emit CommandMouseUp(b, button, shift, x, y);
            });
            connect(b, &QAbstractButton::clicked, this, [this, b] {
                if (!m_bMode) emit CommandClick(b);
            });
        }
        break;
    case KIND_CHECK:
    case KIND_TOGGLE:
        // The user's clicks only; values set by code (the run cycle, the group
        // reset) are no user action.
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            connect(b, &QAbstractButton::clicked, this, [this, b] {
                if (m_bMode) return;
                if (KindOfLive(b) == KIND_TOGGLE) emit ToggleClick(b);
                else emit CheckClick(b);
            });
        }
        break;
    case KIND_HSCROLL:
    case KIND_VSCROLL:
    case KIND_SLIDER:
        if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
            // A user action (key, click, drag, wheel) announces itself before the
            // value moves; a value set by code does not.
            connect(sl, &QAbstractSlider::actionTriggered, this, [this, sl](int) {
                if (sl->sliderPosition() != sl->value()) m_setUserSlide.insert(sl);
            });
            connect(sl, &QAbstractSlider::valueChanged, this, [this, sl, kind](int) {
                if (!m_setUserSlide.remove(sl) || m_bMode) return;
                if (kind == KIND_HSCROLL) emit HScrollChange(sl);
                else if (kind == KIND_VSCROLL) emit VScrollChange(sl);
                else emit SliderChange(sl);
            });
            connect(sl, &QObject::destroyed, this, [this](QObject* o) { m_setUserSlide.remove(o); });
        }
        break;
    case KIND_COMBO:
        if (auto* c = qobject_cast<ctlComboBox*>(w)) {
            connect(c, &ctlComboBox::Click, this, [this, c] {
                if (!m_bMode) emit ComboClick(c);
            });
        }
        break;
    case KIND_LIST:
        if (auto* l = qobject_cast<ctlListBox*>(w)) {
            connect(l, &ctlListBox::MouseDown, this, [this, l](int button, int shift, float x, float y) {
                if (!m_bMode) emit ListMouseDown(l, qint16(button), qint16(shift), x, y);
            });
        }
        break;
    case KIND_IMAGE:
        if (auto* img = qobject_cast<uctlImage*>(w)) {
            img->SetOverlayPainter([this](uctlImage& i, QPainter& p) { PaintImageOverlay(i, p); });
            connect(img, &uctlImage::MouseDown, this,
                    [this, img](qint16 b, qint16 s, float x, float y) { ImageMouse(img, 0, b, s, x, y); });
            connect(img, &uctlImage::MouseMove, this,
                    [this, img](qint16 b, qint16 s, float x, float y) { ImageMouse(img, 1, b, s, x, y); });
            connect(img, &uctlImage::MouseUp, this,
                    [this, img](qint16 b, qint16 s, float x, float y) { ImageMouse(img, 2, b, s, x, y); });
        }
        break;
    case KIND_OPTION:
        if (auto* o = qobject_cast<uctlOption*>(w)) {
            connect(o, &uctlOption::Clicked, this, [this, o] {
                if (!m_bMode) ClearOptionGroup(o);
            });
        }
        break;
    default: break;
    }
}

void uctlPage::EmitCanvasKey(QKeyEvent* ke) {
    emit KeyDown(KeyCodeOfQtKey(ke->key(), ke->modifiers()), ShiftStateCode(ke->modifiers()));
    if (!ke->text().isEmpty()) emit KeyPress(qint16(ke->text().at(0).unicode()));
}

bool uctlPage::ControlKeyEvent(QWidget* ctl, QKeyEvent* ke) {
    const qint16 code = KeyCodeOfQtKey(ke->key(), ke->modifiers());
    const qint16 shift = ShiftStateCode(ke->modifiers());
    const qint32 kind = KindOfLive(ctl);
    if (ke->type() == QEvent::KeyRelease) {
        if (kind == KIND_BUTTON) emit CommandKeyUp(ctl, code, shift);
        return false;
    }
    // The canvas hears a key before the control it was typed into.
    emit KeyDown(code, shift);
    switch (kind) {
    case KIND_LABEL: emit LabelKeyDown(ctl, code, shift); break;
    case KIND_TEXT: emit TextKeyDown(ctl, code, shift); break;
    case KIND_BUTTON: emit CommandKeyDown(ctl, code, shift); break;
    case KIND_CHECK: emit CheckKeyDown(ctl, code, shift); break;
    case KIND_HSCROLL: emit HScrollKeyDown(ctl, code, shift); break;
    case KIND_VSCROLL: emit VScrollKeyDown(ctl, code, shift); break;
    case KIND_SHAPE: emit ShapeKeyDown(ctl, code, shift); break;
    case KIND_LINE: emit LineKeyDown(ctl, code, shift); break;
    case KIND_IMAGE: emit ImageKeyDown(ctl, code, shift); break;
    case KIND_SLIDER: emit SliderKeyDown(ctl, code, shift); break;
    case KIND_COMBO: emit ComboKeyDown(ctl, code, shift); break;
    case KIND_TOGGLE: emit ToggleKeyDown(ctl, code, shift); break;
    default: break;
    }
    if (!ke->text().isEmpty()) emit KeyPress(qint16(ke->text().at(0).unicode()));
    return false;
}

void uctlPage::keyPressEvent(QKeyEvent* event) {
    m_cInput->KeyPress(event);
    EmitCanvasKey(event);
    event->accept();
}

void uctlPage::wheelEvent(QWheelEvent* event) {
    // Ctrl with the wheel asks for another scale; the surface and the controls
    // send theirs here through clsDesignInput.
    if (ZoomByWheel(*event)) {
        event->accept();
        return;
    }
    QWidget::wheelEvent(event);
}

bool uctlPage::ZoomByWheel(const QWheelEvent& event) {
    if (!m_bMode || !(event.modifiers() & Qt::ControlModifier) || event.angleDelta().y() == 0) return false;
    emit ZoomWheel(event.angleDelta().y() > 0 ? 1 : -1, event.globalPosition().toPoint());
    return true;
}

void uctlPage::hideEvent(QHideEvent* event) {
    if (m_cGestures) m_cGestures->Cancel();
    QWidget::hideEvent(event);
}

void uctlPage::SelectByDesignPress(QWidget* ctl) { m_cInput->SelectByPress(ctl); }

bool uctlPage::focusNextPrevChild(bool next) {
    // Children of a running canvas pass their Tab up here: it moves the focus.
    if (m_bMode && hasFocus() && m_cInput->StepSelection(next)) return true;
    return QWidget::focusNextPrevChild(next);
}

// ============================================================ run-mode image hook

void uctlPage::OnHookMessage(qint32 hwnd, qint32& uMsg, qint32& wParam, qint32& lParam, qint32& lResult, bool& Cancel,
                             QEvent* event) {
    if (m_bEnding) return;
    if (uMsg == QVMSG_LBUTTONDOWN) m_bImageButtonDown = true;
    else if (uMsg == QVMSG_LBUTTONUP) m_bImageButtonDown = false;
    // Paint goes on to the image, whose overlay draws the area box afterwards.
}

// ============================================================ held command button

bool uctlPage::MouseState() const { return m_ctlHeldCommand != nullptr; }

qint32 uctlPage::CommandHandle() const { return m_ctlHeldCommand ? HwndOf(m_ctlHeldCommand.data()) : 0; }

qint32 uctlPage::ListItemAt(QWidget* ctl, const QPoint& local) {
    // A list box answers for the point on the screen, where its scrolled rows are.
    if (auto* list = qobject_cast<ctlListBox*>(ctl)) return list->ItemFromScreenPoint(ctl->mapToGlobal(local));
    ILiveControl* lc = AsLiveControl(ctl);
    if (!lc) throw clsError::NoSuchMember(QStringLiteral("ItemFromPoint"));
    return CLng(lc->GetProp(QStringLiteral("ItemFromPoint(%1,%2)").arg(local.x()).arg(local.y())));
}

void uctlPage::ReleaseHeldCommand() {
    QPointer<QWidget> held = m_ctlHeldCommand;
    if (!held) return;
    // Released outside the button, as the main window does: letting go of a held
    // button must not count as a click (a click may switch the page).
    SendWindowMessage(HwndOf(held.data()), QVMSG_LBUTTONUP, 0, PackPoint(-1, -1));
    m_ctlHeldCommand = nullptr;
}

// ============================================================ event filter

bool uctlPage::eventFilter(QObject* watched, QEvent* event) {
    if (m_bEnding) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (event->type() == QEvent::Paint) {
        // Every label of a live page passes here at every tick: a box to draw over
        // a window is rare, and nothing else here wants a paint.
        return !m_hashOneShot.isEmpty() && !qobject_cast<uctlImage*>(w) && PaintOneShotRect(w, event);
    }
    if (m_cInput->Filter(w, event)) return true;
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && !m_bMode &&
        LiveControlOf(w) == w)
        return ControlKeyEvent(w, static_cast<QKeyEvent*>(event));
    return false;
}

} // namespace qv
