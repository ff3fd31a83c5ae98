#include "canvas/clsCaptionLayout.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>
#include <QtMath>

namespace qv {

namespace {

// The text as drawText with word wrap sees it: a line feed breaks the line, a
// carriage return and a tab are blanks, and of a text with length variants
// (separated by U+009C) the first variant counts.
QString DrawnText(const QString& text) {
    QString out = text;
    const qsizetype variants = out.indexOf(QChar(0x9C));
    if (variants >= 0) out.truncate(variants);
    for (QChar& c : out) {
        if (c == QLatin1Char('\n')) c = QChar::LineSeparator;
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\t')) c = QLatin1Char(' ');
    }
    return out;
}

} // namespace

void clsCaptionLayout::Build(const QString& text, const QFont& font, const QRect& rect, Qt::Alignment hAlign,
                             QPaintDevice* device) {
    m_strText = text;
    m_font = font;
    m_size = rect.size();
    m_align = hAlign;
    m_pDevice = device;
    m_bValid = true;
    ++m_llLayouts;

    m_layout.clearLayout();
    m_layout.setFont(QFont(font, device));
    m_layout.setText(DrawnText(text));
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    option.setAlignment(Qt::AlignLeft); // the lines are placed below
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);

    // Lines on whole pixels, each after the font's leading, until the rectangle is full.
    const qreal leading = QFontMetricsF(font, device).leading();
    const qreal width = qMax(0, rect.width());
    qreal height = 0;
    m_layout.beginLayout();
    for (;;) {
        QTextLine line = m_layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        height += leading;
        height = qCeil(height);
        qreal x = 0;
        if (hAlign & Qt::AlignRight) x = width - line.horizontalAdvance();
        else if (hAlign & Qt::AlignHCenter) x = (width - line.horizontalAdvance()) / 2;
        line.setPosition(QPointF(x, height));
        height += line.height();
        if (height >= rect.height()) break;
    }
    m_layout.endLayout();
}

void clsCaptionLayout::Draw(QPainter& painter, const QString& text, const QFont& font, const QRect& rect,
                            Qt::Alignment hAlign) {
    QPaintDevice* device = painter.device();
    if (!m_bValid || rect.size() != m_size || hAlign != m_align || device != m_pDevice || font != m_font ||
        text != m_strText)
        Build(text, font, rect, hAlign, device);
    if (m_layout.lineCount() == 0) return;
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    m_layout.draw(&painter, rect.topLeft());
    painter.restore();
}

} // namespace qv
