/*
 * Handles the user's actions on the live controls of a running panel. ConnectCanvas connects a
 * canvas's run-time signals to these slots by signature, and WatchWindow installs an event filter
 * that releases a held command button when the window loses activation. Each handler looks up the
 * control's model on the shown page through IRunHost, stores what the model needs, and sets its
 * ModifyData. Most failures are caught and only written to the debug channel, so that one failing
 * control does not disturb the event loop.
 */
#include "runtime/clsRunActions.h"
#include "model/ILiveControl.h"
#include "model/IPageCanvas.h"
#include "runtime/IRunCanvas.h"
#include "platform/clsError.h"
#include "platform/modDebug.h"
#include "platform/modReflection.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "platform/modWindows.h"
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <cmath>

namespace qv {

namespace {

// Twips to pixels the way the handlers have always done it: whole twips divided by
// the whole twips per pixel, the remainder dropped. A screen so dense that a pixel
// is under half a twip would divide by zero; such a pixel counts as one twip.
qint32 TwipsToWholePixels(const QVariant& twips, double twipsPerPixel) {
    // CLng may throw; every caller runs this inside a try block. Example: 1500 twips at 15 twips
    // per pixel gives 100 pixels, and 1510 twips also gives 100.
    const qint32 t = CLng(twips);
    // Any value below one, such as 0.4, rounds to 0 and is raised to 1 here, so the division below
    // never divides by zero.
    const qint32 perPixel = std::max<qint32>(1, static_cast<qint32>(RoundHalfEven(twipsPerPixel)));
    return t / perPixel;
}

} // namespace

clsRunActions::clsRunActions(IRunHost* pHost, QObject* parent) : QObject(parent), m_pHost(pHost) {}

void clsRunActions::ConnectCanvas(IRunCanvas* canvas) {
    QObject* source = canvas ? canvas->RunEvents() : nullptr;
    if (!source) return;
    // By signature: the canvas's class belongs to a library beside this one. A
    // signal the canvas does not have is a fault of the build, said once here.
    const struct {
        const char* signal;
        const char* slot;
    } pairs[] = {
        {SIGNAL(TextChange(QWidget*)), SLOT(MarkModified(QWidget*))},
        {SIGNAL(CommandMouseDown(QWidget*, qint16, qint16, float, float)),
         SLOT(CommandMouse(QWidget*, qint16, qint16, float, float))},
        {SIGNAL(CommandMouseUp(QWidget*, qint16, qint16, float, float)),
         SLOT(CommandMouse(QWidget*, qint16, qint16, float, float))},
        {SIGNAL(CommandClick(QWidget*)), SLOT(CommandClick(QWidget*))},
        {SIGNAL(CheckClick(QWidget*)), SLOT(MarkModified(QWidget*))},
        {SIGNAL(HScrollChange(QWidget*)), SLOT(MarkModified(QWidget*))},
        {SIGNAL(VScrollChange(QWidget*)), SLOT(MarkModified(QWidget*))},
        {SIGNAL(ImageMouseDown(QWidget*, QVariant, QVariant, QVariant, QVariant)),
         SLOT(ImageMouseDown(QWidget*, QVariant, QVariant, QVariant, QVariant))},
        {SIGNAL(ImageMouseUp(QWidget*, QVariant, QVariant, QVariant, QVariant)),
         SLOT(ImageMouseUp(QWidget*, QVariant, QVariant, QVariant, QVariant))},
        {SIGNAL(SliderChange(QWidget*)), SLOT(MarkModified(QWidget*))},
        {SIGNAL(ComboClick(QWidget*)), SLOT(ComboClick(QWidget*))},
        {SIGNAL(ToggleClick(QWidget*)), SLOT(ToggleClick(QWidget*))},
        {SIGNAL(ListMouseDown(QWidget*, qint16, qint16, float, float)),
         SLOT(ListMouseDown(QWidget*, qint16, qint16, float, float))},
    };
    // p.signal + 1 skips the marker character that the SIGNAL macro puts in front, so the debug
    // message shows the plain signature.
    for (const auto& p : pairs)
        if (!connect(source, p.signal, this, p.slot))
            DebugPrint(QStringLiteral("clsRunActions::ConnectCanvas - no ") + QLatin1String(p.signal + 1));
}

void clsRunActions::WatchWindow(QWidget* window) {
    if (window) window->installEventFilter(this);
}

bool clsRunActions::eventFilter(QObject* watched, QEvent* event) {
    // The event is only watched and never eaten: the base filter's result lets it go on to the
    // window.
    if (event->type() == QEvent::WindowDeactivate) ReleaseHeldButton();
    return QObject::eventFilter(watched, event);
}

// A null result stands for no host, no control, no shown page, or a lookup that threw; handlers
// treat all of these as nothing to do.
CtrlRef clsRunActions::ModelOfControl(QWidget* ctl) const {
    if (!m_pHost || !ctl) return nullptr;
    const PageRef page = m_pHost->ShownPage();
    if (!page) return nullptr;
    try {
        return page->GetCurrentCtrlCls(ctl);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void clsRunActions::MarkModified(QWidget* ctl) {
    if (const CtrlRef model = ModelOfControl(ctl)) model->ICtrl_LetModifyData(true);
}

void clsRunActions::CommandMouse(QWidget* ctl, qint16, qint16, float, float) { MarkModified(ctl); }

void clsRunActions::CommandClick(QWidget* ctl) {
    const CtrlRef model = ModelOfControl(ctl);
    if (!model) {
        DebugPrint(QStringLiteral("Page_CommandButton Click Error"));
        return;
    }
    QVariant index;
    if (!GetPropertyByName(model.get(), QStringLiteral("PageIndex"), index)) return;
    try {
        // A model was found, so m_pHost is not null here. A PageIndex outside 1 to the tab count
        // is ignored without a message, while an index CLng cannot convert is logged.
        const qint32 p = CLng(index);
        if (p >= 1 && p <= m_pHost->TabCount()) m_pHost->SelectTab(p);
    } catch (const std::exception&) {
        DebugPrint(QStringLiteral("Page_CommandButton Click Error"));
    }
}

void clsRunActions::ImageArea(QWidget* ctl, const QVariant& X, const QVariant& Y, bool bDown) {
    const CtrlRef model = ModelOfControl(ctl);
    const QString failure = bDown ? QStringLiteral("Image_MouseDown Error") : QStringLiteral("Image_MouseUp Error");
    if (!model) {
        DebugPrint(failure);
        return;
    }
    try {
        // Both pixel values are worked out before anything is written, so a conversion that throws
        // leaves the stored point and ModifyData untouched.
        const qint32 x = TwipsToWholePixels(X, TwipsPerPixelX());
        const qint32 y = TwipsToWholePixels(Y, TwipsPerPixelY());
        LetPropertyByName(model.get(), bDown ? QStringLiteral("m_varAreaPosSt") : QStringLiteral("m_varAreaPosEd"),
                          QVariantList{QVariant(x), QVariant(y)});
        model->ICtrl_LetModifyData(true);
    } catch (const std::exception&) {
        DebugPrint(failure);
    }
}

void clsRunActions::ImageMouseDown(QWidget* ctl, const QVariant&, const QVariant&, const QVariant& X,
                                   const QVariant& Y) {
    ImageArea(ctl, X, Y, true);
}

void clsRunActions::ImageMouseUp(QWidget* ctl, const QVariant&, const QVariant&, const QVariant& X,
                                 const QVariant& Y) {
    ImageArea(ctl, X, Y, false);
}

void clsRunActions::ComboClick(QWidget* ctl) {
    const CtrlRef model = ModelOfControl(ctl);
    ILiveControl* lc = AsLiveControl(ctl);
    if (!model || !lc) return;
    try {
        // A ListIndex below 0 means nothing is chosen, and the model stays unmarked; conversion
        // failures are ignored without a message.
        if (CLng(lc->GetProp(QStringLiteral("ListIndex"))) >= 0) model->ICtrl_LetModifyData(true);
    } catch (const std::exception&) {
    }
}

void clsRunActions::ToggleClick(QWidget* ctl) {
    if (m_bToggleBusy) return;
    m_bToggleBusy = true;
    // Cleared on every way out, so that one failure does not silence all toggles.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_bToggleBusy};
    // The Reset guard already exists, so this early return also clears m_bToggleBusy.
    if (!m_pHost || !m_pHost->ShownPage()) return;
    try {
        // Clearing the group raises ToggleClick for the other toggles; m_bToggleBusy makes those
        // nested calls return at once, so only this call marks its model.
        if (IRunCanvas* canvas = m_pHost->ShownCanvas()) canvas->ClearOptionGroup(ctl);
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("Toggle_Click Error ") + QString::fromUtf8(e.what()));
    }
    if (const CtrlRef model = ModelOfControl(ctl)) model->ICtrl_LetModifyData(true);
}

void clsRunActions::ListMouseDown(QWidget* ctl, qint16, qint16, float X, float Y) {
    const CtrlRef model = ModelOfControl(ctl);
    ILiveControl* lc = AsLiveControl(ctl);
    if (!model || !lc) return;
    try {
        // The float twips pass through QVariant into the same conversion as the image handlers,
        // giving a point in the list's own pixels.
        const QPoint local(TwipsToWholePixels(X, TwipsPerPixelX()), TwipsToWholePixels(Y, TwipsPerPixelY()));
        // The canvas that holds the list answers for it.
        auto* canvas = dynamic_cast<IRunCanvas*>(IPageCanvas::OfLiveControl(ctl));
        if (!canvas) throw clsError::NoObject();
        const qint32 item = canvas->ListItemAt(ctl, local);
        // A press below the last item deselects every item and leaves the model unmarked.
        if (item < 0) {
            const qint32 count = CLng(lc->GetProp(QStringLiteral("ListCount")));
            for (qint32 i = 0; i < count; ++i) lc->SetProp(QStringLiteral("Selected(%1)").arg(i), false);
            return;
        }
        lc->SetProp(QStringLiteral("Selected(%1)").arg(item), true);
        model->ICtrl_LetModifyData(true);
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("List_MouseDown Error ") + QString::fromUtf8(e.what()));
    }
}

bool clsRunActions::ReleaseHeldButton() {
    if (!m_pHost) return false;
    IRunCanvas* canvas = m_pHost->ShownCanvas();
    // Nothing to release when no canvas is shown or the canvas reports no mouse button down.
    if (!canvas || !canvas->MouseState()) return false;
    const qint32 hwnd = canvas->CommandHandle();
    QPointer<QWidget> button = canvas->GetControlFromHwnd(hwnd);
    // When the canvas cannot map its own handle to a control, the handle is looked up among all
    // widgets.
    if (!button) button = WidgetFromHwnd(hwnd);
    if (!button) return false;
    // A release inside the button would be a click (and switch pages); outside it,
    // the button only comes up.
    const QPointF outside(-1.0, -1.0);
    // Local point (-1, -1) lies outside the button on both axes, and Qt::NoButton gives the
    // buttons still down after the release; sendEvent delivers the event at once, before this
    // returns.
    QMouseEvent release(QEvent::MouseButtonRelease, outside, button->mapToGlobal(outside), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button.data(), &release);
    return true;
}

} // namespace qv
