/*
 * Keeps the eight sizing boxes of the primary control and one overlay of hollow boxes for the
 * other chosen controls, all as children of the canvas surface. The constructor makes box 0, and
 * Create() fills the list to eight, sizing each box and giving it a cursor. Place() and
 * PlaceOthers() turn page-twips rectangles, scaled by the zoom, into surface pixel positions.
 * SetColor() repaints the solid boxes through their palettes, while the overlay reads the box list
 * and colour number by reference at each paint, so PlaceOthers() only refills m_otherBoxes and
 * asks for an update.
 */
#include "canvas/clsSelectionHandles.h"
#include "platform/modColor.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QPainter>
#include <QVariant>

namespace qv {

namespace {
// Handle edge in screen pixels; every use goes through twips and back, so the size matches what
// the twips-based placement assumes.
constexpr int HANDLE_PIXELS = 8;
// Dynamic property holding each solid box's number, 0 to 7.
const char* const HANDLE_INDEX_PROP = "qvHandleIndex";

// The hollow boxes of the controls chosen beside the primary one.
class clsOtherHandles : public QWidget {
public:
    // Holds references, not copies, to the owner's rectangle list and colour number, so each paint
    // shows their current values and depends on the owner still being alive.
    clsOtherHandles(QWidget* surface, const QList<QRect>& boxes, const qint32& color)
        : QWidget(surface), m_boxes(boxes), m_color(color) {
        // Shares the handles' object name, so code that tells handles apart by name treats the
        // overlay as a handle too.
        setObjectName(QLatin1String(clsSelectionHandles::kName));
        // Clicks pass through to the controls beneath, and with no system background only the
        // drawn boxes cover the surface.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QPalette pal = palette();
        // The colour number is resolved against this widget's palette, the same way SetColor()
        // resolves it for the solid boxes.
        const QColor edge = ColorFromNumber(m_color, &pal);
        // The inside in the opposite shade, so a box shows on dark and light alike.
        const QColor inside = edge.lightness() < 128 ? QColor(Qt::white) : QColor(Qt::black);
        for (const QRect& r : m_boxes) {
            p.fillRect(r, inside);
            p.setPen(edge);
            // The outline is shrunk by one pixel so it lies on the last row and column of r rather
            // than one pixel outside the filled area.
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

private:
    const QList<QRect>& m_boxes;
    const qint32& m_color;
};

} // namespace

const char* const clsSelectionHandles::kName = "picHandle";

// Only box 0 exists after construction; SetColor() gives it the default colour number through its
// palette.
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
    // Cursors follow the clockwise numbering: 0 top-left, 1 top, 2 top-right, 3 right, 4
    // bottom-right, 5 bottom, 6 bottom-left, 7 left.
    static const Qt::CursorShape cursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                               Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                               Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    // Adds only the missing boxes, so a second call creates nothing but sizes, sets cursors on and
    // raises the existing ones again.
    while (m_boxes.size() < 8) {
        auto* box = new QWidget(m_surface);
        box->setObjectName(QLatin1String(kName));
        box->setProperty(HANDLE_INDEX_PROP, int(m_boxes.size()));
        box->setAutoFillBackground(true);
        box->hide();
        m_boxes.append(box);
    }
    // Called again so the boxes just created get the colour as well.
    SetColor(m_lColor);
    // Round trip through twips, e.g. at 15 twips per pixel 8 px becomes 120 twips and back 8 px;
    // hw and hh are the width and height matching the twips size Place() centres on.
    const int hw = TwipsToPixelsX(PixelsToTwipsX(HANDLE_PIXELS));
    const int hh = TwipsToPixelsY(PixelsToTwipsY(HANDLE_PIXELS));
    for (int i = 0; i < 8; ++i) {
        // A QPointer is null once the surface has deleted that box.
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
    // The rectangle as twips of the screen (page twips at the scale); the boxes'
    // size and distance from it stay in pixels.
    const double f = m_cZoom.Factor();
    // Page twips times the zoom factor give twips of the screen; the handle size and offset below
    // are not scaled.
    const double L = rcTwips.x() * f, T = rcTwips.y() * f, W = rcTwips.width() * f, H = rcTwips.height() * f;
    const double hw = PixelsToTwipsX(HANDLE_PIXELS), hh = PixelsToTwipsY(HANDLE_PIXELS);
    // 2.5 pixels in twips, rounded half to even: at 15 twips per pixel, 37.5 rounds to 38.
    const double ox = RoundHalfEven(2.5 * TwipsPerPixelX()), oy = RoundHalfEven(2.5 * TwipsPerPixelY());
    // Example at factor 1 and 15 twips per pixel, L = 1500, W = 3000: hw = 120 and ox = 38, so the
    // columns start at 1402, 2940 and 4478 twips.
    const double xs[3] = {L - hw / 2 - ox, L + W / 2 - hw / 2, L + W + ox - hw / 2};
    const double ys[3] = {T - hh / 2 - oy, T + H / 2 - hh / 2, T + H + oy - hh / 2};
    // Clockwise from the top-left corner: column and row of each box.
    static const int col[8] = {0, 1, 2, 2, 2, 1, 0, 0};
    static const int row[8] = {0, 0, 0, 1, 2, 2, 2, 1};
    // Before Create() only box 0 exists, so only it moves.
    for (int i = 0; i < m_boxes.size() && i < 8; ++i)
        if (m_boxes[i]) m_boxes[i]->move(TwipsToPixelsX(xs[col[i]]), TwipsToPixelsY(ys[row[i]]));
}

// Rebuilds the whole list each call: eight pixel rectangles per given control, placed like Place()
// places the solid boxes, in the same clockwise order.
void clsSelectionHandles::PlaceOthers(const QList<QRect>& rcTwips) {
    m_otherBoxes.clear();
    const int hw = TwipsToPixelsX(PixelsToTwipsX(HANDLE_PIXELS));
    const int hh = TwipsToPixelsY(PixelsToTwipsY(HANDLE_PIXELS));
    const double ox = RoundHalfEven(2.5 * TwipsPerPixelX()), oy = RoundHalfEven(2.5 * TwipsPerPixelY());
    const double tw = PixelsToTwipsX(HANDLE_PIXELS), th = PixelsToTwipsY(HANDLE_PIXELS);
    for (const QRect& rc : rcTwips) {
        const double f = m_cZoom.Factor();
        const double L = rc.x() * f, T = rc.y() * f, W = rc.width() * f, H = rc.height() * f;
        const double xs[3] = {L - tw / 2 - ox, L + W / 2 - tw / 2, L + W + ox - tw / 2};
        const double ys[3] = {T - th / 2 - oy, T + H / 2 - th / 2, T + H + oy - th / 2};
        static const int col[8] = {0, 1, 2, 2, 2, 1, 0, 0};
        static const int row[8] = {0, 0, 0, 1, 2, 2, 2, 1};
        for (int i = 0; i < 8; ++i)
            m_otherBoxes.append(QRect(TwipsToPixelsX(xs[col[i]]), TwipsToPixelsY(ys[row[i]]), hw, hh));
    }
    // The overlay is created lazily on the first non-empty list; an empty list before that creates
    // nothing.
    if (!m_others && !m_otherBoxes.isEmpty()) m_others = new clsOtherHandles(m_surface, m_otherBoxes, m_lColor);
    if (!m_others) return;
    // Covering the whole surface makes the overlay's coordinates equal surface pixels, which is
    // what m_otherBoxes holds.
    m_others->setGeometry(m_surface->rect());
    m_others->update();
}

QList<QRect> clsSelectionHandles::OtherBoxes() const { return m_otherBoxes; }

void clsSelectionHandles::SetVisible(bool bVisible) {
    for (const QPointer<QWidget>& box : std::as_const(m_boxes)) {
        if (!box) continue;
        box->setVisible(bVisible);
        box->raise();
    }
    // Hiding drops the hollow rectangles, so a later SetVisible(true) shows the overlay only after
    // PlaceOthers() supplies new ones.
    if (!bVisible) m_otherBoxes.clear();
    if (m_others) {
        m_others->setVisible(bVisible && !m_otherBoxes.isEmpty());
        m_others->raise();
    }
}

void clsSelectionHandles::Raise() {
    for (const QPointer<QWidget>& box : std::as_const(m_boxes))
        if (box) box->raise();
    if (m_others) m_others->raise();
}

// Visibility is judged by box 0 alone.
bool clsSelectionHandles::IsVisible() const { return !m_boxes.isEmpty() && m_boxes[0] && m_boxes[0]->isVisible(); }

QWidget* clsSelectionHandles::Box(int i) const {
    return i >= 0 && i < m_boxes.size() ? m_boxes[i].data() : nullptr;
}

// Matches by pointer identity, so the overlay, though named like a handle, gives -1.
int clsSelectionHandles::IndexOf(const QObject* w) const {
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i] && m_boxes[i].data() == w) return i;
    return -1;
}

} // namespace qv
