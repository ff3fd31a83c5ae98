/*
 * Rate-limits repeated reports per key: Report sends the first report of a key and opens a window
 * for it, later ones only raise the window's count and keep the last text, and Flush turns each
 * ended window into one summary line, or drops it when nothing was held. Report calls Flush first,
 * so windows that have ended are summed up before the new report is judged.
 */
#include "service/clsReportLimiter.h"
#include <QElapsedTimer>

namespace qv {

clsReportLimiter::clsReportLimiter(Sink sink, qint64 windowMs, Clock now)
    : m_sink(std::move(sink)), m_llWindowMs(windowMs), m_now(std::move(now)) {}

// Without an injected clock, one steady timer shared by all instances starts on first use.
qint64 clsReportLimiter::Now() const {
    if (m_now) return m_now();
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

void clsReportLimiter::Report(const QString& key, const QString& text) {
    if (key.isEmpty()) {
        m_sink(text);
        return;
    }
    Flush();
    const qint64 now = Now();
    auto it = m_windows.find(key);
    if (it == m_windows.end()) {
        m_windows.insert(key, {now, 0, QString()});
        m_sink(text);
        return;
    }
    ++it->llHeld;
    it->strLast = text;
}

void clsReportLimiter::Flush(bool all) {
    const qint64 now = Now();
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (!all && now - it->llStartMs < m_llWindowMs) {
            ++it;
            continue;
        }
        if (it->llHeld == 0) {
            // A quiet window: the next report of the key goes out at once again.
            it = m_windows.erase(it);
            continue;
        }
        // Seconds round up: a window closed 10,001 ms after it opened reads 11 s.
        m_sink(QStringLiteral("%1 more like this in the last %2 s: %3")
                   .arg(it->llHeld)
                   .arg((now - it->llStartMs + 999) / 1000)
                   .arg(it->strLast));
        if (all) {
            it = m_windows.erase(it);
            continue;
        }
        it->llStartMs = now;
        it->llHeld = 0;
        it->strLast.clear();
        ++it;
    }
}

} // namespace qv
