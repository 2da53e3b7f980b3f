// The ball's rules: constant speed, lives and their colours, stillness, falling, teleporting;
// the spawn point's release; the camera follow.
#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/flow/Parameters.h"
#include "game/player/PlayerScript.h"
#include "game/player/PlayerSpawn.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "support/TestWorld.h"

namespace {

// A ball alone over a floor, flying along +x once released, and a kill floor far off at x > 30.
const char* kBallScene = R"({
  "layers": {"8": "World", "9": "KillFloor", "10": "Player"},
  "objects": [
    {"name": "Ball", "tag": "Player", "layer": "Player", "position": [0, 1, 0],
     "components": [
       {"type": "MeshFilter", "mesh": "sphere"}, {"type": "MeshRenderer"},
       {"type": "SphereCollider", "radius": 0.5},
       {"type": "Rigidbody", "freezePositionY": true, "freezeRotationX": true, "freezeRotationY": true, "freezeRotationZ": true},
       {"type": "AudioSource"}, {"type": "TrailRenderer", "time": 5},
       {"type": "PlayerScript"}]},
    {"name": "Ground", "tag": "World", "layer": "World", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]},
    {"name": "Edge", "tag": "KillFloor", "layer": "KillFloor", "position": [100, -5, 0],
     "components": [{"type": "BoxCollider", "isTrigger": true, "size": [136, 2, 200]}]}
  ]
})";

// Loads the small scene anew for each test and keeps pointers to the ball's script and body, which
// the world owns.
class Ball : public ::testing::Test {
protected:
    void SetUp() override {
        world.Load(kBallScene);
        world.Frame();
        ball = &world.Get<PlayerScript>("Ball");
        body = &world.Get<Rigidbody>("Ball");
    }
    // Puts the ball in flight by hand, without a spawn point: the flag marks it as playing, and
    // the velocity gives a direction.
    void Release(const Vector3& velocity) {
        ball->isPlaying = true;
        body->SetVelocity(velocity);
    }
    Color BallColour() { return world.Get<MeshRenderer>("Ball").material.GetColor("_Color"); }

    TestWorld world;
    PlayerScript* ball = nullptr;
    Rigidbody* body = nullptr;
};

TEST_F(Ball, FliesAtTwelveWhateverForcesAct) {
    // The rule rescales the velocity before each step; a force then acts within that one step
    // only, so the step after it is flown at 12 again, in the new direction.
    Release({3, 0, 4});
    // The release speed is 5, so the rule also has to raise it to 12. The x force goes through
    // -500, 0 and 500 in turn, while the z force stays the same.
    for (int i = 0; i < 10; ++i) {
        const Vector3 before = body->Velocity().Normalized();
        body->AddForce({500.0f * (i % 3 - 1), 0, -300.0f});
        world.Frames(2);
        ASSERT_NEAR(body->Velocity().Magnitude(), 12.0f, 1e-4f) << "frame " << i;
        // Compares unit vectors, so only a change of direction counts; a rule that ignored the
        // force and kept the speed would fail here.
        EXPECT_GT((body->Velocity().Normalized() - before).Magnitude(), 0.01f) << "the force turned it";
    }
}

TEST_F(Ball, AStillBallIsNotRelaunchedAndDiesAfter101FramesInPlace) {
    // A zero velocity has no direction to stretch to 12, so the ball has to stay at rest.
    Release({0, 0, 0});
    world.Frames(100);
    EXPECT_TRUE(ball->alive);
    EXPECT_TRUE(world.Logged("Player hasn't moved for 99 frames"));
    // The 101st frame reports the stop, and the death shows only in the frame after it.
    world.Frame();
    EXPECT_TRUE(world.Logged("Player stopped moving"));
    world.Frame();
    EXPECT_FALSE(ball->alive);
    EXPECT_EQ(body->Velocity(), Vector3::Zero());
    EXPECT_FALSE(world.Get<MeshRenderer>("Ball").IsEnabled());
}

TEST_F(Ball, LivesShowInColourAndTrail) {
    struct Case {
        int lives;
        Color32 colour;
        float trailTime;
    };
    Release({12, 0, 0});
    for (const Case c :
         {Case{3, Parameters::blue, 5}, Case{2, Parameters::green, 2}, Case{1, Parameters::red, 1}}) {
        // Set directly, with no hit involved; one frame is enough for both the colour and the
        // trail to follow.
        ball->lives = c.lives;
        world.Frame();
        EXPECT_EQ(BallColour(), c.colour.ToColor()) << c.lives << " lives";
        EXPECT_EQ(world.Get<TrailRenderer>("Ball").time, c.trailTime);
        EXPECT_TRUE(ball->alive);
    }
}

TEST_F(Ball, NoLivesLeftMeansDeathInTheNextFrameEvenBelowZero) {
    // The case of -1 shows that the ball dies with any count below one, not just at exactly zero.
    for (const int lives : {0, -1}) {
        TestWorld w;
        w.Load(kBallScene);
        w.Frame();
        PlayerScript& b = w.Get<PlayerScript>("Ball");
        b.isPlaying = true;
        w.Get<Rigidbody>("Ball").SetVelocity({12, 0, 0});
        b.lives = lives;
        w.Frame();
        // The first frame with no lives left still ends with the ball alive; the death comes in
        // the second.
        EXPECT_TRUE(b.alive) << lives;
        w.Frame();
        EXPECT_FALSE(b.alive) << lives << " lives";
        EXPECT_TRUE(w.Logged("Player died"));
    }
}

TEST_F(Ball, LeavingTheMapFallsShrinksAndDiesInTheKillFloor) {
    Release({12, 0, 0});
    // The ground is 60 wide and centred on 0, so it ends at x = 30. At 12 units a second, or 0.4 a
    // frame, the ball needs about 75 frames, well within the limit. The kill floor begins further
    // on, at 100 - 68 = 32.
    ASSERT_TRUE(world.RunUntil([&] { return ball->isFalling; }, 200));
    EXPECT_TRUE(world.Logged("Player is falling"));
    const float fellAt = world.engine.GetTime().Seconds();
    EXPECT_GT(world.Get("Ball").GetTransform().Position().x, 30.0f) << "not before the ground ends";
    world.Frames(5);
    EXPECT_LT(world.Get("Ball").GetTransform().LocalScale().x, 1.0f);
    EXPECT_NEAR(body->Velocity().Magnitude(), 12.0f, 0.2f)
        << "rescaled each step; gravity adds one step's pull";
    EXPECT_LT(body->Velocity().y, 0.0f) << "gravity bends the path down once the locks are gone";
    ASSERT_TRUE(world.RunUntil([&] { return !ball->alive; }, 300));
    // Timed from the start of the fall, which comes before the ball enters the kill floor, so the
    // span has to be longer than 1.5 s.
    EXPECT_GT(world.engine.GetTime().Seconds() - fellAt, 1.5f) << "the kill floor kills 1.5 s after entry";
}

TEST_F(Ball, TeleportKeepsTheHeightAndErasesTheTrail) {
    Release({12, 0, 0});
    // Ten frames of flight give the trail something to lose.
    world.Frames(10);
    ball->Teleport({-20, 7, 5});
    const Vector3 p = world.Get("Ball").GetTransform().Position();
    // The height of 7 asked for is ignored and the ball stays at 1, while x and z are taken over.
    EXPECT_EQ(p, Vector3(-20, 1, 5));
    EXPECT_TRUE(world.Get<TrailRenderer>("Ball").Points().empty());
    EXPECT_FALSE(ball->isTeleporting);
    world.Frame();
    EXPECT_EQ(world.Get<TrailRenderer>("Ball").time, 5.0f) << "the next frame's life feedback sets it back";
}

TEST_F(Ball, TogglePauseOnlyPausesABallInFlight) {
    struct Case {
        bool paused, playing, falling;
        bool expected;
    };
    // In the first row a pause left on while the ball is not playing is cleared, not kept. The
    // next two stay unpaused, and only the ball that plays and does not fall becomes paused.
    for (const Case c : {Case{true, false, false, false}, Case{false, false, false, false},
                         Case{false, true, true, false}, Case{false, true, false, true}}) {
        ball->isPaused = c.paused;
        ball->isPlaying = c.playing;
        ball->isFalling = c.falling;
        ball->TogglePause();
        EXPECT_EQ(ball->isPaused, c.expected);
    }
}

// Counted in ticks, the release comes exactly that many frames after the spin starts, whatever
// the frame: game time in float seconds is a little off at some frames (65, 67, 80, 82, 95, 97)
// and released a frame late there.
TEST(PlayerSpawn, ReleasesInTheFirstFrameAtOrPastTheDrawnTime) {
    for (const long long startFrame : {2LL, 65LL, 67LL, 80LL, 82LL, 95LL, 97LL}) {
        for (const double delay : {2.0, 4.0}) {
            SCOPED_TRACE("spin of " + std::to_string(delay) + " s from frame " + std::to_string(startFrame));
            TestWorld world;
            world.LoadGameScene();
            world.Frames(static_cast<int>(startFrame));
            // Fixes the time that Spawn draws, so it has to come before that call.
            world.engine.GetRandom().Script({delay});
            PlayerSpawn& spawn = world.Get<PlayerSpawn>("PlayerSpawn");
            spawn.Spawn();
            const PlayerScript& ball = world.Get<PlayerScript>("Ball");
            // One frame short of the release: 59 frames for a spin of 2 s, 119 for one of 4 s.
            world.Frames(static_cast<int>(delay * 30) - 1);
            ASSERT_FALSE(ball.isPlaying);
            world.Frame();
            ASSERT_TRUE(ball.isPlaying) << "at frame " << world.engine.GetTime().FrameCount();
            EXPECT_NEAR(world.Get<Rigidbody>("Ball").Velocity().Magnitude(), 12.0f, 1e-4f);
            world.Frame();
            EXPECT_EQ(world.GetScene().Find("PlayerSpawn"), nullptr) << "the spawn point removes itself";
            // The ball must have been detached from the spawn point, since it has to outlast its
            // removal.
            EXPECT_EQ(world.Get("Ball").Parent(), nullptr);
        }
    }
}

TEST(PlayerSpawn, TheSpinSpeedsUpEvenWhilePaused) {
    TestWorld world;
    world.LoadGameScene();
    world.Frame();
    // The longest spin leaves room: the test runs 42 frames after Spawn, and release would come
    // only after 120, when the spawn point goes away and t with it.
    world.engine.GetRandom().Script({4.0});
    world.Get<PlayerSpawn>("PlayerSpawn").Spawn();
    world.Frames(10);
    Transform& t = world.Get("PlayerSpawn").GetTransform();
    const Quaternion a = t.Rotation();
    world.Frame();
    // The w of the turn between two rotations is the cosine of half its angle, hence the doubling.
    // The absolute value is taken because q and -q are the same rotation, and the cap at 1 keeps
    // rounding from giving acos a value outside its range.
    const float before = std::acos(std::min(1.0f, std::fabs((a.Inverse() * t.Rotation()).w))) * 2;
    world.Get<GameManager>("GameManager").pause();
    world.Frames(30);
    world.Get<GameManager>("GameManager").unPause();
    // Taken after the pause has ended, so both measurements cover a single unpaused frame.
    const Quaternion b = t.Rotation();
    world.Frame();
    const float after = std::acos(std::min(1.0f, std::fabs((b.Inverse() * t.Rotation()).w))) * 2;
    // 60 degrees per second is 2 degrees a frame, about 0.035 radians, so the margin of 0.01
    // leaves room for rounding.
    EXPECT_GT(after, before + 0.01f) << "30 paused frames added 60 degrees per second";
}

TEST(FollowPlayer, TheCameraKeepsItsHeightAndHorizontalOffset) {
    TestWorld world;
    world.LoadGameScene();
    world.Frame();
    const Vector3 start = world.Get("MainCamera").GetTransform().Position();
    const Vector3 ballStart = world.Get("Ball").GetTransform().Position();
    // Moves the ball along all three axes at once, with a large drop in y, so a camera that copied
    // the height would be far off.
    world.Get("Ball").GetTransform().SetPosition(ballStart + Vector3(5, -30, 7));
    world.Frame();
    const Vector3 now = world.Get("MainCamera").GetTransform().Position();
    EXPECT_NEAR(now.x, start.x + 5, 1e-4f);
    EXPECT_NEAR(now.z, start.z + 7, 1e-4f);
    EXPECT_EQ(now.y, start.y);
}
} // namespace
