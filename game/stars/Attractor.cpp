// game/stars/Attractor.cpp
#include "game/stars/Attractor.h"

#include "game/effects/Explosion.h"
#include "game/flow/Parameters.h"
#include "game/goals/ScoreManager.h"
#include "game/player/FlightRules.h"
#include "game/player/PlayerScript.h"
#include "game/stars/BodyManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Scene.h"

namespace {
// Gives a star its pull, its touch state and its ways of going. Create caches the ball's
// components, fixes the base point and makes the tap target and a hidden copy of the remains. Each
// physics step then pulls a ball within reach, and its entering and leaving switch the particles.
// DestroySelf shows the remains and clears alive, while RemoveSelf leaves alive set; OnDestroyed
// uses that flag to tell which stars still have unused remains.
constexpr float kStartSpin = 25.0f; // torque of the first physics step
constexpr float kSpinDegreesPerSecond = 150.0f;
constexpr float kClickColliderRise = 1.3f; // along the click collider's own up axis
constexpr float kClickColliderTurn = 270.0f;
constexpr float kRemainsLinger = 1.0f; // seconds a dead star stays before it goes
} // namespace

void Attractor::Create() {
    sm = GetComponentInParent<ScoreManager>();
    // The ball is looked up only here, so a star created while no tagged ball exists never pulls.
    if (Object* ball = GetScene().FindWithTag("Player")) {
        playerrb = ball->GetComponent<Rigidbody>();
        playerScript = ball->GetComponent<PlayerScript>();
    }
    rb = GetComponent<Rigidbody>();
    if (rb) {
        rb->AddTorque(GetTransform().Up() * kStartSpin);
    }
    // placed raised by half its height, so the base is the tapped point
    const MeshRenderer* renderer = GetComponent<MeshRenderer>();
    const float height = renderer ? renderer->WorldBounds().size.y : 0.0f;
    const Vector3 centre = rb ? rb->Position() : GetTransform().Position();
    // A height of 2 with the centre at y = 3 gives a base at y = 2; without a renderer the base is
    // the centre itself. The point is not updated afterwards.
    position = centre - Vector3(0.0f, 0.5f * height, 0.0f);
    ps = GetComponentInChildren<ParticleSystem>(true);

    Object& self = GetObject();
    const Transform& t = GetTransform();
    if (clickCollider) {
        Object& click = GetScene().Instantiate(*clickCollider, t.Position(), t.Rotation(), &self);
        // The move has to come before the turn: both use the object's own axes, and after the turn
        // its up axis points elsewhere.
        click.GetTransform().Translate(Vector3(0.0f, kClickColliderRise, 0.0f), Space::Self);
        click.GetTransform().Rotate(Vector3::Right(), kClickColliderTurn, Space::Self);
        clickColliderGO = Ref<Object>(click);
    }
    source = GetComponent<AudioSource>();
    if (deadStar) {
        // The remains are placed under the star's parent, not under the star, so they outlast it.
        // The reference then switches from the template to this copy, and later calls act on the
        // copy alone.
        Object& remains = GetScene().Instantiate(*deadStar, t.Position(), t.Rotation(), self.Parent());
        remains.SetActive(false);
        deadStar = Ref<Object>(remains);
    }
}

void Attractor::Tick() {
    GetTransform().Rotate(Vector3::Up(), kSpinDegreesPerSecond * GetTime().DeltaTime(), Space::Self);
}

void Attractor::PhysicsTick() {
    Attract();
}

void Attractor::Attract() {
    if (!alive || !playerrb || !playerScript) {
        return;
    }
    const Vector3 towards = position - playerrb->Position();
    if (FlightRules::WithinReach(towards, radius) && !playerScript->isFalling) {
        playerrb->AddForce(Pull(towards));
        // Only the step on which the ball enters gets past this test, so the particles and the
        // score manager are triggered once per visit, not once per physics step. Leaving the
        // reach, or starting to fall, clears the flag, and a later entry triggers them again.
        if (!playerTouch) {
            if (ps) {
                ps->Play();
            }
            playerTouch = true;
            if (sm) {
                sm->TriggeredStar(GetObject());
            }
        }
        return;
    }
    if (playerTouch) {
        playerTouch = false;
        if (ps) {
            ps->Stop(true, true);
        }
    }
}

Vector3 Attractor::Pull(const Vector3& towards) const {
    // A star without a rigidbody counts as having no mass. playerrb is used unchecked below
    // because Attract has already tested it.
    const float starMass = rb ? rb->mass : 0.0f;
    return FlightRules::Pull(towards, GravConstant, starMass, playerrb->mass, clampForce);
}

void Attractor::OnCollisionEntered(const Collision& collision) {
    if (alive && collision.GetObject().tag == "Player") {
        DestroySelf();
    }
}

void Attractor::DestroySelf() {
    if (!alive) {
        return; // a star dies once
    }
    if (BodyManager* manager = GetComponentInParent<BodyManager>()) {
        manager->StarDeath();
    }
    Object& self = GetObject();
    if (Collider* collider = GetComponent<Collider>()) {
        // The star stays in the scene for another second, so its collider goes off now to let the
        // ball pass through the spot.
        collider->SetEnabled(false);
    }
    for (const auto& child : self.Children()) {
        if (child->name == "PulsingCircle") {
            child->SetActive(false);
        }
    }
    if (MeshRenderer* renderer = GetComponent<MeshRenderer>()) {
        renderer->SetEnabled(false);
    }
    if (clickColliderGO) {
        clickColliderGO->SetActive(false);
    }
    if (ps) {
        ps->Play();
    }
    if (source) {
        source->Play();
    }
    if (Explosion* explosion = GetComponent<Explosion>()) {
        explosion->Explode(Parameters::red.ToColor());
    }
    if (deadStar) {
        deadStar->SetActive(true);
    }
    // Ends the pull and blocks a second DestroySelf during the linger, which leaves the particles
    // and sound time to play.
    alive = false;
    GetScene().Destroy(self, kRemainsLinger);
}

void Attractor::RemoveSelf() {
    if (deadStar) {
        GetScene().Destroy(*deadStar);
    }
    GetScene().Destroy(GetObject());
}

void Attractor::OnDestroyed() {
    // A star that goes without dying (the cap, the teleport) takes its unused remains along;
    // they would otherwise pile up, hidden, under the star manager for the rest of the game.
    if (alive && deadStar && !deadStar->ActiveSelf()) {
        // Only hidden remains get here; those that DestroySelf has shown are active and stay in
        // the scene.
        GetScene().Destroy(*deadStar);
    }
}

void Attractor::Fields(FieldVisitor& v) {
    v.Field("GravConstant", GravConstant);
    v.Field("radius", radius);
    v.Field("clampForce", clampForce);
    v.Copied("clickCollider", clickCollider);
    v.Copied("deadStar", deadStar);
    v.Field("alive", alive);
    v.Field("playerTouch", playerTouch);
}
