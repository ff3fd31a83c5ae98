/*
 * Keeps the rows in a vector in order of addition, with a hash from lower-cased Caption to vector
 * position beside it. Add, Item and Remove all look up through that hash, and Remove rebuilds it
 * after every erase because later positions shift. Resolve turns a key or a number into a
 * position, or into -1.
 */
#include "properties/clsPropertyGridItems.h"
#include "platform/modVariant.h"

namespace qv {

void clsPropertyGridItems::Clear() {
    m_colRows.clear();
    m_keyToPos.clear();
}

PropertyItemRef clsPropertyGridItems::Add(const QString& strKey, std::optional<qint32> lTypeID,
                                          const std::optional<QVariant>& vValue,
                                          const std::optional<QString>& strDescription,
                                          const std::optional<QVariant>& vContents,
                                          const std::optional<QVariant>& vTag) {
    // The key is checked first, so a duplicate throws before a row is built.
    if (m_keyToPos.contains(strKey.toLower())) throw clsError::KeyInUse();
    auto item = std::make_shared<clsPropertyGridItem>();
    item->SetCaption(strKey);
    if (lTypeID) item->SetTypeID(*lTypeID);
    // If this conversion throws, the hash and vector are still untouched, so nothing is added.
    if (vValue) item->SetValue(*vValue);
    QString text;
    try {
        text = CStr(item->Value());
    } catch (const clsError&) {
        text.clear();
    }
    item->SetText(text);
    if (strDescription) item->SetDescription(*strDescription);
    if (vContents) item->SetContents(*vContents);
    if (vTag) item->SetTag(*vTag);
    // The new row's position is the count before the push. With 3 rows, the new key maps to 3 and
    // the row lands at index 3.
    m_keyToPos.insert(strKey.toLower(), Count());
    m_colRows.push_back(item);
    return item;
}

qint32 clsPropertyGridItems::Resolve(const QVariant& vIndex) const {
    switch (VarTypeOf(vIndex)) {
    case VarType::String: return IndexOfKey(vIndex.toString());
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte:
    case VarType::Single:
    case VarType::Double: {
        qint32 n = 0;
        // A number that cannot be converted to a Long answers -1, so Item gives none and Remove
        // throws 9; Resolve itself never throws.
        try {
            n = CLng(vIndex);
        } catch (const clsError&) {
            return -1;
        }
        return n >= 0 && n < Count() ? n : -1;
    }
    // Any other kind of value, such as an empty or Boolean one, finds no row.
    default: return -1;
    }
}

qint32 clsPropertyGridItems::IndexOfKey(const QString& strKey) const {
    return m_keyToPos.value(strKey.toLower(), -1);
}

PropertyItemRef clsPropertyGridItems::Item(const QVariant& vIndex) const {
    const qint32 i = Resolve(vIndex);
    return i < 0 ? nullptr : m_colRows[size_t(i)];
}

void clsPropertyGridItems::Remove(const QVariant& vIndex) {
    const qint32 i = Resolve(vIndex);
    if (i < 0) throw clsError::SubscriptOutOfRange();
    m_colRows.erase(m_colRows.begin() + i);
    // The erase shifts later rows down. Removing position 1 of 4 moves the rows at 2 and 3 to 1
    // and 2, so every stored position is rebuilt.
    Reindex();
}

void clsPropertyGridItems::Reindex() {
    m_keyToPos.clear();
    // Keys are rebuilt from each row's current Caption.
    for (qint32 i = 0; i < Count(); ++i) m_keyToPos.insert(m_colRows[size_t(i)]->Caption().toLower(), i);
}

} // namespace qv
