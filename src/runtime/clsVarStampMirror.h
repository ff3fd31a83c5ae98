#pragma once
// clsVarStampMirror: a store's in-process copy of every element's stamps and of the
// change sequence at which each element was last written. It lets a run timer ask
// "what changed since my last look" without touching the medium for every element.
// Owned by one store; not shared.
#include "runtime/IVarStore.h"
#include <vector>

namespace qv {

class clsVarStampMirror {
public:
    void Reset(qint32 maxIndex);
    qint32 MaxIndex() const { return static_cast<qint32>(m_vStamps.size()) - 1; }
    // Records a write seen at change sequence `seq`.
    void Record(qint32 index, const VarStamp& stamp, qint64 seq);
    const VarStamp& Stamp(qint32 index) const { return m_vStamps[static_cast<size_t>(index)]; }
    qint64 Sequence() const { return m_llSeq; }
    // The change sequence of the element's last recorded write.
    qint64 SequenceOf(qint32 index) const { return m_vSeq[static_cast<size_t>(index)]; }
    // Sets the sequence the mirror is complete up to (never lowers it).
    void SetSequence(qint64 seq) { if (seq > m_llSeq) m_llSeq = seq; }
    // Elements with a recorded sequence above `cursor`, ascending by element.
    QList<qint32> ChangedAfter(qint64 cursor) const;

private:
    std::vector<VarStamp> m_vStamps;
    std::vector<qint64> m_vSeq;
    qint64 m_llSeq = 0;
};

} // namespace qv
