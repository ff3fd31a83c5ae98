/*
 * Holds the chosen controls as guarded pointers, so deleted ones turn null. m_items keeps the
 * order of choosing, and m_primary holds the current control. Each change restores the rule that a
 * non-empty selection has a primary among its items. Items and Contains count the primary even
 * when it is missing from the list.
 */
#include "canvas/clsCanvasSelection.h"
#include "canvas/ILiveControl.h"
#include "platform/clsError.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"

namespace qv {

// Drops dead pointers. If the primary is gone, the last one chosen takes its place, and the
// primary is always put back into the list.
void clsCanvasSelection::Prune() {
    m_items.removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
    if (!m_primary && !m_items.isEmpty()) m_primary = m_items.last();
    if (m_primary && !m_items.contains(m_primary)) m_items.append(m_primary);
}

QList<QWidget*> clsCanvasSelection::Items() const {
    QList<QWidget*> out;
    out.reserve(m_items.size() + 1);
    for (const QPointer<QWidget>& p : m_items)
        if (p) out.append(p.data());
    // A primary set while the list was pruned elsewhere is part of it all the same.
    if (m_primary && !out.contains(m_primary.data())) out.append(m_primary.data());
    return out;
}

bool clsCanvasSelection::Contains(const QWidget* ctl) const {
    if (!ctl) return false;
    if (m_primary.data() == ctl) return true;
    for (const QPointer<QWidget>& p : m_items)
        if (p.data() == ctl) return true;
    return false;
}

void clsCanvasSelection::SetOnly(QWidget* ctl) {
    m_items.clear();
    m_primary = ctl;
    if (ctl) m_items.append(ctl);
}

void clsCanvasSelection::Set(const QList<QWidget*>& items, QWidget* primary) {
    m_items.clear();
    m_primary = nullptr;
    for (QWidget* w : items)
        if (w && !Contains(w)) m_items.append(w);
    // The primary given is kept only if it is among the items. m_primary was cleared first so that
    // Contains does not count the old primary.
    m_primary = primary && Contains(primary) ? primary : (m_items.isEmpty() ? nullptr : m_items.first().data());
}

void clsCanvasSelection::Toggle(QWidget* ctl) {
    if (!ctl) return;
    // Pruning first replaces a dead primary before the test.
    Prune();
    if (Contains(ctl)) {
        Remove(ctl);
        return;
    }
    m_items.append(ctl);
    m_primary = ctl;
}

void clsCanvasSelection::Remove(const QWidget* ctl) {
    if (!ctl) return;
    m_items.removeIf([ctl](const QPointer<QWidget>& p) { return p.isNull() || p.data() == ctl; });
    // When the primary is taken out or already gone, the most recently chosen remaining control
    // becomes primary.
    if (m_primary.data() == ctl || !m_primary) m_primary = m_items.isEmpty() ? nullptr : m_items.last().data();
}

QRect clsCanvasSelection::TwipsRectOf(QWidget* ctl, const clsCanvasZoom& zoom) {
    if (!ctl) return {};
    // The model's Left, Top, Width and Height are used first. A clsError from GetProp or CLng
    // falls back to the geometry converted at the zoom.
    if (ILiveControl* lc = AsLiveControl(ctl)) {
        try {
            return QRect(CLng(lc->GetProp(QStringLiteral("Left"))), CLng(lc->GetProp(QStringLiteral("Top"))),
                         CLng(lc->GetProp(QStringLiteral("Width"))), CLng(lc->GetProp(QStringLiteral("Height"))));
        } catch (const clsError&) {
        }
    }
    const QRect g = ctl->geometry();
    return QRect(zoom.ToTwipsX(g.x()), zoom.ToTwipsY(g.y()), zoom.ToTwipsX(g.width()), zoom.ToTwipsY(g.height()));
}

} // namespace qv
