#pragma once
// clsVarEngine: entry of the variable engine link. The opening sequence is
//   engine -> Workspaces(0) -> Controllers().Add("", "ZelkProv.DataStore", "", "")
//   -> Variables().Add("@VARS") / Add("@VARS_MAX") / Add("@VARSDB_MAX").
// The provider "ZelkProv.DataStore" opens the variable store of the current store
// URL (CurrentVarStoreUrl: --vars, QUORVEL_VARS, or the default file); non-empty
// controller options name another store URL. The engine owns its one workspace,
// the workspace its controllers collection; controllers and variables are shared
// with the callers that hold them.
#include "runtime/clsVarController.h"

namespace qv {

class clsVarControllers {
public:
    // Opens the store (clsError 5 / 57 on failure); an unknown provider throws
    // clsError 429.
    VarControllerRef Add(const QString& name, const QString& provider, const QString& machine,
                         const QString& options);
    qint32 Count() const { return static_cast<qint32>(m_colItems.size()); }
    VarControllerRef Item(qint32 position) const; // 1-based

private:
    QList<VarControllerRef> m_colItems;
};

class clsVarWorkspace {
public:
    clsVarControllers& Controllers() { return m_colControllers; }

private:
    clsVarControllers m_colControllers;
};

using VarWorkspaceRef = std::shared_ptr<clsVarWorkspace>;

class clsVarEngine {
public:
    clsVarEngine();
    // The workspace at `index`; the engine has exactly workspace 0 (clsError 9 otherwise).
    VarWorkspaceRef Workspaces(qint16 index) const;

private:
    VarWorkspaceRef m_objWorkspace;
};

} // namespace qv
