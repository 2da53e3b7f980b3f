// The score manager: points and multiplier behind observable setters, the multiplier operations,
// the HUD labels and the floating text at a scored goal.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/goals/FloatingText.h"
#include "game/goals/ScoreManager.h"
#include "platform/render/TextMesh.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

namespace {

// Calls one score manager directly in a small hand-written scene, with no ball or physics.
// ScoreWorld subscribes to its two events before the first frame, so heard shows what a call
// raised, while the labels, the pulse count and the text under a goal show what it displayed. Both
// labels start as "authored", which tells an unwritten label from a rewritten one. Tests run a
// frame first, since the start step sets the multiplier to 1, and many then clear heard to drop
// what the preparation raised.
const char* kScoreScene = R"({
  "templates": [
    {"name": "GoalScoreText", "components": [{"type": "TextMesh", "text": "?"}, {"type": "FloatingText"}]}
  ],
  "objects": [
    {"name": "GameManager", "components": [
      {"type": "ScoreManager", "pointText": "/Points#Text", "multiplierText": "/Multiplier#Text",
       "goalScoreText": "@GoalScoreText"}
    ], "children": [
      {"name": "Goal", "tag": "Goal", "position": [4, 1, 6], "rotation": [0, 30, 0]},
      {"name": "GreenGoal", "tag": "Goal", "position": [-4, 1, 6], "components": [{"type": "MultiplierGoal"}]}
    ]},
    {"name": "Points", "components": [
      {"type": "Text", "text": "authored"},
      {"type": "Animator", "defaultState": "Rest", "states": [
        {"name": "Rest", "duration": 0.1}, {"name": "Pulse", "trigger": "updateScore", "duration": 0.1, "next": "Rest"}]}
    ]},
    {"name": "Multiplier", "components": [{"type": "Text", "text": "authored"}]}
  ]
})";

// Every value each event carried, in order.
struct Heard {
    std::vector<int> scores;
    std::vector<int> multipliers;
};

class ScoreWorld : public TestWorld {
public:
    // Listens from before the start step, so the start's own changes are heard too.
    ScoreWorld() {
        Load(kScoreScene);
        ScoreManager& sm = Score();
        Object& listener = Get("Points");
        sm.OnScoreChange.Subscribe(listener, [this](int v) { heard.scores.push_back(v); });
        sm.OnMultiplierChange.Subscribe(listener, [this](int v) { heard.multipliers.push_back(v); });
    }
    ScoreManager& Score() { return Get<ScoreManager>("GameManager"); }
    // Returned by reference so that a test can put its own marker in the label and see whether it
    // survives.
    std::string& PointsLabel() { return Get<Text>("Points").text; }
    std::string& MultiplierLabel() { return Get<Text>("Multiplier").text; }
    // Counts triggers rather than looking at the state, because Pulse goes back to Rest after 0.1
    // s.
    int Pulses() { return Get<Animator>("Points").TriggerCount("updateScore"); }
    Object& Goal() { return Get("Goal"); }

    Heard heard;
};

TEST(ScoreManager, StartSetsZeroPointsSilentlyAndAMultiplierOfOneAudibly) {
    ScoreWorld world;
    EXPECT_EQ(world.Score().CurrentMultiplier(), 0) << "0 until start";
    world.Frame();
    EXPECT_EQ(world.Score().CurrentPoints(), 0);
    EXPECT_EQ(world.Score().CurrentMultiplier(), 1);
    // Points go from 0 to 0, which is no change and raises nothing; the multiplier goes from 0 to
    // 1 and is heard once.
    EXPECT_TRUE(world.heard.scores.empty());
    EXPECT_EQ(world.heard.multipliers, std::vector<int>{1});
    EXPECT_EQ(world.PointsLabel(), "authored") << "start writes no label";
    EXPECT_EQ(world.MultiplierLabel(), "authored");
}

TEST(ScoreManager, SettersRaiseOnlyOnARealChangeAfterStoringIt) {
    ScoreWorld world;
    world.Frame();
    world.heard = {};
    // Points never take -1 here, so the value also shows whether the handler ran at all.
    int seenInHandler = -1;
    world.Score().OnScoreChange.Subscribe(world.Goal(),
                                          [&](int) { seenInHandler = world.Score().CurrentPoints(); });
    world.Score().SetCurrentPoints(0);
    world.Score().SetCurrentMultiplier(1);
    EXPECT_TRUE(world.heard.scores.empty());
    EXPECT_TRUE(world.heard.multipliers.empty());
    world.Score().SetCurrentPoints(7);
    world.Score().SetCurrentPoints(7);
    world.Score().SetCurrentMultiplier(4);
    EXPECT_EQ(world.heard.scores, std::vector<int>{7});
    EXPECT_EQ(world.heard.multipliers, std::vector<int>{4});
    EXPECT_EQ(seenInHandler, 7) << "the value is stored before the event";
}

// Each operation from a starting multiplier: the multiplier after it, the events it raised and
// whether the label was written ("authored" means untouched).
TEST(ScoreManager, MultiplierOperations) {
    struct Case {
        const char* name;
        int from;
        std::function<void(ScoreManager&, Object& star)> op;
        int to;
        std::vector<int> events;
        const char* label;
    };
    const auto triggered = [](ScoreManager& sm, Object& star) { sm.TriggeredStar(star); };
    // The star here was never triggered, yet the rows from 3 and 2 still drop by one: RemoveStar
    // does not ask whether the star was counted.
    const auto removed = [](ScoreManager& sm, Object& star) { sm.RemoveStar(star); };
    const auto doubled = [](ScoreManager& sm, Object&) { sm.DoubleMutliplier(); };
    const auto leftGravity = [](ScoreManager& sm, Object&) { sm.PlayerLeftGravity(); };
    const auto hitStar = [](ScoreManager& sm, Object&) { sm.HitStar(); };
    // At 1 the two ways down differ: RemoveStar leaves the label untouched, while
    // PlayerLeftGravity rewrites it as x1 with no event.
    const Case cases[] = {
        {"a new star adds one", 1, triggered, 2, {2}, "x2"},
        {"removing lowers by one", 3, removed, 2, {2}, "x2"},
        {"removing at 2 gives 1", 2, removed, 1, {1}, "x1"},
        {"removing at 1 does nothing at all", 1, removed, 1, {}, "authored"},
        {"doubling", 3, doubled, 6, {6}, "x6"},
        {"doubling 0 changes nothing but the label", 0, doubled, 0, {}, "x0"},
        {"free flight resets", 4, leftGravity, 1, {1}, "x1"},
        {"free flight at 1 only writes the label", 1, leftGravity, 1, {}, "x1"},
        {"a star death resets", 5, hitStar, 1, {1}, "x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world per row, so neither a counted star nor a label text leaks into the next.
        ScoreWorld world;
        world.Frame();
        world.Score().SetCurrentMultiplier(c.from);
        world.heard = {};
        c.op(world.Score(), world.Goal());
        EXPECT_EQ(world.Score().CurrentMultiplier(), c.to);
        EXPECT_EQ(world.heard.multipliers, c.events);
        EXPECT_EQ(world.MultiplierLabel(), c.label);
    }
}

TEST(ScoreManager, StarCountsOncePerSpellAndAgainAfterAReset) {
    struct Case {
        const char* name;
        std::function<void(ScoreManager&)> reset;
    };
    const Case cases[] = {
        {"free flight", [](ScoreManager& sm) { sm.PlayerLeftGravity(); }},
        {"a star death", [](ScoreManager& sm) { sm.HitStar(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScoreWorld world;
        world.Frame();
        Object& star = world.Goal();
        world.Score().TriggeredStar(star);
        // The first catch wrote x2, so a marker is needed to tell a second write of the same text
        // from none.
        world.MultiplierLabel() = "untouched";
        world.Score().TriggeredStar(star);
        EXPECT_EQ(world.Score().CurrentMultiplier(), 2);
        EXPECT_EQ(world.MultiplierLabel(), "untouched") << "a second catch does not even write the label";
        world.Score().RemoveStar(star);
        // Step by step: the first catch gives 2, the second changes nothing, removal gives 1, and
        // this catch leaves 1 because the star is still on record.
        world.Score().TriggeredStar(star);
        EXPECT_EQ(world.Score().CurrentMultiplier(), 1) << "a removed star stays counted until the reset";
        // The multiplier is already 1, so what the reset changes here is that the star may count
        // again.
        c.reset(world.Score());
        world.Score().TriggeredStar(star);
        EXPECT_EQ(world.Score().CurrentMultiplier(), 2);
    }
}

TEST(ScoreManager, NormalGoalScoresAtTheMultiplierThenRefreshesTheHud) {
    ScoreWorld world;
    world.Frame();
    world.Score().SetCurrentPoints(10);
    world.Score().SetCurrentMultiplier(3);
    world.heard = {};
    // Filled inside the event, while HitGoal is still running: the points are already 13 but the
    // label has not been written.
    std::string labelWhenHeard;
    world.Score().OnScoreChange.Subscribe(world.Goal(), [&](int) { labelWhenHeard = world.PointsLabel(); });

    world.Score().HitGoal(world.Goal());
    EXPECT_EQ(world.Score().CurrentPoints(), 13);
    EXPECT_EQ(world.heard.scores, std::vector<int>{13});
    EXPECT_EQ(labelWhenHeard, "authored") << "score handlers run before the HUD changes";
    EXPECT_EQ(world.PointsLabel(), "13");
    // SetCurrentPoints(10) above neither pulsed nor wrote the label; HitGoal does both after 10 +
    // 3 = 13 is stored.
    EXPECT_EQ(world.Pulses(), 1);

    Object* floating = world.Goal().FindChild("GoalScoreText");
    ASSERT_NE(floating, nullptr) << "the text rides with its goal";
    EXPECT_NE(floating->GetComponent<FloatingText>(), nullptr);
    EXPECT_EQ(floating->GetComponent<TextMesh>()->text, "3");
    EXPECT_TRUE(Vector3::Approximately(floating->GetTransform().Position(), {4, 1, 6}));
    const Vector3 up = floating->GetTransform().Up();
    // The goal is authored turned 30 degrees about y. If the text took that turn on, its up vector
    // would be 30 degrees off and the dot near 0.87, so this checks a fixed world rotation.
    const Vector3 expected = Quaternion::Euler(90, -40, 0) * Vector3::Up();
    EXPECT_NEAR(Vector3::Dot(up, expected), 1.0f, 1e-4f) << "laid flat, turned towards the camera";
}

TEST(ScoreManager, MultiplierGoalDoublesThenScoresAndShowsX2) {
    ScoreWorld world;
    world.Frame();
    world.Score().SetCurrentMultiplier(3);
    Object& green = world.Get("GreenGoal");
    // Order is up to the caller, since HitGoal does not double: 3 x 2 = 6, then 0 + 6 = 6 points.
    // Scoring first would give 3.
    world.Score().DoubleMutliplier(); // as the goal does when the ball enters it
    world.Score().HitGoal(green);
    EXPECT_EQ(world.MultiplierLabel(), "x6");
    EXPECT_EQ(world.Score().CurrentPoints(), 6);
    EXPECT_EQ(green.FindChild("GoalScoreText")->GetComponent<TextMesh>()->text, "x2");
}

TEST(ScoreManager, GoalWorthNothingLeavesThePointsButStillShows) {
    ScoreWorld world;
    world.Frame();
    world.Score().SetCurrentMultiplier(0);
    world.Score().HitGoal(world.Goal());
    EXPECT_EQ(world.Score().CurrentPoints(), 0);
    // 0 + 0 leaves the stored points unchanged, so no event is raised, yet the label, pulse and
    // floating text follow all the same. The HUD refresh therefore does not hang on the score
    // event.
    EXPECT_TRUE(world.heard.scores.empty());
    EXPECT_EQ(world.PointsLabel(), "0");
    EXPECT_EQ(world.Pulses(), 1);
    EXPECT_EQ(world.Goal().FindChild("GoalScoreText")->GetComponent<TextMesh>()->text, "0");
}

TEST(ScoreManager, FloatingTextGoesWithItsGoal) {
    ScoreWorld world;
    world.Frame();
    world.Score().HitGoal(world.Goal());
    // A Ref goes empty when its object is destroyed, so it can be asked after the frame, when a
    // plain pointer could not.
    const Ref<Object> floating(world.Goal().FindChild("GoalScoreText"));
    world.GetScene().Destroy(world.Goal());
    world.Frame();
    EXPECT_FALSE(floating);
}
} // namespace
