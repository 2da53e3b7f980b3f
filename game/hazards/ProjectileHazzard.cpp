// game/hazards/ProjectileHazzard.cpp
#include "game/hazards/ProjectileHazzard.h"

#include "game/flow/Parameters.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

namespace {
const float kFirstLaunchDelay = 3.0f;
const float kLaunchInterval = 1.0f;
const float kUnhitLifetime = 10.0f; // a projectile that meets nothing goes after this long
} // namespace

void ProjectileHazzard::Start() {
    player = GetScene().FindWithTag("Player");
    projectileSpeed = Parameters::projectileSpeed;
    // Goes on through the death sequence, until the object itself is destroyed.
    InvokeRepeating("LaunchProjectile", kFirstLaunchDelay, kLaunchInterval);
}

void ProjectileHazzard::Tick() {
    if (!player) {
        return;
    }
    GetTransform().LookAt(player->GetTransform().Position(), Vector3::Up());
    GetTransform().Rotate(rotation, Space::Self); // a fixed model offset, not a spin
}

void ProjectileHazzard::LaunchProjectile() {
    if (!player || !projectilePrefab) {
        return;
    }
    // Both of the pair aim at where the ball is now; they do not follow it afterwards.
    const Vector3 from = GetTransform().Position();
    const Vector3 target = player->GetTransform().Position();
    FireOne(from, target);
    FireOne(from, target);
}

void ProjectileHazzard::FireOne(const Vector3& from, const Vector3& target) {
    Object& projectile = GetScene().Instantiate(*projectilePrefab, from, Quaternion::Identity());
    GetScene().Destroy(projectile, kUnhitLifetime);
    projectile.GetTransform().LookAt(target, Vector3::Up());
    if (auto* body = projectile.GetComponent<Rigidbody>()) {
        body->AddForce((target - from).Normalized() * projectileSpeed, ForceMode::Force);
    }
}

void ProjectileHazzard::OnTriggerEntered(Collider& other) {
    if (other.GetObject().tag == "Player") {
        HazzardDeath();
    }
}

void ProjectileHazzard::Fields(FieldVisitor& v) {
    BaseHazzard::Fields(v);
    v.Copied("projectilePrefab", projectilePrefab);
    v.Field("player", player);
    v.Field("projectileSpeed", projectileSpeed);
    v.Field("rotation", rotation);
}
