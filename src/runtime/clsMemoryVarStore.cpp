#include "runtime/clsMemoryVarStore.h"
#include "runtime/modVarCodec.h"
#include <QDateTime>
#include <limits>

namespace qv {

clsMemoryVarStore::clsMemoryVarStore(qint32 maxIndex, QString url) : m_strUrl(std::move(url)) {
    if (maxIndex < 0) maxIndex = 0;
    m_vValues.resize(static_cast<size_t>(maxIndex) + 1);
    m_cMirror.Reset(maxIndex);
}

QVariant clsMemoryVarStore::GetValue(qint32 index) {
    CheckIndex(index, MaxIndex());
    return m_vValues[static_cast<size_t>(index)];
}

void clsMemoryVarStore::SetValue(qint32 index, const QVariant& value) {
    CheckIndex(index, MaxIndex());
    // The same check the other stores make, so that a value that works here
    // also works against a file or a server.
    Store(index, EncodeVarValue(value));
}

void clsMemoryVarStore::Store(qint32 index, const EncodedVar& e) {
    // Keep exactly what the other stores would give back (e.g. a float stays a float,
    // a 64-bit integer becomes a double).
    m_vValues[static_cast<size_t>(index)] = DecodeVarValue(e.strType, e.varRaw, index);
    VarStamp s = m_cMirror.Stamp(index);
    s.llTimeMs = QDateTime::currentMSecsSinceEpoch();
    s.lCount = s.lCount == std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::min() : s.lCount + 1;
    const qint64 seq = m_cMirror.Sequence() + 1;
    m_cMirror.Record(index, s, seq);
    m_cMirror.SetSequence(seq);
}

bool clsMemoryVarStore::SetValueIfUnchanged(qint32 index, const QVariant& value, const VarStamp& seen) {
    CheckIndex(index, MaxIndex());
    if (m_cMirror.Stamp(index).lCount != seen.lCount) return false;
    SetValue(index, value);
    return true;
}

QList<bool> clsMemoryVarStore::SetValues(const QList<VarWrite>& writes) {
    // Every check before the first write: nothing below can fail.
    std::vector<EncodedVar> encoded;
    encoded.reserve(size_t(writes.size()));
    for (const VarWrite& w : writes) {
        CheckIndex(w.lIndex, MaxIndex());
        encoded.push_back(EncodeVarValue(w.value));
    }
    QList<bool> written;
    written.reserve(writes.size());
    for (qsizetype i = 0; i < writes.size(); ++i) {
        const VarWrite& w = writes[i];
        const bool go = !w.lIfCount || m_cMirror.Stamp(w.lIndex).lCount == *w.lIfCount;
        if (go) Store(w.lIndex, encoded[size_t(i)]);
        written.append(go);
    }
    return written;
}

VarStamp clsMemoryVarStore::GetStamp(qint32 index) {
    CheckIndex(index, MaxIndex());
    return m_cMirror.Stamp(index);
}

QList<VarStamp> clsMemoryVarStore::GetStamps(const QList<qint32>& indexes) {
    QList<VarStamp> out;
    out.reserve(indexes.size());
    for (qint32 i : indexes) out.append(GetStamp(i));
    return out;
}

QList<qint32> clsMemoryVarStore::ChangedSince(qint64& cursor) {
    QList<qint32> out = m_cMirror.ChangedAfter(cursor);
    cursor = m_cMirror.Sequence();
    return out;
}

void clsMemoryVarStore::SetCounter(qint32 index, qint32 count) {
    CheckIndex(index, MaxIndex());
    VarStamp s = m_cMirror.Stamp(index);
    s.lCount = count;
    m_cMirror.Record(index, s, m_cMirror.Sequence());
}

} // namespace qv
