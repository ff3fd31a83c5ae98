#pragma once
// clsReportLimiter: keeps a long-running program's standard error readable when a
// fault repeats. Reports carry a key (a device and kind of fault, say); the first
// report of a key goes out at once, later ones within `windowMs` are only counted,
// and when the window ends one line sums them up ("...: 12 more like this in the
// last 10 s: <the last one>"). A key quiet for a whole window starts afresh.
// Reports without a key always go out.
//
// One thread. Time comes from `now` (milliseconds, steady), so tests need not wait.
#include <QHash>
#include <QString>
#include <functional>

namespace qv {

class clsReportLimiter {
public:
    using Sink = std::function<void(const QString&)>;
    using Clock = std::function<qint64()>;

    explicit clsReportLimiter(Sink sink, qint64 windowMs = 10000, Clock now = Clock());

    void Report(const QString& key, const QString& text);
    // Sends the summaries of windows that have ended; call it now and then (once a
    // second is enough) and once before the program ends (`all`: every window).
    void Flush(bool all = false);

    qint64 WindowMs() const { return m_llWindowMs; }

private:
    struct Window {
        qint64 llStartMs = 0;
        qint64 llHeld = 0;
        QString strLast;
    };
    qint64 Now() const;

    Sink m_sink;
    qint64 m_llWindowMs;
    Clock m_now;
    QHash<QString, Window> m_windows;
};

} // namespace qv
