// The four maps as the scene file lays them out: spawn areas on the flight plane, ground and kill
// floors where the ball needs them, maps that get harder, and the goal and teleport templates.
#include <gtest/gtest.h>

#include "game/effects/Explosion.h"
#include "game/goals/MultiplierGoal.h"
#include "game/goals/NormalGoal.h"
#include "game/maps/LevelTP.h"
#include "goals/GoalTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"

namespace {

// Checks the layout of the loaded game scene by casting rays straight down from the flight plane,
// reading collider bounds and walking the object tree. Spawn rectangles come from SpawnRectOf by
// map name, and samples are offsets from their centres, so the checks follow a map wherever it
// stands. Ground is found by layer and then confirmed by tag, so both must agree on every object.
// The goal and teleport templates are fetched with FindTemplate, apart from the walk over the
// scene's objects.
constexpr float kFlightHeight = 1.0f;

class MapScene : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test loads its own scene and starts
    // after exactly one frame.
    void SetUp() override {
        world.LoadGameScene();
        world.Frame();
    }
    // Empty when nothing on the mask's layers lies within length. From the flight plane a length
    // of 10 covers y = 1 down to y = -9.
    std::optional<RaycastHit> Down(const Vector3& from, float length, LayerMask mask) {
        return world.engine.GetPhysics().Raycast(from, Vector3::Down(), length, mask);
    }
    // The layer is looked up by name in the loaded scene, so this works only after SetUp has run.
    LayerMask World() { return LayerMask::Only(world.GetScene().NameToLayer("World")); }
    std::string MapName(int i) { return "Map" + std::to_string(i); }
    // The share of the spawn rectangle, sampled every half unit, with World ground below it.
    float GroundShare(int map) {
        const SpawnRect r = SpawnRectOf(world, MapName(map));
        int over = 0, all = 0;
        // Both edges are sampled. A half width of 10 gives -10, -9.5, ... 10, which is 41 steps,
        // and a square of that size 41 * 41 = 1681 samples.
        for (float x = -r.halfWidth; x <= r.halfWidth; x += 0.5f) {
            for (float z = -r.halfDepth; z <= r.halfDepth; z += 0.5f) {
                ++all;
                // A hit adds 1 and a miss 0. The World mask keeps kill floors from counting as
                // ground.
                over += Down(r.centre + Vector3(x, 0, z), 10, World()).has_value();
            }
        }
        // Without the casts this would be integer division, giving 0 for every map that is not
        // fully covered.
        return float(over) / float(all);
    }

    TestWorld world;
};

TEST_F(MapScene, TheMapManagerHoldsFourMapsAndComesBeforeTheGameManager) {
    const auto& roots = world.GetScene().Roots();
    // A name that is not found gives roots.size(), past every real index, so a missing MapManager
    // fails the comparison below.
    const auto index = [&](const std::string& name) {
        for (std::size_t i = 0; i < roots.size(); ++i) {
            if (roots[i]->name == name) {
                return i;
            }
        }
        return roots.size();
    };
    EXPECT_LT(index("MapManager"), index("GameManager")) << "its start step runs first";
    const Object& manager = world.Get("MapManager");
    // Stops the test before the loop indexes children 0 to 3. Further children may follow the
    // maps, but the maps must come first and in order.
    ASSERT_GE(manager.Children().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(manager.Children()[static_cast<std::size_t>(i)]->name, MapName(i));
    }
    EXPECT_EQ(world.Get<MapManager>("MapManager").mapCount, 4);
}

TEST_F(MapScene, EverySpawnAreaLiesOnTheFlightPlaneAFewTensAcrossWithGroundBelowItsCentre) {
    EXPECT_EQ(world.Get("Ball").GetTransform().Position().y, kFlightHeight);
    for (int i = 0; i < 4; ++i) {
        const SpawnRect r = SpawnRectOf(world, MapName(i));
        EXPECT_EQ(r.centre.y, kFlightHeight) << MapName(i);
        // The rectangle stores half extents, so a full width of 20 to 60 means a halfWidth of 10
        // to 30.
        EXPECT_GE(r.halfWidth * 2, 20.0f) << MapName(i);
        EXPECT_LE(r.halfWidth * 2, 60.0f) << MapName(i);
        EXPECT_GE(r.halfDepth * 2, 20.0f) << MapName(i);
        EXPECT_LE(r.halfDepth * 2, 60.0f) << MapName(i);
        // Only the World layer is asked, so a kill floor under the centre does not pass for
        // ground. The assertion guards the dereferences that follow.
        const auto ground = Down(r.centre, 10, World());
        ASSERT_TRUE(ground) << MapName(i) << ": the teleport and the arriving ball need ground here";
        EXPECT_EQ(ground->collider->GetObject().tag, "World");
        EXPECT_NEAR(ground->point.y, 0.0f, 1e-4f) << "ground tops lie at y = 0";
    }
}

TEST_F(MapScene, WhereverThereIsNoGroundAKillFloorWaitsWithinTenAndNoneReachesTheFlightPlane) {
    for (int i = 0; i < 4; ++i) {
        const SpawnRect r = SpawnRectOf(world, MapName(i));
        // the rectangle and a margin as wide as a second and a half of flight around it
        for (float x = -r.halfWidth - 18; x <= r.halfWidth + 18; x += 1.0f) {
            for (float z = -r.halfDepth - 18; z <= r.halfDepth + 18; z += 1.0f) {
                const Vector3 at = r.centre + Vector3(x, 0, z);
                // The wider mask lets ground or a kill floor answer. A gap between the two gives
                // no hit and ends the test, naming the map and the spot.
                const auto hit = Down(at, 10, kDefaultRaycastLayers);
                ASSERT_TRUE(hit) << MapName(i) << " at " << at.x << ", " << at.z;
                const std::string& tag = hit->collider->GetObject().tag;
                EXPECT_TRUE(tag == "World" || tag == "KillFloor") << tag;
            }
        }
    }
    for (Object* floor : world.GetScene().FindObjectsWithTag("KillFloor")) {
        const Bounds b = floor->GetComponent<Collider>()->WorldBounds();
        // The flight height less half a unit for the ball's lower half is 1 - 0.5 = 0.5, and a
        // floor's top must stay below that.
        EXPECT_LT(b.Max().y, kFlightHeight - 0.5f) << floor->Path() << " must not reach the ball";
        EXPECT_EQ(floor->layer, world.GetScene().NameToLayer("KillFloor"));
    }
    // Rays select by layer while the checks above compare tags, so an object tagged World on
    // another layer would be missed as ground.
    for (Object* ground : world.GetScene().FindObjectsWithTag("World")) {
        EXPECT_EQ(ground->layer, world.GetScene().NameToLayer("World")) << ground->Path();
        EXPECT_NEAR(ground->GetComponent<Collider>()->WorldBounds().Max().y, 0.0f, 1e-4f) << ground->Path();
    }
}

TEST_F(MapScene, EachMapOffersLessGroundThanTheOneBefore) {
    // Just above the largest possible share of 1, so a first map fully covered still passes the
    // strict comparison.
    float previous = 1.01f;
    for (int i = 0; i < 4; ++i) {
        const float share = GroundShare(i);
        EXPECT_LT(share, previous) << MapName(i);
        previous = share;
    }
    EXPECT_FLOAT_EQ(GroundShare(0), 1.0f) << "the first map is open ground";
    EXPECT_LT(GroundShare(3), 0.35f) << "the last is mostly narrow paths";
}

TEST_F(MapScene, MultiplierGoalsStandOverGroundOnMapsOneToThreeOnly) {
    std::vector<int> perMap(4, 0);
    world.GetScene().ForEachObject([&](Object& o) {
        if (!o.GetComponent<MultiplierGoal>()) {
            return;
        }
        EXPECT_TRUE(o.IsDescendantOf(world.Get("GameManager"))) << o.Path();
        const Vector3 p = o.GetTransform().Position();
        for (int i = 0; i < 4; ++i) {
            // Each goal is tried against all four rectangles, so one standing where two maps
            // overlap would be counted twice and break the expected list.
            perMap[static_cast<std::size_t>(i)] += SpawnRectOf(world, MapName(i)).Contains(p);
        }
        // The ray starts at the flight height, whatever the goal's own height, so it measures the
        // ground below the ball's path there.
        EXPECT_TRUE(Down({p.x, kFlightHeight, p.z}, 10, World())) << o.Path();
    });
    EXPECT_EQ(perMap, (std::vector<int>{0, 1, 1, 1}));
}

TEST_F(MapScene, GoalsCarryWhatTheyNeed) {
    // The template goes in first because goals[0] is later checked for NormalGoal. With the three
    // multiplier goals in the scene that makes 1 + 3 = 4.
    std::vector<const Object*> goals{world.GetScene().FindTemplate("Goal")};
    world.GetScene().ForEachObject([&](Object& o) {
        if (o.GetComponent<MultiplierGoal>()) {
            goals.push_back(&o);
        }
    });
    ASSERT_EQ(goals.size(), 4u);
    EXPECT_TRUE(goals[0]->GetComponent<NormalGoal>());
    for (const Object* goal : goals) {
        EXPECT_EQ(goal->tag, "Goal");
        const Object* orbGlow = goal->FindDescendant("GoalGlow/OrbGlow");
        ASSERT_TRUE(orbGlow) << goal->name;
        EXPECT_TRUE(orbGlow->GetComponent<ParticleSystem>()->colorOverLifetimeEnabled);
        ASSERT_TRUE(goal->GetComponent<Collider>());
        EXPECT_TRUE(goal->GetComponent<Collider>()->isTrigger);
        EXPECT_TRUE(goal->GetComponent<MeshRenderer>());
        ASSERT_TRUE(goal->GetComponent<AudioSource>());
        EXPECT_TRUE(goal->GetComponent<AudioSource>()->clip);
        EXPECT_TRUE(goal->GetComponent<Explosion>());
    }
}

TEST_F(MapScene, TheTeleportOnTheGroundReachesThroughTheFlightPlane) {
    const Object& teleport = *world.GetScene().FindTemplate("LevelTeleport");
    EXPECT_EQ(teleport.tag, "Teleport");
    EXPECT_TRUE(teleport.GetComponent<LevelTP>());
    ASSERT_TRUE(teleport.GetComponent<Rigidbody>());
    EXPECT_TRUE(teleport.GetComponent<Rigidbody>()->isKinematic);
    const Collider& trigger = *teleport.GetComponent<Collider>();
    EXPECT_TRUE(trigger.isTrigger);
    const Bounds b = trigger.WorldBounds(); // the template stands at the origin, as on ground at y = 0
    EXPECT_LE(b.Min().y, 0.0f);
    // A ball centred at 1 spans 0.5 to 1.5, so the trigger must start at the ground or lower and
    // end above 1.5.
    EXPECT_GT(b.Max().y, kFlightHeight + 0.5f) << "the whole ball fits in it";
}

} // namespace
