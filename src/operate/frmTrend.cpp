/*
 * Plots the recorded history of chosen elements as lines over a time range. The range comes from
 * preset buttons, a custom dialog, mouse-wheel zoom or drag panning, and is clamped by SetRange or
 * ShowLast. In follow mode a one-second timer slides the range up to now. Each change ends in
 * Reload, which asks LoadPoints per line; LoadPoints joins per-pixel rollup minima and maxima,
 * used before the oldest raw sample, with decimated raw samples. AddSeries must run RebuildAxes
 * before Reload, because Reload groups value ranges by each line's Y axis. Exports write CSV or a
 * PNG of the view through WriteFileAtomic.
 */
#include "operate/frmTrend.h"
#include "history/modHistoryCsv.h"
#include "platform/clsError.h"
#include "platform/clsMessageService.h"
#include "platform/modLocale.h"
#include "platform/modSafeFile.h"
#include "platform/modVariant.h"
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGraphicsLineItem>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QWheelEvent>
#include <QGraphicsScene>
#include <QLegend>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace qv {

namespace {

// Colours told apart on screen and in print, in the order lines are added.
const QColor kColours[] = {QColor(31, 119, 180), QColor(214, 39, 40), QColor(44, 160, 44), QColor(255, 127, 14),
                           QColor(148, 103, 189), QColor(140, 86, 75), QColor(227, 119, 194), QColor(23, 190, 207)};

// Every range is held between one second and ten years of 366 days, which is 316,224,000,000 ms.
constexpr qint64 kMinSpanMs = 1000;
constexpr qint64 kMaxSpanMs = 10LL * 366 * 86400000;
// Row cap handed to WriteHistoryCsv; when it cuts, ExportCsv still writes the file but fills the
// error text.
constexpr qint64 kCsvMaxRows = 5000000;

// Each preset button calls ShowLast with its span, so a preset always turns follow mode on.
struct Preset {
    const char* text; // the button's object name
    qint32 lText;     // its text
    qint64 span;
};
// Spans are in milliseconds, e.g. "8 h" is 28,800,000.
const Preset kPresets[] = {{"10 min", 8175, 600000}, {"1 h", 8176, 3600000}, {"8 h", 8177, 8 * 3600000LL},
                           {"24 h", 8178, 86400000}, {"7 days", 8179, 7 * 86400000LL}};

qint64 NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Element 42 with an empty name gives "#42"; the legend, title, axis titles and read-out all use
// this.
QString Name(const TrendSeriesSpec& s) {
    return s.strName.isEmpty() ? QStringLiteral("#%1").arg(s.lElement) : s.strName;
}

} // namespace

// With WA_DeleteOnClose the window is deleted when closed; it opens on the last hour, following.
frmTrend::frmTrend(HistoryRef history, QWidget* parent) : QWidget(parent, Qt::Window), m_history(std::move(history)) {
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(LStr(8158));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 520);

    auto* top = new QHBoxLayout;
    for (const Preset& p : kPresets) {
        auto* b = new QToolButton(this);
        b->setText(LStr(p.lText));
        b->setObjectName(QStringLiteral("preset ") + QString::fromLatin1(p.text));
        const qint64 span = p.span;
        // The span is captured by value so each button keeps its own preset.
        connect(b, &QToolButton::clicked, this, [this, span] { ShowLast(span); });
        top->addWidget(b);
    }
    auto* custom = new QToolButton(this);
    custom->setText(LStr(8159));
    connect(custom, &QToolButton::clicked, this, &frmTrend::AskCustomRange);
    top->addWidget(custom);
    m_chkFollow = new QCheckBox(LStr(8160), this);
    // SetFollow sets the box with its signals blocked, so this handler does not run again from
    // there.
    connect(m_chkFollow, &QCheckBox::toggled, this, [this](bool on) { SetFollow(on); });
    top->addWidget(m_chkFollow);
    top->addStretch(1);
    for (auto [text, fn] : {std::pair{LStr(8161), &frmTrend::AskAddVariable},
                            std::pair{LStr(8162), &frmTrend::AskExportCsv},
                            std::pair{LStr(8163), &frmTrend::AskExportPng}}) {
        auto* b = new QToolButton(this);
        b->setText(text);
        connect(b, &QToolButton::clicked, this, fn);
        top->addWidget(b);
    }

    // The chart is created without a parent; the QChartView built from it takes ownership.
    m_chart = new QChart;
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_chart->setMargins(QMargins(4, 4, 4, 4));
    m_axisX = new QDateTimeAxis;
    m_axisX->setFormat(QStringLiteral("HH:mm:ss"));
    m_axisX->setTickCount(6);
    m_chart->addAxis(m_axisX, Qt::AlignBottom);
    m_view = new QChartView(m_chart, this);
    m_view->setRenderHint(QPainter::Antialiasing, false);
    m_view->setMouseTracking(true);
    m_view->viewport()->setMouseTracking(true);
    // Wheel, press, move, release and leave on the viewport go through eventFilter.
    m_view->viewport()->installEventFilter(this);
    // The dashed cursor sits in the chart's scene at Z 20 so it draws over the series; it stays
    // hidden until the mouse is over the plot.
    m_cursor = new QGraphicsLineItem;
    m_cursor->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    m_cursor->setZValue(20);
    m_cursor->hide();
    m_chart->scene()->addItem(m_cursor);

    // A child of the view, transparent for mouse events so dragging and zooming still reach the
    // viewport; Reload stretches it over the view.
    m_lblMessage = new QLabel(m_view);
    m_lblMessage->setObjectName(QStringLiteral("trendMessage"));
    m_lblMessage->setAlignment(Qt::AlignCenter);
    m_lblMessage->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_lblMessage->hide();
    m_lblReadOut = new QLabel(this);
    m_lblReadOut->setObjectName(QStringLiteral("trendReadOut"));
    m_lblReadOut->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(m_view, 1);
    lay->addWidget(m_lblReadOut);

    // Keeps the current span, moves its end to now and reloads. This does not pass through
    // SetRange, so follow stays on.
    m_follow.setInterval(1000);
    connect(&m_follow, &QTimer::timeout, this, [this] {
        const qint64 span = m_llTo - m_llFrom;
        m_llTo = NowMs();
        m_llFrom = m_llTo - span;
        Reload();
    });
    ShowLast(3600000);
}

frmTrend::~frmTrend() = default;

bool frmTrend::AddSeries(const TrendSeriesSpec& wanted) {
    // Refuses when full or when the element is already shown; duplicates are matched by element
    // number only.
    if (m_lines.size() >= kMaxSeries) return false;
    for (const Line& l : m_lines)
        if (l.wanted.lElement == wanted.lElement) return false;
    Line line;
    line.wanted = wanted;
    line.series = new QLineSeries;
    line.series->setName(Name(wanted));
    m_chart->addSeries(line.series);
    // After adding: the chart's theme would colour a series it receives.
    QPen pen(kColours[size_t(m_lines.size()) % std::size(kColours)]);
    pen.setWidth(2);
    line.series->setPen(pen);
    line.series->attachAxis(m_axisX);
    m_lines.append(line);
    // Axes come before Reload, because Reload collects value ranges per axis.
    RebuildAxes();
    UpdateTitle();
    Reload();
    return true;
}

QList<TrendSeriesSpec> frmTrend::Series() const {
    QList<TrendSeriesSpec> out;
    for (const Line& l : m_lines) out.append(l.wanted);
    return out;
}

// Every Y axis is detached, deleted and made again, and each line gets its axis pointer reassigned
// in the second loop.
void frmTrend::RebuildAxes() {
    for (Line& l : m_lines)
        if (l.axis) l.series->detachAxis(l.axis);
    for (QValueAxis* a : m_axesY) {
        m_chart->removeAxis(a);
        delete a;
    }
    m_axesY.clear();
    // One axis per unit, or per element without a unit; the last one takes the rest.
    QList<QString> keys;
    for (Line& l : m_lines) {
        // Lines in °C, bar, °C give two axes, with the third line sharing the first. A line
        // without a unit keys on its element number, so it gets an axis of its own.
        const QString key = l.wanted.strUnit.isEmpty() ? QStringLiteral("#%1").arg(l.wanted.lElement) : l.wanted.strUnit;
        qsizetype at = keys.indexOf(key);
        if (at < 0 && keys.size() < kMaxAxes) {
            keys.append(key);
            auto* axis = new QValueAxis;
            axis->setTitleText(l.wanted.strUnit.isEmpty() ? Name(l.wanted) : l.wanted.strUnit);
            // The axis takes the colour of the first line that needs it, whose pen AddSeries has
            // already set.
            axis->setLabelsColor(l.series->pen().color());
            m_chart->addAxis(axis, m_axesY.size() % 2 == 0 ? Qt::AlignLeft : Qt::AlignRight);
            m_axesY.append(axis);
            at = keys.size() - 1;
        } else if (at < 0) {
            // Once kMaxAxes keys exist, further new keys share the last axis made.
            at = keys.size() - 1;
        }
        l.axis = m_axesY[at];
        l.series->attachAxis(l.axis);
    }
}

void frmTrend::UpdateTitle() {
    QStringList names;
    for (const Line& l : m_lines) names << Name(l.wanted);
    setWindowTitle(LStr(8158) + (names.isEmpty() ? QString() : QStringLiteral(" — ") + names.join(QStringLiteral(", "))));
}

void frmTrend::ShowLast(qint64 spanMs) {
    m_llTo = NowMs();
    // The range always ends at now; the span is clamped into the allowed bounds.
    m_llFrom = m_llTo - std::clamp(spanMs, kMinSpanMs, kMaxSpanMs);
    SetFollow(true);
    Reload();
}

void frmTrend::SetRange(qint64 fromMs, qint64 toMs) {
    // A too-short range grows at its end, e.g. 10,000..10,500 becomes 10,000..11,000; a reversed
    // range also ends one second after its start. A too-long range gives up its start. Any
    // explicit range turns follow off.
    if (toMs - fromMs < kMinSpanMs) toMs = fromMs + kMinSpanMs;
    if (toMs - fromMs > kMaxSpanMs) fromMs = toMs - kMaxSpanMs;
    m_llFrom = fromMs;
    m_llTo = toMs;
    SetFollow(false);
    Reload();
}

void frmTrend::SetFollow(bool bFollow) {
    m_bFollow = bFollow;
    {
        const QSignalBlocker block(m_chkFollow);
        m_chkFollow->setChecked(bFollow);
    }
    if (bFollow) m_follow.start();
    else m_follow.stop();
}

void frmTrend::Reload() {
    const qint64 span = m_llTo - m_llFrom;
    // More than two days shows dates; more than ten minutes drops seconds.
    m_axisX->setFormat(span > 2 * 86400000LL ? QStringLiteral("MM-dd HH:mm")
                       : span > 600000       ? QStringLiteral("HH:mm")
                                             : QStringLiteral("HH:mm:ss"));
    m_axisX->setRange(QDateTime::fromMSecsSinceEpoch(m_llFrom), QDateTime::fromMSecsSinceEpoch(m_llTo));
    // The plot width sets the point resolution, kept between 100 and 4000 so a chart not yet laid
    // out still gets a usable count.
    const int pixels = std::clamp(int(m_chart->plotArea().width()), 100, 4000);
    QString error;
    bool bAny = false;
    QHash<QValueAxis*, std::pair<double, double>> ranges;
    // A line whose load throws gets no points, which clears its series; if several fail, the last
    // error is the one shown.
    for (Line& l : m_lines) {
        QList<QPointF> pts;
        try {
            pts = LoadPoints(l.wanted.lElement, pixels);
        } catch (const clsError& e) {
            error = e.Description();
        }
        bAny = bAny || !pts.isEmpty();
        l.series->replace(pts);
        // Lines sharing an axis widen one common minimum and maximum.
        for (const QPointF& p : pts) {
            const auto it = ranges.find(l.axis);
            if (it == ranges.end()) ranges.insert(l.axis, {p.y(), p.y()});
            else *it = {std::min(it->first, p.y()), std::max(it->second, p.y())};
        }
    }
    for (auto it = ranges.begin(); it != ranges.end(); ++it) {
        double lo = it->first, hi = it->second;
        // A flat line at 20 gives 19..21, and the 5% pad makes it 18.9..21.1; data from 0 to 100
        // shows -5..105.
        if (hi <= lo) {
            lo -= 1;
            hi += 1;
        }
        const double pad = (hi - lo) * 0.05;
        it.key()->setRange(lo - pad, hi + pad);
    }
    // An error wins; otherwise text 8164 shows when lines exist but none has a point.
    m_strMessage = !error.isEmpty() ? error : (!bAny && !m_lines.isEmpty()) ? LStr(8164) : QString();
    m_lblMessage->setText(m_strMessage);
    m_lblMessage->setVisible(!m_strMessage.isEmpty());
    m_lblMessage->setGeometry(m_view->rect());
}

QList<QPointF> frmTrend::LoadPoints(qint32 element, int pixels) {
    QList<QPointF> pts;
    // Raw samples where there are any; before the oldest one (expired by the
    // retention) the rollups stand in, their minimum and maximum per pixel.
    qint64 rawFirst = 0, rawLast = 0;
    // Without raw samples rawFrom is the range end, so the whole range comes from rollups;
    // otherwise the oldest raw time is clamped into the range.
    const bool hasRaw = m_history->Bounds(element, rawFirst, rawLast);
    const qint64 rawFrom = hasRaw ? std::clamp(rawFirst, m_llFrom, m_llTo) : m_llTo;
    const qint64 span = std::max<qint64>(1, m_llTo - m_llFrom);
    if (m_llFrom < rawFrom) {
        const QList<qint64> widths = m_history->RollupWidths(element);
        // The finest width that still fits the plot's pixels a few times over.
        qint64 width = widths.isEmpty() ? 0 : widths.last();
        // Takes the first listed width giving at most four buckets per pixel, else the last. E.g.
        // one hour before the raw data at 800 pixels: 1,000 ms gives 3,600 buckets (over 3,200),
        // while 10,000 ms gives 360, which is accepted.
        for (qint64 w : widths)
            if ((rawFrom - m_llFrom) / w <= 4LL * pixels) {
                width = w;
                break;
            }
        if (width > 0) {
            // Rounds down to a multiple of the width, even before the epoch: from 12,345 at width
            // 1,000 gives 12,000, and -500 gives -1,000.
            const qint64 start = m_llFrom - ((m_llFrom % width) + width) % width;
            struct Px { qint64 tMin = 0, tMax = 0; double mn = 0, mx = 0; bool used = false; };
            QList<Px> px(pixels);
            for (const HistRollupRow& r : m_history->ReadRollup(element, width, start, rawFrom)) {
                // Each rollup counts at its middle, clamped into the range, in the pixel
                // HistPixelOf gives; the pixel keeps its lowest minimum and highest maximum with
                // their times.
                const qint64 mid = std::clamp(r.llStartMs + width / 2, m_llFrom, m_llTo - 1);
                Px& p = px[std::clamp(HistPixelOf(mid, m_llFrom, m_llTo, pixels), 0, pixels - 1)];
                if (!p.used || r.dMin < p.mn) p.mn = r.dMin, p.tMin = mid;
                if (!p.used || r.dMax > p.mx) p.mx = r.dMax, p.tMax = mid;
                p.used = true;
            }
            for (const Px& p : std::as_const(px)) {
                if (!p.used) continue;
                // Minimum and maximum go out in time order, and as one point when they coincide.
                const bool minFirst = p.tMin <= p.tMax;
                pts.append(QPointF(double(minFirst ? p.tMin : p.tMax), minFirst ? p.mn : p.mx));
                if (p.tMin != p.tMax || p.mn != p.mx)
                    pts.append(QPointF(double(minFirst ? p.tMax : p.tMin), minFirst ? p.mx : p.mn));
            }
        }
    }
    // Only when no rollup point was found does the line get this starting point.
    if (pts.isEmpty()) {
        HistSample before;
        // The line starts at the left edge with the value that held there.
        if (m_history->LastBefore(element, m_llFrom, before) && before.IsNumeric())
            pts.append(QPointF(double(m_llFrom), before.dValue));
    }
    if (rawFrom < m_llTo) {
        // The raw part gets its share of the plot's pixels.
        const int rawPixels = std::max(1, int(qint64(pixels) * (m_llTo - rawFrom) / span));
        for (const HistBucket& b : m_history->ReadDecimated(element, rawFrom, m_llTo, rawPixels))
            for (const HistPoint& p : b.Points()) pts.append(QPointF(double(p.llTimeMs), p.dValue));
    }
    return pts;
}

QString frmTrend::Message() const { return m_strMessage; }

// An index past the last line gives 0, and Points gives an empty list.
qsizetype frmTrend::PointCount(int i) const { return i < m_lines.size() ? m_lines[i].series->count() : 0; }

QList<QPointF> frmTrend::Points(int i) const { return i < m_lines.size() ? m_lines[i].series->points() : QList<QPointF>(); }

// Converts a viewport x to an offset from the plot's left edge; the result can be negative or
// exceed the plot width.
double frmTrend::PlotX(double viewX) const {
    const QPointF scene = m_view->mapToScene(QPoint(int(viewX), 0));
    return m_chart->mapFromScene(scene).x() - m_chart->plotArea().left();
}

// Keeps the time under x in place. For a one-hour span, x at a quarter of the width and factor
// 0.8: the anchor is from + 900,000, the new span is 2,880,000, and from becomes anchor - 720,000.
void frmTrend::ZoomAt(double x, double factor) {
    const double w = std::max(1.0, m_chart->plotArea().width());
    const qint64 span = m_llTo - m_llFrom;
    const double frac = std::clamp(x / w, 0.0, 1.0);
    const qint64 anchor = m_llFrom + qint64(frac * double(span));
    const qint64 newSpan = std::clamp(qint64(double(span) * factor), kMinSpanMs, kMaxSpanMs);
    const qint64 from = anchor - qint64(frac * double(newSpan));
    SetRange(from, from + newSpan);
}

void frmTrend::PanBy(double dx) {
    const double w = std::max(1.0, m_chart->plotArea().width());
    // Dragging right by 80 of 800 pixels on a one-hour span moves the range 360,000 ms earlier.
    const qint64 shift = qint64(dx / w * double(m_llTo - m_llFrom));
    SetRange(m_llFrom - shift, m_llTo - shift);
}

QString frmTrend::ReadOut(qint64 t) {
    QStringList parts{QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))};
    for (const Line& l : m_lines) {
        HistSample s;
        QString v = QStringLiteral("—");
        try {
            // Asking before t + 1 lets a sample exactly at t count; "—" means no sample yet and
            // "?" a read error.
            if (m_history->LastBefore(l.wanted.lElement, t + 1, s)) v = CStr(s.Value());
        } catch (const clsError&) {
            v = QStringLiteral("?");
        }
        parts << QStringLiteral("%1: %2%3").arg(Name(l.wanted), v,
                                                l.wanted.strUnit.isEmpty() ? QString() : QStringLiteral(" ") + l.wanted.strUnit);
    }
    return parts.join(QStringLiteral("   "));
}

void frmTrend::ShowCursor(double viewX) {
    const QRectF plot = m_chart->plotArea();
    const double x = PlotX(viewX);
    // Outside the plot the cursor hides and the read-out keeps its last text.
    if (x < 0 || x > plot.width()) {
        m_cursor->hide();
        return;
    }
    const QPointF top = m_chart->mapToScene(QPointF(plot.left() + x, plot.top()));
    const QPointF bottom = m_chart->mapToScene(QPointF(plot.left() + x, plot.bottom()));
    m_cursor->setLine(QLineF(top, bottom));
    m_cursor->show();
    // The plot x maps linearly onto the range to give the time shown.
    const qint64 t = m_llFrom + qint64(x / std::max(1.0, plot.width()) * double(m_llTo - m_llFrom));
    m_lblReadOut->setText(ReadOut(t));
}

bool frmTrend::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view->viewport()) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* e = static_cast<QWheelEvent*>(event);
        const int dy = e->angleDelta().y();
        // One notch forward (120) zooms in by 0.8; one back zooms out by 1.25. The wheel event is
        // always consumed.
        if (dy != 0) ZoomAt(PlotX(e->position().x()), std::pow(0.8, dy / 120.0));
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_bDragging = true;
            m_dDragX = e->position().x();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_bDragging) {
            const double dx = e->position().x() - m_dDragX;
            // Moves under two pixels add up until they reach two; after a pan the start point
            // moves along, so each pan covers only the new distance.
            if (std::fabs(dx) >= 2) {
                m_dDragX = e->position().x();
                PanBy(dx);
            }
        }
        ShowCursor(e->position().x());
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_bDragging = false;
        return true;
    // Leaving hides the cursor but still passes the event on.
    case QEvent::Leave:
        m_cursor->hide();
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

void frmTrend::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Deferred to the next event loop turn so plotArea already has the new size.
    QTimer::singleShot(0, this, [this] { Reload(); });
}

bool frmTrend::ExportCsv(const QString& path, QString* error) {
    QList<qint32> elements;
    for (const Line& l : m_lines) elements.append(l.wanted.lElement);
    QByteArray text;
    try {
        bool bCut = false;
        // The whole CSV is gathered in memory and then written in one atomic step.
        WriteHistoryCsv(*m_history, elements, m_llFrom, m_llTo, [&](const QByteArray& b) { text += b; },
                        kCsvMaxRows, &bCut);
        // A cut export still returns the write's result; AskExportCsv shows any error text, even
        // after success.
        if (bCut && error) *error = LFormat(8165, kCsvMaxRows);
    } catch (const clsError& e) {
        if (error) *error = e.Description();
        return false;
    }
    return WriteFileAtomic(path, text, error);
}

bool frmTrend::ExportPng(const QString& path, QString* error) {
    // The cursor is hidden so it is not in the image; the next mouse move shows it again.
    m_cursor->hide();
    const QPixmap pix = m_view->grab();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!pix.save(&buf, "PNG")) {
        if (error) *error = LStr(8166);
        return false;
    }
    return WriteFileAtomic(path, bytes, error);
}

void frmTrend::AskExportCsv() {
    FileRequest r;
    r.lKind = 1;
    r.strTitle = LStr(8167);
    r.strFilter = QStringLiteral("CSV|*.csv");
    const QString path = clsMessageService::Instance().AskFile(r);
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    QString error;
    if (!ExportCsv(path, &error) || !error.isEmpty()) {
        MessageRequest m;
        // When the export failed without giving a reason, text 8168 is shown.
        m.strPrompt = error.isEmpty() ? LStr(8168) : error;
        m.strTitle = LStr(8158);
        m.lButtons = MsgBox::Exclamation;
        clsMessageService::Instance().Show(m);
    }
}

void frmTrend::AskExportPng() {
    FileRequest r;
    r.lKind = 1;
    r.strTitle = LStr(8169);
    r.strFilter = QStringLiteral("PNG|*.png");
    const QString path = clsMessageService::Instance().AskFile(r);
    if (path.isEmpty()) return;
    QString error;
    if (!ExportPng(path, &error)) {
        MessageRequest m;
        m.strPrompt = error;
        m.strTitle = LStr(8158);
        m.lButtons = MsgBox::Exclamation;
        clsMessageService::Instance().Show(m);
    }
}

void frmTrend::AskCustomRange() {
    QDialog dlg(this);
    dlg.setWindowTitle(LStr(8170));
    auto* form = new QFormLayout(&dlg);
    auto* from = new QDateTimeEdit(QDateTime::fromMSecsSinceEpoch(m_llFrom), &dlg);
    auto* to = new QDateTimeEdit(QDateTime::fromMSecsSinceEpoch(m_llTo), &dlg);
    for (QDateTimeEdit* e : {from, to}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setCalendarPopup(true);
    }
    from->setObjectName(QStringLiteral("rangeFrom"));
    to->setObjectName(QStringLiteral("rangeTo"));
    form->addRow(LStr(8171), from);
    form->addRow(LStr(8172), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    // The dates go to SetRange, which clamps them and turns follow off.
    if (clsMessageService::Instance().ExecDialog(dlg) != QDialog::Accepted) return;
    SetRange(from->dateTime().toMSecsSinceEpoch(), to->dateTime().toMSecsSinceEpoch());
}

void frmTrend::AskAddVariable() {
    QDialog dlg(this);
    dlg.setWindowTitle(LStr(8173));
    auto* lay = new QVBoxLayout(&dlg);
    auto* list = new QListWidget(&dlg);
    list->setObjectName(QStringLiteral("recordedElements"));
    try {
        for (qint32 e : m_history->Elements()) list->addItem(QStringLiteral("#%1").arg(e));
    } catch (const clsError& e) {
        // On a read error the description stands as the list's only, unselectable entry.
        list->addItem(e.Description());
        list->item(0)->setFlags(Qt::NoItemFlags);
    }
    auto* number = new QSpinBox(&dlg);
    number->setObjectName(QStringLiteral("elementNumber"));
    number->setRange(0, 1000000);
    // Picking "#n" in the list sets the spin box, which alone decides the element added.
    connect(list, &QListWidget::currentTextChanged, number, [number](const QString& t) {
        if (t.startsWith(QLatin1Char('#'))) number->setValue(t.mid(1).toInt());
    });
    lay->addWidget(new QLabel(LStr(8174), &dlg));
    lay->addWidget(list, 1);
    lay->addWidget(number);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    connect(list, &QListWidget::itemDoubleClicked, &dlg, &QDialog::accept);
    lay->addWidget(buttons);
    if (clsMessageService::Instance().ExecDialog(dlg) != QDialog::Accepted) return;
    // The spec has no name or unit, so the line is called "#n" and gets its own axis; a refused
    // add does nothing.
    TrendSeriesSpec wanted;
    wanted.lElement = number->value();
    AddSeries(wanted);
}

} // namespace qv
