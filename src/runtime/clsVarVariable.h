#pragma once
// clsVarVariable: one variable of the engine link, added to a controller by name.
// "@VARS" is the array of panel variables: select an element with SetIndex, then
// read or write its Value and read its two stamps (TimeStamp, WriteCount).
// "@VARS_MAX" and "@VARSDB_MAX" are read-only scalars holding the highest element
// number of the store. The variable shares the store with its controller; dropping
// the last reference closes nothing else.
//
// Stamps are live by default. A caller that reads the stamps of many elements per
// tick calls Refresh() once at the start of the tick: from then on the stamps come
// from the snapshot that Refresh took (plus this process's own writes), which costs
// one cheap check per tick instead of one look-up per element.
#include "runtime/IVarStore.h"
#include <QString>
#include <QVariant>

namespace qv {

class clsVarVariable {
public:
    enum class Kind { Array, MaxIndex };

    clsVarVariable(QString name, Kind kind, VarStoreRef store);

    const QString& Name() const { return m_strName; }
    const VarStoreRef& Store() const { return m_objStore; }

    // Selects the element the following calls address; the number is converted
    // like a Long (clsError 13/6 for a value that is no 32-bit number).
    void SetIndex(const QVariant& index);
    qint32 Index() const { return m_lIndex; }

    // Value of the selected element (clsError 9 when it is out of range);
    // for the scalar variables the highest element number as a Long.
    QVariant Value();
    // Writes the selected element; the scalar variables refuse (clsError 387).
    void SetValue(const QVariant& value);

    // Date Variant of the last write (Date 0 for a never-written element).
    QVariant TimeStamp();
    // The second stamp: the element's write counter.
    qint32 WriteCount();
    // Both stamps in one look-up.
    VarStamp Stamp();

    // Takes a stamp snapshot (see above) and switches the stamps to it.
    void Refresh();

private:
    QString m_strName;
    Kind m_eKind;
    VarStoreRef m_objStore;
    qint32 m_lIndex = 0;
    bool m_bSnapshot = false;
};

using VarVariableRef = std::shared_ptr<clsVarVariable>;

} // namespace qv
