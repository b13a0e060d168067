#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QString>

class QPainter;

// Draws the text lines of a print, each at a left edge and a baseline, as QPainter::drawText would, but
// shaping as few lines as it can: drawText shapes every line it is given anew, which is a good part of
// printing a big notebook.
// - A line that comes again (the rules around every entry's path, the lines of a repeated text) is laid
//   out once and drawn from its glyphs after.
// - Any other line of simple characters is put together from the glyphs of its characters, each laid
//   out once, when every pair of neighbours in it has been seen laid out together exactly as put
//   together (no kerning, no ligature, no mark placed over its base): the glyphs and places are then the
//   ones shaping gives.
// - Everything else (scripts written right to left or beyond, control and format characters, characters
//   the print font lacks, pairs that shape otherwise) goes to drawText.
// Only into a PDF: other engines (the preview's) would draw glyphs without their text as outlines, so
// there every line goes to drawText.
class PrintLinePainter {
public:
    explicit PrintLinePainter(QPainter& painter);

    void Draw(int left, int baseline, const QString& line);

    // How the lines were drawn, for the tests and the benchmark.
    struct Counts {
        qsizetype repeated = 0; // from a line laid out before
        qsizetype composed = 0; // put together from its characters
        qsizetype shaped = 0;   // by drawText
    };
    const Counts& Drawn() const { return m_counts; }

private:
    struct Shaped {
        QList<QGlyphRun> runs;
        qreal ascent = 0;
        qreal width = 0; // from the start to the end of the text
    };
    // One character laid out alone: its glyph, where the glyph sits from the pen and how far the pen
    // moves. Not usable when it takes another font, no glyph or more than one.
    struct CharGlyph {
        quint32 index = 0;
        qreal offset = 0;
        qreal advance = 0;
        bool usable = false;
    };

    static bool simple(const QString& line);
    bool layOut(const QString& text, Shaped* shaped) const;
    bool drawRepeated(int left, int baseline, const QString& line);
    bool compose(int left, int baseline, const QString& line);
    CharGlyph charGlyph(char16_t c);
    bool pairComposes(char16_t a, char16_t b);

    QPainter& m_painter;
    const bool m_reuse;
    QHash<QString, Shaped> m_shaped;
    QHash<QString, int> m_seen;
    QHash<char16_t, CharGlyph> m_chars;
    QHash<quint32, bool> m_pairs;
    QRawFont m_font; // the print font, as the first character laid out found it
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
    Counts m_counts;
};
