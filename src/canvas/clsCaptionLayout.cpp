#include "canvas/clsCaptionLayout.h"
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <QtMath>
#include <cmath>
#include <array>
#include <memory>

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

// Number captions (digits, signs, separators) are what thousands of labels show
// and change at every run tick. Their characters map one to one to glyphs of the
// font's own engine, without shaping, so a caption of them is placed from a table
// of glyphs made once per font instead of through a full text layout each time.
// Fonts that draw more than glyphs (underline, strike-out, spacing, case) or lack
// one of the characters use the full layout.
constexpr char kPlainChars[] = "0123456789+-.,:/%()";

// Whether the text layout's word wrap may break the text anywhere inside it.
bool MayWrap(const QString& text) {
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    for (qsizetype at = lines.toNextBoundary(); at > 0 && at < text.size(); at = lines.toNextBoundary())
        if (lines.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity) return true;
    return false;
}

} // namespace

constexpr int kPlainCount = sizeof(kPlainChars) - 1;

struct clsPlainGlyphs {
    QRawFont raw;
    std::array<quint32, 128> aGlyph{}; // 0: not a plain character of this font
    std::array<qint8, 128> aSlot{};     // its place in kPlainChars, -1 for none
    std::array<QRectF, 128> aInk{};     // each one's ink, its origin on the baseline
    // Advances as the font engine gives them for a run of these glyphs: each one's
    // own, and, with kerning, the first one's of every pair (kerning is a matter of
    // neighbours only), so that a caption's places are looked up, not asked for.
    std::array<qreal, kPlainCount> aAdvance{};
    std::array<std::array<qreal, kPlainCount>, kPlainCount> aKerned{};
    qreal dAscent = 0, dHeight = 0, dLeading = 0;
};

namespace {

std::shared_ptr<const clsPlainGlyphs> PlainGlyphsFor(const QFont& font) {
    // Everything runs on the one user-interface thread; a panel uses a few fonts.
    static QHash<QFont, std::shared_ptr<const clsPlainGlyphs>> cache;
    if (const auto it = cache.constFind(font); it != cache.cend()) return *it;
    auto g = std::make_shared<clsPlainGlyphs>();
    const bool plainFont = !font.underline() && !font.strikeOut() && !font.overline() &&
                           font.letterSpacing() == 0 && font.wordSpacing() == 0 &&
                           font.capitalization() == QFont::MixedCase &&
                           (font.stretch() == QFont::AnyStretch || font.stretch() == QFont::Unstretched);
    if (plainFont) g->raw = QRawFont::fromFont(font);
    if (g->raw.isValid()) {
        const QFontMetricsF fm(font);
        // The line as the text layout makes it: the engine's ascent and descent.
        g->dAscent = g->raw.ascent();
        g->dHeight = g->raw.ascent() + g->raw.descent();
        g->dLeading = fm.leading();
        g->aSlot.fill(-1);
        for (int i = 0; i < kPlainCount; ++i) {
            const uchar c = uchar(kPlainChars[i]);
            const QList<quint32> idx = g->raw.glyphIndexesForString(QString(QLatin1Char(char(c))));
            if (idx.size() != 1 || idx[0] == 0) continue;
            g->aGlyph[c] = idx[0];
            g->aSlot[c] = qint8(i);
            g->aInk[c] = g->raw.boundingRect(idx[0]);
            g->aAdvance[size_t(i)] = g->raw.advancesForGlyphIndexes(QList<quint32>{idx[0]}).value(0).x();
        }
        for (int i = 0; i < kPlainCount; ++i) {
            const quint32 a = g->aGlyph[uchar(kPlainChars[i])];
            if (!a) continue;
            for (int j = 0; j < kPlainCount; ++j) {
                const quint32 b = g->aGlyph[uchar(kPlainChars[j])];
                if (!b) continue;
                g->aKerned[size_t(i)][size_t(j)] =
                    g->raw.advancesForGlyphIndexes(QList<quint32>{a, b}, QRawFont::KernedAdvances).value(0).x();
            }
        }
    }
    if (cache.size() > 64) cache.clear();
    cache.insert(font, g);
    return g;
}

} // namespace

bool clsCaptionLayout::BuildPlain(const QString& text, const QFont& font, QPaintDevice* device,
                                  const QRect& rect, Qt::Alignment hAlign) {
    if (text.isEmpty() || text.size() > 64) return false;
    // A caption that changes at every tick keeps its font: the table is found again
    // only for another font or device.
    if (!m_pGlyphs || device != m_pGlyphsDevice || font != m_fontGlyphs) {
        m_pGlyphs = PlainGlyphsFor(QFont(font, device));
        m_pRunGlyphs = nullptr; // another table may take the last one's address
        m_fontGlyphs = font;
        m_pGlyphsDevice = device;
    }
    const clsPlainGlyphs* g = m_pGlyphs.get();
    if (!g->raw.isValid()) return false;
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 128 || g->aGlyph[c] == 0) return false;
    }
    // The run's lists are filled in place: the caption changes at every tick, its
    // length seldom.
    m_vGlyphs.resize(count);
    m_vPositions.resize(count);
    quint32* glyphs = m_vGlyphs.data();
    QPointF* positions = m_vPositions.data();
    const bool kerned = font.kerning();
    qreal x = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = text[i].unicode();
        glyphs[i] = g->aGlyph[c];
        positions[i] = QPointF(x, 0);
        const size_t slot = size_t(g->aSlot[c]);
        x += kerned && i + 1 < count ? g->aKerned[slot][size_t(g->aSlot[text[i + 1].unicode()])] : g->aAdvance[slot];
    }
    // A caption wider than the line stays one line, cut at the rectangle, unless the
    // line breaker finds a place to wrap it ("5%((3" may break where "-12.5" never
    // does): then the full layout wraps it.
    const qreal width = qMax(0, rect.width());
    if (x > width && MayWrap(text)) return false;
    qreal left = 0;
    if (hAlign & Qt::AlignRight) left = width - x;
    else if (hAlign & Qt::AlignHCenter) left = (width - x) / 2;
    if (m_pRunGlyphs != g) {
        m_run.setRawFont(g->raw);
        m_pRunGlyphs = g;
    }
    m_run.setGlyphIndexes(m_vGlyphs);
    m_run.setPositions(m_vPositions);
    m_ptPlain = QPointF(left, qCeil(g->dLeading) + g->dAscent);
    // Clipping costs the raster engine a table of spans over the whole window height
    // at every paint. A caption whose glyphs cover no pixel outside the rectangle
    // has nothing to clip: each glyph's ink box, moved by up to a pixel where the
    // engine rounds a position between pixels, must lie inside it.
    const auto fractional = [](qreal v) { return v != std::floor(v); };
    const qreal slackY = fractional(m_ptPlain.y()) ? 1 : 0;
    QRectF ink;
    for (qsizetype i = 0; i < count; ++i) {
        const QPointF at = m_ptPlain + positions[i];
        const qreal slackX = fractional(at.x()) ? 1 : 0;
        ink |= g->aInk[text[i].unicode()].translated(at).adjusted(-slackX, -slackY, slackX, slackY);
    }
    const QRect covered(QPoint(qFloor(ink.left()), qFloor(ink.top())),
                        QPoint(qCeil(ink.right()) - 1, qCeil(ink.bottom()) - 1));
    m_bClipPlain = !QRect(0, 0, qMax(0, rect.width()), qMax(0, rect.height())).contains(covered);
    return true;
}

void clsCaptionLayout::Build(const QString& text, const QFont& font, const QRect& rect, Qt::Alignment hAlign,
                             QPaintDevice* device) {
    m_strText = text;
    m_font = font;
    m_size = rect.size();
    m_align = hAlign;
    m_pDevice = device;
    m_bValid = true;
    ++m_llLayouts;

    if (m_layout.lineCount() > 0) m_layout.clearLayout();
    m_bPlain = BuildPlain(text, font, device, rect, hAlign);
    if (m_bPlain) return;
    const QFont deviceFont(font, device);
    m_layout.setFont(deviceFont);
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
    if (!m_bPlain && m_layout.lineCount() == 0) return;
    if (m_bPlain && !m_bClipPlain) {
        painter.drawGlyphRun(rect.topLeft() + m_ptPlain, m_run);
        return;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    if (m_bPlain) painter.drawGlyphRun(rect.topLeft() + m_ptPlain, m_run);
    else m_layout.draw(&painter, rect.topLeft());
    painter.restore();
}

} // namespace qv
