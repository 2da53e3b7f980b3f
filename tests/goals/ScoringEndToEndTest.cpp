// A game played headless from the menu: goals placed on the ball's path are flown through,
// scored, counted and replaced, and the state dump shows them where they belong.
#include <gtest/gtest.h>

#include "game/goals/ScoreManager.h"
#include "goals/GoalTestSupport.h"
#include "platform/ui/Text.h"

namespace {

TEST_F(PlayedGame, AfterReleaseTheDumpShowsOneNormalGoalInsideMapZerosSpawnRectangle) {
    world.Frame(); // the first frame of play
    const std::vector<Vector3> goals = ActiveNormalGoalsIn(world.Dump());
    ASSERT_EQ(goals.size(), 1u) << "multiplier goals on later maps are not normal goals";
    EXPECT_TRUE(SpawnRectOf(world, "Map0").Contains(goals[0]));
}

TEST_F(PlayedGame, GoalsOnTheBallsPathAreScoredCountedAndReplaced) {
    ball->lives = 1;
    const Vector3 first = Ahead(7);
    PlaceNextGoalAbove(first);
    world.Frame(); // the first goal is placed
    world.Frame(); // and takes its colour
    ASSERT_EQ(Goals().GetAllGoals().size(), 1u);
    const Ref<Object> firstGoal = Goals().GetAllGoals().front();
    EXPECT_NEAR(firstGoal->GetTransform().Position().x, first.x, 1e-4f);
    EXPECT_NEAR(firstGoal->GetTransform().Position().z, first.z, 1e-4f);
    const Vector3 second = Ahead(13); // where the replacement will stand
    PlaceNextGoalAbove(second);

    ScoreManager& score = world.Get<ScoreManager>("GameManager");
    ASSERT_TRUE(world.RunUntil([&] { return score.CurrentPoints() == 1; }, 30))
        << "the ball reaches the goal";
    EXPECT_EQ(Goals().CurrentGoalCount(), 1);
    EXPECT_EQ(ball->lives, 3) << "a goal restores every life";
    EXPECT_FALSE(firstGoal->GetComponent<Goal>()->alive);
    ASSERT_EQ(Goals().GetAllGoals().size(), 1u);
    const Ref<Object> replacement = Goals().GetAllGoals().front();
    EXPECT_NE(replacement, firstGoal);
    EXPECT_NEAR(replacement->GetTransform().Position().x, second.x, 1e-4f);
    EXPECT_EQ(world.Get<Text>("PointsLabel").text, "1");

    ASSERT_TRUE(world.RunUntil([&] { return score.CurrentPoints() == 2; }, 30)) << "and the replacement";
    EXPECT_EQ(Goals().CurrentGoalCount(), 2);
    EXPECT_EQ(Goals().GetAllGoals().size(), 1u);
    EXPECT_TRUE(ball->alive);
    world.Seconds(1.6);
    EXPECT_FALSE(firstGoal) << "scored goals go 1.5 s after the hit";
}

} // namespace
