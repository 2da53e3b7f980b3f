// platform/backends/bullet/BulletWorld.h — the Bullet dynamics world behind Physics: which bodies
// and colliders are in it and how code's changes reach it, then the step. The pair rules, the
// contacts and the queries each have a class of their own.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "platform/backends/bullet/BulletContacts.h"
#include "platform/backends/bullet/BulletPairRules.h"
#include "platform/backends/bullet/BulletQueries.h"
#include "platform/physics/PhysicsBackend.h"

class BodyState;
class Collider;
class Object;
class ColliderState;
class Rigidbody;

class BulletWorld final : public PhysicsBackend {
public:
    BulletWorld();
    ~BulletWorld() override;
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // PhysicsBackend
    std::unique_ptr<PhysicsBody> MakeBody(Rigidbody& owner) override;
    std::unique_ptr<PhysicsCollider> MakeCollider(Collider& owner) override;
    void SetLayerCollision(int layerA, int layerB, bool collide) override;
    bool LayersCollide(int layerA, int layerB) const override { return rules.LayersCollide(layerA, layerB); }
    void IgnoreCollision(const Collider& a, const Collider& b, bool ignore) override;
    bool IsIgnored(const Collider& a, const Collider& b) const override { return rules.IsIgnored(a, b); }
    void Sync() override;
    void SyncForRay(LayerMask mask) override;
    void HoldStill(bool still) override { queries.HoldStill(still); }
    void Step(float seconds) override;
    std::vector<ContactEvent> TakeEvents() override { return contacts.TakeEvents(); }
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      LayerMask mask, bool hitTriggers) override {
        return queries.Raycast(origin, direction, maxDistance, mask, hitTriggers);
    }
    std::vector<Collider*> OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                         bool hitTriggers) override {
        return queries.OverlapSphere(centre, radius, mask, hitTriggers);
    }
    bool AnyOverlap(const Vector3& centre, float radius, LayerMask mask, bool hitTriggers,
                    const std::function<bool(const Collider&)>& counts) override {
        return queries.AnyOverlap(centre, radius, mask, hitTriggers, counts);
    }
    SphereTest GatherOverlaps(LayerMask mask, bool hitTriggers,
                              std::function<bool(const Collider&)> counts) override {
        return queries.GatherOverlaps(mask, hitTriggers, std::move(counts));
    }

    // bodies and colliders, from their states; joining takes effect at the next sync, leaving
    // at once, so nothing in Bullet outlives what it stands for
    void Join(BodyState& body);
    void Leave(BodyState& body);
    void Join(ColliderState& collider);
    void Leave(ColliderState& collider);
    void Forget(const Collider& collider) { rules.Forget(collider); }
    // Gives Bullet a body's settings now rather than at the next sync.
    void ApplySettings(BodyState& body);
    // A body in the world was given a force for the next step.
    void NoteForces(BodyState& body);

    // for the benchmarks' bare-Bullet baselines
    btDiscreteDynamicsWorld& Dynamics() { return *dynamics; }
    btDbvtBroadphase& Broadphase() { return broadphase; }

private:
    // The usual sync between two steps: nothing joined, left or was written but poses, and the
    // transforms' journal names every object that moved. Looks only at what sits in or below
    // those, and hands over the forces that wait; false (with nothing done) when a collider it
    // would look at may have to change its place, which only a whole sync does.
    bool SyncMoved(bool posesMoved);
    // False once it has looked at `budget` objects.
    bool ListMoved(const Object& o, std::size_t& budget);
    void HandOverForces();
    // What a sync would change for a ray over the mask, cheaper to find than to sync.
    bool AnyLayerOrSettingChanged() const;
    bool Stale(const ColliderState& c, bool posesMoved) const;
    // membership
    void AssignColliders(bool posesMoved);
    void MarkBelowJoinedBodies();
    static void NoteBodiesAbove(const Object& o);
    void Assign(ColliderState& c);
    // The body that a collider is part of or carried by, as the hierarchy stands.
    static BodyState* CarrierOf(const ColliderState& c, bool& part);
    // Whether Assign would leave the collider where it is.
    static bool StaysInPlace(const ColliderState& c);
    void Detach(ColliderState& c);
    void AttachStandalone(ColliderState& c, BodyState* carrier);
    void AttachPart(ColliderState& c, BodyState& body);
    // bodies
    void SyncBody(BodyState& b, bool posesMoved, bool settingsWritten, bool shapesWritten, bool forces);
    void RebuildShape(BodyState& b);
    void RefreshPart(BodyState& b, ColliderState& p);
    void AddToWorld(BodyState& b);
    void AddToWorld(ColliderState& c); // standalone
    void RemoveFromWorld(BodyState& b);
    void UpdateIterations();
    void ApplyForces(BodyState& b);
    // Writes a body's pose after the step; `settled` says the stamps still hold, and is cleared
    // once a body with anything below it moved.
    void WriteBack(BodyState& b, bool& settled);
    // standalone colliders
    void SyncStandalone(ColliderState& c, bool posesMoved, bool shapesWritten);
    // Whether a collider's place (part of which body, or standalone) may have changed.
    bool PlaceMayChange(const ColliderState& c, bool all, bool posesMoved, bool shapesWritten) const;
    void SetStandaloneFlags(ColliderState& c);
    void UpdateBounds(btCollisionObject& object);
    // Takes an object out and puts it back, so Bullet asks the pair rules again.
    void Refilter(BodyState& b);
    void Refilter(ColliderState& c);
    void Refilter(const Collider& collider);

    // Bullet, in the order it must be built (and the reverse order it is freed)
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    BulletPairRules rules;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;

    std::vector<BodyState*> bodies;        // joined, in joining order
    std::vector<ColliderState*> colliders; // joined, in joining order
    BulletContacts contacts;
    BulletQueries queries{broadphase, colliders};
    bool membershipDirty = false;
    bool reassignAll = false;                       // a body changed layer since the last sync
    std::vector<BodyState*> joinedBodies;           // since the last sync
    unsigned long long syncedPoseChanges = ~0ull;   // Transform::PoseChanges() after the last sync
    unsigned long long syncedSettingWrites = ~0ull; // Rigidbody::SettingWrites() as the last sync began
    unsigned long long syncedShapeWrites = ~0ull;   // Collider::ShapeWrites(), likewise
    unsigned long long syncedLayerWrites = ~0ull;   // Object::LayerWrites(), likewise
    unsigned long long syncedParentChanges = ~0ull; // Object::ParentChanges() after the last sync
    bool iterationsDirty = true;
    bool forcesPending = false;     // forces added since the last sync
    std::vector<BodyState*> forced; // the bodies they were given to
    std::vector<BodyState*> movedBodies;
    std::vector<ColliderState*> movedColliders;
    std::uint32_t syncSerial = 0;
    std::uint64_t nextOrder = 0;
    std::uint32_t nextSerial = 0;
    std::uint32_t nextEpoch = 0;
};
