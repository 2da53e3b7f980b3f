// platform/backends/bullet/BulletQueries.h — rays and sphere overlaps over the colliders as last
// synced, answered by our own shape tests on what the broadphase (or a short list) offers.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <LinearMath/btVector3.h>

#include "platform/core/LayerMask.h"
#include "platform/core/Quaternion.h"
#include "platform/physics/PhysicsBackend.h"
#include "platform/physics/RaycastHit.h"

class btBroadphaseProxy;
class btCollisionObject;
class btDbvtBroadphase;
struct btDbvtProxy;
class Collider;
class ColliderState;

class BulletQueries {
public:
    // `colliders` are the world's joined colliders, in joining order.
    BulletQueries(btDbvtBroadphase& broadphase, const std::vector<ColliderState*>& colliders)
        : broadphase(broadphase), colliders(colliders) {}

    // A collider joined, left, changed layer or role: the per-layer lists are made again.
    void LayersChanged() {
        layersDirty = true;
        kept.clear();
        ++membership;
    }
    // While a query batch lives nothing in the world moves: rays over a few layers place those
    // layers' colliders once and keep them for the batch's next rays.
    void HoldStill(bool held) {
        still = held;
        kept.clear();
    }

    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      LayerMask mask, bool hitTriggers);
    std::vector<Collider*> OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                         bool hitTriggers);
    bool AnyOverlap(const Vector3& centre, float radius, LayerMask mask, bool hitTriggers,
                    const std::function<bool(const Collider&)>& counts);
    // The colliders AnyOverlap would count, gathered once with their poses and broadphase
    // boxes; each test then meets only those (at most kDirectQueryLimit, else AnyOverlap).
    PhysicsBackend::SphereTest GatherOverlaps(LayerMask mask, bool hitTriggers,
                                              std::function<bool(const Collider&)> counts);

    // The colliders in the simulation on each layer, kept until one joins, leaves or moves layer.
    const std::array<std::vector<ColliderState*>, 32>& CollidersByLayer();

    // A ray over layers holding at most this many colliders tests them straight away.
    static constexpr std::size_t kDirectQueryLimit = 48;

private:
    // a collider met by a query, with its world pose
    struct Candidate {
        ColliderState* collider;
        Vector3 centre;
        Quaternion rotation;
    };

    // A collider kept for a batch's rays: its broadphase box, and where it stands.
    struct Kept {
        btVector3 low;
        btVector3 high;
        Candidate placed;
    };
    struct KeptLayers {
        LayerMask mask;
        bool hitTriggers;
        bool tooMany; // more than a direct test takes: the broadphase answers
        std::vector<Kept> colliders;
    };

    // Where a collider in the simulation stands, if a query over it can meet it.
    static bool Place(ColliderState& c, bool hitTriggers, Candidate& out);
    const std::vector<Kept>* KeptFor(LayerMask mask, bool hitTriggers);
    void Candidates(const std::vector<const btCollisionObject*>& objects, LayerMask mask, bool hitTriggers,
                    std::vector<Candidate>& out) const;
    // The colliders on the mask's layers whose broadphase boxes reach [low, high] and pass
    // `reaches`, when the layers hold at most kDirectQueryLimit colliders (false otherwise).
    template <class Reaches>
    bool DirectCandidates(LayerMask mask, bool hitTriggers, const btVector3& low, const btVector3& high,
                          const Reaches& reaches, std::vector<Candidate>& out);

    btDbvtBroadphase& broadphase;
    const std::vector<ColliderState*>& colliders;
    std::array<std::vector<ColliderState*>, 32> byLayer;
    bool layersDirty = true;
    // kept between rays so that a ray allocates nothing (rays call back into nothing)
    std::vector<Candidate> rayCandidates;
    std::vector<const btCollisionObject*> rayObjects;
    bool still = false;
    std::vector<KeptLayers> kept; // for the batch, by mask
    std::uint64_t membership = 0; // counts LayersChanged: what a gathered set was gathered from
};
