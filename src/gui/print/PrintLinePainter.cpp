/*
 * Draws each print line by the cheapest path that gives the same glyphs as QPainter::drawText.
 * Only on a PDF engine, a line of two or more simple characters is first drawn from a cached
 * whole-line layout, then built from cached per-character glyphs. Anything that fails both goes to
 * drawText. Every cache is filled through layOut. A composed line needs each character to come in
 * m_font, the raw font the constructor found for "X", and each neighbouring pair to have shaped
 * exactly as placed side by side. Counts record which path each line took.
 */
#include "gui/print/PrintLinePainter.h"

#include <QPaintEngine>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace {

// Lines laid out whole and kept; lines seen once, remembered to tell when one comes again.
constexpr qsizetype kMostShaped = 1024;
constexpr qsizetype kMostSeen = qsizetype(1) << 16;
// Pairs of neighbouring characters checked.
constexpr qsizetype kMostPairs = qsizetype(1) << 16;

} // namespace

PrintLinePainter::PrintLinePainter(QPainter& painter)
    : m_painter(painter),
      m_reuse(painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf) {
    if (m_reuse) {
        // The print font is the one its capital X comes in.
        Shaped x;
        // More than one run leaves m_font invalid, so compose always declines and only the repeat
        // path and drawText are used.
        if (layOut(QStringLiteral("X"), &x) && x.runs.size() == 1) {
            m_font = x.runs.constFirst().rawFont();
        }
    }
}

void PrintLinePainter::Draw(int left, int baseline, const QString& line) {
    // Empty and one-character lines always go to drawText.
    if (m_reuse && line.size() >= 2 && simple(line)) {
        if (drawRepeated(left, baseline, line)) {
            ++m_counts.repeated;
            return;
        }
        if (compose(left, baseline, line)) {
            ++m_counts.composed;
            return;
        }
    }
    ++m_counts.shaped;
    m_painter.drawText(left, baseline, line);
}

// Characters below the scripts written right to left, with no control or format characters (which
// shaping may leave unprinted).
bool PrintLinePainter::simple(const QString& line) {
    return std::all_of(line.cbegin(), line.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x590 && c.category() != QChar::Other_Format &&
               c.category() != QChar::Other_Control;
    });
}

// Lays `text` out on one line, left to right, as drawText does.
bool PrintLinePainter::layOut(const QString& text, Shaped* shaped) const {
    QTextLayout layout(text, m_painter.font(), m_painter.device());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine first = layout.createLine();
    if (first.isValid()) {
        first.setPosition(QPointF(0, 0));
    }
    layout.endLayout();
    // Rejects a layout with no valid line, or one whose line does not hold the whole text.
    if (layout.lineCount() != 1 || first.textLength() != text.size()) {
        return false;
    }
    shaped->runs = layout.glyphRuns();
    shaped->ascent = first.ascent();
    // The cursor position after the last character is the pen's full advance, which charGlyph uses
    // as the character's advance.
    shaped->width = first.cursorToX(int(text.size()));
    return true;
}

bool PrintLinePainter::drawRepeated(int left, int baseline, const QString& line) {
    if (const auto shaped = m_shaped.constFind(line); shaped != m_shaped.cend()) {
        // Layouts are placed with the line's top at y 0, so their glyphs sit at y = ascent. Moving
        // the origin up by the ascent puts them on `baseline`.
        const QPointF origin(left, baseline - shaped->ascent);
        for (const QGlyphRun& run : shaped->runs) {
            m_painter.drawGlyphRun(origin, run);
        }
        return true;
    }
    // Once kMostShaped lines are cached, new lines are neither counted nor laid out whole and fall
    // through to compose.
    if (m_shaped.size() >= kMostShaped) {
        return false;
    }
    // Laid out once seen twice: most lines of a notebook come only once. A line that cannot be laid out
    // as one is not tried again (-1).
    int& seen = m_seen[line];
    // First sighting: 0 becomes 1 and nothing is drawn. Second sighting: 1 becomes 2, the line is
    // laid out and cached, and the recursive call finds it and draws it. A -1 mark is never
    // incremented.
    if (seen >= 0 && ++seen >= 2) {
        Shaped shaped;
        if (layOut(line, &shaped)) {
            m_seen.remove(line);
            m_shaped.insert(line, shaped);
            return drawRepeated(left, baseline, line);
        }
        seen = -1;
    }
    // Clearing also forgets -1 marks, so such lines may be laid out again later.
    if (m_seen.size() > kMostSeen) {
        m_seen.clear();
    }
    return false;
}

bool PrintLinePainter::compose(int left, int baseline, const QString& line) {
    if (!m_font.isValid()) {
        return false;
    }
    const qsizetype n = line.size();
    // The buffers persist between calls, so resizing reuses their storage.
    m_indexes.resize(n);
    m_positions.resize(n);
    qreal pen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = line.at(i).unicode();
        const CharGlyph glyph = charGlyph(c);
        // Any failure returns before drawing, so a declined line is never partly painted and
        // drawText draws it whole.
        if (!glyph.usable || (i > 0 && !pairComposes(line.at(i - 1).unicode(), c))) {
            return false;
        }
        m_indexes[i] = glyph.index;
        // For "ab" with an advance of 7 for a, a sits at its offset and b at 7 plus b's offset.
        // The y value is 0 because the run origin is the baseline itself.
        m_positions[i] = QPointF(pen + glyph.offset, 0);
        pen += glyph.advance;
    }
    QGlyphRun run;
    run.setRawFont(m_font);
    run.setGlyphIndexes(m_indexes);
    run.setPositions(m_positions);
    m_painter.drawGlyphRun(QPointF(left, baseline), run);
    return true;
}

PrintLinePainter::CharGlyph PrintLinePainter::charGlyph(char16_t c) {
    if (const auto known = m_chars.constFind(c); known != m_chars.cend()) {
        return *known;
    }
    CharGlyph glyph;
    Shaped shaped;
    if (layOut(QString(QChar(c)), &shaped) && shaped.runs.size() == 1) {
        const QGlyphRun& run = shaped.runs.constFirst();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // Glyph index 0 means no glyph. The y check requires the glyph to sit on the baseline,
        // with no vertical shift.
        if (run.rawFont() == m_font && indexes.size() == 1 && positions.size() == 1 &&
            indexes.constFirst() != 0 && positions.constFirst().y() == shaped.ascent) {
            glyph.index = indexes.constFirst();
            glyph.offset = positions.constFirst().x();
            glyph.advance = shaped.width;
            glyph.usable = true;
        }
    }
    // Unusable results are cached too, so a failing character is laid out only once.
    m_chars.insert(c, glyph);
    return glyph;
}

// Whether `a` and `b` laid out together give their own glyphs, `b` one advance of `a` further on.
bool PrintLinePainter::pairComposes(char16_t a, char16_t b) {
    // Packs a into the high 16 bits: 'A' followed by 'V' gives 0x00410056.
    const quint32 key = (quint32(a) << 16) | b;
    if (const auto known = m_pairs.constFind(key); known != m_pairs.cend()) {
        return *known;
    }
    // With the table full, unseen pairs are declined without a layout, so their lines go to
    // drawText.
    if (m_pairs.size() >= kMostPairs) {
        return false;
    }
    const CharGlyph first = charGlyph(a);
    const CharGlyph second = charGlyph(b);
    bool composes = false;
    Shaped shaped;
    if (first.usable && second.usable && layOut(QString(QChar(a)) + QChar(b), &shaped) &&
        shaped.runs.size() == 1) {
        const QGlyphRun& run = shaped.runs.constFirst();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // Exact equality: kerning moves the second position and a ligature changes the glyph count
        // or indexes, and either case makes the pair fail.
        composes = run.rawFont() == m_font && indexes.size() == 2 && positions.size() == 2 &&
                   indexes.at(0) == first.index && indexes.at(1) == second.index &&
                   positions.at(0) == QPointF(first.offset, shaped.ascent) &&
                   positions.at(1) == QPointF(first.advance + second.offset, shaped.ascent);
    }
    m_pairs.insert(key, composes);
    return composes;
}
