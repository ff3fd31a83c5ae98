/*
 * Implements the engine link's object chain: the engine keeps one workspace, the workspace's
 * controllers collection opens one variable store per controller, and each controller's variables
 * collection makes variables that share that store. A controller's store comes from its options
 * when they hold text, otherwise from the current store URL. A variable forwards every read and
 * write to the store. "@VARS" addresses the element picked by SetIndex, while the two max names
 * report the store's highest element number. Refresh switches a variable's stamps from live
 * look-ups to the store's mirror.
 */
#include "runtime/clsVarEngine.h"
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include "runtime/clsVarStoreUrl.h"
#include "runtime/modVarStore.h"

namespace qv {

namespace {
const QString& ProviderName() {
    static const QString name = QStringLiteral("ZelkProv.DataStore");
    return name;
}
} // namespace

// The one workspace is made here and handed out as the same shared object on every Workspaces(0)
// call.
clsVarEngine::clsVarEngine() : m_objWorkspace(std::make_shared<clsVarWorkspace>()) {}

VarWorkspaceRef clsVarEngine::Workspaces(qint16 index) const {
    if (index != 0) throw clsError::SubscriptOutOfRange();
    return m_objWorkspace;
}

VarControllerRef clsVarControllers::Add(const QString& name, const QString& provider, const QString& machine,
                                        const QString& options) {
    Q_UNUSED(machine);
    if (provider.compare(ProviderName(), Qt::CaseInsensitive) != 0)
        throw clsError(429, QStringLiteral("Provider not available: ") + provider);
    // Options that are empty or only blanks fall back to the current URL; otherwise the trimmed
    // text is the URL, so " sqlite:/tmp/v.db " opens "sqlite:/tmp/v.db".
    const QString url = options.trimmed().isEmpty() ? CurrentVarStoreUrl() : options.trimmed();
    // The link serves the window: its store may never hold the window for long.
    auto controller = std::make_shared<clsVarController>(name, OpenVarStore(url, 10000, kRunTickStoreWaitMs));
    m_colItems.append(controller);
    return controller;
}

VarControllerRef clsVarControllers::Item(qint32 position) const {
    // 1-based: with three controllers, positions 1..3 are valid and 0 or 4 throw.
    if (position < 1 || position > m_colItems.size()) throw clsError::SubscriptOutOfRange();
    return m_colItems[position - 1];
}

// m_objStore copies `store` before m_colVariables moves it, because members are built in
// declaration order; both end up holding the store.
clsVarController::clsVarController(QString name, VarStoreRef store)
    : m_strName(std::move(name)), m_objStore(store), m_colVariables(std::move(store)) {}

VarVariableRef clsVarVariables::Add(const QString& name, const QString& options) {
    Q_UNUSED(options);
    clsVarVariable::Kind kind;
    // Names compare case-insensitively, so "@vars" selects the array; both max names give the same
    // kind.
    if (name.compare(QLatin1String("@VARS"), Qt::CaseInsensitive) == 0) kind = clsVarVariable::Kind::Array;
    else if (name.compare(QLatin1String("@VARS_MAX"), Qt::CaseInsensitive) == 0 ||
             name.compare(QLatin1String("@VARSDB_MAX"), Qt::CaseInsensitive) == 0)
        kind = clsVarVariable::Kind::MaxIndex;
    else
        throw clsError(5, QStringLiteral("Unknown variable: ") + name);
    auto variable = std::make_shared<clsVarVariable>(name, kind, m_objStore);
    m_colItems.append(variable);
    return variable;
}

VarVariableRef clsVarVariables::Item(qint32 position) const {
    if (position < 1 || position > m_colItems.size()) throw clsError::SubscriptOutOfRange();
    return m_colItems[position - 1];
}

clsVarVariable::clsVarVariable(QString name, Kind kind, VarStoreRef store)
    : m_strName(std::move(name)), m_eKind(kind), m_objStore(std::move(store)) {}

// Only converted here; an out-of-range number shows up when Value or SetValue reaches the store.
void clsVarVariable::SetIndex(const QVariant& index) { m_lIndex = CLng(index); }

QVariant clsVarVariable::Value() {
    // The max kinds ignore m_lIndex and do no element look-up.
    if (m_eKind == Kind::MaxIndex) return m_objStore->MaxIndex();
    return m_objStore->GetValue(m_lIndex);
}

void clsVarVariable::SetValue(const QVariant& value) {
    if (m_eKind == Kind::MaxIndex) throw clsError::SetNotPermitted();
    m_objStore->SetValue(m_lIndex, value);
}

VarStamp clsVarVariable::Stamp() {
    if (m_eKind == Kind::MaxIndex) return VarStamp{};
    // After the first Refresh the flag stays set, so every later stamp comes from the mirror.
    return m_bSnapshot ? m_objStore->CachedStamp(m_lIndex) : m_objStore->GetStamp(m_lIndex);
}

QVariant clsVarVariable::TimeStamp() { return Stamp().TimeStampVariant(); }

qint32 clsVarVariable::WriteCount() { return Stamp().lCount; }

void clsVarVariable::Refresh() {
    // Poll runs before the switch so the snapshot the stamps now read is current for this tick.
    m_objStore->Poll();
    m_bSnapshot = true;
}

} // namespace qv
