#pragma once
// ctlComboBox: the live combo box of the canvas (kind 11), a drop-down list: the
// user can only pick one of the items, never type. The canvas owns the widget; the
// combo box model drives it through SetProp/GetProp.
//
// Names it accepts besides the common ones of clsLiveControlBase:
//   "List"       set: QStringList (or any array) replaces all items; get: QStringList.
//                Items past MAX_ITEMS are refused, and so are dropped.
//   "List(i)"    get/set the text of item i (0-based); 380 when i is not an item.
//   "AddItem"    set: appends one text (in sorted place when Sorted); 380 when full.
//   "Clear"      set (any value): removes every item.
//   "ListCount"  get: number of items (qint32).
//   "ListIndex"  get/set: selected position, -1 none; 380 outside -1..ListCount-1.
//   "Text"       get: text of the selected item ("" when none); set: selects the
//                item with exactly that text, 380 when there is none.
//   "Sorted"     get/set Boolean: items kept in case-insensitive order.
//   "Style"      get: 2 (drop-down list; the canvas never makes another style).
//   "Height"     get: the real height in twips. The platform fixes a drop-down
//                list's height from its font, so a written height is kept as the
//                stored geometry but never shown.
// BackColor/ForeColor colour the face and the drop-down list alike.
// Signal Click() is raised when the user picks an item (not for changes by code).
#include "canvas/clsLiveControlBase.h"
#include <QComboBox>

namespace qv {

class ctlComboBox : public QComboBox, public clsLiveControlBase {
    Q_OBJECT
public:
    static constexpr int MAX_ITEMS = 32767;

    explicit ctlComboBox(QWidget* parent = nullptr);

signals:
    void Click();

protected:
    bool SetKindProp(const QString& name, const QVariant& value) override;
    bool GetKindProp(const QString& name, QVariant& out) const override;
    void AppearanceChanged() override;

private:
    void AddOne(const QString& text);
    void ApplySorting();
    bool m_bSorted = false;
};

} // namespace qv
