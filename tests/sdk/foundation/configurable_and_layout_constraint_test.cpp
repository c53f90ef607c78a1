/*
 * Checks two pieces of view plumbing. Configurable keeps a class-wide default look that each new
 * view copies when it is constructed. It calls configure() with the whole look after each
 * updateConfig or setConfig, and not at construction. LayoutConstraint stores a constant and marks
 * its view as needing layout only when the value changes, and it still accepts new values once the
 * view is gone.
 */
#include <tarsio/foundation/configurable.h>
#include <tarsio/foundation/layout_constraint.h>
#include <tarsio/platform/view.h>

#include <gtest/gtest.h>

#include <QColor>

#include <memory>

namespace tarsio {
namespace {

// A plain look type with defaulted equality, so whole configurations can be compared in
// expectations.
struct BadgeConfiguration {
    QColor tintColor = Qt::white;
    int size = 14;
    bool operator==(const BadgeConfiguration&) const = default;
};

// A view with a configurable look that records each application of it.
class Badge : public Configurable<BadgeConfiguration> {
public:
    // Each configuration passed to configure(), in order, so the tests can count applications.
    std::vector<BadgeConfiguration> applied;

protected:
    // Records the current look instead of drawing, so one entry stands for one application.
    void configure() override { applied.push_back(config()); }
};

class ConfigurableTest : public ::testing::Test {
protected:
    // The default is shared by every Badge, so it is reset after each test to keep a changed
    // default from leaking into the next.
    void TearDown() override { Badge::resetDefaultConfig(); }
};

TEST_F(ConfigurableTest, AViewStartsFromTheClassDefaultAsItStoodWhenTheViewWasMade) {
    // before is built before the default changes and after is built afterwards, showing that the
    // default is copied at construction and not read later.
    Badge before;
    Badge::setDefaultConfig({Qt::red, 20});
    Badge after;
    EXPECT_EQ(before.config(), BadgeConfiguration());
    EXPECT_EQ(after.config(), (BadgeConfiguration{Qt::red, 20}));
    EXPECT_TRUE(before.applied.empty());  // nothing is applied before the view asks

    // Resetting the class default affects only views made after it; after keeps the look it
    // copied.
    Badge::resetDefaultConfig();
    EXPECT_EQ(Badge().config(), BadgeConfiguration());
    EXPECT_EQ(after.config(), (BadgeConfiguration{Qt::red, 20}));
}

TEST_F(ConfigurableTest, EveryChangeAppliesTheWholeLookOnceAndLeavesTheDefaultAlone) {
    Badge badge;
    // One update with two field changes must produce a single application holding both.
    badge.updateConfig([](BadgeConfiguration& c) {
        c.tintColor = Qt::blue;
        c.size = 30;
    });
    ASSERT_EQ(badge.applied.size(), 1u);
    EXPECT_EQ(badge.applied.back(), (BadgeConfiguration{Qt::blue, 30}));

    badge.setConfig({Qt::green, 10});
    ASSERT_EQ(badge.applied.size(), 2u);
    EXPECT_EQ(badge.applied.back(), (BadgeConfiguration{Qt::green, 10}));
    // Setting a view's look never writes back into the class default.
    EXPECT_EQ(Badge::defaultConfig(), BadgeConfiguration());
}

TEST(LayoutConstraint, ANewConstantAsksItsViewForALayoutWhileTheViewLives) {
    auto view = std::make_unique<platform::View>();
    // Clears any pending layout first, so the later needsLayout checks see only what setConstant
    // asked for.
    view->layoutIfNeeded();
    LayoutConstraint constraint(view.get(), 4);
    constraint.setConstant(4);
    EXPECT_FALSE(view->needsLayout());  // the same value asks nothing
    constraint.setConstant(8);
    EXPECT_EQ(constraint.constant(), 8);
    EXPECT_TRUE(view->needsLayout());

    // Destroys the view while the constraint still refers to it; the next setConstant must just
    // store the value.
    view.reset();
    constraint.setConstant(12);  // no view to ask any more
    EXPECT_EQ(constraint.constant(), 12);
}

}  // namespace
}  // namespace tarsio
