// The timed bomb: its fuse, its blast radius measured by collider overlap, defusing by the ball,
// and the visual part hidden when it goes off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hazards/StarDeathExplosion.h"
#include "game/stars/Attractor.h"
#include "hazards/HazardScene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"

namespace hazards {
namespace {

// Arms a bomb, places stars around it at chosen distances and runs game time up to and past the
// fuse. The outcome is read from three places: whether each star is alive, whether the bomb is
// alive, and whether shouldBoom is still set, which tells an exploded bomb from a defused one.
// Times are counted from the bomb's start step, so it must be armed before a due time is worked
// out.
const Vector3 kBombAt{0.0f, 1.0f, 0.0f};
const float kFrame = 1.0f / 30.0f;

class Bomb : public HazardWorld {
protected:
    // Places the bomb and runs its start frame; the fuse is due 8 s after `armedAt`.
    void Arm() { armedAt = PlaceAndStart("Bomb", kBombAt, bomb); }
    // Usable while the bomb's object exists, including the 1.5 s it lingers after death, but not
    // once it has been removed.
    StarDeathExplosion& Fuse() { return *bomb->GetComponent<StarDeathExplosion>(); }
    // A star whose centre lies `distance` from the bomb, along the direction at `angle` degrees.
    Ref<Attractor> StarAt(float distance, float angleDegrees = 0.0f, float colliderRadius = 0.5f) {
        // The maths functions take radians. The offset has no y part, so the star's centre lies
        // exactly the given distance away at the bomb's own height.
        const float a = angleDegrees * 3.14159265f / 180.0f;
        Object& star = Place("Star", kBombAt + Vector3(std::cos(a), 0.0f, std::sin(a)) * distance);
        star.GetComponent<SphereCollider>()->radius = colliderRadius;
        return star.GetComponent<Attractor>();
    }
    // The child object that shows the bomb as live; it is switched off both by the explosion and
    // by defusing.
    Object& Armed() { return *bomb->FindChild("Armed"); }

    Ref<Object> bomb;
    float armedAt = 0.0f;
};

struct ReachCase {
    // Measured to the star's centre. With a radius of 0.5 the nearest point is 0.5 closer: 16.3
    // gives 15.8, inside the blast of 16, while 16.6 gives 16.1, outside.
    float centreDistance;
    bool destroyed;
    const char* why;
};

TEST_F(Bomb, TheFuseDestroysEveryStarWhoseColliderReachesIntoTheBlast) {
    // star colliders have radius 0.5, so a centre up to 16.5 away still reaches into the sphere
    const std::vector<ReachCase> cases{
        {3.0f, true, "well inside"},
        {15.9f, true, "centre just inside 16"},
        {16.3f, true, "centre beyond 16, collider reaching in"},
        {16.6f, false, "collider wholly beyond 16"},
        {20.0f, false, "far outside"},
    };
    Arm();
    std::vector<Ref<Attractor>> stars;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Spreads the five stars 72 degrees apart. The float factor comes first, so the division
        // is not done in integers.
        stars.push_back(StarAt(cases[i].centreDistance, 360.0f * i / cases.size()));
    }
    RunTo(armedAt + 8.0f - kFrame);
    for (const Ref<Attractor>& star : stars) {
        EXPECT_TRUE(star->alive) << "nothing happens before the fuse runs out";
    }
    RunTo(armedAt + 8.0f);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A star that was hit still exists here, because its own death takes a second; its alive
        // flag is what changes in the frame of the blast.
        ASSERT_TRUE(stars[i]);
        EXPECT_EQ(!stars[i]->alive, cases[i].destroyed) << cases[i].why;
    }
    EXPECT_FALSE(Fuse().alive) << "the bomb dies with its blast";
    EXPECT_FALSE(Armed().ActiveSelf());
}

TEST_F(Bomb, OneStarInReachAndOneOutsideLeaveExactlyOneStar) {
    Arm();
    const Ref<Attractor> near = StarAt(15.9f, 0.0f);
    const Ref<Attractor> far = StarAt(20.0f, 180.0f);
    RunTo(armedAt + 8.0f);
    EXPECT_EQ(int(near->alive) + int(far->alive), 1);
    EXPECT_TRUE(far->alive);
    // Waits out the star's death, after which its object is gone and the count by tag drops to the
    // one outside.
    world.Seconds(1.0);
    EXPECT_EQ(CountTagged("Body"), 1) << "the destroyed star went through its own one-second death";
    EXPECT_FALSE(near);
}

TEST_F(Bomb, TheBallDefusesItAtTheLastMomentAndNoStarIsHarmed) {
    Arm();
    const Ref<Attractor> star = StarAt(5.0f);
    // Three frames before the fuse is due, so the ball's touch is handled while the bomb is still
    // live.
    RunTo(armedAt + 7.9f);
    MoveBallTo(kBombAt);
    world.Frame();
    EXPECT_FALSE(Fuse().shouldBoom);
    EXPECT_FALSE(Fuse().alive);
    EXPECT_FALSE(Armed().ActiveSelf()) << "the armed look goes at once";
    MoveBallTo(kBallParked);
    // Past the fuse at 8 s but before the dead bomb's removal at about 9.4 s, so the fuse does run
    // out on an existing object and has to be stopped by shouldBoom.
    RunTo(armedAt + 8.5f);
    EXPECT_TRUE(star->alive) << "the fuse expired within the 1.5 s the dead bomb lingers, harmlessly";
}

TEST_F(Bomb, AnExplodedBombCannotBeDefusedAndLaterStarsAreSafe) {
    Arm();
    RunTo(armedAt + 8.0f);
    ASSERT_FALSE(Fuse().alive);
    ASSERT_TRUE(Fuse().shouldBoom);
    EXPECT_FALSE(bomb->GetComponent<Collider>()->IsEnabled());
    const Ref<Attractor> later = StarAt(2.0f);
    MoveBallTo(kBombAt);
    // Ten frames are a third of a second, so the dead bomb still exists and its flags can be read.
    world.Frames(10);
    EXPECT_TRUE(Fuse().shouldBoom) << "its collider is off: the ball cannot reach it";
    EXPECT_TRUE(later->alive);
}

TEST_F(Bomb, TheFuseStandsStillWhileTheGameIsPaused) {
    Arm();
    const Ref<Attractor> star = StarAt(5.0f);
    RunTo(armedAt + 4.0f);
    world.engine.GetTime().SetTimeScale(0.0f);
    // Longer than the 4 s left on the fuse, so a fuse running on unscaled time would go off here.
    world.Seconds(10.0);
    EXPECT_TRUE(star->alive);
    world.engine.GetTime().SetTimeScale(1.0f);
    RunTo(armedAt + 8.0f);
    EXPECT_FALSE(star->alive);
}

TEST_F(Bomb, ABombDestroyedBeforeItsFuseNeverExplodes) {
    Arm();
    const Ref<Attractor> star = StarAt(5.0f);
    world.GetScene().Destroy(*bomb);
    world.Frame();
    // One second past the time the fuse was due. Only the star is checked, since the bomb's
    // component no longer exists.
    RunTo(armedAt + 9.0f);
    EXPECT_TRUE(star->alive);
}

TEST_F(Bomb, ItSpinsAboutItsOwnUpAxisAtHalfATurnPerSecond) {
    Arm();
    const Vector3 facing = bomb->GetTransform().Forward();
    world.Seconds(1.0);
    // After one second the bomb has turned 180 degrees, so its old and new facing are opposite and
    // their dot product is -1.
    EXPECT_NEAR(Vector3::Dot(bomb->GetTransform().Forward(), facing), -1.0f, 1e-3f);
    EXPECT_NEAR(bomb->GetTransform().Up().y, 1.0f, 1e-4f);
}

} // namespace
} // namespace hazards
