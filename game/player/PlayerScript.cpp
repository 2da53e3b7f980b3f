// game/player/PlayerScript.cpp
#include "game/player/PlayerScript.h"

#include "game/flow/Parameters.h"
#include "game/player/FlightRules.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"

// Runs the ball through a set of flags: Ready shows it, Spawned sets it moving, and each physics
// step then brings its speed back to maxVelocity. Tick looks for the kill floor below and, while
// the ball is in play, counts motionless frames and turns lives into colour and trail. Collisions
// and triggers only change lives, add forces or start a delayed death; a lost life takes effect in
// the next LifeChanges. Deaths decided here end in KillPlayer, which clears alive and so stops
// Tick.
void PlayerScript::Start() {
    prevPositions.push_back(GetTransform().Position());
    rb = GetComponent<Rigidbody>();
    source = GetComponent<AudioSource>();
    tr = GetComponent<TrailRenderer>();
    maxVelocity = Parameters::playerMaxVelocity;
    if (tr) {
        originalTrailGradient = tr->colorGradient;
    }
    const Color green = Parameters::green.ToColor();
    const Color red = Parameters::red.ToColor();
    gradient2.SetKeys({{green, 0.0f}, {red, 0.5f}}, {{1.0f, 1.0f}, {1.0f, 1.0f}});
    gradient1.SetKeys({{red, 0.0f}}, {{1.0f, 0.8f}});
}

void PlayerScript::Ready() {
    if (auto* renderer = GetComponent<MeshRenderer>()) {
        renderer->SetEnabled(true);
    }
    if (tr) {
        tr->SetEnabled(true);
    } else if (auto* trail = GetComponent<TrailRenderer>()) {
        trail->SetEnabled(true);
    }
    if (Object* indicator = GetObject().FindChild("TargetIndicator")) {
        indicator->SetActive(true);
    }
}

void PlayerScript::Spawned() {
    isPlaying = true;
    // PlayerSpawn finds the ball among its children and destroys its own object right after this
    // call, so the ball has to leave that hierarchy first.
    GetObject().SetParent(nullptr, true);
    if (rb) {
        rb->SetVelocity(-GetTransform().Forward() * maxVelocity);
    }
}

void PlayerScript::Teleport(const Vector3& location) {
    isTeleporting = true;
    if (tr) {
        // The negative time lasts only until LifeChanges next writes the trail time for the
        // current lives.
        tr->time = -1.0f;
        tr->Clear();
    }
    const Vector3 here = GetTransform().Position();
    GetTransform().SetPosition({location.x, here.y, location.z});
    isTeleporting = false;
}

void PlayerScript::TogglePause() {
    // Resuming works in any state, but pausing needs a ball that is in play and not falling.
    if (isPaused) {
        isPaused = false;
    } else if (isPlaying && !isFalling) {
        isPaused = true;
    }
}

void PlayerScript::PhysicsTick() {
    if (!isPlaying || !rb) {
        return;
    }
    const Vector3 v = rb->Velocity();
    // A ball at rest has no direction to scale, so it is left alone and CheckStillness counts it.
    if (v.SqrMagnitude() > 0.0f) {
        rb->SetVelocity(FlightRules::HoldSpeed(v, maxVelocity));
    }
}

void PlayerScript::Tick() {
    if (!alive || isPaused || isTeleporting) {
        return;
    }
    if (!isFalling) {
        CheckOffMap();
    }
    if (isFalling) {
        const Vector3 scale = GetTransform().LocalScale();
        // Only x is tested, for all three axes. At the default 0.3 per second, a scale of 1 would
        // reach 0.1 after about 3 s.
        if (scale.x > 0.1f) {
            GetTransform().SetLocalScale(scale - shrinkSpeed * GetTime().DeltaTime());
        }
    }
    // Before Spawned the ball may rest in one place, which CheckStillness would otherwise count
    // towards its death.
    if (!isPlaying || isFalling) {
        return;
    }
    CheckStillness();
    LifeChanges();
}

void PlayerScript::CheckOffMap() {
    const Transform& t = GetTransform();
    mapRay = {t.Position(), -t.Up()};
    mapHit = GetEngine().GetPhysics().Raycast(mapRay, 10.0f);
    // killLayer is compared with the hit object's tag, not with a physics layer.
    if (mapHit && mapHit->collider->GetObject().tag == killLayer) {
        GetLog().Info("Player is falling");
        isFalling = true;
        if (rb) {
            rb->ClearConstraints();
        }
    }
}

// prevPositions holds the current run of nearly equal positions: movement empties it, and the new
// position starts the next run. One entry plus 100 still frames makes 101, which passes the limit
// and kills the ball, so the time allowed depends on the frame rate. back() needs an entry, which
// Start supplies and the push below keeps up.
void PlayerScript::CheckStillness() {
    const Vector3 here = GetTransform().Position();
    if (!Vector3::Approximately(prevPositions.back(), here)) {
        prevPositions.clear();
    } else if (prevPositions.size() >= 2) {
        GetLog().Info("Player hasn't moved for " + std::to_string(prevPositions.size()) + " frames");
    }
    prevPositions.push_back(here);
    if (prevPositions.size() > 100) {
        GetLog().Info("Player stopped moving");
        StartCoroutine(KillPlayer(0));
    }
}

// Runs every frame in play, so other components can write lives without telling the ball. A count
// above 3 matches no branch and leaves the current look in place.
void PlayerScript::LifeChanges() {
    MeshRenderer* renderer = GetComponent<MeshRenderer>();
    const auto show = [&](const Color32& colour, float trailTime, const Gradient& gradient) {
        if (renderer) {
            renderer->material.SetColor("_Color", colour.ToColor());
        }
        if (tr) {
            tr->time = trailTime;
            tr->colorGradient = gradient;
        }
    };
    if (lives == 3) {
        show(Parameters::blue, 5.0f, originalTrailGradient);
    } else if (lives == 2) {
        show(Parameters::green, 2.0f, gradient2);
    } else if (lives == 1) {
        show(Parameters::red, 1.0f, gradient1);
    } else if (lives <= 0) {
        // below zero too: two crashes between frames at one life still kill the ball
        StartCoroutine(KillPlayer(0));
    }
}

Routine PlayerScript::KillPlayer(double delay) {
    co_await Wait(delay);
    GetLog().Info("Player died");
    alive = false;
    if (auto* renderer = GetComponent<MeshRenderer>()) {
        renderer->SetEnabled(false);
    }
}

void PlayerScript::OnTriggerEntered(Collider& other) {
    const std::string& tag = other.GetObject().tag;
    if (tag == "KillFloor") {
        if (source) {
            source->Play();
        }
        if (rb) {
            rb->AddForce({0.0f, -500.0f, 0.0f});
        }
        // alive stays set during the delay, so Tick keeps shrinking a falling ball: from scale 1
        // to about 0.55 at the default rate.
        StartCoroutine(KillPlayer(1.5));
    } else if (tag == "Goal") {
        lives = Parameters::PlayerLives;
    }
}

void PlayerScript::OnCollisionEntered(const Collision& collision) {
    const std::string& tag = collision.GetObject().tag;
    if (tag == "Body") {
        lives = lives - 1;
    } else if (tag == "Projectile" && rb && !collision.contacts.empty()) {
        // d points from the ball to the contact, so the force along -d pushes the ball away from
        // the hit. A projectile costs no life.
        const Vector3 d = (collision.contacts.front() - GetTransform().Position()).Normalized();
        rb->AddForce(-d * Parameters::projectileSpeed);
    }
}

void PlayerScript::Fields(FieldVisitor& v) {
    v.Field("shrinkSpeed", shrinkSpeed);
    v.Field("killLayer", killLayer);
    v.Field("isPaused", isPaused);
    v.Field("isFalling", isFalling);
    v.Field("alive", alive);
    v.Field("isPlaying", isPlaying);
    v.Field("isTeleporting", isTeleporting);
    v.Field("lives", lives);
}
