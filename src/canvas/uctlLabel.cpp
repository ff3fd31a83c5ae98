#include "canvas/uctlLabel.h"
#include "canvas/modDrawnControls.h"
#include "canvas/modLiveControls.h"
#include "platform/modColor.h"
#include "platform/modVariant.h"
#include <QPainter>
#include <qdrawutil.h>

namespace qv {

uctlLabel::uctlLabel(QWidget* parent) : QWidget(parent), clsLiveControlBase(KIND_LABEL) {
    AttachWidget(this);
    // Everything is painted here; the palette stays the desktop's so system
    // colour numbers follow the theme.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int uctlLabel::BorderWidth() const {
    if (m_lBorderStyle == 0) return 0;
    return m_lAppearance == 1 ? 2 : 1;
}

QRect uctlLabel::TextRect() const {
    const int b = BorderWidth();
    // A little air so the caption does not touch the edge or the border.
    return rect().adjusted(b + 2, b + 1, -(b + 2), -b);
}

bool uctlLabel::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Caption")) {
        m_strCaption = CStr(value);
    } else if (name == QLatin1String("Alignment")) {
        m_lAlignment = CheckedLongInRange(value, 0, 2);
    } else if (name == QLatin1String("Appearance")) {
        m_lAppearance = CheckedLongInRange(value, 0, 1);
    } else if (name == QLatin1String("BorderStyle")) {
        m_lBorderStyle = CheckedLongInRange(value, 0, 1);
    } else if (name == QLatin1String("BackColor")) {
        m_lBackColor = CheckedColorNumber(value);
    } else if (name == QLatin1String("ForeColor")) {
        m_lForeColor = CheckedColorNumber(value);
    } else {
        return false;
    }
    update();
    return true;
}

bool uctlLabel::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Caption")) out = m_strCaption;
    else if (name == QLatin1String("Alignment")) out = m_lAlignment;
    else if (name == QLatin1String("Appearance")) out = m_lAppearance;
    else if (name == QLatin1String("BorderStyle")) out = m_lBorderStyle;
    else if (name == QLatin1String("FontSize")) out = RoundedFontSize(*this);
    else return false;
    return true;
}

void uctlLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), ColorFromNumber(m_lBackColor, &pal));
    if (m_lBorderStyle == 1) {
        if (m_lAppearance == 1) {
            qDrawWinPanel(&p, rect(), pal, true);
        } else {
            p.setPen(ColorFromNumber(m_lForeColor, &pal));
            p.setBrush(Qt::NoBrush);
            p.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    const QColor text = isEnabled() ? ColorFromNumber(m_lForeColor, &pal)
                                    : ColorFromNumber(static_cast<qint32>(0x80000000u | SYS_GRAYTEXT), &pal);
    p.setPen(text);
    p.setFont(font());
    const QRect r = TextRect();
    p.setClipRect(r);
    p.drawText(r, horizontal[m_lAlignment] | Qt::AlignTop | Qt::TextWordWrap, m_strCaption);
}

void uctlLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    emit Resize();
}

} // namespace qv
