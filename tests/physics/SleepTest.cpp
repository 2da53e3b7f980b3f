// Bodies that may sleep: once at rest the simulation leaves them alone, and whatever could move
// them again wakes them first — code setting a velocity, a push, a teleport, a change of
// settings, or an awake body running into them. A body that may not sleep never does, and a
// sleeper's contacts raise no new events.
#include <functional>
#include <string>

#include "PhysicsScene.h"
#include "platform/scene/Object.h"

namespace {

class Sleep : public PhysicsScene {
public:
    Sleep() {
        Object& ground = Make("Ground", {0, -0.5f, 0});
        AddBox(ground, {40, 1, 40});
        ground.tag = "World";
    }
    Rigidbody& Cube(const std::string& name, const Vector3& at, bool canSleep = true) {
        Object& cube = Make(name, at);
        AddBox(cube, Vector3::One() * 0.2f);
        Rigidbody& body = cube.AddComponent<Rigidbody>();
        body.mass = 0.05f;
        body.canSleep = canSleep;
        return body;
    }
    void SettleSeconds(double seconds) { world.Seconds(seconds); }
};

TEST_F(Sleep, ARestingBodyThatMaySleepSleepsAndOneThatMayNotNever) {
    Rigidbody& sleeper = Cube("Sleeper", {0, 0.1f, 0});
    Rigidbody& insomniac = Cube("Insomniac", {2, 0.1f, 0}, false);
    SettleSeconds(4.0);
    EXPECT_TRUE(sleeper.IsSleeping());
    EXPECT_FALSE(insomniac.IsSleeping());
    const auto changes = sleeper.GetTransform().ChangeCount();
    SettleSeconds(1.0);
    EXPECT_EQ(sleeper.GetTransform().ChangeCount(), changes) << "a sleeper is not written back";
}

struct Waking {
    const char* name;
    friend void PrintTo(const Waking& w, std::ostream* os) { *os << w.name; }
    std::function<void(Sleep& scene, Rigidbody& cube)> act;
    bool movesAway; // it ends more than a cube's width from where it slept
};

class Wakings : public Sleep, public ::testing::WithParamInterface<Waking> {};

TEST_P(Wakings, WhateverCouldMoveASleeperWakesItFirst) {
    Rigidbody& cube = Cube("Cube", {0, 0.1f, 0});
    SettleSeconds(4.0);
    ASSERT_TRUE(cube.IsSleeping());
    const Vector3 slept = cube.GetTransform().Position();
    GetParam().act(*this, cube);
    world.Frames(10); // the awake body needs a few frames to get there
    EXPECT_FALSE(cube.IsSleeping());
    SettleSeconds(1.0);
    const float moved = Vector3::Distance(cube.GetTransform().Position(), slept);
    EXPECT_EQ(moved > 0.2f, GetParam().movesAway) << "moved " << moved;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, Wakings,
    ::testing::Values(Waking{"VelocitySet",
                             [](Sleep&, Rigidbody& c) {
                                 c.SetVelocity({3, 0, 0});
                             },
                             true},
                      Waking{"Pushed",
                             [](Sleep&, Rigidbody& c) {
                                 c.AddForce({150, 0, 0});
                             },
                             true},
                      Waking{"Burst",
                             [](Sleep&, Rigidbody& c) {
                                 c.AddExplosionForce(60, {-1, 0, 0}, 4, 0.8f);
                             },
                             true},
                      Waking{"Teleported",
                             [](Sleep&, Rigidbody& c) {
                                 c.GetTransform().SetPosition({5, 3, 0});
                             },
                             true},
                      Waking{"SettingsChanged", [](Sleep&, Rigidbody& c) { c.useGravity = false; }, false},
                      Waking{"HitByAnAwakeBody",
                             [](Sleep& s, Rigidbody&) {
                                 Rigidbody& ball = s.Cube("Ball", {-1.5f, 0.1f, 0}, false);
                                 ball.mass = 5.0f;
                                 ball.SetVelocity({6, 0, 0});
                             },
                             true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sleep, ASleepersContactRaisesNoNewEventsAsleepOrWokenInPlace) {
    Rigidbody& cube = Cube("Cube", {0, 0.1f, 0});
    auto& log = cube.GetObject().AddComponent<ContactLog>();
    SettleSeconds(4.0);
    ASSERT_TRUE(cube.IsSleeping());
    ASSERT_EQ(log.entries, (std::vector<std::string>{"collision:Ground"}));
    SettleSeconds(1.0);
    cube.useGravity = true; // unchanged: no wake-up, nothing new
    cube.AddForce({0, 0.01f, 0});
    world.Frames(10);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"collision:Ground"}));
}

} // namespace
