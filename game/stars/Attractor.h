// game/stars/Attractor.h — one gravity star: it pulls the ball towards its base while the ball is
// within reach, lights up and raises the multiplier the first time it catches the ball, and dies
// in a burst of debris when the ball crashes into it.
#pragma once
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

class AudioSource;
class Object;
class ParticleSystem;
class PlayerScript;
class Rigidbody;
class ScoreManager;

class Attractor : public Behaviour {
public:
    // set in the scene
    float GravConstant = 6.674f;
    float radius = 10.0f;      // reach of the pull, from the star's base
    float clampForce = 0.0f;   // bound on the pull's X and Z components
    Ref<Object> clickCollider; // template of the tap target
    Ref<Object> deadStar;      // template of the remains; the star's own hidden copy once created

    // read by the star manager and the hazards
    bool alive = true;
    bool playerTouch = false; // the ball is inside this star's pull

    // The ball crashed into the star, or something else killed it: debris, remains, gone in 1 s.
    void DestroySelf();
    // Tapped away: the star and its unused remains go at once, silently.
    void RemoveSelf();

    // the base the ball is pulled towards (the tapped point)
    const Vector3& GravityCentre() const { return position; }

    void Fields(FieldVisitor& v) override;

protected:
    void Create() override;
    void Tick() override;
    void PhysicsTick() override;
    void OnCollisionEntered(const Collision& collision) override;
    void OnDestroyed() override;

private:
    void Attract();
    Vector3 Pull(const Vector3& towards) const;

    Ref<Rigidbody> rb;
    Ref<Rigidbody> playerrb;
    Ref<PlayerScript> playerScript;
    Vector3 position;
    Ref<ParticleSystem> ps;
    Ref<Object> clickColliderGO;
    Ref<AudioSource> source;
    Ref<ScoreManager> sm;
};
