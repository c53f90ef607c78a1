#include <gtest/gtest.h>

#include <tarsio/platform/scheduler.h>
#include <tarsio/platform/transition.h>
#include <tarsio/platform/view.h>

#include "support/test_support.h"

#include <QImage>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <vector>

using namespace tarsio::platform;

namespace {

// A white 200 x 200 scene with a 100 x 100 card at (50, 50), drawn at a device pixel ratio.
class LayerRendering : public ::testing::Test {
protected:
    void SetUp() override {
        root.setFrame(QRectF(0, 0, 200, 200));
        root.setBackgroundColor(Qt::white);
        card = new View(QRectF(50, 50, 100, 100));
        root.addSubview(card);
    }
    QImage render(double devicePixelRatio = 1) {
        QPixmap pixmap((QSizeF(root.size()) * devicePixelRatio).toSize());
        pixmap.setDevicePixelRatio(devicePixelRatio);
        pixmap.fill(Qt::white);
        root.render(&pixmap);
        return pixmap.toImage();
    }

    ManualClock clock;
    View root;
    View* card = nullptr;
};

TEST_F(LayerRendering, ClippingToRoundedCornersIsAntiAliasedAtEveryScale) {
    card->setCornerRadius(30);
    card->setClipsToBounds(true);
    auto* filler = new View(QRectF(0, 0, 100, 100));
    filler->setBackgroundColor(Qt::green);  // a subview: clipped, not just the card's own fill
    card->addSubview(filler);

    for (const double ratio : {1.0, 3.0}) {
        const QImage image = render(ratio);
        // From the card's corner inwards along the diagonal: white outside the curve, green
        // inside it, and pixels that the curve crosses partly covered, never a hard step.
        int blended = 0;
        int previousRed = 255;
        const int from = static_cast<int>(50 * ratio);
        for (int i = 0; i < static_cast<int>(30 * ratio); ++i) {
            const QColor pixel = image.pixelColor(from + i, from + i);
            EXPECT_LE(pixel.red(), previousRed) << ratio << " at " << i;
            previousRed = pixel.red();
            if (pixel.red() > 10 && pixel.red() < 245) ++blended;
        }
        EXPECT_GE(blended, 1) << ratio;
        EXPECT_EQ(image.pixelColor(from + 1, from + 1), QColor(Qt::white)) << ratio;
        EXPECT_EQ(image.pixelColor(from + static_cast<int>(20 * ratio),
                                   from + static_cast<int>(20 * ratio)),
                  QColor(Qt::green))
            << ratio;
    }
    tarsio::test::saveScreenshot(&root, QStringLiteral("layer_rounded_clip"));

    // A snapshot keeps the cut corners.
    const QImage snapshot = card->snapshot(1).toImage();
    EXPECT_EQ(snapshot.pixelColor(1, 1).alpha(), 0);
    EXPECT_EQ(snapshot.pixelColor(50, 50), QColor(Qt::green));
}

// A push between two states slides snapshots across the card: its corners stay cut throughout.
TEST_F(LayerRendering, ATransitionKeepsTheRoundedCorners) {
    card->setCornerRadius(30);
    card->setClipsToBounds(true);
    auto* filler = new View(QRectF(0, 0, 100, 100));
    filler->setBackgroundColor(Qt::green);
    card->addSubview(filler);
    transition(card, TransitionKind::pushFromRight, 0.4,
               [&] { filler->setBackgroundColor(Qt::blue); });
    clock.advance(0.2);
    ASSERT_TRUE(card->hasContentOverride());
    for (const double ratio : {1.0, 3.0}) {
        const QImage image = render(ratio);
        const auto at = [&](double x, double y) {
            return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
        };
        // Each corner is outside the curve; the middle of the left half still shows the old
        // state and the right half the new one.
        for (const QPointF corner :
             {QPointF(51, 51), QPointF(148, 51), QPointF(51, 148), QPointF(148, 148)}) {
            EXPECT_EQ(at(corner.x(), corner.y()), QColor(Qt::white))
                << ratio << " " << corner.x() << "," << corner.y();
        }
        // The square content's snapshots meet along a straight edge: only the card cuts them.
        EXPECT_EQ(at(70, 100), QColor(Qt::green)) << ratio;
        EXPECT_EQ(at(130, 100), QColor(Qt::blue)) << ratio;
        EXPECT_EQ(at(98, 53), QColor(Qt::green)) << ratio;
        EXPECT_EQ(at(102, 53), QColor(Qt::blue)) << ratio;
    }
    tarsio::test::saveScreenshot(&root, QStringLiteral("layer_rounded_transition"));
    clock.advance(0.2);
    EXPECT_FALSE(card->hasContentOverride());
}

TEST_F(LayerRendering, AViewThatClipsToItsBoundsCastsNoShadow) {
    struct Case {
        const char* name;
        bool clips;
        double radius;
        bool shadowBelow;
    };
    const Case cases[] = {
        {"notClipping", false, 12, true},
        {"clippingRounded", true, 12, false},
        {"clippingSquare", true, 0, false},
    };
    card->setBackgroundColor(Qt::red);
    card->setShadowOpacity(1);
    card->setShadowRadius(2);
    card->setShadowOffset(QPointF(0, 8));
    for (const auto& c : cases) {
        card->setCornerRadius(c.radius);
        card->setClipsToBounds(c.clips);
        const QColor below = render().pixelColor(100, 154);  // 4 points under the bottom edge
        if (c.shadowBelow) {
            EXPECT_LT(below.lightness(), 150) << c.name;
        } else {
            EXPECT_EQ(below, QColor(Qt::white)) << c.name;
        }
    }
}

TEST_F(LayerRendering, AShadowFollowsWhatTheViewDrawsOrItsPath) {
    // A transparent card holding a red dot in its middle.
    auto* dot = new View(QRectF(40, 40, 20, 20));
    dot->setBackgroundColor(Qt::red);
    dot->setCornerRadius(10);
    card->addSubview(dot);
    card->setShadowOpacity(1);
    card->setShadowRadius(1);
    card->setShadowOffset(QPointF(0, 30));

    QImage image = render();
    EXPECT_LT(image.pixelColor(100, 130).lightness(), 100);  // under the dot
    EXPECT_EQ(image.pixelColor(55, 85), QColor(Qt::white));  // the card's empty corner: nothing
    EXPECT_EQ(image.pixelColor(100, 100), QColor(Qt::red));  // the dot above its shadow
    const QColor edge = image.pixelColor(100, 121);          // the shadow's top edge: soft
    EXPECT_GT(edge.lightness(), 20);
    EXPECT_LT(edge.lightness(), 235);

    // A path replaces the drawn shape: a strip down the card's left side.
    QPainterPath strip;
    strip.addRect(QRectF(0, 0, 20, 100));
    card->setShadowPath(strip);
    image = render();
    EXPECT_LT(image.pixelColor(60, 140).lightness(), 100);
    EXPECT_EQ(image.pixelColor(100, 130), QColor(Qt::white));
    tarsio::test::saveScreenshot(&root, QStringLiteral("layer_shadow_path"));
}

// The shadow of a path is blurred once and kept between repaints: after each change the scene is
// drawn exactly as one whose card was given the new path, blur, colour or pixel ratio at once.
TEST_F(LayerRendering, AKeptPathShadowIsMadeAgainWhenWhatItDependsOnChanges) {
    const auto strip = [](double width) {
        QPainterPath path;
        path.addRect(QRectF(0, 0, width, 100));
        return path;
    };
    const auto shade = [&](View& view) {
        view.setShadowOpacity(1);
        view.setShadowRadius(2);
        view.setShadowOffset(QPointF(0, 30));
        view.setShadowPath(strip(20));
    };
    const auto scene = [](View& root) {
        root.setFrame(QRectF(0, 0, 200, 200));
        root.setBackgroundColor(Qt::white);
        auto* card = new View(QRectF(50, 50, 100, 100));
        root.addSubview(card);
        return card;
    };
    const auto draw = [](View& root, double ratio) {
        QPixmap pixmap((QSizeF(root.size()) * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::white);
        root.render(&pixmap);
        return pixmap.toImage();
    };
    struct Change {
        const char* name;
        std::function<void(View&)> apply;
        double ratio;
    };
    const std::vector<Change> changes = {
        {"path", [&](View& v) { v.setShadowPath(strip(60)); }, 1},
        {"radius", [](View& v) { v.setShadowRadius(8); }, 1},
        {"colour", [](View& v) { v.setShadowColor(Qt::blue); }, 1},
        {"pixel ratio", [](View&) {}, 3},
    };
    for (const Change& change : changes) {
        View kept;
        View* card = scene(kept);
        shade(*card);
        const QImage before = draw(kept, 1);  // blurs the first shadow
        change.apply(*card);
        const QImage after = draw(kept, change.ratio);

        View made;
        View* fresh = scene(made);
        shade(*fresh);
        change.apply(*fresh);
        EXPECT_NE(after, before.scaled(after.size())) << change.name;
        EXPECT_EQ(after, draw(made, change.ratio)) << change.name;
    }
}

}  // namespace
