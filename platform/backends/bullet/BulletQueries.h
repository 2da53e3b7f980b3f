// platform/backends/bullet/BulletQueries.h — rays and sphere overlaps over the colliders as last
// synced, answered by our own shape tests on what the broadphase (or a short list) offers.
#pragma once
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <LinearMath/btVector3.h>

#include "platform/core/LayerMask.h"
#include "platform/physics/RaycastHit.h"

class btBroadphaseProxy;
class btCollisionObject;
class btDbvtBroadphase;
class Collider;
class ColliderState;

class BulletQueries {
public:
    // `colliders` are the world's joined colliders, in joining order.
    BulletQueries(btDbvtBroadphase& broadphase, const std::vector<ColliderState*>& colliders)
        : broadphase(broadphase), colliders(colliders) {}

    // A collider joined, left, changed layer or role: the per-layer lists are made again.
    void LayersChanged() { layersDirty = true; }

    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                      LayerMask mask, bool hitTriggers);
    std::vector<Collider*> OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                         bool hitTriggers);
    bool AnyOverlap(const Vector3& centre, float radius, LayerMask mask, bool hitTriggers,
                    const std::function<bool(const Collider&)>& counts);

    // The colliders in the simulation on each layer, kept until one joins, leaves or moves layer.
    const std::array<std::vector<ColliderState*>, 32>& CollidersByLayer();

    // A ray over layers holding at most this many colliders tests them straight away.
    static constexpr std::size_t kDirectQueryLimit = 48;

private:
    struct Candidate; // a collider met by a query, with its world pose

    void Candidates(const std::vector<const btCollisionObject*>& objects, LayerMask mask, bool hitTriggers,
                    std::vector<Candidate>& out) const;
    // The colliders on the mask's layers whose broadphase boxes reach [low, high] and pass
    // `reaches`, when the layers hold at most kDirectQueryLimit colliders (false otherwise).
    bool DirectCandidates(LayerMask mask, bool hitTriggers, const btVector3& low, const btVector3& high,
                          const std::function<bool(const btBroadphaseProxy&)>& reaches,
                          std::vector<Candidate>& out);

    btDbvtBroadphase& broadphase;
    const std::vector<ColliderState*>& colliders;
    std::array<std::vector<ColliderState*>, 32> byLayer;
    bool layersDirty = true;
};
