// game/player/PlayerScript.h — the ball: constant speed, lives shown by colour and trail, and
// death by crashing, standing still or falling off the map.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "game/flow/Parameters.h"
#include "platform/core/Gradient.h"
#include "platform/core/Ray.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Behaviour.h"

class AudioSource;
class MeshRenderer;
class Rigidbody;
class TrailRenderer;

class PlayerScript : public Behaviour {
public:
    // read and written by other components
    bool isPaused = false;
    bool isFalling = false;
    bool alive = true;
    bool isPlaying = false;
    bool isTeleporting = false;
    int lives = Parameters::PlayerLives;

    // set in the scene
    Vector3 shrinkSpeed{0.3f, 0.3f, 0.3f};
    std::string killLayer = "KillFloor";

    // called by the spawn point and the map manager
    void Ready();
    void Spawned();
    void Teleport(const Vector3& location);
    void TogglePause();
    // the speed the ball flies at once released
    float FlightSpeed() const { return maxVelocity; }

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;
    void PhysicsTick() override;
    void OnTriggerEntered(Collider& other) override;
    void OnCollisionEntered(const Collision& collision) override;

private:
    void CheckOffMap();
    void CheckStillness();
    void LifeChanges();
    Routine KillPlayer(double delay);

    Ref<Rigidbody> rb;
    float maxVelocity = 0.0f;
    Ref<AudioSource> source;
    std::vector<Vector3> prevPositions;
    Ref<TrailRenderer> tr;
    Gradient originalTrailGradient;
    Gradient gradient2;
    Gradient gradient1;
    Ray mapRay;
    std::optional<RaycastHit> mapHit;
};
