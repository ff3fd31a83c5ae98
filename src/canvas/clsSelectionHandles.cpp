#include "canvas/clsSelectionHandles.h"
#include "platform/modColor.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QVariant>

namespace qv {

namespace {
constexpr int HANDLE_PIXELS = 8;
const char* const HANDLE_INDEX_PROP = "qvHandleIndex";
} // namespace

const char* const clsSelectionHandles::kName = "picHandle";

clsSelectionHandles::clsSelectionHandles(QWidget* surface) : m_surface(surface) {
    auto* box = new QWidget(m_surface);
    box->setObjectName(QLatin1String(kName));
    box->setProperty(HANDLE_INDEX_PROP, 0);
    box->setAutoFillBackground(true);
    box->hide();
    m_boxes.append(box);
    SetColor(m_lColor);
}

void clsSelectionHandles::Create() {
    static const Qt::CursorShape cursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                               Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                               Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    while (m_boxes.size() < 8) {
        auto* box = new QWidget(m_surface);
        box->setObjectName(QLatin1String(kName));
        box->setProperty(HANDLE_INDEX_PROP, int(m_boxes.size()));
        box->setAutoFillBackground(true);
        box->hide();
        m_boxes.append(box);
    }
    SetColor(m_lColor);
    const int hw = TwipsToPixelsX(PixelsToTwipsX(HANDLE_PIXELS));
    const int hh = TwipsToPixelsY(PixelsToTwipsY(HANDLE_PIXELS));
    for (int i = 0; i < 8; ++i) {
        if (!m_boxes[i]) continue;
        m_boxes[i]->resize(hw, hh);
        m_boxes[i]->setCursor(cursors[i]);
        m_boxes[i]->raise();
    }
}

void clsSelectionHandles::SetColor(qint32 lColor) {
    m_lColor = lColor;
    for (const QPointer<QWidget>& box : std::as_const(m_boxes)) {
        if (!box) continue;
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, ColorFromNumber(m_lColor, &pal));
        box->setPalette(pal);
    }
}

void clsSelectionHandles::Place(const QRect& rcTwips) {
    const double L = rcTwips.x(), T = rcTwips.y(), W = rcTwips.width(), H = rcTwips.height();
    const double hw = PixelsToTwipsX(HANDLE_PIXELS), hh = PixelsToTwipsY(HANDLE_PIXELS);
    const double ox = RoundHalfEven(2.5 * TwipsPerPixelX()), oy = RoundHalfEven(2.5 * TwipsPerPixelY());
    const double xs[3] = {L - hw / 2 - ox, L + W / 2 - hw / 2, L + W + ox - hw / 2};
    const double ys[3] = {T - hh / 2 - oy, T + H / 2 - hh / 2, T + H + oy - hh / 2};
    // Clockwise from the top-left corner: column and row of each box.
    static const int col[8] = {0, 1, 2, 2, 2, 1, 0, 0};
    static const int row[8] = {0, 0, 0, 1, 2, 2, 2, 1};
    for (int i = 0; i < m_boxes.size() && i < 8; ++i)
        if (m_boxes[i]) m_boxes[i]->move(TwipsToPixelsX(xs[col[i]]), TwipsToPixelsY(ys[row[i]]));
}

void clsSelectionHandles::SetVisible(bool bVisible) {
    for (const QPointer<QWidget>& box : std::as_const(m_boxes)) {
        if (!box) continue;
        box->setVisible(bVisible);
        box->raise();
    }
}

void clsSelectionHandles::Raise() {
    for (const QPointer<QWidget>& box : std::as_const(m_boxes))
        if (box) box->raise();
}

bool clsSelectionHandles::IsVisible() const { return !m_boxes.isEmpty() && m_boxes[0] && m_boxes[0]->isVisible(); }

QWidget* clsSelectionHandles::Box(int i) const {
    return i >= 0 && i < m_boxes.size() ? m_boxes[i].data() : nullptr;
}

int clsSelectionHandles::IndexOf(const QObject* w) const {
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i] && m_boxes[i].data() == w) return i;
    return -1;
}

} // namespace qv
