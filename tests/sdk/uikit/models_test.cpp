/*
 * Tests the plain models behind the spinner, the confetti and the blur. The spinner's keyframe
 * table is built from its poses. Confetti cell parameters are scaled by an intensity, and the
 * emitter is stepped with advance() to check births, directions and particle lifetimes. The
 * Gaussian blur and the shadow helper are tested on small images.
 */
#include "tarsio/uikit/blur.h"
#include "tarsio/uikit/confetti_model.h"
#include "tarsio/uikit/loader_keyframes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarsio {
namespace {

TEST(LoaderKeyframes, OneCycleOfNineKeysClosingOnTheFirstPose) {
    const auto frames = loaderKeyframes(loaderPoses());
    EXPECT_DOUBLE_EQ(frames.duration, 2.6);
    // Key times are fractions of 2.6 s: for example 0.6 / 2.6 ≈ 0.230769 and 1.8 / 2.6 ≈ 0.692308,
    // then steps of 0.2 s, with 2.0 / 2.6 ≈ 0.769231.
    const double times[] = {0,        0.230769, 0.461538, 0.692308, 0.769231,
                            0.846154, 0.923077, 1.0,      1.0};
    const double strokeEnds[] = {0.7, 0.5, 0.3, 0.1, 0.1, 0.3, 0.5, 0.7, 0.7};
    // The eighth key closes on a rotation of 6π, three whole turns, so the extra key at time 1.0
    // with rotation 0 looks the same on screen.
    const double turnsOfPi[] = {0, 1, 2, 3, 3.75, 4.5, 5.25, 6, 0};
    ASSERT_EQ(frames.times.size(), 9u);
    ASSERT_EQ(frames.strokeEnds.size(), 9u);
    ASSERT_EQ(frames.rotations.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(frames.times[i], times[i], 5e-7) << i;
        EXPECT_DOUBLE_EQ(frames.strokeEnds[i], strokeEnds[i]) << i;
        EXPECT_NEAR(frames.rotations[i], turnsOfPi[i] * M_PI, 1e-12) << i;
    }
    // Each read is a fresh, equal table.
    auto poses = loaderPoses();
    // Changing the returned copy must not reach the table handed out on the next call.
    poses[0].length = 0;
    EXPECT_EQ(loaderPoses().front().length, 0.7);
}

TEST(ConfettiCells, EveryValueScalesWithTheIntensity) {
    const QImage shape(4, 4, QImage::Format_ARGB32_Premultiplied);
    const ConfettiCell half = confettiCell(Qt::red, 0.5f, shape);
    // At intensity 0.5, the birth rate of 3 is 6 × 0.5 and the velocity of 175 is 350 × 0.5; the
    // 0.3 case below uses the same factors.
    EXPECT_EQ(half.birthRate, 3.0f);
    EXPECT_EQ(half.lifetime, 7.0f);
    EXPECT_EQ(half.lifetimeRange, 0.0f);
    EXPECT_EQ(half.velocity, 175.0);
    EXPECT_EQ(half.velocityRange, 40.0);
    EXPECT_DOUBLE_EQ(half.emissionLongitude, M_PI);
    EXPECT_DOUBLE_EQ(half.emissionRange, M_PI);
    EXPECT_EQ(half.spin, 1.75);
    EXPECT_EQ(half.spinRange, 2.0);
    EXPECT_EQ(half.scale, 1.0);
    EXPECT_EQ(half.scaleRange, 0.5);
    // scaleSpeed is computed in float and then widened, so it is compared with the widened float
    // product.
    EXPECT_DOUBLE_EQ(half.scaleSpeed, static_cast<double>(-0.1f * 0.5f));
    EXPECT_EQ(half.color, QColor(Qt::red));
    EXPECT_EQ(half.contents, shape);

    // Single-precision products, widened.
    const ConfettiCell odd = confettiCell(Qt::blue, 0.3f, shape);
    // 350 × 0.3 in float is not exactly 105, so exact equality shows that the product is taken in
    // single precision.
    EXPECT_EQ(odd.velocity, static_cast<double>(350.0f * 0.3f));
    EXPECT_EQ(odd.birthRate, 6.0f * 0.3f);

    const ConfettiCell none = confettiCell(Qt::blue, 0.0f, shape);
    EXPECT_EQ(none.birthRate, 0.0f);
    EXPECT_EQ(none.lifetime, 0.0f);
}

TEST(ConfettiEmitter, EmitsAtTheCellRatesAlongItsLineAndLetsParticlesLiveOut) {
    ConfettiEmitter emitter;
    emitter.position = QPointF(100, 0);
    emitter.size = QSizeF(200, 1);
    const QImage shape(4, 4, QImage::Format_ARGB32_Premultiplied);
    emitter.cells = {confettiCell(Qt::red, 0.5f, shape), confettiCell(Qt::blue, 0.5f, shape)};
    // Sixty frames of 1/60 s add up to one second, and each frame adds 3 / 60 = 0.05 of a birth
    // per cell; the fractions must add up to whole births.
    for (int frame = 0; frame < 60; ++frame) emitter.advance(1.0 / 60.0);
    // Three a second per cell, with no particle lost to rounding over many frames.
    EXPECT_EQ(emitter.born(), (QList<long long>{3, 3}));
    ASSERT_EQ(emitter.particles().size(), 6);
    for (const ConfettiParticle& p : emitter.particles()) {
        EXPECT_GE(p.position.x(), -175.0);
        const double speed = std::hypot(p.velocity.x(), p.velocity.y());
        // The cell's velocity of 175 with a range of 40 bounds every speed between 135 and 215.
        EXPECT_GE(speed, 135.0 - 1e-9);
        EXPECT_LE(speed, 215.0 + 1e-9);
        EXPECT_EQ(p.lifetime, 7.0);
    }

    emitter.birthRate = 0;  // stopped: no new births, the flight goes on
    // After 4 s in total, every particle is still younger than its 7 s lifetime.
    emitter.advance(3.0);
    EXPECT_EQ(emitter.born(), (QList<long long>{3, 3}));
    EXPECT_EQ(emitter.particles().size(), 6);
    EXPECT_FALSE(emitter.isIdle());
    // At 8.5 s, every particle born in the first second is older than 7 s.
    emitter.advance(4.5);  // every particle is past seven seconds
    EXPECT_TRUE(emitter.particles().isEmpty());
    EXPECT_TRUE(emitter.isIdle());
}

TEST(ConfettiEmitter, ParticlesLeaveWithinTheirConeMeasuredFromStraightUp) {
    struct Case {
        const char* name;
        double longitude;
        double range;  // the whole width of the cone
    };
    const Case cases[] = {
        {"theViewsFanDownwards", M_PI, M_PI},
        {"narrowCone", M_PI, M_PI / 2},
        {"straightDown", M_PI, 0},
        {"straightRight", M_PI / 2, 0},
    };
    for (const auto& c : cases) {
        ConfettiEmitter emitter;
        emitter.size = QSizeF(100, 1);
        ConfettiCell cell = confettiCell(Qt::red, 0.5f, QImage());
        cell.birthRate = 200;
        cell.emissionLongitude = c.longitude;
        cell.emissionRange = c.range;
        emitter.cells = {cell};
        emitter.advance(1.0);
        ASSERT_EQ(emitter.particles().size(), 200) << c.name;
        double least = 10;
        double most = -10;
        for (const ConfettiParticle& p : emitter.particles()) {
            // Clockwise on screen from straight up (y grows downwards).
            const double direction = std::atan2(p.velocity.x(), -p.velocity.y());
            // std::remainder wraps the difference into -π...π, so a direction just across the wrap
            // point is not counted as almost a whole turn away.
            const double off = std::remainder(direction - c.longitude, 2 * M_PI);
            least = std::min(least, off);
            most = std::max(most, off);
        }
        EXPECT_GE(least, -c.range / 2 - 1e-9) << c.name;
        EXPECT_LE(most, c.range / 2 + 1e-9) << c.name;
        // With 200 particles, each side of the cone should reach past a quarter of its width.
        if (c.range > 0) {  // spread over the cone, not bunched up on one side
            EXPECT_LT(least, -c.range / 4) << c.name;
            EXPECT_GT(most, c.range / 4) << c.name;
        }
    }
}

TEST(ConfettiEmitter, ZeroIntensityEmitsNothing) {
    ConfettiEmitter emitter;
    emitter.size = QSizeF(100, 1);
    // Intensity 0 makes the birth rate 0, so even 5 s of advancing creates no particle.
    emitter.cells = {confettiCell(Qt::red, 0.0f, QImage())};
    emitter.advance(5.0);
    EXPECT_TRUE(emitter.particles().isEmpty());
}

TEST(Blur, SpreadsCoverageKeepingItsTotalAndFadesAtTheEdges) {
    QImage dot(41, 41, QImage::Format_Alpha8);
    dot.fill(0);
    dot.setPixel(20, 20, 0);
    // The single 255 pixel at the centre is written through the scan line of the 8-bit alpha
    // image.
    dot.scanLine(20)[20] = 255;
    const QImage blurred = blur::gaussianBlur(dot, 3.0);
    ASSERT_EQ(blurred.size(), dot.size());
    long total = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x) total += blurred.constScanLine(y)[x];
    // Rounding of each spread pixel may lose or gain some coverage, hence the tolerance of 40
    // around 255.
    EXPECT_NEAR(total, 255, 40);
    EXPECT_LT(blurred.constScanLine(20)[20], 255);
    EXPECT_GT(blurred.constScanLine(20)[23], 0);
    // Symmetric about the centre.
    EXPECT_EQ(blurred.constScanLine(20)[17], blurred.constScanLine(20)[23]);
    EXPECT_EQ(blurred.constScanLine(17)[20], blurred.constScanLine(23)[20]);
    // The corner is about 28 pixels from the dot, far beyond a blur of radius 3.
    EXPECT_EQ(blurred.constScanLine(0)[0], 0);

    // A shadow is the blurred coverage in the shadow's colour.
    QImage square(20, 20, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    for (int y = 8; y < 12; ++y)
        for (int x = 8; x < 12; ++x) square.setPixel(x, y, qRgba(255, 255, 255, 255));
    const QImage shadow = blur::shadowOf(square, 4.0, Qt::black);
    // Pixel (6, 10) lies two pixels left of the square, which covers 8...11, inside the shadow's
    // blur of 4.
    EXPECT_GT(qAlpha(shadow.pixel(6, 10)), 0);
    // Red is 0 even under the white square, so the result holds only the black shadow, not the
    // square drawn over it.
    EXPECT_EQ(qRed(shadow.pixel(10, 10)), 0);
    // A radius of 0 returns the image unchanged.
    EXPECT_EQ(blur::gaussianBlur(square, 0), square);
}

}  // namespace
}  // namespace tarsio
