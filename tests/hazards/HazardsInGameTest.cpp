// The hazards as the game's own scene sets them up: the scheduler's kinds and their templates,
// a hazard arriving in play once the score passes ten, and the bomb among real stars.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/effects/Explosion.h"
#include "game/goals/ScoreManager.h"
#include "game/goals/SpawnPointSearch.h"
#include "game/hazards/BaseHazzard.h"
#include "game/hazards/GoalTransporter.h"
#include "game/hazards/HazzardHandler.h"
#include "game/hazards/Projectile.h"
#include "game/hazards/ProjectileHazzard.h"
#include "game/hazards/StarDeathExplosion.h"
#include "game/maps/SpawnArea.h"
#include "game/player/PlayerScript.h"
#include "game/stars/Attractor.h"
#include "game/stars/BodyManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/TrailRenderer.h"
#include "support/TestWorld.h"

namespace {

// Fixture on the game's own scene, with the first frame already run. It checks the real templates
// and the scheduler's wiring, then lets the score bring hazards into play.
class HazardsInGame : public ::testing::Test {
protected:
    void SetUp() override {
        world.LoadGameScene();
        world.Frame();
    }
    HazzardHandler& Handler() { return world.Get<HazzardHandler>("GameManager"); }
    ScoreManager& Score() { return world.Get<ScoreManager>("GameManager"); }
    Object& Map0() { return *world.GetScene().FindByPath("/MapManager/Map0"); }

    TestWorld world;
};

TEST_F(HazardsInGame, TheSchedulerWeighsBombTransporterAndLauncherInThatOrder) {
    // The order is part of the contract: a later test picks the transporter and the launcher by
    // their index.
    const std::vector<Ref<BaseHazzard>>& kinds = Handler().hazzards;
    ASSERT_EQ(kinds.size(), 3u);
    EXPECT_NE(dynamic_cast<StarDeathExplosion*>(kinds[0].Get()), nullptr);
    EXPECT_NE(dynamic_cast<GoalTransporter*>(kinds[1].Get()), nullptr);
    EXPECT_NE(dynamic_cast<ProjectileHazzard*>(kinds[2].Get()), nullptr);
    EXPECT_EQ(Handler().map.Get(), &Map0());
}

TEST_F(HazardsInGame, EveryHazardTemplateCarriesWhatItsDeathAndItsPlacementNeed) {
    // The scheduler's entries are components on templates, so these checks read the patterns that
    // hazards are copied from, not placed hazards.
    for (const Ref<BaseHazzard>& kind : Handler().hazzards) {
        const Object& t = kind->GetObject();
        SCOPED_TRACE(t.name);
        EXPECT_TRUE(t.IsTemplate());
        EXPECT_EQ(t.tag, "Hazzard");
        EXPECT_EQ(world.GetScene().LayerName(t.layer), "Hazard");
        const AudioSource* sound = t.GetComponent<AudioSource>();
        ASSERT_NE(sound, nullptr);
        EXPECT_NE(sound->clip, nullptr);
        const Collider* trigger = t.GetComponent<Collider>();
        ASSERT_NE(trigger, nullptr);
        EXPECT_TRUE(trigger->isTrigger);
        // placed on a spawn area at y = 1, the trigger must reach down to the ball (y = 1, radius 0.5)
        const float placedCentre = 1.0f + SpawnPointSearch::HalfHeight(t);
        // Subtracting the template's own y turns the bottom of the world bounds into an offset
        // from its centre. With a half height of 0.75 and a trigger reaching 0.75 down, the bottom
        // is at 1 + 0.75 - 0.75 = 1, below the ball's top at 1.5.
        EXPECT_LT(placedCentre + trigger->WorldBounds().Min().y - t.GetTransform().Position().y, 1.5f);
        EXPECT_NE(t.GetComponent<MeshRenderer>(), nullptr);
        EXPECT_NE(t.GetComponent<Explosion>(), nullptr);
    }
}

// How far from the bomb's vertical axis the drawn mesh of one of its parts reaches, and its height.
struct Reach {
    // The minima start very high and the maximum height very low, so that the first vertex
    // replaces them. The farthest distance can start at 0 because a distance is not negative.
    float nearest = 1e9f;
    float farthest = 0.0f;
    float lowest = 1e9f;
    float highest = -1e9f;
};

// Measures in world space, so the scale and position of the part and its parents count. Just the x
// and z of `centre` are used. The part must have a mesh.
Reach ReachOf(const Object& part, const Vector3& centre) {
    Reach r;
    // Vertices alone are measured, not the faces between them, so a filled disc reports a nearest
    // distance of 0 if it has a vertex in its middle.
    for (const Vector3& v : part.GetComponent<MeshFilter>()->mesh->vertices) {
        const Vector3 p = part.GetTransform().TransformPoint(v);
        const float across = std::hypot(p.x - centre.x, p.z - centre.z);
        r.nearest = std::min(r.nearest, across);
        r.farthest = std::max(r.farthest, across);
        r.lowest = std::min(r.lowest, p.y);
        r.highest = std::max(r.highest, p.y);
    }
    return r;
}

TEST_F(HazardsInGame, APlacedBombShowsItsBlastRadiusOnTheGroundUntilItGoesOff) {
    Score().SetCurrentPoints(11);
    // The hazard is there as soon as the score is set, without a frame in between; its start step
    // has not run yet.
    ASSERT_EQ(Handler().getHazzardCount(), 1);
    const Object& bomb = *Handler().currentHazzards.front();
    const Vector3 centre = bomb.GetTransform().Position();
    const Object& armed = *bomb.Children().front();
    const Object* disc = armed.FindChild("BlastRadius");
    const Object* rim = armed.FindChild("BlastRim");
    ASSERT_TRUE(disc && rim) << "inside the first child, so they go when the bomb does";

    const Reach filled = ReachOf(*disc, centre);
    EXPECT_NEAR(filled.nearest, 0.0f, 1e-3f);
    EXPECT_NEAR(filled.farthest, 16.0f, 1e-2f);
    const Reach edge = ReachOf(*rim, centre);
    EXPECT_NEAR(edge.farthest, 16.0f, 1e-2f) << "the rim's outer edge is the blast radius";
    // Together with the outer edge at 16 this makes the rim a ring less than one unit wide.
    EXPECT_GT(edge.nearest, 15.0f);
    for (const Reach& r : {filled, edge}) {
        EXPECT_GT(r.lowest, 0.0f) << "above the ground's top";
        EXPECT_LT(r.highest, 0.1f) << "lying flat on it";
    }
    EXPECT_EQ(disc->GetComponent<Collider>(), nullptr) << "pictures only: nothing may bump into them";
    EXPECT_EQ(rim->GetComponent<Collider>(), nullptr);

    world.Frame(); // the bomb's start: its fuse begins
    world.Seconds(8.0);
    // `armed` is a reference into the bomb, so this check has to come while the bomb that went off
    // is still in the scene.
    EXPECT_FALSE(armed.ActiveInHierarchy());
}

TEST_F(HazardsInGame, TheTransporterEffectAndTheLauncherShotAreComplete) {
    // The cast is unchecked and relies on the transporter being second in the list, as the
    // launcher below relies on being third.
    const auto& transporter = static_cast<const GoalTransporter&>(*Handler().hazzards[1]);
    ASSERT_TRUE(transporter.ps);
    const ParticleSystem* effect = transporter.ps->GetComponent<ParticleSystem>();
    ASSERT_NE(effect, nullptr);
    EXPECT_GT(effect->duration, 0.0f);

    const auto& launcher = static_cast<const ProjectileHazzard&>(*Handler().hazzards[2]);
    ASSERT_TRUE(launcher.projectilePrefab);
    const Object& shot = *launcher.projectilePrefab;
    EXPECT_EQ(shot.tag, "Projectile");
    EXPECT_EQ(world.GetScene().LayerName(shot.layer), "Projectile");
    EXPECT_FALSE(world.engine.GetPhysics().LayersCollide(shot.layer, shot.layer))
        << "a pair starts at one point";
    EXPECT_NE(shot.GetComponent<Rigidbody>(), nullptr);
    ASSERT_NE(shot.GetComponent<Collider>(), nullptr);
    EXPECT_FALSE(shot.GetComponent<Collider>()->isTrigger);
    EXPECT_NE(shot.GetComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(shot.GetComponent<TrailRenderer>(), nullptr);

    const Projectile* behaviour = shot.GetComponent<Projectile>();
    ASSERT_NE(behaviour, nullptr);
    ASSERT_TRUE(behaviour->explode);
    // Held by Ref so that its removal can be seen: once the object is destroyed the Ref tests as
    // false, where a plain pointer would dangle.
    const Ref<Object> impact(
        world.GetScene().Instantiate(*behaviour->explode, {0, 5, 0}, Quaternion::Identity()));
    world.Seconds(3.0);
    EXPECT_FALSE(impact) << "the impact removes itself";
}

// The rectangle of a map's spawn area, as the placement draws from it.
bool InsideSpawnArea(const Object& map, float x, float z) {
    const Object& area = *map.FindChild("SpawnArea");
    const Vector3 c = area.GetTransform().Position();
    const Vector3 size = area.GetComponent<SpawnArea>()->size;
    // Half the size lies to either side of the centre, with a thousandth to spare for rounding. An
    // area 20 wide accepts offsets up to 10.001.
    return std::abs(x - c.x) <= 0.5f * size.x + 1e-3f && std::abs(z - c.z) <= 0.5f * size.z + 1e-3f;
}

TEST_F(HazardsInGame, AGameWhoseScorePassesTenShowsAHazardInsideTheSpawnArea) {
    world.Press("PlayButton");
    const PlayerScript& ball = world.Get<PlayerScript>("Ball");
    ASSERT_TRUE(world.RunUntil([&] { return ball.isPlaying; }, 300));
    Score().SetCurrentPoints(10);
    world.Frame();
    // The quotes are part of the search text, so it matches the complete tag and not longer names
    // that contain the word.
    EXPECT_EQ(world.Dump().find("\"Hazzard\""), std::string::npos) << "ten is not past ten";

    Score().SetCurrentPoints(11);
    world.Frame();
    const nlohmann::json dump = nlohmann::json::parse(world.Dump());
    int hazzards = 0;
    for (const auto& object : dump.at("objects")) {
        if (object.at("tag") != "Hazzard") {
            continue;
        }
        ++hazzards;
        const auto& p = object.at("position");
        EXPECT_TRUE(InsideSpawnArea(Map0(), p[0].get<float>(), p[2].get<float>())) << object.dump();
        // Searching backwards from position 0 can match at the very start alone, so this tests
        // that the path begins with the manager's: placed hazards become its children.
        EXPECT_EQ(object.at("path").get<std::string>().rfind("/GameManager/", 0), 0u);
    }
    EXPECT_EQ(hazzards, 1);
    EXPECT_EQ(Handler().getHazzardCount(), 1);
}

TEST_F(HazardsInGame, ABombSparesTheStarBeyondItsReachAndTakesTheOneWithin) {
    // in the menu the ball waits at the spawn point, so nothing else disturbs the stars
    world.engine.GetRandom().Script({0.0, -6.0, 6.0}); // the bomb, at (6, -6)
    Score().SetCurrentPoints(11);
    ASSERT_EQ(Handler().getHazzardCount(), 1);
    const Vector3 bomb = Handler().currentHazzards.front()->GetTransform().Position();
    BodyManager& stars = world.Get<BodyManager>("BodyManager");
    // star centres stand half a unit above the tapped ground point
    const auto starAt = [&](float distance, float side) {
        const float rise = bomb.y - 0.5f;
        // The distance is meant in space, so the height difference is taken out by Pythagoras.
        // With a rise of 1.25 and a distance of 20, the star goes about 19.96 across the ground.
        // The distance must not be smaller than the rise.
        const float across = std::sqrt(distance * distance - rise * rise);
        RaycastHit hit;
        // 0.6 and 0.8 form a direction of length 1, since 0.36 + 0.64 = 1, so `across` keeps its
        // length. A `side` of -1 puts the star on the opposite side of the bomb.
        hit.point = {bomb.x + side * across * 0.6f, 0.0f, bomb.z + side * across * 0.8f};
        stars.SpawnStar(hit);
        return Ref<Attractor>(stars.Stars().back()->GetComponent<Attractor>());
    };
    // The blast reaches 16 units, so 15.9 is just inside it and 20 well outside.
    const Ref<Attractor> within = starAt(15.9f, 1.0f);
    const Ref<Attractor> beyond = starAt(20.0f, -1.0f);
    ASSERT_NEAR(Vector3::Distance(within->GetTransform().Position(), bomb), 15.9f, 1e-3f);

    world.Frame(); // the bomb's start: its fuse begins
    world.Seconds(8.0);
    // One of the two is dead, and the next check shows that the far one is not it. The dead star's
    // flag is read here, before the star is removed.
    EXPECT_EQ(int(within->alive) + int(beyond->alive), 1) << "right after the fuse";
    EXPECT_TRUE(beyond->alive);
    world.Seconds(1.0);
    // A second later the dead star has left the scene as well, and a single star remains.
    EXPECT_EQ(world.GetScene().FindObjectsWithTag("Body").size(), 1u);
}

} // namespace
