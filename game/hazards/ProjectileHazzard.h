// game/hazards/ProjectileHazzard.h — the launcher: it keeps facing the ball and, after a short
// delay, fires a pair of projectiles at where the ball is, every second.
#pragma once
#include "game/hazards/BaseHazzard.h"
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"

class Object;

class ProjectileHazzard : public BaseHazzard {
public:
    // set in the scene
    Ref<Object> projectilePrefab;

    // found or read at start
    Ref<Object> player;
    float projectileSpeed = 0.0f; // the launch force
    // Turns the model after aiming: its barrel lies along its own x axis.
    Vector3 rotation{90.0f, 270.0f, 0.0f};

    int minScore() const override { return 50; }
    int spawnFrequency() const override { return 1; }

    // Fires one pair; called by the repeating call of that name.
    void LaunchProjectile();

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;
    void OnTriggerEntered(Collider& other) override;

private:
    void FireOne(const Vector3& from, const Vector3& target);
};
