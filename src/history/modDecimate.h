#pragma once
// modDecimate: reduces a time-ordered stream of numeric samples to the per-pixel
// buckets of a decimated query (see HistBucket), for stores that walk the raw rows
// themselves. Holds one bucket at a time besides the finished ones; no threads.
#include "history/IHistory.h"

namespace qv {

class clsBucketBuilder {
public:
    clsBucketBuilder(qint64 fromMs, qint64 toMs, qint32 pixels) : m_from(fromMs), m_to(toMs), m_px(pixels) {}

    // Samples must come in ascending time order; times outside [from, to) are ignored.
    void Add(qint64 t, double v) {
        const qint32 b = HistPixelOf(t, m_from, m_to, m_px);
        if (b < 0) return;
        if (m_out.isEmpty() || m_out.last().lIndex != b) {
            HistBucket nb;
            nb.lIndex = b;
            nb.first = nb.min = nb.max = nb.last = HistPoint{t, v};
            m_out.append(nb);
        }
        HistBucket& cur = m_out.last();
        ++cur.llCount;
        if (v < cur.min.dValue) cur.min = HistPoint{t, v};
        if (v > cur.max.dValue) cur.max = HistPoint{t, v};
        cur.last = HistPoint{t, v};
    }
    QList<HistBucket> Take() { return std::move(m_out); }

private:
    qint64 m_from, m_to;
    qint32 m_px;
    QList<HistBucket> m_out;
};

} // namespace qv
