#pragma once
// clsHeartbeat and clsStateDebounce: the elements a panel binds to see how a
// long-running program is doing.
//
// clsHeartbeat writes a counter into one store element every time Beat() is
// called (the programs call it once a second): a lamp bound to a state element
// would keep saying "connected" after the program was killed (kill -9 leaves no
// chance to write False), but a heartbeat that stops moving shows it. The value
// counts 1, 2, ... and starts at 1 again after 2^31 - 1.
//
// clsStateDebounce turns a state that may flap into one a panel can show: a fall
// (False) is shown at once, a rise (True) only once it held for `holdMs` (the
// very first rise at once: nothing flapped yet), so a device that fails every
// other request stays False instead of blinking.
//
// Both are used on the thread that owns the store.
#include "runtime/IVarStore.h"

namespace qv {

class clsHeartbeat {
public:
    clsHeartbeat(VarStoreRef store, qint32 element) : m_store(std::move(store)), m_lElement(element) {}
    // Writes the next count; store errors come back as clsError.
    void Beat();
    qint32 Count() const { return m_lCount; }

private:
    VarStoreRef m_store;
    qint32 m_lElement;
    qint32 m_lCount = 0;
};

class clsStateDebounce {
public:
    explicit clsStateDebounce(qint64 holdMs = 2000) : m_llHoldMs(holdMs) {}
    // The raw state at `nowMs`; returns the state to show.
    bool Update(bool up, qint64 nowMs);
    bool Shown() const { return m_bShown; }
    // When a rise will be shown if the state stays up (0: nothing waits).
    qint64 RiseDueMs() const { return m_bShown || m_llUpSinceMs < 0 ? 0 : m_llUpSinceMs + m_llHoldMs; }

private:
    qint64 m_llHoldMs;
    qint64 m_llUpSinceMs = -1;
    bool m_bShown = false;
    bool m_bFell = false;
};

} // namespace qv
