// platform/physics/Physics.cpp — the game's physics calls, handed to the backend.
#include "platform/physics/Physics.h"

#include <stdexcept>

#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsBackend.h"

// Stands between callers and the simulation backend: it forwards the work and decides when pending
// changes are pushed and whether triggers count. A query outside a batch syncs first, while inside
// one it relies on the sync made when the batch began. The depth counter is the state that batches
// and queries share, so each BeginBatch needs its EndBatch. The backend is required, and
// construction throws without one.
Physics::Physics(std::unique_ptr<PhysicsBackend> simulation) : backend(std::move(simulation)) {
    if (!backend) {
        throw std::invalid_argument("Physics: no backend to simulate with");
    }
}

Physics::~Physics() = default;

void Physics::SetLayerCollision(int layerA, int layerB, bool collide) {
    backend->SetLayerCollision(layerA, layerB, collide);
}

bool Physics::LayersCollide(int layerA, int layerB) const {
    return backend->LayersCollide(layerA, layerB);
}

// UseGlobal reads queriesHitTriggers at the time of the call; an OverlapSet therefore keeps the
// answer from when it was gathered.
bool Physics::HitsTriggers(QueryTriggers triggers) const {
    return triggers == QueryTriggers::UseGlobal ? queriesHitTriggers : triggers == QueryTriggers::Collide;
}

void Physics::BeginBatch() {
    // Must come before the count goes up, since SyncForQuery does nothing at a depth above 0.
    // Nested batches neither sync nor hold again.
    SyncForQuery();
    if (++batchDepth == 1) {
        backend->HoldStill(true);
    }
}

void Physics::EndBatch() {
    // Only the outermost batch lets the simulation change again.
    if (--batchDepth == 0) {
        backend->HoldStill(false);
    }
}

void Physics::SyncForQuery() {
    if (batchDepth == 0) {
        backend->Sync();
    }
}

std::optional<RaycastHit> Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           LayerMask mask, QueryTriggers triggers) {
    // A ray syncs by its mask, which lets a backend skip changes on layers the ray cannot meet.
    if (batchDepth == 0) {
        backend->SyncForRay(mask);
    }
    return backend->Raycast(origin, direction, maxDistance, mask, HitsTriggers(triggers));
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
    SyncForQuery();
    return backend->OverlapSphere(centre, radius, mask, HitsTriggers(triggers));
}

bool Physics::AnyOverlap(const Vector3& centre, float radius, LayerMask mask, QueryTriggers triggers,
                         const std::function<bool(const Collider&)>& counts) {
    SyncForQuery();
    return backend->AnyOverlap(centre, radius, mask, HitsTriggers(triggers), counts);
}

// Members are destroyed in reverse, so the gathered test is gone before its batch ends.
Physics::OverlapSet::OverlapSet(Physics& p, LayerMask mask, QueryTriggers triggers,
                                std::function<bool(const Collider&)> counts)
    : batch(p), test(p.backend->GatherOverlaps(mask, p.HitsTriggers(triggers), std::move(counts))) {}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    backend->IgnoreCollision(a, b, ignore);
}

bool Physics::IsCollisionIgnored(const Collider& a, const Collider& b) const {
    return backend->IsIgnored(a, b);
}

void Physics::SyncTransforms() {
    backend->Sync();
}

void Physics::Step() {
    backend->Step(kStep);
}

std::vector<ContactEvent> Physics::TakeEvents() {
    return backend->TakeEvents();
}
