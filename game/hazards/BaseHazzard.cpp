// game/hazards/BaseHazzard.cpp
#include "game/hazards/BaseHazzard.h"

#include "game/effects/Explosion.h"
#include "game/flow/Parameters.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {
const float kRemainsSeconds = 1.5f; // a dead hazard lingers, invisible, for its sound and burst
}

void BaseHazzard::Rotate(int x, int y, int z) {
    const float dt = GetTime().DeltaTime();
    GetTransform().Rotate(Vector3(x * dt, y * dt, z * dt), Space::Self);
}

void BaseHazzard::HazzardDeath() {
    // A second call (a touch in the same step as the fuse) must not burst or schedule twice.
    if (!alive) {
        return;
    }
    Object& self = GetObject();
    if (auto* source = self.GetComponent<AudioSource>()) {
        source->Play();
    }
    for (Collider* collider : self.GetComponents<Collider>()) {
        collider->SetEnabled(false);
    }
    if (auto* renderer = self.GetComponent<MeshRenderer>()) {
        renderer->SetEnabled(false);
    }
    if (auto* explosion = self.GetComponent<Explosion>()) {
        explosion->Explode(Parameters::black.ToColor());
    }
    alive = false;
    GetScene().Destroy(self, kRemainsSeconds);
}

void BaseHazzard::Fields(FieldVisitor& v) {
    v.Field("alive", alive);
}
