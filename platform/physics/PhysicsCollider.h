// platform/physics/PhysicsCollider.h — the backend's side of one collider, as its Collider sees it.
#pragma once

class PhysicsCollider {
public:
    virtual ~PhysicsCollider() = default;
    PhysicsCollider(const PhysicsCollider&) = delete;
    PhysicsCollider& operator=(const PhysicsCollider&) = delete;

    // membership follows the owner's enabled state; joining takes effect at the next sync
    virtual bool Joined() const = 0;
    virtual void Join() = 0;
    virtual void Leave() = 0;
    // The owner is about to be freed: the pair rules forget it.
    virtual void Forget() = 0;

protected:
    PhysicsCollider() = default;
};
