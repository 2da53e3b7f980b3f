// The goal manager on the game's scene: the first goal, counting and replacing, the goal list's
// users, the goals each map change places, and a map with no free place.
#include <gtest/gtest.h>

#include "game/flow/GameManager.h"
#include "game/goals/MultiplierGoal.h"
#include "game/goals/NormalGoal.h"
#include "game/goals/ScoreManager.h"
#include "goals/GoalTestSupport.h"

namespace {

using GoalManagerInPlay = GameInPlay;

// Puts the ball in play by setting its flag, so the first goal is due in the very next frame
// without the start routine. The tutorial is off because its first hint would stop game time as
// soon as the ball is in play.
TEST(GoalManagerStart, TheFirstGoalStandsInTheFirstFrameOfPlayInsideMapZerosRectangle) {
    TestWorld world;
    world.Settings().SetInt("tutorial", 0);
    world.LoadGameScene();
    world.Frames(3);
    GoalManager& goals = world.Get<GoalManager>("GameManager");
    EXPECT_TRUE(goals.GetAllGoals().empty()) << "no goal before play";
    world.Get<PlayerScript>("Ball").isPlaying = true;
    world.Frame();
    ASSERT_EQ(goals.GetAllGoals().size(), 1u);
    const Object& goal = *goals.GetAllGoals().front();
    EXPECT_TRUE(goal.GetComponent<NormalGoal>());
    EXPECT_EQ(goal.Parent(), &world.Get("GameManager"));
    const Vector3 p = goal.GetTransform().Position();
    EXPECT_TRUE(SpawnRectOf(world, "Map0").Contains(p));
    // The flight plane is at y = 1 and the goal is 1.2 high, so its centre belongs at 1.6.
    EXPECT_FLOAT_EQ(p.y, 1.0f + 0.6f) << "half the goal's rendered height above the flight plane";
    world.Frames(5);
    EXPECT_EQ(goals.GetAllGoals().size(), 1u) << "the game manager asks once";
}

TEST_F(GoalManagerInPlay, AScoredNormalGoalIsCountedBeforeItsReplacementIsSought) {
    const Ref<Object> first = Goals().GetAllGoals().front();
    std::vector<std::vector<Ref<Object>>> listAtCount;
    Object& listener = world.GetScene().CreateObject("Listener");
    Goals().OnGoalCountChange.Subscribe(listener, [&](int count) {
        EXPECT_EQ(count, Goals().CurrentGoalCount());
        // Stores a copy of the list as it stands during the announcement, because the replacement
        // changes it before ScoreGoal returns.
        listAtCount.push_back(Goals().GetAllGoals());
    });
    ScoreGoal();
    ASSERT_EQ(listAtCount.size(), 1u);
    EXPECT_EQ(listAtCount[0], std::vector<Ref<Object>>{first})
        << "no replacement yet when the count is heard";
    EXPECT_EQ(Goals().CurrentGoalCount(), 1);
    ASSERT_EQ(Goals().GetAllGoals().size(), 1u);
    EXPECT_NE(Goals().GetAllGoals().front(), first);
    // The Ref is still true, so the object exists although the list no longer holds it. Code that
    // needs live goals must go by the list.
    EXPECT_TRUE(first) << "the scored goal lingers, off the list";
    EXPECT_EQ(world.Get<ScoreManager>("GameManager").CurrentPoints(), 1);
}

TEST_F(GoalManagerInPlay, TheCountIsAnnouncedOncePerChangeAndOnlyOnAChange) {
    std::vector<int> heard;
    Object& listener = world.GetScene().CreateObject("Listener");
    Goals().OnGoalCountChange.Subscribe(listener, [&](int count) { heard.push_back(count); });
    ScoreGoals(3);
    // The count is already 3, so setting it to the same value must not reach the listener.
    Goals().SetCurrentGoalCount(3);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 3}));
}

TEST_F(GoalManagerInPlay, AMultiplierGoalLeavesTheCountAndTheListAlone) {
    world.Frame();
    const std::vector<Ref<Object>> before = Goals().GetAllGoals();
    world.Get<MultiplierGoal>("MultiplierGoal1").GoalDeath();
    // The points go up by one while the count stays at 0, so the two must not be taken for the
    // same number.
    EXPECT_EQ(Goals().CurrentGoalCount(), 0);
    EXPECT_EQ(Goals().GetAllGoals(), before);
    EXPECT_EQ(world.Get<ScoreManager>("GameManager").CurrentPoints(), 1);
}

TEST_F(GoalManagerInPlay, AGoalThatDiesOutOfPlayIsNotScoredAndLeavesTheListWhenItsObjectGoes) {
    // Has to come before GoalDeath, which scores the goal only while the ball is in play.
    ball->isPlaying = false;
    Object& goal = *Goals().GetAllGoals().front();
    goal.GetComponent<Goal>()->GoalDeath();
    EXPECT_EQ(world.Get<ScoreManager>("GameManager").CurrentPoints(), 0);
    EXPECT_EQ(Goals().CurrentGoalCount(), 0);
    EXPECT_EQ(Goals().GetAllGoals().size(), 1u) << "still listed while its object lingers";
    world.Seconds(1.6);
    EXPECT_TRUE(Goals().GetAllGoals().empty());
    EXPECT_EQ(Goals().GetRandomGoal(), nullptr) << "an empty list hands out no goal";
}

TEST_F(GoalManagerInPlay, ARandomGoalIsDrawnUniformlyAndNeverAGoneOne) {
    ScoreGoals(10);
    Transport(); // map 1 gets two goals
    world.Frame();
    // A copy, so that both goals can still be compared after one of them has left the manager's
    // list.
    const std::vector<Ref<Object>> goals = Goals().GetAllGoals();
    ASSERT_EQ(goals.size(), 2u);
    for (const int index : {1, 0, 1}) {
        // Fixes the next random draw, so the goal handed out must be the one at that index. The
        // order 1, 0, 1 shows that both entries can be reached.
        world.engine.GetRandom().Script(index);
        EXPECT_EQ(Goals().GetRandomGoal(), goals[static_cast<std::size_t>(index)].Get());
    }
    world.GetScene().Destroy(*goals[0]);
    // These draws are not scripted. If the destroyed goal could still be drawn, 20 tries would be
    // very unlikely to miss it.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Goals().GetRandomGoal(), goals[1].Get()) << "a goal marked for destruction is skipped";
    }
    // No frame has run since Destroy, yet the list is already down to one entry.
    EXPECT_EQ(Goals().GetAllGoals().size(), 1u);
}

TEST_F(GoalManagerInPlay, TheFirstMapHasOneGoalAndTheKthMapChangePlacesKPlusOne) {
    ASSERT_EQ(Goals().GetAllGoals().size(), 1u)
        << "the map manager started first: its first announcement went unheard";
    ASSERT_EQ(Maps().CurrentMap(), &world.Get("Map0"));
    for (int k = 1; k <= 3; ++k) {
        // Gives the goals still needed to reach a multiple of ten. A count of 0 or 10 gives 10,
        // and 13 would give 7; the result is never 0, so each round scores at least one goal.
        ScoreGoals(10 - Goals().CurrentGoalCount() % 10); // up to the next tenth goal
        ASSERT_TRUE(Teleport()) << "map change " << k;
        // Copied before the transport, since the manager's own list then changes to the new map's
        // goals. The copied Refs turn false once the old objects are destroyed.
        const std::vector<Ref<Object>> old = Goals().GetAllGoals();
        Transport();
        const std::string map = "Map" + std::to_string(k);
        EXPECT_EQ(Maps().CurrentMap(), &world.Get(map));
        world.Frame();
        for (const Ref<Object>& goal : old) {
            EXPECT_FALSE(goal) << "the old map's goals are cleared";
        }
        const auto& goals = Goals().GetAllGoals();
        // Map 1 gets two goals, map 2 three and map 3 four.
        EXPECT_EQ(goals.size(), static_cast<std::size_t>(k + 1)) << map;
        for (const Ref<Object>& goal : goals) {
            EXPECT_TRUE(SpawnRectOf(world, map).Contains(goal->GetTransform().Position())) << map;
        }
        // Without this wait the used teleport could still be in the scene when the next round
        // looks for its own.
        world.Seconds(3.1); // the used teleport goes
    }
}

TEST(GoalManagerFailure, GroundMoreThanFiftyBelowTheSpawnAreaEndsTheGameOnce) {
    TestWorld world;
    world.Settings().SetInt("tutorial", 0);
    world.LoadGameScene();
    // the ground stays where it is; the spawn area rises 52 above the flight plane
    world.Get("Map0").FindChild("SpawnArea")->GetTransform().SetPosition({0, 53, 0});
    world.Frame();
    // Read before the ball is in play, so the checks count only the reload caused by the goal that
    // found no place.
    const int loads = world.engine.SceneLoadCount();
    world.Get<PlayerScript>("Ball").isPlaying = true;
    world.Frame();
    EXPECT_EQ(world.LogCount("Cant place goal, quiting"), 1);
    EXPECT_EQ(world.engine.SceneLoadCount(), loads + 1) << "the game ended and the scene was loaded afresh";
    // The ball of the reloaded scene is not put in play, so no goal is sought there. A second log
    // line or load within these 30 frames would mean that the old failure was acted on again.
    world.Frames(30);
    EXPECT_EQ(world.LogCount("Cant place goal, quiting"), 1);
    EXPECT_EQ(world.engine.SceneLoadCount(), loads + 1);
}

} // namespace
