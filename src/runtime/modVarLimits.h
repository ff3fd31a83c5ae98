#pragma once
// modVarLimits: what the variable store the program uses allows, for callers that
// only need its limits (the binding dialog's caller). Each call opens an engine
// link of its own to the store in use (CurrentVarStoreUrl) and drops it before it
// returns. User-interface thread, as every engine link.
#include <QtGlobal>

namespace qv {

// The largest variable number of the store ("@VARS_MAX"). Throws clsError (or
// another std::exception) when the store cannot be opened or read.
qint32 LargestVariableNumber();

} // namespace qv
