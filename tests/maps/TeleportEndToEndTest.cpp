// A game played headless from the menu reaches map 1: the tenth goal opens the teleport, the ball
// flies in, and the next map has its two goals.
#include <gtest/gtest.h>

#include "goals/GoalTestSupport.h"
#include "platform/physics/Collider.h"

namespace {

TEST_F(PlayedGame, TheTenthGoalOpensTheTeleportAndFlyingInReachesMapOneWithTwoGoals) {
    Goals().SetCurrentGoalCount(9); // nine goals are behind us
    PlaceNextGoalAbove(Ahead(6));
    world.Frames(2);
    ASSERT_TRUE(world.RunUntil([&] { return Goals().CurrentGoalCount() == 10; }, 30));
    Object* teleport = world.GetScene().FindWithTag("Teleport");
    ASSERT_TRUE(teleport) << "the tenth goal opens the way";
    EXPECT_EQ(teleport->GetTransform().Position(), Vector3(0, 0, 0));
    world.Frame(); // the replacement goal takes its colour

    // the ball is sent at the teleport from the west; map 1's goals go off its path
    world.Get("Ball").GetTransform().SetPosition({-3.5f, 1, 0});
    BallBody().SetVelocity({12, 0, 0});
    world.engine.GetRandom().Script({-10, 208, 10, 192});
    ASSERT_TRUE(world.RunUntil([&] { return Maps().CurrentMap() == &world.Get("Map1"); }, 30));
    const Vector3 arrived = BallPosition();
    EXPECT_NEAR(arrived.x, 200, 1e-4f);
    EXPECT_NEAR(arrived.z, 0, 1e-4f);
    EXPECT_EQ(arrived.y, 1.0f) << "the ball keeps its height";

    world.Seconds(1.5); // over the bridge and the east field; the last scored goal is gone by now
    ASSERT_TRUE(ball->alive);
    const std::vector<Vector3> goals = ActiveNormalGoalsIn(world.Dump());
    ASSERT_EQ(goals.size(), 2u);
    for (const Vector3& goal : goals) {
        EXPECT_TRUE(SpawnRectOf(world, "Map1").Contains(goal)) << goal.x << ", " << goal.z;
    }
    const Object* used = world.GetScene().FindWithTag("Teleport");
    ASSERT_TRUE(used) << "the used teleport lingers for 3 s";
    EXPECT_EQ(used->GetTransform().Position(), Vector3(200, 1, 0));
    EXPECT_FALSE(used->GetComponent<Collider>()->IsEnabled());
}

} // namespace
