/*
 * Tests for the spinner view and for the image view that loads from URLs. The spinner tests move
 * the fixture's clock by hand and read the presented stroke end, rotation and other key-path
 * values, so every check is a point on the keyframe timeline. The image tests run a loopback HTTP
 * server that answers each path with a PNG of one colour and can hold answers until released, so
 * late responses can arrive after a view was reused. The shared loader cache and the static
 * default image are reset around each image test because both outlive a single view.
 */
#include "uikit_test_support.h"

#include <tarsio/platform/image_loader.h>
#include <tarsio/platform/notification_center.h>
#include <tarsio/uikit/cachable_image_view.h>
#include <tarsio/uikit/loader_view.h>

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>

#include "support/loopback_http_server.h"

namespace tarsio {
namespace {

using test::waitFor;

class LoaderViewTest : public ::testing::Test {
protected:
    test::UiKitFixture ui;
};

TEST_F(LoaderViewTest, RunsTheCycleOnTheClockAndHidesTheRingWhenStopped) {
    auto* spinner = ui.place(new LoaderView(), QRectF(100, 100, 40, 40));
    EXPECT_EQ(spinner->strokeColor(), QColor(Qt::transparent));  // stopped: invisible
    spinner->setColor(Qt::magenta);

    spinner->startAnimating();
    ui.settle();
    EXPECT_TRUE(spinner->hasAnimations());
    EXPECT_EQ(spinner->strokeColor(), QColor(Qt::magenta));
    EXPECT_FALSE(spinner->fillColor().has_value());
    EXPECT_EQ(spinner->lineWidth(), 3);
    // The path is inset by half the line width of 3 on every side: 1.5 from each edge, leaving 40
    // - 3 = 37.
    EXPECT_EQ(spinner->pathRect(), QRectF(1.5, 1.5, 37, 37));
    // At the start of the cycle the stroke end is the first pose's length, 0.7.
    EXPECT_NEAR(spinner->presentedStrokeEnd(), 0.7, 1e-9);

    ui.clock().advance(0.6);
    // The cycle lasts 2.6 s and its second key sits at 0.6 s, where the stroke end is 0.5 and the
    // rotation is π.
    EXPECT_NEAR(spinner->presentedStrokeEnd(), 0.5, 0.01);
    EXPECT_NEAR(spinner->presentedRotation(), M_PI, 0.05);
    spinner->startAnimating();  // running: no restart
    ui.clock().advance(1.2);    // 1.8 s into the cycle
    // This only holds if the second start left the timeline alone: 1.8 s is the fourth key, with a
    // stroke end of 0.1 and a rotation of 3π.
    EXPECT_NEAR(spinner->presentedStrokeEnd(), 0.1, 0.01);
    EXPECT_NEAR(spinner->presentedRotation(), 3 * M_PI, 0.05);
    ui.clock().advance(1.0);  // 2.8 s: the loop goes on from its start
    // 2.8 - 2.6 = 0.2 s into the next cycle is a third of the way from the first key (0.7) to the
    // second (0.5).
    EXPECT_NEAR(spinner->presentedStrokeEnd(), 0.7 - 0.2 / 0.6 * 0.2, 0.02);

    spinner->stopAnimating();
    EXPECT_FALSE(spinner->hasAnimations());
    ui.settle();
    EXPECT_EQ(spinner->strokeColor(), QColor(Qt::transparent));
    EXPECT_EQ(spinner->fillColor(), QColor(Qt::transparent));
    EXPECT_EQ(spinner->lineWidth(), 3);
    spinner->stopAnimating();  // stopped: nothing
    EXPECT_FALSE(spinner->isAnimating());

    spinner->setColor(Qt::blue);  // at once, also while stopped
    EXPECT_EQ(spinner->strokeColor(), QColor(Qt::blue));
    // A layout pass of a stopped spinner restores its hidden look, so a colour set while stopped
    // is overwritten at the next layout.
    spinner->setNeedsLayout();
    ui.settle();
    EXPECT_EQ(spinner->strokeColor(), QColor(Qt::transparent));
}

TEST_F(LoaderViewTest, BecomingActiveOrEnteringAWindowRestartsARunningCycle) {
    auto* spinner = ui.place(new LoaderView(), QRectF(0, 0, 40, 40));
    spinner->startAnimating();
    ui.clock().advance(0.6);
    EXPECT_NEAR(spinner->presentedStrokeEnd(), 0.5, 0.01);
    // The notification resets a running cycle to time zero, which is why the stroke end is back at
    // exactly 0.7 below.
    platform::NotificationCenter::defaultCenter().post(LoaderView::didBecomeActiveNotification());
    EXPECT_NEAR(spinner->presentedStrokeEnd(), 0.7, 1e-9);
    EXPECT_TRUE(spinner->isAnimating());

    // Started before it is in a window, as the loading screen does: entering restarts it.
    auto* early = new LoaderView();
    early->startAnimating();
    ui.clock().advance(0.6);
    EXPECT_NEAR(early->presentedStrokeEnd(), 0.5, 0.01);
    // Placing the view into the window counts as entering one and restarts the cycle already
    // running.
    ui.place(early, QRectF(50, 0, 40, 40));
    EXPECT_NEAR(early->presentedStrokeEnd(), 0.7, 1e-9);

    // A stopped spinner stays stopped.
    auto* idle = ui.place(new LoaderView(), QRectF(100, 0, 40, 40));
    // The notification only restarts cycles that are running; it does not start one.
    platform::NotificationCenter::defaultCenter().post(LoaderView::didBecomeActiveNotification());
    EXPECT_FALSE(idle->isAnimating());
    EXPECT_FALSE(idle->hasAnimations());
}

// Pixels of the spinner's rendering in its stroke colour (magenta).
int magentaPixels(LoaderView* spinner) {
    const QImage image = spinner->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The thresholds accept antialiased edge pixels close to magenta and leave out
            // transparent pixels and other colours.
            count += (c.alpha() > 128 && c.red() > 180 && c.green() < 90 && c.blue() > 180) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(LoaderViewTest, KeyframesRunOnAnyKeyPathAndTheDrawingFollowsThem) {
    auto* spinner = ui.place(new LoaderView(), QRectF(100, 100, 40, 40));
    spinner->setColor(Qt::magenta);
    spinner->startAnimating();
    ui.settle();
    const char* keyPaths[] = {"strokeStart",
                              "lineWidth",
                              "opacity",
                              "transform.scale",
                              "transform.rotation.z",
                              "some.value.it.does.not.draw"};
    for (const char* keyPath : keyPaths) {
        // Each key path gets a 1 s animation with key times 0 and 1 and values 0.2 to 0.6, so
        // halfway through it reads 0.4.
        spinner->animateKeyPath(keyPath, 1.0, {0, 1}, {0.2, 0.6});
    }
    ui.clock().advance(0.5);
    for (const char* keyPath : keyPaths) {
        EXPECT_NEAR(spinner->presentedValue(keyPath), 0.4, 0.01) << keyPath;
    }
    // The rotation reads "transform.rotation.z", which was given 0.4 like the others.
    EXPECT_NEAR(spinner->presentedRotation(), 0.4, 0.01);  // the same value as ".z"

    // A second animation on a key path replaces the first.
    spinner->animateKeyPath("some.value.it.does.not.draw", 2.0, {0, 1}, {1, 3});
    // The replacement runs 2 s from 1 to 3; after 1 s it is halfway, at 2.0.
    ui.clock().advance(1.0);
    EXPECT_NEAR(spinner->presentedValue("some.value.it.does.not.draw"), 2.0, 0.02);

    // What is drawn follows the animated values: an opacity held at 0 shows nothing.
    const std::pair<const char*, double> whole[] = {{"strokeStart", 0},
                                                    {"strokeEnd", 1},
                                                    {"opacity", 1},
                                                    {"transform.scale", 1},
                                                    {"lineWidth", 3}};
    for (const auto& [keyPath, value] : whole)
        spinner->animateKeyPath(keyPath, 1.0, {0, 1}, {value, value});
    ui.clock().advance(0.1);
    EXPECT_GT(magentaPixels(spinner), 0);
    spinner->animateKeyPath("opacity", 1.0, {0, 1}, {0, 0});
    ui.clock().advance(0.1);
    EXPECT_EQ(magentaPixels(spinner), 0);

    // Stopping removes every animation; the shape's own values show again.
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->hasAnimations());
    // With no animation left, the undrawn key path reads 0 while opacity and line width read the
    // shape's own 1 and 3.
    EXPECT_EQ(spinner->presentedValue("some.value.it.does.not.draw"), 0);
    EXPECT_EQ(spinner->presentedValue("opacity"), 1);
    EXPECT_EQ(spinner->presentedValue("lineWidth"), 3);
}

// Pictures over the loopback: green where the path says so, blue elsewhere; paths under /hold/
// answer only when released.
test::LoopbackServer::Handler pictures() {
    return [](const test::LoopbackRequest& request) {
        return test::LoopbackAnswer{
            .body = test::pngOf(request.target.contains("green") ? Qt::green : Qt::blue),
            .headers = {{"Content-Type", "image/png"}},
            .held = request.target.startsWith("/hold/"),
        };
    };
}

QRgb shownPixel(const core::ImageView& view) {
    // The pixel is compared with the colour the server used for the requested path, which tells
    // which picture is on screen.
    return view.image().render().pixel(1, 1);
}

class CachableImageViewTest : public ::testing::Test {
protected:
    // Without this, a picture cached by one test would show at once in the next, which the cache
    // test relies on not happening.
    void SetUp() override { platform::ImageLoader::shared().clearCache(); }
    // The default display image is static, so a value set in one test would otherwise leak into
    // later ones.
    void TearDown() override { CachableImageView::resetDefaultDisplayImage(); }
    const platform::Image placeholder = platform::Image::circle(10, Qt::gray);
};

TEST_F(CachableImageViewTest, PlaceholderShowsAtOnceAndTheDefaultIsReadAtEachCall) {
    CachableImageView view;
    // Without a URL, the placeholder is shown synchronously and no load is left pending.
    view.setImage(std::nullopt, true, placeholder);
    EXPECT_EQ(view.image(), placeholder);
    EXPECT_TRUE(view.pendingUrl().isEmpty());

    // Without the argument, the default of the moment.
    CachableImageView::setDefaultDisplayImage(placeholder);
    view.setImage(std::nullopt, true);
    EXPECT_EQ(view.image(), placeholder);
    const platform::Image other = platform::Image::circle(10, Qt::red);
    CachableImageView::setDefaultDisplayImage(other);
    view.setImage(std::nullopt, true);
    EXPECT_EQ(view.image(), other);
    // The host bundle has no "user_profile_empty" here: no default at all.
    CachableImageView::resetDefaultDisplayImage();
    EXPECT_FALSE(CachableImageView::defaultDisplayImage().has_value());
}

TEST_F(CachableImageViewTest, AReusedViewNeverShowsThePictureItWasLoadingBefore) {
    test::LoopbackServer server(pictures());
    CachableImageView view;
    view.setImage(server.url(QStringLiteral("/hold/green.png")), true, placeholder);
    EXPECT_EQ(view.image(), placeholder);
    // Waiting for the hit makes sure the first load is really in flight when the view is reused.
    ASSERT_TRUE(waitFor([&] { return server.hits("/hold/green.png") == 1; }));

    // Reused for another picture before the first has arrived.
    view.setImage(server.url(QStringLiteral("/blue.png")), true, placeholder);
    // The blue picture has arrived once the image is set and is no longer the placeholder.
    ASSERT_TRUE(waitFor([&] { return !view.image().isNull() && !(view.image() == placeholder); }));
    EXPECT_EQ(shownPixel(view), QColor(Qt::blue).rgba());
    // The held picture arrives late and is dropped.
    server.releaseHeld();
    // A predicate that never holds turns this into a fixed wait, giving the released green answer
    // time to arrive.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(shownPixel(view), QColor(Qt::blue).rgba());

    // Reused for no picture at all: the placeholder, and nothing left loading.
    view.setImage(server.url(QStringLiteral("/hold/green2.png")), true, placeholder);
    ASSERT_TRUE(waitFor([&] { return server.hits("/hold/green2.png") == 1; }));
    view.setImage(std::nullopt, true, placeholder);
    // Setting no URL cancels the pending load at once, before the held answer comes in.
    EXPECT_TRUE(view.pendingUrl().isEmpty());
    server.releaseHeld();
    waitFor([] { return false; }, 300);
    EXPECT_EQ(view.image(), placeholder);
}

TEST_F(CachableImageViewTest, WithoutForceLoadACachedPictureShowsAtOnce) {
    test::LoopbackServer server(pictures());
    const QUrl blue = server.url(QStringLiteral("/blue.png"));
    CachableImageView first;
    // Without force-load the loader cache is read first; on a miss the picture is fetched and
    // stored.
    first.setImage(blue, false, placeholder);  // not cached: loads
    ASSERT_TRUE(waitFor([&] { return !(first.image() == placeholder); }));

    CachableImageView second;
    second.setImage(blue, false, placeholder);
    // The second view reads the picture from the shared cache in the call itself, so it is checked
    // with no waiting.
    EXPECT_EQ(shownPixel(second), QColor(Qt::blue).rgba());  // no placeholder step
    // A single hit shows the second view never went to the server.
    EXPECT_EQ(server.hits("/blue.png"), 1);
}

}  // namespace
}  // namespace tarsio
