/*
 * Implements the keyed collection: entries sit in a vector in insertion order, and a hash maps
 * each lower-cased key to its position counted from 1. Every lookup goes through Resolve, which
 * turns a text into a key lookup and a number into a checked position, answering 0 for anything
 * absent. Add and Remove keep the hash in step: a change at the end touches only its own key,
 * while any other change shifts positions and rebuilds the whole hash with Reindex. TypeInfo
 * exposes Add, Count, Item, Remove and enumeration through the type system.
 */
#include "platform/clsCollection.h"
#include "platform/clsTypeInfo.h"

namespace qv {

const clsTypeInfo& clsCollection::TypeInfo() const {
    static const clsTypeInfo info =
        clsTypeBuilder<clsCollection>("Collection")
            .Method("Add", VarType::Void, 4,
                    [](clsCollection& c, QVariantList& a) {
                        while (a.size() < 4) a.append(QVariant());
                        c.Add(a[0], a[1], a[2], a[3]);
                        return QVariant();
                    })
            // Count is a method, not a property: a collection's element in a panel
            // file holds only its items.
            .Method("Count", VarType::Long, 0, [](clsCollection& c, QVariantList&) { return QVariant(c.Count()); })
            .Getter("Item", VarType::Variant, 1,
                    [](clsCollection& c, QVariantList& a) {
                        // A call without an argument is an invalid call, not an absent item.
                        if (a.isEmpty()) throw clsError::InvalidCall();
                        return c.Item(a[0]);
                    })
            .Method("Remove", VarType::Void, 1,
                    [](clsCollection& c, QVariantList& a) {
                        if (a.isEmpty()) throw clsError::InvalidCall();
                        c.Remove(a[0]);
                        return QVariant();
                    })
            .Enumerator("_NewEnum", [](clsCollection& c) { return c.Items(); })
            .Build();
    return info;
}

int clsCollection::IndexOfKey(const QString& key) const {
    return m_keyToPos.value(key.toLower(), 0);
}

int clsCollection::Resolve(const QVariant& indexOrKey) const {
    const VarType t = VarTypeOf(indexOrKey);
    if (t == VarType::String) return IndexOfKey(indexOrKey.toString());
    if (t == VarType::Empty || t == VarType::Null || t == VarType::Object) return 0;
    // Numbers go through CLng; a value outside 1..Count, or one that cannot be converted, gives 0.
    // For example, position 4 of a three-element collection gives 0.
    try {
        const qint32 pos = CLng(indexOrKey);
        return pos >= 1 && pos <= Count() ? pos : 0;
    } catch (const clsError&) {
        return 0;
    }
}

void clsCollection::Reindex() {
    m_keyToPos.clear();
    for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
        if (!m_entries[i].key.isEmpty()) m_keyToPos.insert(m_entries[i].key.toLower(), i + 1);
}

void clsCollection::Add(const QVariant& item, const QVariant& key, const QVariant& before, const QVariant& after) {
    QString k;
    // An Empty or Null key means no key, but a key that converts to an empty text is refused.
    if (!IsEmptyVariant(key) && !IsNullVariant(key)) {
        k = CStr(key);
        if (k.isEmpty()) throw clsError::InvalidCall();
        if (m_keyToPos.contains(k.toLower())) throw clsError::KeyInUse();
    }
    int insertAt = Count(); // zero-based insert position
    // When both are given, before wins. With before 2 the insert goes at index 1; with after 2 it
    // goes at index 2.
    if (!IsEmptyVariant(before)) {
        const int p = Resolve(before);
        if (!p) throw clsError::SubscriptOutOfRange();
        insertAt = p - 1;
    } else if (!IsEmptyVariant(after)) {
        const int p = Resolve(after);
        if (!p) throw clsError::SubscriptOutOfRange();
        insertAt = p;
    }
    m_entries.insert(m_entries.begin() + insertAt, Entry{item, k});
    NotePropertyWrite();
    // Only an insert at the end leaves existing positions unchanged. Anywhere else every later
    // position moves up by one, so the whole map is rebuilt.
    if (insertAt == Count() - 1) {
        if (!k.isEmpty()) m_keyToPos.insert(k.toLower(), insertAt + 1);
    } else {
        Reindex();
    }
}

QVariant clsCollection::Item(const QVariant& indexOrKey) const {
    const int p = Resolve(indexOrKey);
    if (!p) throw clsError::SubscriptOutOfRange();
    return m_entries[p - 1].value;
}

QVariant clsCollection::ItemOrEmpty(const QVariant& indexOrKey) const {
    const int p = Resolve(indexOrKey);
    return p ? m_entries[p - 1].value : QVariant();
}

void clsCollection::Remove(const QVariant& indexOrKey) {
    const int p = Resolve(indexOrKey);
    if (!p) throw clsError::SubscriptOutOfRange();
    const bool last = p == Count();
    // The key is copied before the erase because the entry is gone afterwards.
    const QString key = m_entries[p - 1].key;
    m_entries.erase(m_entries.begin() + (p - 1));
    NotePropertyWrite();
    // Removing the last entry moves no other position, so only its own key is dropped.
    if (last) {
        if (!key.isEmpty()) m_keyToPos.remove(key.toLower());
    } else {
        Reindex();
    }
}

void clsCollection::Clear() {
    m_entries.clear();
    NotePropertyWrite();
    m_keyToPos.clear();
}

QVariantList clsCollection::Items() const {
    QVariantList out;
    out.reserve(Count());
    for (const auto& e : m_entries) out.append(e.value);
    return out;
}

} // namespace qv
