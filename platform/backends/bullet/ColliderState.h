// platform/backends/bullet/ColliderState.h — the Bullet side of one collider.
#pragma once
#include <cstdint>
#include <memory>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>

#include "platform/backends/bullet/PoseStamp.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsCollider.h"

class BodyState;
class BulletWorld;

class ColliderState final : public PhysicsCollider {
public:
    // How the collider takes part: in a body's shape, or as a collision object of its own that
    // stands still (no body) or is carried along by a body (triggers, children on other layers).
    enum class Role { Out, Part, Standalone };

    ColliderState(Collider& owner, BulletWorld& world, std::uint32_t serial)
        : owner(owner), world(world), serial(serial) {}

    // The standalone collider a collision object stands for, if it stands for one.
    static const ColliderState* Of(const btCollisionObject& object);
    // The collider behind one side of a contact: a standalone collider, or a body's part (by its
    // child index when the body's shape is a compound).
    static ColliderState* At(const btCollisionObject& object, int childIndex);
    static constexpr int kUserIndex = 2; // a collision object's user index for standalone colliders

    // PhysicsCollider
    bool Joined() const override { return joined; }
    void Join() override;
    void Leave() override;
    void Forget() override;

    // Makes Bullet's shape for `shape` as it stands.
    void MakeCollisionShape();

    Collider& owner;
    BulletWorld& world;
    const std::uint32_t serial; // creation order: events and query results follow it
    std::uint32_t epoch = 0;    // new each time the collider joins, so a re-entry is an entry
    bool joined = false;        // enabled on an active object

    // membership
    Role role = Role::Out;
    std::uint64_t order = 0;   // joining order, as for bodies
    std::uint32_t seenAt = 0;  // the last sync that listed it as moved
    bool recheck = false;      // a body joined above it: its place is looked at again at the next sync
    BodyState* body = nullptr; // the body it is part of, or that carries it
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
