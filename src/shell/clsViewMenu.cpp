#include "shell/clsViewMenu.h"
#include "canvas/clsCanvasZoom.h"
#include "canvas/uctlPage.h"
#include "design/IDesignHost.h"
#include "platform/modLocale.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "shell/clsPageArea.h"
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QStatusBar>

namespace qv {

namespace {
// Ctrl with a key of the number pad.
QKeySequence Keypad(Qt::Key key) { return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key)); }
} // namespace

clsViewMenu::clsViewMenu(QMainWindow& w, IDesignHost& host, clsPageArea& area, QAction* before)
    : QObject(&w), m_w(host), m_area(area), m_window(w) {
    m_mnuView = new QMenu(LStr(8191), w.menuBar());
    m_mnuView->setObjectName(QStringLiteral("mnuView"));
    if (before) w.menuBar()->insertMenu(before, m_mnuView);
    else w.menuBar()->addMenu(m_mnuView);
    auto add = [&](const QString& name, qint32 text, const QList<QKeySequence>& keys, void (clsViewMenu::*fn)()) {
        auto* a = new QAction(LStr(text), this);
        a->setObjectName(name);
        a->setShortcuts(keys);
        // The keys work while the menu bar is hidden (the designer's usual state).
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, fn);
        m_mnuView->addAction(a);
        w.addAction(a);
        return a;
    };
    m_actIn = add(QStringLiteral("actZoomIn"), 8192,
                  {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
                   Keypad(Qt::Key_Plus)},
                  &clsViewMenu::ZoomIn);
    m_actOut = add(QStringLiteral("actZoomOut"), 8193,
                   {QKeySequence(Qt::CTRL | Qt::Key_Minus), Keypad(Qt::Key_Minus)},
                   &clsViewMenu::ZoomOut);
    m_actActual = add(QStringLiteral("actZoomActual"), 8194,
                      {QKeySequence(Qt::CTRL | Qt::Key_0), Keypad(Qt::Key_0)},
                      &clsViewMenu::ActualSize);
    m_lblZoom = new QLabel(&w);
    m_lblZoom->setObjectName(QStringLiteral("lblZoom"));
    QStatusBar* bar = w.statusBar();
    bar->setObjectName(QStringLiteral("sbStatus"));
    bar->setSizeGripEnabled(false);
    bar->addPermanentWidget(m_lblZoom);
    // The status bar adds nothing to the window's smallest size: a window may be
    // made as small as the settings allow (a minimum of the window's own stands
    // before the one its layout would set).
    if (w.minimumSize().isNull()) w.setMinimumSize(1, 1);
    connect(m_mnuView, &QMenu::aboutToShow, this, &clsViewMenu::Refresh);
    Refresh();
}

clsViewMenu::~clsViewMenu() = default;

QAction* clsViewMenu::Action(const QString& strKey) const {
    if (strKey == QLatin1String("zoomin")) return m_actIn;
    if (strKey == QLatin1String("zoomout")) return m_actOut;
    if (strKey == QLatin1String("actualsize")) return m_actActual;
    return nullptr;
}

void clsViewMenu::ZoomIn() { SetPercent(clsCanvasZoom::StepIn(m_iPercent)); }
void clsViewMenu::ZoomOut() { SetPercent(clsCanvasZoom::StepOut(m_iPercent)); }
void clsViewMenu::ActualSize() { SetPercent(clsCanvasZoom::kActual); }

void clsViewMenu::Attach(uctlPage& canvas) {
    canvas.SetDesignZoom(m_iPercent);
    connect(&canvas, &uctlPage::ZoomWheel, this, [this](int iSteps, const QPoint& pt) {
        if (!m_w.DesignMode()) return;
        SetPercent(iSteps > 0 ? clsCanvasZoom::StepIn(m_iPercent) : clsCanvasZoom::StepOut(m_iPercent), &pt);
    });
}

void clsViewMenu::SetPercent(int iPercent, const QPoint* ptGlobal) {
    const int p = clsCanvasZoom::Clamped(iPercent);
    if (!m_w.DesignMode() || p == m_iPercent) return;
    uctlPage* shown = m_w.ShownCanvas();
    // The point of the page under the pointer (twips of the page) and where the
    // pointer is on the canvas.
    bool anchor = false;
    QPointF ptPage;
    QPoint ptCanvas;
    // The keys and the menu keep the point of the page at the view's top-left
    // corner: unscrolled, the page's own corner; scrolled, what the user was
    // looking at stays in view.
    const QPoint ptCorner = shown ? shown->mapToGlobal(QPoint(0, 0)) : QPoint();
    if (!ptGlobal && shown) ptGlobal = &ptCorner;
    if (shown && ptGlobal) {
        const QPoint sp = shown->Surface()->mapFromGlobal(*ptGlobal);
        ptPage = QPointF(sp.x() * shown->Zoom().TwipsPerPixelX(), sp.y() * shown->Zoom().TwipsPerPixelY());
        ptCanvas = shown->mapFromGlobal(*ptGlobal);
        anchor = shown->rect().contains(ptCanvas);
    }
    m_iPercent = p;
    // Every canvas of the window, shown or not, so that a page switched to shows
    // the same scale.
    for (qint32 i = 1; i <= m_w.TabCount(); ++i)
        if (const auto page = m_w.PageOfTab(i))
            if (uctlPage* c = m_w.PageCanvas(page->m_uctlPageIndex)) c->SetDesignZoom(p);
    if (shown) shown->SetDesignZoom(p);
    Refresh();
    // Surface size and scroll ranges for the scale, then the layout.
    m_w.ApplyPanelOptionsToWindow();
    if (!anchor || !shown) return;
    const double at[2] = {ptPage.x() / shown->Zoom().TwipsPerPixelX() - ptCanvas.x(),
                          ptPage.y() / shown->Zoom().TwipsPerPixelY() - ptCanvas.y()};
    const double perPixel[2] = {TwipsPerPixelX(), TwipsPerPixelY()};
    const Qt::Orientation o[2] = {Qt::Horizontal, Qt::Vertical};
    for (int i = 0; i < 2; ++i) {
        QScrollBar* bar = m_area.ScrollBar(o[i]);
        if (bar->isHidden()) continue;
        const double v = RoundHalfEven(at[i] * perPixel[i]);
        bar->setValue(int(qBound(double(bar->minimum()), v, double(bar->maximum()))));
    }
}

void clsViewMenu::Refresh() {
    const bool design = m_w.DesignMode();
    m_actIn->setEnabled(design && m_iPercent < clsCanvasZoom::kMaximum);
    m_actOut->setEnabled(design && m_iPercent > clsCanvasZoom::kMinimum);
    m_actActual->setEnabled(design);
    m_lblZoom->setText(LFormat(8195, QStringLiteral("%1%").arg(m_iPercent)));
    m_window.statusBar()->setVisible(design);
}

} // namespace qv
