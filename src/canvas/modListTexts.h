#pragma once
// modListTexts: how the list-style live controls (combo box, list box) read a
// whole list given to them at run time or by a script: a string list as it is,
// an array element by element. Free functions, any thread, no state.
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include <QStringList>
#include <QVariant>

namespace qv {

// The texts of a list value. Anything but a string list or an array throws
// clsError 13; an array element that is no text is left out on its own.
inline QStringList ListTexts(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList) throw clsError::TypeMismatch();
    QStringList texts;
    for (const QVariant& v : value.toList()) {
        try {
            texts << CStr(v);
        } catch (const clsError&) {
            // an element that is no text is refused on its own
        }
    }
    return texts;
}

} // namespace qv
