// platform/backends/bullet/BulletWorld.h — the Bullet dynamics world behind Physics: which bodies
// and colliders are in it, how code's changes reach it, contact tracking and the queries.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "platform/physics/Physics.h"

class BodyState;
class Collider;
class ColliderState;
class Rigidbody;

class BulletWorld {
public:
    BulletWorld();
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // Solid pairs count as touching from this gap on, as in the solver's contact margin.
    static constexpr float kContactOffset = 0.01f;
    // A body that may sleep does once it has stayed slower than these for two seconds.
    static constexpr float kSleepingSpeed = 0.05f; // units per second
    static constexpr float kSleepingTurn = 0.1f;   // radians per second

    // bodies and colliders, from the components' hooks; joining takes effect at the next sync,
    // leaving at once, so nothing in Bullet outlives what it stands for
    std::unique_ptr<BodyState> MakeBody(Rigidbody& owner);
    std::unique_ptr<ColliderState> MakeCollider(Collider& owner);
    void Join(BodyState& body);
    void Leave(BodyState& body);
    void Join(ColliderState& collider);
    void Leave(ColliderState& collider);
    void Forget(const Collider& collider); // it is about to be freed
    // Gives Bullet a body's settings now rather than at the next sync.
    void ApplySettings(BodyState& body);
    // A body in the world was given a force for the next step.
    void NoteForces() { forcesPending = true; }
    // The Bullet body while it is in the simulation.
    static btRigidBody* Simulated(const BodyState* body);

    // pair rules
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const { return (matrix[layerA] >> layerB) & 1u; }
    void IgnoreCollision(const Collider& a, const Collider& b, bool ignore);
    bool IsIgnored(const Collider& a, const Collider& b) const;
    // Whether Bullet should look at two collision objects at all.
    bool PairAllowed(const btCollisionObject& a, const btCollisionObject& b) const;

    // the step
    void Sync();
    void Step(float seconds);
    std::vector<ContactEvent> TakeEvents() { return std::exchange(events, {}); }

    // queries (the caller syncs first)
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      LayerMask mask, bool hitTriggers);
    std::vector<Collider*> OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                         bool hitTriggers);
    bool AnyOverlap(const Vector3& centre, float radius, LayerMask mask, bool hitTriggers,
                    const std::function<bool(const Collider&)>& counts);

    // for tests and benchmarks
    btDiscreteDynamicsWorld& Dynamics() { return *dynamics; }
    std::size_t BodyCount() const { return bodies.size(); }

private:
    struct Touch {
        std::uint64_t key; // the two colliders' epochs, lower first
        ColliderState* a;
        ColliderState* b;
        const btPersistentManifold* manifold;
        bool trigger;
    };
    struct Candidate; // a collider met by a query, with its world pose

    // membership
    void AssignColliders(bool posesMoved);
    void Assign(ColliderState& c);
    void Detach(ColliderState& c);
    void AttachStandalone(ColliderState& c, BodyState* carrier);
    void AttachPart(ColliderState& c, BodyState& body);
    // bodies
    void SyncBody(BodyState& b, bool posesMoved);
    void RebuildShape(BodyState& b);
    void RefreshPart(BodyState& b, ColliderState& p);
    void AddToWorld(BodyState& b);
    void RemoveFromWorld(BodyState& b);
    void UpdateIterations();
    void ApplyForces(BodyState& b);
    void WriteBack(BodyState& b);
    // standalone colliders
    void SyncStandalone(ColliderState& c, bool posesMoved);
    void SetStandaloneFlags(ColliderState& c);
    // pairs
    // Takes an object out and puts it back, so Bullet asks the pair rules again.
    void Refilter(BodyState& b);
    void Refilter(ColliderState& c);
    void Refilter(const Collider& collider);
    ColliderState* ColliderAt(const btCollisionObject& object, int index) const;
    void GatherContacts();
    void Candidates(const std::vector<const btCollisionObject*>& objects, LayerMask mask, bool hitTriggers,
                    std::vector<Candidate>& out) const;
    // The colliders in the simulation on each layer, kept until one joins, leaves or moves layer.
    const std::array<std::vector<ColliderState*>, 32>& CollidersByLayer();
    // The colliders on the mask's layers whose broadphase boxes reach [low, high] and pass
    // `reaches`, when the layers hold at most kDirectQueryLimit colliders (false otherwise).
    bool DirectCandidates(LayerMask mask, bool hitTriggers, const btVector3& low, const btVector3& high,
                          const std::function<bool(const btBroadphaseProxy&)>& reaches,
                          std::vector<Candidate>& out);
    static constexpr std::size_t kDirectQueryLimit = 48;

    // Bullet, in the order it must be built (and the reverse order it is freed)
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;

    std::vector<BodyState*> bodies;        // joined, in joining order
    std::vector<ColliderState*> colliders; // joined, in joining order
    std::array<std::vector<ColliderState*>, 32> byLayer;
    bool layersDirty = true;
    bool membershipDirty = false;
    unsigned long long syncedPoseChanges = ~0ull; // Transform::PoseChanges() after the last sync
    bool iterationsDirty = true;
    bool forcesPending = false; // forces added since the last sync
    std::uint32_t nextSerial = 0;
    std::uint32_t nextEpoch = 0;

    std::array<std::uint32_t, 32> matrix;
    std::set<std::pair<std::uint64_t, std::uint64_t>> ignored; // collider handle pairs, lower first

    std::vector<Touch> touches;          // this step's, sorted by key
    std::vector<std::uint64_t> touching; // the last step's keys, sorted
    std::vector<std::uint64_t> touchingNext;
    std::vector<ContactEvent> events;
};
