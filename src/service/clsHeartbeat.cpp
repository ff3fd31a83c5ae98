/*
 * Beat advances a counter that wraps to 1 and writes it to the store; Update hides a rise that
 * follows any shown fall until it has held for the hold time.
 */
#include "service/clsHeartbeat.h"
#include <limits>

namespace qv {

void clsHeartbeat::Beat() {
    const qint32 next = m_lCount == std::numeric_limits<qint32>::max() ? 1 : m_lCount + 1;
    m_store->SetValue(m_lElement, next);
    // Set only after SetValue returns, so a store error leaves the count for the next Beat to
    // retry.
    m_lCount = next;
}

bool clsStateDebounce::Update(bool up, qint64 nowMs) {
    if (!up) {
        m_llUpSinceMs = -1;
        m_bFell = m_bFell || m_bShown;
        m_bShown = false;
        return false;
    }
    if (m_llUpSinceMs < 0) m_llUpSinceMs = nowMs;
    // With hold 2000: first rise shows at once; after a fall, up at 5000 shows at 7000 or later.
    if (!m_bShown && (!m_bFell || nowMs - m_llUpSinceMs >= m_llHoldMs)) m_bShown = true;
    return m_bShown;
}

} // namespace qv
