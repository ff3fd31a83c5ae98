#pragma once
// modVarStore: opens the variable store a URL names (see clsVarStoreUrl for the
// forms). Callers in one process that open the same URL share one store object
// while any of them still holds it, so the main window and the binding dialog see
// one memory store and use one connection.
#include "runtime/IVarStore.h"

namespace qv {

// Throws clsError 5 for a malformed URL and 57 when the store cannot be opened.
// `maxIndexIfNew` is used only when the store does not exist yet; `lWaitMs` is the
// wait limit of a store opened here (IVarStore::SetWaitLimit), also while opening.
VarStoreRef OpenVarStore(const QString& url, qint32 maxIndexIfNew = 10000, qint32 lWaitMs = kDefaultStoreWaitMs);

} // namespace qv
