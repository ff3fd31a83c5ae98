#pragma once
// ctlListBox: the live list box of the canvas (kind 14): single selection, any
// height (no rounding to whole items). The canvas owns the widget; the list box
// model drives it through SetProp/GetProp, the main window's run-time handler
// through the hit test and "Selected(i)".
//
// Names it accepts besides the common ones of clsLiveControlBase:
//   "List"          set: QStringList (or any array) replaces all items; get: QStringList.
//                   Items past MAX_ITEMS are refused, and so are dropped.
//   "List(i)"       get/set the text of item i (0-based); 380 when i is not an item.
//   "AddItem"       set: appends one text (in sorted place when Sorted); 380 when full.
//   "Clear"         set (any value): removes every item.
//   "ListCount"     get: number of items (qint32).
//   "ListIndex"     get/set: selected position, -1 none; 380 outside -1..ListCount-1.
//   "Text"          get: text of the selected item, "" when none.
//   "Selected(i)"   get/set Boolean: whether item i is selected; 380 when i is no item.
//   "Selected"      get: QVariantList of Booleans, one per item.
//   "Sorted"        get/set Boolean: items kept in case-insensitive order.
//   "Style"         get: 0 (standard; the canvas never makes another style).
//   "ItemFromPoint(x,y)"  get: the item under the point (pixels of the control), -1 none.
// Signals: MouseDown(button, shift, x, y) for every mouse button press, after the
// list has reacted to it; button 1 left, 2 right, 4 middle; shift bits 1 Shift,
// 2 Ctrl, 4 Alt; x and y in twips from the control's top-left corner. A press on
// the empty part below the last item is reported like any other, so the run-time
// handler can deselect. Click() when the user's press selected an item.
#include "canvas/clsLiveControlBase.h"
#include <QListWidget>

namespace qv {

class ctlListBox : public QListWidget, public clsLiveControlBase {
    Q_OBJECT
public:
    static constexpr int MAX_ITEMS = 32767;

    explicit ctlListBox(QWidget* parent = nullptr);

    // The item under a point in screen coordinates, -1 when no item is there.
    int ItemFromScreenPoint(const QPoint& global) const;
    // The item under a point in the control's own pixels, -1 when none.
    int ItemFromPoint(const QPoint& local) const;

signals:
    void MouseDown(int button, int shift, float x, float y);
    void Click();

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void AppearanceChanged() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void AddOne(const QString& text);
    void ApplySorting();
    int SelectedRow() const;
    bool m_bSorted = false;
};

} // namespace qv
