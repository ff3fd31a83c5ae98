#include "canvas/uctlOption.h"
#include "canvas/modDrawnControls.h"
#include "canvas/modLiveControls.h"
#include "platform/clsError.h"
#include "platform/modColor.h"
#include "platform/modUnits.h"
#include "platform/modVariant.h"
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace qv {

uctlOption::uctlOption(QWidget* parent) : QWidget(parent), clsLiveControlBase(KIND_OPTION) {
    AttachWidget(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void uctlOption::SetValue(const QString& value) {
    m_strValue = value;
    // One rule for the shown mark, whether it is decided now or at the next
    // layout: the leading number rounded to a whole number. (Deciding "exactly 0"
    // at layout would turn a 0.3 from unchosen to chosen by a mere resize.)
    m_bChosen = RoundHalfEven(LeadingNumber(value)) != 0.0;
    update();
}

QRectF uctlOption::PictureRectTwips() const {
    const QSizeF size = TwipsSizeOf(*this, *this);
    const double left = m_lAlignment == 0 ? 0.0 : size.width() - PICTURE_TWIPS;
    const double top = size.height() / 2.0 - PICTURE_TWIPS / 2.0;
    return {left, top, PICTURE_TWIPS, PICTURE_TWIPS};
}

QRectF uctlOption::TextRectTwips() const {
    const QSizeF size = TwipsSizeOf(*this, *this);
    const double left = m_lAlignment == 0 ? PICTURE_TWIPS : 0.0;
    // A control narrower than the mark leaves no room for the caption.
    return {left, 0.0, qMax(0.0, size.width() - PICTURE_TWIPS), size.height()};
}

namespace {
QRect ToPixels(const QRectF& twips, const clsCanvasZoom& z) {
    // Position and size are converted apart, so the mark keeps its size wherever
    // rounding puts it.
    return QRect(z.ToPixelsX(twips.left()), z.ToPixelsY(twips.top()), z.ToPixelsX(twips.width()),
                 z.ToPixelsY(twips.height()));
}
} // namespace

QRect uctlOption::PictureRect() const { return ToPixels(PictureRectTwips(), Zoom()); }
QRect uctlOption::TextRect() const { return ToPixels(TextRectTwips(), Zoom()); }

QPixmap uctlOption::PictureFrom(const QVariant& value) const {
    if (!value.isValid() || value.isNull()) return {};
    if (value.metaType() == QMetaType::fromType<QPixmap>()) return value.value<QPixmap>();
    if (value.metaType() == QMetaType::fromType<QImage>()) return QPixmap::fromImage(value.value<QImage>());
    throw clsError::InvalidProperty();
}

bool uctlOption::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Value")) {
        if (value.metaType() == QMetaType::fromType<bool>()) SetValue(value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
        else SetValue(CStr(value));
        return true;
    }
    if (name == QLatin1String("Enabled")) return true;
    if (name == QLatin1String("Caption")) m_strCaption = CStr(value);
    else if (name == QLatin1String("Alignment")) m_lAlignment = CLng(value);
    else if (name == QLatin1String("BackColor")) m_lBackColor = CheckedColorNumber(value);
    else if (name == QLatin1String("ForeColor")) m_lForeColor = CheckedColorNumber(value);
    else if (name == QLatin1String("Picture0")) m_picture[0] = PictureFrom(value);
    else if (name == QLatin1String("Picture1")) m_picture[1] = PictureFrom(value);
    else return false;
    update();
    return true;
}

bool uctlOption::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Value")) out = m_strValue;
    else if (name == QLatin1String("Enabled")) out = false;
    else if (name == QLatin1String("Caption")) out = m_strCaption;
    else if (name == QLatin1String("Alignment")) out = m_lAlignment;
    else if (name == QLatin1String("Picture0")) out = QVariant::fromValue(m_picture[0]);
    else if (name == QLatin1String("Picture1")) out = QVariant::fromValue(m_picture[1]);
    else return false;
    return true;
}

void uctlOption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), ColorFromNumber(m_lBackColor, &pal));

    const QRect mark = PictureRect();
    const QPixmap& picture = m_picture[m_bChosen ? 1 : 0];
    if (!picture.isNull()) {
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fitted = picture.deviceIndependentSize().toSize().scaled(mark.size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(mark.center());
        p.drawPixmap(target, picture);
        p.restore();
    } else {
        // The desktop style's own radio mark, at its natural size in the middle
        // of the mark box, so the button looks like every other on the desktop.
        QStyleOptionButton opt;
        opt.initFrom(this);
        opt.state = QStyle::State_Enabled | (m_bChosen ? QStyle::State_On : QStyle::State_Off);
        // On a scaled canvas the mark is scaled with the caption.
        const double f = Zoom().Factor();
        const int w = qRound(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, this) * f);
        const int h = qRound(style()->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight, &opt, this) * f);
        QRect indicator(0, 0, qMin(w, mark.width()), qMin(h, mark.height()));
        indicator.moveCenter(mark.center());
        opt.rect = indicator;
        style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &opt, &p, this);
    }

    // Two pixels of air between the caption and the mark or the control's edge.
    const QRect text = TextRect().adjusted(2, 0, m_lAlignment == 0 ? 0 : -2, 0);
    if (text.width() > 0 && !m_strCaption.isEmpty()) {
        p.setPen(ColorFromNumber(m_lForeColor, &pal));
        p.setFont(font());
        p.setClipRect(text);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, m_strCaption);
    }
}

void uctlOption::mousePressEvent(QMouseEvent* event) {
    m_bPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void uctlOption::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_bPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_bPressed = false;
    event->accept();
    if (click) emit Clicked();
}

} // namespace qv
