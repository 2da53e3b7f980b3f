// The bot's bookkeeping: what its summary of a game says.
#include <gtest/gtest.h>

#include "app/BotLedger.h"
#include "game/flow/GameManager.h"
#include "game/goals/GoalManager.h"
#include "game/goals/ScoreManager.h"
#include "support/TestWorld.h"

namespace {

// The bot looks before each frame; a goal scored in the frame the game ends comes after that
// look, and the summary still counts it.
TEST(BotLedger, AGameEndingInTheFrameOfAScoreChangeReportsTheScoreAfterIt) {
    TestWorld world;
    world.Settings().SetInt("tutorial", 0);
    world.LoadGameScene();
    world.Frame();
    BotLedger ledger(world.engine);
    world.Get<ScoreManager>("GameManager").SetCurrentPoints(4);
    ledger.Remember();
    // within the next frame: a goal, its points, and the ball's death
    world.Get<ScoreManager>("GameManager").SetCurrentPoints(7);
    world.Get<GoalManager>("GameManager").SetCurrentGoalCount(3);
    world.Get<GameManager>("GameManager").EndGame();
    world.Frame();
    ASSERT_EQ(world.engine.SceneLoadCount(), 2) << "the game ended in that frame";
    ledger.Finish(1, 100);
    ASSERT_EQ(ledger.Finished().size(), 1u);
    EXPECT_EQ(ledger.Finished().back().score, 7);
    EXPECT_EQ(ledger.Finished().back().goals, 3);
}

} // namespace
