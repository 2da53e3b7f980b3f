// The multiplier as stars catch and release the ball: +1 for each distinct star in one spell
// under gravity, back to 1 when the ball flies free or a star dies, −1 for a star tapped away.
#include <gtest/gtest.h>

#include "stars/StarsWorld.h"

namespace {

class MultiplierThroughStars : public ::testing::Test {
protected:
    void SetUp() override {
        world.StartPlaying();
        a = &world.Place({-2.5f, 0, 0});
        b = &world.Place({2.5f, 0, 0});
    }
    // Where the ball is within reach of a only, of b only, of both or of none.
    static constexpr Vector3 kNearA{-6, 1, 0};
    static constexpr Vector3 kNearB{6, 1, 0};
    static constexpr Vector3 kNearBoth{0, 1, 0};
    static constexpr Vector3 kFree{0, 1, 30};

    void BallAt(const Vector3& at) {
        world.PutBall(at);
        world.Frame();
    }

    StarsWorld world;
    Attractor* a = nullptr;
    Attractor* b = nullptr;
};

TEST_F(MultiplierThroughStars, EachDistinctStarOfASpellCountsOnce) {
    BallAt(kNearA);
    EXPECT_EQ(world.MultiplierLabel(), "x2");
    BallAt(kNearBoth);
    EXPECT_EQ(world.MultiplierLabel(), "x3");
    BallAt(kNearB);
    BallAt(kNearBoth);
    EXPECT_EQ(world.Score().CurrentMultiplier(), 3) << "a star that lets go and catches again adds nothing";
    EXPECT_TRUE(world.Manager().affectingPlayer);
}

TEST_F(MultiplierThroughStars, FreeFlightResetsAndStarsCountAgainAfterwards) {
    BallAt(kNearBoth);
    ASSERT_EQ(world.Score().CurrentMultiplier(), 3);
    BallAt(kFree);
    EXPECT_EQ(world.MultiplierLabel(), "x1");
    BallAt(kNearA);
    EXPECT_EQ(world.MultiplierLabel(), "x2");
}

TEST_F(MultiplierThroughStars, AnyStarDeathResets) {
    world.Place({30, 0, 30}); // a star far from the ball
    BallAt(kNearBoth);
    ASSERT_EQ(world.Score().CurrentMultiplier(), 3);
    world.Manager().Stars().back()->GetComponent<Attractor>()->DestroySelf();
    EXPECT_EQ(world.MultiplierLabel(), "x1");
    world.Frame();
    EXPECT_EQ(world.Score().CurrentMultiplier(), 1) << "stars already holding the ball do not count again";
}

TEST_F(MultiplierThroughStars, TapRemovalLowersByOneButNotBelowOne) {
    BallAt(kNearBoth);
    ASSERT_EQ(world.Score().CurrentMultiplier(), 3);
    world.Score().RemoveStar(a->GetObject());
    a->RemoveSelf();
    EXPECT_EQ(world.MultiplierLabel(), "x2");
    BallAt(kNearB);
    EXPECT_EQ(world.Score().CurrentMultiplier(), 2) << "b still holds the ball";
    BallAt(kFree);
    world.Score().RemoveStar(b->GetObject());
    EXPECT_EQ(world.Score().CurrentMultiplier(), 1);
}
} // namespace
