#pragma once

// Public API: a host application includes this header.
//
// Text laid out in lines the way the library's labels draw it, and a check that finds any text on
// a screen drawn cut through.
//
// Line heights. Each line is as tall as the fonts that actually set it, fallbacks included: a line
// of Thai or Burmese, drawn in a fallback family whose marks reach far above and below the Latin
// face, takes more room than a Latin line, and the next line starts below its marks. So a box
// holds as many whole lines as their real heights allow, never a line cut through at its bottom.
//
// Weights. Letters the font's family lacks are set in a fallback family, at the weight asked for
// where that family has it, else at its nearest heavier weight: a Medium title whose Thai family
// has only a regular and a bold face sets its Thai in bold, next to the Latin medium, rather than
// in the lighter regular.
//
// Breaks. A line ends only where a line may break (Unicode's line-breaking rules as ICU applies
// them): after a space, between Chinese characters, and between the words of Thai and Burmese,
// which are written without spaces and found by ICU's dictionaries, so never inside a syllable.
// Each line holds as much as fits, measured as it is drawn (each letter in the face that sets it,
// the ink of its last letter included), so no line is drawn past its box. A word wider than a line
// alone is broken between graphemes (a letter with its marks).
//
// Cutting. A text that needs more room than its box ends on its last whole line, and that line
// ends in an ellipsis ("…"), at the end of the line as its direction reads it.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;
class QWidget;

namespace tarsio::platform {

// One line as drawn, in the coordinates of the box it was laid out in.
struct TextLine {
    QString text;  // what the line shows; the last line of a cut text ends in an ellipsis
    QRectF rect;   // across: where its letters start, to their advance or as far as the ink of
                   // its last letter reaches past that; down: the line's height
    double baseline = 0;
    QList<QGlyphRun> glyphs;  // positioned in the box
};

struct TextLines {
    std::vector<TextLine> lines;
    // The text goes on past the last line (which ends in an ellipsis).
    bool cut = false;
    // The size the lines take, rounded up to whole points.
    [[nodiscard]] QSizeF size() const;
};

// Lays `text` out in `font` within `box`: wrapped where a line may break (inside a word only where
// it is wider than the line) when the box has a width, else one line a paragraph; at most
// `maxLines` lines (0: any number) and, when the box has a height, as many whole lines as it holds
// (the first line always). The block of lines is placed in the box by `alignment`: across left,
// centred or right, and down at the top, the middle or the bottom (the top in a box without a
// height). Each paragraph reads in its own direction (that of its first letter with a strong one):
// a right-to-left one has its neutral characters and its ellipsis at its end, on the left, and
// aligned left (its start) it stands at the right.
[[nodiscard]] TextLines layOutText(const QString& text, const QFont& font, const QSizeF& box,
                                   int maxLines, Qt::Alignment alignment);

// Draws the lines in the painter's pen, the box's origin at `origin`.
void drawTextLines(QPainter& painter, const TextLines& lines, const QPointF& origin = {});

// A view that draws its text from TextLines tells the lines it shows now, in its own coordinates,
// so that a check of a whole screen reads them as drawn.
class ShowsTextLines {
public:
    virtual ~ShowsTextLines() = default;
    [[nodiscard]] virtual TextLines shownLines() const = 0;
};

// A text drawn cut through, and how.
struct CutText {
    const QWidget* view = nullptr;
    QString text;
    QString fault;
};

// Every text shown under `root` that is cut through: a line that its view, or a view around it,
// cuts across or along (the edges of `root` itself and of a list, which cut their rows as they
// scroll, aside), or a text whose last shown line stops before the text ends without an ellipsis.
// It reads the lines of views that implement ShowsTextLines, and a QLabel's as QLabel lays plain
// text out. A view that is hidden, fully transparent or entirely out of sight is left out.
[[nodiscard]] std::vector<CutText> cutTexts(const QWidget& root);

}  // namespace tarsio::platform
