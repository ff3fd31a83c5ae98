/*
 * Carries out the edit toolbar's control commands and the canvas keys: copy, paste, duplicate,
 * insert, delete, select all, restacking, and stepping by arrow key. Every change to the panel
 * goes through clsDesignChanges, and the window host supplies the shown page, canvas, grid and
 * feedback. The constructor registers the toolbar and key handlers with the host, and those
 * handlers call back into this object. m_colCopied, m_objCopyCtrl and m_lPastes are shared state:
 * CopyControl fills them, PasteControl reads them and counts up, and Duplicate saves and restores
 * them around a copy and paste of its own. A paste before any copy fails.
 */
#include "design/clsEditCommands.h"
#include "canvas/ILiveControl.h"
#include "canvas/modLiveControls.h"
#include "canvas/uctlPage.h"
#include "model/clsCtrlBase.h"
#include "model/clsPage.h"
#include "model/clsPages.h"
#include "model/modModelWalk.h"
#include "platform/clsMessageService.h"
#include "platform/modDebug.h"
#include "platform/modLocale.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include "design/clsDesignChanges.h"
#include "design/IDesignHost.h"
#include "design/undo/clsControlCommands.h"
#include <QAction>
#include <algorithm>
#include <exception>

namespace qv {

namespace {

constexpr qint16 VK_DELETE = 46;
constexpr qint16 VK_LEFT = 37;
constexpr qint16 VK_UP = 38;
constexpr qint16 VK_RIGHT = 39;
constexpr qint16 VK_DOWN = 40;
constexpr qint16 VK_A = 65;
constexpr qint16 VK_C = 67;
constexpr qint16 VK_V = 86;
constexpr qint16 SHIFT_MASK = 1;
constexpr qint16 CTRL_MASK = 2;
constexpr qint16 ALT_MASK = 4;
constexpr qint32 MIN_KEY_SIZE = 30; // twips; no smaller control is sized by key

// Reads a live control's property by name and converts it with CLng; callers catch what the read
// throws.
qint32 LiveLong(ILiveControl* lc, const char* name) { return CLng(lc->GetProp(QLatin1String(name))); }

} // namespace

// The handlers capture this, so the host calls into this object for as long as they stay
// registered.
clsEditCommands::clsEditCommands(IDesignHost& window, clsDesignChanges& changes)
    : m_window(window), m_changes(changes) {
    m_window.SetEditCommandHandler(QStringLiteral("copyctrl"), [this] { CopyButton(); });
    m_window.SetEditCommandHandler(QStringLiteral("pastectrl"), [this] { PasteButton(); });
    m_window.SetEditCommandHandler(QStringLiteral("delctrl"), [this] { DeleteButton(); });
    m_window.SetCanvasKeyHandler([this](qint16 KeyCode, qint16 Shift) { CanvasKeyDown(KeyCode, Shift); });
}

clsEditCommands::~clsEditCommands() = default;

// ============================================================ copy, paste, delete

QList<QWidget*> clsEditCommands::Chosen() const {
    // The selection with the current control moved to the front: selection [a, b, c] with b
    // current gives [b, a, c]. A current control that is not in the selection is not added.
    uctlPage* canvas = m_window.ShownCanvas();
    if (!canvas) return {};
    QList<QWidget*> out = canvas->Selection().Items();
    if (QWidget* primary = canvas->GetCurrentControl(); primary && out.removeOne(primary)) out.prepend(primary);
    return out;
}

// The canvas argument is unused; handles, property rows and place text always follow the host's
// shown canvas.
void clsEditCommands::ShowChosen(uctlPage&) {
    m_window.ShowHandles(true);
    m_window.RefreshProperties();
    ShowCurrentPlace();
}

// With no page, canvas or current control, nothing is copied and the previous copy stays. The
// result is still True, so the button shows no message.
bool clsEditCommands::CopyControl() {
    try {
        const PageRef page = m_window.ShownPage();
        uctlPage* canvas = m_window.ShownCanvas();
        if (!page || !canvas || !canvas->GetCurrentControl()) return true;
        m_colCopied.clear();
        for (QWidget* ctl : Chosen())
            if (const CtrlRef m = page->GetCurrentCtrlCls(ctl)) m_colCopied.push_back(m);
        // The primary heads the list because Chosen puts it first. PasteControl checks this to
        // decide whether the whole list goes down.
        m_objCopyCtrl = m_colCopied.empty() ? nullptr : m_colCopied.front();
        // Restarting the count makes the next paste land one step from its source (see
        // NextPastePlace).
        m_lPastes = 0;
        m_window.ShowHandles(false);
        return true;
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("clsEditCommands::CopyControl - ") + QString::fromUtf8(e.what()));
        return false;
    }
}

// Rounds 150 twips up to a whole multiple of the grid interval, with an interval below 1 taken as
// 1. Grid 120 gives (150+119)/120*120 = 240; grid 1 gives 150; grid 200 gives 200.
QPoint clsEditCommands::PasteStep(qint32 gx, qint32 gy) {
    constexpr qint32 kStepTwips = 150;
    auto whole = [](qint32 g) {
        g = qMax(1, g);
        return (kStepTwips + g - 1) / g * g;
    };
    return QPoint(whole(gx), whole(gy));
}

// Requires m_objCopyCtrl to be set, since it is dereferenced here. Source at (300,300) with grid
// 120 gives a step of 240. The first paste of a live source has n = 1 and lands at (540,540); a
// deleted source has n = 0 and lands back at (300,300).
QPoint clsEditCommands::NextPastePlace() {
    const QRect source = clsCtrlGeometryCommand::RectOf(m_objCopyCtrl);
    qint32 gx = 1, gy = 1;
    m_window.GetGridInterval(gx, gy);
    // A source still on its page is not covered; a cut one gives its place back.
    const qint32 n = m_lPastes + (m_objCopyCtrl->m_objCtrl ? 1 : 0);
    const QPoint step = PasteStep(gx, gy);
    qint32 x = source.x() + n * step.x();
    qint32 y = source.y() + n * step.y();
    qint32 cw = 0, ch = 0;
    // With no pages the canvas size stays 0 and no clamping happens. Otherwise the place is pulled
    // back so the right and bottom edges stay on the canvas, never below 0.
    if (const auto pages = m_window.Pages()) {
        pages->GetCanvasSize(cw, ch);
        cw = PixelsToTwipsX(cw);
        ch = PixelsToTwipsY(ch);
    }
    if (cw > 0 && x + source.width() > cw) x = qMax(0, cw - source.width());
    if (ch > 0 && y + source.height() > ch) y = qMax(0, ch - source.height());
    return QPoint(x, y);
}

// True when no canvas is shown, since there is nothing to do. False when nothing was copied or no
// control could be pasted. Handles are hidden before the paste either way.
bool clsEditCommands::PasteControl() {
    uctlPage* canvas = m_window.ShownCanvas();
    if (!canvas) return true;
    m_window.ShowHandles(false);
    if (!m_objCopyCtrl) return false;
    // A copy of a selection goes down whole, each control as far from the first
    // as its source was from the copied primary.
    const std::vector<CtrlRef> sources = !m_colCopied.empty() && m_colCopied.front() == m_objCopyCtrl
                                             ? m_colCopied
                                             : std::vector<CtrlRef>{m_objCopyCtrl};
    const QPoint at = NextPastePlace();
    QList<QWidget*> pasted;
    if (sources.size() == 1) {
        if (QWidget* ctl = m_changes.PasteControl(*canvas, m_objCopyCtrl, at)) pasted.append(ctl);
    } else {
        // Only the primary's place is clamped; the others keep their offsets from it. Primary at
        // (300,300), another at (600,300), target (540,540): the shift is (240,240), so the other
        // goes to (840,540).
        const QPoint shift = at - clsCtrlGeometryCommand::RectOf(m_objCopyCtrl).topLeft();
        QList<QPoint> places;
        for (const CtrlRef& src : sources) places.append(clsCtrlGeometryCommand::RectOf(src).topLeft() + shift);
        pasted = m_changes.PasteControls(*canvas, sources, places);
    }
    if (pasted.isEmpty()) return false;
    // Counted only after a successful paste, so each further paste steps one more along the
    // diagonal.
    ++m_lPastes;
    // The paste is what the user works on next: handles, its rows, its place,
    // and the keys go to the canvas that holds it.
    canvas->SetSelection(pasted, pasted.first());
    ShowChosen(*canvas);
    canvas->setFocus(Qt::OtherFocusReason);
    return true;
}

// Only in design mode, on an unlocked page, for a kind within range. The model made here is used
// only for its default size, because DrawControl builds the control from kind and rectangle.
QWidget* clsEditCommands::InsertControl(qint32 kind) {
    uctlPage* canvas = m_window.DesignMode() ? m_window.ShownCanvas() : nullptr;
    const auto page = m_window.ShownPage();
    if (!canvas || !page || page->Locked() || kind < 0 || kind >= KIND_COUNT) return nullptr;
    const CtrlRef model = canvas->NewControlBySelectType(kind);
    if (!model) return nullptr;
    qint32 gx = 1, gy = 1;
    m_window.GetGridInterval(gx, gy);
    const QPoint step = PasteStep(gx, gy);
    QList<QPoint> taken;
    ForEachControl(*page, [&taken](qint32, const clsCtrlBase& c) { taken.append(QPoint(c.m_lLeft, c.m_lTop)); });
    qint32 cw = 0, ch = 0;
    if (const auto pages = m_window.Pages()) {
        pages->GetCanvasSize(cw, ch);
        cw = PixelsToTwipsX(cw);
        ch = PixelsToTwipsY(ch);
    }
    // Each insert of a row of them lands where the user sees it, not on top of
    // the one before; past the canvas's end the first place is taken again.
    QPoint at = step;
    // Walks diagonally while the place matches some control's top-left exactly. Step (240,240)
    // with (240,240) taken tries (480,480) next. The walk stops after 200 tries; a place past the
    // canvas's end resets it to the first step.
    for (int i = 0; i < 200 && taken.contains(at); ++i) {
        at += step;
        if ((cw > 0 && at.x() + model->m_lWidth > cw) || (ch > 0 && at.y() + model->m_lHeight > ch)) {
            at = step;
            break;
        }
    }
    m_window.ShowHandles(false);
    QWidget* ctl = m_changes.DrawControl(*canvas, kind, QRect(at, QSize(model->m_lWidth, model->m_lHeight)));
    if (!ctl) return nullptr;
    canvas->SetSelection({ctl}, ctl);
    ShowChosen(*canvas);
    canvas->setFocus(Qt::OtherFocusReason);
    return ctl;
}

// False only when no canvas is shown or the delete failed, which makes the callers show a message.
// True with nothing chosen.
bool clsEditCommands::DeleteControl() {
    uctlPage* canvas = m_window.ShownCanvas();
    if (!canvas) return false;
    const QList<QWidget*> chosen = Chosen();
    if (chosen.isEmpty()) return true;
    const bool ok = chosen.size() == 1 ? m_changes.DeleteControl(*canvas, chosen.first())
                                       : m_changes.DeleteControls(*canvas, chosen);
    if (!ok) return false;
    m_window.ShowHandles(false);
    // The place text is cleared, since the current control it described is gone.
    m_window.DispInformaitionToToolBar(QString());
    return true;
}

// An empty canvas leaves the selection unchanged. The existing current control stays primary;
// otherwise the first in reading order becomes primary.
void clsEditCommands::SelectAll() {
    uctlPage* canvas = m_window.DesignMode() ? m_window.ShownCanvas() : nullptr;
    if (!canvas) return;
    QList<QWidget*> all = canvas->LiveControls();
    // Reading order, so that the first (the primary without a current control)
    // is the top-left one.
    std::sort(all.begin(), all.end(), [](QWidget* a, QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    if (all.isEmpty()) return;
    canvas->SetSelection(all, canvas->GetCurrentControl());
    ShowChosen(*canvas);
}

// Uses the copy and paste path but puts the user's copy state back afterwards, so a later Paste
// still pastes what was copied. Because CopyControl resets the count and the source is live, the
// duplicate lands one step from the chosen control.
bool clsEditCommands::Duplicate() {
    if (Chosen().isEmpty()) return true;
    const CtrlRef copied = m_objCopyCtrl;
    const std::vector<CtrlRef> all = m_colCopied;
    const qint32 pastes = m_lPastes;
    const bool ok = CopyControl() && PasteControl();
    m_objCopyCtrl = copied;
    m_colCopied = all;
    m_lPastes = pastes;
    return ok;
}

bool clsEditCommands::BringToFront() { return Restack(true); }

bool clsEditCommands::SendToBack() { return Restack(false); }

// False when no canvas is shown, nothing is chosen, or no control changed place in the stacking
// order. The handles are redrawn only after a real restack.
bool clsEditCommands::Restack(bool bToFront) {
    uctlPage* canvas = m_window.ShownCanvas();
    const QList<QWidget*> chosen = Chosen();
    if (!canvas || chosen.isEmpty() || !m_changes.RestackControls(*canvas, chosen, bToFront)) return false;
    m_window.ShowHandles(true);
    return true;
}

// ============================================================ keys

bool clsEditCommands::MoveControlByKey(qint32 lKeyCode, qint16 iShift) {
    // False only with no page or no current control; every other path returns True, even after an
    // exception, and True makes CanvasKeyDown redraw the handles. With Shift the keys size instead
    // of move, by one grid interval.
    const PageRef page = m_window.ShownPage();
    uctlPage* canvas = m_window.ShownCanvas();
    QWidget* cur = canvas ? canvas->GetCurrentControl() : nullptr;
    if (!page || !cur) return false;
    try {
        qint32 cw = 0, ch = 0;
        if (const auto pages = m_window.Pages()) {
            pages->GetCanvasSize(cw, ch);
            cw = PixelsToTwipsX(cw);
            ch = PixelsToTwipsY(ch);
        }
        qint32 gx = 1, gy = 1;
        m_window.GetGridInterval(gx, gy);
        const bool bSize = (iShift & SHIFT_MASK) != 0;
        // Each chosen control steps by the same rules; a locked one stays.
        QList<std::pair<QWidget*, QRect>> rects;
        bool bKey = false;
        for (QWidget* ctl : Chosen()) {
            const CtrlRef model = page->GetCurrentCtrlCls(ctl);
            ILiveControl* lc = AsLiveControl(ctl);
            // Controls without a model or live control are skipped, as are those with
            // m_bEnableCtrl set.
            if (!model || model->m_bEnableCtrl || !lc) continue;
            const bool bCombo = canvas->GetClsTypeFromControl(ctl) == KIND_COMBO;
            qint32 L = LiveLong(lc, "Left"), T = LiveLong(lc, "Top"), W = LiveLong(lc, "Width"),
                   H = LiveLong(lc, "Height");
            // A size is never stepped below nothing: a step larger than what is
            // left of it is not made.
            switch (lKeyCode) {
            case VK_LEFT:
                if (!bSize) {
                    if (L > 0) L -= gx;
                } else if (W >= MIN_KEY_SIZE && W - gx >= 0) {
                    W -= gx;
                }
                break;
            case VK_UP:
                if (!bSize) {
                    if (T > 0) T -= gy;
                } else if (bCombo) {
                    continue;
                } else if (H >= MIN_KEY_SIZE && H - gy >= 0) {
                    H -= gy;
                }
                break;
            case VK_RIGHT:
                if (!bSize) {
                    // Moves right only while the right edge is left of the canvas width: L 1000, W
                    // 500, cw 1500 does not move.
                    if (L + W < cw) L += gx;
                } else if (L + W + gx < cw && W >= MIN_KEY_SIZE) {
                    W += gx;
                }
                break;
            case VK_DOWN:
                if (!bSize) {
                    if (T + H < ch) T += gy;
                } else if (bCombo) {
                    continue;
                } else if (T + H + gy < ch && H >= MIN_KEY_SIZE) {
                    H += gy;
                }
                break;
            // Any other key code returns at the first control, before anything is collected.
            default: return true;
            }
            bKey = true;
            rects.append({ctl, QRect(L, T, W, H)});
        }
        // No control was stepped, so there is no step and no mark.
        if (!bKey) return true;
        // bNudge merges successive nudges into one undo step. When SetControlRects reports
        // failure, the panel is still marked modified, as for a nudge at the canvas edge.
        if (!m_changes.SetControlRects(*canvas, rects, QString(), true)) m_changes.MarkModified();
        m_window.RefreshProperties();
        ShowCurrentPlace();
        return true;
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("clsEditCommands::MoveControlByKey - ") + QString::fromUtf8(e.what()));
        return true;
    }
}

void clsEditCommands::ShowCurrentPlace() {
    // Outside design mode or without a current control the text is empty, which clears the
    // toolbar's place text.
    uctlPage* canvas = m_window.DesignMode() ? m_window.ShownCanvas() : nullptr;
    QWidget* ctl = canvas ? canvas->GetCurrentControl() : nullptr;
    ILiveControl* lc = ctl ? AsLiveControl(ctl) : nullptr;
    QString info;
    try {
        if (lc)
            info = LFormat(489, {LiveLong(lc, "Left"), LiveLong(lc, "Top"), LiveLong(lc, "Width"),
                                 LiveLong(lc, "Height")});
    } catch (const std::exception& e) {
        DebugPrint(QStringLiteral("clsEditCommands::ShowCurrentPlace - ") + QString::fromUtf8(e.what()));
    }
    m_window.DispInformaitionToToolBar(info);
}

// ============================================================ the window's buttons and keys

void clsEditCommands::CopyButton() {
    // Each button shows its own numbered localized message when its command returns False.
    if (!CopyControl()) LMsgBox(102, MsgBox::Exclamation);
}

void clsEditCommands::PasteButton() {
    if (!PasteControl()) LMsgBox(103, MsgBox::Exclamation);
}

void clsEditCommands::DeleteButton() {
    if (!DeleteControl()) LMsgBox(104, MsgBox::Exclamation);
}

void clsEditCommands::CanvasKeyDown(qint16 KeyCode, qint16 Shift) {
    switch (KeyCode) {
    case VK_DELETE:
        // Keys change nothing where the toolbar's Delete is unavailable (a locked
        // page, a read-only panel).
        if (!m_window.EditCommandEnabled(QStringLiteral("delctrl"))) return;
        // Uses message 105, not the button's 104.
        if (!DeleteControl()) LMsgBox(105, MsgBox::Exclamation);
        return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (MoveControlByKey(KeyCode, Shift)) m_window.ShowHandles(true);
        return;
    case VK_A:
        // Only Ctrl with neither Shift nor Alt selects all.
        if ((Shift & (CTRL_MASK | ALT_MASK | SHIFT_MASK)) == CTRL_MASK) SelectAll();
        return;
    case VK_C:
    case VK_V: {
        // The standard shortcuts reach the toolbar's commands, and only while
        // those are available (not on a locked page, for instance).
        if ((Shift & (CTRL_MASK | ALT_MASK)) != CTRL_MASK || (Shift & SHIFT_MASK)) return;
        const QString key = KeyCode == VK_C ? QStringLiteral("copyctrl") : QStringLiteral("pastectrl");
        m_window.EditToolbarClick(key);
        return;
    }
    default: return;
    }
}

} // namespace qv
