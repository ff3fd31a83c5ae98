/*
 * Presents one widget as either a three-state check box or a latching push button, chosen once by
 * the style given at construction. Value() maps the toolkit's check state to 0, 1 or 2.
 * SetKindProp takes the kind-specific names, checks them through the Std helpers, and lets colour
 * names fall through to the common handling. nextCheckState keeps user clicks to 0 and 1.
 * paintEvent draws each style itself, scaling the standard box when the canvas is zoomed.
 */
#include "canvas/ctlCheckBox.h"
#include "canvas/modLiveControls.h"
#include "canvas/modStdControlProps.h"
#include <QStyleOptionButton>
#include <QStylePainter>

namespace qv {

ctlCheckBox::ctlCheckBox(int style, QWidget* parent)
    : QCheckBox(parent), clsLiveControlBase(style == 1 ? KIND_TOGGLE : KIND_CHECK), m_lStyle(style == 1 ? 1 : 0) {
    AttachWidget(this);
    // Tristate must be on for setCheckState to accept PartiallyChecked; the nextCheckState
    // override keeps clicks from cycling into it.
    setTristate(true); // value 2 (greyed) is set by the program, never by a click
    setCheckState(Qt::Unchecked);
    // Forwarding clicked makes user clicks raise Click, the same signal that program changes of
    // "Value" raise.
    connect(this, &QAbstractButton::clicked, this, &ctlCheckBox::Click);
}

QList<QPalette::ColorRole> ctlCheckBox::BackRoles() const { return {QPalette::Window, QPalette::Button}; }
QList<QPalette::ColorRole> ctlCheckBox::ForeRoles() const { return {QPalette::WindowText, QPalette::ButtonText}; }

qint32 ctlCheckBox::Value() const {
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// Replaces the toolkit's three-step cycle: Checked goes to Unchecked, while Unchecked and
// PartiallyChecked both go to Checked, so a click on a greyed box gives 1.
void ctlCheckBox::nextCheckState() {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool ctlCheckBox::hitButton(const QPoint& pos) const {
    // The whole control answers the mouse, as the caption area of the box does.
    return rect().contains(pos);
}

bool ctlCheckBox::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Caption")) {
        setText(CStr(value));
        return true;
    }
    if (name == QLatin1String("Value")) {
        const qint32 v = StdCheckedLong(value, 0, 2);
        // Writing the value the box already has changes nothing and raises no Click.
        if (v == Value()) return true;
        setCheckState(v == 1 ? Qt::Checked : v == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
        // Click is also raised for changes made by code.
        emit Click();
        return true;
    }
    if (name == QLatin1String("Alignment")) {
        m_lAlignment = StdCheckedLong(value, 0, 1);
        // Right-to-left layout puts the box after the caption, at the right edge.
        setLayoutDirection(m_lAlignment == 1 ? Qt::RightToLeft : Qt::LeftToRight);
        return true;
    }
    if (name == QLatin1String("Appearance")) {
        m_lAppearance = StdCheckedLong(value, 0, 1);
        update();
        return true;
    }
    if (name == QLatin1String("BackColor") || name == QLatin1String("ForeColor")) {
        StdCheckedColor(value);
        // Returning false after the check leaves the common handling to apply the colour.
        return false; // checked here, applied by the common handling
    }
    return false;
}

bool ctlCheckBox::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Caption")) out = text();
    else if (name == QLatin1String("Value")) out = Value();
    else if (name == QLatin1String("Alignment")) out = m_lAlignment;
    else if (name == QLatin1String("Appearance")) out = m_lAppearance;
    else if (name == QLatin1String("Style")) out = qint32(m_lStyle);
    else return false;
    return true;
}

void ctlCheckBox::paintEvent(QPaintEvent* event) {
    if (m_lStyle == 0) {
        QStylePainter p(this);
        // The window colour is filled by hand because drawControl paints only the box and caption.
        if (autoFillBackground()) p.fillRect(rect(), palette().color(QPalette::Window));
        QStyleOptionButton opt;
        initStyleOption(&opt);
        // Appearance 0 drops the raised state, giving the flat look.
        if (m_lAppearance == 0) opt.state &= ~QStyle::State_Raised;
        if (!Zoom().IsActual()) {
            // On a scaled canvas the style draws the box and caption at the
            // page's own size through a scaled painter, so the box grows too.
            const double f = Zoom().Factor();
            // Everything drawn afterwards is multiplied by f; at a factor of 2 a box the style
            // draws 13 pixels wide comes out 26.
            p.scale(f, f);
            p.setFont(LogicalFont());
            opt.fontMetrics = QFontMetrics(LogicalFont());
            opt.rect = LogicalRect();
        }
        p.drawControl(QStyle::CE_CheckBox, opt);
        return;
    }
    // Graphical style: a push button that stays down while the value is not 0.
    QStylePainter p(this);
    QStyleOptionButton opt;
    opt.initFrom(this);
    opt.text = text();
    opt.icon = icon();
    opt.iconSize = iconSize();
    // The button looks pressed while held down and also while the value is 1 or 2.
    const bool down = isDown() || checkState() != Qt::Unchecked;
    // Clears whatever state initFrom set, so exactly one of the sunken/on or raised/off pairs is
    // applied.
    opt.state &= ~(QStyle::State_Raised | QStyle::State_Sunken | QStyle::State_On | QStyle::State_Off);
    opt.state |= down ? (QStyle::State_Sunken | QStyle::State_On) : (QStyle::State_Raised | QStyle::State_Off);
    if (m_lAppearance == 0) opt.features |= QStyleOptionButton::Flat;
    p.drawControl(QStyle::CE_PushButton, opt);
    Q_UNUSED(event);
}

} // namespace qv
