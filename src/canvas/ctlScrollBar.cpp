/*
 * Wraps QScrollBar for 16-bit scroll bar properties. Min and Max are kept in the class's own
 * fields because they may come in either order, while Value, SmallChange and LargeChange live in
 * QScrollBar itself. ApplyRange turns the stored pair into Qt's ordered range plus inversion, and
 * every read returns qint16.
 */
#include "canvas/ctlScrollBar.h"
#include "canvas/modLiveControls.h"
#include "canvas/modRangeProps.h"

namespace qv {

ctlScrollBar::ctlScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent),
      clsLiveControlBase(orientation == Qt::Horizontal ? KIND_HSCROLL : KIND_VSCROLL) {
    AttachWidget(this);
    setSingleStep(1);
    setPageStep(1);
    // Gives Qt the default range 0..32767 before the first value is placed.
    ApplyRange();
    setValue(0);
}

// Qt wants minimum <= maximum; a reversed pair is shown by inverting the bar so the
// Min end stays where the user put it.
void ctlScrollBar::ApplyRange() {
    const bool reversed = m_iMin > m_iMax;
    setInvertedAppearance(reversed);
    setInvertedControls(reversed);
    setRange(qMin(m_iMin, m_iMax), qMax(m_iMin, m_iMax));
}

bool ctlScrollBar::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Min") || name == QLatin1String("Max")) {
        // Each end is stored on its own. Min 10 then Max 0 gives Qt the range 0..10 shown
        // inverted, and QScrollBar clamps the position into it.
        const auto n = static_cast<qint16>(RangePropValue(value, -32768, 32767));
        (name == QLatin1String("Min") ? m_iMin : m_iMax) = n;
        ApplyRange();
        return true;
    }
    if (name == QLatin1String("Value")) {
        const qint32 n = RangePropValue(value, -32768, 32767);
        // minimum() and maximum() are the ordered ends, so this check holds whichever of Min and
        // Max is larger.
        if (n < minimum() || n > maximum()) throw clsError::InvalidProperty();
        setValue(n);
        return true;
    }
    if (name == QLatin1String("SmallChange")) {
        setSingleStep(RangePropValue(value, 1, 32767));
        return true;
    }
    if (name == QLatin1String("LargeChange")) {
        setPageStep(RangePropValue(value, 1, 32767));
        return true;
    }
    return false;
}

bool ctlScrollBar::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Min")) out = QVariant::fromValue<qint16>(m_iMin);
    else if (name == QLatin1String("Max")) out = QVariant::fromValue<qint16>(m_iMax);
    else if (name == QLatin1String("Value")) out = QVariant::fromValue(static_cast<qint16>(value()));
    else if (name == QLatin1String("SmallChange")) out = QVariant::fromValue(static_cast<qint16>(singleStep()));
    else if (name == QLatin1String("LargeChange")) out = QVariant::fromValue(static_cast<qint16>(pageStep()));
    else return false;
    return true;
}

} // namespace qv
