#include <tarsio/platform/lifetime.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarsio::platform {
namespace {

TEST(Lifetime, AWatchEndsWithItsLifeWhetherDestroyedOrEndedEarly) {
    Lifetime::Watch kept;
    std::weak_ptr<const void> token;
    {
        Lifetime life;
        kept = life.watch();
        token = life.token();
        EXPECT_FALSE(kept.ended());
        EXPECT_FALSE(token.expired());
    }
    EXPECT_TRUE(kept.ended());
    EXPECT_TRUE(token.expired());

    Lifetime life;
    const Lifetime::Watch before = life.watch();
    life.end();
    EXPECT_TRUE(life.ended());
    EXPECT_TRUE(before.ended());
    EXPECT_TRUE(life.watch().ended());  // a watch taken after the end never was alive
    EXPECT_TRUE(life.token().expired());
    EXPECT_TRUE(Lifetime::Watch().ended());
}

// A copy of an object is another object: the closures of the original must not run for it, nor
// stop when it goes.
TEST(Lifetime, ACopiedOrAssignedHolderHasALifeOfItsOwn) {
    std::optional<Lifetime> original(std::in_place);
    const Lifetime::Watch ofOriginal = original->watch();
    Lifetime copy(*original);
    Lifetime assigned;
    const Lifetime::Watch ofAssigned = assigned.watch();
    assigned = *original;
    EXPECT_FALSE(ofAssigned.ended());  // assignment keeps the holder's own life

    original.reset();
    EXPECT_TRUE(ofOriginal.ended());
    EXPECT_FALSE(copy.watch().ended());
    EXPECT_FALSE(ofAssigned.ended());

    const Lifetime::Watch ofCopy = copy.watch();
    Lifetime moved(std::move(copy));
    copy.end();
    EXPECT_TRUE(ofCopy.ended());
    EXPECT_FALSE(moved.watch().ended());
}

}  // namespace
}  // namespace tarsio::platform
