// platform/physics/CapsuleCollider.h — a capsule along one of the object's axes; `height` includes the caps.
#pragma once
#include "platform/physics/Collider.h"

class CapsuleCollider : public Collider {
public:
    // set in the scene
    ShapeField<float> radius{0.5f};
    ShapeField<float> height{2.0f};
    ShapeField<int> direction{1}; // 0 = x, 1 = y, 2 = z

    ColliderShape ShapeAt(const Vector3& lossyScale) const override;
    void Fields(FieldVisitor& v) override;
};
