/*
 * Holds the out-of-line parts of the stamp type, the default behaviour of the store interface, and
 * the stamp mirror. The interface's batch defaults are built on its single-element calls:
 * GetValues reads each element on its own, and SetValues validates the whole batch before it
 * writes anything. Two checks of an element count differ only in their error: a count read from a
 * store is error 57, a count a caller asked for is error 5. The mirror keeps two parallel vectors
 * indexed by element, stamps and last-write sequence. It also keeps the sequence up to which it is
 * complete, and that sequence drives ChangedAfter.
 */
#include "runtime/clsVarStampMirror.h"
#include "runtime/modVarCodec.h"
#include "platform/clsError.h"
#include <QDateTime>

namespace qv {

QVariant VarStamp::TimeStampVariant() const {
    // A time of 0 marks a never-written element and maps to Date 0 without conversion.
    if (llTimeMs == 0) return MakeDate(0.0);
    return MakeDate(MsSinceEpochToDays(llTimeMs));
}

void IVarStore::CheckIndex(qint32 index, qint32 maxIndex) const {
    if (index < 0 || index > maxIndex)
        throw clsError(9, QStringLiteral("Subscript out of range: variable %1 is not in 0..%2").arg(index).arg(maxIndex));
}

void IVarStore::GetValues(const QList<qint32>& indexes, QHash<qint32, QVariant>& out) {
    for (qint32 i : indexes) {
        try {
            // An element whose read throws is left out of `out`, so a missing key means it could
            // not be read.
            out.insert(i, GetValue(i));
        } catch (const std::exception&) {
        }
    }
}

QList<bool> IVarStore::SetValues(const QList<VarWrite>& writes) {
    if (writes.isEmpty()) return {};
    const qint32 max = MaxIndex();
    // Every index is checked and every value encoded first, so one bad entry throws before any
    // element is written.
    for (const VarWrite& w : writes) {
        CheckIndex(w.lIndex, max);
        EncodeVarValue(w.value);
    }
    QList<bool> written;
    written.reserve(writes.size());
    for (const VarWrite& w : writes) {
        // A conditional write compares only the write counter; the other stamp fields of `seen`
        // stay default.
        if (w.lIfCount) {
            VarStamp seen;
            seen.lCount = *w.lIfCount;
            written.append(SetValueIfUnchanged(w.lIndex, w.value, seen));
        } else {
            SetValue(w.lIndex, w.value);
            written.append(true);
        }
    }
    return written;
}

qint32 IVarStore::CheckedMaxIndex(qint64 stored) const {
    if (stored < 0 || stored > kMaxVarIndex)
        throw clsError(57, QStringLiteral("Variable store %1 is corrupt: its highest element number %2 is outside 0..%3")
                               .arg(DisplayUrl()).arg(stored).arg(kMaxVarIndex));
    return static_cast<qint32>(stored);
}

qint32 IVarStore::RequestedMaxIndex(qint64 requested) {
    if (requested < 0 || requested > kMaxVarIndex)
        throw clsError(5, QStringLiteral("A variable store has elements 0..%1 at most; %2 is outside that range")
                              .arg(kMaxVarIndex).arg(requested));
    return static_cast<qint32>(requested);
}

void clsVarStampMirror::Reset(qint32 maxIndex) {
    // Every caller checks the count first; this is the last line against a count
    // that would exhaust memory.
    if (maxIndex < 0 || maxIndex > kMaxVarIndex) throw clsError(57, QStringLiteral("element count out of range"));
    // maxIndex 10000 gives 10001 slots, all never-written with sequence 0.
    m_vStamps.assign(static_cast<size_t>(maxIndex) + 1, VarStamp{});
    m_vSeq.assign(static_cast<size_t>(maxIndex) + 1, 0);
    m_llSeq = 0;
}

void clsVarStampMirror::Record(qint32 index, const VarStamp& stamp, qint64 seq) {
    // Indexes outside the mirror are dropped without error.
    if (index < 0 || static_cast<size_t>(index) >= m_vStamps.size()) return;
    m_vStamps[static_cast<size_t>(index)] = stamp;
    m_vSeq[static_cast<size_t>(index)] = seq;
}

QList<qint32> clsVarStampMirror::ChangedAfter(qint64 cursor) const {
    QList<qint32> out;
    // A cursor from before the store was created anew counts from the start.
    if (cursor > m_llSeq) cursor = 0;
    // An up-to-date cursor returns at once without scanning.
    if (cursor == m_llSeq) return out;
    for (size_t i = 0; i < m_vSeq.size(); ++i)
        if (m_vSeq[i] > cursor) out.append(static_cast<qint32>(i));
    return out;
}

} // namespace qv
