// platform/Collider.h — the base of the box, sphere and capsule colliders.
#pragma once
#include <memory>

#include "platform/Bounds.h"
#include "platform/Component.h"

class ColliderState; // the backend's side of a collider
class Rigidbody;

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);
    ~Collider() override;

    // set in the scene
    bool isTrigger = false;
    Vector3 center;

    // The body this collider belongs to: on its own object or, for a solid collider on the
    // body's layer, on an ancestor.
    Rigidbody* AttachedRigidbody() const;
    Bounds WorldBounds() const;

    void Fields(FieldVisitor& v) override;

    ColliderState* State() const { return state.get(); }

protected:
    void Create() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    std::unique_ptr<ColliderState> state; // never copied
};
