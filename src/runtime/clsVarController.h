#pragma once
// clsVarController: a controller of the engine link, bound to one variable store.
// Its Variables() collection hands out the named variables ("@VARS", "@VARS_MAX",
// "@VARSDB_MAX"). The controller owns its variables collection and shares the
// store with the variables it made.
#include "runtime/clsVarVariable.h"
#include <QList>

namespace qv {

class clsVarVariables {
public:
    explicit clsVarVariables(VarStoreRef store) : m_objStore(std::move(store)) {}
    // Adds a variable by name (options are accepted and ignored). Unknown names
    // throw clsError 5.
    VarVariableRef Add(const QString& name, const QString& options = QString());
    qint32 Count() const { return static_cast<qint32>(m_colItems.size()); }
    VarVariableRef Item(qint32 position) const; // 1-based

private:
    VarStoreRef m_objStore;
    QList<VarVariableRef> m_colItems;
};

class clsVarController {
public:
    clsVarController(QString name, VarStoreRef store);
    const QString& Name() const { return m_strName; }
    clsVarVariables& Variables() { return m_colVariables; }
    const VarStoreRef& Store() const { return m_objStore; }

private:
    QString m_strName;
    VarStoreRef m_objStore;
    clsVarVariables m_colVariables;
};

using VarControllerRef = std::shared_ptr<clsVarController>;

} // namespace qv
