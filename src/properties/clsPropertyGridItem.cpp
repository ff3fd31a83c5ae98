/*
 * Converts and stores a row's value by its type id, and reads the row's list texts from Contents,
 * which may hold either a string list or a list of variants.
 */
#include "properties/clsPropertyGridItem.h"
#include "platform/modVariant.h"
#include <QStringList>

namespace qv {

QVariant clsPropertyGridItem::ConvertForType(qint32 lTypeID, const QVariant& v) {
    switch (lTypeID) {
    case PROPTYPE_TEXT: return QVariant(CStr(v));
    case PROPTYPE_BOOL: return QVariant(CBool(v));
    case PROPTYPE_LONG:
    case PROPTYPE_HEX: return QVariant(CLng(v));
    case PROPTYPE_DOUBLE: return QVariant(CDbl(v));
    // Read-only, list, suggest, dialog and any unknown type id keep the value as given, with no
    // conversion and no throw.
    default: return v;
    }
}

void clsPropertyGridItem::SetValue(const QVariant& v) { m_vValue = ConvertForType(m_lTypeID, v); }

QStringList clsPropertyGridItem::ContentTexts() const {
    if (m_vContents.typeId() == QMetaType::QStringList) return m_vContents.toStringList();
    QStringList out;
    if (m_vContents.typeId() == QMetaType::QVariantList) {
        for (const QVariant& e : m_vContents.toList()) {
            // An element with no text form becomes an empty text rather than being dropped, so
            // text k still matches list position k.
            try {
                out << CStr(e);
            } catch (const clsError&) {
                out << QString();
            }
        }
    }
    return out;
}

} // namespace qv
