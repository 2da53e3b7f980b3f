// Transforms and the simulation: code's moves (own or an ancestor's, turns, re-parenting, scale)
// reach the bodies before the next step; only simulated bodies are written back; equal runs
// give equal results to the last bit.
#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

#include "PhysicsScene.h"
#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsBackend.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {
using Sync = PhysicsScene;

// The bound is strict, and a distance that is not a number compares false, so a broken pose fails
// the check instead of slipping through.
bool Near(const Vector3& a, const Vector3& b, float tolerance = 1e-4f) {
    return Vector3::Distance(a, b) < tolerance;
}

// The ball hangs 2 units along x from its parent. A quarter turn about y carries that offset from
// (2, 0, 0) to (0, 0, -2) and the ball's forward from z to x. The two overlap queries ask the
// simulation itself: the body must be at the new place and gone from the old one, which the
// transform alone would not prove.
TEST_F(Sync, BodyUnderASpinningParentTurnsWithIt) {
    Object& spawn = Make("Spawn", {0, 1, 0});
    Object& ball = Make("Ball", {2, 1, 0}, &spawn);
    AddSphere(ball);
    AddBody(ball);
    Step();
    spawn.GetTransform().Rotate({0, 90, 0});
    Step();
    EXPECT_TRUE(Near(ball.GetTransform().Position(), {0, 1, -2})) << "the step did not pull it back";
    EXPECT_EQ(physics.OverlapSphere({0, 1, -2}, 0.1f).size(), 1u);
    EXPECT_TRUE(physics.OverlapSphere({2, 1, 0}, 0.1f).empty());
    EXPECT_TRUE(Near(ball.GetTransform().Forward(), {1, 0, 0}));
}

// The step after the teleport integrates from the new place: x is -30 + 12 * 0.02 = -29.76, while
// z stays at 7. The velocity is compared exactly, because a move by code must not be turned into
// speed or cost any.
TEST_F(Sync, TeleportedBodyGoesOnFromWhereItWasPutWithItsVelocity) {
    Rigidbody& ball = Ball("Ball", {0, 0, 0});
    ball.SetVelocity({12, 0, 0});
    Steps(5);
    ball.GetTransform().SetPosition({-30, 0, 7});
    Step();
    EXPECT_FLOAT_EQ(ball.Position().x, -30 + 12 * 0.02f);
    EXPECT_FLOAT_EQ(ball.Position().z, 7);
    EXPECT_EQ(ball.Velocity(), Vector3(12, 0, 0));
}

// Under a parent turned 90 degrees the ball faces along x, so it flies at -12 along x for 10 steps
// of 0.02 s and covers 2.4 units. The parent is moved only after the detaching, since before it
// the move would carry the ball along. Moving the parent leaves its forward unchanged, so the
// expected place can still be worked out from it.
TEST_F(Sync, DetachedBodyKeepsItsWorldPoseAndLeavesItsOldParentBehind) {
    Object& spawn = Make("Spawn", {3, 1, 0});
    spawn.GetTransform().SetRotation(Quaternion::Euler(0, 90, 0));
    Object& ball = Make("Ball", {3, 1, 2}, &spawn);
    AddSphere(ball);
    Rigidbody& rb = AddBody(ball);
    Steps(2);
    const Vector3 start = ball.GetTransform().Position();
    ball.SetParent(nullptr);
    rb.SetVelocity(-ball.GetTransform().Forward() * 12.0f);
    spawn.GetTransform().SetPosition({100, 0, 0});
    Steps(10);
    EXPECT_TRUE(Near(ball.GetTransform().Position(), start - spawn.GetTransform().Forward() * 12.0f * 0.2f))
        << ball.GetTransform().Position().x << " " << ball.GetTransform().Position().z;
}

// The first step lets the kinematic setting and the new bodies reach the simulation before the
// counts are taken. The falling ball shows that the ten steps did simulate something, so the
// unchanged counts of the mover and the wall mean they were left out of the write-back.
TEST_F(Sync, OnlySimulatedBodiesAreWrittenBack) {
    Rigidbody& falling = Ball("Falling", {0, 10, 0}, 1.0f, true);
    Rigidbody& mover = Ball("Mover", {5, 10, 0}, 1.0f, true);
    mover.isKinematic = true;
    Object& wall = Make("Wall", {-5, 10, 0});
    AddBox(wall);
    Step();
    const unsigned long long moverCount = mover.GetTransform().ChangeCount();
    const unsigned long long wallCount = wall.GetTransform().ChangeCount();
    Steps(10);
    EXPECT_LT(falling.Position().y, 10.0f);
    EXPECT_EQ(mover.GetTransform().ChangeCount(), moverCount);
    EXPECT_EQ(wall.GetTransform().ChangeCount(), wallCount);
}

// 25 steps of 0.02 s last half a second, so half a turn a second gives a quarter turn and forward
// goes from z to x. The tolerance is wider than the default because the rotation is summed up over
// many steps.
TEST_F(Sync, SpinningBodyTurnsItsTransform) {
    Rigidbody& rb = Ball("Top", {0, 0, 0});
    rb.SetAngularVelocity({0, 3.14159265f, 0}); // half a turn a second
    Steps(25);
    EXPECT_TRUE(Near(rb.GetTransform().Forward(), {1, 0, 0}, 1e-3f));
}

// No step runs between the scaling and the queries, so the queries themselves must bring the new
// scale in. A probe at 0.45 from the centre touches a shape reaching 0.5 but misses one reaching
// 0.25; the last probe, at 0.2, shows that the ball shrank and did not vanish.
TEST_F(Sync, ScalingAnObjectScalesItsCollider) {
    Rigidbody& ball = Ball("Ball", {0, 0, 0});
    Object& post = Make("Post", {5, 0, 0});
    AddBox(post);
    Step();
    EXPECT_EQ(physics.OverlapSphere({0.45f, 0, 0}, 0.01f).size(), 1u);
    EXPECT_EQ(physics.OverlapSphere({5.45f, 0, 0}, 0.01f).size(), 1u);
    ball.GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
    post.GetTransform().SetLocalScale({0.5f, 0.5f, 0.5f});
    EXPECT_TRUE(physics.OverlapSphere({0.45f, 0, 0}, 0.01f).empty());
    EXPECT_TRUE(physics.OverlapSphere({5.45f, 0, 0}, 0.01f).empty());
    EXPECT_EQ(physics.OverlapSphere({0.2f, 0, 0}, 0.01f).size(), 1u);
}

// The wing has no body of its own, so its box must join the ship's shape while the ship is flying.
// The ship is at x = 1 when the wing is added and at x = 2 after ten more steps. The wing's
// transform would follow as a child in any case; the ray from above checks that the simulated box
// came along and names the ship as its body.
TEST_F(Sync, ColliderAddedUnderAMovingBodyJoinsItsShape) {
    Rigidbody& ship = Ball("Ship", {0, 0, 0});
    ship.SetVelocity({5, 0, 0});
    Steps(10);
    Object& wing = Make("Wing", ship.Position() + Vector3(0, 0, 2), &ship.GetObject());
    AddBox(wing);
    Steps(10);
    EXPECT_TRUE(Near(wing.GetTransform().Position(), ship.Position() + Vector3(0, 0, 2)));
    const auto hit = physics.Raycast(ship.Position() + Vector3(0, 5, 2), Vector3::Down());
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider->GetObject().name, "Wing");
    EXPECT_EQ(hit->collider->AttachedRigidbody(), &ship);
}

TEST_F(Sync, BodyLosingAColliderKeepsTheRest) {
    Rigidbody& ship = Ball("Ship", {0, 0, 0});
    Object& wing = Make("Wing", {0, 0, 2}, &ship.GetObject());
    Collider& wingBox = AddBox(wing);
    Step();
    // The wing has to be found first, or its absence later would prove nothing.
    ASSERT_EQ(physics.OverlapSphere({0, 0, 2}, 0.1f).size(), 1u);
    wingBox.SetEnabled(false);
    ship.ClearConstraints(); // settings pushed while the shape waits to be rebuilt
    wing.GetScene().Destroy(wing);
    world.Frame();
    EXPECT_TRUE(physics.OverlapSphere({0, 0, 2}, 0.1f).empty());
    EXPECT_EQ(physics.OverlapSphere({0, 0, 0}, 0.1f).size(), 1u);
    // The rebuilt body must still move: 3 units a second for 0.2 s is 0.6.
    ship.SetVelocity({0, 0, 3});
    Steps(10);
    EXPECT_NEAR(ship.Position().z, 0.6f, 1e-4f);
}

// In one second the ball goes from x = -3 to 3, straight through the ghost. No contact, an unmoved
// ghost and an undiminished speed together show that the body without a shape took no part.
TEST_F(Sync, BodyWhoseOnlyColliderIsOffMeetsNothing) {
    Rigidbody& ghost = Ball("Ghost", {0, 0, 0});
    Rigidbody& ball = Ball("Ball", {-3, 0, 0});
    Step();
    ghost.GetComponent<Collider>()->SetEnabled(false);
    ghost.ClearConstraints(); // settings pushed while the body has no shape
    ball.SetVelocity({6, 0, 0});
    world.Seconds(1.0);
    EXPECT_TRUE(ContactsOf(ball).entries.empty());
    EXPECT_EQ(ghost.Position(), Vector3::Zero());
    EXPECT_NEAR(ball.Velocity().x, 6.0f, 1e-5f);
}

// After a step the write-back moves each body's transform; what hangs below a body, or what
// code did to its parents, must still reach the simulation before the next query or step.
struct CarriedCase {
    const char* name;
    // GoogleTest finds this through the argument's type and prints the case's name in failures
    // instead of its raw bytes.
    friend void PrintTo(const CarriedCase& c, std::ostream* os) { *os << c.name; }
    // builds a body flying along x from the origin and what it carries; returns the collider the
    // queries must find, at the carried object's pose as its transform has it
    std::function<Collider&(PhysicsScene&, Rigidbody& flyer)> build;
    // The default does nothing, so a case may leave it out; calling an empty std::function would
    // throw.
    std::function<void(PhysicsScene&, Rigidbody& flyer)> midway = [](PhysicsScene&, Rigidbody&) {};
};

// The fixture already brings the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class Carried : public PhysicsScene, public ::testing::WithParamInterface<CarriedCase> {};

TEST_P(Carried, IsWhereItsTransformSaysAfterEveryStep) {
    Object& holder = Make("Holder", {0, 0, 0});
    Object& flyer = Make("Flyer", {0, 0, 0}, &holder);
    AddSphere(flyer);
    Rigidbody& rb = AddBody(flyer);
    rb.SetVelocity({10, 0, 0});
    Collider& carried = GetParam().build(*this, rb);
    Vector3 midway;
    for (int step = 0; step < 20; ++step) {
        if (step == 10) {
            GetParam().midway(*this, rb);
            // Taken after the action, so a jump caused by moving the parent does not count as
            // flight.
            midway = flyer.GetTransform().Position();
        }
        Step();
        const Vector3 at = carried.GetTransform().Position();
        // The mask keeps to the carried object's layer, and triggers are asked for explicitly
        // because one case carries a trigger.
        const std::vector<Collider*> found = physics.OverlapSphere(
            at, 0.05f, LayerMask::Only(carried.GetObject().layer), QueryTriggers::Collide);
        EXPECT_NE(std::find(found.begin(), found.end(), &carried), found.end())
            << "step " << step << " at " << at.x << " " << at.y << " " << at.z;
    }
    // Steps 10 to 19 are ten steps of 0.2 units, 2 in all. Distance is measured rather than x,
    // since the parent's move or turn puts the flyer somewhere else first.
    EXPECT_NEAR(Vector3::Distance(flyer.GetTransform().Position(), midway), 10 * 10 * 0.02f, 1e-3f)
        << "it flew on";
}

INSTANTIATE_TEST_SUITE_P(
    Sync, Carried,
    ::testing::Values(CarriedCase{"TheBodyItself",
                                  [](PhysicsScene&, Rigidbody& flyer) -> Collider& {
                                      return *flyer.GetComponent<Collider>();
                                  }},
                      CarriedCase{"ATriggerOnItsOwnObject",
                                  [](PhysicsScene& s, Rigidbody& flyer) -> Collider& {
                                      // The box reaches 0.1 from its centre and the probe 0.05, so
                                      // a trigger lagging by even one step of 0.2 would be missed.
                                      return s.AddBox(flyer.GetObject(), {0.2f, 0.2f, 0.2f}, true);
                                  }},
                      CarriedCase{"AChildOnAnotherLayer",
                                  [](PhysicsScene& s, Rigidbody& flyer) -> Collider& {
                                      // The flag has no body and sits 3 units above the flyer.
                                      // Left where it was built, it would be 4 units behind after
                                      // 20 steps.
                                      Object& flag = s.Make("Flag", {0, 3, 0}, &flyer.GetObject());
                                      flag.layer = 5;
                                      return s.AddBox(flag);
                                  }},
                      CarriedCase{"AKinematicBodyBelowIt",
                                  [](PhysicsScene& s, Rigidbody& flyer) -> Collider& {
                                      Object& rider = s.Make("Rider", {0, 3, 0}, &flyer.GetObject());
                                      rider.layer = 5;
                                      // The rider has its own body, which the simulation does not
                                      // move; it must follow the flyer's transform after each
                                      // write-back.
                                      s.AddBody(rider).isKinematic = true;
                                      return s.AddBox(rider);
                                  }},
                      CarriedCase{"ItselfWhenCodeMovesItsParentMidway",
                                  [](PhysicsScene&, Rigidbody& flyer) -> Collider& {
                                      return *flyer.GetComponent<Collider>();
                                  },
                                  [](PhysicsScene& s, Rigidbody&) {
                                      // At this point the flyer is at (2, 0, 0); moving the holder
                                      // puts it at (2, 4, 2), and it flies on from there.
                                      s.world.Get("Holder").GetTransform().SetPosition({0, 4, 2});
                                  }},
                      CarriedCase{"ItselfWhenCodeTurnsItsParentMidway",
                                  [](PhysicsScene&, Rigidbody& flyer) -> Collider& {
                                      return *flyer.GetComponent<Collider>();
                                  },
                                  [](PhysicsScene& s, Rigidbody&) {
                                      // The turn swings the flyer from (2, 0, 0) to (0, 0, -2), so
                                      // both its place and its rotation must reach the simulation.
                                      s.world.Get("Holder").GetTransform().SetRotation(
                                          Quaternion::Euler(0, 90, 0));
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// A busy little world: boxes tumbling onto the ground and each other, a kinematic sweeper, a
// trigger, an explosion half-way. Returns every pose, to compare bits.
std::vector<float> BusyRun() {
    // Each call builds its own world, so nothing carries over from one run to the next.
    TestWorld world;
    Scene& scene = world.GetScene();
    Object& ground = scene.CreateObject("Ground");
    ground.GetTransform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {40, 1, 40};
    std::vector<Rigidbody*> bodies;
    // Eight layers of five, with every value derived from the index and none random, so two runs
    // start alike. The last box, 39, starts at x = 1.4, y = 7.3, z = 0.
    for (int i = 0; i < 40; ++i) {
        Object& o = scene.CreateObject("Box" + std::to_string(i));
        o.GetTransform().SetPosition(
            {float(i % 5) * 0.7f - 1.4f, 1.0f + float(i / 5) * 0.9f, float(i % 3) * 0.3f});
        o.GetTransform().SetRotation(Quaternion::Euler(float(i) * 17.0f, float(i) * 29.0f, float(i) * 7.0f));
        if (i % 4 == 0) {
            o.AddComponent<SphereCollider>().radius = 0.3f;
        } else {
            o.AddComponent<BoxCollider>().size = {0.5f, 0.4f, 0.6f};
        }
        auto& rb = o.AddComponent<Rigidbody>();
        rb.mass = 1.0f + float(i % 3);
        rb.SetVelocity({float(i % 7) - 3.0f, 0, float(i % 5) - 2.0f});
        bodies.push_back(&rb);
    }
    Object& sweeper = scene.CreateObject("Sweeper");
    sweeper.GetTransform().SetPosition({-6, 0.5f, 0});
    sweeper.AddComponent<BoxCollider>().size = {1, 1, 8};
    sweeper.AddComponent<Rigidbody>().isKinematic = true;
    Object& zone = scene.CreateObject("Zone");
    zone.AddComponent<BoxCollider>().isTrigger = true;
    for (int frame = 0; frame < 150; ++frame) {
        // 150 moves of 0.08 take the sweeper 12 units, from x = -6 to 6, right through the pile.
        sweeper.GetTransform().Translate({0.08f, 0, 0}, Space::World);
        if (frame == 75) {
            for (Collider* c : world.engine.GetPhysics().OverlapSphere({0, 0, 0}, 6.0f)) {
                // Colliders without a body, such as the ground, have nothing to push.
                if (Rigidbody* rb = c->AttachedRigidbody()) {
                    rb->AddExplosionForce(300, {0, 0, 0}, 6, 0.8f);
                }
            }
        }
        world.Frame();
    }
    std::vector<float> poses;
    for (const Rigidbody* rb : bodies) {
        const Transform& t = rb->GetTransform();
        for (const float v : {t.Position().x, t.Position().y, t.Position().z, t.Rotation().x, t.Rotation().y,
                              t.Rotation().z, t.Rotation().w}) {
            poses.push_back(v);
        }
    }
    return poses;
}

TEST(Determinism, SameRunTwiceGivesTheSamePosesToTheLastBit) {
    const std::vector<float> first = BusyRun();
    const std::vector<float> second = BusyRun();
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        // Comparing bits is stricter than comparing floats, for which 0.0 and -0.0 are equal. The
        // sizes are checked first so that the index stays valid in both runs.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(first[i]), std::bit_cast<std::uint32_t>(second[i]))
            << "value " << i;
    }
    float spread = 0.0f;
    // Each body gives seven values, so a stride of 7 reads only the x positions. They start within
    // 1.4 of the origin, so one beyond 2 shows that bodies really travelled and the runs did not
    // match merely by standing still.
    for (std::size_t i = 0; i < first.size(); i += 7) {
        spread = std::max(spread, std::fabs(first[i]));
    }
    EXPECT_GT(spread, 2.0f) << "the run did move things";
}

// The constructor must throw, and the message is compared as well as the type, so another invalid
// argument cannot pass for this one. FAIL catches the case where nothing is thrown.
TEST(Backend, AnEngineWithoutOneIsRefusedWithTheReason) {
    try {
        Engine engine(nullptr);
        FAIL() << "an engine was made without a physics backend";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Physics: no backend to simulate with");
    }
}
} // namespace
