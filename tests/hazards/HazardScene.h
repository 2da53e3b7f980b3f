// tests/hazards/HazardScene.h — the hazard tests' world: a root object with the score manager,
// the goal manager and the hazard scheduler, two maps with spawn areas, the three hazard kinds as
// small templates, a star, a goal, and a ball that tests move by hand.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hazards/BaseHazzard.h"
#include "game/hazards/HazzardHandler.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"
#include "support/TestWorld.h"

namespace hazards {

// The ball rests here, far from everything, until a test moves it.
inline const Vector3 kBallParked{0.0f, 1.0f, 150.0f};

// `hazzards` is the JSON array of the scheduler's kinds.
inline std::string HazardSceneJson(const std::string& hazzards = R"(["@Bomb#StarDeathExplosion",
    "@Transporter#GoalTransporter", "@Launcher#ProjectileHazzard"])") {
    return R"({
  "layers": {"8": "World", "10": "Player", "12": "Debris", "13": "Projectile", "14": "Hazard", "15": "Goal"},
  "ignoreLayerCollisions": [["Projectile", "Projectile"], ["Debris", "Debris"]],
  "templates": [
    {"name": "DebrisCube", "active": false, "layer": "Debris", "scale": [0.2, 0.2, 0.2],
     "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"}, {"type": "BoxCollider"},
                    {"type": "Rigidbody", "mass": 0.05, "useGravity": false}, {"type": "Debris"}]},
    {"name": "Bomb", "tag": "Hazzard", "layer": "Hazard", "scale": [1.5, 1.5, 1.5],
     "components": [{"type": "MeshFilter", "mesh": "sphere"}, {"type": "MeshRenderer"},
                    {"type": "SphereCollider", "isTrigger": true}, {"type": "AudioSource", "clip": "hazardDeath"},
                    {"type": "Explosion", "cubesInRow": 2}, {"type": "StarDeathExplosion"}],
     "children": [{"name": "Armed", "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"}]}]},
    {"name": "Transporter", "tag": "Hazzard", "layer": "Hazard", "scale": [1.5, 1.5, 1.5],
     "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"},
                    {"type": "BoxCollider", "isTrigger": true}, {"type": "AudioSource", "clip": "hazardDeath"},
                    {"type": "Explosion", "cubesInRow": 2}, {"type": "GoalTransporter", "ps": "@Mark"}]},
    {"name": "Mark", "components": [{"type": "ParticleSystem", "duration": 1.5, "loop": false}]},
    {"name": "Launcher", "tag": "Hazzard", "layer": "Hazard", "scale": [2, 1, 1],
     "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"},
                    {"type": "BoxCollider", "isTrigger": true}, {"type": "AudioSource", "clip": "hazardDeath"},
                    {"type": "Explosion", "cubesInRow": 2}, {"type": "ProjectileHazzard", "projectilePrefab": "@Shot"}]},
    {"name": "Shot", "tag": "Projectile", "layer": "Projectile", "scale": [0.4, 0.4, 0.4],
     "components": [{"type": "MeshFilter", "mesh": "sphere"}, {"type": "MeshRenderer"}, {"type": "SphereCollider"},
                    {"type": "Rigidbody", "mass": 1, "useGravity": false}, {"type": "TrailRenderer"},
                    {"type": "Projectile", "explode": "@Impact"}]},
    {"name": "Impact", "components": [{"type": "ParticleSystem", "duration": 0.4, "loop": false},
                                      {"type": "TimedDestroy", "lifetime": 1}]},
    {"name": "Star", "tag": "Body",
     "components": [{"type": "MeshFilter", "mesh": "sphere"}, {"type": "MeshRenderer"}, {"type": "SphereCollider"},
                    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}, {"type": "Attractor"}]},
    {"name": "Goal", "tag": "Goal", "layer": "Goal", "scale": [1, 2, 1],
     "components": [{"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"},
                    {"type": "BoxCollider", "isTrigger": true}]}
  ],
  "objects": [
    {"name": "GameManager",
     "components": [{"type": "GameManager"}, {"type": "ScoreManager"},
                    {"type": "GoalManager", "goalPrefab": "@Goal", "map": "/MapManager/Map0"},
                    {"type": "HazzardHandler", "map": "/MapManager/Map0", "hazzards": )" +
           hazzards + R"(},
                    {"type": "DebrisPooler", "objectToPool": "@DebrisCube", "amountToPool": 40}],
     "children": [{"name": "DebrisBits"}]},
    {"name": "MapManager", "components": [{"type": "MapManager", "mapCount": 2}],
     "children": [
       {"name": "Map0", "children": [
         {"name": "SpawnArea", "components": [{"type": "SpawnArea", "size": [20, 1, 20]}]},
         {"name": "Ground", "tag": "World", "layer": "World", "position": [0, -0.5, 0], "scale": [40, 1, 40],
          "components": [{"type": "BoxCollider"}]}]},
       {"name": "Map1", "position": [200, 0, 0], "children": [
         {"name": "SpawnArea", "components": [{"type": "SpawnArea", "size": [20, 1, 20]}]},
         {"name": "Ground", "tag": "World", "layer": "World", "position": [0, -0.5, 0], "scale": [40, 1, 40],
          "components": [{"type": "BoxCollider"}]}]}
     ]},
    {"name": "Ball", "tag": "Player", "layer": "Player", "position": [0, 1, 150],
     "components": [{"type": "SphereCollider", "radius": 0.5},
                    {"type": "Rigidbody", "isKinematic": true, "useGravity": false}]}
  ]
})";
}

class HazardWorld : public ::testing::Test {
protected:
    void SetUp() override { Build(); }

    // Loads the scene and runs the first frame, so every start step has run.
    void Build(const std::string& json = HazardSceneJson()) {
        world.Load(json);
        world.Frame();
    }

    HazzardHandler& Handler() { return world.Get<HazzardHandler>("GameManager"); }
    Object& Template(const std::string& name) { return *world.GetScene().FindTemplate(name); }

    // A hazard or star placed by hand; its start step runs in the next frame.
    Object& Place(const std::string& templateName, const Vector3& at) {
        return world.GetScene().Instantiate(Template(templateName), at, Quaternion::Identity(),
                                            &world.Get("GameManager"));
    }
    // Places a hazard and runs the frame of its start step; returns the game time of that frame.
    float PlaceAndStart(const std::string& templateName, const Vector3& at, Ref<Object>& placed) {
        placed = Place(templateName, at);
        world.Frame();
        return Now();
    }

    // Carries the ball into a point; the next physics step reports the contact.
    void MoveBallTo(const Vector3& p) { world.Get("Ball").GetTransform().SetPosition(p); }

    float Now() { return world.engine.GetTime().Seconds(); }
    // Frames until the game time reaches t (the first frame at or past it).
    void RunTo(float t) {
        while (Now() + 1e-4f < t) {
            world.Frame();
        }
    }

    int CountTagged(const std::string& tag) {
        return static_cast<int>(world.GetScene().FindObjectsWithTag(tag).size());
    }
    int CountNamed(const std::string& name) {
        int n = 0;
        world.GetScene().ForEachObject([&](Object& o) { n += o.name == name && !o.IsMarkedForDestroy(); });
        return n;
    }
    std::vector<Object*> Named(const std::string& name) {
        std::vector<Object*> found;
        world.GetScene().ForEachObject([&](Object& o) {
            if (o.name == name) {
                found.push_back(&o);
            }
        });
        return found;
    }

    TestWorld world;
};

} // namespace hazards
