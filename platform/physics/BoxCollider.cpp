// platform/physics/BoxCollider.cpp
#include "platform/physics/BoxCollider.h"

#include <cmath>

// Halves the scaled size: size (2, 1, 1) at scale (-3, 1, 1) gives half extents (3, 0.5, 0.5), as
// the absolute values undo mirroring.
ColliderShape BoxCollider::ShapeAt(const Vector3& lossyScale) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    const Vector3 scaled = Vector3::Scale(size, lossyScale) * 0.5f;
    shape.halfExtents = {std::fabs(scaled.x), std::fabs(scaled.y), std::fabs(scaled.z)};
    return shape;
}

void BoxCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("size", size.Writable());
}
