/*
 * Makes a QTextEdit behave as a plain-text, always multi-line text box whose look is held in three
 * codes. SetKindProp stores the alignment, appearance and border codes and calls ApplyAlignment or
 * ApplyFrame to carry them into the document and frame. GetKindProp returns those codes and reads
 * the text and lock state from the widget. BackColor and ForeColor are only checked here and
 * return false, which leaves the change itself to the common handling.
 */
#include "canvas/ctlTextBox.h"
#include "canvas/modLiveControls.h"
#include "canvas/modStdControlProps.h"
#include <QTextCursor>
#include <QTextOption>

namespace qv {

ctlTextBox::ctlTextBox(QWidget* parent) : QTextEdit(parent), clsLiveControlBase(KIND_TEXT) {
    AttachWidget(this);
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // With both scroll bars off, the text wraps at the widget width instead of scrolling sideways.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_lBackColor = static_cast<qint32>(0x80000005);
    m_lForeColor = static_cast<qint32>(0x80000008);
    ApplyFrame();
    ApplyAlignment();
}

QList<QPalette::ColorRole> ctlTextBox::BackRoles() const { return {QPalette::Base, QPalette::Window}; }
QList<QPalette::ColorRole> ctlTextBox::ForeRoles() const { return {QPalette::Text, QPalette::WindowText}; }

void ctlTextBox::ApplyFrame() {
    // Border 0 removes the frame whatever Appearance says. With a border, Appearance 0 gives a
    // flat single line and 1 gives a sunken panel.
    if (m_lBorderStyle == 0) {
        setFrameShape(QFrame::NoFrame);
    } else {
        setFrameShape(m_lAppearance == 0 ? QFrame::Box : QFrame::Panel);
        setFrameShadow(m_lAppearance == 0 ? QFrame::Plain : QFrame::Sunken);
        setLineWidth(1);
    }
}

void ctlTextBox::ApplyAlignment() {
    // Codes map as follows: 0 left, 1 right, 2 centred.
    const Qt::Alignment a = m_lAlignment == 1 ? Qt::AlignRight : m_lAlignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    QTextOption opt = document()->defaultTextOption();
    opt.setAlignment(a);
    document()->setDefaultTextOption(opt);
    // Existing blocks keep their own format; give them the new alignment too.
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    QTextBlockFormat f;
    f.setAlignment(a);
    c.mergeBlockFormat(f);
}

bool ctlTextBox::SetKindProp(const QString& name, const QVariant& value) {
    if (name == QLatin1String("Text")) {
        const QString text = CStr(value);
        // setPlainText rebuilds the document and resets the cursor, so an unchanged text is left
        // alone. After a rebuild, the alignment is applied again to the new blocks.
        if (text != toPlainText()) {
            setPlainText(text);
            ApplyAlignment();
        }
        return true;
    }
    if (name == QLatin1String("Alignment")) {
        m_lAlignment = StdCheckedLong(value, 0, 2);
        ApplyAlignment();
        return true;
    }
    if (name == QLatin1String("Appearance")) {
        m_lAppearance = StdCheckedLong(value, 0, 1);
        ApplyFrame();
        return true;
    }
    if (name == QLatin1String("BorderStyle")) {
        m_lBorderStyle = StdCheckedLong(value, 0, 1);
        ApplyFrame();
        return true;
    }
    if (name == QLatin1String("Locked")) {
        // Locked maps onto read-only, so the user cannot edit the text.
        setReadOnly(CBool(value));
        return true;
    }
    if (name == QLatin1String("BackColor") || name == QLatin1String("ForeColor")) {
        StdCheckedColor(value);
        return false; // checked here, applied by the common handling
    }
    if (name == QLatin1String("Tag")) {
        m_varTag = value;
        return true;
    }
    return false;
}

bool ctlTextBox::GetKindProp(const QString& name, QVariant& out) const {
    if (name == QLatin1String("Text")) out = toPlainText();
    else if (name == QLatin1String("Alignment")) out = m_lAlignment;
    else if (name == QLatin1String("Appearance")) out = m_lAppearance;
    else if (name == QLatin1String("BorderStyle")) out = m_lBorderStyle;
    else if (name == QLatin1String("Locked")) out = isReadOnly();
    else if (name == QLatin1String("Tag")) out = m_varTag;
    else if (name == QLatin1String("MultiLine")) out = true;
    else return false;
    return true;
}

} // namespace qv
