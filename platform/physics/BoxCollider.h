// platform/physics/BoxCollider.h — a box around the collider's centre, `size` in the object's own units.
#pragma once
#include "platform/physics/Collider.h"

class BoxCollider : public Collider {
public:
    // set in the scene
    ShapeField<Vector3> size{Vector3::One()};

    ColliderShape ShapeAt(const Vector3& lossyScale) const override;
    void Fields(FieldVisitor& v) override;
};
