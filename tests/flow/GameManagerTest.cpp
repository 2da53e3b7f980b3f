// The game manager on the game's own scene: menu, options, the start routine and the end of a game.
#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/goals/ScoreManager.h"
#include "game/player/PlayerScript.h"
#include "platform/render/MeshRenderer.h"
#include "support/Cli.h"
#include "support/TestWorld.h"

namespace {

// Drives the game manager on a loaded scene and checks its flags, the time scale, the log and the
// number of scene loads. The fixture loads the scene and runs one frame, so its tests begin with
// the manager started and the main menu up. Calls and key presses made between frames set things
// going, and the frames that follow carry out the waits, loads and starts, so the frame counts
// matter. The last two tests run the whole program instead and read its exit code, one of them its
// output too.
class GameFlow : public ::testing::Test {
protected:
    void SetUp() override {
        world.LoadGameScene();
        world.Frame();
    }
    // Looked up afresh on each call, because a scene reload starts a new manager and a reference
    // kept across it would point at the old one.
    GameManager& Manager() { return world.Get<GameManager>("GameManager"); }
    PlayerScript& Ball() { return world.Get<PlayerScript>("Ball"); }
    bool BallShown() { return world.Get<MeshRenderer>("Ball").IsEnabled(); }

    TestWorld world;
};

struct FlowState {
    bool showingMenu, showingOptionsMenu, playing;
    float timeScale;
    // The defaulted comparison also supplies the != that EXPECT_NE needs. Comparing the float
    // exactly is fine here, since the expected scales are 1 and 0.
    bool operator==(const FlowState&) const = default;
};

FlowState StateOf(GameManager& gm, TestWorld& world) {
    // The values are matched to the members by position, so this order must follow the declaration
    // in FlowState.
    return {gm.showingMenu, gm.showingOptionsMenu, gm.playing, world.engine.GetTime().TimeScale()};
}

TEST_F(GameFlow, StartsInTheMainMenuAtThirtyFramesPerSecond) {
    EXPECT_TRUE(world.Logged("GameManager start called"));
    EXPECT_TRUE(world.Logged("Showing Menu"));
    EXPECT_EQ(world.engine.GetTime().TargetFrameRate(), 30);
    EXPECT_EQ(StateOf(Manager(), world), (FlowState{true, false, false, 1.0f}));
}

TEST_F(GameFlow, OptionsTwiceFromAnyStateReturnsToThatState) {
    // main menu, then options over the menu, then a running game, then paused
    const auto check = [&](const char* where) {
        // The two presses leave the state as it was found, so the steps between the checks can
        // build on one another.
        const FlowState before = StateOf(Manager(), world);
        Manager().OptionsPressed();
        EXPECT_NE(StateOf(Manager(), world), before) << where;
        Manager().OptionsPressed();
        EXPECT_EQ(StateOf(Manager(), world), before) << where;
    };
    check("main menu");
    Manager().OptionsPressed();
    EXPECT_EQ(StateOf(Manager(), world), (FlowState{false, true, false, 1.0f}));
    check("options over the menu");
    // Closes the options first, so that the game starts from the main menu.
    Manager().OptionsPressed();
    Manager().StartGame();
    check("playing");
    Manager().OptionsPressed();
    // A paused game still counts as playing; the options flag and the zero time scale are what set
    // it apart.
    EXPECT_EQ(StateOf(Manager(), world), (FlowState{false, true, true, 0.0f}));
    EXPECT_TRUE(Ball().isPaused);
    check("paused");
}

TEST_F(GameFlow, TheBallShowsTwoSecondsOfGameTimeAfterPlayAndPausingDelaysIt) {
    world.Press("PlayButton");
    world.Frame();
    EXPECT_TRUE(world.Logged("Running routine"));
    EXPECT_TRUE(world.Logged("start start routine"));
    EXPECT_TRUE(Manager().playing);
    // The first frame takes the press and starts the routine, so 1 + 59 frames leave the wait one
    // frame short and the next one completes it.
    world.Frames(59);
    EXPECT_FALSE(BallShown());
    world.Frame();
    EXPECT_TRUE(BallShown()) << "shown 2.0 s (60 frames) after the press";
    EXPECT_TRUE(world.Logged("Finish start routine"));

    TestWorld paused;
    paused.LoadGameScene();
    paused.Frame();
    GameManager& gm = paused.Get<GameManager>("GameManager");
    gm.StartGame();
    paused.Frames(10);
    gm.OptionsPressed(); // pause
    paused.Frames(100);
    EXPECT_FALSE(paused.Get<MeshRenderer>("Ball").IsEnabled()) << "game-time waits stand still while paused";
    gm.OptionsPressed();
    // Only running frames count towards the wait: 10 before the pause and 50 after it make 60, or
    // 2.0 s at 30 frames per second. Had the 100 paused frames counted, the ball would have shown
    // before the check above.
    paused.Frames(50);
    EXPECT_TRUE(paused.Get<MeshRenderer>("Ball").IsEnabled());
}

TEST_F(GameFlow, EndGameActsOncePerScene) {
    Manager().StartGame();
    world.Frame();
    Manager().EndGame();
    Manager().EndGame();
    Manager().CantPlaceGoal();
    EXPECT_FALSE(Manager().playing);
    // Read after the three calls but before a frame runs, so the test also fails if EndGame loads
    // the scene at once instead of during the next frame.
    const int loadsBefore = world.engine.SceneLoadCount();
    world.Frame();
    EXPECT_EQ(world.engine.SceneLoadCount(), loadsBefore + 1);
    EXPECT_EQ(world.LogCount("GameManager start called"), 1) << "the new scene starts in its first frame";
    world.Frame();
    EXPECT_EQ(world.LogCount("GameManager start called"), 2);
    EXPECT_TRUE(world.Logged("Cant place goal, quiting"));
}

TEST_F(GameFlow, BackKeyQuitsFromTheMenuAndEndsAGameOtherwise) {
    world.Back();
    world.Frame();
    EXPECT_TRUE(world.engine.QuitRequested());

    // A second world is needed because the first has already been asked to quit.
    TestWorld options;
    options.LoadGameScene();
    options.Frame();
    options.Get<GameManager>("GameManager").OptionsPressed();
    const int loads = options.engine.SceneLoadCount();
    options.Back();
    options.Frame();
    EXPECT_FALSE(options.engine.QuitRequested());
    EXPECT_EQ(options.engine.SceneLoadCount(), loads + 1)
        << "a game that never began ends and the scene reloads";
}

TEST_F(GameFlow, EndingWhilePausedStartsTheNextSceneRunning) {
    Manager().StartGame();
    world.Frames(5);
    Manager().OptionsPressed();
    // Without a real pause here, the final check would pass on a time scale that had never
    // changed.
    ASSERT_EQ(world.engine.GetTime().TimeScale(), 0.0f);
    world.Back();
    world.Frames(2);
    EXPECT_EQ(world.engine.GetTime().TimeScale(), 1.0f);
}

TEST_F(GameFlow, ABallDestroyedOutrightEndsTheGame) {
    Manager().StartGame();
    // 80 frames take the game past the 60-frame start wait, so the ball is already showing when it
    // is destroyed.
    world.Frames(80);
    const int loads = world.engine.SceneLoadCount();
    world.GetScene().Destroy(world.Get("Ball"));
    world.Frames(3);
    EXPECT_EQ(world.engine.SceneLoadCount(), loads + 1);
}

TEST(GameFlowEndToEnd, AGameWithoutStarsFallsOffTheMapAndTheSceneReloads) {
    const std::string input = WriteTempFile("play.txt", "10 press PlayButton\n");
    // The tutorial is off because its first hint would freeze game time, and this script has no
    // tap to dismiss it.
    const CliResult r = RunPullstar("--headless --frames 1500 --seed 5 --set tutorial=0 --data-dir " +
                                    MakeTempDir("flow") + " --input " + input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::size_t at = 0;
    for (const char* line :
         {"GameManager start called", "Showing Menu", "Running routine", "start start routine",
          "Finish start routine", "Player is falling", "Player died", "GameManager start called"}) {
        const std::size_t found = r.out.find(std::string(line) + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << r.out;
        // Searching on from the last match enforces the order. It also makes the final
        // "GameManager start called" a second occurrence, which proves the reload.
        at = found + 1;
    }
}

TEST(GameFlowEndToEnd, BackKeyInTheMenuEndsTheRunNormally) {
    const std::string input = WriteTempFile("back.txt", "10 back\n");
    const CliResult r =
        RunPullstar("--headless --seed 5 --data-dir " + MakeTempDir("flow") + " --input " + input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
}
} // namespace
