// platform/backends/bullet/BodyState.h — the Bullet side of one rigid body.
#pragma once
#include <array>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/backends/bullet/PoseStamp.h"
#include "platform/physics/Rigidbody.h"

class BulletWorld;
class ColliderState;

// The body's settings as last given to Bullet; compared each sync to see what code changed.
struct BodySettings {
    float mass = 0.0f;
    float drag = 0.0f;
    float angularDrag = 0.0f;
    bool useGravity = false;
    bool isKinematic = false;
    std::array<bool, 6> locks{}; // position x, y, z, rotation x, y, z
    int solverIterations = 0;
    int solverVelocityIterations = 0;
    bool canSleep = false;

    static BodySettings Of(const Rigidbody& rb) {
        return {rb.mass,
                rb.drag,
                rb.angularDrag,
                rb.useGravity,
                rb.isKinematic,
                {rb.freezePositionX, rb.freezePositionY, rb.freezePositionZ, rb.freezeRotationX,
                 rb.freezeRotationY, rb.freezeRotationZ},
                rb.solverIterations,
                rb.solverVelocityIterations,
                rb.canSleep};
    }
    bool operator==(const BodySettings&) const = default;
};

class BodyState {
public:
    BodyState(Rigidbody& owner, BulletWorld& world) : owner(owner), world(world) {}
    BodyState(const BodyState&) = delete;
    BodyState& operator=(const BodyState&) = delete;

    Rigidbody& owner;
    BulletWorld& world;
    bool joined = false; // enabled on an active object

    std::unique_ptr<btRigidBody> body;         // made at the first sync after joining
    std::unique_ptr<btCompoundShape> compound; // when the parts need one
    btEmptyShape empty;                        // when there are no parts
    bool compoundShape = false;                // contact indices name compound children
    std::vector<ColliderState*> parts;         // in creation order
    bool shapeDirty = true;

    // what the simulation was last given (or wrote back)
    PoseStamp stamp;
    btTransform pose = btTransform::getIdentity();
    Vector3 scale;
    int layer = 0;
    BodySettings applied;
};
