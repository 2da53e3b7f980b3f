// tests/goals/GoalTestSupport.h — what the goal and map tests share: a map's spawn rectangle, the
// normal goals a state dump shows, and a game in play with the ball held still out of the way.
#pragma once
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "game/goals/Goal.h"
#include "game/goals/GoalManager.h"
#include "game/maps/MapManager.h"
#include "game/maps/SpawnArea.h"
#include "game/player/PlayerScript.h"
#include "platform/physics/Rigidbody.h"
#include "support/TestWorld.h"

// A map's placement rectangle as the scene gives it.
struct SpawnRect {
    Vector3 centre;
    float halfWidth = 0.0f;
    float halfDepth = 0.0f;

    bool Contains(const Vector3& p) const {
        return p.x >= centre.x - halfWidth && p.x <= centre.x + halfWidth && p.z >= centre.z - halfDepth &&
               p.z <= centre.z + halfDepth;
    }
};

inline SpawnRect SpawnRectOf(TestWorld& world, const std::string& mapName) {
    const SpawnArea& area = *world.Get(mapName).FindChild("SpawnArea")->GetComponent<SpawnArea>();
    return {area.Centre(), area.size.x * 0.5f, area.size.z * 0.5f};
}

// The world positions of the active objects carrying NormalGoal in a state dump.
inline std::vector<Vector3> ActiveNormalGoalsIn(const std::string& dump) {
    std::vector<Vector3> found;
    const nlohmann::json doc = nlohmann::json::parse(dump);
    for (const auto& o : doc.at("objects")) {
        bool normal = false;
        for (const auto& c : o.at("components")) {
            normal = normal || c.at("type") == "NormalGoal";
        }
        if (normal && o.at("active").get<bool>()) {
            const auto& p = o.at("position");
            found.emplace_back(p[0].get<float>(), p[1].get<float>(), p[2].get<float>());
        }
    }
    return found;
}

// The game scene in play without a flying ball: the ball counts as playing, but stands paused and
// kinematic far off the maps, so goals are scored only when a test says so.
class GameInPlay : public ::testing::Test {
protected:
    void SetUp() override {
        world.Settings().SetInt("tutorial", 0); // no hint freezes these games
        world.LoadGameScene();
        world.Frame();
        ball = &world.Get<PlayerScript>("Ball");
        ball->isPlaying = true;
        ball->isPaused = true;
        world.Get<Rigidbody>("Ball").isKinematic = true;
        ParkBall();
        world.Frame(); // the first frame of play places the first goal
        world.Frame(); // which then starts and takes its colour
    }

    GoalManager& Goals() { return world.Get<GoalManager>("GameManager"); }
    MapManager& Maps() { return world.Get<MapManager>("MapManager"); }
    void ParkBall() { world.Get("Ball").GetTransform().SetPosition({0, 1, -1000}); }

    // The ball flies through the first standing goal.
    void ScoreGoal() {
        const auto& goals = Goals().GetAllGoals();
        ASSERT_FALSE(goals.empty());
        goals.front()->GetComponent<Goal>()->GoalDeath();
    }
    void ScoreGoals(int count) {
        for (int i = 0; i < count; ++i) {
            ScoreGoal();
        }
    }
    Object* Teleport() { return world.GetScene().FindWithTag("Teleport"); }
    // Through the standing teleport; the ball is parked again on arrival.
    void Transport() {
        Maps().TransportPlayer();
        ParkBall();
    }

    TestWorld world;
    PlayerScript* ball = nullptr;
};

// A game started from the main menu, the ball released and flying; goal places can be scripted
// onto its path.
class PlayedGame : public ::testing::Test {
protected:
    void SetUp() override {
        world.Settings().SetInt("tutorial", 0);
        world.Settings().SetInt("explosions", 0); // debris draws random lifetimes: keep the draws for goals
        world.LoadGameScene();
        world.Frame();
        world.Press("PlayButton");
        ball = &world.Get<PlayerScript>("Ball");
        ASSERT_TRUE(world.RunUntil([&] { return ball->isPlaying; }, 200));
    }

    GoalManager& Goals() { return world.Get<GoalManager>("GameManager"); }
    MapManager& Maps() { return world.Get<MapManager>("MapManager"); }
    Rigidbody& BallBody() { return world.Get<Rigidbody>("Ball"); }
    Vector3 BallPosition() { return world.Get("Ball").GetTransform().Position(); }
    // A point on the ball's straight path, `distance` ahead.
    Vector3 Ahead(float distance) { return BallPosition() + BallBody().Velocity().Normalized() * distance; }
    // The next goal placed stands above this point (the search draws z, then x).
    void PlaceNextGoalAbove(const Vector3& p) { world.engine.GetRandom().Script({p.z, p.x}); }

    TestWorld world;
    PlayerScript* ball = nullptr;
};
