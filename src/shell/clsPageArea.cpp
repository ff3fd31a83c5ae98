/*
 * Creates and positions the page area's widgets inside the client widget: the tab strip, its
 * client frame, two canvas scroll bars, the draggable separator and the property-grid pane. Layout
 * works in twips: it converts the client size to twips and converts each rectangle back to pixels.
 * It also stores the tab-strip geometry and separator position that MoveSeparator and the next
 * Layout read. Scroll-bar values reach the shown canvas through ScrollChanged. The separator's
 * mouse events arrive through the event filter and end in MoveSeparator followed by the window's
 * own relayout.
 */
#include "shell/clsPageArea.h"
#include "canvas/uctlPage.h"
#include "model/clsPages.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "properties/uctlPropertyGrid.h"
#include "shell/clsPageTabStrip.h"
#include <QFrame>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

namespace {

// Layout measures, twips.
constexpr qint32 kSplitterWidth = 75;
constexpr qint32 kSplitterMinimum = 1000;
constexpr qint32 kScrollBarThickness = 285; // what the canvas reckons a page-area bar takes

qint32 TwipsX(int px) { return PixelsToTwipsX(px); }
qint32 TwipsY(int px) { return PixelsToTwipsY(px); }

} // namespace

clsPageArea::clsPageArea(IPageAreaWindow& window, QWidget& client) : QObject(&client), m_w(window), m_client(client) {
    m_fraTabClient = new QFrame(&m_client);
    m_fraTabClient->setObjectName(QStringLiteral("fraTabClient"));
    m_tabPage = new clsPageTabStrip(&m_client);
    m_tabPage->setObjectName(QStringLiteral("tabPage"));
    m_tabPage->setExpanding(false);
    m_tabPage->setDrawBase(false);
    m_tabPage->setIconSize(QSize(14, 14));
    m_tabPage->setUsesScrollButtons(true);
    m_scrlCanvasV = new QScrollBar(Qt::Vertical, &m_client);
    m_scrlCanvasV->setObjectName(QStringLiteral("scrlCanvasV"));
    m_scrlCanvasH = new QScrollBar(Qt::Horizontal, &m_client);
    m_scrlCanvasH->setObjectName(QStringLiteral("scrlCanvasH"));
    // Both bars start hidden with an empty range; Layout shows them when the canvas needs them.
    // Each value change is forwarded together with its orientation.
    for (QScrollBar* bar : {m_scrlCanvasV, m_scrlCanvasH}) {
        bar->setRange(0, 0);
        bar->hide();
        const Qt::Orientation o = bar->orientation();
        connect(bar, &QScrollBar::valueChanged, this, [this, o](int v) { ScrollChanged(o, v); });
    }

    m_imgSeparate = new QWidget(&m_client);
    m_imgSeparate->setObjectName(QStringLiteral("imgSeparate"));
    m_imgSeparate->setAttribute(Qt::WA_StyledBackground);
    m_imgSeparate->setCursor(Qt::SplitHCursor);
    m_imgSeparate->installEventFilter(this);

    m_fraPropertyGrid = new QFrame(&m_client);
    m_fraPropertyGrid->setObjectName(QStringLiteral("uctlPropertyGrid1"));
    auto* gridLayout = new QVBoxLayout(m_fraPropertyGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    m_grdProperties = new uctlPropertyGrid(m_fraPropertyGrid);
    m_grdProperties->setObjectName(QStringLiteral("uctlPropertyGrid"));
    m_grdProperties->SetHelpFrameSize(1000);
    m_grdProperties->SetNameColumSize(1400);
    m_grdProperties->SetAutoRedraw(true);
    gridLayout->addWidget(m_grdProperties);
}

void clsPageArea::ApplyCanvasSize(const clsPages& pages, uctlPage* canvas) {
    qint32 w = 0, h = 0;
    pages.GetCanvasSize(w, h);
    qint32 cw = PixelsToTwipsX(w);
    qint32 ch = PixelsToTwipsY(h);
    if (canvas) canvas->SetCanvasSize(cw, ch);
    // Positions are whole twips in a 32-bit range, so a canvas of any size the
    // options allow can be scrolled to its far edge. They are screen twips: a
    // page shown scaled scrolls over its scaled size.
    if (canvas && !canvas->Zoom().IsActual()) {
        // Scaled sizes are clamped to the 32-bit maximum before the cast; e.g. 10,000 twips at
        // factor 1.5 gives a range of 15,000.
        cw = qint32(qMin(2147483647.0, RoundHalfEven(cw * canvas->Zoom().Factor())));
        ch = qint32(qMin(2147483647.0, RoundHalfEven(ch * canvas->Zoom().Factor())));
    }
    // Blocking signals keeps a range change that clamps the value from being sent to the canvas as
    // a scroll.
    const QSignalBlocker bv(m_scrlCanvasV);
    const QSignalBlocker bh(m_scrlCanvasH);
    m_scrlCanvasV->setRange(0, qMax(0, ch));
    // The page step is one twentieth of the extent and at least 1. For example, a 4,000-twip
    // height pages by 200, and a zero height keeps the range 0..0 with a step of 1.
    m_scrlCanvasV->setPageStep(qMax(1, CLng(ch / 20.0)));
    m_scrlCanvasV->setSingleStep(1);
    m_scrlCanvasH->setRange(0, qMax(0, cw));
    m_scrlCanvasH->setPageStep(qMax(1, CLng(cw / 20.0)));
    m_scrlCanvasH->setSingleStep(1);
}

void clsPageArea::Layout(bool bDesign, QToolBar& edit, QToolBar& toolbox, uctlPage* canvas, const clsPages* pages,
                         const std::function<void()>& fnSizesTaken) {
    const qint32 W = TwipsX(m_client.width());
    const qint32 H = TwipsY(m_client.height());
    auto place = [](QWidget* w, qint32 left, qint32 top, qint32 width, qint32 height) {
        w->setGeometry(TwipsToPixelsX(left), TwipsToPixelsY(top), qMax(0, TwipsToPixelsX(width)),
                       qMax(0, TwipsToPixelsY(height)));
    };
    // Toolbars as wide as the window, the edit toolbar on top.
    const bool editShown = !edit.isHidden();
    const int editPx = editShown ? edit.sizeHint().height() : 0;
    const int toolPx = bDesign ? toolbox.sizeHint().height() : 0;
    edit.setGeometry(0, 0, m_client.width(), editPx);
    toolbox.setGeometry(0, editPx, m_client.width(), toolPx);
    const qint32 editT = TwipsY(editPx);

    // 1.
    const bool vVis = !m_scrlCanvasV->isHidden();
    const bool hVis = !m_scrlCanvasH->isHidden();
    // The room reserved for each bar comes from its visibility after the last layout; it is worked
    // out again once the canvas has decided.
    qint32 vW = vVis ? kScrollBarThickness : 0;
    qint32 hH = hVis ? kScrollBarThickness : 0;
    // 2.
    const qint32 splitW = kSplitterWidth;
    if (!bDesign) {
        const qint32 t = editT;
        m_lTabTop = t + 20;
        m_lTabLeft = 20;
        m_lTabWidth = W - 60;
        m_lTabHeight = H - (t + 30);
        // In run mode the tab strip fills the width with 20-twip margins, and the grid pane keeps
        // a place based on the last separator position.
        place(m_fraPropertyGrid, m_lSplitLeft + splitW, t + 20, m_lGridWidth, H - (t + 30));
    } else {
        const qint32 T = TwipsY(toolPx) + editT;
        m_lTabLeft = 30;
        m_lTabTop = T + 20;
        // The tab width is what the grid, separator and margins leave. For example, W 12,000 with
        // a 2,895 grid gives 12,000 − 3,000 − 30 = 8,970, which puts the separator at 9,000.
        m_lTabWidth = W - (m_lGridWidth + splitW + 30) - 30;
        m_lTabHeight = H - (T + 30);
        m_lSplitLeft = m_lTabWidth + 30;
        place(m_fraPropertyGrid, m_lSplitLeft + splitW, T + 20, m_lGridWidth, H - (T + 30));
    }
    const qint32 barT = TwipsY(m_tabPage->sizeHint().height());
    place(m_tabPage, m_lTabLeft, m_lTabTop, m_lTabWidth, barT);
    const qint32 clientTop = m_lTabTop + barT;
    const qint32 clientHeight = m_lTabHeight - barT;
    place(m_fraTabClient, m_lTabLeft, clientTop, m_lTabWidth, clientHeight);
    const qint32 canvasLeft = m_lTabLeft + 30;
    const qint32 canvasTop = clientTop + 30;
    auto placeCanvas = [&] {
        if (!canvas) return;
        canvas->move(TwipsToPixelsX(canvasLeft), TwipsToPixelsY(canvasTop));
        // The canvas is inset 30 twips in the frame. It leaves the bars' thickness plus 60 twips
        // across and 30 twips down.
        canvas->SetTwipsSize(qMax(0, m_lTabWidth - vW - 60), qMax(0, clientHeight - hH - 30));
    };
    placeCanvas();

    // 3.
    if (fnSizesTaken) fnSizesTaken();

    if (canvas && pages) {
        qint32 cw = 0, ch = 0;
        pages->GetCanvasSize(cw, ch);
        // 4.
        bool vNeed = vVis, hNeed = hVis;
        // vNeed and hNeed start from the bars' current visibility; their values after this call
        // decide whether the bars are shown.
        canvas->GetStatePicCanvas(cw, ch, vNeed, hNeed);
        // 5.
        {
            const QSignalBlocker bv(m_scrlCanvasV);
            const QSignalBlocker bh(m_scrlCanvasH);
            // A bar that is no longer needed goes back to 0 silently, so the canvas does not
            // scroll through ScrollChanged before it is centred.
            if (!vNeed) m_scrlCanvasV->setValue(0);
            if (!hNeed) m_scrlCanvasH->setValue(0);
        }
        // 6.
        qint32 vPos = 0, hPos = 0;
        // Centring applies when both bars are needed or in design mode; vPos and hPos receive the
        // positions to show.
        canvas->SetCenterPicCanvas(cw, ch, vPos, hPos, (vNeed && hNeed) || bDesign);
        // 7.
        m_scrlCanvasV->setVisible(m_scrlCanvasV->value() != 0 || vNeed);
        m_scrlCanvasH->setVisible(m_scrlCanvasH->value() != 0 || hNeed);
        // 8.
        m_scrlCanvasV->setValue(vPos);
        m_scrlCanvasH->setValue(hPos);
        // 9.
        vW = m_scrlCanvasV->isHidden() ? 0 : kScrollBarThickness;
        hH = m_scrlCanvasH->isHidden() ? 0 : kScrollBarThickness;
        placeCanvas();
        // 10.
        const qint32 cWidth = qMax(0, m_lTabWidth - vW - 60);
        const qint32 cHeight = qMax(0, clientHeight - hH - 30);
        // The bars run along the canvas's right and bottom edges, as long as the canvas side they
        // border, and are raised above it.
        place(m_scrlCanvasV, canvasLeft + cWidth, canvasTop, kScrollBarThickness, cHeight);
        place(m_scrlCanvasH, canvasLeft, canvasTop + cHeight, cWidth, kScrollBarThickness);
        m_scrlCanvasV->raise();
        m_scrlCanvasH->raise();
    } else {
        m_scrlCanvasV->hide();
        m_scrlCanvasH->hide();
    }
    // 11.
    place(m_imgSeparate, m_lSplitLeft, 0, splitW, H);
    m_imgSeparate->raise();
    // 12.
    if (canvas) canvas->RefreshCanvas();
}

void clsPageArea::MoveSeparator(qint32 lLeft) {
    const qint32 W = TwipsX(m_client.width());
    if (m_w.DesignMode()) {
        lLeft = qMax(lLeft, kSplitterMinimum);
        // The field updates take effect only at the next Layout. For example, W 12,000 with a
        // request of 500 becomes 1,000, giving a tab width of 970 and a grid width of 10,895.
        lLeft = qMin(lLeft, W - kSplitterMinimum);
        m_lSplitLeft = lLeft;
        m_lTabWidth = lLeft - 30;
        m_lGridWidth = qMax(0, W - (m_lTabWidth + kSplitterWidth + 30) - 30);
    } else {
        m_lTabLeft = 20;
        m_lTabWidth = W - 60;
    }
}

void clsPageArea::SplitterMouse(QEvent* event) {
    auto* me = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (me->button() == Qt::LeftButton) {
            m_bSeparatorDrag = true;
            // The grab offset is where the press landed within the separator, so each move is
            // measured from that point.
            m_lSeparatorGrab = TwipsX(int(me->position().x()));
        }
        break;
    case QEvent::MouseButtonRelease:
        if (me->button() == Qt::LeftButton) m_bSeparatorDrag = false;
        break;
    case QEvent::MouseMove: {
        if (!m_bSeparatorDrag) break;
        // The separator is re-placed after each move, so x is the shift since the last move. For
        // example, grabbed at 40 and moved to 100 twips, it moves right by 60.
        const qint32 x = TwipsX(int(me->position().x())) - m_lSeparatorGrab;
        const qint32 left = qMax<qint32>(m_lSplitLeft + x, kSplitterMinimum);
        const qint32 outer = m_w.OuterWidthTwips();
        // A move that would push the separator past the window's outer width is ignored;
        // MoveSeparator applies the 1,000-twip limits.
        if (left > 0 && left + kSplitterWidth < outer) {
            MoveSeparator(left);
            m_w.LayoutWindow();
        }
        break;
    }
    default: break;
    }
}

void clsPageArea::ScrollChanged(Qt::Orientation o, int value) {
    uctlPage* canvas = m_w.ShownCanvas();
    if (!canvas) return;
    if (o == Qt::Vertical) canvas->ChangeVScrollBar(value);
    else canvas->ChangeHScrollBar(value);
}

QScrollBar* clsPageArea::ScrollBar(Qt::Orientation o) const { return o == Qt::Vertical ? m_scrlCanvasV : m_scrlCanvasH; }

bool clsPageArea::ScrollBarShown(Qt::Orientation o) const { return ScrollBar(o)->isVisible(); }

qint32 clsPageArea::ScrollBarThickness() { return kScrollBarThickness; }

void clsPageArea::ShowDesignTools(bool bDesign) {
    m_fraPropertyGrid->setVisible(bDesign);
    m_imgSeparate->setVisible(bDesign);
}

bool clsPageArea::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (watched == m_imgSeparate) {
            SplitterMouse(event);
            // Consuming the separator's mouse events keeps other handlers from seeing them; other
            // widgets' events pass through.
            return true;
        }
        return false;
    default: return false;
    }
}

} // namespace qv
