// platform/backends/bullet/ColliderState.h — the Bullet side of one collider.
#pragma once
#include <cstdint>
#include <memory>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include "platform/backends/bullet/PoseStamp.h"
#include "platform/physics/Collider.h"

class BodyState;
class BulletWorld;

class ColliderState {
public:
    // How the collider takes part: in a body's shape, or as a collision object of its own that
    // stands still (no body) or is carried along by a body (triggers, children on other layers).
    enum class Role { Out, Part, Standalone };

    ColliderState(Collider& owner, BulletWorld& world, std::uint32_t serial)
        : owner(owner), world(world), serial(serial) {}
    ColliderState(const ColliderState&) = delete;
    ColliderState& operator=(const ColliderState&) = delete;

    Collider& owner;
    BulletWorld& world;
    const std::uint32_t serial; // creation order: events and query results follow it
    std::uint32_t epoch = 0;    // new each time the collider joins, so a re-entry is an entry
    bool joined = false;        // enabled on an active object

    // membership
    Role role = Role::Out;
    BodyState* body = nullptr;                      // the body it is part of, or that carries it
    btTransform local = btTransform::getIdentity(); // Part: the shape's pose in the body's frame
    PoseStamp stamp; // Part on a child object: the chain up to the body; Standalone: all of it

    // what the simulation was last given
    ColliderShape shape;
    Vector3 scale;
    Vector3 centre;
    bool trigger = false;
    int layer = 0;
    std::unique_ptr<btCollisionShape> collisionShape;
    std::unique_ptr<btCollisionObject> object; // Standalone only
};
