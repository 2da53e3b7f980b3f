// platform/backends/bullet/BulletSettings.h — how the game's Bullet world is set up, in one record, so
// that a bare Bullet world (the benchmarks' baselines) can be given exactly the same and checked
// against it field by field.
#pragma once
#include <string>

#include <LinearMath/btVector3.h>

class btDbvtBroadphase;
class btDiscreteDynamicsWorld;

struct BulletSettings {
    btVector3 gravity{0.0f, 0.0f, 0.0f}; // the game's: Physics::kGravity
    // A moving proxy's box is stretched ahead of it by this much of its half size, so flying
    // debris leaves its box (and is reinserted into the tree) every few steps instead of every
    // step. 2 made neighbours resting half a unit apart overlap and cost narrow-phase tests.
    float broadphasePrediction = 1.5f;
    // Only awake bodies move by themselves: the sync updates the boxes of whatever code moved.
    bool updateAllBounds = false;
    // A body that may sleep does once it has stayed slower than these for two seconds.
    float sleepingSpeed = 0.05f; // units per second
    float sleepingTurn = 0.1f;   // radians per second
    // Bullet's box keeps its outer size and rounds its corners by the margin; small boxes get less.
    float boxMargin = 0.04f;

    static const BulletSettings& Game();

    void Apply(btDiscreteDynamicsWorld& world, btDbvtBroadphase& broadphase) const;
    // What differs between a world and these settings, field by field ("" when nothing does).
    std::string Differences(const btDiscreteDynamicsWorld& world, const btDbvtBroadphase& broadphase) const;
    float BoxMargin(const btVector3& halfExtents) const;
    // A body's Bullet flags: the gyroscopic term would turn locked axes, and for a body as easy
    // to turn about every axis (a cube, a ball) it is zero, so only the others pay for it.
    static int BodyFlags(int flags, const btVector3& localInertia, bool rotationLocked);
};
