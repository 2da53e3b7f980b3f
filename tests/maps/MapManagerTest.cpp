// The map manager and the level teleport on the game's scene: the first announcement, when a
// teleport stands, carrying the ball across, and what may not stand in a teleport.
#include <gtest/gtest.h>

#include "game/maps/LevelTP.h"
#include "goals/GoalTestSupport.h"
#include "platform/physics/Collider.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/TrailRenderer.h"

namespace {

using MapsInPlay = GameInPlay;

// Plays the game scene goal by goal and checks when a teleport appears, what using it does to the
// ball and the current map, and what it clears from its surroundings. Goals make the manager place
// a teleport below the current map's spawn area; transporting moves the ball on, announces the
// next map and leaves the used teleport standing for 3 s. While one stands no other is placed, so
// tests that go through several maps must wait for the old one to go. In this first test the
// listener subscribes before any frame runs, because the announcement comes with the start step.
TEST(MapManagerStart, AnnouncesMapZeroOnceAtStart) {
    TestWorld world;
    world.Settings().SetInt("tutorial", 0);
    world.LoadGameScene();
    MapManager& maps = world.Get<MapManager>("MapManager");
    EXPECT_EQ(maps.CurrentMap(), nullptr) << "none until start";
    std::vector<std::string> heard;
    Object& listener = world.GetScene().CreateObject("Listener");
    maps.OnMapChange.Subscribe(listener, [&](Object& map) { heard.push_back(map.name); });
    world.Frames(3);
    EXPECT_EQ(heard, std::vector<std::string>{"Map0"});
    EXPECT_EQ(maps.CurrentMap(), &world.Get("Map0"));
}

TEST_F(MapsInPlay, TheTenthGoalPlacesTheTeleportOnTheGroundBelowTheSpawnArea) {
    ScoreGoals(9);
    EXPECT_EQ(Teleport(), nullptr);
    ScoreGoal();
    Object* teleport = Teleport();
    ASSERT_NE(teleport, nullptr);
    EXPECT_EQ(teleport->Parent(), &world.Get("MapManager"));
    EXPECT_TRUE(teleport->GetComponent<LevelTP>());
    // Map 0 lies at the origin, which lets the next check measure a goal's distance from the
    // teleport by its own x and z.
    EXPECT_EQ(teleport->GetTransform().Position(), Vector3(0, 0, 0))
        << "on the ground top below map 0's spawn area";
    for (const Ref<Object>& goal : Goals().GetAllGoals()) {
        // The height is left out: the 1.5 units are a distance along the ground.
        const Vector3 p = goal->GetTransform().Position();
        EXPECT_GT(Vector3(p.x, 0, p.z).Magnitude(), 1.5f) << "the replacement keeps off the teleport";
    }
    ScoreGoals(3);
    EXPECT_EQ(world.GetScene().FindObjectsWithTag("Teleport").size(), 1u)
        << "goals while it stands change nothing";
    EXPECT_EQ(Maps().CurrentMap(), &world.Get("Map0"));
}

TEST_F(MapsInPlay, TransportCarriesTheBallToTheNextSpawnAreaAtItsOwnHeight) {
    ScoreGoals(10);
    Object& teleport = *Teleport();
    // The plain reference cannot tell whether the object still exists; this handle turns false
    // when it is removed.
    const Ref<Object> handle(teleport);
    std::vector<std::string> heard;
    Object& listener = world.GetScene().CreateObject("Listener");
    // Subscribed after map 0 was announced, so the list must hold Map1 alone.
    Maps().OnMapChange.Subscribe(listener, [&](Object& map) { heard.push_back(map.name); });
    Object& ballObject = world.Get("Ball");
    TrailRenderer& trail = world.Get<TrailRenderer>("Ball");
    trail.SetEnabled(true);
    for (int i = 0; i < 3; ++i) { // the trail grows behind the ball, out of every goal's way
        ballObject.GetTransform().SetPosition({float(i), 1.25f, -21});
        world.Frame();
    }
    ASSERT_FALSE(trail.Points().empty());
    ASSERT_EQ(Maps().CurrentMap(), &world.Get("Map0"));

    Maps().TransportPlayer();
    EXPECT_EQ(heard, std::vector<std::string>{"Map1"});
    // x and z come from map 1's spawn area, while y stays at the 1.25 the ball had before.
    EXPECT_EQ(ballObject.GetTransform().Position(), Vector3(200, 1.25f, 0));
    EXPECT_TRUE(trail.Points().empty()) << "the trail is erased";
    EXPECT_FALSE(ball->isTeleporting);
    EXPECT_FALSE(teleport.GetComponent<Collider>()->IsEnabled()) << "it cannot fire twice";
    // The used teleport travels along to the new map and stands there for its last 3 s.
    EXPECT_EQ(teleport.GetTransform().Position(), Vector3(200, 1, 0));
    ParkBall();
    // 2.9 s and then 0.2 s more put the two checks on either side of the 3 s limit.
    world.Seconds(2.9);
    EXPECT_TRUE(handle);
    world.Seconds(0.2);
    EXPECT_FALSE(handle) << "removed 3 s after use";
}

TEST_F(MapsInPlay, GoalsScoredWhileATeleportStandsPassTheTriggerAndTheNextTeleportWaitsForTheOldOneToGo) {
    ScoreGoals(12);
    Transport(); // at 12, on to map 1; the next teleport is due at 20
    // Scored quickly enough for the used teleport to be still standing, so none of these goals can
    // place a new one.
    ScoreGoals(9);
    EXPECT_EQ(Goals().CurrentGoalCount(), 21);
    EXPECT_EQ(Maps().CurrentMap(), &world.Get("Map1"));
    ASSERT_TRUE(Teleport()) << "the used teleport still stands for its 3 s";
    EXPECT_EQ(Teleport()->GetTransform().Position(), Vector3(200, 1, 0));
    world.Seconds(3.1);
    // The old one's removal does not bring a new teleport by itself; the next goal, the 22nd,
    // does.
    EXPECT_EQ(Teleport(), nullptr);
    ScoreGoal();
    ASSERT_TRUE(Teleport()) << "the first goal after it went";
    // Height 0 is the ground of map 1. The used teleport stood at height 1, so this is a new one.
    EXPECT_EQ(Teleport()->GetTransform().Position(), Vector3(200, 0, 0));
}

TEST_F(MapsInPlay, TheLastMapHasNoTeleport) {
    for (int k = 1; k <= 3; ++k) {
        ScoreGoals(10);
        ASSERT_TRUE(Teleport());
        Transport();
        // Lets the used teleport go; otherwise it would block the next one, and Teleport() could
        // find the old one in the following round.
        world.Seconds(3.1);
    }
    ASSERT_EQ(Maps().CurrentMap(), &world.Get("Map3"));
    ScoreGoals(25);
    EXPECT_EQ(Teleport(), nullptr);
    EXPECT_EQ(Maps().CurrentMap(), &world.Get("Map3"));
}

TEST_F(MapsInPlay, WithoutGroundWithinTenBelowTheSpawnAreaNoTeleportIsPlacedAndTheGameStaysOnTheMap) {
    // the ground sinks 15: goals still find it (within 50), the teleport's ray (10) does not
    world.Get("Map0").FindChild("Ground")->GetTransform().SetPosition({0, -15.5f, 0});
    ScoreGoals(14);
    EXPECT_EQ(Teleport(), nullptr);
    EXPECT_EQ(Maps().CurrentMap(), &world.Get("Map0"));
    // Play goes on: a goal still stands although the teleport could not be placed.
    EXPECT_EQ(Goals().GetAllGoals().size(), 1u);
}

TEST_F(MapsInPlay, StarsDeadStarsAndHazardsCannotStandInATeleportOthersCan) {
    struct Case {
        // The tag decides, not the kind of collider: Hazzard is listed both solid and as a trigger
        // and goes either way, while BodyClickTrigger stays although its name begins with Body.
        const char* tag;
        bool trigger;
        bool withBody; // a locked, gravity-free body, as stars have
        bool destroyed;
    };
    const Case cases[] = {
        {"Body", false, true, true},
        {"DeadStar", true, false, true},
        {"Hazzard", false, false, true},
        {"Hazzard", true, false, true},
        {"Goal", true, false, false},
        {"Untagged", false, false, false},
        {"BodyClickTrigger", true, false, false},
    };
    std::vector<Ref<Object>> standing;
    // Seven spheres of radius 0.2 in steps of 0.4 run from z = -1.2 to 1.2, side by side without
    // overlapping. The outermost is about 1.44 from the teleport's centre along the ground.
    float z = -1.2f;
    for (const Case& c : cases) {
        Object& o = world.GetScene().CreateObject(std::string("Standing") + c.tag);
        o.tag = c.tag;
        o.GetTransform().SetPosition({0.8f, 1, z});
        z += 0.4f;
        auto& sphere = o.AddComponent<SphereCollider>();
        sphere.radius = 0.2f;
        sphere.isTrigger = c.trigger;
        if (c.withBody) {
            auto& body = o.AddComponent<Rigidbody>();
            body.useGravity = false;
            // Locked in place, so that contact with the teleport or a neighbour cannot push the
            // body away before it is judged.
            body.freezePositionX = body.freezePositionY = body.freezePositionZ = true;
        }
        standing.emplace_back(o);
    }
    ScoreGoals(10); // the teleport appears around them
    ASSERT_TRUE(Teleport());
    // The teleport meets the objects through physics, so a few frames must pass before the result
    // is read.
    world.Frames(3);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(!standing[i], cases[i].destroyed) << cases[i].tag << (cases[i].trigger ? " (trigger)" : "");
    }
    // None of the objects may set off the transport, whether it was destroyed or not.
    EXPECT_EQ(Maps().CurrentMap(), &world.Get("Map0"));
}

// After each map change the next teleport waits for ten more goals scored on the new map.
TEST_F(MapsInPlay, EachMapChangeWantsTenMoreGoalsOnTheNewMap) {
    ScoreGoals(10);
    for (const char* map : {"Map1", "Map2"}) {
        SCOPED_TRACE(map);
        Transport();
        ASSERT_EQ(Maps().CurrentMap(), &world.Get(map));
        world.Seconds(MapManager::kTeleportLinger + 0.1); // the used teleport goes
        ASSERT_EQ(Teleport(), nullptr);
        for (int goalsOnMap = 1; goalsOnMap <= 10; ++goalsOnMap) {
            ScoreGoal();
            // Checked after each goal, so a teleport that comes too early fails as surely as one
            // that is missing. The transports happen right at the tenth goal, so in total these
            // are goals 20 and 30.
            EXPECT_EQ(Teleport() != nullptr, goalsOnMap == 10) << goalsOnMap << " goals on " << map;
        }
    }
}

} // namespace
