// platform/physics/PhysicsBackend.h — the simulation behind Physics (Bullet in every build). The
// app picks it and hands it to the engine; nothing in the engine names the library.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/LayerMask.h"
#include "platform/core/Vector3.h"
#include "platform/physics/ContactEvent.h"
#include "platform/physics/RaycastHit.h"

class Collider;
class PhysicsBody;
class PhysicsCollider;
class Rigidbody;

class PhysicsBackend {
public:
    virtual ~PhysicsBackend() = default;

    // The backend's side of a body or collider, made when the component is created; it joins
    // and leaves the simulation as its owner is enabled and disabled.
    virtual std::unique_ptr<PhysicsBody> MakeBody(Rigidbody& owner) = 0;
    virtual std::unique_ptr<PhysicsCollider> MakeCollider(Collider& owner) = 0;

    // pair rules
    virtual void SetLayerCollision(int layerA, int layerB, bool collide) = 0;
    virtual bool LayersCollide(int layerA, int layerB) const = 0;
    virtual void IgnoreCollision(const Collider& a, const Collider& b, bool ignore) = 0;
    virtual bool IsIgnored(const Collider& a, const Collider& b) const = 0;

    // Pushes what code changed (poses, sizes, settings, members) into the simulation.
    virtual void Sync() = 0;
    // Before a ray over the mask's layers: pushes what code changed when anything the ray could
    // meet changed (a backend that cannot tell pushes everything).
    virtual void SyncForRay(LayerMask mask) {
        (void)mask;
        Sync();
    }
    // From the start to the end of a query batch nothing the simulation holds moves or changes
    // (what code changes meanwhile waits for the next sync): its queries may keep what they find.
    virtual void HoldStill(bool still) { (void)still; }
    virtual void Step(float seconds) = 0;
    // The contact events of the steps since the last call, in a stable order.
    virtual std::vector<ContactEvent> TakeEvents() = 0;

    // queries over the simulation as last synced
    virtual std::optional<RaycastHit> Raycast(const Vector3& origin, const Vector3& direction,
                                              float maxDistance, LayerMask mask, bool hitTriggers) = 0;
    virtual std::vector<Collider*> OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                                 bool hitTriggers) = 0;
    virtual bool AnyOverlap(const Vector3& centre, float radius, LayerMask mask, bool hitTriggers,
                            const std::function<bool(const Collider&)>& counts) = 0;

    // AnyOverlap for many spheres in a row while nothing changes, with the colliders that count
    // gathered once (a backend that cannot gather asks AnyOverlap each time).
    using SphereTest = std::function<bool(const Vector3& centre, float radius)>;
    virtual SphereTest GatherOverlaps(LayerMask mask, bool hitTriggers,
                                      std::function<bool(const Collider&)> counts) {
        return [this, mask, hitTriggers, counts = std::move(counts)](const Vector3& centre, float radius) {
            return AnyOverlap(centre, radius, mask, hitTriggers, counts);
        };
    }
};
