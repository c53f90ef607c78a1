/*
 * Tests the live and viewer-count badges: the live dot's colour following online and offline, one
 * badge's configuration against the class-wide default, short-form viewer counts, the animated
 * text push and how it holds the pill's width, and the corner rounding. Each test places a badge
 * through the fixture and moves time with its clock. TearDown resets the default configuration and
 * the live tint colours, so that a change made in one test does not reach the next.
 */
#include <tarsio/uikit/text_push.h>
#include "liveshow_test_support.h"

#include <tarsio/core/base_view.h>
#include <tarsio/uikit/indicator_view.h>

#include <gtest/gtest.h>

#include <QLabel>

namespace tarsio {
namespace {

class IndicatorViewTest : public ::testing::Test {
protected:
    void TearDown() override {
        IndicatorView::resetDefaultConfig();
        LiveIndicatorView::resetDefaultTintColors();
    }
    // The colour in the middle of the dot as it is drawn.
    static QColor dotColour(const IndicatorView* badge) {
        // Renders the dot image at four times its size and reads the centre pixel, so the colour
        // is checked after tinting.
        const platform::Image& dot = badge->imageView()->image();
        const QImage pixels = dot.render(dot.size(), 4);
        return pixels.pixelColor(pixels.width() / 2, pixels.height() / 2);
    }
    test::LiveShowFixture ui;
};

TEST_F(IndicatorViewTest, LiveBadgeDotFollowsOnlineAndOfflineAndTheTextStaysLive) {
    auto* badge = ui.place(new LiveIndicatorView(), QRectF(20, 40, 60, 22));
    EXPECT_EQ(badge->text(), "LIVE");
    EXPECT_EQ(badge->config().imageSize, 6);
    EXPECT_EQ(badge->imageView()->image().size(), QSizeF(6, 6));
    EXPECT_EQ(badge->imageViewWidthConstraint()->constant(), 6);
    // Before online() or offline() is called, a new badge draws its dot white.
    EXPECT_TRUE(test::near(dotColour(badge), Qt::white));

    badge->online();
    EXPECT_TRUE(test::near(dotColour(badge), QColor(0xFF, 0x5E, 0x6C)));
    badge->offline();
    EXPECT_TRUE(test::near(dotColour(badge), QColor(0xA1, 0xA1, 0xA1)));
    EXPECT_EQ(badge->text(), "LIVE");

    // A new online colour reaches a badge only when online() runs again.
    badge->online();
    LiveIndicatorView::setDefaultOnlineTintColor(Qt::green);
    // Changing the default online colour leaves the dot already drawn as it was.
    EXPECT_TRUE(test::near(dotColour(badge), QColor(0xFF, 0x5E, 0x6C)));
    badge->online();
    EXPECT_TRUE(test::near(dotColour(badge), Qt::green));

    // One changed field applies the whole look again: the dot is redrawn at the new size.
    badge->updateConfig([](IndicatorView::Configuration& c) { c.imageSize = 12; });
    EXPECT_EQ(badge->imageView()->image().size(), QSizeF(12, 12));
    EXPECT_TRUE(test::near(dotColour(badge), Qt::green));
}

TEST_F(IndicatorViewTest, ConfigurationIsAppliedWholeAndTheClassDefaultOnlyReachesLaterBadges) {
    auto* early = ui.place(new ViewersIndicatorView(), QRectF(20, 40, 80, 22));
    IndicatorView::Configuration look;
    look.backgroundColor = Qt::red;
    look.tintColor = Qt::yellow;
    look.imageSize = 10;
    IndicatorView::setDefaultConfig(look);
    auto* later = ui.place(new ViewersIndicatorView(), QRectF(20, 80, 80, 22));
    auto* laterLive = ui.place(new LiveIndicatorView(), QRectF(20, 120, 80, 22));

    // The early badge, made before setDefaultConfig, keeps the earlier default background of black
    // at alpha 128.
    EXPECT_EQ(early->backgroundColor(), QColor(0, 0, 0, 128));
    EXPECT_EQ(later->backgroundColor(), Qt::red);
    EXPECT_EQ(laterLive->backgroundColor(), Qt::red);
    EXPECT_EQ(later->label()->palette().color(QPalette::WindowText), Qt::yellow);
    EXPECT_EQ(later->imageView()->tintColor(), Qt::yellow);
    EXPECT_EQ(later->imageViewHeightConstraint()->constant(), 10);

    // The viewers badge carries the bundle's icon, kept by every later change.
    ASSERT_TRUE(later->config().image.has_value());
    later->updateConfig([](IndicatorView::Configuration& c) { c.tintColor = Qt::cyan; });
    EXPECT_FALSE(later->imageView()->image().isNull());
    EXPECT_EQ(later->imageView()->tintColor(), Qt::cyan);
    EXPECT_EQ(later->label()->palette().color(QPalette::WindowText), Qt::cyan);
}

TEST_F(IndicatorViewTest, ViewerCountsShowInShortForm) {
    auto* badge = ui.place(new ViewersIndicatorView(), QRectF(20, 40, 80, 22));
    const std::vector<std::pair<int, const char*>> cases{
        {-5, "-5"}, {0, "0"}, {999, "999"}, {1000, "1K"}, {1500, "1.5K"}, {2500000, "2.5M"}};
    for (const auto& [count, shown] : cases) {
        badge->setNumber(count);
        EXPECT_EQ(badge->text(), shown) << count;
    }
    // setNumber without the animated flag starts no push.
    EXPECT_FALSE(isPushingText(badge->label()));
}

TEST_F(IndicatorViewTest, AnimatedTextIsPushedInForASixthOfASecond) {
    auto* badge = ui.place(new ViewersIndicatorView(), QRectF(20, 40, 80, 22));
    badge->setText(QStringLiteral("Loading"), true);
    EXPECT_EQ(badge->text(), "Loading");  // the text is the new one at once
    EXPECT_TRUE(isPushingText(badge->label()));
    ui.clock().advance(0.1);
    badge->setNumber(1200, true);  // replaces the running push
    // The second push replaces the first, leaving one child widget in the label.
    EXPECT_EQ(badge->label()->findChildren<QWidget*>().size(), 1);
    ui.clock().advance(0.1);
    EXPECT_TRUE(isPushingText(badge->label()));
    ui.clock().advance(0.1);
    // The second push started at 0.1 s; at 0.2 s it is still running and at 0.3 s it has ended,
    // which fits a duration of about 0.167 s.
    EXPECT_FALSE(isPushingText(badge->label()));
    EXPECT_EQ(badge->text(), "1.2K");
}

// A shorter count pushed in ("1.2M" after "123.5K") leaves the pill as wide as the count going out
// until it has gone, so that it is never cut mid-change; a wider one widens it at once.
TEST_F(IndicatorViewTest, APushedInShorterCountKeepsTheRoomOfTheOneLeavingUntilItHasGone) {
    auto* badge = ui.place(new ViewersIndicatorView(), QRectF(20, 40, 80, 22));
    badge->setNumber(123'456);
    ASSERT_EQ(badge->text(), "123.5K");
    const double wide = badge->sizeThatFits({}).width();
    badge->setNumber(1'234'567, true);
    ASSERT_EQ(badge->text(), "1.2M");
    EXPECT_EQ(badge->sizeThatFits({}).width(), wide);
    // Until the push ends, at 0.9 of its duration, the pill keeps the width of "123.5K"; by 1.1 of
    // it, the pill has narrowed.
    ui.clock().advance(kTextPushDuration * 0.9);
    EXPECT_TRUE(isPushingText(badge->label()));
    EXPECT_EQ(badge->sizeThatFits({}).width(), wide);
    ui.clock().advance(kTextPushDuration * 0.2);
    EXPECT_FALSE(isPushingText(badge->label()));
    const double narrow = badge->sizeThatFits({}).width();
    EXPECT_LT(narrow, wide);
    // A wider count pushed in widens the pill at once, and it stays that wide after the push.
    badge->setNumber(123'456, true);
    EXPECT_EQ(badge->sizeThatFits({}).width(), wide);
    ui.clock().advance(kTextPushDuration * 1.1);
    EXPECT_EQ(badge->sizeThatFits({}).width(), wide);
}

TEST_F(IndicatorViewTest, PillFollowsItsTextAndRoundsHalfItsHeight) {
    auto* badge = ui.place(new ViewersIndicatorView(), QRectF(20, 40, 80, 22));
    badge->setNumber(5);
    const QSizeF narrow = badge->sizeThatFits({});
    badge->setText(QStringLiteral("Loading"));
    const QSizeF wide = badge->sizeThatFits({});
    EXPECT_GT(wide.width(), narrow.width());
    EXPECT_EQ(wide.height(), narrow.height());

    badge->setFrame(QRectF(20, 40, 80, 22));
    badge->layoutIfNeeded();
    // The radius is half the frame's height: 22 gives 11, and the 20 by 40 frame gives 20.
    EXPECT_EQ(badge->cornerRadius(), 11);
    EXPECT_TRUE(badge->clipsToBounds());
    badge->setFrame(QRectF(20, 40, 20, 40));  // higher than wide
    badge->layoutIfNeeded();
    EXPECT_EQ(badge->cornerRadius(), 20);
}

}  // namespace
}  // namespace tarsio
