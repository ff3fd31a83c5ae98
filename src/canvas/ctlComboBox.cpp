/*
 * Drives a non-editable drop-down list from property names. Items are added one at a time through
 * AddOne, which finds the sorted place when Sorted is on and keeps "no selection" when nothing was
 * chosen. Bulk changes such as "List" and re-sorting run with signals blocked. Names with an
 * index, such as "List(3)", are split by ParseIndexedName before the plain names are tried. Only
 * the user's picks raise Click.
 */
#include "canvas/ctlComboBox.h"
#include "canvas/modIndexedName.h"
#include "canvas/modListTexts.h"
#include "canvas/modLiveControls.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QAbstractItemView>
#include <algorithm>

namespace qv {

ctlComboBox::ctlComboBox(QWidget* parent) : QComboBox(parent), clsLiveControlBase(KIND_COMBO) {
    AttachWidget(this);
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    // Default colours are stored as system colour numbers in the &H800000nn form.
    m_lBackColor = static_cast<qint32>(0x80000005);
    m_lForeColor = static_cast<qint32>(0x80000008);
    // The height is fixed from the size hint, so a height written as geometry is never shown.
    setFixedHeight(sizeHint().height());
    // activated fires only for user picks, so changes made by code raise no Click.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int) { emit Click(); });
}

void ctlComboBox::AppearanceChanged() {
    // The list part shows the same colours and font as the face.
    if (view()) {
        // The popup view is given the face's palette and font so that both parts look alike.
        view()->setPalette(palette());
        view()->setFont(font());
    }
    setFixedHeight(sizeHint().height());
    update();
}

void ctlComboBox::AddOne(const QString& text) {
    if (count() >= MAX_ITEMS) throw clsError::InvalidProperty();
    // Adding to an empty box would pick the first item; a new item is never chosen.
    const bool none = currentIndex() < 0;
    int pos = count();
    if (m_bSorted) {
        pos = 0;
        while (pos < count() && QString::compare(itemText(pos), text, Qt::CaseInsensitive) <= 0) ++pos;
    }
    insertItem(pos, text);
    if (none) setCurrentIndex(-1);
}

void ctlComboBox::ApplySorting() {
    if (!m_bSorted || count() < 2) return;
    const QString selected = currentIndex() >= 0 ? currentText() : QString();
    const bool hadSelection = currentIndex() >= 0;
    QStringList items;
    for (int i = 0; i < count(); ++i) items << itemText(i);
    // A stable sort keeps items that differ only in case in their present order.
    std::stable_sort(items.begin(), items.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    // Reselects by text; with duplicate texts findText returns the first one.
    setCurrentIndex(hadSelection ? findText(selected, Qt::MatchExactly) : -1);
}

bool ctlComboBox::SetKindProp(const QString& name, const QVariant& value) {
    QString base;
    QList<qint32> idx;
    // A name that cannot be parsed is not a kind name and is left to the common handling.
    if (!ParseIndexedName(name, base, idx)) return false;
    if (!idx.isEmpty()) {
        if (base != QLatin1String("List") || idx.size() != 1) return false;
        // Indexes are 0-based and must name an existing item.
        if (idx[0] < 0 || idx[0] >= count()) throw clsError::InvalidProperty();
        setItemText(idx[0], CStr(value));
        return true;
    }
    if (name == QLatin1String("List")) {
        const QStringList texts = ListTexts(value);
        const QSignalBlocker block(this);
        clear();
        for (const QString& t : texts) {
            // Stopping at MAX_ITEMS drops the extra texts instead of letting AddOne throw.
            if (count() >= MAX_ITEMS) break;
            AddOne(t);
        }
        // After the list is replaced, no item is selected.
        setCurrentIndex(-1);
        return true;
    }
    if (name == QLatin1String("AddItem")) { AddOne(CStr(value)); return true; }
    if (name == QLatin1String("Clear")) { clear(); return true; }
    if (name == QLatin1String("ListIndex")) {
        const qint32 i = CLng(value);
        // -1 clears the selection.
        if (i < -1 || i >= count()) throw clsError::InvalidProperty();
        setCurrentIndex(i);
        return true;
    }
    if (name == QLatin1String("Text")) {
        // The match is exact and case-sensitive; with duplicates the first one is selected.
        const int i = findText(CStr(value), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i < 0) throw clsError::InvalidProperty();
        setCurrentIndex(i);
        return true;
    }
    if (name == QLatin1String("Sorted")) {
        m_bSorted = CBool(value);
        ApplySorting();
        return true;
    }
    // Style is read-only here, so writing it is refused.
    if (name == QLatin1String("Style")) throw clsError::InvalidProperty();
    return false;
}

bool ctlComboBox::GetKindProp(const QString& name, QVariant& out) const {
    QString base;
    QList<qint32> idx;
    if (!ParseIndexedName(name, base, idx)) return false;
    if (!idx.isEmpty()) {
        if (base != QLatin1String("List") || idx.size() != 1) return false;
        if (idx[0] < 0 || idx[0] >= count()) throw clsError::InvalidProperty();
        out = itemText(idx[0]);
        return true;
    }
    if (name == QLatin1String("List")) {
        QStringList items;
        for (int i = 0; i < count(); ++i) items << itemText(i);
        out = items;
        return true;
    }
    if (name == QLatin1String("ListCount")) { out = static_cast<qint32>(count()); return true; }
    if (name == QLatin1String("ListIndex")) { out = static_cast<qint32>(currentIndex()); return true; }
    if (name == QLatin1String("Text")) { out = currentIndex() >= 0 ? currentText() : QString(); return true; }
    if (name == QLatin1String("Sorted")) { out = m_bSorted; return true; }
    if (name == QLatin1String("Style")) { out = static_cast<qint32>(2); return true; }
    // The real pixel height is converted to twips at the current zoom.
    if (name == QLatin1String("Height")) { out = static_cast<qint32>(Zoom().ToTwipsY(height())); return true; }
    return false;
}

} // namespace qv
