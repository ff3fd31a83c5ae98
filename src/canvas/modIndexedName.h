#pragma once
// modIndexedName: the indexed property names of the collection-style live controls
// ("List(3)", "TextMatrix(2,1)", "ColWidth(0)"). Models reach every part of a live
// control through ILiveControl's name-based SetProp/GetProp, so an element of an
// indexed property is named with its indices in brackets, as a script would write it.
#include <QList>
#include <QString>

namespace qv {

// Splits "Base(i,j)" into "Base" and its whole-number indices. A name without
// brackets gives no indices. False for a malformed name (unclosed bracket, an
// index that is not a whole number in the 32-bit range).
inline bool ParseIndexedName(const QString& name, QString& base, QList<qint32>& indices) {
    indices.clear();
    const qsizetype open = name.indexOf(QLatin1Char('('));
    if (open < 0) {
        base = name;
        return true;
    }
    if (!name.endsWith(QLatin1Char(')')) || open == 0) return false;
    base = name.left(open);
    const QString inner = name.mid(open + 1, name.size() - open - 2);
    for (const QString& part : inner.split(QLatin1Char(','))) {
        bool ok = false;
        const qint32 v = part.trimmed().toInt(&ok);
        if (!ok) return false;
        indices << v;
    }
    return true;
}

} // namespace qv
