// tests/stars/StarsWorld.h — a small playfield for the star tests: a game manager with the score
// manager, touch input and a debris pool, the star manager with a plain star template, a ball
// that stays where it is put until a test frees it, ground, a camera and a multiplier label.
#pragma once
#include <string>
#include <vector>

#include "game/flow/GameManager.h"
#include "game/goals/ScoreManager.h"
#include "game/player/PlayerScript.h"
#include "game/stars/Attractor.h"
#include "game/stars/BodyManager.h"
#include "game/stars/MobileInputController.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

// The star's pull reaches 4 units; G, both masses 1 and a clamp that never bites keep the
// numbers plain: the pull is 6.674 wherever the ball is within reach.
inline const char* kStarsScene = R"({
  "layers": {"8": "World", "10": "Player", "11": "BodyClick", "12": "Debris"},
  "ignoreLayerCollisions": [["Debris", "Debris"]],
  "templates": [
    {"name": "Star", "tag": "Body", "components": [
      {"type": "MeshFilter", "mesh": "sphere"},
      {"type": "MeshRenderer", "material": {"_Color": [1, 1, 1, 1]}},
      {"type": "SphereCollider", "radius": 0.5},
      {"type": "Rigidbody", "mass": 1, "useGravity": false, "freezePositionX": true, "freezePositionY": true,
       "freezePositionZ": true, "freezeRotationX": true, "freezeRotationZ": true},
      {"type": "AudioSource", "clip": "starDeath"},
      {"type": "Attractor", "clickCollider": "@StarClick", "deadStar": "@DeadStar", "radius": 4, "clampForce": 100},
      {"type": "Explosion", "cubesInRow": 2},
      {"type": "ParticleSystem", "playOnAwake": false}
    ], "children": [{"name": "PulsingCircle"}, {"name": "PulsingCircle"}, {"name": "Core"}]},
    {"name": "StarClick", "tag": "BodyClickTrigger", "layer": "BodyClick",
     "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 1}]},
    {"name": "DeadStar", "tag": "DeadStar", "components": [{"type": "SphereCollider", "isTrigger": true}]},
    {"name": "DebrisCube", "active": false, "layer": "Debris", "scale": [0.2, 0.2, 0.2], "components": [
      {"type": "MeshFilter", "mesh": "cube"}, {"type": "MeshRenderer"}, {"type": "BoxCollider"},
      {"type": "Rigidbody", "mass": 0.05}, {"type": "Debris"}]}
  ],
  "objects": [
    {"name": "GameManager", "components": [
      {"type": "GameManager", "player": "/Ball"},
      {"type": "ScoreManager", "multiplierText": "/MultiplierLabel#Text"},
      {"type": "MobileInputController", "player": "/Ball#PlayerScript", "mainCamera": "/Camera#Camera",
       "mask": ["World", "BodyClick"]},
      {"type": "DebrisPooler", "objectToPool": "@DebrisCube", "amountToPool": 40, "playerSaysYehaw": true}
    ], "children": [
      {"name": "DebrisBits"},
      {"name": "BodyManager", "components": [{"type": "BodyManager", "star": "@Star"},
                                             {"type": "AudioSource", "clip": "starPlace"}]}
    ]},
    {"name": "Ball", "tag": "Player", "layer": "Player", "position": [0, 1, -20], "components": [
      {"type": "SphereCollider", "radius": 0.5},
      {"type": "Rigidbody", "useGravity": false, "isKinematic": true},
      {"type": "PlayerScript"}]},
    {"name": "Ground", "tag": "World", "layer": "World", "position": [0, -0.5, 0], "scale": [200, 1, 200],
     "components": [{"type": "BoxCollider"}]},
    {"name": "Blocker", "tag": "Goal", "layer": "World", "position": [10, 1, 10], "scale": [2, 2, 2],
     "components": [{"type": "BoxCollider"}]},
    {"name": "Camera", "position": [0, 30, -17], "rotation": [60, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "MultiplierLabel", "components": [{"type": "Text", "text": "x1"}]},
    {"name": "Panel", "active": false, "components": [{"type": "UIElement", "position": [0, 0], "size": [1280, 720]}]}
  ]
})";

class StarsWorld : public TestWorld {
public:
    StarsWorld() {
        Load(kStarsScene);
        Frame(); // start steps
    }

    GameManager& Game() { return Get<GameManager>("GameManager"); }
    ScoreManager& Score() { return Get<ScoreManager>("GameManager"); }
    MobileInputController& Touch() { return Get<MobileInputController>("GameManager"); }
    BodyManager& Manager() { return Get<BodyManager>("BodyManager"); }
    PlayerScript& Ball() { return Get<PlayerScript>("Ball"); }
    Rigidbody& BallBody() { return Get<Rigidbody>("Ball"); }
    std::string MultiplierLabel() { return Get<Text>("MultiplierLabel").text; }

    void StartPlaying() { Game().playing = true; }
    void PutBall(const Vector3& at) { Get("Ball").GetTransform().SetPosition(at); }
    // The ball answers forces from now on, starting at rest.
    void FreeBall() {
        BallBody().isKinematic = false;
        BallBody().ApplySettings();
        BallBody().SetVelocity(Vector3::Zero());
    }

    // A star as the star manager places one on a tap on ground at that point.
    Attractor& Place(const Vector3& groundPoint) {
        RaycastHit hit;
        hit.point = groundPoint;
        Manager().SpawnStar(hit);
        return *Manager().Stars().back()->GetComponent<Attractor>();
    }

    // Exactly one physics step: every physics tick, then the simulation.
    void PhysicsStep() {
        engine.RunPendingStarts();
        engine.RunPhysicsTicks();
        engine.StepPhysics();
    }

    std::vector<float> Pitches(const std::string& clip) {
        std::vector<float> pitches;
        for (const AudioSystem::Played& p : engine.GetAudio().History()) {
            if (p.clip == clip) {
                pitches.push_back(p.pitch);
            }
        }
        return pitches;
    }

    int CountTagged(const std::string& tag) {
        int count = 0;
        GetScene().ForEachObject([&](Object& o) { count += o.tag == tag ? 1 : 0; });
        return count;
    }
};
