/*
 * Wraps a list widget in single-selection mode. It handles item texts, selection, sorting and hit
 * testing by property name, and reports mouse presses as MouseDown in twips. With Sorted on, each
 * new text is inserted at its case-insensitive place, and switching Sorted on reorders the items
 * already present. The current index is found by scanning for the first selected item.
 */
#include "canvas/ctlListBox.h"
#include "canvas/modIndexedName.h"
#include "canvas/modListTexts.h"
#include "canvas/modLiveControls.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QMouseEvent>
#include <algorithm>

namespace qv {

namespace {
// Other buttons map to 0.
int ButtonNumber(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// Example: Ctrl+Alt gives 2 | 4 = 6.
int ShiftBits(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
} // namespace

ctlListBox::ctlListBox(QWidget* parent) : QListWidget(parent), clsLiveControlBase(KIND_LIST) {
    AttachWidget(this);
    // Single selection lets SelectedRow stop at the first selected item.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    m_lBackColor = static_cast<qint32>(0x80000005);
    m_lForeColor = static_cast<qint32>(0x80000008);
}

void ctlListBox::AppearanceChanged() {
    viewport()->update();
    update();
}

// Takes a point in widget coordinates, frame included, and maps it into the viewport before the
// hit test; -1 means no item. GetKindProp passes the ItemFromPoint indices unchanged as these
// pixel coordinates.
int ctlListBox::ItemFromPoint(const QPoint& local) const {
    const QModelIndex index = indexAt(viewport()->mapFrom(this, local));
    return index.isValid() ? index.row() : -1;
}

int ctlListBox::ItemFromScreenPoint(const QPoint& global) const {
    const QModelIndex index = indexAt(viewport()->mapFromGlobal(global));
    return index.isValid() ? index.row() : -1;
}

void ctlListBox::mousePressEvent(QMouseEvent* event) {
    // The event position is in viewport coordinates. It is mapped to widget coordinates, so
    // MouseDown reports twips from the widget's corner.
    const QPoint local = viewport()->mapTo(this, event->position().toPoint());
    // The hit test is made before the base class handles the press.
    const bool onItem = indexAt(event->position().toPoint()).isValid();
    QListWidget::mousePressEvent(event);
    emit MouseDown(ButtonNumber(event->button()), ShiftBits(event->modifiers()),
                   static_cast<float>(PixelsToTwipsX(local.x())), static_cast<float>(PixelsToTwipsY(local.y())));
    // Click follows MouseDown, and only for a left press on an item.
    if (onItem && event->button() == Qt::LeftButton) emit Click();
}

// A linear scan over every item; it returns -1 when nothing is selected.
int ctlListBox::SelectedRow() const {
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected()) return i;
    return -1;
}

// Throws 380 at MAX_ITEMS. When sorted, the new text goes after every item that compares equal or
// lower, so equal texts keep their order of addition. Example: a, B, c plus b gives a, B, b, c.
void ctlListBox::AddOne(const QString& text) {
    if (count() >= MAX_ITEMS) throw clsError::InvalidProperty();
    if (!m_bSorted) {
        addItem(text);
        return;
    }
    int pos = 0;
    while (pos < count() && QString::compare(item(pos)->text(), text, Qt::CaseInsensitive) <= 0) ++pos;
    insertItem(pos, text);
}

// Rebuilding the list drops the selection, so it is restored by exact text. With duplicate texts,
// the first equal item in the new order becomes current. Turning Sorted off leaves the present
// order.
void ctlListBox::ApplySorting() {
    if (!m_bSorted || count() < 2) return;
    const int selected = SelectedRow();
    const QString selectedText = selected >= 0 ? item(selected)->text() : QString();
    QStringList items;
    for (int i = 0; i < count(); ++i) items << item(i)->text();
    std::stable_sort(items.begin(), items.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    clear();
    addItems(items);
    if (selected >= 0) {
        const auto found = findItems(selectedText, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (!found.isEmpty()) setCurrentItem(found.first());
    }
}

bool ctlListBox::SetKindProp(const QString& name, const QVariant& value) {
    QString base;
    QList<qint32> idx;
    if (!ParseIndexedName(name, base, idx)) return false;
    if (!idx.isEmpty()) {
        if (idx.size() != 1) return false;
        if (base != QLatin1String("List") && base != QLatin1String("Selected")) return false;
        if (idx[0] < 0 || idx[0] >= count()) throw clsError::InvalidProperty();
        // List(i) replaces the text in place, and the item is not moved even when Sorted is on.
        // Selected(i) True selects that item alone; False only deselects it.
        if (base == QLatin1String("List")) item(idx[0])->setText(CStr(value));
        else if (CBool(value)) setCurrentRow(idx[0], QItemSelectionModel::ClearAndSelect);
        else item(idx[0])->setSelected(false);
        return true;
    }
    if (name == QLatin1String("List")) {
        const QStringList texts = ListTexts(value);
        clear();
        for (const QString& t : texts) {
            // The count is checked before AddOne, so an oversized list is cut off silently instead
            // of throwing 380.
            if (count() >= MAX_ITEMS) break;
            AddOne(t);
        }
        return true;
    }
    if (name == QLatin1String("AddItem")) { AddOne(CStr(value)); return true; }
    if (name == QLatin1String("Clear")) { clear(); return true; }
    if (name == QLatin1String("ListIndex")) {
        const qint32 i = CLng(value);
        if (i < -1 || i >= count()) throw clsError::InvalidProperty();
        // -1 clears the selection and the current row; any other index selects that item alone and
        // scrolls it into view.
        if (i < 0) {
            clearSelection();
            setCurrentRow(-1);
        } else {
            setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            scrollToItem(item(i));
        }
        return true;
    }
    if (name == QLatin1String("Sorted")) {
        m_bSorted = CBool(value);
        ApplySorting();
        return true;
    }
    // These names are read only, so setting them throws 380 instead of returning false.
    if (name == QLatin1String("Text") || name == QLatin1String("Style") || name == QLatin1String("ListCount"))
        throw clsError::InvalidProperty();
    return false;
}

bool ctlListBox::GetKindProp(const QString& name, QVariant& out) const {
    QString base;
    QList<qint32> idx;
    if (!ParseIndexedName(name, base, idx)) return false;
    if (!idx.isEmpty()) {
        // ItemFromPoint(x, y) is the only name with two indices; every other indexed name takes
        // exactly one.
        if (base == QLatin1String("ItemFromPoint") && idx.size() == 2) {
            out = static_cast<qint32>(ItemFromPoint(QPoint(idx[0], idx[1])));
            return true;
        }
        if (idx.size() != 1) return false;
        if (base != QLatin1String("List") && base != QLatin1String("Selected")) return false;
        if (idx[0] < 0 || idx[0] >= count()) throw clsError::InvalidProperty();
        if (base == QLatin1String("List")) out = item(idx[0])->text();
        else out = item(idx[0])->isSelected();
        return true;
    }
    if (name == QLatin1String("List")) {
        QStringList items;
        for (int i = 0; i < count(); ++i) items << item(i)->text();
        out = items;
        return true;
    }
    // Without an index, Selected gives one Boolean per item.
    if (name == QLatin1String("Selected")) {
        QVariantList flags;
        for (int i = 0; i < count(); ++i) flags << item(i)->isSelected();
        out = flags;
        return true;
    }
    if (name == QLatin1String("ListCount")) { out = static_cast<qint32>(count()); return true; }
    if (name == QLatin1String("ListIndex")) { out = static_cast<qint32>(SelectedRow()); return true; }
    if (name == QLatin1String("Text")) {
        const int row = SelectedRow();
        // Text is empty when nothing is selected.
        out = row >= 0 ? item(row)->text() : QString();
        return true;
    }
    if (name == QLatin1String("Sorted")) { out = m_bSorted; return true; }
    if (name == QLatin1String("Style")) { out = static_cast<qint32>(0); return true; }
    return false;
}

} // namespace qv
