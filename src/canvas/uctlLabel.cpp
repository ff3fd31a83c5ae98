#include "canvas/uctlLabel.h"
#include "canvas/clsRepaintCoalescer.h"
#include "canvas/modDrawnControls.h"
#include "canvas/modLiveControls.h"
#include "platform/modColor.h"
#include "platform/modVariant.h"
#include <QPainter>

namespace qv {

uctlLabel::uctlLabel(QWidget* parent) : QWidget(parent), clsLiveControlBase(KIND_LABEL) {
    AttachWidget(this);
    // Everything is painted here; the palette stays the desktop's so system
    // colour numbers follow the theme. The label is not marked opaque although
    // it fills itself: many labels changing at once are repainted through the
    // canvas surface (clsRepaintCoalescer), which an opaque child would hide from.
}

int uctlLabel::BorderWidth() const {
    if (m_lBorderStyle == 0) return 0;
    if (m_lAppearance == 1) return 2;
    // A flat border grows with the canvas's scale (never below a pixel).
    return qMax(1, qRound(Zoom().Factor()));
}

QRect uctlLabel::TextRect() const {
    const int b = BorderWidth();
    // A little air so the caption does not touch the edge or the border; it
    // grows with the canvas's scale as the caption does.
    const int ax = qRound(2 * Zoom().Factor());
    const int ay = qRound(Zoom().Factor());
    return rect().adjusted(b + ax, b + ay, -(b + ax), -b);
}

bool uctlLabel::SetKindProp(const QString& name, const QVariant& value) {
    // Values are checked first (a refusal changes nothing), then compared: the run
    // cycle pushes values that are often the ones shown already.
    auto assign = [this](auto& field, auto v) {
        if (field == v) return;
        field = v;
        clsRepaintCoalescer::Update(this);
    };
    if (name == QLatin1String("Caption")) assign(m_strCaption, CStr(value));
    else if (name == QLatin1String("Alignment")) assign(m_lAlignment, CheckedLongInRange(value, 0, 2));
    else if (name == QLatin1String("Appearance")) assign(m_lAppearance, CheckedLongInRange(value, 0, 1));
    else if (name == QLatin1String("BorderStyle")) assign(m_lBorderStyle, CheckedLongInRange(value, 0, 1));
    else if (name == QLatin1String("BackColor")) assign(m_lBackColor, CheckedColorNumber(value));
    else if (name == QLatin1String("ForeColor")) assign(m_lForeColor, CheckedColorNumber(value));
    else return false;
    return true;
}

bool uctlLabel::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Caption")) out = m_strCaption;
    else if (name == QLatin1String("Alignment")) out = m_lAlignment;
    else if (name == QLatin1String("Appearance")) out = m_lAppearance;
    else if (name == QLatin1String("BorderStyle")) out = m_lBorderStyle;
    else return false;
    return true;
}

void uctlLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), ColorFromNumber(m_lBackColor, &pal));
    if (m_lBorderStyle == 1) {
        if (m_lAppearance == 1) {
            DrawWinPanel(p, rect(), pal, true);
        } else {
            p.setPen(ColorFromNumber(m_lForeColor, &pal));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
            // A scaled border is drawn inwards from the edge, one ring a pixel.
            for (int i = 1; i < BorderWidth(); ++i) p.drawRect(rect().adjusted(i, i, -1 - i, -1 - i));
        }
    }
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    if (m_strCaption.isEmpty()) return;
    p.setPen(isEnabled() ? ColorFromNumber(m_lForeColor, &pal)
                         : ColorFromNumber(static_cast<qint32>(0x80000000u | SYS_GRAYTEXT), &pal));
    m_cCaption.Draw(p, m_strCaption, font(), TextRect(), horizontal[m_lAlignment]);
}

void uctlLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit Resize();
}

} // namespace qv
