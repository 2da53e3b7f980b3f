// platform/backends/bullet/BulletSettings.cpp
#include "platform/backends/bullet/BulletSettings.h"

#include <algorithm>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/backends/bullet/BulletMath.h"
#include "platform/physics/Physics.h"

// Builds one shared settings record on first use, then copies its world-wide fields into a Bullet
// world and broadphase or compares them back. Margins and gyroscopic flags are worked out
// separately, per box and per body. Only gravity is filled in here; the other fields keep their
// defaults.
const BulletSettings& BulletSettings::Game() {
    static const BulletSettings settings = [] {
        BulletSettings s;
        s.gravity = ToBullet(Physics::kGravity);
        return s;
    }();
    return settings;
}

// Sleep thresholds are not set here, since Bullet keeps them on each body.
void BulletSettings::Apply(btDiscreteDynamicsWorld& world, btDbvtBroadphase& broadphase) const {
    world.setGravity(gravity);
    broadphase.m_prediction = broadphasePrediction;
    world.setForceUpdateAllAabbs(updateAllBounds);
}

std::string BulletSettings::Differences(const btDiscreteDynamicsWorld& world,
                                        const btDbvtBroadphase& broadphase) const {
    std::string differences;
    const auto note = [&differences](bool same, const char* field) {
        if (!same) {
            differences += differences.empty() ? field : std::string(", ") + field;
        }
    };
    // Exact comparison is enough, because Apply copies these values unchanged.
    note(world.getGravity() == gravity, "gravity");
    note(broadphase.m_prediction == broadphasePrediction, "broadphase prediction");
    note(world.getForceUpdateAllAabbs() == updateAllBounds, "bounds updates");
    return differences;
}

float BulletSettings::BoxMargin(const btVector3& halfExtents) const {
    // A thinnest half extent of 0.05 gives 0.025; from 0.08 up the full 0.04 holds.
    return std::min(boxMargin, std::min({halfExtents.x(), halfExtents.y(), halfExtents.z()}) * 0.5f);
}

int BulletSettings::BodyFlags(int flags, const btVector3& localInertia, bool rotationLocked) {
    // Zero inertia, as on a kinematic body, also counts as even.
    const bool evenlyTurned = localInertia.x() == localInertia.y() && localInertia.y() == localInertia.z();
    if (rotationLocked || evenlyTurned) {
        // Cleared explicitly because Bullet turns this flag on for new bodies.
        return flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    }
    return flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
}
