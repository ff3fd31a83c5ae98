#pragma once
// clsMemoryVarStore: the variable store of URL "memory:" — elements kept in this
// process only, for tests and for running panels without any outside store.
// OpenVarStore hands every opener of the same memory URL the same instance while
// one of them holds it.
#include "runtime/IVarStore.h"
#include "runtime/clsVarStampMirror.h"
#include "runtime/modVarCodec.h"
#include <vector>

namespace qv {

class clsMemoryVarStore : public IVarStore {
public:
    explicit clsMemoryVarStore(qint32 maxIndex = 10000, QString url = QStringLiteral("memory:"));

    QString DisplayUrl() const override { return m_strUrl; }
    qint32 MaxIndex() override { return m_cMirror.MaxIndex(); }
    QVariant GetValue(qint32 index) override;
    void SetValue(qint32 index, const QVariant& value) override;
    bool SetValueIfUnchanged(qint32 index, const QVariant& value, const VarStamp& seen) override;
    QList<bool> SetValues(const QList<VarWrite>& writes) override;
    VarStamp GetStamp(qint32 index) override;
    QList<VarStamp> GetStamps(const QList<qint32>& indexes) override;
    void Poll() override {}
    VarStamp CachedStamp(qint32 index) override { return GetStamp(index); }
    qint64 ChangeSequence() override { return m_cMirror.Sequence(); }
    QList<qint32> ChangedSince(qint64& cursor) override;

    // Presets an element's write counter (tests of the wrap-around).
    void SetCounter(qint32 index, qint32 count);

private:
    // Stores an encoded value and moves the element's stamps.
    void Store(qint32 index, const EncodedVar& e);

    QString m_strUrl;
    std::vector<QVariant> m_vValues;
    clsVarStampMirror m_cMirror;
};

} // namespace qv
