#pragma once
// IVarStore: the array of controller variables behind the engine link ("@VARS").
// Every store (memory, SQLite file, Redis server) keeps the same contract:
//   - elements 0 .. MaxIndex(), MaxIndex() fixed when the store is created;
//   - each element holds a Variant (see modVariant.h), the time of its last write
//     and a signed 32-bit write counter that wraps from 2147483647 to -2147483648;
//   - every write changes the (time, counter) pair, even when the value is equal;
//   - an element number outside 0 .. MaxIndex() throws clsError 9;
//   - a store that cannot be reached, or holds a value that cannot be decoded,
//     throws clsError (57 for I/O, 13 for undecodable content).
// Stores keep a mirror of all stamps so that a run timer can learn what changed
// with one cheap check per tick (Poll / ChangedSince / CachedStamp). The mirror
// grows with the element count, so a store holds at most elements
// 0 .. kMaxVarIndex; a stored count outside that range (negative, or as large as a
// corrupt file makes it) is refused as a corrupt store (clsError 57) before
// anything is allocated for it.
// Stores are shared as std::shared_ptr (OpenVarStore); they are used from one
// thread at a time.
#include "platform/clsError.h"
#include "platform/modVariant.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace qv {

// The two stamps of an element. A never-written element has (0, 0).
struct VarStamp {
    qint64 llTimeMs = 0; // milliseconds since 1970-01-01 UTC of the last write, 0 = never
    qint32 lCount = 0;   // write counter (the engine's second stamp)
    bool operator==(const VarStamp& o) const { return llTimeMs == o.llTimeMs && lCount == o.lCount; }
    bool operator!=(const VarStamp& o) const { return !(*this == o); }
    // The time stamp as the engine hands it out: a Date Variant in local time,
    // Date 0 for a never-written element.
    QVariant TimeStampVariant() const;
};

// One element of a batch write (IVarStore::SetValues).
struct VarWrite {
    qint32 lIndex = 0;
    QVariant value;
    // Set: written only while the element's write counter is still this, as
    // SetValueIfUnchanged does with `seen.lCount`. Unset: written as SetValue does.
    std::optional<qint32> lIfCount;
};

// What Poll throws (error 57) when the store lost its medium and has just opened
// what stands there now (a store file replaced under a running panel): unlike
// other errors 57 the store works, the snapshot is not taken yet, and the next
// Poll takes it from the new medium. A caller that catches clsError sees a
// failure as before; one that knows this kind tells the user once and goes on.
class clsStoreReopened : public clsError {
public:
    using clsError::clsError;
};

// What a store throws (error 57) when its medium is there but held by someone
// else for longer than the wait limit: another writer's lock on the file, a
// server that did not answer in time. Unlike other errors 57 waiting longer may
// succeed, so a caller that must not wait long in one piece (the run timer on the
// user-interface thread) can try again on its next turn and tell the user only
// when the medium stays busy.
class clsStoreBusy : public clsError {
public:
    using clsError::clsError;
};

// The highest element number a store may have.
constexpr qint32 kMaxVarIndex = 1000000;

// How long one store call may wait for a busy medium (another writer's lock, a
// server that does not answer) before it fails with error 57. Tools can wait;
// the program's window opens its link with the short limit, so that a locked or
// hung store never holds the user-interface thread for longer than that.
constexpr qint32 kDefaultStoreWaitMs = 5000;
constexpr qint32 kInteractiveStoreWaitMs = 100;
// The window's own link waits in shorter slices: its run timer tries a busy
// store again on the next tick and tells the user once the store stayed busy
// for kInteractiveStoreWaitMs, so that no tick holds the window for long.
constexpr qint32 kRunTickStoreWaitMs = 40;

class IVarStore {
public:
    virtual ~IVarStore() = default;

    // The store's URL with any password replaced by "***" (safe for messages).
    virtual QString DisplayUrl() const = 0;
    // Highest element number ("@VARS_MAX").
    virtual qint32 MaxIndex() = 0;

    virtual QVariant GetValue(qint32 index) = 0;
    // The values of many elements as of one moment, in one statement or round trip
    // where the medium allows (a run tick in which many variables changed). An
    // element that is out of range, missing or cannot be decoded is left out of
    // `out`; reading it alone with GetValue tells why. The base reads one by one.
    virtual void GetValues(const QList<qint32>& indexes, QHash<qint32, QVariant>& out);
    // True when GetValues costs much less than a GetValue per element (a file, a
    // server); a run tick then reads what changed in one go.
    virtual bool PrefersBatchReads() const { return false; }
    // Values taken with the stamps. A caller that reads the same elements again
    // whenever their stamps move (the shown page of a run tick) names them here;
    // a store whose medium can hand the values over in the same read as the
    // stamps (SQLite) then does so at each Poll, and TakenValue gives them out.
    // The list replaces the one before (one list per store: a second caller's
    // list makes the first one's reads go to the medium again, as without a
    // list); an empty list ends it. Other stores ignore it.
    virtual void WatchValues(const QList<qint32>& indexes) {}
    // The value of a watched element as read together with the stamps the mirror
    // holds for it now, i.e. as of the last Poll; null when the store has none
    // (not watched, written since by this process, or undecodable — GetValue then
    // tells why). The pointer is valid until the next call on the store.
    virtual const QVariant* TakenValue(qint32 index) { return nullptr; }
    virtual void SetValue(qint32 index, const QVariant& value) = 0;
    // Writes like SetValue, but only while the element's write counter is still
    // `seen.lCount`, checked and written in one atomic step of the medium. Returns
    // false and writes nothing when anyone (this process included) wrote the element
    // since: a caller that stores device readings for an element others also write
    // never overwrites a value it has not seen yet. The counter alone is compared
    // (it moves with every write; the time may repeat within a millisecond).
    virtual bool SetValueIfUnchanged(qint32 index, const QVariant& value, const VarStamp& seen) = 0;
    // Many writes in one step of the medium — one transaction (SQLite), one
    // MULTI/EXEC (Redis) — so that a program storing a turn's worth of readings pays
    // for one commit, not one per value. Each element is written as SetValue or
    // SetValueIfUnchanged would write it alone (own stamps, at once in CachedStamp;
    // a conditional element's check and write stay one atomic step), in the order
    // given: an element named twice is written twice, and a condition on the second
    // sees the first. Returns, per element in order, whether it was written: an
    // unconditional one always is, a conditional one not when its counter moved
    // (no error). An empty batch touches nothing.
    // All or nothing: the elements are checked before anything is written, and one
    // outside the store (clsError 9) or with a value no variable can hold (13)
    // throws with nothing of the batch written. A medium that fails meanwhile (57:
    // I/O, a lock not given within the wait limit, a lost connection, an element's
    // row missing from the file, a store resized by someone else in between) throws
    // with nothing written either: the transaction is rolled back or discarded. As
    // with a single write, only an answer lost on the way back (a connection that
    // breaks after the batch went out) leaves it unknown whether it was written.
    // The base class checks the same way, then writes one by one through SetValue and
    // SetValueIfUnchanged: there a medium failure midway leaves the elements before
    // it written. Every store of this program overrides it.
    virtual QList<bool> SetValues(const QList<VarWrite>& writes);

    // Live stamps of one element / of many elements in one round trip.
    virtual VarStamp GetStamp(qint32 index) = 0;
    virtual QList<VarStamp> GetStamps(const QList<qint32>& indexes) = 0;

    // Brings the stamp mirror up to date. Costs one cheap check when nothing changed
    // (SQLite: PRAGMA data_version; Redis: one round trip; memory: nothing).
    virtual void Poll() = 0;
    // Stamps from the mirror as of the last Poll (or this process's own last write).
    virtual VarStamp CachedStamp(qint32 index) = 0;
    // Store-wide change sequence as of the last Poll; grows with every write.
    virtual qint64 ChangeSequence() = 0;
    // Polls, then returns the elements written since `cursor` (a value earlier taken
    // from ChangeSequence() or from this call; 0 = since the store was created) in
    // ascending element order, and moves `cursor` to the current sequence.
    virtual QList<qint32> ChangedSince(qint64& cursor) = 0;

    // The wait limit above; stores without a medium that can be busy ignore it.
    virtual void SetWaitLimit(qint32 lWaitMs) {}
    virtual qint32 WaitLimit() const { return 0; }

    // A highest element number asked for by a caller: clsError 5 outside 0 .. kMaxVarIndex.
    static qint32 RequestedMaxIndex(qint64 requested);

protected:
    // Throws clsError 9 when index is not an element of the store.
    void CheckIndex(qint32 index, qint32 maxIndex) const;
    // A highest element number read from the medium, checked: clsError 57 naming
    // the store as corrupt when it is outside 0 .. kMaxVarIndex.
    qint32 CheckedMaxIndex(qint64 stored) const;

};

using VarStoreRef = std::shared_ptr<IVarStore>;

} // namespace qv
