// game/goals/Goal.cpp
#include "game/goals/Goal.h"

#include "game/effects/Explosion.h"
#include "game/goals/GoalManager.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Gradient.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

// Carries a goal from set-up to removal for the kinds built on it. They call Setup and SetColor
// when they start, spin through Rotate on each tick and run GoalDeath on contact with the ball.
// Setup has to come before a death, because source is empty until then and the hit would be
// silent. SetColor also stores the colour that GoalDeath later hands to the explosion.
void Goal::Setup() {
    source = GetComponent<AudioSource>();
}

void Goal::SetColor(const Color& newcolor) {
    color = newcolor;
    if (auto* renderer = GetComponent<MeshRenderer>()) {
        renderer->material.SetColor("_Color", newcolor);
    }
    Gradient glow;
    glow.SetKeys({{Color::White(), 0.0f}, {newcolor, 0.5f}}, {{1.5f, 1.0f}, {1.0f, 0.5f}});
    if (Object* orbGlow = GetObject().FindDescendant("GoalGlow/OrbGlow")) {
        if (auto* particles = orbGlow->GetComponent<ParticleSystem>()) {
            particles->colorOverLifetime = glow;
        }
    }
}

void Goal::Rotate(int x, int y, int z) {
    const float dt = GetTime().DeltaTime();
    // Scaling by the frame time keeps the spin independent of the frame rate: 100 over a 0.02 s
    // frame turns 2 degrees.
    GetTransform().Rotate(Vector3(x * dt, y * dt, z * dt), Space::Self);
}

void Goal::GoalDeath() {
    // Two contacts delivered after the same physics step would otherwise score the goal twice.
    if (!alive) {
        return;
    }
    if (source) {
        source->Play();
    }
    if (auto* trigger = GetComponent<Collider>()) {
        trigger->SetEnabled(false);
    }
    if (auto* renderer = GetComponent<MeshRenderer>()) {
        renderer->SetEnabled(false);
    }
    if (auto* explosion = GetComponent<Explosion>()) {
        explosion->Explode(color);
    }
    if (Object* glow = GetObject().FindChild("GoalGlow")) {
        glow->SetActive(false);
    }
    // Cleared before the manager runs, so a nested call from a score handler returns at once.
    alive = false;
    if (GoalManager* manager = GetComponentInParent<GoalManager>()) {
        manager->GoalDeath(GetObject());
    }
    GetScene().Destroy(GetObject(), kRemoveDelay);
}

void Goal::Fields(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("alive", alive);
}
