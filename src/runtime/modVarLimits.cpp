/*
 * Opens a new engine, adds a controller of the shown provider to workspace 0 and reads its
 * "@VARS_MAX" variable as a Long; the engine is released on return.
 */
#include "runtime/modVarLimits.h"
#include "platform/modVariant.h"
#include "runtime/clsVarEngine.h"

namespace qv {

qint32 LargestVariableNumber() {
    const auto engine = std::make_shared<clsVarEngine>();
    const VarControllerRef ctl = engine->Workspaces(0)->Controllers().Add(
        QString(), QStringLiteral("ZelkProv.DataStore"), QString(), QString());
    return CLng(ctl->Variables().Add(QStringLiteral("@VARS_MAX"), QString())->Value());
}

} // namespace qv
