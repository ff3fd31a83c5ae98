/*
 * Draws a push button with a picture above a caption, answering property names and reporting mouse
 * presses. SetKindProp stores the caption, the picture (a QPixmap or QImage), Appearance and Tag,
 * and calls update() for the visual ones. GetKindProp reports these plus the read-only Style,
 * Pressed and State. paintEvent draws the bevel with the style and places the picture and caption
 * by hand. The mouse overrides let the toolkit handle the press first, then emit MouseDown and
 * MouseUp with button, shift and position in twips.
 */
#include "canvas/ctlCommandButton.h"
#include "canvas/modLiveControls.h"
#include "canvas/modStdControlProps.h"
#include "platform/modUnits.h"
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace qv {

ctlCommandButton::ctlCommandButton(QWidget* parent) : QPushButton(parent), clsLiveControlBase(KIND_BUTTON) {
    AttachWidget(this);
    // With autoDefault and default off, the button never takes the dialog-default role or its
    // frame.
    setAutoDefault(false);
    setDefault(false);
}

QList<QPalette::ColorRole> ctlCommandButton::BackRoles() const { return {QPalette::Button, QPalette::Window}; }
QList<QPalette::ColorRole> ctlCommandButton::ForeRoles() const { return {QPalette::ButtonText, QPalette::WindowText}; }

bool ctlCommandButton::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Caption")) {
        setText(CStr(value));
        return true;
    }
    if (name == QLatin1String("Picture")) {
        // An empty variant clears the picture.
        if (!value.isValid()) {
            m_picture = QPixmap();
        } else if (value.metaType() == QMetaType::fromType<QPixmap>()) {
            m_picture = value.value<QPixmap>();
        } else if (value.metaType() == QMetaType::fromType<QImage>()) {
            m_picture = QPixmap::fromImage(value.value<QImage>());
        } else {
            // Any type other than a pixmap or image is refused.
            throw clsError::InvalidProperty();
        }
        update();
        return true;
    }
    if (name == QLatin1String("Appearance")) {
        m_lAppearance = StdCheckedLong(value, 0, 1);
        update();
        return true;
    }
    if (name == QLatin1String("BackColor") || name == QLatin1String("ForeColor")) {
        StdCheckedColor(value);
        // Returning false leaves the common handling to apply the checked colour.
        return false; // checked here, applied by the common handling
    }
    if (name == QLatin1String("Tag")) {
        m_varTag = value;
        return true;
    }
    return false;
}

bool ctlCommandButton::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Caption")) out = text();
    else if (name == QLatin1String("Picture")) out = m_picture.isNull() ? QVariant() : QVariant::fromValue(m_picture);
    else if (name == QLatin1String("Appearance")) out = m_lAppearance;
    else if (name == QLatin1String("Tag")) out = m_varTag;
    else if (name == QLatin1String("Style")) out = qint32(1);
    else if (name == QLatin1String("Pressed")) out = isDown();
    else if (name == QLatin1String("State")) out = qint32((isDown() ? 4 : 0) | (hasFocus() ? 8 : 0));
    else return false;
    return true;
}

// Graphical style: the bevel in the back colour, the picture centred in the space
// above the caption, the caption at the bottom (centred when there is no picture).
void ctlCommandButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Text and icon are removed so the style draws only the bevel; the picture and caption are
    // drawn below by hand.
    opt.text.clear();
    opt.icon = QIcon();
    if (m_lAppearance == 0) opt.features |= QStyleOptionButton::Flat;
    // A flat button that is not pressed gets a plain fill and a one-pixel outline; a pressed flat
    // button still gets the sunken bevel.
    if (m_lAppearance == 0 && !isDown()) {
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    } else {
        p.drawControl(QStyle::CE_PushButtonBevel, opt);
    }
    const int shift = isDown() ? 1 : 0;
    // Insets 3 pixels, and while pressed moves the whole area 1 pixel right and down without
    // shrinking it.
    QRect area = rect().adjusted(3 + shift, 3 + shift, -3 + shift, -3 + shift);
    const QString caption = text();
    const QFontMetrics fm(font());
    QRect textRect = area;
    if (!m_picture.isNull()) {
        // Space for one text line is kept below the picture, or none when there is no caption.
        const int textHeight = caption.isEmpty() ? 0 : fm.height();
        QRect picArea(area.left(), area.top(), area.width(), qMax(0, area.height() - textHeight));
        QSize ps = m_picture.deviceIndependentSize().toSize();
        // Pictures are only ever scaled down: a 64x64 picture in a 40x30 area becomes 30x30, while
        // a smaller one keeps its size.
        if (ps.width() > picArea.width() || ps.height() > picArea.height())
            ps.scale(picArea.size(), Qt::KeepAspectRatio);
        const QRect target(QPoint(picArea.center().x() - ps.width() / 2 + 1, picArea.center().y() - ps.height() / 2 + 1), ps);
        if (isEnabled()) p.drawPixmap(target, m_picture);
        else p.drawPixmap(target, QIcon(m_picture).pixmap(ps, QIcon::Disabled));
        // The caption goes in a one-line strip at the bottom; with no picture, textRect stays the
        // whole area, so the caption is centred.
        textRect = QRect(area.left(), area.bottom() - textHeight + 1, area.width(), textHeight);
    }
    if (!caption.isEmpty()) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        style()->drawItemText(&p, textRect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextWordWrap, palette(),
                              isEnabled(), caption);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect fr;
        fr.initFrom(this);
        // The focus frame sits 4 pixels inside the edge.
        fr.rect = rect().adjusted(4, 4, -4, -4);
        p.drawPrimitive(QStyle::PE_FrameFocusRect, fr);
    }
}

void ctlCommandButton::EmitMouse(QMouseEvent* event, bool down) {
    const Qt::MouseButton b = event->button();
    // Left, right and middle map to 1, 2 and 4; any other button reports 0.
    const qint16 button = b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0;
    const Qt::KeyboardModifiers m = event->modifiers();
    // Shift, Ctrl and Alt add 1, 2 and 4, so Ctrl+Shift gives 3.
    const qint16 shift = static_cast<qint16>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                                             (m & Qt::AltModifier ? 4 : 0));
    const QPointF pos = event->position();
    // Pixels become twips: at 15 twips per pixel, x = 10 gives 150.
    const float x = static_cast<float>(pos.x() * TwipsPerPixelX());
    const float y = static_cast<float>(pos.y() * TwipsPerPixelY());
    if (down) emit MouseDown(button, shift, x, y);
    else emit MouseUp(button, shift, x, y);
}

void ctlCommandButton::mousePressEvent(QMouseEvent* event) {
    // The toolkit handles the press first, so Pressed already reads true in a MouseDown handler.
    QPushButton::mousePressEvent(event);
    EmitMouse(event, true);
}

void ctlCommandButton::mouseReleaseEvent(QMouseEvent* event) {
    // The toolkit's release handling runs first and can emit clicked, so clicked reaches its
    // receivers before MouseUp.
    QPushButton::mouseReleaseEvent(event);
    EmitMouse(event, false);
}

} // namespace qv
