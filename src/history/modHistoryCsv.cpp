/*
 * Writes the samples of several elements as one CSV text merged by time. Each element gets a
 * Stream that ReadRaw fills kChunk rows at a time, resuming after the last time read. The main
 * loop refills every stream, picks the one whose next sample is earliest, formats that sample as a
 * row, and passes the text to the sink in pieces of a little over 64 KiB. The header always goes
 * out first, even when no rows follow.
 */
#include "history/modHistoryCsv.h"
#include "platform/modVariant.h"
#include <QDateTime>
#include <limits>

namespace qv {

namespace {

// Rows asked per ReadRaw call. A reply shorter than this marks the element as finished.
constexpr qint32 kChunk = 20000;

QByteArray Quoted(const QString& text) {
    QString s = text;
    if (!s.isEmpty() && (s[0] == QLatin1Char('=') || s[0] == QLatin1Char('+') || s[0] == QLatin1Char('-') ||
                         s[0] == QLatin1Char('@') || s[0] == QLatin1Char('\t') || s[0] == QLatin1Char('\r')))
        s.prepend(QLatin1Char('\''));
    QByteArray u = s.toUtf8();
    // Quoting happens after the apostrophe guard and only when needed. A"B becomes "A""B" with the
    // quotes doubled and the field wrapped.
    if (u.contains(',') || u.contains('"') || u.contains('\n') || u.contains('\r')) {
        u.replace("\"", "\"\"");
        u = '"' + u + '"';
    }
    return u;
}

// The samples of one element, fetched a chunk at a time.
struct Stream {
    qint32 lElement = 0;
    QList<HistSample> buf;
    qsizetype pos = 0;
    qint64 llNextFrom = 0;
    bool bDone = false;
};

} // namespace

QByteArray CsvValue(const HistSample& s) {
    switch (s.eKind) {
    case HistKind::Null: return {};
    case HistKind::Bool: return s.dValue != 0 ? "1" : "0";
    case HistKind::Integer:
    case HistKind::Real: return QByteArray::number(s.dValue, 'g', 15);
    case HistKind::Date:
        return DaysToDateTime(s.dValue).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
    case HistKind::Text: return Quoted(s.strText);
    }
    return {};
}

qint64 WriteHistoryCsv(IHistory& history, const QList<qint32>& elements, qint64 fromMs, qint64 toMs,
                       const std::function<void(const QByteArray&)>& sink, qint64 maxRows, bool* bCut) {
    if (bCut) *bCut = false;
    sink(QByteArrayLiteral("time,element,value\n"));
    std::vector<Stream> streams;
    for (qint32 e : elements) {
        Stream st;
        st.lElement = e;
        st.llNextFrom = fromMs;
        streams.push_back(st);
    }
    const auto refill = [&](Stream& st) {
        // Reads again only when the buffer is used up and the element is not finished.
        if (st.pos < st.buf.size() || st.bDone) return;
        st.buf = history.ReadRaw(st.lElement, st.llNextFrom, toMs, kChunk);
        st.pos = 0;
        if (st.buf.size() < kChunk) st.bDone = true;
        // The next chunk starts 1 ms after the last time read, so a sample already written is not
        // read again.
        if (!st.buf.isEmpty()) st.llNextFrom = st.buf.last().llTimeMs + 1;
    };
    qint64 rows = 0;
    QByteArray out;
    for (;;) {
        Stream* next = nullptr;
        for (Stream& st : streams) {
            refill(st);
            if (st.pos >= st.buf.size()) continue;
            // The strict < keeps the earlier stream on equal times, so ties come out in the order
            // of elements.
            if (!next || st.buf[st.pos].llTimeMs < next->buf[next->pos].llTimeMs) next = &st;
        }
        if (!next) break;
        // The limit is tested only once a row is waiting. So bCut is set only when at least one
        // more row existed, and exactly maxRows rows leave it false.
        if (rows >= maxRows) {
            if (bCut) *bCut = true;
            break;
        }
        const HistSample& s = next->buf[next->pos++];
        out += QDateTime::fromMSecsSinceEpoch(s.llTimeMs, Qt::UTC)
                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toLatin1();
        out += ',';
        out += QByteArray::number(s.lElement);
        out += ',';
        out += CsvValue(s);
        out += '\n';
        ++rows;
        // Flushing once past 65536 bytes bounds the buffer to about one row beyond that size.
        if (out.size() > 65536) {
            sink(out);
            out.clear();
        }
    }
    if (!out.isEmpty()) sink(out);
    return rows;
}

} // namespace qv
