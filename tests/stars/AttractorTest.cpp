// A star's pull, its first catch in a spell, its death and its silent removal.
#include <gtest/gtest.h>

#include "game/flow/Parameters.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "stars/StarsWorld.h"

namespace {

// One physics step of a pull from rest: the velocity the ball picks up is force / mass × 0.02.
TEST(Attractor, PullRules) {
    // The ball's place, the star's settings and the two masses go in; velocity is the expected
    // result after one step, and zero there also means no touch is expected.
    struct Case {
        const char* name;
        Vector3 ball; // relative to the star's base
        float radius;
        float clampForce;
        bool falling;
        float starMass;
        float ballMass;
        Vector3 velocity;
    };
    // About 0.1335. The ball at (3, 4, 0) is 5 away, so the direction to the star is (-0.6, -0.8,
    // 0) and the expected velocity about (-0.080, -0.107, 0). At (1.8, 2.4, 0) the distance is 3
    // and the result is the same, as the pull does not grow closer in.
    const float g = 6.674f * 0.02f; // a unit-mass star's pull over one step
    // With a clamp of 2 and the ball at (0, 4, 3), the z force of about 4.0 is cut to 2 and gives
    // 0.04, while the y force of about 5.3 passes whole. With star mass 2 and ball mass 3 the
    // force is six times as large, and dividing by the ball's mass leaves twice the unit pull.
    const Case cases[] = {
        {"inside", {3, 4, 0}, 8, 100, false, 1, 1, Vector3(-0.6f, -0.8f, 0) * g},
        {"exactly at the radius", {3, 4, 0}, 5, 100, false, 1, 1, Vector3(-0.6f, -0.8f, 0) * g},
        {"just beyond the radius", {3, 4.01f, 0}, 5, 100, false, 1, 1, Vector3::Zero()},
        {"falling", {3, 4, 0}, 8, 100, true, 1, 1, Vector3::Zero()},
        {"same size close in", {1.8f, 2.4f, 0}, 8, 100, false, 1, 1, Vector3(-0.6f, -0.8f, 0) * g},
        {"clamped to nothing: only the vertical part",
         {3, 4, 0},
         8,
         0,
         false,
         1,
         1,
         Vector3(0, -0.8f, 0) * g},
        {"clamped on x and z, never on y", {0, 4, 3}, 8, 2, false, 1, 1, Vector3(0, -0.8f * g, -2 * 0.02f)},
        {"acceleration follows the star's mass only",
         {3, 4, 0},
         8,
         100,
         false,
         2,
         3,
         Vector3(-0.6f, -0.8f, 0) * (2 * g)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case leaves no star or velocity from the one before.
        StarsWorld world;
        Attractor& star = world.Place({0, 0, 0});
        star.radius = c.radius;
        star.clampForce = c.clampForce;
        star.GetComponent<Rigidbody>()->mass = c.starMass;
        world.BallBody().mass = c.ballMass;
        world.FreeBall();
        world.PutBall(c.ball);
        world.Ball().isFalling = c.falling;
        // Exactly one step: a second would add its own pull and no longer match the expected
        // values.
        world.PhysicsStep();
        const Vector3 v = world.BallBody().Velocity();
        EXPECT_NEAR(v.x, c.velocity.x, 1e-4f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-4f);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-4f);
        // A touch is expected wherever some pull is. With a clamp of zero the vertical part
        // remains, so that case still counts as touched.
        EXPECT_EQ(star.playerTouch, c.velocity != Vector3::Zero());
    }
}

TEST(Attractor, DefaultPullOfUnitMassesIsGravConstant) {
    StarsWorld world;
    Attractor& star = world.Place({0, 0, 0});
    // High enough that no axis of a 6.674 pull is cut. The radius and both masses keep their
    // defaults, which is what this case checks.
    star.clampForce = 100;
    world.FreeBall();
    world.PutBall({0, 1, 3});
    world.PhysicsStep();
    EXPECT_NEAR(world.BallBody().Velocity().Magnitude() / 0.02f, 6.674f, 1e-3f);
}

TEST(Attractor, CatchLightsTheStarAndRaisesTheMultiplierOncePerSpell) {
    StarsWorld world;
    world.StartPlaying();
    Attractor& star = world.Place({0, 0, -18});
    ParticleSystem& effect = *star.GetComponent<ParticleSystem>();
    // 22 units short of the star along z, so the first frame records a ball outside the pull. The
    // move to -20 below then counts as entering.
    world.PutBall({0, 1, -40});
    world.Frame();
    EXPECT_FALSE(star.playerTouch);
    EXPECT_FALSE(effect.IsPlaying());

    world.PutBall({0, 1, -20});
    world.Frame();
    EXPECT_TRUE(star.playerTouch);
    EXPECT_TRUE(effect.IsPlaying());
    EXPECT_EQ(world.Score().CurrentMultiplier(), 2);
    world.Frames(3);
    EXPECT_EQ(world.Score().CurrentMultiplier(), 2) << "staying inside counts once";

    // The ball stays where it is, so only the falling flag can end the spell and bring the
    // multiplier back to 1.
    world.Ball().isFalling = true;
    world.Frame();
    EXPECT_FALSE(star.playerTouch) << "a falling ball has left the pull";
    EXPECT_FALSE(effect.IsPlaying());
    EXPECT_TRUE(effect.Particles().empty()) << "the light goes out at once";
    EXPECT_EQ(world.Score().CurrentMultiplier(), 1);
}

TEST(Attractor, DeathSequence) {
    StarsWorld world;
    world.StartPlaying();
    Attractor& star = world.Place({20, 0, 20});
    // These handles turn false once their objects are destroyed, so they can still be asked at the
    // end. The plain star reference must not be used after the object is gone.
    const Ref<Object> object(star.GetObject());
    const Ref<Object> remains(star.deadStar);
    world.Frame();
    world.Score().SetCurrentMultiplier(3);
    ASSERT_TRUE(remains);
    EXPECT_FALSE(remains->ActiveSelf()) << "hidden while the star lives";
    // The remains hang under another object, not under the star, so destroying the star does not
    // take them with it.
    EXPECT_EQ(remains->Parent(), &world.Get("BodyManager"));

    star.DestroySelf();
    EXPECT_FALSE(star.alive);
    EXPECT_EQ(world.Score().CurrentMultiplier(), 1) << "a death resets the multiplier";
    EXPECT_FALSE(star.GetComponent<Collider>()->IsEnabled());
    EXPECT_FALSE(star.GetComponent<MeshRenderer>()->IsEnabled());
    // Counting the circles keeps the check inside the loop from passing merely because no child
    // had that name.
    int circles = 0;
    for (const auto& child : object->Children()) {
        if (child->name == "PulsingCircle") {
            ++circles;
            EXPECT_FALSE(child->ActiveSelf());
        }
    }
    EXPECT_EQ(circles, 2);
    EXPECT_TRUE(object->FindChild("Core")->ActiveSelf()) << "only the circles go dark";
    EXPECT_FALSE(object->FindChild("StarClick")->ActiveSelf()) << "a dying star cannot be tapped";
    EXPECT_TRUE(star.GetComponent<ParticleSystem>()->IsPlaying());
    EXPECT_EQ(world.Pitches("starDeath").size(), 1u);
    EXPECT_TRUE(remains->ActiveSelf());
    EXPECT_EQ(remains->tag, "DeadStar");

    int redDebris = 0;
    world.GetScene().ForEachObject([&](Object& o) {
        const auto* renderer = o.GetComponent<MeshRenderer>();
        // Keeps to active red pieces directly under DebrisBits and leaves out the dead star. The
        // parent and the renderer are tested before use, since an object may have neither.
        if (o.tag != "DeadStar" && o.ActiveInHierarchy() && o.Parent() && o.Parent()->name == "DebrisBits" &&
            renderer && renderer->material.GetColor() == Parameters::red.ToColor()) {
            ++redDebris;
        }
    });
    EXPECT_EQ(redDebris, 8) << "a cube of 2 × 2 × 2 pieces in red";

    // The two waits bracket the removal: the object still exists at 0.9 seconds and is gone at
    // 1.0.
    world.Seconds(0.9);
    EXPECT_TRUE(object);
    world.Seconds(0.1);
    EXPECT_FALSE(object) << "gone one second after its death";
    EXPECT_TRUE(remains) << "the remains stay";
    EXPECT_TRUE(remains->ActiveInHierarchy());
}

TEST(Attractor, BallCrashingIntoAStarKillsItOnceAndCostsALife) {
    StarsWorld world;
    world.StartPlaying();
    Attractor& star = world.Place({0, 0, 0});
    world.FreeBall();
    world.PutBall({0, 1, -3});
    world.BallBody().SetVelocity({0, 0, 12});
    // The limit makes a ball that misses the star fail the case instead of running on without end.
    ASSERT_TRUE(world.RunUntil([&] { return !star.alive; }, 30));
    EXPECT_EQ(world.Ball().lives, Parameters::PlayerLives - 1);
    world.BallBody().SetVelocity({0, 0, -12}); // back through where the star stood
    world.Frames(10);
    EXPECT_EQ(world.Pitches("starDeath").size(), 1u);
    EXPECT_EQ(world.Ball().lives, Parameters::PlayerLives - 1) << "a dead star's body is gone";
}

TEST(Attractor, RemovalTakesTheStarAndItsRemainsSilently) {
    StarsWorld world;
    world.StartPlaying();
    Attractor& star = world.Place({20, 0, 20});
    // Taken before the removal, because both objects are expected to be gone one frame after it,
    // without the one-second delay of a death.
    const Ref<Object> object(star.GetObject());
    const Ref<Object> remains(star.deadStar);
    world.Frame();
    world.Score().SetCurrentMultiplier(3);
    star.RemoveSelf();
    world.Frame();
    EXPECT_FALSE(object);
    EXPECT_FALSE(remains) << "a star tapped away leaves no dead star";
    EXPECT_TRUE(world.Pitches("starDeath").empty());
    EXPECT_EQ(world.CountTagged("DeadStar"), 0);
}

TEST(Attractor, StarSpinsAboutItsOwnUpAxis) {
    StarsWorld world;
    Attractor& star = world.Place({20, 0, 20});
    world.Seconds(0.4);
    const Transform& t = star.GetTransform();
    EXPECT_NEAR(Vector3::Dot(t.Up(), Vector3::Up()), 1.0f, 1e-4f) << "the locks keep it upright";
    // A dot product below 0.7 means the star has turned by more than about 45 degrees from its
    // starting direction.
    EXPECT_LT(Vector3::Dot(t.Forward(), Vector3::Forward()), 0.7f) << "it has turned";
}
} // namespace
