#pragma once
// clsCaptionLayout: a drawn control's caption laid out once and drawn at every paint
// until its text, font, rectangle or alignment changes. It gives the lines, places
// and clipping of QPainter::drawText with word wrap and top alignment, without
// laying the text out again at every paint (a page of thousands of labels repaints
// many of them at every run tick, and most paints are not caused by a new caption).
// Owned by the control that draws with it; holds nothing but its own layout.
#include <QFont>
#include <QGlyphRun>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <memory>

class QPainter;
class QPaintDevice;

namespace qv {

struct clsPlainGlyphs;

class clsCaptionLayout {
public:
    clsCaptionLayout() = default;
    clsCaptionLayout(const clsCaptionLayout&) = delete;
    clsCaptionLayout& operator=(const clsCaptionLayout&) = delete;

    // Draws `text` word-wrapped into `rect` (clipped to it) with the painter's pen,
    // horizontally aligned by `hAlign` (Qt::AlignLeft, AlignRight or AlignHCenter).
    void Draw(QPainter& painter, const QString& text, const QFont& font, const QRect& rect,
              Qt::Alignment hAlign);
    // Times the text was laid out (tests and benchmarks of the paint path).
    qint64 Layouts() const { return m_llLayouts; }

private:
    void Build(const QString& text, const QFont& font, const QRect& rect, Qt::Alignment hAlign,
               QPaintDevice* device);
    // A one-line caption of plain characters placed from the font's glyph table;
    // False when the full layout is needed.
    bool BuildPlain(const QString& text, const QFont& font, QPaintDevice* device, const QRect& rect,
                    Qt::Alignment hAlign);

    QTextLayout m_layout;
    std::shared_ptr<const clsPlainGlyphs> m_pGlyphs; // the font's glyph table (shared by captions)
    QFont m_fontGlyphs;                              // for this font
    QPaintDevice* m_pGlyphsDevice = nullptr;         // on this device
    QGlyphRun m_run;   // the plain caption's glyphs, when m_bPlain
    const clsPlainGlyphs* m_pRunGlyphs = nullptr; // whose font m_run has
    QList<quint32> m_vGlyphs;   // m_run's glyphs and places, kept for the next caption
    QList<QPointF> m_vPositions;
    QPointF m_ptPlain; // and where its baseline starts in the rectangle
    bool m_bClipPlain = true; // False: its glyphs lie well inside the rectangle
    bool m_bPlain = false;
    QString m_strText;
    QFont m_font;
    QSize m_size{-1, -1};
    Qt::Alignment m_align;
    QPaintDevice* m_pDevice = nullptr;
    bool m_bValid = false;
    qint64 m_llLayouts = 0;
};

} // namespace qv
