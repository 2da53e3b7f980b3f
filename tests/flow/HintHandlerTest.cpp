// The tutorial on the game's scene: when hints show, how they freeze and resume the game, and
// how the tutorial ends.
#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/flow/HintHandler.h"
#include "game/flow/Parameters.h"
#include "game/hazards/HazzardHandler.h"
#include "game/player/PlayerScript.h"
#include "game/stars/BodyManager.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace {

// Checks the tutorial's hints by running the scene frame by frame and reading the hint state, the
// shown text and the time scale. One fixture starts a real game and waits for the first hint; the
// other puts the ball in play by hand, dismisses that hint and then feeds in stars and hazards. A
// hint stops game time, so dismissing it depends on real time: frames must pass, then a tap, then
// two more frames before the game runs again. The last test builds its own worlds to try the exact
// frame at which a tap begins to count.
class Hints : public ::testing::Test {
protected:
    void SetUp() override {
        world.LoadGameScene();
        world.Frame();
        // The hint handler sits on the object named GameManager. The pointer is good only while
        // this scene stays loaded.
        hints = &world.Get<HintHandler>("GameManager");
    }
    // Starts a game and runs until the first hint froze it.
    void PlayUntilFirstHint() {
        world.Get<GameManager>("GameManager").StartGame();
        // The limit of 400 frames leaves room for the 60-frame start wait and the time until the
        // ball is in play. A failed ASSERT leaves only this helper, so the calling test would
        // carry on, already marked as failed.
        ASSERT_TRUE(world.RunUntil([&] { return hints->HintShowing(); }, 400));
    }
    float TimeScale() { return world.engine.GetTime().TimeScale(); }

    TestWorld world;
    HintHandler* hints = nullptr;
};

TEST_F(Hints, TheFirstHintShowsWhenTheBallIsInPlayAndFreezesTheGame) {
    PlayUntilFirstHint();
    EXPECT_TRUE(world.Get<PlayerScript>("Ball").isPlaying);
    EXPECT_EQ(TimeScale(), 0.0f);
    EXPECT_TRUE(world.Get<PlayerScript>("Ball").isPaused);
    EXPECT_EQ(world.Get<Text>("HintText").text, hints->messages[0]);
    // The index has already moved on while message 0 is on screen, so it names the next hint
    // rather than the shown one.
    EXPECT_EQ(hints->messageIndex, 1);
}

TEST_F(Hints, ATapInTheFirstSecondDoesNotDismissTheFirstTapAfterItDoes) {
    PlayUntilFirstHint();
    world.Frames(20);
    world.Tap(640, 300);
    world.Frames(5);
    EXPECT_TRUE(hints->HintShowing()) << "less than a second of real time had passed";
    // 20 + 5 frames made 25, short of the 30 in a second; these ten bring it to 35.
    world.Frames(10); // past the second now
    const std::size_t starsBefore = world.GetScene().FindObjectsWithTag("Body").size();
    world.Tap(640, 300);
    world.Frame();
    EXPECT_EQ(TimeScale(), 0.0f) << "the game resumes one frame after the tap";
    world.Frame();
    EXPECT_EQ(TimeScale(), 1.0f);
    EXPECT_FALSE(hints->HintShowing());
    EXPECT_EQ(world.GetScene().FindObjectsWithTag("Body").size(), starsBefore)
        << "the dismissing tap places no star";
}

TEST_F(Hints, RealTimeMeasuresTheFirstSecondWhileGameTimeStandsStill) {
    PlayUntilFirstHint();
    const float gameTime = world.engine.GetTime().Seconds();
    // 31 frames at 30 per second are just over one second of real time, while the game clock must
    // not move at all.
    world.Frames(31);
    EXPECT_EQ(world.engine.GetTime().Seconds(), gameTime);
    world.Tap(640, 300);
    world.Frames(2);
    EXPECT_FALSE(hints->HintShowing());
}

TEST_F(Hints, AfterTheLastHintTheTutorialSwitchesItselfOff) {
    // The hints are numbered 0 to 3, so 4 is the state after the last of them.
    hints->messageIndex = 4;
    world.Frame();
    // The fallback of -1 keeps a missing key from passing as a stored 0.
    EXPECT_EQ(world.Settings().GetInt("tutorial", -1), 0);
    EXPECT_FALSE(hints->IsEnabled());
}

TEST_F(Hints, HintsSwitchedOffAtStartShowNothingUntilSwitchedOn) {
    // The setting has to be stored before the scene loads, and the fixture's own world has loaded
    // its scene already.
    TestWorld off;
    off.Settings().SetInt("tutorial", 0);
    off.LoadGameScene();
    off.Frame();
    HintHandler& h = off.Get<HintHandler>("GameManager");
    off.Get<GameManager>("GameManager").StartGame();
    ASSERT_TRUE(off.RunUntil([&] { return off.Get<PlayerScript>("Ball").isPlaying; }, 400));
    off.Frames(3);
    EXPECT_FALSE(h.HintShowing());
    // The handler must stay enabled here, or enableTutorial could not bring up the hint later in
    // the same scene.
    EXPECT_TRUE(h.IsEnabled()) << "idle, not finished";
    h.enableTutorial();
    off.Frames(2);
    EXPECT_TRUE(h.HintShowing());
}

TEST_F(Hints, AMissingMessageStopsTheTutorialForThisSceneOnly) {
    hints->messages.clear();
    world.Get<GameManager>("GameManager").StartGame();
    // The result is not used, because the next check fails anyway if the handler is still enabled
    // after 400 frames.
    world.RunUntil([&] { return !hints->IsEnabled(); }, 400);
    EXPECT_FALSE(hints->IsEnabled());
    EXPECT_TRUE(world.Logged("HintHandler: no message for hint 0"));
    EXPECT_EQ(world.Settings().GetInt("tutorial", -1), 1) << "nothing is written to the store";
    EXPECT_EQ(TimeScale(), 1.0f);
}
// When the second, third and fourth hints come: at three live stars, at four, and at the first
// hazard, each only after the one before; the third names the colour the oldest star shows then.
class HintOrder : public ::testing::Test {
protected:
    void SetUp() override {
        world.Settings().SetInt("tutorial", 1);
        world.LoadGameScene();
        world.Frame();
        hints = &world.Get<HintHandler>("GameManager");
        ball = &world.Get<PlayerScript>("Ball");
        // A kinematic body is not moved by forces or gravity, so the ball stays where the next
        // line puts it and the game does not end during the test.
        world.Get<Rigidbody>("Ball").isKinematic = true;
        world.Get("Ball").GetTransform().SetPosition({0, 1, -1000}); // out of every star's way
        // Setting the flag directly skips StartGame and its two-second wait.
        ball->isPlaying = true;
        world.Frame();
        ASSERT_TRUE(hints->HintShowing()) << "the first hint, for the ball in play";
        Dismiss();
    }
    void Dismiss() {
        // 31 frames carry the hint past its 30-frame guard. Of the two frames after the tap, the
        // first takes it and the second resumes the game.
        world.Frames(31);
        world.Tap(640, 300);
        world.Frames(2);
        ASSERT_FALSE(hints->HintShowing());
    }
    void DropStar() {
        RaycastHit hit;
        // Each star lands 6 further along x than the last, at -12, -6, 0, 6 and 12 for five drops,
        // which keeps them apart.
        hit.point = {-12.0f + 6.0f * static_cast<float>(stars++), 0.0f, 8.0f};
        world.Get<BodyManager>("BodyManager").SpawnStar(hit);
        world.Frame();
    }
    void PlaceHazard() {
        // A bare object in the list is enough, since the hint depends on the list having an entry
        // and not on what the hazard does.
        world.Get<HazzardHandler>("GameManager")
            .currentHazzards.emplace_back(world.GetScene().CreateObject("Bomb"));
        world.Frame();
    }

    TestWorld world;
    HintHandler* hints = nullptr;
    PlayerScript* ball = nullptr;
    int stars = 0;
};

TEST_F(HintOrder, TheSecondAtThreeStarsTheThirdAtFourTheFourthAtTheFirstHazard) {
    struct Step {
        const char* what;
        bool star;       // else a hazard
        int hintShowing; // the message shown after it, or -1
    };
    // Message 0 was used up in SetUp, so the rows expect 1, 2 and 3. The fifth star brings
    // nothing, because the hint still to come waits for a hazard.
    const Step steps[] = {
        {"a first star", true, -1}, {"a second star", true, -1}, {"a third star", true, 1},
        {"a fourth star", true, 2}, {"a fifth star", true, -1},  {"the first hazard", false, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.star ? DropStar() : PlaceHazard();
        if (step.hintShowing < 0) {
            EXPECT_FALSE(hints->HintShowing());
            continue;
        }
        ASSERT_TRUE(hints->HintShowing());
        EXPECT_EQ(world.Get<Text>("HintText").text, hints->messages[step.hintShowing]);
        Dismiss();
    }
}

TEST_F(HintOrder, TheThirdHintNamesTheColourTheOldestStarShows) {
    for (int i = 0; i < 3; ++i) {
        DropStar();
    }
    Dismiss(); // the second hint
    DropStar();
    ASSERT_TRUE(hints->HintShowing());
    const std::string& text = world.Get<Text>("HintText").text;
    const Object& oldest = *world.Get<BodyManager>("BodyManager").Stars().front();
    const Color shown = oldest.GetComponent<MeshRenderer>()->material.GetColor("_Color");
    // Pins the colour on the star itself first, so that finding "red" in the text proves that the
    // words match what is drawn.
    ASSERT_EQ(shown, Parameters::red.ToColor()) << "four stars: the oldest is marked red";
    EXPECT_NE(text.find("red"), std::string::npos) << "the text names the mark the player sees: " << text;
}

// The second of real time before a tap dismisses a hint is counted in ticks: a tap 30 frames
// after the hint showed dismisses it wherever the hint showed, one a frame earlier never does.
TEST(HintGuard, ATapOneSecondAfterTheHintShowedDismissesItFromAnyFrame) {
    // A thirtieth of a second has no exact binary form, so summed seconds could fall just short of
    // one second from some starting frames; counted ticks cannot.
    for (const int shownFrame : {3, 65, 67, 80, 82, 95, 97, 130}) {
        for (const int tapAfter : {29, 30}) {
            SCOPED_TRACE("shown at frame " + std::to_string(shownFrame) + ", tap " +
                         std::to_string(tapAfter) + " frames later");
            TestWorld world;
            world.Settings().SetInt("tutorial", 1);
            world.LoadGameScene();
            // One frame fewer, because the frame run after the ball is put in play is the one that
            // shows the hint. For 65, 64 frames pass here and the 65th shows it.
            world.Frames(shownFrame - 1);
            world.Get<Rigidbody>("Ball").isKinematic = true;
            world.Get<PlayerScript>("Ball").isPlaying = true;
            world.Frame();
            const HintHandler& hints = world.Get<HintHandler>("GameManager");
            ASSERT_TRUE(hints.HintShowing());
            // The tap is taken in the frame after these, so 28 frames put it at 29, which is too
            // early, and 29 put it at 30, which dismisses the hint.
            world.Frames(tapAfter - 1);
            world.Tap(640, 300);
            world.Frames(2);
            EXPECT_EQ(hints.HintShowing(), tapAfter < 30);
        }
    }
}

} // namespace
