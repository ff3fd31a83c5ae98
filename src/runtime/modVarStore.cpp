/*
 * Opens variable stores by URL and hands out one shared object per trimmed URL while any caller
 * still holds it. Parsing, which throws for a malformed URL, runs before the lock; the parsed kind
 * then picks the memory, SQLite or Redis implementation.
 */
#include "runtime/modVarStore.h"
#include "platform/modDebug.h"
#include "runtime/clsMemoryVarStore.h"
#include "runtime/clsRedisVarStore.h"
#include "runtime/clsSqliteVarStore.h"
#include "runtime/clsVarStoreUrl.h"
#include <QHash>
#include <QMutex>

namespace qv {

VarStoreRef OpenVarStore(const QString& url, qint32 maxIndexIfNew, qint32 lWaitMs) {
    static QMutex mutex;
    static QHash<QString, std::weak_ptr<IVarStore>> open;
    const clsVarStoreUrl parsed = clsVarStoreUrl::Parse(url);
    if (maxIndexIfNew > kMaxVarIndex) IVarStore::RequestedMaxIndex(maxIndexIfNew);
    // Keyed on the URL text, so two spellings of one store that differ by more than outer blanks
    // get separate objects.
    const QString key = url.trimmed();
    QMutexLocker lock(&mutex);
    // An expired entry fails lock() and is overwritten by the insert below; entries are never
    // removed.
    if (VarStoreRef existing = open.value(key).lock()) return existing;
    VarStoreRef store;
    switch (parsed.eKind) {
    case clsVarStoreUrl::Kind::Memory:
        store = std::make_shared<clsMemoryVarStore>(maxIndexIfNew, parsed.DisplayUrl());
        break;
    case clsVarStoreUrl::Kind::Sqlite:
        store = std::make_shared<clsSqliteVarStore>(parsed.strPath, maxIndexIfNew, lWaitMs);
        break;
    case clsVarStoreUrl::Kind::Redis:
    case clsVarStoreUrl::Kind::RedisUnix:
        store = std::make_shared<clsRedisVarStore>(parsed, maxIndexIfNew, lWaitMs);
        break;
    }
    open.insert(key, store);
    DebugPrint(QStringLiteral("Variable store opened: ") + store->DisplayUrl());
    return store;
}

} // namespace qv
