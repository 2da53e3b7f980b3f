// The projectile launcher and its projectiles: aiming, the rhythm of the pairs, the pairs' launch,
// one impact per projectile, the knock-back that outlasts it, and lifetimes.
#include <gtest/gtest.h>

#include <vector>

#include "game/hazards/Projectile.h"
#include "game/hazards/ProjectileHazzard.h"
#include "game/player/PlayerScript.h"
#include "hazards/HazardScene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace hazards {
namespace {

// Follows a launcher from its start through aiming, firing and death, and then single projectiles
// from launch to removal. The launcher tests measure times from the moment its start step ran and
// count shots by their tag. Most projectile tests leave the launcher out and give a copy of the
// shot template its velocity directly, so that a wall or the ball is met at a known moment.
// Objects that may vanish during a test are held in a Ref, which tests false once its object is
// destroyed.
const Vector3 kLauncherAt{0.0f, 1.0f, 0.0f};
// One frame of game time. Running to a due time minus this stops at the last frame before the
// event, so the paired checks pin it to a single frame.
const float kFrame = 1.0f / 30.0f;
// far enough that no projectile reaches the ball within the tests' windows (20 units per second)
const Vector3 kBallFar{0.0f, 1.0f, 120.0f};

class Launcher : public HazardWorld {
protected:
    // The ball is moved first so that the launcher already finds it in place at its start. With
    // the default position a shot needs 120 / 20 = 6 s to arrive, so the first pair, fired at 3 s,
    // would not reach the ball before 9 s.
    void Start(const Vector3& ballAt = kBallFar) {
        MoveBallTo(ballAt);
        startedAt = PlaceAndStart("Launcher", kLauncherAt, launcher);
    }
    // Valid while the launcher exists; once it has been destroyed there is nothing left to
    // dereference.
    ProjectileHazzard& Kind() { return *launcher->GetComponent<ProjectileHazzard>(); }
    // Searches the scene afresh on each call and returns plain pointers, so wrap one in a Ref
    // before running frames past its possible removal.
    std::vector<Object*> Shots() { return world.GetScene().FindObjectsWithTag("Projectile"); }

    Ref<Object> launcher;
    float startedAt = 0.0f;
};

TEST_F(Launcher, TakesTheBallAndTheLaunchForceAtStart) {
    Start();
    EXPECT_EQ(Kind().player.Get(), &world.Get("Ball"));
    // Despite its name this is a force: over one 0.02 s physics step it gives a body of mass 1 a
    // speed of 20.
    EXPECT_FLOAT_EQ(Kind().projectileSpeed, 1000.0f);
}

TEST_F(Launcher, ItsBarrelFollowsTheBall) {
    Start({12.0f, 1.0f, 5.0f});
    const Vector3 towardsBall = (Vector3(12, 1, 5) - kLauncherAt).Normalized();
    // Both vectors have length 1, so their dot product is 1 just when they point the same way; the
    // tolerance allows less than one degree.
    EXPECT_NEAR(Vector3::Dot(launcher->GetTransform().Right(), towardsBall), 1.0f, 1e-4f)
        << "the model's own x axis points at the ball";
    MoveBallTo({-3.0f, 1.0f, -20.0f});
    world.Frame();
    const Vector3 nowTowards = (Vector3(-3, 1, -20) - kLauncherAt).Normalized();
    EXPECT_NEAR(Vector3::Dot(launcher->GetTransform().Right(), nowTowards), 1.0f, 1e-4f)
        << "re-aimed each frame, not spun further";
}

// At 30 frames a second the first pair is due in frame 90 after the start and the second in frame
// 120; the checks one frame earlier catch a launcher that fires too soon.
TEST_F(Launcher, FiresItsFirstPairThreeSecondsAfterStartThenOneEverySecond) {
    Start();
    RunTo(startedAt + 3.0f - kFrame);
    EXPECT_EQ(Shots().size(), 0u);
    RunTo(startedAt + 3.0f);
    EXPECT_EQ(Shots().size(), 2u);
    RunTo(startedAt + 4.0f - kFrame);
    EXPECT_EQ(Shots().size(), 2u);
    RunTo(startedAt + 4.0f);
    EXPECT_EQ(Shots().size(), 4u);
}

TEST_F(Launcher, BothOfAPairLeaveFromTheLauncherWithTheSameForceTowardsTheBall) {
    const Vector3 ballAt{30.0f, 1.0f, 40.0f};
    Start(ballAt);
    // Fires at once instead of waiting for the 3 s delay. No frame has run yet, so both shots
    // still stand exactly at the launcher.
    Kind().LaunchProjectile();
    const std::vector<Object*> pair = Shots();
    ASSERT_EQ(pair.size(), 2u);
    for (const Object* shot : pair) {
        EXPECT_EQ(shot->GetTransform().Position(), kLauncherAt);
    }
    const Ref<Rigidbody> first(pair[0]->GetComponent<Rigidbody>());
    const Ref<Rigidbody> second(pair[1]->GetComponent<Rigidbody>());
    MoveBallTo({-50.0f, 1.0f, 0.0f}); // aimed at where the ball was, not where it goes
    world.Frame();
    // a force over one 0.02 s step on a body of mass 1: dv = 1000 * 0.02 = 20
    const Vector3 expected = (ballAt - kLauncherAt).Normalized() * 20.0f;
    EXPECT_NEAR(Vector3::Distance(first->Velocity(), expected), 0.0f, 1e-2f);
    EXPECT_NEAR(Vector3::Distance(second->Velocity(), expected), 0.0f, 1e-2f);
    EXPECT_NEAR(Vector3::Distance(first->Position(), second->Position()), 0.0f, 1e-4f)
        << "the two of a pair pass through each other";
}

TEST_F(Launcher, APairIsStillFiredHalfASecondAfterTheBallTouchedIt) {
    Start();
    RunTo(startedAt + 2.5f);
    MoveBallTo(kLauncherAt);
    world.Frame();
    MoveBallTo(kBallFar);
    ASSERT_FALSE(Kind().alive);
    EXPECT_FALSE(launcher->GetComponent<MeshRenderer>()->IsEnabled());
    RunTo(startedAt + 3.0f);
    EXPECT_EQ(Shots().size(), 2u) << "the dead launcher fires on until it is gone";
    // Death near 2.5 s plus the 1.5 s it lingers puts the removal near 4 s, so the launcher is
    // long gone here.
    RunTo(startedAt + 6.0f);
    EXPECT_FALSE(launcher);
    const std::size_t fired = Shots().size();
    world.Seconds(2.0);
    // The counts can be compared because no shot expires in between: a projectile lasts 10 s and
    // the oldest left at 3 s, while this check runs at 8 s.
    EXPECT_EQ(Shots().size(), fired) << "a destroyed launcher fires no more";
}

TEST_F(Launcher, WithoutABallItNeitherTurnsNorFires) {
    // The ball has to be gone before the launcher starts, or the launcher would take hold of it;
    // the frame that follows completes the removal.
    world.GetScene().Destroy(world.Get("Ball"));
    world.Frame();
    launcher = Place("Launcher", kLauncherAt);
    // Long enough to pass the moments at 3 s and 4 s when a launcher with a ball would have fired.
    world.Seconds(5.0);
    EXPECT_TRUE(Shots().empty());
    EXPECT_NEAR(launcher->GetTransform().Right().x, 1.0f, 1e-5f);
}

// ---- projectiles ----------------------------------------------------------------------------------

class Shot : public HazardWorld {
protected:
    // Skips the launcher and its force. The returned reference is good only while the shot exists,
    // so tests that outlast it keep a Ref.
    Object& Fire(const Vector3& from, const Vector3& velocity) {
        Object& shot = world.GetScene().Instantiate(Template("Shot"), from, Quaternion::Identity());
        shot.GetComponent<Rigidbody>()->SetVelocity(velocity);
        return shot;
    }
    Object& Wall(const Vector3& at) {
        Object& wall = world.GetScene().CreateObject("Wall");
        wall.GetTransform().SetPosition(at);
        // Thin along x, the direction the shots fly. At 20 units per second a shot moves 0.4 per
        // physics step, less than the wall's scale of 1, so it does not step over the wall.
        wall.GetTransform().SetLocalScale({1, 4, 4});
        wall.AddComponent<BoxCollider>();
        return wall;
    }
};

TEST_F(Shot, ExplodesOnceOnItsFirstContactAndGoesTwoSecondsLater) {
    Wall({5, 1, 0});
    const Ref<Object> shot(Fire({0, 1, 0}, {20, 0, 0}));
    ASSERT_TRUE(world.RunUntil([&] { return shot->GetComponent<Projectile>()->hasHit; }, 60));
    const float hitAt = Now();
    EXPECT_FALSE(shot->GetComponent<MeshRenderer>()->IsEnabled());
    EXPECT_FALSE(shot->GetComponent<TrailRenderer>()->IsEnabled());
    ASSERT_EQ(CountNamed("Impact"), 1);
    // The burst appears at the point of contact, not at the shot's centre, hence the wide
    // tolerance.
    EXPECT_NEAR(Named("Impact").back()->GetTransform().Position().x, shot->GetTransform().Position().x, 0.6f);

    // sent into the wall again: still solid, but no second burst
    shot->GetTransform().SetPosition({2, 1, 0});
    shot->GetComponent<Rigidbody>()->SetVelocity({20, 0, 0});
    // The wall's centre is 3 units away, 0.15 s at this speed, so the second contact falls well
    // within these 10 frames. It must also not restart the two seconds counted from the first hit.
    world.Frames(10);
    EXPECT_EQ(CountNamed("Impact"), 1);

    RunTo(hitAt + 2.0f - kFrame);
    EXPECT_TRUE(shot);
    RunTo(hitAt + 2.0f);
    EXPECT_FALSE(shot);
}

TEST_F(Shot, AnUnseenSpentProjectileStillKnocksTheBallBack) {
    // a ball with its own reaction to projectiles, at rest and not yet in play
    Object& ball = world.Get("Ball");
    // A kinematic body would ignore both the velocity given below and the knock-back.
    ball.GetComponent<Rigidbody>()->isKinematic = false;
    ball.AddComponent<PlayerScript>();
    MoveBallTo({10, 1, 0});
    Wall({-3, 1, 0});
    const Ref<Object> shot(Fire({0, 1, 0}, {-20, 0, 0}));
    ASSERT_TRUE(world.RunUntil([&] { return shot->GetComponent<Projectile>()->hasHit; }, 60));
    const Ref<Rigidbody> body(shot->GetComponent<Rigidbody>());
    body->SetVelocity({0, 0, 0});
    // Holds the spent shot at its height until the ball arrives. The ball covers about 12 units at
    // 12 per second, roughly 1 s, inside the 2 s before the shot is removed.
    body->useGravity = false;

    ball.GetComponent<Rigidbody>()->SetVelocity({-12, 0, 0}); // the ball runs into it
    ASSERT_TRUE(world.RunUntil([&] { return ball.GetComponent<Rigidbody>()->Velocity().x > 0.0f; }, 60))
        << "knocked away from the contact point";
    EXPECT_EQ(CountNamed("Impact"), 1) << "the spent projectile bursts no second time";
}

TEST_F(Shot, AProjectileThatMeetsNothingGoesAfterTenSeconds) {
    // In its 10 s a shot flies about 200 units, so a ball 500 away is never reached.
    MoveBallTo({0, 1, 500});
    Place("Launcher", {0, 1, 0});
    world.Frame();
    const float startedAt = Now();
    RunTo(startedAt + 3.0f);
    const std::vector<Object*> pair = world.GetScene().FindObjectsWithTag("Projectile");
    ASSERT_EQ(pair.size(), 2u);
    // Later pairs join the scene every second, so this one shot is followed by itself instead of
    // by counting.
    const Ref<Object> first(pair[0]);
    RunTo(startedAt + 13.0f - kFrame);
    EXPECT_TRUE(first);
    RunTo(startedAt + 13.0f);
    EXPECT_FALSE(first);
}

TEST_F(Shot, TheImpactEffectRemovesItself) {
    Wall({3, 1, 0});
    const Ref<Object> shot(Fire({0, 1, 0}, {20, 0, 0}));
    ASSERT_TRUE(world.RunUntil([&] { return CountNamed("Impact") == 1; }, 60));
    world.Seconds(1.0); // the template's lifetime, counted from its start in the next frame
    EXPECT_EQ(CountNamed("Impact"), 1);
    world.Frame();
    EXPECT_EQ(CountNamed("Impact"), 0);
}

} // namespace
} // namespace hazards
