// Whole games in the game's own scene: a released ball, taps on the ground through the camera,
// and what the dump shows afterwards.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "game/player/PlayerScript.h"
#include "game/stars/Attractor.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace {

constexpr float kPi = 3.14159265f;

// Heading in degrees about the world's up axis, from +z towards +x.
float HeadingOf(const Vector3& v) {
    return std::atan2(v.x, v.z) * 180.0f / kPi;
}

float TurnBetween(float from, float to) {
    float d = to - from;
    while (d > 180.0f) {
        d -= 360.0f;
    }
    while (d < -180.0f) {
        d += 360.0f;
    }
    return d;
}

class ReleasedBall : public ::testing::Test {
protected:
    void SetUp() override {
        world.Settings().SetInt("tutorial", 0); // no hint freezes the game
        world.LoadGameScene();
        world.Frame();
        world.Press("PlayButton");
        ASSERT_TRUE(world.RunUntil([&] { return Ball().isPlaying && Body().Velocity().SqrMagnitude() > 0; }));
    }
    PlayerScript& Ball() { return world.Get<PlayerScript>("Ball"); }
    Rigidbody& Body() { return world.Get<Rigidbody>("Ball"); }
    Vector3 Heading() { return Body().Velocity().Normalized(); }
    // The ball's left, seen from above with its heading up the screen.
    Vector3 Side() {
        const Vector3 h = Heading();
        return {-h.z, 0, h.x};
    }
    Vector3 Ground(const Vector3& p) { return {p.x, 0, p.z}; }

    int BodiesInDump() {
        const nlohmann::json dump = nlohmann::json::parse(world.Dump());
        int count = 0;
        for (const auto& object : dump.at("objects")) {
            count += object.at("tag") == "Body" ? 1 : 0;
        }
        return count;
    }

    TestWorld world;
};

TEST_F(ReleasedBall, StarBesideThePathTurnsTheBallTowardsIt) {
    const Vector3 ball = world.Get("Ball").GetTransform().Position();
    const float before = HeadingOf(Heading());
    world.TapWorld(Ground(ball + Heading() * 10.0f + Side() * 5.0f));
    world.Frame();
    Object* star = world.GetScene().FindWithTag("Body");
    ASSERT_NE(star, nullptr);
    const Attractor& pull = *star->GetComponent<Attractor>();

    ASSERT_TRUE(world.RunUntil([&] { return pull.playerTouch; }, 30));
    world.Frame();
    EXPECT_EQ(world.Get<Text>("MultiplierLabel").text, "x2") << "while the star holds the ball";
    ASSERT_TRUE(world.RunUntil([&] { return !pull.playerTouch; }, 90));
    EXPECT_EQ(world.Get<Text>("MultiplierLabel").text, "x1") << "free again";

    // the side is the ball's left, a turn to the left is a fall in heading
    const float turn = -TurnBetween(before, HeadingOf(Heading()));
    EXPECT_GE(turn, 45.0f);
    EXPECT_TRUE(pull.alive) << "passed, not crashed";
}

TEST_F(ReleasedBall, SixthStarLeavesFiveInTheDump) {
    // behind the ball and off its path, out of every star's reach
    const Vector3 behind = world.Get("Ball").GetTransform().Position() - Heading() * 10.0f;
    const Vector3 side = Side();
    for (int i = 0; i < 6; ++i) {
        world.TapWorld(Ground(behind + side * (-10.0f + 4.0f * float(i))));
        world.Frame();
        EXPECT_EQ(BodiesInDump(), std::min(i + 1, 5)) << "after tap " << i + 1;
    }
    world.Frame();
    EXPECT_EQ(BodiesInDump(), 5);
}
} // namespace

namespace {
// The star values in the game's scene, as the player feels them: a star 10 units ahead and some
// units to the left of the ball's path; the turn is summed frame by frame until the ball is free.
TEST(StarSteering, StarsAFewUnitsAsideTurnTheBallHardAndLetItPass) {
    struct Case {
        float side;
        float minimumTurn;
    };
    for (const Case c : {Case{3, 55}, Case{5, 90}, Case{7, 135}}) {
        SCOPED_TRACE(c.side);
        TestWorld world;
        world.Settings().SetInt("tutorial", 0);
        world.LoadGameScene();
        world.Frame();
        world.Press("PlayButton");
        Rigidbody& body = world.Get<Rigidbody>("Ball");
        ASSERT_TRUE(world.RunUntil([&] { return body.Velocity().SqrMagnitude() > 0; }));
        const Vector3 heading = body.Velocity().Normalized();
        const Vector3 left{-heading.z, 0, heading.x};
        const Vector3 at = world.Get("Ball").GetTransform().Position() + heading * 10.0f + left * c.side;
        world.TapWorld({at.x, 0, at.z});
        world.Frame();
        Object* star = world.GetScene().FindWithTag("Body");
        ASSERT_NE(star, nullptr);
        const Attractor& pull = *star->GetComponent<Attractor>();

        float turn = 0.0f;
        float last = HeadingOf(heading);
        bool caught = false;
        for (int frame = 0; frame < 150 && !(caught && !pull.playerTouch) && pull.alive; ++frame) {
            world.Frame();
            const float now = HeadingOf(body.Velocity());
            turn -= TurnBetween(last, now);
            last = now;
            caught = caught || pull.playerTouch;
        }
        EXPECT_TRUE(pull.alive) << "slung past, not crashed";
        EXPECT_GE(turn, c.minimumTurn);
    }
}
} // namespace
