/*
 * Tests for the text views and the layout and input views built on them: Label, TextLabel,
 * TabularFiguresLabel, StackView and TextField, checked mostly through rendered pixels. A
 * ManualClock in each fixture or test holds back scheduled passes and animations, so they run only
 * when the test calls flush or advance. The helpers darkest, inkedColumns and ownPicture turn a
 * grabbed image into numbers the assertions compare. Several tests build one label, change it
 * after its first measure or draw, and compare it with a label built fresh with the final
 * settings, so any kept layout must match a new one pixel for pixel.
 */
#include <gtest/gtest.h>

#include <tarsio/platform/fonts.h>
#include <tarsio/platform/keyboard.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/stack_view.h>
#include <tarsio/platform/text_field.h>
#include <tarsio/platform/transition.h>
#include <tarsio/platform/view_controller.h>

#include "support/log_capture.h"
#include "support/test_support.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace tarsio::platform;

namespace {

// The darkest pixel's lightness in a rectangle of the image: text shows as dark pixels on white.
int darkest(const QImage& image, const QRect& area) {
    // Starts at 255, pure white, so an area with no ink returns exactly 255; tests compare against
    // 255 to mean nothing was drawn there.
    int result = 255;
    // The bounds are inclusive because QRect::bottom() and right() are top + height - 1 and left +
    // width - 1; QRect(10, 10, 40, 30) scans x 10..49 and y 10..39.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            result = std::min(result, image.pixelColor(x, y).lightness());
        }
    }
    return result;
}

// Captions on a white ground.
class LabelView : public ::testing::Test {
protected:
    void SetUp() override {
        // Animations stay on here because the fade test reads an interpolated alpha midway through
        // animate.
        setAnimationsEnabled(true);
        // A white ground makes ink the only thing darker than 255, which darkest relies on.
        root.setBackgroundColor(Qt::white);
    }
    // Sets the frame before adding the label to root, so the label is laid out at its final size
    // on the first pass.
    Label* place(const QString& text, const QRectF& frame) {
        auto* label = new Label(text);
        label->setFrame(frame);
        root.addSubview(label);
        return label;
    }
    QImage render() {
        // Runs the passes queued on the manual clock, such as layout and showing new subviews,
        // before grabbing; otherwise a label added since the last pass may not be laid out or
        // shown yet.
        clock.flush();
        return root.grab().toImage();
    }

    // Declared before root, so the clock is built first and, since members are destroyed in
    // reverse order, outlives every view that schedules work on it.
    ManualClock clock;
    // 240 x 90 holds the two 30-point rows used below, at y 10 and y 50, with room to spare.
    View root{QRectF(0, 0, 240, 90)};
};

TEST_F(LabelView, MeasuresItsTextWithinTheWidthAndTheNumberOfLines) {
    Label label(QStringLiteral("Watch the show live and win a voucher"));
    // Metrics of the label's own font, so the expected heights follow whatever system font the
    // platform resolves.
    const QFontMetricsF metrics(label.font());
    // A width of 0 gives no bound, so the whole caption is measured on one line.
    const QSizeF oneLine = label.sizeThatFits(QSizeF(0, 0));
    // One line is the font's line spacing rounded up: a spacing of 16.4 gives 17.
    EXPECT_EQ(oneLine.height(), std::ceil(metrics.lineSpacing()));
    EXPECT_GT(oneLine.width(), 150);
    // With the default number of lines a narrow width cuts the text rather than wrapping it, so
    // the height stays one line.
    EXPECT_EQ(label.sizeThatFits(QSizeF(120, 0)).height(), oneLine.height());  // one line: cut

    // Zero lines means no limit: the text wraps to as many lines as the width needs.
    label.setNumberOfLines(0);
    const QSizeF wrapped = label.sizeThatFits(QSizeF(120, 0));
    EXPECT_LE(wrapped.width(), 120);
    // At 120 points this caption takes at least three lines; floor keeps the bound below any
    // rounding the label does.
    EXPECT_GE(wrapped.height(), 3 * std::floor(metrics.lineSpacing()));
    label.setNumberOfLines(2);
    // The rounding is applied to the total, not to each line: a spacing of 16.4 gives ceil(32.8) =
    // 33, not 2 × 17 = 34.
    EXPECT_EQ(label.sizeThatFits(QSizeF(120, 0)).height(), std::ceil(2 * metrics.lineSpacing()));
    label.setText(QString());
    // Empty text measures as zero in both directions, not as one empty line.
    EXPECT_EQ(label.sizeThatFits(QSizeF(120, 0)), QSizeF(0, 0));
}

// A caption is a view: it draws its text and fades like any other.
TEST_F(LabelView, DrawsItsTextAlignedAndFadesLikeAView) {
    Label* left = place(QStringLiteral("Live now"), QRectF(10, 10, 220, 30));
    Label* right = place(QStringLiteral("1.2K"), QRectF(10, 50, 220, 30));
    // The second row right-aligns a short coloured count so the two alignments can be told apart
    // in one image.
    right->setTextAlignment(Qt::AlignRight);
    // This red has a lightness of (226 + 57) / 2 = 141, which is why its check below uses 200
    // instead of 100.
    right->setTextColor(QColor(226, 57, 88));
    QImage image = render();
    tarsio::test::saveScreenshot(&root, QStringLiteral("label_alignment"));
    // "Live now" starts inside the first 40 points of its row.
    EXPECT_LT(darkest(image, QRect(10, 10, 40, 30)), 100);   // left text starts at the left
    // Columns 150..229 of the first row stay white: the text ends well short of the right edge.
    EXPECT_EQ(darkest(image, QRect(150, 10, 80, 30)), 255);  // and ends well before the right
    // Columns 10..129 of the second row stay white, so the right-aligned text has not drifted
    // left.
    EXPECT_EQ(darkest(image, QRect(10, 50, 120, 30)), 255);  // right text keeps to the right
    EXPECT_LT(darkest(image, QRect(190, 50, 40, 30)), 200);

    // The model alpha becomes 0 at once; presentedAlpha is what is drawn, and with a linear curve
    // it is half at half the 0.3 seconds.
    animate(0.3, 0, AnimationOption::curveLinear, [&] { left->setAlpha(0); });
    clock.advance(0.15);
    EXPECT_NEAR(left->presentedAlpha(), 0.5, 1e-9);
    clock.advance(0.15);
    // render flushes before grabbing, so this image shows the state after the full duration, with
    // the label fully transparent.
    image = render();
    EXPECT_EQ(darkest(image, QRect(10, 10, 220, 30)), 255);  // faded out
}

// A label keeps its laid-out lines between repaints: after each change it draws exactly what a
// label made with the new text, font, lines, alignment or size draws.
TEST_F(LabelView, ItsKeptLinesAreMadeAgainWhenWhatTheyDependOnChanges) {
    const QString text = QStringLiteral("Is the blue one in stock in size 42?");
    // The same setup for the kept and the fresh label: unlimited lines in a 150 x 70 box, so the
    // long question wraps.
    const auto configure = [&](Label& label) {
        label.setNumberOfLines(0);
        label.setFrame(QRectF(10, 10, 150, 70));
    };
    // Each change carries a name that is streamed into the failure messages, so a failure says
    // which change broke.
    struct Change {
        const char* name;
        std::function<void(Label&)> apply;
    };
    const std::vector<Change> changes = {
        {"text", [](Label& l) { l.setText(QStringLiteral("Sold out, sorry")); }},
        {"font", [](Label& l) { l.setFont(Fonts::systemFont(12)); }},
        {"lines", [](Label& l) { l.setNumberOfLines(1); }},
        {"alignment", [](Label& l) { l.setTextAlignment(Qt::AlignRight); }},
        {"width", [](Label& l) { l.setFrame(QRectF(10, 10, 220, 70)); }},
        {"height", [](Label& l) { l.setFrame(QRectF(10, 10, 150, 25)); }},
    };
    // Animations off, so each change is drawn at once instead of being animated between the before
    // and after pictures.
    setAnimationsEnabled(false);
    for (const Change& change : changes) {
        // A new scene for each change keeps one change's kept lines from carrying into the next.
        View kept{QRectF(0, 0, 240, 90)};
        kept.setBackgroundColor(Qt::white);
        auto* label = new Label(text);
        configure(*label);
        kept.addSubview(label);
        // This first grab lays the text out and makes the label keep its lines, which the change
        // must then throw away.
        const QImage before = kept.grab().toImage();  // lays the text out once
        change.apply(*label);
        const QImage after = kept.grab().toImage();

        View made{QRectF(0, 0, 240, 90)};
        made.setBackgroundColor(Qt::white);
        auto* fresh = new Label(text);
        configure(*fresh);
        // The fresh label takes the change before it is ever drawn, so it has no earlier lines to
        // keep.
        change.apply(*fresh);
        made.addSubview(fresh);
        const QImage expected = made.grab().toImage();
        // Guards that the change shows at all; without it, a label that ignored the change would
        // also match a fresh label whose change drew nothing new.
        EXPECT_NE(after, before) << change.name;
        EXPECT_EQ(after, expected) << change.name;
    }
}

// Rows are measured at the width they are drawn at, and the lines of the measure are drawn: in a
// box that holds them all, and in one too short for them, whose last line ends in an ellipsis.
TEST_F(LabelView, ALabelMeasuredFirstDrawsAsOneThatWasNot) {
    const QString text = QStringLiteral("Is the blue one in stock in size 42? And in red?");
    setAnimationsEnabled(false);
    // At 80 points the box holds every wrapped line; at 25 it holds fewer, so the last shown line
    // must end in an ellipsis.
    for (const double height : {80.0, 25.0}) {
        // Indexed by the bool below: false is 0, the label drawn without measuring, and true is 1,
        // the one measured first.
        QImage images[2];
        for (const bool measured : {false, true}) {
            View scene{QRectF(0, 0, 240, 90)};
            scene.setBackgroundColor(Qt::white);
            auto* label = new Label(text);
            label->setNumberOfLines(0);
            // Measured at 120 points, the same width as the frame set next, so lines made for the
            // measure may be reused when drawing.
            if (measured) label->sizeThatFits(QSizeF(120, 0));
            label->setFrame(QRectF(10, 5, 120, height));
            scene.addSubview(label);
            images[measured] = scene.grab().toImage();
        }
        EXPECT_EQ(images[true], images[false]) << height;
    }
}

// Measured at one width and then at others, a label answers each as a label measured only there
// would: a banner or a list's row sized by an answer for another width would grow or shrink.
TEST_F(LabelView, EachWidthAndNumberOfLinesIsMeasuredForItself) {
    const QString text = QStringLiteral("Free shipping on everything tonight. Use code LIVE50!");
    const struct {
        double width;
        int lines;
    } steps[] = {{120, 0}, {120, 2}, {300, 0}, {300, 3}, {120, 0}, {60, 1}, {0, 0}, {90, 3}};
    Label label(text);
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.width << " points, " << step.lines << " lines");
        // Only the line count changes on the reused label; its earlier measures stay with it while
        // fresh starts clean at each step.
        label.setNumberOfLines(step.lines);
        Label fresh(text);
        fresh.setNumberOfLines(step.lines);
        const QSizeF size(step.width, 0);
        EXPECT_EQ(label.sizeThatFits(size), fresh.sizeThatFits(size));
        EXPECT_EQ(label.firstBaseline(step.width), fresh.firstBaseline(step.width));
        // heightForWidth takes an int and is skipped for width 0, the unbounded case.
        if (step.width > 0) {
            EXPECT_EQ(label.heightForWidth(int(step.width)), fresh.heightForWidth(int(step.width)));
        }
    }
}

// The columns of a widget's own picture that its text inks, first and last, within rows
// [top, bottom).
std::pair<int, int> inkedColumns(const QImage& image, int top, int bottom) {
    // first starts past the last column and last before the first, so a band with no ink returns
    // last < first; callers check that before using the pair.
    int first = image.width();
    int last = -1;
    // Rows are clamped to the image, so a line rect that reaches past the picture cannot index
    // outside it.
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // An alpha above 64 ignores the faint anti-aliased fringe at the edge of a letter.
            if (qAlpha(image.pixel(x, y)) > 64) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

QImage ownPicture(QWidget& widget) {
    // A transparent ARGB image, so only painted pixels get alpha and inkedColumns can find text by
    // alpha alone.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone, without DrawWindowBackground, leaves out the widget's background fill,
    // so the text's ink is what shows.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Left, centred or right: each line's letters stand where the label's alignment puts them in its
// box, in both kinds of label, a shorter line as much as a longer one; down, the lines stand in
// the middle of the box.
TEST(LabelAlignment, EachLineStandsWhereTheAlignmentPutsIt) {
    // Two lines of different length, so a shorter line is checked against the alignment as well as
    // a longer one.
    const QString text = QStringLiteral("Shop the spring drop live tonight\nCode LIVE50");
    constexpr double kWidth = 300;
    // Letters rarely ink their outermost column; 3 pixels allow for the gap a glyph leaves at its
    // side.
    constexpr int kSlack = 3;  // a letter's side bearing
    const struct {
        const char* name;
        Qt::Alignment alignment;
    } alignments[] = {
        {"left", Qt::AlignLeft}, {"centre", Qt::AlignHCenter}, {"right", Qt::AlignRight}};
    for (const auto& a : alignments) {
        Label label(text);
        label.setNumberOfLines(0);
        label.setTextAlignment(a.alignment);
        label.setFrame(QRectF(0, 0, kWidth, 60));
        TextLabel textLabel(text);
        // TextLabel is told to centre vertically; Label is given no vertical alignment, and the
        // check below expects it to centre its lines anyway.
        textLabel.setAlignment(a.alignment | Qt::AlignVCenter);
        textLabel.resize(int(kWidth), 60);
        const struct {
            const char* kind;
            QWidget* widget;
            ShowsTextLines* lines;
        } kinds[] = {{"Label", &label, &label}, {"TextLabel", &textLabel, &textLabel}};
        for (const auto& k : kinds) {
            SCOPED_TRACE(std::string(k.kind) + ", " + a.name);
            const QImage picture = ownPicture(*k.widget);
            const TextLines shown = k.lines->shownLines();
            ASSERT_EQ(shown.lines.size(), 2u);
            // Down, the block of lines stands in the middle.
            EXPECT_NEAR(shown.lines.front().rect.top(), 60 - shown.lines.back().rect.bottom(), 1);
            for (const TextLine& line : shown.lines) {
                SCOPED_TRACE(line.text.toStdString());
                const auto [first, last] =
                    inkedColumns(picture, int(line.rect.top()) + 1, int(line.rect.bottom()) - 1);
                ASSERT_GE(last, first);
                const int before = first;
                // The blank columns after the last ink: in a 300-wide picture, ink ending at
                // column 296 leaves 300 - 1 - 296 = 3.
                const int after = int(kWidth) - 1 - last;
                if (a.alignment == Qt::AlignLeft) {
                    // Left text must touch the left edge and leave more than twice the slack on
                    // the right, which separates it from centred or right-aligned text.
                    EXPECT_LE(before, kSlack);
                    EXPECT_GT(after, 2 * kSlack);
                } else if (a.alignment == Qt::AlignRight) {
                    EXPECT_LE(after, kSlack);
                    EXPECT_GT(before, 2 * kSlack);
                } else {
                    // Centred text leaves equal margins on both sides within the slack, and a real
                    // margin on the left.
                    EXPECT_NEAR(before, after, kSlack);
                    EXPECT_GT(before, 2 * kSlack);
                }
            }
        }
    }
}

// A label that does not wrap still starts a new line where its text does: two paragraphs show
// as two lines, one above the other, and its size hint holds both.
TEST(TextLabel, ALineBreakStartsANewLineWithoutWordWrap) {
    TextLabel label(QStringLiteral("Free shipping tonight\nCode LIVE50"));
    // A TextLabel does not wrap by default, so any second line can only come from the newline in
    // the text.
    ASSERT_FALSE(label.wordWrap());
    // Sized to exactly its size hint, so the picture shows whether the hint leaves room for both
    // lines.
    label.resize(label.sizeHint());
    const TextLines shown = label.shownLines();
    ASSERT_EQ(shown.lines.size(), 2u);
    EXPECT_EQ(shown.lines[0].text, QStringLiteral("Free shipping tonight"));
    EXPECT_EQ(shown.lines[1].text, QStringLiteral("Code LIVE50"));
    const double lineHeight = QFontMetricsF(label.font()).lineSpacing();
    // floor keeps the bound below any rounding of the two-line height in the hint.
    EXPECT_GE(label.sizeHint().height(), std::floor(2 * lineHeight));
    // Ink in two bands, the second starting below the first.
    const QImage picture = ownPicture(label);
    const auto inked = [&](int y) { return inkedColumns(picture, y, y + 1).second >= 0; };
    int bands = 0;
    // Counts the rows where ink begins after a blank row, or at the top; two separate lines of
    // text give exactly two.
    for (int y = 0; y < picture.height(); ++y) bands += inked(y) && (y == 0 || !inked(y - 1));
    EXPECT_EQ(bands, 2);
}

// A figure that may shrink is set smaller until it fits its width, never below its least size;
// past that it wraps (with word wrap) or ends in "…". Without a least size nothing shrinks.
// A font sized in points or in pixels (as a host's style sheet sizes one) shrinks alike, quietly.
TEST(TextLabel, AFigureShrinksToItsWidthBeforeItWrapsOrIsCut) {
    // A long figure with no spaces, so word wrap has no break point inside it.
    const QString price = QStringLiteral("Rp999,000,000");
    QFont inPixels = Fonts::systemFont(20, QFont::Bold);
    // The same font given by pixel size instead of point size; QFont::pointSizeF then returns -1,
    // which the trace label below relies on.
    inPixels.setPixelSize(QFontInfo(inPixels).pixelSize());
    for (const QFont& font : {Fonts::systemFont(20, QFont::Bold), inPixels}) {
        SCOPED_TRACE(font.pointSizeF() > 0 ? "sized in points" : "sized in pixels");
        // QFontInfo reports the resolved size in points for both kinds of font, so the two can be
        // compared the same way.
        const auto size = [](const QFont& f) { return QFontInfo(f).pointSizeF(); };
        // Captures warnings from every category while the cases run; the check at the end expects
        // none.
        const tarsio::test::LogCapture log(QtWarningMsg,
                                           tarsio::test::LogCapture::Categories::every);
        TextLabel measure(price);
        measure.setFont(font);
        // The width the figure needs at its full size; every case width is a share of it.
        const double natural = measure.sizeHint().width();
        ASSERT_GT(natural, 60);
        const struct {
            const char* name;
            double factor;
            bool wrap;
            double width;
            bool shrinks;
            std::size_t lines;
            bool cut;
        } cases[] = {
            {"room enough", 0.6, true, natural + 4, false, 1, false},
            {"shrunk to fit", 0.6, false, natural * 0.75, true, 1, false},
            {"at its least, wrapped", 0.6, true, natural * 0.4, true, 2, false},
            {"at its least, cut", 0.6, false, natural * 0.4, true, 1, true},
            {"never shrinks", 1.0, false, natural * 0.75, false, 1, true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            TextLabel label(price);
            label.setFont(font);
            label.setMinimumScaleFactor(c.factor);
            label.setWordWrap(c.wrap);
            label.setMaximumLines(2);
            label.resize(int(c.width), 80);
            // fittedFont reports the font chosen for the given width, so the shrink can be checked
            // apart from the drawing.
            const QFont fitted = label.fittedFont(label.width());
            EXPECT_EQ(size(fitted) < size(font), c.shrinks);
            // The small tolerance lets a font that shrank to exactly its least size pass despite
            // floating-point error.
            EXPECT_GE(size(fitted), c.factor * size(font) - 1e-9);
            const TextLines shown = label.shownLines();
            EXPECT_EQ(shown.lines.size(), c.lines);
            EXPECT_EQ(shown.cut, c.cut);
            // Each shown line ends within the width, half a point of rounding aside, whether it
            // was shrunk, wrapped or cut.
            for (const TextLine& line : shown.lines) EXPECT_LE(line.rect.right(), c.width + 0.5);
            if (c.shrinks && !c.cut && c.lines == 1) {
                // A shrunk single line fills its width to within a tenth of the natural width, so
                // the font was not made smaller than it had to be.
                EXPECT_GT(shown.lines.front().rect.width(),
                          c.width - 0.1 * natural);  // not too small
            }
            // textHeight must agree with the block of shown lines, or a layout sized by it would
            // clip or pad the text.
            EXPECT_EQ(label.textHeight(label.width()), shown.size().height());
        }
        EXPECT_EQ(log.lines(), QStringList());
    }
}

TEST_F(LabelView, PushTransitionOfNewTextShowsBothTexts) {
    Label* label = place(QStringLiteral("99"), QRectF(0, 0, 120, 40));
    label->setTextAlignment(Qt::AlignHCenter);
    // Draws the old text once first, so the transition has a "99" picture to push out.
    render();
    // The new text is set inside the block; the transition moves the old picture down and brings
    // the new one in from the top over 0.4 seconds.
    transition(label, TransitionKind::pushFromTop, 0.4,
               [&] { label->setText(QStringLiteral("100")); });
    // Halfway through, the incoming text is in the top 20 rows and the outgoing one in the bottom
    // 20.
    clock.advance(0.2);
    const QImage image = root.grab().toImage();
    EXPECT_LT(darkest(image, QRect(0, 0, 120, 20)), 150);   // the new text coming down
    EXPECT_LT(darkest(image, QRect(0, 20, 120, 20)), 150);  // the old one leaving below
    clock.advance(0.2);
    // When the transition ends, the label goes back to drawing its own content.
    EXPECT_FALSE(label->hasContentOverride());
}

// Past the bound a label takes the start of its text, cut where a reader sees a character end.
TEST(ShownText, CutsLongTextBetweenCharactersAndEndsItWithAnEllipsis) {
    const qsizetype bound = kMaxShownTextLength;
    const QString ellipsis(QChar(0x2026));
    // One short of the bound, so whatever follows straddles the bound or begins exactly at it.
    const QString filler(bound - 1, QLatin1Char('a'));
    const QString emoji = QStringLiteral("\U0001F600");  // a surrogate pair
    struct Case {
        std::string name;
        QString text;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"at the bound", QString(bound, QLatin1Char('a')), QString(bound, QLatin1Char('a'))},
        {"a megabyte line", QString(1 << 20, QLatin1Char('W')),
         QString(bound, QLatin1Char('W')) + ellipsis},
        {"a surrogate pair across the bound", filler + emoji + QStringLiteral("b"),
         filler + ellipsis},
        {"a letter and its mark across the bound", filler + QStringLiteral("e\u0301\u0301b"),
         filler + ellipsis},
        {"one cluster longer than the bound",
         QStringLiteral("Z") + QString(2 * bound, QChar(0x0301)),
         QStringLiteral("Z") + QString(bound - 1, QChar(0x0301)) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownText(c.text), c.shown);
        // The Label constructor applies the same bound, so text() returns the shortened string,
        // not the one passed in.
        Label label(c.text);
        EXPECT_EQ(label.text(), c.shown);
    }
}

// --- Stack view -------------------------------------------------------------------------------

struct StackCase {
    std::string name;
    StackView::Axis axis;
    StackView::Alignment alignment;
    std::vector<QRectF> frames;  // of the 40 x 20 and 20 x 30 views, in a 100 x 100 stack
};

// Each StackCase becomes its own test named after its name field.
class StackLayout : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackLayout, ArrangesAlongTheAxisWithSpacingAndAlignsAcross) {
    ManualClock clock;
    const StackCase& c = GetParam();
    StackView stack(c.axis);
    // The checks below are in this 100 x 100 box with 5 points of spacing.
    stack.setFrame(QRectF(0, 0, 100, 100));
    stack.setSpacing(5);
    stack.setAlignment(c.alignment);
    auto* a = new View(QRectF(0, 0, 40, 20));
    auto* b = new View(QRectF(0, 0, 20, 30));
    stack.addArrangedSubview(a);
    stack.addArrangedSubview(b);
    // Lays out now instead of waiting for a pass, so no flush is needed before reading the frames.
    stack.layoutIfNeeded();
    EXPECT_EQ((std::vector<QRectF>{a->frame(), b->frame()}), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackLayout,
    ::testing::Values(StackCase{"verticalCentred",
                                StackView::Axis::vertical,
                                StackView::Alignment::center,
                                {QRectF(30, 0, 40, 20), QRectF(40, 25, 20, 30)}},
                      StackCase{"verticalFilled",
                                StackView::Axis::vertical,
                                StackView::Alignment::fill,
                                {QRectF(0, 0, 100, 20), QRectF(0, 25, 100, 30)}},
                      StackCase{"horizontalLeading",
                                StackView::Axis::horizontal,
                                StackView::Alignment::leading,
                                {QRectF(0, 0, 40, 20), QRectF(45, 0, 20, 30)}},
                      StackCase{"horizontalTrailing",
                                StackView::Axis::horizontal,
                                StackView::Alignment::trailing,
                                {QRectF(0, 80, 40, 20), QRectF(45, 70, 20, 30)}}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return info.param.name; });

TEST(StackViewArrangement, FollowsHiddenViewsAndNewTextOnTheNextPass) {
    ManualClock clock;
    View holder(QRectF(0, 0, 300, 100));
    auto* stack = new StackView(StackView::Axis::horizontal);
    stack->setSpacing(4);
    auto* icon = new View(QRectF(0, 0, 16, 16));
    auto* caption = new Label(QStringLiteral("12"));
    stack->addArrangedSubview(icon);
    stack->addArrangedSubview(caption);
    holder.addSubview(stack);
    // Runs the first pass, so the stack has sized the caption before fittingSize is read.
    clock.flush();
    const QSizeF before = stack->fittingSize();
    // The icon's 16, the 4 of spacing and the caption's natural width.
    EXPECT_EQ(before.width(), 16 + 4 + caption->intrinsicContentSize().width());

    caption->setText(QStringLiteral("12,000 watching"));
    clock.flush();
    // After new text, the next pass resizes the caption to its new natural width and the stack
    // grows with it.
    EXPECT_EQ(caption->frame().width(), caption->intrinsicContentSize().width());
    EXPECT_GT(stack->fittingSize().width(), before.width());

    icon->setHidden(true);
    clock.flush();
    // The hidden icon's width and its spacing both drop out, so the caption moves to x = 0.
    EXPECT_EQ(caption->frame().x(), 0);  // a hidden view takes no room
    EXPECT_EQ(stack->fittingSize().width(), caption->intrinsicContentSize().width());

    stack->removeArrangedSubview(caption);
    // Removing it from the arranged list keeps it as a subview; the stack just stops placing it.
    EXPECT_EQ(caption->superview(), stack);  // still a subview
    EXPECT_EQ(stack->arrangedSubviews(), QList<QWidget*>{icon});
}

// --- Text field -------------------------------------------------------------------------------

class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window must be key and visible, or the fields could not take the focus in the tests.
        window.makeKeyAndVisible();
        field = new TextField;
        // The two fields sit low in the window, at y 700 and 600, near where the keyboard rises.
        field->setFrame(QRectF(16, 700, 358, 36));
        window.addSubview(field);
        other = new TextField;
        other->setFrame(QRectF(16, 600, 358, 36));
        window.addSubview(other);
        clock.flush();
        // Records every keyboard notice in order with its end frame; a notice with no frame
        // records an empty rect.
        for (const QString& name : {keyboardWillShowNotification, keyboardWillHideNotification,
                                    keyboardDidShowNotification, keyboardDidHideNotification}) {
            NotificationCenter::defaultCenter().addObserver(
                &observer, name, [this, name](const Notification& n) {
                    notices.push_back(name.toStdString());
                    frames.push_back(keyboardEndFrame(n).value_or(QRectF()));
                });
        }
    }
    // Runs passes the test left queued, such as a deferred hide notice, while the window, fields
    // and observer still exist.
    void TearDown() override { clock.flush(); }

    // The editing is done by a QLineEdit inside the field, found here as a child widget.
    QLineEdit* editor(TextField* f) const { return f->findChild<QLineEdit*>(); }

    ManualClock clock;
    Window window;
    TextField* field = nullptr;
    TextField* other = nullptr;
    QObject observer;
    std::vector<std::string> notices;
    std::vector<QRectF> frames;
};

TEST_F(TextFieldTest, TheReturnKeyTypeIsWhatTheInputMethodReads) {
    const auto enterKey = [&] {
        // ImEnterKeyType is what an input method reads to label the keyboard's return key.
        return editor(field)->inputMethodQuery(Qt::ImEnterKeyType).toInt();
    };
    EXPECT_EQ(enterKey(), Qt::EnterKeyDefault);
    for (const auto& [type, key] : {std::pair{ReturnKeyType::done, Qt::EnterKeyDone},
                                    std::pair{ReturnKeyType::send, Qt::EnterKeySend}}) {
        field->setReturnKeyType(type);
        // Each change is followed by reloadInputViews before the input method is asked again.
        field->reloadInputViews();
        EXPECT_EQ(enterKey(), key);
    }
}

TEST_F(TextFieldTest, FocusPostsAPhoneKeyboardsNoticesAndLosingItHidesIt) {
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(field->isFirstResponder());
    // The keyboard's frame is the bottom strip of the 390 x 844 screen, kPhoneKeyboardHeight tall.
    const QRectF keyboard(0, 844 - KeyboardMonitor::kPhoneKeyboardHeight, 390,
                          KeyboardMonitor::kPhoneKeyboardHeight);
    EXPECT_EQ(notices, (std::vector<std::string>{"UIKeyboardWillShowNotification",
                                                 "UIKeyboardDidShowNotification"}));
    ASSERT_FALSE(frames.empty());
    // The first notice is will-show, and its end frame is the raised keyboard.
    EXPECT_EQ(frames.front(), keyboard);
    EXPECT_TRUE(KeyboardMonitor::shared().isVisible());

    // Straight to another field: the keyboard stays up (it is announced again, as on the phone).
    notices.clear();
    ASSERT_TRUE(other->becomeFirstResponder());
    clock.flush();
    EXPECT_EQ(notices, (std::vector<std::string>{"UIKeyboardWillShowNotification",
                                                 "UIKeyboardDidShowNotification"}));

    notices.clear();
    frames.clear();
    other->resignFirstResponder();
    // Nothing is posted at once: hiding is put off to the next pass.
    EXPECT_TRUE(notices.empty());  // on the next pass, in case another field takes the focus
    clock.flush();
    EXPECT_EQ(notices, (std::vector<std::string>{"UIKeyboardWillHideNotification",
                                                 "UIKeyboardDidHideNotification"}));
    ASSERT_FALSE(frames.empty());
    // The hide notice ends with the keyboard moved down by its own height, its top at 844, just
    // below the screen.
    EXPECT_EQ(frames.front(), keyboard.translated(0, keyboard.height()));
    EXPECT_FALSE(KeyboardMonitor::shared().isVisible());
}

TEST_F(TextFieldTest, EditsAndReturnReachTheCallbacksButSetTextDoesNot) {
    std::vector<std::string> seen;
    // Callbacks are set before setText, so a call from setText would show up as "changed:hi"; the
    // expected list shows none.
    field->onEditingChanged = [&] { seen.push_back("changed:" + field->text().toStdString()); };
    field->onReturn = [&] { seen.push_back("return"); };
    field->setText(QStringLiteral("hi"));
    ASSERT_TRUE(field->becomeFirstResponder());
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Sent to the inner editor as a real key press; the cursor stands after "hi", so typing "a"
    // gives "hia".
    QApplication::sendEvent(editor(field), &key);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor(field), &enter);
    EXPECT_EQ(seen, (std::vector<std::string>{"changed:hia", "return"}));
}

TEST_F(TextFieldTest, TheRightViewSitsAtTheEndAndTheFieldDraws) {
    field->setBackgroundColor(QColor(0xED, 0xED, 0xED));
    field->setCornerRadius(18);
    field->setPlaceholder(QStringLiteral("Say Something..."));
    field->setPlaceholderColor(QColor(0x97, 0x97, 0x97));
    auto* send = new Label(QStringLiteral("SEND"));
    send->setFrame(QRectF(0, 0, 60, 24));
    send->setTextColor(QColor(0x6F, 0x61, 0xE2));
    field->setRightView(send);
    field->layoutIfNeeded();
    // The right view keeps its size at the trailing end: x = 358 - 60 = 298, and it is centred
    // down, y = (36 - 24) / 2 = 6.
    EXPECT_EQ(send->frame(), QRectF(298, 6, 60, 24));
    // The editor takes the remaining 298 points, at the field's full height.
    EXPECT_EQ(editor(field)->geometry(), QRect(0, 0, 298, 36));
    tarsio::test::saveScreenshot(field, QStringLiteral("text_field_with_send"));
    const QImage image = field->grab().toImage();
    // Samples inside the send caption's frame, from x 300 to 355.
    EXPECT_LT(darkest(image, QRect(300, 8, 56, 20)), 200);  // the send caption
}

// A count drawn in tabular figures keeps every character after a changed digit where it was: the
// "00" after "1:" is drawn exactly where the "00" after "0:" is.
TEST(TabularFiguresLabel, ADigitThatChangesMovesNothingAfterIt) {
    const QFont font = Fonts::systemFont(34, QFont::Bold);
    // Tabular figures give each digit the same advance, so strings of equal shape measure the same
    // whatever the digits.
    EXPECT_DOUBLE_EQ(tabularAdvance(QStringLiteral("1:11:11"), font),
                     tabularAdvance(QStringLiteral("0:00:00"), font));
    const auto draw = [&font](const QString& text) {
        TabularFiguresLabel label;
        label.setFont(font);
        label.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label.setText(text);
        // Four extra points keep the last glyph from touching the edge; both strings get the same
        // size because their advances match.
        label.resize(label.sizeHint() + QSize(4, 0));
        // Drawn at three times the density, so a shift of under a point shows as whole pixels.
        constexpr int kDensity = 3;
        QImage image(label.size() * kDensity, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(kDensity);
        image.fill(Qt::white);
        label.render(&image);
        return image;
    };
    const QImage one = draw(QStringLiteral("1:00"));
    const QImage zero = draw(QStringLiteral("0:00"));
    ASSERT_EQ(one.size(), zero.size());
    // The two images differ in the first digit, and from the colon on not at all.
    const int from = static_cast<int>(
        std::ceil((tabularAdvance(QStringLiteral("0"), font) + 1) * one.devicePixelRatio()));
    const QRect tail(from, 0, one.width() - from, one.height());
    EXPECT_NE(one.copy(0, 0, from, one.height()), zero.copy(0, 0, from, one.height()));
    EXPECT_EQ(one.copy(tail), zero.copy(tail));
    // Plain text, so the string is drawn as written and not read as markup.
    EXPECT_EQ(TabularFiguresLabel().textFormat(), Qt::PlainText);
}

}  // namespace
