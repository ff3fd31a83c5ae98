#pragma once
// clsCollection: the keyed collection of the system ("Collection" in panel files).
// Keeps insertion order, counts positions from 1, and holds each element under an
// optional text key that is unique without regard to case. The collection owns
// what it holds (object elements are shared references). Every Add, Remove and
// Clear moves PropertyRevision().
#include "platform/clsObject.h"
#include <QHash>
#include <QVariant>
#include <vector>

namespace qv {

class clsCollection : public clsObject {
public:
    const clsTypeInfo& TypeInfo() const override;

    // Appends (or inserts before/after a position or key). Throws clsError 457 when
    // the key is already used, 5 for an empty key text, 9 for a bad before/after.
    void Add(const QVariant& item, const QVariant& key = {}, const QVariant& before = {},
             const QVariant& after = {});
    qint32 Count() const { return static_cast<qint32>(m_entries.size()); }
    // Item by position (number, from 1) or key (text). Throws clsError 9 when absent.
    QVariant Item(const QVariant& indexOrKey) const;
    // Like Item, but an empty Variant instead of an error.
    QVariant ItemOrEmpty(const QVariant& indexOrKey) const;
    // Removes by position or key. Throws clsError 9 when absent.
    void Remove(const QVariant& indexOrKey);
    void Clear();

    // Position (from 1) of the key, 0 when absent.
    int IndexOfKey(const QString& key) const;
    const QVariant& At(int position) const { return m_entries.at(position - 1).value; }
    const QString& KeyAt(int position) const { return m_entries.at(position - 1).key; }
    QVariantList Items() const;

    // The object at a position, cast to a class; null when it is not one.
    template <class U> std::shared_ptr<U> ObjectAt(int position) const {
        const QVariant& v = At(position);
        if (v.metaType() != QMetaType::fromType<ObjectRef>()) return {};
        return std::dynamic_pointer_cast<U>(v.value<ObjectRef>());
    }

private:
    int Resolve(const QVariant& indexOrKey) const; // 0 when absent
    void Reindex();
    struct Entry {
        QVariant value;
        QString key;
    };
    std::vector<Entry> m_entries;
    QHash<QString, int> m_keyToPos; // lower-case key -> position from 1
};

using CollectionRef = std::shared_ptr<clsCollection>;

} // namespace qv
