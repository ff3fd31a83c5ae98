#pragma once
// BridgeRig: a bridge running in the test's own thread between a fresh memory
// store (or one the test gives) and the devices of a map given as JSON text
// ("PORT" in it is replaced by the test server's port). Keeps every report line.
#include "bridge/clsBridge.h"
#include "bridge/clsTagMap.h"
#include "runtime/modVarStore.h"
#include <QStringList>
#include <QtTest>
#include <memory>

class BridgeRig {
public:
    explicit BridgeRig(const QString& mapJson, int port = 0, qint32 maxIndex = 200)
        : BridgeRig(mapJson, port, FreshStore(maxIndex)) {}
    // The same on a store the test made (one that plays another writer, say).
    BridgeRig(const QString& mapJson, int port, qv::VarStoreRef useStore) {
        store = std::move(useStore);
        QString text = mapJson;
        text.replace(QStringLiteral("PORT"), QString::number(port));
        map = qv::clsTagMap::Parse(text.toUtf8(), QStringLiteral("rig.json"));
        if (!map.Ok()) qWarning("%s", qPrintable(map.Errors().join('\n')));
        bridge = std::make_unique<qv::clsBridge>(map, store, [this](const QString& r) { reports << r; });
    }
    ~BridgeRig() { bridge->Stop(); }

    bool Start() { return map.Ok() && bridge->Start(); }

    // Reports that contain `text`.
    int Reported(const QString& text) const {
        int n = 0;
        for (const QString& r : reports) n += r.contains(text) ? 1 : 0;
        return n;
    }
    qint32 WriteCount(qint32 element) const { return store->GetStamp(element).lCount; }
    qv::LinkStatus Status(int device = 0) const { return bridge->Statuses().value(device).status; }
    // Lets the event loop (and so the bridge) run for `ms` milliseconds.
    static void Run(int ms) { QTest::qWait(ms); }

    static qv::VarStoreRef FreshStore(qint32 maxIndex) {
        static int s_lStore = 0;
        return qv::OpenVarStore(QStringLiteral("memory:bridge-rig-%1").arg(++s_lStore), maxIndex);
    }

    qv::VarStoreRef store;
    qv::clsTagMap map;
    std::unique_ptr<qv::clsBridge> bridge;
    QStringList reports;
};
