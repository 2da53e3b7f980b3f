// game/effects/Explosion.cpp
#include "game/effects/Explosion.h"

#include "game/effects/DebrisPooler.h"
#include "game/flow/Parameters.h"
#include "platform/engine/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

// Replaces an object with a grid of pooled cubes, then pushes the bodies around it. Create works
// out the grid's offset once from cubesInRow, so changing that count later would leave the offset
// stale. Explode asks DebrisPooler for one cube per cell, then places, tints and activates it.
void Explosion::Create() {
    // Half the row's length: 2.5 cube sizes for the default 5 in a row.
    cubesPivotDistance = Parameters::DebrisSize * cubesInRow * 0.5f;
    cubesPivot = {cubesPivotDistance, cubesPivotDistance, cubesPivotDistance};
}

void Explosion::Explode(const Color& c) {
    const int n = cubesInRow;
    const float s = Parameters::DebrisSize;
    const Vector3 p = GetTransform().Position();
    const Quaternion q = GetTransform().Rotation();
    DebrisPooler* pool = DebrisPooler::instance.Get();
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            for (int z = 0; z < n; ++z) {
                Object* cube = pool ? pool->GetPooledObject() : nullptr;
                if (!cube) {
                    continue; // the pool is spent or switched off: this cell stays empty
                }
                // The cells are laid out along the world axes; the object's rotation turns each
                // cube, not the grid.
                cube->GetTransform().SetPositionAndRotation(p + Vector3(s * x, s * y, s * z) - cubesPivot, q);
                if (auto* renderer = cube->GetComponent<MeshRenderer>()) {
                    renderer->material.SetColor("_Color", c);
                }
                // Activation is what takes the cube from the pool; without it the next cell would
                // be given the same one.
                cube->SetActive(true);
            }
        }
    }
    // after the cubes are placed, so the push scatters them too
    for (Collider* collider : GetEngine().GetPhysics().OverlapSphere(p, explosionRadius)) {
        if (auto* body = collider->GetObject().GetComponent<Rigidbody>()) {
            body->AddExplosionForce(explosionForce, p, explosionRadius, explosionUpward);
        }
    }
}

void Explosion::Fields(FieldVisitor& v) {
    v.Count("cubesInRow", cubesInRow, kMaxCubesInRow);
    v.Field("explosionForce", explosionForce);
    v.Field("explosionRadius", explosionRadius);
    v.Field("explosionUpward", explosionUpward);
}
