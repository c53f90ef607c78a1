#include "tarsio/uikit/blur.h"
#include "tarsio/uikit/circular_progress_layer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>
#include <limits>

namespace tarsio {
namespace {

using progress_ring::GlowConstants;
using progress_ring::Utility;
using Mode = ZelCircularProgressGlowMode;

TEST(ProgressRingMath, ModBringsAnglesIntoOneTurnKeepingBothEnds) {
    struct Case {
        double value, expected;
    };
    for (const Case c : {Case{370, 10}, {-90, 270}, {360, 360}, {720, 360}, {-360, 0}, {0, 0},
                         {450, 90}, {-720.5, 359.5}, {1e6, 1e6 - 2777 * 360.0}}) {
        EXPECT_DOUBLE_EQ(Utility::mod(c.value, 360, 0, 360), c.expected) << c.value;
    }
    EXPECT_EQ(Utility::mod(std::numeric_limits<double>::quiet_NaN(), 360, 0, 360), 0);
    EXPECT_EQ(Utility::mod(std::numeric_limits<double>::infinity(), 360, 0, 360), 0);
}

TEST(ProgressRingMath, GlowAmountPerModeOnAHundredPointRing) {
    struct Case {
        Mode mode;
        double angle, expected;
    };
    for (const Case c : {Case{Mode::forward, 180, 2.7}, {Mode::forward, 360, 5.4},
                         {Mode::forward, 0, 0}, {Mode::reverse, 360, 0}, {Mode::reverse, 90, 4.05},
                         {Mode::constant, 17, 5.4}, {Mode::noGlow, 180, 0}}) {
        EXPECT_NEAR(GlowConstants::glowAmount(c.angle, 1.0, c.mode, 100), c.expected, 1e-12)
            << static_cast<int>(c.mode) << " at " << c.angle;
    }
    EXPECT_NEAR(GlowConstants::glowAmount(180, 0.5, Mode::forward, 200), 2.7, 1e-12);
}

TEST(ProgressRingMath, GeometryOfTheDefaultAndTheQuizRing) {
    // The view's defaults halve into the layer: progress 0.2, track 0.25 of radius 40.
    EXPECT_EQ(progress_ring::ringGeometry(40, 0.25, 0.2), (progress_ring::RingGeometry{10, 8, 36}));
    // The quiz's thicknesses 0.2 / 0.1 become 0.1 / 0.05.
    EXPECT_EQ(progress_ring::ringGeometry(40, 0.05, 0.1), (progress_ring::RingGeometry{2, 4, 39}));
}

TEST(ProgressRingMath, InterpolatedArcColourFollowsTheAngle) {
    const QList<QColor> redBlue{Qt::red, Qt::blue};
    const QColor quarter = progress_ring::singleArcColor(redBlue, 90);
    EXPECT_NEAR(quarter.redF(), 0.75, 1e-4);
    EXPECT_NEAR(quarter.greenF(), 0.0, 1e-4);
    EXPECT_NEAR(quarter.blueF(), 0.25, 1e-4);
    EXPECT_NEAR(quarter.alphaF(), 1.0, 1e-4);
    EXPECT_EQ(progress_ring::singleArcColor(redBlue, 0), QColor(Qt::red));

    const QColor threeQuarters =
        progress_ring::singleArcColor({Qt::red, Qt::green, Qt::blue}, 270);
    EXPECT_NEAR(threeQuarters.redF(), 0.0, 1e-4);
    EXPECT_NEAR(threeQuarters.greenF(), 0.5, 1e-4);
    EXPECT_NEAR(threeQuarters.blueF(), 0.5, 1e-4);

    EXPECT_EQ(progress_ring::singleArcColor({}, 120), QColor(Qt::white));
    const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f);
    EXPECT_EQ(progress_ring::singleArcColor({grey}, 120), grey);
    // An invalid colour reads as transparent black.
    const QColor half = Utility::colorLerp(0.5, QColor(), QColor(Qt::white));
    EXPECT_NEAR(half.alphaF(), 0.5, 1e-4);
    EXPECT_NEAR(half.redF(), 0.5, 1e-4);
}

TEST(ProgressRingMath, AnimationDurationRelativeOrByTravelledAngle) {
    struct Case {
        double from, to, expected;
    };
    for (const Case c : {Case{0, 90, 0.5}, {90, 0, 1.5}, {0, 360, 2.0}, {10, 10, 0.0}}) {
        EXPECT_DOUBLE_EQ(progress_ring::angleAnimationDuration(c.from, c.to, 2.0, false), c.expected)
            << c.from << " -> " << c.to;
        EXPECT_DOUBLE_EQ(progress_ring::angleAnimationDuration(c.from, c.to, 2.0, true), 2.0);
    }
}

TEST(ProgressRingLayer, GradientLocationsSpanTheProgressBandAndAreCached) {
    ZelCircularProgressViewLayer layer;
    layer.setRadius(40);
    layer.progressThickness = 0.1;
    const auto locations = layer.gradientLocationsFor(2, 100);
    ASSERT_EQ(locations.size(), 2);
    EXPECT_NEAR(locations[0], 0.12, 1e-12);
    EXPECT_NEAR(locations[1], 0.88, 1e-12);
    EXPECT_EQ(layer.locationsCache(), locations);

    // Degenerate inputs give nothing and keep the cache.
    EXPECT_TRUE(layer.gradientLocationsFor(0, 100).isEmpty());
    EXPECT_TRUE(layer.gradientLocationsFor(2, 0).isEmpty());
    EXPECT_EQ(layer.locationsCache(), locations);
}

TEST(ProgressRingLayer, CachesEmptyOnRadiusSpeedColoursAndADirectionChange) {
    ZelCircularProgressViewLayer layer;
    const auto fill = [&] {
        layer.gradientLocationsFor(2, 100);
        ASSERT_TRUE(layer.locationsCache().has_value());
    };
    fill();
    layer.setClockwise(true);  // unchanged value keeps them
    EXPECT_TRUE(layer.locationsCache().has_value());
    layer.setClockwise(false);
    EXPECT_FALSE(layer.locationsCache().has_value());
    fill();
    layer.setRadius(10);
    EXPECT_FALSE(layer.locationsCache().has_value());
    fill();
    layer.setGradientRotateSpeed(1);
    EXPECT_FALSE(layer.locationsCache().has_value());
    fill();
    layer.setColorsArray({Qt::red});
    EXPECT_FALSE(layer.locationsCache().has_value());
    fill();
    const ZelCircularProgressViewLayer copy = layer;  // a presentation copy starts empty
    EXPECT_FALSE(copy.locationsCache().has_value());
    EXPECT_EQ(copy.colorsArray(), layer.colorsArray());
    EXPECT_TRUE(ZelCircularProgressViewLayer::needsDisplay(QStringLiteral("angle")));
    EXPECT_FALSE(ZelCircularProgressViewLayer::needsDisplay(QStringLiteral("opacity")));
}

// Draws a 100-point ring and reports the alpha of the mask at a screen direction (degrees
// clockwise from 3 o'clock) on the arc's radius.
class RingMask {
public:
    explicit RingMask(double angle, double startAngle, bool clockwise) {
        layer.bounds = QSizeF(100, 100);
        layer.setRadius(40);
        layer.progressThickness = 0.2;
        layer.trackThickness = 0.25;
        layer.roundedCorners = false;
        layer.glowMode = ZelCircularProgressGlowMode::noGlow;
        layer.angle = angle;
        layer.startAngle = startAngle;
        layer.setClockwise(clockwise);
        mask = layer.progressMask();
    }
    int alphaAt(double screenDegrees) const {
        const double rad = screenDegrees * M_PI / 180.0;
        return qAlpha(mask.pixel(static_cast<int>(50 + 36 * std::cos(rad)),
                                 static_cast<int>(50 + 36 * std::sin(rad))));
    }
    ZelCircularProgressViewLayer layer;
    QImage mask;
};

TEST(ProgressRingLayer, ArcFollowsStartAngleAndDirectionOnScreen) {
    struct Case {
        double angle, start;
        bool clockwise;
        QList<double> covered, uncovered;  // screen directions
    };
    const QList<Case> cases{
        // 3 o'clock to 6 o'clock.
        {90, 0, true, {10, 45, 80}, {100, 180, 270, 350}},
        // 3 o'clock to 12 o'clock.
        {90, 0, false, {280, 315, 350}, {10, 90, 180}},
        // 12 o'clock to 3 o'clock.
        {90, 270, true, {280, 315, 350}, {10, 90, 180}},
        // Whole turns reduce: 450 is a quarter, -90 three quarters, 720 the full circle.
        {450, 0, true, {45}, {135, 225}},
        {-90, 0, true, {45, 135, 225}, {315}},
        {720, 0, true, {45, 135, 225, 315}, {}},
    };
    for (const Case& c : cases) {
        const RingMask ring(c.angle, c.start, c.clockwise);
        for (double at : c.covered)
            EXPECT_GT(ring.alphaAt(at), 200) << c.angle << "/" << c.start << " at " << at;
        for (double at : c.uncovered)
            EXPECT_EQ(ring.alphaAt(at), 0) << c.angle << "/" << c.start << " at " << at;
    }
}

TEST(ProgressRingLayer, GlowSpreadsSoftCoverageBeyondTheBand) {
    RingMask plain(360, 0, true);
    RingMask glowing(360, 0, true);
    glowing.layer.glowMode = ZelCircularProgressGlowMode::constant;
    glowing.layer.glowAmount = 1.0;
    const QImage mask = glowing.layer.progressMask();
    // Just outside the band (which ends at radius 40), the glow gives partial coverage.
    const int outside = qAlpha(mask.pixel(50 + 43, 50));
    EXPECT_GT(outside, 0);
    EXPECT_LT(outside, 255);
    EXPECT_EQ(qAlpha(plain.mask.pixel(50 + 43, 50)), 0);
    EXPECT_EQ(qAlpha(mask.pixel(50 + 36, 50)), 255);
}

TEST(ProgressRingLayer, DrawsTrackAndPaintsTheArcWithGradientOrOneColour) {
    ZelCircularProgressViewLayer layer;
    layer.bounds = QSizeF(100, 100);
    layer.setRadius(40);
    layer.progressThickness = 0.2;
    layer.trackThickness = 0.25;
    layer.glowMode = ZelCircularProgressGlowMode::noGlow;
    layer.trackColor = Qt::darkGray;
    layer.setColorsArray({Qt::red, Qt::blue});
    layer.angle = 360;
    const auto render = [&] {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        layer.draw(painter);
        return image;
    };
    // Gradient, speed 0: first colour at the top, last at the bottom.
    QImage image = render();
    EXPECT_GT(qRed(image.pixel(50, 14)), 200);
    EXPECT_LT(qBlue(image.pixel(50, 14)), 50);
    EXPECT_GT(qBlue(image.pixel(50, 86)), 200);
    EXPECT_TRUE(layer.gradientCache().has_value());

    // Speed 1 at 90 degrees turns the axis: the first colour sits at 3 o'clock when clockwise and
    // at 9 o'clock when not. The quarter arc starts at 3 o'clock either way, so its start shows
    // the first colour clockwise and the last one counterclockwise.
    layer.setGradientRotateSpeed(1);
    layer.angle = 90;
    layer.setClockwise(true);
    image = render();
    EXPECT_GT(qRed(image.pixel(86, 53)), 200);
    EXPECT_LT(qBlue(image.pixel(86, 53)), 50);
    layer.setClockwise(false);
    image = render();
    EXPECT_GT(qBlue(image.pixel(86, 47)), 200);
    EXPECT_LT(qRed(image.pixel(86, 47)), 50);

    // One colour (interpolation mode): red to blue at 90 degrees.
    layer.lerpColorMode = true;
    layer.setClockwise(true);
    layer.angle = 90;
    image = render();
    const QRgb arc = image.pixel(50 + 25, 50 + 25);  // 45 degrees, on radius ~35
    EXPECT_NEAR(qRed(arc), 191, 3);
    EXPECT_NEAR(qBlue(arc), 64, 3);
    // The track shows where the arc is absent.
    const QRgb track = image.pixel(50, 14);
    EXPECT_EQ(QColor(track), QColor(Qt::darkGray));
}

// The arc and its glow as they were drawn before the glow was kept: the stroke blurred anew.
QImage arcBlurredAnew(const ZelCircularProgressViewLayer& layer) {
    const double w = layer.bounds.width();
    QImage stroke(QSize(std::ceil(w * layer.contentsScale),
                        std::ceil(layer.bounds.height() * layer.contentsScale)),
                  QImage::Format_ARGB32_Premultiplied);
    stroke.setDevicePixelRatio(layer.contentsScale);
    stroke.fill(Qt::transparent);
    const auto g = progress_ring::ringGeometry(layer.radius(), layer.trackThickness,
                                               layer.progressThickness);
    const QRectF circle(w / 2 - g.arcRadius, layer.bounds.height() / 2 - g.arcRadius,
                        2 * g.arcRadius, 2 * g.arcRadius);
    QPainterPath arc;
    arc.arcMoveTo(circle, -layer.startAngle);
    arc.arcTo(circle, -layer.startAngle, layer.clockwise() ? -layer.angle : layer.angle);
    {
        QPainter p(&stroke);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::black, g.progressWidth);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawPath(arc);
    }
    QImage out = blur::shadowOf(
        stroke, GlowConstants::glowAmount(layer.angle, layer.glowAmount, layer.glowMode, w),
        Qt::black);
    QPainter p(&out);
    p.drawImage(QPointF(0, 0), stroke);
    return out;
}

// Mean and largest difference of two masks' coverage, in 0...1, over the pixels either covers.
std::pair<double, double> coverageDifference(const QImage& a, const QImage& b) {
    double sum = 0;
    double largest = 0;
    int counted = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const int pa = qAlpha(a.pixel(x, y));
            const int pb = qAlpha(b.pixel(x, y));
            if (pa == 0 && pb == 0) continue;
            const double d = std::abs(pa - pb) / 255.0;
            sum += d;
            largest = std::max(largest, d);
            ++counted;
        }
    }
    return {counted ? sum / counted : 0, largest};
}

// A quiz's countdown redraws its ring on every frame for ten seconds, and the ring's glow grows
// with the angle: the glow is blurred once per ring size and glow step, and every frame after
// takes it from there. What is drawn stays the arc's own glow.
TEST(ProgressRingGlow, IsBlurredOncePerSizeAndGlowStepAndStaysTheArcsGlow) {
    ZelCircularProgressViewLayer layer;  // as the quiz's ring
    layer.bounds = QSizeF(60, 60);
    layer.contentsScale = 3;
    layer.setRadius(24);
    layer.progressThickness = 0.2;
    layer.trackThickness = 0.1;
    layer.glowAmount = 1.0;
    layer.glowMode = Mode::forward;
    const auto drawTurn = [](ZelCircularProgressViewLayer& ring) {
        for (double angle = 0; angle <= 360; angle += 2) {
            ring.angle = angle;
            (void)ring.progressMask();
        }
    };
    drawTurn(layer);
    const int blurred = layer.glowsBlurred();
    // The glow reaches 3.24 points (about ten device pixels) at a full turn.
    EXPECT_GE(blurred, 1);
    EXPECT_LE(blurred, 11);
    drawTurn(layer);
    ZelCircularProgressViewLayer presentation = layer;  // what an animation frame draws
    drawTurn(presentation);
    EXPECT_EQ(layer.glowsBlurred(), blurred);

    for (const double angle : {30.0, 120.0, 250.0, 359.0, 360.0}) {
        layer.angle = angle;
        const auto [mean, largest] = coverageDifference(layer.progressMask(), arcBlurredAnew(layer));
        EXPECT_LT(mean, 0.02) << angle;
        EXPECT_LT(largest, 0.3) << angle;
    }

    layer.bounds = QSizeF(80, 80);
    layer.setRadius(32);
    layer.angle = 200;
    (void)layer.progressMask();
    EXPECT_EQ(layer.glowsBlurred(), blurred + 1);
}

}  // namespace
}  // namespace tarsio
