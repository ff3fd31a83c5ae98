#pragma once
// clsCanvasSelection: the live controls chosen on a page canvas in design mode.
// One of them is the primary — the current control of the canvas: the property
// grid shows it, its handles size it, the Format commands align the others to
// it, and it is drawn with filled handles while the others get hollow ones. An
// empty selection has no primary, and a selection with controls always has one.
//
// The order is the order in which the controls were chosen; a control taken
// out that was the primary hands that part to the one chosen last before it.
// Controls that went away (unloaded, deleted) drop out by themselves.
//
// Ownership: owned by its uctlPage; holds guarded pointers only, never owns a
// control. User-interface thread only.
#include "canvas/clsCanvasZoom.h"
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace qv {

class clsCanvasSelection {
public:
    QWidget* Primary() const { return m_primary.data(); }
    // The controls chosen, the primary among them, in the order chosen.
    QList<QWidget*> Items() const;
    qsizetype Count() const { return Items().size(); }
    bool Contains(const QWidget* ctl) const;

    // Only ctl (none when null).
    void SetOnly(QWidget* ctl);
    // The controls given (nulls and repeats left out); the primary is primary when
    // it is among them, else the first.
    void Set(const QList<QWidget*>& items, QWidget* primary);
    // A control not chosen yet is added and becomes the primary; one chosen is
    // taken out.
    void Toggle(QWidget* ctl);
    void Remove(const QWidget* ctl);

    // Left, top, width and height of a live control in twips as the control
    // tells them; its pixels in twips at the canvas's scale when it cannot.
    static QRect TwipsRectOf(QWidget* ctl, const clsCanvasZoom& zoom = clsCanvasZoom());

private:
    void Prune();
    QPointer<QWidget> m_primary;
    QList<QPointer<QWidget>> m_items;
};

} // namespace qv
