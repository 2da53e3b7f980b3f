// platform/physics/Physics.cpp — the game's physics calls, handed to the Bullet world.
#include "platform/physics/Physics.h"

#include "platform/backends/bullet/BulletWorld.h"
#include "platform/physics/Collider.h"

Physics::Physics() : world(std::make_unique<BulletWorld>()) {}

Physics::~Physics() = default;

void Physics::SetLayerCollision(int layerA, int layerB, bool collide) {
    world->SetLayerCollision(layerA, layerB, collide);
}

bool Physics::LayersCollide(int layerA, int layerB) const {
    return world->LayersCollide(layerA, layerB);
}

bool Physics::HitsTriggers(QueryTriggers triggers) const {
    return triggers == QueryTriggers::UseGlobal ? queriesHitTriggers : triggers == QueryTriggers::Collide;
}

void Physics::BeginBatch() {
    SyncForQuery();
    ++batchDepth;
}

void Physics::SyncForQuery() {
    if (batchDepth == 0) {
        world->Sync();
    }
}

std::optional<RaycastHit> Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                                           LayerMask mask, QueryTriggers triggers) {
    SyncForQuery();
    return world->Raycast(origin, direction, maxDistance, mask, HitsTriggers(triggers));
}

std::vector<Collider*> Physics::OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                              QueryTriggers triggers) {
    SyncForQuery();
    return world->OverlapSphere(centre, radius, mask, HitsTriggers(triggers));
}

bool Physics::AnyOverlap(const Vector3& centre, float radius, LayerMask mask, QueryTriggers triggers,
                         const std::function<bool(const Collider&)>& counts) {
    SyncForQuery();
    return world->AnyOverlap(centre, radius, mask, HitsTriggers(triggers), counts);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    world->IgnoreCollision(a, b, ignore);
}

bool Physics::IsCollisionIgnored(const Collider& a, const Collider& b) const {
    return world->IsIgnored(a, b);
}

void Physics::SyncTransforms() {
    world->Sync();
}

void Physics::Step() {
    world->Step(kStep);
}

std::vector<ContactEvent> Physics::TakeEvents() {
    return world->TakeEvents();
}
