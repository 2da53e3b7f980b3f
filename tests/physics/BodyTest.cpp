// Bodies: forces for one step, impulses, gravity, drag, axis locks, explosion fall-off,
// kinematic bodies, and a body's motion kept while it is out of the world.
#include <cmath>
#include <functional>

#include "PhysicsScene.h"
#include "platform/scene/Object.h"

namespace {
using Body = PhysicsScene;

// One way of pushing and the velocity it must leave.
struct PushCase {
    const char* name;
    // GoogleTest finds this by the argument's type and prints the name in place of the struct's
    // raw bytes.
    friend void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
    ForceMode mode;
    Vector3 push;
    Vector3 afterFirstStep; // velocity of a mass-2 body
};

class Pushes : public PhysicsScene, public ::testing::WithParamInterface<PushCase> {};

// The push is read off the velocity after one step, then again three steps later with nothing
// added. A force left in place would keep speeding the ball up: the Force case would reach 0.4 on
// x instead of staying at 0.1.
TEST_P(Pushes, ChangeTheVelocityOnceAndNeverAgain) {
    const PushCase& c = GetParam();
    Rigidbody& rb = Ball("Ball", {0, 5, 0}, 2.0f);
    Step(); // in the world, at rest
    rb.AddForce(c.push, c.mode);
    Step();
    EXPECT_FLOAT_EQ(rb.Velocity().x, c.afterFirstStep.x);
    EXPECT_FLOAT_EQ(rb.Velocity().z, c.afterFirstStep.z);
    Steps(3);
    EXPECT_FLOAT_EQ(rb.Velocity().x, c.afterFirstStep.x) << "a force acts over one step only";
    EXPECT_FLOAT_EQ(rb.Velocity().z, c.afterFirstStep.z);
}

// On z, Force gives -4 / 2 * 0.02 = -0.04 and Impulse -4 / 2 = -2, so the two modes differ by
// exactly the step's length.
INSTANTIATE_TEST_SUITE_P(Modes, Pushes,
                         ::testing::Values(
                             // F / m * 0.02: 10 / 2 * 0.02
                             PushCase{"Force", ForceMode::Force, {10, 0, -4}, {0.1f, 0, -0.04f}},
                             // F / m at once
                             PushCase{"Impulse", ForceMode::Impulse, {10, 0, -4}, {5, 0, -2}}),
                         [](const auto& info) { return std::string(info.param.name); });

// If the second call replaced the first, the velocity would be 2 * 0.02 = 0.04 instead of 0.1.
TEST_F(Body, ForcesAddedTwiceInOneStepAddUp) {
    Rigidbody& rb = Ball("Ball", {0, 5, 0});
    Step();
    rb.AddForce({3, 0, 0});
    rb.AddForce({2, 0, 0});
    Step();
    EXPECT_FLOAT_EQ(rb.Velocity().x, 5 * 0.02f);
}

TEST_F(Body, ForceAddedBeforeTheBodyReachesTheWorldActsInItsFirstStep) {
    // A behaviour's creation step can push a body whose own creation has not run yet.
    Object& o = Make("Star", {0, 0, 0});
    // While its object is off the body stays out of the world, so the force has to be kept with
    // the body until the object is switched on.
    o.SetActive(false);
    AddSphere(o);
    Rigidbody& rb = AddBody(o);
    rb.AddForce({0, 0, 50});
    o.SetActive(true);
    Step();
    // 50 * 0.02 = 1 for a mass of 1: the waiting force acts in full, and for one step.
    EXPECT_FLOAT_EQ(rb.Velocity().z, 1.0f);
}

TEST_F(Body, TorqueTurnsForOneStep) {
    // With a radius of 0.5 and a mass of 1, that is 0.4 * 1 * 0.25.
    Rigidbody& rb = Ball("Ball", {0, 5, 0}); // solid ball: inertia 0.4 m r^2 = 0.1
    Step();
    rb.AddTorque({0, 1, 0});
    Step();
    // A torque of 1 over an inertia of 0.1 is 10 radians per second squared, which gives 0.2 after
    // one step of 0.02.
    EXPECT_NEAR(rb.AngularVelocity().y, 1.0f / 0.1f * 0.02f, 1e-5f);
    // Two steps without torque must leave the spin at 0.2; a torque that stayed would bring it to
    // 0.6.
    Steps(2);
    EXPECT_NEAR(rb.AngularVelocity().y, 0.2f, 1e-5f);
}

// The last argument of Ball switches gravity. One step gives the falling ball -0.1962, while the
// floating one must not differ by a single bit.
TEST_F(Body, GravityPullsOnlyBodiesThatUseIt) {
    Rigidbody& falling = Ball("Falling", {0, 5, 0}, 1.0f, true);
    Rigidbody& floating = Ball("Floating", {5, 5, 0}, 1.0f, false);
    Step();
    EXPECT_FLOAT_EQ(falling.Velocity().y, -9.81f * 0.02f);
    EXPECT_EQ(floating.Velocity(), Vector3::Zero());
    EXPECT_EQ(floating.Position(), Vector3(5, 5, 0));
}

TEST_F(Body, DragSlowsEachStepByOneOverOnePlusDragTimesStep) {
    Rigidbody& rb = Ball("Ball", {0, 5, 0});
    rb.drag = 5.0f;
    rb.SetVelocity({10, 0, 0});
    Step();
    // This is 10 / 1.1 = 9.0909. The tolerance is tight enough to tell it from the simpler factor
    // 1 - 5 * 0.02, which would give 9.
    EXPECT_NEAR(rb.Velocity().x, 10.0f / (1.0f + 5.0f * 0.02f), 1e-4f);
}

// Code writes a body's settings as plain fields at any time; each write reaches the simulation
// at the next step, however long the body has been in the world unchanged.
struct WrittenCase {
    // A row runs in the order of its fields: `before`, then `write`, then `steps` steps, then
    // `check`.
    const char* name;
    friend void PrintTo(const WrittenCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(Rigidbody&)> before; // motion given while the old setting holds
    std::function<void(Rigidbody&)> write;
    int steps;
    // `start` is the position after `before` and ahead of the write, so a check can ask whether
    // the body moved since.
    std::function<void(const Rigidbody&, const Vector3& start)> check;
};

class SettingsWrittenInPlay : public PhysicsScene, public ::testing::WithParamInterface<WrittenCase> {};

TEST_P(SettingsWrittenInPlay, TakeEffectAtTheNextStep) {
    const WrittenCase& c = GetParam();
    Rigidbody& rb = Ball("Ball", {0, 5, 0});
    // After these steps the body is no longer new to the world, so the write that follows must be
    // noticed for itself and not picked up as part of the body's creation.
    Steps(3); // in the world, synced, nothing written since
    c.before(rb);
    // This must be a copy, as the check compares it with where the body is after the steps.
    const Vector3 start = rb.Position();
    c.write(rb);
    Steps(c.steps);
    c.check(rb, start);
}

const auto kNothing = [](Rigidbody&) {};
// All three axes move, so a lock on one can be checked against the others.
const auto kMoving = [](Rigidbody& rb) { rb.SetVelocity({1, 1, 1}); };
const auto kSpinning = [](Rigidbody& rb) { rb.SetAngularVelocity({1, 1, 1}); };

// Step counts follow what is checked: a velocity shows after one step, five steps give a body that
// should stand still time to drift, and falling asleep gets 200 steps, 4 seconds. For gravity one
// step gives about -0.196, well past the -0.1 asked for.
INSTANTIATE_TEST_SUITE_P(
    Fields, SettingsWrittenInPlay,
    ::testing::Values(
        WrittenCase{"mass",
                    [](Rigidbody& rb) {
                        // The force is added at mass 1 and the mass set to 4 before the step. 4 /
                        // 4 * 0.02 = 0.02 shows that the force is divided by the mass of the step;
                        // dividing when it was added would give 0.08.
                        rb.AddForce({4, 0, 0});
                    },
                    [](Rigidbody& rb) { rb.mass = 4.0f; }, 1,
                    [](const Rigidbody& rb, const Vector3&) { EXPECT_NEAR(rb.Velocity().x, 0.02f, 1e-6f); }},
        WrittenCase{"drag", kMoving, [](Rigidbody& rb) { rb.drag = 10.0f; }, 1,
                    [](const Rigidbody& rb, const Vector3&) {
                        // 1 / 1.2 = 0.8333, from a single step under the new drag.
                        EXPECT_NEAR(rb.Velocity().x, 1.0f / (1.0f + 10.0f * 0.02f), 1e-4f);
                    }},
        WrittenCase{"angularDrag", kSpinning, [](Rigidbody& rb) { rb.angularDrag = 10.0f; }, 1,
                    [](const Rigidbody& rb, const Vector3&) {
                        EXPECT_NEAR(rb.AngularVelocity().y, 1.0f / (1.0f + 10.0f * 0.02f), 1e-4f);
                    }},
        WrittenCase{"useGravity", kNothing, [](Rigidbody& rb) { rb.useGravity = true; }, 1,
                    [](const Rigidbody& rb, const Vector3&) { EXPECT_LT(rb.Velocity().y, -0.1f); }},
        WrittenCase{"isKinematic", kMoving, [](Rigidbody& rb) { rb.isKinematic = true; }, 5,
                    [](const Rigidbody& rb, const Vector3& start) { EXPECT_EQ(rb.Position(), start); }},
        WrittenCase{"freezePositionX", kMoving, [](Rigidbody& rb) { rb.freezePositionX = true; }, 5,
                    [](const Rigidbody& rb, const Vector3& start) {
                        EXPECT_EQ(rb.Position().x, start.x);
                        // y has to go on rising, or a body stopped altogether would pass as one
                        // locked on x.
                        EXPECT_GT(rb.Position().y, start.y);
                    }},
        WrittenCase{"freezePositionY", kMoving, [](Rigidbody& rb) { rb.freezePositionY = true; }, 5,
                    [](const Rigidbody& rb, const Vector3& start) { EXPECT_EQ(rb.Position().y, start.y); }},
        WrittenCase{"freezePositionZ", kMoving, [](Rigidbody& rb) { rb.freezePositionZ = true; }, 5,
                    [](const Rigidbody& rb, const Vector3& start) { EXPECT_EQ(rb.Position().z, start.z); }},
        WrittenCase{"freezeRotationX", kSpinning, [](Rigidbody& rb) { rb.freezeRotationX = true; }, 1,
                    [](const Rigidbody& rb, const Vector3&) {
                        EXPECT_EQ(rb.AngularVelocity().x, 0.0f);
                        // The spin about y must survive, which tells one lock from all three.
                        EXPECT_NE(rb.AngularVelocity().y, 0.0f);
                    }},
        WrittenCase{"freezeRotationY", kSpinning, [](Rigidbody& rb) { rb.freezeRotationY = true; }, 1,
                    [](const Rigidbody& rb, const Vector3&) { EXPECT_EQ(rb.AngularVelocity().y, 0.0f); }},
        WrittenCase{"freezeRotationZ", kSpinning, [](Rigidbody& rb) { rb.freezeRotationZ = true; }, 1,
                    [](const Rigidbody& rb, const Vector3&) { EXPECT_EQ(rb.AngularVelocity().z, 0.0f); }},
        WrittenCase{
            "rotationLocksInOneChain", kSpinning,
            [](Rigidbody& rb) { rb.freezeRotationX = rb.freezeRotationY = rb.freezeRotationZ = true; }, 1,
            [](const Rigidbody& rb, const Vector3&) { EXPECT_EQ(rb.AngularVelocity(), Vector3::Zero()); }},
        WrittenCase{"canSleep", kNothing, [](Rigidbody& rb) { rb.canSleep = true; }, 200,
                    [](const Rigidbody& rb, const Vector3&) { EXPECT_TRUE(rb.IsSleeping()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Pointers to members let one test body serve all three axes; `lock` and `axis` of a row must name
// the same one.
struct LockCase {
    const char* name;
    friend void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
    // The field is a Setting<bool> and not a plain bool, so the pointer has to be of that type.
    Rigidbody::Setting<bool> Rigidbody::*lock;
    float Vector3::*axis;
};

class PositionLocks : public PhysicsScene, public ::testing::WithParamInterface<LockCase> {};

// Everything that could move the ball works on it for 25 steps, and its locked coordinate must
// come out exactly as it went in.
TEST_P(PositionLocks, HoldTheAxisUnderGravityForcesExplosionsSetVelocitiesAndHits) {
    const LockCase& c = GetParam();
    Rigidbody& rb = Ball("Locked", {1, 2, 3}, 1.0f, true);
    // This reads as rb.*(c.lock), the field the row points to.
    rb.*c.lock = true;
    Rigidbody& hammer = Ball("Hammer", {1, 2, 1.5f}); // overlapping: the solver pushes them apart
    hammer.SetVelocity({0, 0, 10});
    // The velocity is set on all three axes with the lock already on, so the 4 on the locked one
    // must not get through.
    rb.SetVelocity({4, 4, 4});
    const Vector3 start = rb.Position();
    for (int i = 0; i < 25; ++i) {
        // Forces last one step, so both pushes are given again in every round.
        rb.AddForce({30, 30, 30});
        rb.AddExplosionForce(50, {0, 0, 0}, 20, 1);
        Step();
    }
    // Compared exactly, because a solver that only pulled the body back towards its place would
    // leave a small drift that a tolerance hides.
    EXPECT_EQ(rb.Position().*c.axis, start.*c.axis) << "to the last bit";
    EXPECT_EQ(rb.Velocity().*c.axis, 0.0f);
    EXPECT_NE(rb.Position(), start) << "the other axes move";
}

INSTANTIATE_TEST_SUITE_P(Axes, PositionLocks,
                         ::testing::Values(LockCase{"X", &Rigidbody::freezePositionX, &Vector3::x},
                                           LockCase{"Y", &Rigidbody::freezePositionY, &Vector3::y},
                                           LockCase{"Z", &Rigidbody::freezePositionZ, &Vector3::z}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Body, AllRotationLocksKeepABodyFromTurning) {
    Object& o = Make("Crate", {0, 5, 0});
    // Starting from a tilt, with three different side lengths, the body's own axes don't line up
    // with the world's, so a lock can't pass merely because the two agree.
    o.GetTransform().SetRotation(Quaternion::Euler(10, 20, 30));
    AddBox(o, {1, 2, 3});
    Rigidbody& rb = AddBody(o);
    rb.freezeRotationX = rb.freezeRotationY = rb.freezeRotationZ = true;
    const Quaternion start = o.GetTransform().Rotation();
    // A spin set directly has to be dropped like one that comes from the torques below.
    rb.SetAngularVelocity({1, 2, 3});
    for (int i = 0; i < 20; ++i) {
        rb.AddTorque({5, -3, 2});
        Step();
    }
    EXPECT_EQ(rb.AngularVelocity(), Vector3::Zero());
    const Quaternion now = o.GetTransform().Rotation();
    // The dot product of two unit quaternions is 1 or -1 when they stand for the same rotation,
    // since q and -q turn a body alike; hence the absolute value.
    EXPECT_NEAR(std::fabs(now.x * start.x + now.y * start.y + now.z * start.z + now.w * start.w), 1.0f,
                1e-6f);
}

// The torque is equal about all three axes, but only the one about y may act. If some of the
// others got through, the object's up direction would leave the world's and its y fall below 1.
TEST_F(Body, LockingTiltLeavesTheSpinAboutTheUpAxis) {
    Object& o = Make("Star", {0, 5, 0});
    AddBox(o, {1, 2, 1});
    Rigidbody& rb = AddBody(o);
    rb.freezeRotationX = rb.freezeRotationZ = true;
    for (int i = 0; i < 20; ++i) {
        rb.AddTorque({4, 4, 4});
        Step();
    }
    EXPECT_GT(rb.AngularVelocity().y, 0.0f);
    const Vector3 up = o.GetTransform().Up();
    EXPECT_NEAR(up.y, 1.0f, 1e-5f) << "it spins but never tilts";
}

// The first five steps show that the lock holds against gravity; without them the fall afterwards
// would not show that clearing made the difference.
TEST_F(Body, ClearConstraintsLetsAHeldBodyFall) {
    Rigidbody& rb = Ball("Ball", {0, 5, 0}, 1.0f, true);
    rb.freezePositionY = true;
    Steps(5);
    EXPECT_EQ(rb.Position().y, 5.0f);
    rb.ClearConstraints();
    Steps(5);
    EXPECT_LT(rb.Position().y, 5.0f);
}

struct BlastCase {
    const char* name;
    friend void PrintTo(const BlastCase& c, std::ostream* os) { *os << c.name; }
    Vector3 body;
    // How far the blast's centre is lowered when the direction of the push is worked out; 0 pushes
    // straight away from the centre.
    float upward;
    Vector3 velocity; // after one step, mass 1: force 10, radius 4, centre at the origin
};

class Explosions : public PhysicsScene, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(Explosions, FallLinearlyWithDistanceToNothingAtTheRadius) {
    const BlastCase& c = GetParam();
    Rigidbody& rb = Ball("Ball", c.body);
    Step();
    rb.AddExplosionForce(10, {0, 0, 0}, 4, c.upward);
    Step();
    EXPECT_NEAR(rb.Velocity().x, c.velocity.x, 1e-6f);
    EXPECT_NEAR(rb.Velocity().y, c.velocity.y, 1e-6f);
    EXPECT_NEAR(rb.Velocity().z, c.velocity.z, 1e-6f);
}

// full strength 10 * 0.02 = 0.2 at the centre
const float kUpward = 0.2f * 0.25f / std::sqrt(10.0f); // at (3, 0, 0) with the centre 1 lower: (3, 1, 0)
// Strength is 0.2 * (1 - distance / 4), so at distance 2 it is 0.1. Distance runs from the true
// centre to the ball's position: the ball at 4 gets nothing although its surface is nearer, and
// UpwardTilt keeps the quarter strength of distance 3 while only its direction comes from the
// lowered centre. At the centre itself, lowering leaves straight up as the direction, at full
// strength.
INSTANTIATE_TEST_SUITE_P(Distances, Explosions,
                         ::testing::Values(BlastCase{"Quarter", {1, 0, 0}, 0, {0.15f, 0, 0}},
                                           BlastCase{"Half", {0, 0, -2}, 0, {0, 0, -0.1f}},
                                           BlastCase{"ThreeQuarters", {3, 0, 0}, 0, {0.05f, 0, 0}},
                                           BlastCase{"AtTheRadius", {4, 0, 0}, 0, {0, 0, 0}},
                                           BlastCase{"Beyond", {6, 0, 0}, 0, {0, 0, 0}},
                                           BlastCase{"UpwardTilt", {3, 0, 0}, 1, {3 * kUpward, kUpward, 0}},
                                           BlastCase{"AtTheCentreWithUpward", {0, 0, 0}, 1, {0, 0.2f, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Gravity is on and both modes push hard, so each of the three could move the body by itself. The
// mass is read at the end because being kinematic must not overwrite the setting.
TEST_F(Body, KinematicBodyIgnoresGravityAndForcesAndKeepsItsMass) {
    Rigidbody& rb = Ball("Mover", {0, 5, 0}, 3.0f, true);
    rb.isKinematic = true;
    Step();
    rb.AddForce({100, 100, 100});
    rb.AddForce({100, 100, 100}, ForceMode::Impulse);
    Steps(5);
    EXPECT_EQ(rb.Position(), Vector3(0, 5, 0));
    EXPECT_EQ(rb.mass, 3.0f);
}

TEST_F(Body, KinematicBodyMovedByCodePushesADynamicOne) {
    Rigidbody& mover = Ball("Mover", {0, 0, 0});
    mover.isKinematic = true;
    // With radii of 0.5 this leaves a gap of 0.1, which the mover's first shift closes; the nine
    // after it press into the ball.
    Rigidbody& ball = Ball("Ball", {1.1f, 0, 0});
    Step();
    for (int i = 0; i < 10; ++i) {
        // The object's transform is moved, not the body, and the next step has to take that over
        // as the kinematic body's new place.
        mover.GetTransform().Translate({0.1f, 0, 0}, Space::World);
        Step();
    }
    EXPECT_NEAR(mover.Position().x, 1.0f, 1e-5f) << "kinematic bodies stay where code puts them";
    // The ball has neither gravity nor a force of its own here, so only contact with the mover can
    // have moved it.
    EXPECT_GT(ball.Position().x, 1.1f);
}

// The body is kinematic from its first step, so it has never fallen when the switch comes. The
// same body must then start to fall, without being made anew.
TEST_F(Body, SwitchingKinematicOffHandsTheBodyToGravity) {
    Rigidbody& rb = Ball("Ball", {0, 5, 0}, 1.0f, true);
    rb.isKinematic = true;
    Steps(3);
    EXPECT_EQ(rb.Position().y, 5.0f);
    rb.isKinematic = false;
    Steps(3);
    EXPECT_LT(rb.Position().y, 5.0f);
}

TEST_F(Body, KeepsItsVelocityWhileItsObjectIsSwitchedOff) {
    Rigidbody& rb = Ball("Debris", {0, 5, 0});
    rb.SetVelocity({1, 2, 3});
    Step();
    rb.GetObject().SetActive(false);
    Steps(3);
    EXPECT_EQ(rb.Velocity(), Vector3(1, 2, 3));
    // One step at (1, 2, 3) moves it by (0.02, 0.04, 0.06). Had the three steps while off counted
    // too, it would be four times as far.
    EXPECT_EQ(rb.Position(), Vector3(1, 2, 3) * 0.02f + Vector3(0, 5, 0)) << "not moved while off";
    rb.GetObject().SetActive(true);
    Step();
    // The velocity must be handed back to the simulation when the object returns, not only
    // remembered while it was off.
    EXPECT_EQ(rb.Velocity(), Vector3(1, 2, 3));
}

TEST_F(Body, VelocitySetInTheSceneFileMovesTheBodyFromTheFirstStep) {
    // The scene gives z a velocity of 7 and locks z as well, so loading has to apply the lock to
    // the value it reads.
    world.Load(R"({"objects": [{"name": "Ball", "position": [0, 0, 0], "components": [
        {"type": "SphereCollider"},
        {"type": "Rigidbody", "useGravity": false, "freezePositionZ": true, "velocity": [3, 0, 7]}]}]})");
    Rigidbody& rb = world.Get<Rigidbody>("Ball");
    // Read before any step, so the masking can't be left to the simulation.
    EXPECT_EQ(rb.Velocity(), Vector3(3, 0, 0)) << "a locked axis masks the scene's value too";
    // One second is 50 steps of 0.02, and at 3 per second the ball ends at x = 3.
    world.Seconds(1.0);
    EXPECT_NEAR(rb.Position().x, 3.0f, 1e-4f);
    EXPECT_NE(world.Dump().find("velocity"), std::string::npos) << "the dump shows it";
}

// The copy is made after a step, when the original is already in the world and moving. Its
// settings must carry over, but not the simulated body behind them.
TEST_F(Body, CopyStartsWithTheSettingsButItsOwnSimulation) {
    Rigidbody& original = Ball("Ball", {0, 0, 0});
    original.mass = 4;
    original.SetVelocity({1, 0, 0});
    Step();
    Object& copy = scene.Instantiate(original.GetObject());
    Rigidbody& rb = *copy.GetComponent<Rigidbody>();
    EXPECT_EQ(rb.mass, 4);
    // If both shared one state, the velocity set on the copy below would reach the original too.
    EXPECT_NE(rb.State(), original.State());
    rb.SetVelocity({0, 0, 5});
    Step();
    EXPECT_EQ(original.Velocity(), Vector3(1, 0, 0)) << "setting the copy leaves the original alone";
    EXPECT_EQ(rb.Velocity(), Vector3(0, 0, 5));
}
} // namespace
