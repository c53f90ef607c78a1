#pragma once

// Public API: a host application includes this header.

#include <tarsio/platform/text_lines.h>
#include <tarsio/platform/view.h>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QString>

#include <optional>
#include <vector>

namespace tarsio::platform {

// The most of a text that a label lays out. A phone screen shows far less, and laying out a
// megabyte on one line, or a long run of combining marks, takes a second or more each time it is
// measured or drawn, which would stop the screen.
inline constexpr qsizetype kMaxShownTextLength = 1000;

// `text` as a label shows it: whole up to kMaxShownTextLength, else cut before that length and
// ended with an ellipsis. The cut falls between characters as the reader sees them (never inside
// a surrogate pair, nor between a letter and its marks unless the marks alone pass the bound).
// Every label that shows text from outside takes it through here.
[[nodiscard]] QString shownText(const QString& text);

// The lines `text` takes in `font` within `width` points (unbounded when not positive), wrapped
// at word boundaries (inside a word only where it is wider than the line), at most `maxLines` of
// them (0: any number); the last one ends in an ellipsis when the text was cut. Label draws these
// (layOutText, text_lines.h, tells where).
[[nodiscard]] std::vector<QString> wrappedLines(const QString& text, const QFont& font,
                                                double width, int maxLines);

// A line or a few lines of plain text, drawn by a View: a caption fades, scales, moves and takes
// part in snapshot transitions (transition.h) like any other view, which a QLabel cannot.
//
// The text is always plain (text from outside is never read as markup). It is drawn in the
// bounds, centred vertically as on the phone, aligned across by textAlignment, wrapped at word
// boundaries up to numberOfLines (0: as many as it takes) and cut with an ellipsis where it does
// not fit: the lines its height holds whole, each as tall as the fonts that set it (text_lines.h).
// sizeThatFits answers the size the text needs within the given width; a change of text,
// font or number of lines asks the superview for a layout pass, so stacks and custom layouts
// follow the new size. Qt layouts see the same size through sizeHint and heightForWidth.
class Label : public View, public ShowsTextLines {
    Q_OBJECT

public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);

    // What it shows: shownText() of what it was given.
    [[nodiscard]] QString text() const { return text_; }
    void setText(const QString& text);

    // The system font of 17 points until set.
    [[nodiscard]] QFont font() const { return font_; }
    void setFont(const QFont& font);

    // Black until set.
    [[nodiscard]] QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);

    // Horizontal alignment only (left, centre, right); left until set.
    [[nodiscard]] Qt::Alignment textAlignment() const { return alignment_; }
    void setTextAlignment(Qt::Alignment alignment);

    // 1 until set; 0 lets the text take as many lines as it needs.
    [[nodiscard]] int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);

    // The size of the text laid out within `size.width()` (an unbounded width when it is not
    // positive), rounded up to whole points; with a positive `size.height()`, of the whole lines
    // that height holds (the first line always), the last ending in an ellipsis when text is left.
    [[nodiscard]] QSizeF sizeThatFits(const QSizeF& size) const override;
    // The size the text needs on one line per paragraph, within numberOfLines.
    [[nodiscard]] QSizeF intrinsicContentSize() const override;
    // The baseline of the first line, from the top of the lines laid out within `width` as
    // sizeThatFits lays them (0 without text): a line of Thai or Burmese stands taller than a
    // Latin one, so a label set beside another places itself by this to read on one line with it.
    [[nodiscard]] double firstBaseline(double width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return lines_ != 1; }
    int heightForWidth(int width) const override;

    // The lines drawn in the label's bounds now.
    [[nodiscard]] TextLines shownLines() const override;

protected:
    void draw(QPainter& painter) override;

private:
    // The lines as drawn in a box of the label's size. A label is repainted far more often than
    // its text, font, lines or size change (a list scrolling, a chat panel taking lines), and
    // laying the text out is most of what drawing it costs. Made again when any of them changes.
    struct LaidOut {
        bool valid = false;
        QSizeF box;
        TextLines lines;
    };
    const TextLines& laidOut(const QSizeF& box) const;
    // The text's lines within `width`, at most `maxLines` of them (0: any number), kept for the
    // last width asked: laying a list's rows out measures each label at the width it is drawn at.
    const TextLines& wrapped(double width, int maxLines) const;
    struct Wrapped {
        bool valid = false;
        double width = 0;
        int maxLines = 0;
        TextLines lines;
    };
    mutable Wrapped wrapped_;
    void contentSizeChanged();

    mutable LaidOut laidOut_;
    QString text_;
    QFont font_;
    QColor textColor_{Qt::black};
    Qt::Alignment alignment_ = Qt::AlignLeft;
    int lines_ = 1;
};

// A QLabel whose plain text is laid out and drawn as Label's is (layOutText, text_lines.h): lines
// as tall as the fonts that set them, broken where a line may break, letters its family lacks set
// in their fallback at the weight asked for or the nearest heavier one (a QLabel's own drawing
// would set a Medium title's Thai and Burmese in the regular face), and a text that needs more
// room than the label ends on its last whole line with "…". Its size hints and height for a width
// measure those same lines.
//
// Without word wrap it takes no more lines than the text has paragraphs (one line, mostly, which
// ends with "…" where the text is wider than the label, unless it may shrink: minimumScaleFactor);
// with word wrap, as many lines as its
// height holds, at most maximumLines (0: no bound). Its size hint is the text on a line a
// paragraph (wrapped: with the height of its lines at that width). The block of lines is placed
// by alignment(), vertically too. The text is always plain; the label's margin (textMargins) is
// kept clear, its indent is not used. A wrapping label can be made as narrow as a layout likes: a
// word wider than a line is broken.
//
// Its look is what its owner sets (its font, its palette, its margin), never what the style of
// the application it is in would give a QLabel: a host's style sheet, on the whole application or
// on a widget the label is inside, leaves it as it is. Its font and palette are its own, set and
// read through TextLabel: they hide QWidget's, which a style sheet that applies to the label
// replaces. Where no style sheet can reach it, QWidget's are its own as for any QLabel (set
// through a QLabel pointer, or inherited); where one can, only those set through TextLabel reach
// what it draws. The style does not polish it, and the background and border a style sheet would
// paint under it are dropped. Its contents margins are not read, since a QFrame's are its frame,
// which a style sheet may set.
class TextLabel : public QLabel, public ShowsTextLines {
    Q_OBJECT

public:
    explicit TextLabel(QWidget* parent = nullptr);
    explicit TextLabel(const QString& text, QWidget* parent = nullptr);

    // The font and palette it draws in: the ones it inherited when it was made until set.
    [[nodiscard]] QFont font() const { return font_; }
    void setFont(const QFont& font);
    [[nodiscard]] QPalette palette() const { return palette_; }
    void setPalette(const QPalette& palette);

    // 0 until set.
    [[nodiscard]] int maximumLines() const { return maxLines_; }
    void setMaximumLines(int lines);

    // For a figure a reader acts on (a price, a code, a count), which must never be cut while it
    // can be made smaller: below 1, a text wider than the label's width (on a line a paragraph) is
    // set smaller, as far as needed and down to this share of the font's size, before it ever
    // wraps or ends in "…"; the size hint is then measured within the maximum width. 1 until set:
    // the font's size always.
    [[nodiscard]] double minimumScaleFactor() const { return minimumScaleFactor_; }
    void setMinimumScaleFactor(double factor);
    // The font the text is set in within `width` points of text (unbounded when not positive).
    [[nodiscard]] QFont fittedFont(double width) const;

    // The height the text takes within `width` points of text (the label's margins aside), as
    // many lines as it needs up to maximumLines.
    [[nodiscard]] double textHeight(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // The lines drawn in the label now, in its coordinates.
    [[nodiscard]] TextLines shownLines() const override;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The room kept clear around the text: the margin, until a subclass adds its own.
    [[nodiscard]] virtual QMarginsF textMargins() const;
    // The label's rectangle less its text margins: where its lines are laid out.
    [[nodiscard]] QRectF textBox() const;

private:
    // Within `box` (a width of 0: unbounded), as the label lays its text out.
    [[nodiscard]] TextLines linesWithin(const QSizeF& box, Qt::Alignment alignment) const;
    // The lines at the label's size, kept until what they depend on changes: a label is drawn
    // far more often than its text, font or size change.
    struct Kept {
        QString text;
        QFont font;
        QSizeF box;
        Qt::Alignment alignment;
        bool wrap = false;
        int maxLines = 0;
        double minimumScaleFactor = 1;
        TextLines lines;
    };
    mutable std::optional<Kept> kept_;
    int maxLines_ = 0;
    double minimumScaleFactor_ = 1;
    QFont font_;
    QPalette palette_;
};

// Tabular figures: every digit takes the same width (the widest digit's advance) and sits in the
// middle of it, so a count that changes keeps its width and its other characters keep their
// place. The other characters take their own advance. (The fonts' own tabular-figures feature is
// out of reach of this Qt.)
[[nodiscard]] double tabularAdvance(const QString& text, const QFont& font);
// Draws `text` so, its baseline starting at `origin`, in the painter's pen.
void drawTabular(QPainter& painter, const QPointF& origin, const QString& text, const QFont& font);

// A one-line plain-text label for counting digits (countdowns, timers), drawn in tabular figures
// within its alignment; its look is its own as a TextLabel's.
class TabularFiguresLabel : public TextLabel {
public:
    explicit TabularFiguresLabel(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tarsio::platform
