// platform/backends/bullet/BodyState.h — the Bullet side of one rigid body.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/backends/bullet/PoseStamp.h"
#include "platform/physics/PhysicsBody.h"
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

class BodyState final : public PhysicsBody, public PoseSource {
public:
    BodyState(Rigidbody& owner, BulletWorld& world)
        : owner(owner), world(world), transform(owner.GetTransform()) {}
    ~BodyState();
    BodyState(const BodyState&) = delete;
    BodyState& operator=(const BodyState&) = delete;

    // The body a collision object stands for, if it stands for one.
    static const BodyState* Of(const btCollisionObject& object);
    static constexpr int kUserIndex = 1; // a collision object's user index for bodies

    // PhysicsBody
    bool Joined() const override { return joined; }
    void Join() override;
    void Leave() override;
    void ApplySettings() override;
    void NoteForces() override;
    bool Simulated() const override { return body != nullptr; }
    Vector3 Velocity() const override;
    Vector3 AngularVelocity() const override;
    void SetVelocity(const Vector3& v) override;
    void SetAngularVelocity(const Vector3& v) override;
    void AddTorqueImpulse(const Vector3& torque) override;
    bool IsSleeping() const override;

    // PoseSource: the pose last written back, for the transform to read when asked.
    void Pose(Vector3& position, Quaternion& rotation) const override;

    Rigidbody::Carried& Carried() { return CarriedBy(owner); }

    // What the write-back after every step reads comes first, together: with a thousand flying
    // bodies the lines it touches count.
    Rigidbody& owner;
    BulletWorld& world;
    Transform& transform;              // the owner's
    std::unique_ptr<btRigidBody> body; // made at the first sync after joining
    // what the simulation was last given (or wrote back)
    btTransform pose = btTransform::getIdentity();
    BodySettings applied;
    int carried = 0;           // standalone colliders it carries along
    bool bodiesBelow = false;  // another body may hang below it (never cleared while joined)
    bool worldIsLocal = false; // when the stamp was recorded: no ancestor moved, turned or scaled it
    bool joined = false;       // enabled on an active object
    PoseStamp stamp;

    std::unique_ptr<btCompoundShape> compound; // when the parts need one
    btEmptyShape empty;                        // when there are no parts
    bool compoundShape = false;                // contact indices name compound children
    std::vector<ColliderState*> parts;         // in creation order
    bool shapeDirty = true;
    std::uint64_t order = 0;  // joining order: syncs of a few bodies take them in the world's order
    bool forced = false;      // listed among those with forces waiting for the next step
    std::uint32_t seenAt = 0; // the last sync that listed it as moved
    Vector3 scale;
    int layer = 0;
};
