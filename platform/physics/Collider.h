// platform/physics/Collider.h — the base of the box, sphere and capsule colliders.
#pragma once
#include <memory>
#include <optional>

#include "platform/core/Bounds.h"
#include "platform/core/CountedField.h"
#include "platform/core/Quaternion.h"
#include "platform/scene/Component.h"

class PhysicsCollider; // the backend's side of a collider
class Rigidbody;

// A collider's shape in world units around its own centre, and the geometry the queries need.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    struct Hit {
        float distance = 0.0f;
        Vector3 normal;
    };

    Kind kind = Kind::Box;
    Vector3 halfExtents;     // box
    float radius = 0.0f;     // sphere and capsule
    float halfHeight = 0.0f; // capsule: from its centre to the centre of either cap
    int axis = 1;            // capsule: 0 = x, 1 = y, 2 = z

    // geometry at a pose (the shape's centre and rotation in the world)
    Bounds BoundsAt(const Vector3& centre, const Quaternion& rotation) const;
    bool Contains(const Vector3& centre, const Quaternion& rotation, const Vector3& point) const;
    bool OverlapsSphere(const Vector3& centre, const Quaternion& rotation, const Vector3& sphereCentre,
                        float sphereRadius) const;
    // Where a ray (unit direction) enters the shape within maxDistance.
    std::optional<Hit> Raycast(const Vector3& centre, const Quaternion& rotation, const Vector3& origin,
                               const Vector3& direction, float maxDistance) const;

    bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);
    ~Collider() override;

    // A field that makes the collider's shape: it reads as its value and code sets it directly,
    // and every write is counted (see ShapeWrites).
    struct ShapeCount {
        static inline unsigned long long writes = 0;
    };
    template <class T> using ShapeField = CountedField<T, ShapeCount>;
    // How many times any collider's shape fields were written, ever: the simulation compares
    // colliders with what it holds only after a write.
    static unsigned long long ShapeWrites() { return ShapeCount::writes; }

    // set in the scene
    ShapeField<bool> isTrigger{false};
    ShapeField<Vector3> center{Vector3::Zero()};

    // The body this collider belongs to: on its own object or, for a solid collider on the
    // body's layer, on an ancestor.
    Rigidbody* AttachedRigidbody() const;
    // From the transform as it stands, so templates can be measured too.
    Bounds WorldBounds() const;

    // The shape at a world scale of the object (the transform's lossy scale).
    virtual ColliderShape ShapeAt(const Vector3& lossyScale) const = 0;

    void Fields(FieldVisitor& v) override;

    PhysicsCollider* State() const { return state.get(); }

protected:
    void Create() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    std::unique_ptr<PhysicsCollider> state; // never copied
};
