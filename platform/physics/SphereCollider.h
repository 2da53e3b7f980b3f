// platform/physics/SphereCollider.h — a ball around the collider's centre; it stays round under any scale.
#pragma once
#include "platform/physics/Collider.h"

class SphereCollider : public Collider {
public:
    // set in the scene
    ShapeField<float> radius{0.5f};

    ColliderShape ShapeAt(const Vector3& lossyScale) const override;
    void Fields(FieldVisitor& v) override;
};
