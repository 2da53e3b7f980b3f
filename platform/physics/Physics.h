// platform/physics/Physics.h — rigid-body physics as the game sees it: the fixed step, layers and their
// collision matrix, ray casts and sphere overlaps, over the backend the app hands it.
#pragma once
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/LayerMask.h"
#include "platform/core/Ray.h"
#include "platform/core/Vector3.h"
#include "platform/physics/ContactEvent.h"
#include "platform/physics/RaycastHit.h"

class Collider;
class PhysicsBackend;

enum class QueryTriggers { UseGlobal, Collide, Ignore };

class Physics {
public:
    explicit Physics(std::unique_ptr<PhysicsBackend> backend);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    static constexpr Vector3 kGravity{0.0f, -9.81f, 0.0f};
    static constexpr float kStep = 0.02f;

    // layer collision matrix (all pairs collide until told otherwise)
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool LayersCollide(int layerA, int layerB) const;

    // Whether trigger colliders count in queries that do not say.
    bool queriesHitTriggers = true;

    // Queries see every collider as it stands now (pending transform changes are pushed first).
    // A ray ignores the colliders that contain its origin; the direction need not be unit length.
    std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      LayerMask mask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::UseGlobal);
    std::optional<RaycastHit> Raycast(const Ray& ray,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      LayerMask mask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::UseGlobal) {
        return Raycast(ray.origin, ray.direction, maxDistance, mask, triggers);
    }
    // Every collider that overlaps the sphere, in creation order.
    std::vector<Collider*> OverlapSphere(const Vector3& centre, float radius,
                                         LayerMask mask = LayerMask::All(),
                                         QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Whether any collider that `counts` accepts overlaps the sphere; stops at the first, and
    // measures only the colliders that count (a search for a free place among many bodies).
    bool AnyOverlap(const Vector3& centre, float radius, LayerMask mask, QueryTriggers triggers,
                    const std::function<bool(const Collider&)>& counts);
    // Queries in a row that change nothing in between (a search over many candidates) need only
    // one push of pending changes: while a batch lives, queries skip theirs. Code inside a batch
    // must not move, resize or switch colliders it then queries for.
    class QueryBatch {
    public:
        explicit QueryBatch(Physics& p) : physics(p) { physics.BeginBatch(); }
        ~QueryBatch() { physics.EndBatch(); }
        QueryBatch(const QueryBatch&) = delete;
        QueryBatch& operator=(const QueryBatch&) = delete;

    private:
        Physics& physics;
    };
    [[nodiscard]] QueryBatch BatchQueries() { return QueryBatch(*this); }

    // AnyOverlap for many spheres in a row, with the colliders that count gathered once: a search
    // over thousands of candidates then meets only those, not every body near each sphere. It
    // holds a batch while it lives, so it answers for the world as it stood when gathered.
    class OverlapSet {
    public:
        bool Any(const Vector3& centre, float radius) const { return test(centre, radius); }

    private:
        friend class Physics;
        OverlapSet(Physics& p, LayerMask mask, QueryTriggers triggers,
                   std::function<bool(const Collider&)> counts);

        QueryBatch batch; // first: the world is synced before anything is gathered
        std::function<bool(const Vector3&, float)> test;
    };
    [[nodiscard]] OverlapSet GatherOverlaps(LayerMask mask, QueryTriggers triggers,
                                            std::function<bool(const Collider&)> counts) {
        return OverlapSet(*this, mask, triggers, std::move(counts));
    }

    // The two colliders pass through each other and raise no events (until told otherwise).
    void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool IsCollisionIgnored(const Collider& a, const Collider& b) const;

private: // the engine's side: the frame loop steps the world, the bodies and colliders join it
    friend class Engine;
    friend class EngineHost;
    friend class Collider;
    friend class Rigidbody;

    // Pushes what code changed (poses, sizes, settings, colliders joining or leaving) into the
    // simulation. Cheap when nothing changed.
    void SyncTransforms();
    // One fixed step of kStep seconds; then the moved bodies are written back to their transforms.
    void Step();
    // The contact events of the steps since the last call, in a stable order.
    std::vector<ContactEvent> TakeEvents();

    PhysicsBackend& Backend() { return *backend; }

    bool HitsTriggers(QueryTriggers triggers) const;
    void BeginBatch();
    void EndBatch();
    void SyncForQuery();

    std::unique_ptr<PhysicsBackend> backend;
    int batchDepth = 0;
};
