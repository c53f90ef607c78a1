#include "liveshow_test_support.h"

#include <tarsio/foundation/configuration.h>
#include <tarsio/liveshow/flying_animation_view.h>
#include <tarsio/platform/transform.h>

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>

namespace tarsio {
namespace {

// A view 100 x 400 points over the bottom of the window, hearts in red.
class FlyingAnimationViewTest : public ::testing::Test {
protected:
    FlyingAnimationView* makeView() {
        auto* view = ui.place(new FlyingAnimationView(), QRectF(40, 300, 100, 400));
        view->image = currentSDKBundle().image(QStringLiteral("heart_floating")).asTemplate();
        view->setTintColor(Qt::red);
        return view;
    }
    // Launches one floatie now (its launch runs on the next pass).
    std::shared_ptr<Floatie> launch(FlyingAnimationView* view) {
        view->animate();
        ui.clock().flush();
        return view->floaties().empty() ? nullptr : view->floaties().back();
    }
    test::LiveShowFixture ui;
};

TEST_F(FlyingAnimationViewTest, WithoutAnImageNothingIsLaunchedButTheAnimationStillRunsASecond) {
    auto* view = ui.place(new FlyingAnimationView(), QRectF(40, 300, 100, 400));
    view->animate();
    ui.clock().advance(0.5);
    EXPECT_TRUE(view->floaties().empty());
    EXPECT_TRUE(view->isAnimating);
    ASSERT_TRUE(view->views.has_value());
    EXPECT_TRUE(view->views->empty());
    ui.clock().advance(0.6);
    EXPECT_FALSE(view->isAnimating);
}

TEST_F(FlyingAnimationViewTest, AFloatieRisesFadesSwaysAndRocksThenLeavesAtTheEndOfItsRise) {
    auto* view = makeView();
    view->animate();
    EXPECT_TRUE(view->floaties().empty());  // launched on the next pass, never inside the call
    ui.clock().flush();
    ASSERT_EQ(view->floaties().size(), 1u);
    const auto floatie = view->floaties().front();
    const QPointF start = floatie->presentedImageCenter();
    // The image starts centred on the bottom edge, at least half a floatie from either side.
    EXPECT_DOUBLE_EQ(start.y(), 400);
    EXPECT_GE(start.x(), 25);
    EXPECT_LE(start.x(), 75);
    EXPECT_EQ(floatie->tint(), Qt::red);
    EXPECT_EQ(floatie->imageAlpha.presented(), 1);
    // The container ends with its centre at twice the floatie's height from the top.
    EXPECT_EQ(floatie->center.value(), QPointF(floatie->center.value().x(), 100));

    ui.clock().advance(0.5);  // half the rise, on an ease-in-ease-out curve: half the way
    EXPECT_NEAR(floatie->center.presented().y(), (425 + 100) / 2.0, 1.0);
    EXPECT_NEAR(floatie->imageAlpha.presented(), 0.5, 0.02);
    EXPECT_NE(floatie->center.presented().x(), start.x() + 25);  // swaying
    EXPECT_NE(floatie->transform.presented().rotation, 0.0);     // rocking
    EXPECT_NEAR(std::abs(floatie->transform.value().rotation), M_PI / 2, 1e-9);
    EXPECT_TRUE(floatie->isOnView());

    ui.clock().advance(0.5);
    EXPECT_FALSE(floatie->isOnView());
    EXPECT_TRUE(view->floaties().empty());
    EXPECT_FALSE(floatie->center.isAnimating());  // the endless sway ends with it
    EXPECT_FALSE(floatie->transform.isAnimating());
}

TEST_F(FlyingAnimationViewTest, ThirtyCallsATenthApartEachLiveOneSecond) {
    auto* view = makeView();
    // When each floatie came and went, in hundredths of a second.
    std::map<std::shared_ptr<Floatie>, std::pair<int, int>> lives;
    for (int tick = 0; tick <= 420; ++tick) {
        if (tick % 10 == 0 && tick < 300) view->animate();
        ui.clock().advance(0.01);
        for (const auto& floatie : view->floaties()) lives.try_emplace(floatie, tick, -1);
        for (auto& [floatie, life] : lives) {
            if (!floatie->isOnView() && life.second < 0) life.second = tick;
        }
        ASSERT_TRUE(view->views.has_value());
        EXPECT_LE(view->views->size(), 1u);  // only the latest call's floatie is listed
    }
    ASSERT_EQ(lives.size(), 30u);
    for (const auto& [floatie, life] : lives) {
        EXPECT_NEAR(life.second - life.first, 100, 1);  // steps of a hundredth add up inexactly
    }
    EXPECT_TRUE(view->floaties().empty());
}

TEST_F(FlyingAnimationViewTest, SinkingFromTheTopAndStayingWhenNotRemoved) {
    auto* view = makeView();
    view->setProperty("FloatingUp", false);
    view->setProperty("removeAtEnd", false);
    view->setProperty("alphaAtEnd", 0.25);
    const auto floatie = launch(view);
    ASSERT_NE(floatie, nullptr);
    EXPECT_DOUBLE_EQ(floatie->presentedImageCenter().y(), 0);
    EXPECT_EQ(floatie->center.value().y(), 400 - 2 * 50);
    ui.clock().advance(1.5);
    EXPECT_TRUE(floatie->isOnView());
    EXPECT_EQ(view->floaties().size(), 1u);
    EXPECT_EQ(floatie->imageAlpha.presented(), 0.25);
    EXPECT_TRUE(floatie->transform.isAnimating());  // still rocking, for good

    // Floaties that stay do not pile up: beyond the bound the oldest make room.
    for (std::size_t i = 1; i < FlyingAnimationView::kMaximumFloaties + 5; ++i) launch(view);
    EXPECT_EQ(view->floaties().size(), FlyingAnimationView::kMaximumFloaties);
    EXPECT_FALSE(floatie->isOnView());
    EXPECT_FALSE(floatie->transform.isAnimating());
    EXPECT_TRUE(view->floaties().back()->isOnView());
}

TEST_F(FlyingAnimationViewTest, TuningPropertiesSetByNameWriteWhatTheAnimationReads) {
    auto* view = makeView();
    struct Case {
        const char* property;
        double value;
        double FlyingAnimationView::*field;
        double expected;
    };
    const std::vector<Case> cases{
        {"speedY", 20, &FlyingAnimationView::duration, 0.5},
        {"speedX", 4, &FlyingAnimationView::duration1, 2.5},
        {"rotationSpeed", 5, &FlyingAnimationView::duration2, 4},
        {"density", 4, &FlyingAnimationView::floatieDelay, 0.25},
        {"delayedStart", 3, &FlyingAnimationView::delay, 3},
        {"alphaAtStart", 0.8, &FlyingAnimationView::startingAlpha, 0.8},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(view->setProperty(c.property, c.value)) << c.property;
        EXPECT_DOUBLE_EQ(view->*c.field, c.expected) << c.property;
        EXPECT_DOUBLE_EQ(view->property(c.property).toDouble(), c.value) << c.property;
    }
    // Rates that would divide by zero, or by nothing a number, are ignored.
    for (double bad : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        for (const char* rate : {"speedY", "speedX", "rotationSpeed", "density"}) {
            view->setProperty(rate, bad);
        }
        EXPECT_DOUBLE_EQ(view->duration, 0.5) << bad;
        EXPECT_DOUBLE_EQ(view->duration1, 2.5) << bad;
        EXPECT_DOUBLE_EQ(view->duration2, 4) << bad;
        EXPECT_DOUBLE_EQ(view->floatieDelay, 0.25) << bad;
    }
    view->setProperty("floatieWidth", 30.0);
    view->setProperty("floatieHeight", 40.0);
    EXPECT_EQ(view->floatieSize, QSizeF(30, 40));
    view->setProperty("cornerRadius", 6.0);
    view->setProperty("borderWidth", 2.0);
    view->setProperty("borderColor", QColor(Qt::blue));
    EXPECT_EQ(view->cornerRadius(), 6);
    EXPECT_EQ(view->borderWidth(), 2);
    EXPECT_EQ(view->borderColor(), Qt::blue);

    // speedY 20: the rise, and so the floatie's life, takes half a second.
    const auto floatie = launch(view);
    ASSERT_NE(floatie, nullptr);
    EXPECT_EQ(floatie->imageSize(), QSizeF(30, 40));
    EXPECT_EQ(floatie->imageAlpha.presented(), 0.8);
    ui.clock().advance(0.45);
    EXPECT_TRUE(floatie->isOnView());
    ui.clock().advance(0.1);
    EXPECT_FALSE(floatie->isOnView());
}

TEST_F(FlyingAnimationViewTest, ATintOrRemovalChangeReachesOnlyWhatItCan) {
    auto* view = makeView();
    const auto first = launch(view);
    view->setTintColor(Qt::blue);
    view->remove = false;  // decided when the rise ends, so it keeps the first one too
    const auto second = launch(view);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->tint(), Qt::red);
    EXPECT_EQ(second->tint(), Qt::blue);
    ui.clock().advance(1.2);
    EXPECT_TRUE(first->isOnView());
    EXPECT_TRUE(second->isOnView());
}

TEST_F(FlyingAnimationViewTest, AnOverlayHostDrawsFloatiesPastTheViewsEdges) {
    // A heart starts centred on the bottom edge of its view: its lower half lies outside, where
    // only a full-size overlay can draw it.
    auto* host = ui.root();
    const QPointF origin(300, 300);
    const auto redBelowTheEdge = [&](bool withOverlay) {
        auto* view = ui.place(new FlyingAnimationView(), QRectF(origin, QSizeF(60, 400)));
        view->image = currentSDKBundle().image(QStringLiteral("heart_floating")).asTemplate();
        view->setTintColor(Qt::red);
        if (withOverlay) view->setOverlayHost(host);
        const auto floatie = launch(view);
        EXPECT_NE(floatie, nullptr);
        if (!floatie) return false;
        ui.clock().advance(0.02);
        const QPointF below = floatie->presentedImageCenter() + QPointF(0, 8);
        EXPECT_GT(below.y(), 400);
        const QColor drawn = test::render(host).pixelColor((below + origin).toPoint());
        delete view;
        return drawn.red() > 200 && drawn.green() < 140;
    };
    EXPECT_TRUE(redBelowTheEdge(true));
    EXPECT_FALSE(redBelowTheEdge(false));
    EXPECT_TRUE(host->findChildren<QWidget*>(QStringLiteral("floatieOverlay")).isEmpty());
}

TEST_F(FlyingAnimationViewTest, TakenOutOfItsSuperviewItsFloatiesStopAndLeave) {
    auto* view = makeView();
    const auto floatie = launch(view);
    ASSERT_NE(floatie, nullptr);
    ui.clock().advance(0.3);
    view->removeFromSuperview();
    ui.clock().flush();
    EXPECT_FALSE(floatie->isOnView());
    EXPECT_FALSE(floatie->center.isAnimating());
    EXPECT_FALSE(floatie->transform.isAnimating());
    EXPECT_FALSE(floatie->imageAlpha.isAnimating());
}

TEST_F(FlyingAnimationViewTest, RandomNumbersStayBetweenTheirBoundsInEitherOrder) {
    for (int i = 0; i < 200; ++i) {
        const double a = FlyingAnimationView::randomFloatBetweenNumbers(25, -10);  // reversed
        EXPECT_GE(a, -10);
        EXPECT_LE(a, 25);
        const int n = FlyingAnimationView::randomIntBetweenNumbers(1, 2);
        EXPECT_TRUE(n == 1 || n == 2);
        const int m = FlyingAnimationView::randomIntBetweenNumbers(7, 3);
        EXPECT_GE(m, 3);
        EXPECT_LE(m, 7);
    }
}

// A heart turned by its rocking is sampled smoothly: its edges blend into what lies beneath
// instead of stepping pixel by pixel.
TEST_F(FlyingAnimationViewTest, ATurnedHeartIsDrawnWithSmoothEdges) {
    constexpr int kDensity = 3;
    QImage square(34 * kDensity, 34 * kDensity, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::white);  // hard edges: only sampling can soften them
    Floatie floatie(platform::Image::fromImage(square, kDensity).asTemplate(), Qt::red,
                    QSizeF(34, 34), QPointF(80, 80), 1.0);
    floatie.transform.set(platform::Transform::rotate(std::numbers::pi / 7));
    QImage canvas(120 * kDensity, 120 * kDensity, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(kDensity);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        floatie.paint(painter);
    }
    std::set<int> alphas;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) alphas.insert(qAlpha(canvas.pixel(x, y)));
    }
    EXPECT_TRUE(alphas.contains(255));  // the heart is drawn
    // Transparent, opaque and the blended edge between them.
    EXPECT_GT(alphas.size(), 20u);
}

}  // namespace
}  // namespace tarsio
