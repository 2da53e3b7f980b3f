// platform/physics/SphereCollider.cpp
#include "platform/physics/SphereCollider.h"

#include <algorithm>
#include <cmath>

ColliderShape SphereCollider::ShapeAt(const Vector3& lossyScale) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Sphere;
    // the largest axis of the scale decides, so the ball stays round
    const float scale = std::max({std::fabs(lossyScale.x), std::fabs(lossyScale.y), std::fabs(lossyScale.z)});
    shape.radius = std::fabs(radius) * scale;
    return shape;
}

void SphereCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("radius", radius.Writable());
}
