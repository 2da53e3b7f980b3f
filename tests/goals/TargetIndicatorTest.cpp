// The arrow on the ball: which goal it points at, and when it hides.
#include <gtest/gtest.h>

#include "game/goals/Goal.h"
#include "game/goals/GoalManager.h"
#include "game/goals/TargetIndicator.h"
#include "platform/render/MeshRenderer.h"
#include "support/TestWorld.h"

namespace {

// Fixture on the game's own scene. A test places goals around the ball, runs a frame so that the
// indicator picks its target, and then reads the target position and the arrow's renderer.
class Indicator : public ::testing::Test {
protected:
    void SetUp() override {
        world.LoadGameScene();
        world.Frame();
        // Switched on by hand, since no test here starts a game.
        world.Get("Ball").FindChild("TargetIndicator")->SetActive(true);
        indicator = world.Get("TargetIndicator").GetComponent<TargetIndicator>();
        goals = &world.Get<GoalManager>("GameManager");
    }
    Object& PlaceGoal(const Vector3& at) {
        // SpawnGoal chooses its own place, so the newest goal, at the back of the list, is moved
        // afterwards to where the test wants it.
        goals->SpawnGoal();
        Object& goal = *goals->GetAllGoals().back();
        goal.GetTransform().SetPosition(at);
        return goal;
    }
    bool ArrowShown() { return world.Get("Arrow").GetComponent<MeshRenderer>()->IsEnabled(); }
    Vector3 Pointing() {
        // the arrow's +x axis, in the ground plane
        const Vector3 x = world.Get("TargetIndicator").GetTransform().Right();
        // The height is dropped and the rest scaled back to length 1, so a tilt of the arrow does
        // not affect the comparison.
        return Vector3(x.x, 0, x.z).Normalized();
    }

    TestWorld world;
    TargetIndicator* indicator = nullptr;
    GoalManager* goals = nullptr;
};

TEST_F(Indicator, HiddenWithoutAGoalAndTurnedTowardsTheOriginBeforeAnyTarget) {
    world.Frame();
    EXPECT_FALSE(ArrowShown());
    EXPECT_EQ(indicator->TargetPosition(), Vector3::Zero());
}

TEST_F(Indicator, PointsAtTheNearestStandingNormalGoal) {
    const Vector3 ball = world.Get("Ball").GetTransform().Position();
    // The farther goal is placed first, so taking the first in the list would fail the test.
    PlaceGoal(ball + Vector3(12, 0, 0));
    Object& near = PlaceGoal(ball + Vector3(0, 0, 5));
    world.Frame();
    EXPECT_TRUE(ArrowShown());
    EXPECT_EQ(indicator->TargetPosition(), near.GetTransform().Position());
    // The goal lies straight along +z from the ball, so the expected direction is (0, 0, 1).
    EXPECT_NEAR(Pointing().z, 1.0f, 1e-3f) << "the arrow's +x turns towards the goal";
}

TEST_F(Indicator, SkipsADeadGoalAndKeepsTheEarlierOfTwoEqualOnes) {
    const Vector3 ball = world.Get("Ball").GetTransform().Position();
    // Two goals tie at a distance of 6 and the one at 2 is dead. Counting the dead goal, or
    // letting a later equal one win, would each give a different target.
    Object& first = PlaceGoal(ball + Vector3(6, 0, 0));
    PlaceGoal(ball + Vector3(-6, 0, 0));
    Object& nearest = PlaceGoal(ball + Vector3(0, 0, 2));
    nearest.GetComponent<Goal>()->alive = false;
    world.Frame();
    EXPECT_EQ(indicator->TargetPosition(), first.GetTransform().Position());
}

TEST_F(Indicator, KeepsTheLastTargetWhenEveryGoalIsGone) {
    const Vector3 ball = world.Get("Ball").GetTransform().Position();
    Object& goal = PlaceGoal(ball + Vector3(8, 0, 0));
    world.Frame();
    // Copied while the goal still stands, as the value the indicator has to hold on to after the
    // goal's death.
    const Vector3 last = goal.GetTransform().Position();
    goal.GetComponent<Goal>()->alive = false;
    world.Frame();
    EXPECT_FALSE(ArrowShown());
    EXPECT_EQ(indicator->TargetPosition(), last);
}
} // namespace
