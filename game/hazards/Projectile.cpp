// game/hazards/Projectile.cpp
#include "game/hazards/Projectile.h"

#include "platform/render/MeshRenderer.h"
#include "platform/render/TrailRenderer.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {
// Handles a projectile's first contact: its trail and mesh are switched off, the impact effect is
// created where it stands, and its removal is set for two seconds later. The hasHit flag makes
// further contacts during that time return early, so the effect is not repeated.
const float kLingerSeconds = 2.0f;
}

void Projectile::OnCollisionEntered(const Collision&) {
    if (hasHit) {
        return;
    }
    Object& self = GetObject();
    if (auto* trail = self.GetComponent<TrailRenderer>()) {
        trail->SetEnabled(false);
    }
    if (auto* renderer = self.GetComponent<MeshRenderer>()) {
        renderer->SetEnabled(false);
    }
    if (explode) {
        GetScene().Instantiate(*explode, GetTransform().Position(), Quaternion::Identity());
    }
    hasHit = true;
    // The collider stays on: the unseen projectile can still strike the ball.
    GetScene().Destroy(self, kLingerSeconds);
}

void Projectile::Fields(FieldVisitor& v) {
    v.Copied("explode", explode);
    v.Field("hasHit", hasHit);
}
