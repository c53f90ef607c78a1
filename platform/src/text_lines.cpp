#include <tarsio/platform/text_lines.h>

#include <tarsio/platform/table_view.h>
#include <tarsio/platform/view.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

namespace tarsio::platform {

namespace {

const QChar kEllipsis(0x2026);
// A line this close to its box's edge is whole: fonts' advances and heights are fractional.
constexpr double kTolerance = 0.5;

// The weight the fallback family that sets `script` in `font` draws at: the weight asked for
// where the family has it, else its nearest heavier one; 0 when that is what Qt picks anyway or
// the family has no heavier face. Worked out once per family, weight and script.
int fallbackWeight(const QFont& font, char32_t sample, QChar::Script script) {
    static QMutex mutex;
    static QHash<QString, int> known;
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(font.family())
                            .arg(font.weight())
                            .arg(font.italic())
                            .arg(int(script));
    {
        QMutexLocker lock(&mutex);
        if (const auto it = known.constFind(key); it != known.cend()) return *it;
    }
    int result = 0;
    QTextLayout probe(QString::fromUcs4(&sample, 1), font);
    probe.beginLayout();
    probe.createLine();
    probe.endLayout();
    const QList<QGlyphRun> runs = probe.glyphRuns();
    if (!runs.isEmpty()) {
        const QString family = runs.first().rawFont().familyName();
        const int asked = font.weight();
        std::vector<int> weights;
        for (const QString& style : QFontDatabase::styles(family)) {
            if (QFontDatabase::italic(family, style) != font.italic()) continue;
            weights.push_back(QFontDatabase::weight(family, style));
        }
        const bool has = std::find(weights.begin(), weights.end(), asked) != weights.end();
        int heavier = std::numeric_limits<int>::max();
        for (const int w : weights) {
            if (w > asked) heavier = std::min(heavier, w);
        }
        if (!has && heavier != std::numeric_limits<int>::max()) result = heavier;
    }
    QMutexLocker lock(&mutex);
    known.insert(key, result);
    return result;
}

bool isMark(char32_t c) {
    const auto category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing || c == 0x200C || c == 0x200D;
}

// Formats that set the runs of letters the font's family lacks at their fallback's weight.
QList<QTextLayout::FormatRange> fallbackWeights(const QString& text, const QFont& font) {
    QList<QTextLayout::FormatRange> formats;
    const QRawFont primary = QRawFont::fromFont(font);  // the family's own face, no fallback
    int runStart = -1;
    int runWeight = 0;
    const auto close = [&](int end) {
        if (runStart >= 0 && runWeight > 0) {
            QTextLayout::FormatRange range;
            range.start = runStart;
            range.length = end - runStart;
            range.format.setFontWeight(runWeight);
            formats.push_back(range);
        }
        runStart = -1;
        runWeight = 0;
    };
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const int length = c > 0xFFFF ? 2 : 1;
        if (runStart >= 0 && isMark(c)) {
            i += length;
            continue;
        }
        if (c < 0x80 || QChar::isSpace(c) || primary.supportsCharacter(c)) {
            close(int(i));
        } else {
            const QChar::Script script = QChar::script(c);
            const int weight = fallbackWeight(font, c, script);
            if (runStart < 0 || weight != runWeight) {
                close(int(i));
                runStart = int(i);
                runWeight = weight;
            }
        }
        i += length;
    }
    close(int(text.size()));
    return formats;
}

struct Measured {
    double ascent = 0;
    double height = 0;
};

// How wide a line is drawn: the advance of its letters, or as far as the ink of a letter near its
// end reaches past that (a Vietnamese "y", a Thai vowel above), each letter measured in the face
// that draws it. Not Qt's naturalTextWidth, which works that ink out in the line's first face:
// for a line whose last letters a fallback face sets (Thai, Burmese) it comes out up to a dozen
// points wider than anything drawn, and a line it breaks short of its width may still draw past it
// by the ink of its last letter.
double drawnWidth(const QTextLine& line, const QList<QGlyphRun>& runs) {
    const double advance = line.horizontalAdvance();
    // Only a letter within about an em of the end reaches past it, and of a pile of marks there
    // the few drawn furthest right tell.
    constexpr std::size_t kLooked = 16;
    const double near = line.x() + advance - line.height();
    struct Glyph {
        double x;
        const QGlyphRun* run;
        quint32 index;
    };
    std::vector<Glyph> atEnd;
    for (const QGlyphRun& run : runs) {
        const QList<QPointF> positions = run.positions();
        const QList<quint32> glyphs = run.glyphIndexes();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (positions[i].x() >= near) atEnd.push_back({positions[i].x(), &run, glyphs[i]});
        }
    }
    if (atEnd.size() > kLooked) {
        std::nth_element(atEnd.begin(), atEnd.begin() + kLooked, atEnd.end(),
                         [](const Glyph& a, const Glyph& b) { return a.x > b.x; });
        atEnd.resize(kLooked);
    }
    double right = line.x() + advance;
    for (const Glyph& glyph : atEnd) {
        const QRectF ink = glyph.run->rawFont().boundingRect(glyph.index);
        if (!ink.isEmpty()) right = std::max(right, glyph.x + ink.right());
    }
    return right - line.x();
}
// The same for a line of `text`, from the glyphs of the letters at its right end only, its last
// ones (its first in a right-to-left paragraph): the others cannot reach past its advance, and
// all of a long line's glyphs cost as much as its layout.
double drawnWidth(const QTextLine& line, const QString& text, Qt::LayoutDirection direction) {
    constexpr qsizetype kEnd = 8;  // characters: a letter with its marks
    const qsizetype start = line.textStart();
    qsizetype end = start + line.textLength();
    while (end > start && text.at(end - 1).isSpace()) --end;
    const qsizetype from = direction == Qt::RightToLeft ? start : std::max(start, end - kEnd);
    const qsizetype to = direction == Qt::RightToLeft ? std::min(end, start + kEnd) : end;
    return drawnWidth(line, line.glyphRuns(int(from), int(to - from)));
}

Measured measured(const QTextLine& line) {
    return {line.ascent(), line.ascent() + line.descent() + std::max(0.0, line.leading())};
}

// A paragraph's own direction: that of its first letter with a strong direction (left to right
// without one).
Qt::LayoutDirection directionOf(const QString& paragraph) {
    return paragraph.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

// Gives `layout` the text in `font` (its fallback faces at their weights), to be laid out from
// x = 0 whatever its direction, in `direction`, wrapped as asked.
void prepare(QTextLayout& layout, const QString& text, const QFont& font,
             Qt::LayoutDirection direction, QTextOption::WrapMode wrap) {
    layout.setText(text);
    layout.setFont(font);
    layout.setFormats(fallbackWeights(text, font));
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    option.setWrapMode(wrap);
    layout.setTextOption(option);
}

// `text` laid out on one line, unbounded, from x = 0 whatever its direction, in `direction`.
void layOutLine(QTextLayout& layout, const QString& text, const QFont& font,
                Qt::LayoutDirection direction) {
    prepare(layout, text, font, direction, QTextOption::NoWrap);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(std::numeric_limits<double>::max() / 4);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
}

// ICU's line breaker takes a while to make: one a thread, kept.
icu::BreakIterator* lineBreaker() {
    thread_local std::unique_ptr<icu::BreakIterator> breaker = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return breaker.get();
}

// Where a line of `text` may end, in order, its end last: the line-break opportunities of UAX #14
// as ICU finds them, between the words of Thai, Burmese, Lao and Khmer too (by its dictionaries).
// Qt's own line breaker has no such dictionary for Burmese and breaks it between any two
// graphemes, inside a syllable as much as between words.
std::vector<qsizetype> lineBreaks(const QString& text) {
    std::vector<qsizetype> found;
    icu::BreakIterator* breaker = lineBreaker();
    UErrorCode status = U_ZERO_ERROR;
    UText source = UTEXT_INITIALIZER;
    utext_openUChars(&source, reinterpret_cast<const UChar*>(text.utf16()), text.size(), &status);
    if (breaker != nullptr && U_SUCCESS(status)) {
        breaker->setText(&source, status);
        for (int32_t at = U_SUCCESS(status) ? breaker->next() : icu::BreakIterator::DONE;
             at != icu::BreakIterator::DONE; at = breaker->next()) {
            found.push_back(at);
        }
    }
    utext_close(&source);
    if (found.empty() || found.back() != text.size()) found.push_back(text.size());
    return found;
}

qsizetype lineEnd(const QTextLine& line) { return line.textStart() + line.textLength(); }

// Lays `line`, which held up to past `end` within `width`, out again to end at `end`: at the
// narrowest width that takes it there (the advance up to `end` first, then halving the rest).
void endLineAt(QTextLine& line, qsizetype end, const QString& text, double width) {
    qsizetype inked = end;  // a line's trailing space takes no room
    while (inked > line.textStart() && text.at(inked - 1).isSpace()) --inked;
    const double guess =
        std::abs(line.cursorToX(int(inked)) - line.cursorToX(line.textStart())) + 1.0 / 64;
    line.setLineWidth(guess);
    if (lineEnd(line) == end) return;
    double low = 0;  // too narrow to reach `end`, unless 0
    double high = width;  // wide enough
    (lineEnd(line) > end ? high : low) = guess;
    for (int attempt = 0; attempt < 12; ++attempt) {
        const double middle = (low + high) / 2;
        line.setLineWidth(middle);
        if (lineEnd(line) == end) return;
        (lineEnd(line) > end ? high : low) = middle;
    }
    // Only zero-width characters after `end` stand between its ends: they may go with it.
    line.setLineWidth(high);
}

// Qt fills a line by the advances of its letters: the ink of its last letter may still reach past
// the width (drawnWidth). Such a line ends at the break before instead (inside a word wider than a
// line alone, at the letter before), until what it draws fits, as whole lines do (kTolerance).
void fitDrawnWidth(QTextLine& line, const QString& paragraph, const std::vector<qsizetype>& breaks,
                   double width, Qt::LayoutDirection direction) {
    const qsizetype start = line.textStart();
    // No letter's ink reaches a quarter of a line's height past its advance: a line that much
    // short of the width draws within it.
    if (line.horizontalAdvance() + line.height() / 4 <= width) return;
    while (drawnWidth(line, paragraph, direction) > width + kTolerance) {
        const qsizetype end = lineEnd(line);
        qsizetype before = start;
        const auto at = std::lower_bound(breaks.begin(), breaks.end(), end);
        if (at != breaks.begin() && *std::prev(at) > start) {
            before = *std::prev(at);
        } else {
            QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, paragraph);
            graphemes.setPosition(end);
            const qsizetype previous = graphemes.toPreviousBoundary();
            if (previous > start) before = previous;
        }
        if (before <= start) return;  // one letter alone: as narrow as the line gets
        endLineAt(line, before, paragraph, width);
        if (lineEnd(line) >= end) return;
    }
}

// The last line of a cut text: as much of `rest` (the text from that line's start on, its line
// breaks read as spaces) as Qt fits within `width` beside an ellipsis after its last letter, never
// inside a letter with its marks; where the rest would fit whole (the text goes on in paragraphs
// past the lines asked for), as much of the line's own text, `shown`. What it keeps is measured
// laid out as it is drawn, its fallback faces and the ink of its last letter included, and gives
// up letters until that fits.
QString ellipsisLine(QString rest, const QString& shown, const QFont& font, double width,
                     Qt::LayoutDirection direction) {
    // The last line holds no more than twice the letters the line whole held, and a few: a longer
    // rest is cut there (between graphemes) before it is laid out, as a whole chapter would
    // otherwise be shaped to draw one line of it.
    const qsizetype kept = 2 * shown.size() + 64;
    const bool whole = rest.size() <= kept;
    if (!whole) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
        graphemes.setPosition(kept);
        if (!graphemes.isAtBoundary()) graphemes.toPreviousBoundary();
        rest.truncate(std::max<qsizetype>(1, graphemes.position()));
    }
    rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // As much of the rest as Qt fills a line with beside the ellipsis's advance (the letters'
    // advances, that is); where the whole rest fits the width, of the line's own text instead.
    const double room = std::max(0.0, width - QFontMetricsF(font).horizontalAdvance(kEllipsis));
    const auto filled = [&](bool wholeMayFit) {
        QTextLayout layout;
        prepare(layout, rest, font, direction, QTextOption::WrapAnywhere);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        line.setPosition(QPointF(0, 0));
        bool whole = false;
        if (wholeMayFit) {
            line.setLineWidth(width);
            whole = lineEnd(line) >= rest.size() &&
                    drawnWidth(line, rest, direction) <= width + kTolerance;
        }
        std::optional<qsizetype> end;
        if (!whole) {
            line.setLineWidth(room);
            end = lineEnd(line);
        }
        layout.endLayout();
        return end;
    };
    std::optional<qsizetype> fitted = filled(whole);
    if (!fitted) {
        rest = shown;
        fitted = filled(false);
    }
    std::vector<qsizetype> ends;  // after each grapheme
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, rest);
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        ends.push_back(at);
    }
    // The ellipsis follows the last letter kept, not a space before it.
    const auto keeping = [&](std::size_t graphemes) {
        return (graphemes == 0 ? QString() : rest.left(ends[graphemes - 1]).trimmed()) + kEllipsis;
    };
    // Left to right, the ellipsis is drawn rightmost: where the font's own face has it, its ink
    // past its advance is the font's to tell, without the line's glyphs (-1: not so).
    const double ellipsisOverhang =
        direction == Qt::LeftToRight && QRawFont::fromFont(font).supportsCharacter(kEllipsis)
            ? std::max(0.0, -QFontMetricsF(font).rightBearing(kEllipsis))
            : -1;
    const auto fits = [&](std::size_t graphemes) {
        const QString candidate = keeping(graphemes);
        QTextLayout layout;
        layOutLine(layout, candidate, font, direction);
        const QTextLine line = layout.lineAt(0);
        const double drawn = ellipsisOverhang >= 0 ? line.horizontalAdvance() + ellipsisOverhang
                                                   : drawnWidth(line, candidate, direction);
        return drawn <= width + kTolerance;
    };
    std::size_t count =
        std::size_t(std::upper_bound(ends.begin(), ends.end(), *fitted) - ends.begin());
    // It stands when what is drawn fits (mostly so: one layout); else fewer letters, in steps
    // that double back from it, then halving forward, so that a run of letters taking no room, of
    // any length, costs a few layouts. The ellipsis alone is the least there is.
    if (count == 0 || fits(count)) return keeping(count);
    std::size_t high = count - 1;  // the most that may fit
    std::size_t low = 0;
    for (std::size_t step = 1; step <= high; step *= 2) {
        if (fits(high - step + 1)) {
            low = high - step + 1;
            break;
        }
        high -= step;
    }
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return keeping(low);
}

// One line of a paragraph.
struct Piece {
    QString text;     // what the line shows, its trailing space (where it broke) aside
    qsizetype start;  // where it starts in the text
    std::shared_ptr<QTextLayout> layout;
    int line;
    Qt::LayoutDirection direction;  // its paragraph's
};

// The lines of `paragraph` within `width` (one line when it is not positive): each as long as
// fits and ending where a line may break (lineBreaks); a run with no break in it that is wider
// than a line alone is broken between graphemes.
std::vector<Piece> paragraphLines(const QString& paragraph, const QFont& font, double width) {
    // An empty line is as tall as a space.
    const QString shaped = paragraph.isEmpty() ? QStringLiteral(" ") : paragraph;
    auto layout = std::make_shared<QTextLayout>();
    // Each paragraph reads in its own direction: an Arabic one from the right, its neutral
    // characters (a colon, an ellipsis) at its end, whatever the application's direction.
    const Qt::LayoutDirection direction = directionOf(paragraph);
    // Qt finds how much fits, between any two graphemes; the line then ends at the last break in
    // that.
    prepare(*layout, shaped, font, direction,
            width > 0 ? QTextOption::WrapAnywhere : QTextOption::NoWrap);
    const std::vector<qsizetype> breaks =
        width > 0 ? lineBreaks(paragraph) : std::vector<qsizetype>{};
    std::vector<Piece> lines;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width > 0 ? width : std::numeric_limits<double>::max() / 4);
        line.setPosition(QPointF(0, 0));
        const qsizetype start = line.textStart();
        if (width > 0 && lineEnd(line) < paragraph.size()) {
            const auto after = std::upper_bound(breaks.begin(), breaks.end(), lineEnd(line));
            if (after != breaks.begin() && *std::prev(after) > start &&
                *std::prev(after) < lineEnd(line)) {
                endLineAt(line, *std::prev(after), paragraph, width);
            }
        }
        if (width > 0) fitDrawnWidth(line, paragraph, breaks, width, direction);
        qsizetype end = std::min(lineEnd(line), paragraph.size());
        while (end > start && paragraph.at(end - 1).isSpace()) --end;
        lines.push_back(
            {paragraph.mid(start, end - start), start, layout, line.lineNumber(), direction});
    }
    layout->endLayout();
    return lines;
}

// The line's glyphs (`runs`) moved so that its start sits at `x` and its baseline at `baseline`.
QList<QGlyphRun> placed(const QTextLine& line, QList<QGlyphRun> runs, double x, double baseline) {
    const QPointF shift(x - line.x(), baseline - (line.y() + line.ascent()));
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions) p += shift;
        const QRectF bounds = run.boundingRect();
        run.setPositions(positions);
        run.setBoundingRect(bounds.translated(shift));
    }
    return runs;
}

}  // namespace

QSizeF TextLines::size() const {
    double width = 0;
    double height = 0;
    for (const TextLine& line : lines) {
        width = std::max(width, line.rect.width());
        height += line.rect.height();
    }
    return {std::ceil(width), std::ceil(height - 1e-9)};
}

TextLines layOutText(const QString& text, const QFont& font, const QSizeF& box, int maxLines,
                     Qt::Alignment alignment) {
    TextLines result;
    if (text.isEmpty()) return result;
    const double width = box.width();
    const double height = box.height();

    std::vector<Piece> pieces;
    qsizetype paragraphStart = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        for (Piece& line : paragraphLines(paragraph, font, width)) {
            line.start += paragraphStart;
            pieces.push_back(std::move(line));
        }
        paragraphStart += paragraph.size() + 1;
    }

    // As many lines as asked for and, in a box with a height, as fit in it whole.
    std::size_t kept = pieces.size();
    if (maxLines > 0) kept = std::min(kept, std::size_t(maxLines));
    if (height > 0) {
        double used = 0;
        std::size_t fitting = 0;
        for (; fitting < kept; ++fitting) {
            used += measured(pieces[fitting].layout->lineAt(pieces[fitting].line)).height;
            if (used > height + kTolerance) break;
        }
        kept = std::max<std::size_t>(1, fitting);
    }
    result.cut = kept < pieces.size();

    struct Shown {
        QString text;
        QTextLine line;
        Measured size;
        Qt::LayoutDirection direction;
    };
    std::vector<Shown> shown;
    for (std::size_t i = 0; i < kept; ++i) {
        const QTextLine line = pieces[i].layout->lineAt(pieces[i].line);
        shown.push_back({pieces[i].text, line, measured(line), pieces[i].direction});
    }

    // The last line of a cut text: as much of the rest as fits, then an ellipsis.
    std::unique_ptr<QTextLayout> ellipsisLayout;
    if (result.cut) {
        Shown& last = shown.back();
        const QString cut = width > 0 ? ellipsisLine(text.mid(pieces[kept - 1].start), last.text,
                                                     font, width, last.direction)
                                      : last.text + kEllipsis;
        ellipsisLayout = std::make_unique<QTextLayout>();
        layOutLine(*ellipsisLayout, cut, font, last.direction);
        const QTextLine line = ellipsisLayout->lineAt(0);
        last = {cut, line, measured(line), last.direction};
    }

    double blockHeight = 0;
    for (const Shown& s : shown) blockHeight += s.size.height;
    double top = 0;
    if (height > 0 && (alignment & Qt::AlignVCenter)) top = (height - blockHeight) / 2;
    if (height > 0 && (alignment & Qt::AlignBottom)) top = height - blockHeight;
    for (const Shown& s : shown) {
        const QList<QGlyphRun> runs = s.line.glyphRuns();
        const double advance = drawnWidth(s.line, runs);
        // Aligned left means at the line's start: a right-to-left line so aligned stands at the
        // right.
        const bool atStart = !(alignment & (Qt::AlignHCenter | Qt::AlignRight));
        double x = 0;
        if (width > 0 && (alignment & Qt::AlignHCenter)) x = (width - advance) / 2;
        if (width > 0 &&
            ((alignment & Qt::AlignRight) || (atStart && s.direction == Qt::RightToLeft))) {
            x = width - advance;
        }
        const double baseline = top + s.size.ascent;
        result.lines.push_back({s.text, QRectF(x, top, advance, s.size.height), baseline,
                                placed(s.line, runs, x, baseline)});
        top += s.size.height;
    }
    return result;
}

void drawTextLines(QPainter& painter, const TextLines& lines, const QPointF& origin) {
    for (const TextLine& line : lines.lines) {
        for (const QGlyphRun& run : line.glyphs) painter.drawGlyphRun(origin, run);
    }
}

// ---- The check

namespace {

// The lines a QLabel draws its plain text in, in its own coordinates: QLabel wraps at word
// boundaries when told to, draws every line and lets its rectangle cut what does not fit.
TextLines qlabelLines(const QLabel& label) {
    TextLines result;
    const QRectF area = label.contentsRect();
    const Qt::Alignment alignment = label.alignment();
    const QStringList paragraphs = label.text().split(QLatin1Char('\n'));
    struct Shown {
        QString text;
        double advance;
        Measured size;
    };
    std::vector<Shown> shown;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph.isEmpty() ? QStringLiteral(" ") : paragraph, label.font());
        QTextOption option;
        option.setWrapMode(label.wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label.wordWrap() ? area.width()
                                               : std::numeric_limits<double>::max() / 4);
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            shown.push_back({paragraph.mid(line.textStart(), line.textLength()).trimmed(),
                             drawnWidth(line, layout.text(), directionOf(paragraph)),
                             measured(line)});
        }
    }
    double blockHeight = 0;
    for (const Shown& s : shown) blockHeight += s.size.height;
    double top = area.top();
    if (alignment & Qt::AlignVCenter) top += (area.height() - blockHeight) / 2;
    if (alignment & Qt::AlignBottom) top = area.bottom() - blockHeight;
    for (const Shown& s : shown) {
        double x = area.left();
        if (alignment & Qt::AlignHCenter) x += (area.width() - s.advance) / 2;
        if (alignment & Qt::AlignRight) x = area.left() + area.width() - s.advance;
        result.lines.push_back({s.text, QRectF(x, top, s.advance, s.size.height),
                                top + s.size.ascent, {}});
        top += s.size.height;
    }
    return result;
}

// Whether the view, or a view around it below `root`, is fully transparent.
bool transparent(const QWidget& view, const QWidget& root) {
    for (const QWidget* w = &view; w != nullptr && w != &root; w = w->parentWidget()) {
        const auto* shown = qobject_cast<const View*>(w);
        if (shown != nullptr && shown->presentedAlpha() < 0.01) return true;
    }
    return false;
}

// The part of `view` that is drawn, in root's coordinates: its rectangle cut by every view around
// it and by the screen. With `screenEdges` off, the part it may draw without a fault: root's own
// edges, and those of a view that reach them, cut nothing (what the screen's edges cut is for
// other checks: a screen that runs on below a short phone cuts what it holds there), and neither
// does a list or anything around it.
QRectF drawnArea(const QWidget& view, const QWidget& root, bool screenEdges) {
    constexpr double kFar = 1e9;
    const QRectF screen(QPointF(0, 0), QSizeF(root.size()));
    const auto edged = [&](const QWidget& w) {
        QRectF r(w.mapTo(&root, QPointF(0, 0)), QSizeF(w.size()));
        if (screenEdges) return r & screen;
        if (r.left() <= screen.left() + kTolerance) r.setLeft(-kFar);
        if (r.top() <= screen.top() + kTolerance) r.setTop(-kFar);
        if (r.right() >= screen.right() - kTolerance) r.setRight(kFar);
        if (r.bottom() >= screen.bottom() - kTolerance) r.setBottom(kFar);
        return r;
    };
    QRectF area = edged(view);
    for (const QWidget* w = view.parentWidget(); w != nullptr && w != &root;
         w = w->parentWidget()) {
        // A list, and whatever holds it, cuts its rows as they scroll by.
        if (!screenEdges && qobject_cast<const TableView*>(w) != nullptr) break;
        area &= edged(*w);
    }
    return area;
}

// The rounded corners that cut what `view` draws: those of the views around it (itself included)
// that clip to their bounds, in root's coordinates.
QPainterPath roundedClip(const QWidget& view, const QWidget& root) {
    QPainterPath clip;
    bool any = false;
    for (const QWidget* w = &view; w != nullptr && w != &root; w = w->parentWidget()) {
        const auto* shown = qobject_cast<const View*>(w);
        if (shown == nullptr || !shown->clipsToBounds() || shown->cornerRadius() <= 0) continue;
        const double radius = std::min({shown->cornerRadius(), w->width() / 2.0, w->height() / 2.0});
        QPainterPath corners;
        corners.addRoundedRect(
            QRectF(w->mapTo(&root, QPointF(0, 0)), QSizeF(w->size()))
                .adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance),
            radius, radius);
        clip = any ? clip.intersected(corners) : corners;
        any = true;
    }
    return clip;
}

void check(const QWidget& view, const QString& text, const TextLines& lines, const QWidget& root,
           std::vector<CutText>& faults) {
    const QRectF seenArea = drawnArea(view, root, true);
    if (seenArea.width() < kTolerance || seenArea.height() < kTolerance) return;
    const QRectF area = drawnArea(view, root, false);
    const QRectF whole = area.adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
    const QRectF screen(QPointF(0, 0), QSizeF(root.size()));
    const QPainterPath corners = roundedClip(view, root);
    const QPointF origin = view.mapTo(&root, QPointF(0, 0));
    bool left = lines.cut;
    int lastShown = -1;
    for (std::size_t i = 0; i < lines.lines.size(); ++i) {
        const TextLine& line = lines.lines[i];
        if (line.text.isEmpty()) continue;
        const QRectF rect = line.rect.translated(origin);
        const auto empty = [](const QRectF& r) {
            return r.height() < kTolerance || r.width() < kTolerance;
        };
        if (empty(rect & area)) {  // its view, or one around it, hides it
            left = true;
            continue;
        }
        if (empty(rect & seenArea)) continue;  // off the screen, or scrolled out of a list
        lastShown = int(i);
        if (!whole.contains(rect) ||
            (!corners.isEmpty() && !corners.contains(rect & screen))) {
            faults.push_back({&view, text,
                              QStringLiteral("its line \"%1\" is cut through: it spans %2,%3 to "
                                             "%4,%5 where %6,%7 to %8,%9 is shown")
                                  .arg(line.text)
                                  .arg(rect.left(), 0, 'f', 1)
                                  .arg(rect.top(), 0, 'f', 1)
                                  .arg(rect.right(), 0, 'f', 1)
                                  .arg(rect.bottom(), 0, 'f', 1)
                                  .arg(area.left(), 0, 'f', 1)
                                  .arg(area.top(), 0, 'f', 1)
                                  .arg(area.right(), 0, 'f', 1)
                                  .arg(area.bottom(), 0, 'f', 1)});
        }
    }
    if (left && lastShown >= 0 &&
        !lines.lines[std::size_t(lastShown)].text.trimmed().endsWith(kEllipsis)) {
        faults.push_back({&view, text,
                          QStringLiteral("stops at \"%1\" without an ellipsis while text is left")
                              .arg(lines.lines[std::size_t(lastShown)].text)});
    }
}

}  // namespace

std::vector<CutText> cutTexts(const QWidget& root) {
    std::vector<CutText> faults;
    for (const QWidget* view : root.findChildren<QWidget*>()) {
        if (!view->isVisibleTo(&root) || transparent(*view, root)) continue;
        if (const auto* source = dynamic_cast<const ShowsTextLines*>(view)) {
            const TextLines lines = source->shownLines();
            QString text;
            for (const TextLine& line : lines.lines) text += (text.isEmpty() ? "" : " ") + line.text;
            if (!text.trimmed().isEmpty()) check(*view, text, lines, root, faults);
        } else if (const auto* label = qobject_cast<const QLabel*>(view)) {
            const bool rich = label->textFormat() == Qt::RichText ||
                              (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
            if (label->text().trimmed().isEmpty() || rich) continue;
            check(*view, label->text(), qlabelLines(*label), root, faults);
        }
    }
    return faults;
}

}  // namespace tarsio::platform
