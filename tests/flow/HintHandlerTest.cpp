// The tutorial on the game's scene: when hints show, how they freeze and resume the game, and
// how the tutorial ends.
#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/flow/HintHandler.h"
#include "game/player/PlayerScript.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace {

class Hints : public ::testing::Test {
protected:
    void SetUp() override {
        world.LoadGameScene();
        world.Frame();
        hints = &world.Get<HintHandler>("GameManager");
    }
    // Starts a game and runs until the first hint froze it.
    void PlayUntilFirstHint() {
        world.Get<GameManager>("GameManager").StartGame();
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
    EXPECT_EQ(hints->messageIndex, 1);
}

TEST_F(Hints, ATapInTheFirstSecondDoesNotDismissTheFirstTapAfterItDoes) {
    PlayUntilFirstHint();
    world.Frames(20);
    world.Tap(640, 300);
    world.Frames(5);
    EXPECT_TRUE(hints->HintShowing()) << "less than a second of real time had passed";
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
    world.Frames(31);
    EXPECT_EQ(world.engine.GetTime().Seconds(), gameTime);
    world.Tap(640, 300);
    world.Frames(2);
    EXPECT_FALSE(hints->HintShowing());
}

TEST_F(Hints, AfterTheLastHintTheTutorialSwitchesItselfOff) {
    hints->messageIndex = 4;
    world.Frame();
    EXPECT_EQ(world.Settings().GetInt("tutorial", -1), 0);
    EXPECT_FALSE(hints->IsEnabled());
}

TEST_F(Hints, HintsSwitchedOffAtStartShowNothingUntilSwitchedOn) {
    TestWorld off;
    off.Settings().SetInt("tutorial", 0);
    off.LoadGameScene();
    off.Frame();
    HintHandler& h = off.Get<HintHandler>("GameManager");
    off.Get<GameManager>("GameManager").StartGame();
    ASSERT_TRUE(off.RunUntil([&] { return off.Get<PlayerScript>("Ball").isPlaying; }, 400));
    off.Frames(3);
    EXPECT_FALSE(h.HintShowing());
    EXPECT_TRUE(h.IsEnabled()) << "idle, not finished";
    h.enableTutorial();
    off.Frames(2);
    EXPECT_TRUE(h.HintShowing());
}

TEST_F(Hints, AMissingMessageStopsTheTutorialForThisSceneOnly) {
    hints->messages.clear();
    world.Get<GameManager>("GameManager").StartGame();
    world.RunUntil([&] { return !hints->IsEnabled(); }, 400);
    EXPECT_FALSE(hints->IsEnabled());
    EXPECT_TRUE(world.Logged("HintHandler: no message for hint 0"));
    EXPECT_EQ(world.Settings().GetInt("tutorial", -1), 1) << "nothing is written to the store";
    EXPECT_EQ(TimeScale(), 1.0f);
}
} // namespace
