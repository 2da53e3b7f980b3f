// The hazard scheduler: score thresholds, the weighted choice among unlocked kinds, placement on
// free ground of the current map, clearing on a map change; and the death sequence every kind
// shares.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "game/effects/DebrisPooler.h"
#include "game/goals/ScoreManager.h"
#include "game/hazards/BaseHazzard.h"
#include "game/hazards/HazzardHandler.h"
#include "game/hazards/StarDeathExplosion.h"
#include "game/maps/MapManager.h"
#include "hazards/HazardScene.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/MeshRenderer.h"

namespace hazards {
namespace {

// Drives the hazard scheduler through score changes and checks which kind it picks, when it picks,
// where the hazard lands and what a map change leaves behind. A score set on the ScoreManager
// reaches the scheduler within the same call, so tests read its count and threshold right
// afterwards without running a frame. Random numbers are scripted before the score changes, in the
// order the scheduler uses them: first the kind, then z and x of each candidate spot. The
// parameterised tests at the end place each template directly, without the scheduler, and follow
// its death in game time at 30 frames a second.
class Scheduler : public HazardWorld {
protected:
    // Goes through the ScoreManager rather than calling the scheduler, so the tests also cover the
    // link between the two. Placement happens inside this call, so script the random numbers
    // before it.
    void SetScore(int points) { world.Get<ScoreManager>("GameManager").SetCurrentPoints(points); }
    // The kind a template's component is registered as ("StarDeathExplosion", ...).
    static std::string KindOf(const BaseHazzard* kind) { return kind ? kind->TypeName() : "none"; }
};

// ---- the weighted choice ------------------------------------------------------------------------

struct WeightedCase {
    // Handed straight to SelectHazzard, so thresholds and placement play no part in these cases.
    int score;
    std::vector<std::string> list; // the weighted list, index by index
};

// The lists show the weights as repeated entries: three for the bomb and one for each of the
// others. At score 51 the list has five entries, so the bomb's share is 3/5 = 0.6 and the other
// two have 1/5 = 0.2 each.
TEST_F(Scheduler, EachScoreDrawsFromTheKindsItHasUnlockedByWeight) {
    const std::string B = "StarDeathExplosion", T = "GoalTransporter", L = "ProjectileHazzard";
    const std::vector<WeightedCase> cases{
        {11, {B, B, B}},         // the bomb alone, just above its unlock score
        {30, {B, B, B}},         // equal to the transporter's unlock score is not enough
        {31, {B, B, B, T}},      //
        {50, {B, B, B, T}},      //
        {51, {B, B, B, T, L}},   // every kind, in array order, each as often as its weight
        {1000, {B, B, B, T, L}}, //
    };
    for (const WeightedCase& c : cases) {
        SCOPED_TRACE("score " + std::to_string(c.score));
        // each index of the list names its entry
        for (std::size_t index = 0; index < c.list.size(); ++index) {
            // The next draw returns this number, which picks the list entry at that index: at
            // score 31, index 3 must give the transporter.
            world.engine.GetRandom().Script(static_cast<double>(index));
            EXPECT_EQ(KindOf(Handler().SelectHazzard(c.score)), c.list[index]) << "drawn index " << index;
        }
        // and free draws show the list has no other entries: the odds are the weights' shares
        std::map<std::string, int> expected;
        for (const std::string& kind : c.list) {
            ++expected[kind];
        }
        std::map<std::string, int> drawn;
        const int draws = 2000;
        for (int i = 0; i < draws; ++i) {
            ++drawn[KindOf(Handler().SelectHazzard(c.score))];
        }
        for (const auto& [kind, count] : drawn) {
            // A kind that should not be in the list gets share 0. One stray entry beside five
            // would be drawn about 1/6 = 0.17 of the time, far beyond the 0.04 allowed, while the
            // normal scatter over 2000 draws is about 0.01. The count test comes first because
            // operator[] would insert the missing kind.
            const double share = expected.count(kind) ? double(expected[kind]) / c.list.size() : 0.0;
            EXPECT_NEAR(count / double(draws), share, 0.04) << kind;
        }
    }
}

TEST_F(Scheduler, NoKindIsUnlockedAtOrBelowTheBombsScoreAndNothingIsDrawn) {
    for (const int score : {-5, 0, 9, 10}) {
        world.engine.GetRandom().Script(0.0);
        EXPECT_EQ(Handler().SelectHazzard(score), nullptr) << "score " << score;
        // The one scripted number must still be waiting, which shows that the choice returned
        // before asking for a random index into an empty list.
        EXPECT_EQ(world.engine.GetRandom().ScriptedLeft(), 1u) << "an empty list draws no number";
        world.engine.GetRandom().Seed(1);
    }
}

// ---- thresholds ---------------------------------------------------------------------------------

struct Step {
    // Applied on top of the state the earlier steps left, so the order of the steps matters.
    int score;
    int hazzards;  // getHazzardCount after the change
    int threshold; // nextHazzardScore after the change
};

struct SequenceCase {
    const char* name;
    std::string hazzards; // the scheduler's kinds
    std::vector<Step> steps;
};

// A score must exceed the threshold, and one change handles one threshold even if it passes
// several. In the leap case 40 beats 10 and places one hazard, raising the threshold to 25; 41
// then beats 25 and 42 beats 40, giving 55, which 43 does not reach.
TEST_F(Scheduler, ScoreChangesPlaceAtMostOneHazardEachAndRaiseTheThresholdOneStep) {
    const std::string allKinds = R"(["@Bomb#StarDeathExplosion", "@Transporter#GoalTransporter",
                                     "@Launcher#ProjectileHazzard"])";
    const std::vector<SequenceCase> cases{
        {"reaching ten is not passing it", allKinds, {{9, 0, 10}, {10, 0, 10}, {11, 1, 25}}},
        {"a leap over two thresholds is made up one change at a time",
         allKinds,
         {{8, 0, 10}, {40, 1, 25}, {41, 2, 40}, {42, 3, 55}, {43, 3, 55}}},
        {"with no kinds every threshold still passes",
         "[]",
         {{11, 0, 25}, {26, 0, 40}, {60, 0, 55}, {61, 0, 70}}},
        {"thresholds rise by fifteen",
         allKinds,
         {{11, 1, 25}, {25, 1, 25}, {26, 2, 40}, {41, 3, 55}, {56, 4, 70}}},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, so that count and threshold start again from 0 and 10.
        Build(HazardSceneJson(c.hazzards));
        ASSERT_EQ(Handler().nextHazzardScore, 10);
        ASSERT_EQ(Handler().hazzardScoreIncrement, 15);
        for (const Step& step : c.steps) {
            SetScore(step.score);
            EXPECT_EQ(Handler().getHazzardCount(), step.hazzards) << "after the score became " << step.score;
            EXPECT_EQ(Handler().nextHazzardScore, step.threshold) << "after the score became " << step.score;
        }
        // Compares the scheduler's own count with the objects really in the scene; no hazard dies
        // in these steps, so the two must agree.
        EXPECT_EQ(CountTagged("Hazzard"), c.steps.back().hazzards);
    }
}

TEST_F(Scheduler, AHazardStandsOnFreeGroundOfTheCurrentMapAsAChildOfTheScheduler) {
    // z is drawn before x, so 3.0 becomes z and -4.0 becomes x. Swapping the order of the draws in
    // the scheduler would break the position checks below.
    world.engine.GetRandom().Script({0.0, 3.0, -4.0}); // the bomb, then z and x of the first candidate
    SetScore(11);
    ASSERT_EQ(Handler().getHazzardCount(), 1);
    const Object& bomb = *Handler().currentHazzards.front();
    EXPECT_EQ(bomb.tag, "Hazzard");
    EXPECT_NE(bomb.GetComponent<StarDeathExplosion>(), nullptr);
    EXPECT_EQ(bomb.Parent(), &world.Get("GameManager"));
    EXPECT_FALSE(bomb.IsTemplate());
    const Vector3 p = bomb.GetTransform().Position();
    const float halfHeight = 0.5f * Template("Bomb").GetComponent<MeshRenderer>()->WorldBounds().size.y;
    EXPECT_NEAR(p.x, -4.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    EXPECT_NEAR(p.y, halfHeight, 1e-4f) << "half the template's height above the spawn area";
}

TEST_F(Scheduler, ASecondHazardIsKeptClearOfTheFirst) {
    world.engine.GetRandom().Script({0.0, 2.0, 2.0}); // the first bomb at (2, 2)
    SetScore(11);
    // The first pair (2, 2) is taken by the first bomb and must be rejected, which costs two
    // numbers; the next pair gives z = 8 and x = -8. At score 26 the bomb is still the one
    // unlocked kind, so index 0 is valid.
    world.engine.GetRandom().Script({0.0, 2.0, 2.0, 8.0, -8.0}); // the same spot first, then a free one
    SetScore(26);
    ASSERT_EQ(Handler().getHazzardCount(), 2);
    const Vector3 second = Handler().currentHazzards[1]->GetTransform().Position();
    EXPECT_NEAR(second.x, -8.0f, 1e-4f);
    EXPECT_NEAR(second.z, 8.0f, 1e-4f);
}

TEST_F(Scheduler, NoFreeGroundEndsTheGameButTheHazardIsStillPlaced) {
    // a spawn area far above its ground: every candidate fails the ground test
    world.Get("MapManager").FindChild("Map0")->FindChild("SpawnArea")->GetTransform().SetPosition({0, 80, 0});
    // The spawn area has to be moved before this call, because the search for a spot runs inside
    // it.
    SetScore(11);
    EXPECT_EQ(world.LogCount("Cant place hazzard, quiting"), 1);
    EXPECT_EQ(Handler().getHazzardCount(), 1);
    EXPECT_TRUE(Handler().currentHazzards.front());
}

// ---- map changes --------------------------------------------------------------------------------

TEST_F(Scheduler, AMapChangeDestroysEveryHazardYetTheCountKeepsThem) {
    // Three changes pass 10, 25 and 40 in turn, so three hazards stand and the threshold is 55.
    SetScore(11);
    SetScore(26);
    SetScore(41);
    ASSERT_EQ(Handler().getHazzardCount(), 3);
    Handler().currentHazzards[0]->GetComponent<BaseHazzard>()->HazzardDeath();
    world.Seconds(2.0); // the first one has died and gone by itself
    // The list keeps its entry, but the reference in it now tests false. The map change below must
    // therefore cope with an entry whose object is already gone.
    ASSERT_FALSE(Handler().currentHazzards[0]);

    Object& map1 = *world.Get("MapManager").FindChild("Map1");
    world.Get<MapManager>("MapManager").SetCurrentMap(&map1);
    EXPECT_EQ(Handler().map.Get(), &map1);
    world.Frame();
    EXPECT_EQ(CountTagged("Hazzard"), 0);
    EXPECT_EQ(Handler().getHazzardCount(), 3) << "destroyed hazards stay counted";
    EXPECT_EQ(Handler().nextHazzardScore, 55) << "the schedule goes on where it stood";

    // 56 is the first score above 55. The count becomes 4 because the three destroyed hazards keep
    // their places in the list, which is also why the new one is read from the back.
    SetScore(56);
    ASSERT_EQ(Handler().getHazzardCount(), 4);
    const Vector3 p = Handler().currentHazzards.back()->GetTransform().Position();
    EXPECT_NEAR(p.x, 200.0f, 10.0f) << "placed inside the new map's spawn area";
    EXPECT_NEAR(p.z, 0.0f, 10.0f);
}

// Both sides must hold the same map object, since hazards are placed on the map the scheduler was
// last told of.
TEST_F(Scheduler, TheFirstMapAnnouncementReachesTheSchedulerAndDestroysNothing) {
    EXPECT_EQ(Handler().map.Get(), world.Get("MapManager").FindChild("Map0"));
    EXPECT_EQ(world.Get<MapManager>("MapManager").CurrentMap(), world.Get("MapManager").FindChild("Map0"));
}

// ---- the death sequence, the same for every kind ------------------------------------------------

class DeathSequence : public HazardWorld, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeathSequence, TheBallTouchingAHazardSilencesItBurstsItBlackAndRemovesItLater) {
    Ref<Object> hazzard;
    PlaceAndStart(GetParam(), {5, 1, 5}, hazzard);
    // Drops sounds from placing and starting, so that the first entry in the history must come
    // from the death.
    world.engine.GetAudio().ClearHistory();
    MoveBallTo({5, 1, 5});
    world.Frame();
    const float diedAt = Now();

    ASSERT_TRUE(hazzard);
    const BaseHazzard& kind = *hazzard->GetComponent<BaseHazzard>();
    EXPECT_FALSE(kind.alive);
    // Asserted before front() is used, which is undefined on an empty history.
    ASSERT_FALSE(world.engine.GetAudio().History().empty());
    EXPECT_EQ(world.engine.GetAudio().History().front().clip, "hazardDeath");
    EXPECT_FALSE(hazzard->GetComponent<Collider>()->IsEnabled()) << "it no longer meets the ball";
    EXPECT_FALSE(hazzard->GetComponent<MeshRenderer>()->IsEnabled());
    int blackDebris = 0;
    for (const Ref<Object>& cube : DebrisPooler::instance->PooledObjects()) {
        if (cube->ActiveInHierarchy()) {
            EXPECT_EQ(cube->GetComponent<MeshRenderer>()->material.GetColor(), Color(0, 0, 0, 1));
            ++blackDebris;
        }
    }
    EXPECT_EQ(blackDebris, 8) << "a 2 x 2 x 2 burst";

    MoveBallTo(kBallParked);
    // Stops one frame short of the removal: 1.5 s is 45 frames, so the object must still exist
    // after 44 and be gone after 45. The reference `kind` must not be used past that point.
    RunTo(diedAt + 1.5f - 1.0f / 30.0f);
    EXPECT_TRUE(hazzard) << "lingers, invisible, for 1.5 s";
    RunTo(diedAt + 1.5f);
    EXPECT_FALSE(hazzard);
}

TEST_P(DeathSequence, OtherObjectsEnteringTheTriggerAreIgnored) {
    Ref<Object> hazzard;
    PlaceAndStart(GetParam(), {5, 1, 5}, hazzard);
    Object& crate = world.GetScene().CreateObject("Crate");
    crate.GetTransform().SetPosition({5, 1, 5});
    crate.AddComponent<SphereCollider>();
    // Kinematic, so that gravity and contacts do not move the crate out of the hazard during the
    // three frames.
    crate.AddComponent<Rigidbody>().isKinematic = true;
    world.Frames(3);
    EXPECT_TRUE(hazzard->GetComponent<BaseHazzard>()->alive);
}

// The death sound serves as the counter: a second pass through the sequence would add a second
// entry to the history.
TEST_P(DeathSequence, AHazardDiesOnceEvenWhenToldTwice) {
    Ref<Object> hazzard;
    PlaceAndStart(GetParam(), {5, 1, 5}, hazzard);
    BaseHazzard& kind = *hazzard->GetComponent<BaseHazzard>();
    world.engine.GetAudio().ClearHistory();
    kind.HazzardDeath();
    kind.HazzardDeath();
    EXPECT_EQ(world.engine.GetAudio().History().size(), 1u);
}

// Runs each DeathSequence test once per template, three tests times three names. A new kind is
// covered by adding its template's name here.
INSTANTIATE_TEST_SUITE_P(EveryKind, DeathSequence, ::testing::Values("Bomb", "Transporter", "Launcher"));

} // namespace
} // namespace hazards
