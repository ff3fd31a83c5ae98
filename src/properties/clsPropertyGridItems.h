#pragma once
// clsPropertyGridItems: the rows of the property grid or of the catalogue, in order
// of addition, each under its Caption as key; keys compare without regard to
// letter case. The collection shares its rows (PropertyItemRef) with its readers.
//
// Errors: Add with a key already present and Remove of a missing row throw
// clsError; Item never does — a missing key or position gives none.
#include "properties/clsPropertyGridItem.h"
#include <QHash>
#include <optional>
#include <vector>

namespace qv {

class clsPropertyGridItems {
public:
    void Clear();
    // Creates a row and sets, in this order: Caption = strKey; TypeID, if given;
    // Value, if given (converted by the type; a failure throws and nothing is
    // added); Text = the text form of Value (empty when there is none or it has
    // none); Description, Contents and Tag, if given. Then adds it under strKey.
    // clsError 457 when the key is present already (nothing added).
    PropertyItemRef Add(const QString& strKey, std::optional<qint32> lTypeID = std::nullopt,
                        const std::optional<QVariant>& vValue = std::nullopt,
                        const std::optional<QString>& strDescription = std::nullopt,
                        const std::optional<QVariant>& vContents = std::nullopt,
                        const std::optional<QVariant>& vTag = std::nullopt);
    // A text is a key; a number n is the row at position n counted from 0.
    // None when there is no such row.
    PropertyItemRef Item(const QVariant& vIndex) const;
    qint32 Count() const { return static_cast<qint32>(m_colRows.size()); }
    // Removes the row Item(vIndex) would give; clsError 9 when there is none.
    void Remove(const QVariant& vIndex);
    // Position (from 0) of a key, -1 when absent.
    qint32 IndexOfKey(const QString& strKey) const;

    // Enumeration in insertion order.
    std::vector<PropertyItemRef>::const_iterator begin() const { return m_colRows.begin(); }
    std::vector<PropertyItemRef>::const_iterator end() const { return m_colRows.end(); }

private:
    qint32 Resolve(const QVariant& vIndex) const; // -1 when absent
    void Reindex();
    std::vector<PropertyItemRef> m_colRows;
    QHash<QString, qint32> m_keyToPos; // lower-case key -> position from 0
};

using PropertyItemsRef = std::shared_ptr<clsPropertyGridItems>;

} // namespace qv
