/*
 * Tests the like button: how it looks when it loads, its counts in short form, a heart drawn above
 * the count, and the push animation that slides in a changed count. Each test places a button in a
 * 56-by-56 frame of the fixture and sets its count through setValue, with or without animation.
 * The fixture's clock is then advanced to step through a push. The helper inkRows renders a button
 * and finds the pixel rows that hold the heart and those that hold the caption, so a test can
 * compare where the two are drawn.
 */
#include "liveshow_test_support.h"
#include "support/test_support.h"

#include <tarsio/core/base_view.h>
#include <tarsio/foundation/color.h>
#include <tarsio/liveshow/like_button.h>
#include <tarsio/platform/label.h>
#include <tarsio/platform/text_lines.h>
#include <tarsio/uikit/indicator_view.h>
#include <tarsio/uikit/text_push.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPainter>

#include <functional>

namespace tarsio {
namespace {

class LikeButtonTest : public ::testing::Test {
protected:
    // Runs after every test, so a test that changes the default configuration does not change the
    // next test's button.
    void TearDown() override { LikeButton::resetDefaultConfig(); }
    test::LiveShowFixture ui;
};

TEST_F(LikeButtonTest, LoadsAsAPinkHeartOverATranslucentCircleReadingZero) {
    auto* button = ui.place(new NewLikeButton(), QRectF(20, 600, 56, 56));
    const RoundButton::Configuration& look = button->config();
    EXPECT_EQ(button->value(), 0);
    EXPECT_EQ(button->label()->text(), "0");
    EXPECT_EQ(look.text, "0");
    EXPECT_EQ(look.imageSize, 24);
    EXPECT_EQ(look.tintColor, QColor(palette::zenaroPink()));
    EXPECT_EQ(look.backgroundColor, QColor(255, 255, 255, 153));
    ASSERT_TRUE(look.image.has_value());
    EXPECT_FALSE(button->imageView()->image().isNull());
}

TEST_F(LikeButtonTest, CountsShowInShortForm) {
    auto* button = ui.place(new NewLikeButton(), QRectF(20, 600, 56, 56));
    // Each pair is a count and its expected caption. 999 stays whole, 1000 reads 1K, 1500 reads
    // 1.5K and 2,000,000 reads 2M. The last case checks that 0 reads "0" again after the larger
    // counts.
    const std::vector<std::pair<int, const char*>> cases{
        {999, "999"}, {1000, "1K"}, {1500, "1.5K"}, {2000000, "2M"}, {0, "0"}};
    for (const auto& [count, caption] : cases) {
        // Without animation the label's text is final as soon as setValue returns.
        button->setValue(count, false);
        EXPECT_EQ(button->value(), count);
        EXPECT_EQ(button->label()->text(), caption) << count;
    }
}

// A count in the billions, up to what the show server sends, reads whole within the button: its
// caption shrinks rather than being cut.
TEST_F(LikeButtonTest, ACountInTheBillionsShowsWholeWithinTheButton) {
    auto* button = ui.place(new NewLikeButton(), QRectF(20, 600, 56, 56));
    for (const std::int64_t count :
         {std::int64_t(9'900'000'000), std::int64_t(8'999'999'999'999'999)}) {
        SCOPED_TRACE(count);
        button->setValue(count, false);
        // The layout pass and the clock flush give the caption its final geometry before any text
        // is checked for cuts.
        button->layoutIfNeeded();
        ui.clock().flush();
        // Any text cut anywhere under the root, not only in this button, fails the test.
        for (const platform::CutText& cut : platform::cutTexts(*ui.root()))
            ADD_FAILURE() << cut.fault.toStdString();
        const QRect caption = button->label()->geometry();
        EXPECT_GE(caption.left(), 0);
        // 56 is the button's width, so the caption must lie inside the button on both sides.
        EXPECT_LE(caption.right(), 56);
        EXPECT_FALSE(static_cast<platform::TextLabel*>(button->label())->shownLines().cut);
    }
}

// The pixel rows of a rendering of `button` that hold its pink heart, and those that hold its
// caption's glyphs, drawn in pure blue here so that no blend of the heart's edge reads as one.
struct InkRows {
    int heartTop = -1, heartBottom = -1;
    int captionTop = -1, captionBottom = -1;
};
// Renders at three pixels per point onto black. A row counts as heart when one of its pixels is
// within 24 of the pink. It counts as caption when one of its pixels has more than 60 more blue
// than red and than green. A field stays -1 when no row matched.
InkRows inkRows(RoundButton* button) {
    QPalette captionPalette = button->label()->palette();
    captionPalette.setColor(QPalette::WindowText, Qt::blue);
    // Changes the caption's palette on the button itself and does not restore it, so the button
    // keeps a blue caption afterwards.
    button->label()->setPalette(captionPalette);
    constexpr int kDensity = 3;
    QImage image(button->size() * kDensity, QImage::Format_ARGB32_Premultiplied);
    // With a ratio of 3, render works in points while the image has three times the pixels: a
    // 56-point button gives 168 by 168 pixels.
    image.setDevicePixelRatio(kDensity);
    image.fill(Qt::black);
    button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor pink = palette::zenaroPink();
    // Rows are scanned from top to bottom, so top keeps the first matching row and bottom keeps
    // the last.
    const auto mark = [](int& top, int& bottom, int y) {
        if (top < 0) top = y;
        bottom = y;
    };
    InkRows rows;
    for (int y = 0; y < image.height(); ++y) {
        bool heart = false, caption = false;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            heart = heart || test::near(pixel, pink, 24);
            caption =
                caption || (pixel.blue() > pixel.red() + 60 && pixel.blue() > pixel.green() + 60);
        }
        if (heart) mark(rows.heartTop, rows.heartBottom, y);
        if (caption) mark(rows.captionTop, rows.captionBottom, y);
    }
    return rows;
}

// However and whenever the count comes, the heart is drawn above it: before the button has loaded
// (a show under way hands its count to the screen while it loads), once it has loaded but before
// it is on screen, once it is on screen, and pushed in.
TEST_F(LikeButtonTest, TheHeartIsDrawnAboveTheCountWheneverTheCountComes) {
    // Each case reaches the count 1234 by a different path, and all of them expect the caption
    // 1.2K.
    const struct {
        const char* name;
        std::function<NewLikeButton*(test::LiveShowFixture&)> make;
    } cases[] = {
        {"before-load",
         [](test::LiveShowFixture& ui) {
             auto* button = new NewLikeButton();
             button->setValue(1234, false);
             return ui.place(button, QRectF(20, 600, 56, 56));
         }},
        {"after-load-before-shown",
         [](test::LiveShowFixture& ui) {
             auto* button = new NewLikeButton();
             button->loadIfNeeded();
             button->setValue(1234, false);
             return ui.place(button, QRectF(20, 600, 56, 56));
         }},
        {"after-shown",
         [](test::LiveShowFixture& ui) {
             auto* button = ui.place(new NewLikeButton(), QRectF(20, 600, 56, 56));
             button->setValue(1234, false);
             return button;
         }},
        {"animated",
         [](test::LiveShowFixture& ui) {
             auto* button = ui.place(new NewLikeButton(), QRectF(20, 600, 56, 56));
             button->setValue(1234, true);
             // 0.2 s is past the push's 0.15 s, so the caption has finished sliding.
             ui.clock().advance(0.2);  // the push is over
             return button;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewLikeButton* button = c.make(ui);
        // Settling and then laying out makes the frames final before the button is rendered.
        ui.settle();
        button->layoutIfNeeded();
        EXPECT_EQ(button->label()->text(), "1.2K");
        const InkRows rows = inkRows(button);
        ASSERT_GE(rows.heartTop, 0) << "no heart drawn";
        ASSERT_GE(rows.captionTop, 0) << "no count drawn";
        // The heart's lowest row must be strictly above the caption's highest row.
        EXPECT_LT(rows.heartBottom, rows.captionTop);
        test::saveScreenshot(button, QStringLiteral("like-button-") + QLatin1String(c.name));
        // Each case's button is deleted before the next case places its own.
        delete button;
    }
}

TEST_F(LikeButtonTest, OnlyAChangedCountIsPushedAndAPushReplacesTheRunningOne) {
    auto* button = ui.place(new NewLikeButton(), QRectF(20, 600, 56, 56));
    button->setValue(5, false);
    button->setValue(5, true);  // the same count: nothing
    EXPECT_FALSE(isPushingText(button->label()));

    // A changed count with animation sets the new text at once and starts a push.
    button->setValue(12, true);
    EXPECT_EQ(button->label()->text(), "12");
    EXPECT_TRUE(isPushingText(button->label()));
    ui.clock().advance(0.1);
    button->setValue(13, true);
    // The second push replaces the first, so the label holds a single child widget rather than
    // two.
    EXPECT_EQ(button->label()->findChildren<QWidget*>().size(), 1);
    ui.clock().advance(0.1);
    // At 0.2 s the first push would have ended, but the second one started at 0.1 s and runs until
    // 0.25 s.
    EXPECT_TRUE(isPushingText(button->label()));  // the second one's own 0.15 s
    ui.clock().advance(0.1);
    EXPECT_FALSE(isPushingText(button->label()));

    // A count set without animation ends the running push.
    button->setValue(0, false);
    EXPECT_EQ(button->label()->text(), "0");
    EXPECT_FALSE(isPushingText(button->label()));
}

TEST_F(LikeButtonTest, PushShowsTheTextsSlidingDownWithinTheCaption) {
    auto* button = ui.place(new NewLikeButton(), QRectF(20, 600, 56, 56));
    button->label()->setStyleSheet(QStringLiteral("color: black"));
    const QImage before = test::render(button->label());
    button->setValue(8, true);
    // 0.075 s is half of the 0.15 s push.
    ui.clock().advance(0.075);  // half way: each text shows half of itself
    const QImage half = test::render(button->label());
    // The clock now stands at 0.175 s, past the end of the push.
    ui.clock().advance(0.1);
    const QImage after = test::render(button->label());
    EXPECT_NE(half, before);
    EXPECT_NE(half, after);
    EXPECT_NE(before, after);
}

TEST_F(LikeButtonTest, OlderLikeButtonKeepsItsFileCaptionUntilACountAndTintsOnlyTheCaption) {
    auto* button = ui.place(new LikeButton(), QRectF(20, 600, 56, 56));
    EXPECT_EQ(button->label()->text(), "Like");
    button->setValue(1, false);
    EXPECT_EQ(button->label()->text(), "1");

    // On this older button the tint colors only the caption, while the heart keeps its pink. The
    // image size sets both the width and the height constraints.
    button->updateConfig([](LikeButton::Configuration& c) {
        c.tintColor = Qt::blue;
        c.imageSize = 30;
    });
    EXPECT_EQ(button->label()->palette().color(QPalette::WindowText), Qt::blue);
    EXPECT_EQ(button->imageView()->tintColor(), QColor(palette::zenaroPink()));
    EXPECT_EQ(button->imageViewHeightConstraint()->constant(), 30);
    EXPECT_EQ(button->imageViewWidthConstraint()->constant(), 30);
    button->layoutIfNeeded();
    // 28 is half of the 56-point frame, which gives a round button once layout has run.
    EXPECT_EQ(button->cornerRadius(), 28);
    EXPECT_EQ(button->imageView()->frame().size(), QSizeF(30, 30));
}

}  // namespace
}  // namespace tarsio
