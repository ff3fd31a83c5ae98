#include "canvas/clsDesignInput.h"
#include "canvas/ILiveControl.h"
#include "canvas/uctlPage.h"
#include "platform/clsError.h"
#include "platform/modLocale.h"
#include "platform/modWindows.h"
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

namespace qv {

clsDesignInput::clsDesignInput(uctlPage& canvas) : m_canvas(canvas) {
    // Drops on the live controls come up to the surface unless a control takes
    // drops itself (a text box); those are passed here by the subclasser.
    m_canvas.m_picCanvas->setAcceptDrops(true);
}

bool clsDesignInput::DragEvent(QWidget* w, QEvent* event) {
    auto* de = static_cast<QDropEvent*>(event);
    bool ok = false;
    const QByteArray data = de->mimeData() ? de->mimeData()->data(QLatin1String(kControlKindMime)) : QByteArray();
    const qint32 kind = data.size() <= 2 ? data.toInt(&ok) : -1;
    if (!ok || !m_canvas.m_cGestures->CanDrop(kind)) {
        de->ignore();
        return true;
    }
    de->setDropAction(Qt::CopyAction);
    de->accept();
    if (event->type() == QEvent::Drop) m_canvas.m_cGestures->DropControl(kind, w->mapToGlobal(de->position().toPoint()));
    return true;
}

bool clsDesignInput::Filter(QWidget* w, QEvent* event) {
    uctlPage& c = m_canvas;
    if ((w == c.m_picCanvas || c.m_cHandles->IndexOf(w) >= 0) &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
         event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonRelease))
        return GestureMouseEvent(w, event);
    // Handles stay above the controls whatever changes the stacking order.
    if (event->type() == QEvent::ZOrderChange && c.m_cHandles->IsVisible() && c.LiveControlOf(w) == w) {
        c.m_cHandles->Raise();
        return false;
    }
    if (w != c.m_picCanvas) return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        // Ctrl with the wheel scales the page; without it the wheel goes on.
        return c.ZoomByWheel(*static_cast<QWheelEvent*>(event));
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return DragEvent(w, event);
    case QEvent::ContextMenu:
        if (!c.m_bMode) return false;
        emit c.DesignContextMenu(nullptr, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Keys come up here only from a live control that left them unused;
        // the canvas has reported them already.
        return true;
    default: return false;
    }
}

void clsDesignInput::KeyPress(QKeyEvent* event) {
    uctlPage& c = m_canvas;
    // Escape takes back a gesture under way, else leaves the controls for the
    // page; the key is reported all the same.
    if (event->key() == Qt::Key_Escape && c.m_cGestures && c.m_cGestures->Active()) c.m_cGestures->Cancel();
    else if (event->key() == Qt::Key_Escape && c.m_bMode && event->modifiers() == Qt::NoModifier) ClearToPage();
    // Tab chooses controls on the canvas; with Ctrl it goes on to the next widget.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (c.m_bMode && tab && (event->modifiers() & Qt::ControlModifier))
        c.FocusNextPrevWidget(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (c.m_bMode && menuKey) {
        QWidget* at = c.m_cSelection.Primary() ? c.m_cSelection.Primary() : c.m_picCanvas;
        emit c.DesignContextMenu(c.m_cSelection.Primary(), at->mapToGlobal(at->rect().center()));
    }
}

void clsDesignInput::SubClassMessage(qint32 hwnd, qint32& uMsg, qint32&, qint32& lParam, qint32&, bool& Cancel,
                                     QEvent* event) {
    uctlPage& c = m_canvas;
    // A control loaded while the canvas runs is subclassed too; it works normally.
    if (!c.m_bMode || c.m_bEnding) return;
    QWidget* ctl = c.LiveControlOf(WidgetFromHwnd(hwnd));
    if (!ctl) return;
    switch (uMsg) {
    case QVMSG_SETFOCUS:
        // Keys belong to the canvas in design mode (deleting and nudging).
        Cancel = true;
        QTimer::singleShot(0, &c, [&c] {
            if (c.m_bMode) c.setFocus(Qt::OtherFocusReason);
        });
        return;
    case QVMSG_LBUTTONDOWN:
    case QVMSG_MOUSEMOVE:
    case QVMSG_LBUTTONUP: {
        Cancel = true;
        QPoint global;
        Qt::KeyboardModifiers mods = QGuiApplication::keyboardModifiers();
        if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove ||
                      event->type() == QEvent::MouseButtonRelease)) {
            global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            mods = static_cast<QMouseEvent*>(event)->modifiers();
        } else if (QWidget* target = WidgetFromHwnd(hwnd))
            global = target->mapToGlobal(QPoint(PointX(lParam), PointY(lParam)));
        clsDesignGestures& g = *c.m_cGestures;
        if (uMsg == QVMSG_LBUTTONDOWN) g.ControlPress(ctl, global, mods);
        else if (!g.Active()) return;
        else if (uMsg == QVMSG_MOUSEMOVE) g.MouseMove(global);
        else g.MouseRelease(global);
        return;
    }
    case QVMSG_KEYDOWN:
        Cancel = true;
        if (event && event->type() == QEvent::KeyPress) c.EmitCanvasKey(static_cast<QKeyEvent*>(event));
        return;
    case QVMSG_CONTEXTMENU:
        Cancel = true;
        if (event && event->type() == QEvent::ContextMenu)
            emit c.DesignContextMenu(ctl, static_cast<QContextMenuEvent*>(event)->globalPos());
        return;
    case QVMSG_MOUSEWHEEL:
        // Ctrl with the wheel scales the page wherever the pointer is on it.
        Cancel = true;
        if (event && event->type() == QEvent::Wheel) c.ZoomByWheel(*static_cast<QWheelEvent*>(event));
        return;
    case QVMSG_KEYUP:
    case QVMSG_LBUTTONDBLCLK:
    case QVMSG_RBUTTONDOWN:
    case QVMSG_RBUTTONUP:
    case QVMSG_RBUTTONDBLCLK:
    case QVMSG_MBUTTONDOWN:
    case QVMSG_MBUTTONUP:
    case QVMSG_MBUTTONDBLCLK:
        Cancel = true;
        return;
    default: break;
    }
    if (uMsg > QVMSG_QEVENT) {
        switch (QEvent::Type(uMsg - QVMSG_QEVENT)) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            Cancel = true;
            if (event && event->type() == QEvent::Type(uMsg - QVMSG_QEVENT))
                if (QWidget* target = WidgetFromHwnd(hwnd)) DragEvent(target, event);
            return;
        case QEvent::MouseButtonPress:   // buttons beyond left, right and middle
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::ShortcutOverride:
        case QEvent::InputMethod:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            Cancel = true;
            return;
        default: break;
        }
    }
}

bool clsDesignInput::StepSelection(bool bNext) {
    uctlPage& c = m_canvas;
    // The surface's children are in stacking order, back-most first.
    QList<QWidget*> order;
    const QList<QWidget*> live = c.LiveControls();
    for (QObject* o : c.m_picCanvas->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && live.contains(w) && w->isVisibleTo(c.m_picCanvas)) order.append(w);
    }
    if (order.isEmpty()) return false;
    const qsizetype at = order.indexOf(c.m_cSelection.Primary());
    const qsizetype n = order.size();
    const qsizetype next = at < 0 ? (bNext ? 0 : n - 1) : (at + (bNext ? 1 : n - 1)) % n;
    c.m_cSelection.SetOnly(order[next]);
    SelectByPress(order[next]);
    return true;
}

void clsDesignInput::ClearToPage() {
    uctlPage& c = m_canvas;
    if (!c.m_cSelection.Primary()) return;
    c.m_cSelection.SetOnly(nullptr);
    c.ShowHandles(false);
    if (IShellServices* shell = c.m_pShell) {
        shell->RefreshProperties();
        shell->DispInformaitionToToolBar(QString());
    }
}

void clsDesignInput::SelectByPress(QWidget* ctl) {
    uctlPage& c = m_canvas;
    // A control of a multiple selection becomes its primary; any other is the
    // selection alone.
    if (c.m_cSelection.Contains(ctl)) c.m_cSelection.Set(c.m_cSelection.Items(), ctl);
    else c.m_cSelection.SetOnly(ctl);
    c.ShowHandles(true);
    if (IShellServices* shell = c.m_pShell) {
        shell->RefreshProperties();
        if (ILiveControl* lc = AsLiveControl(ctl)) {
            try {
                shell->DispInformaitionToToolBar(
                    LFormat(544, {lc->GetProp(QStringLiteral("Left")), lc->GetProp(QStringLiteral("Top")),
                                  lc->GetProp(QStringLiteral("Width")), lc->GetProp(QStringLiteral("Height"))}));
            } catch (const clsError&) {
            }
        }
    }
    c.setFocus(Qt::MouseFocusReason);
}

bool clsDesignInput::GestureMouseEvent(QWidget* w, QEvent* event) {
    uctlPage& c = m_canvas;
    // Presses on the surface and the handles start gestures in design mode; while
    // one runs, the widget pressed keeps the mouse and its moves and release come
    // here.
    const auto* me = static_cast<QMouseEvent*>(event);
    const QPoint global = me->globalPosition().toPoint();
    clsDesignGestures& g = *c.m_cGestures;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (!c.m_bMode || me->button() != Qt::LeftButton) return true;
        if (w == c.m_picCanvas) g.SurfacePress(global, me->modifiers());
        else g.HandlePress(c.m_cHandles->IndexOf(w), global);
        return true;
    case QEvent::MouseMove:
        if (g.Active()) g.MouseMove(global);
        return true;
    case QEvent::MouseButtonRelease:
        if (g.Active() && me->button() == Qt::LeftButton) g.MouseRelease(global);
        return true;
    default: return false;
    }
}

} // namespace qv
