// platform/physics/CapsuleCollider.cpp
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>
#include <cmath>

// Turns the capsule's fields and the object's scale into a shape in world units, whose halfHeight
// leaves out the caps.
ColliderShape CapsuleCollider::ShapeAt(const Vector3& lossyScale) const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Capsule;
    // Clamped because it indexes scales below.
    shape.axis = std::clamp(direction.Get(), 0, 2);
    const float scales[3] = {std::fabs(lossyScale.x), std::fabs(lossyScale.y), std::fabs(lossyScale.z)};
    // the length follows the capsule's own axis, the radius the larger of the other two
    const float along = scales[shape.axis];
    const float across = std::max(scales[(shape.axis + 1) % 3], scales[(shape.axis + 2) % 3]);
    shape.radius = std::fabs(radius) * across;
    // The defaults at scale 1 give 2 * 0.5 - 0.5 = 0.5. A height below the diameter gives 0, which
    // is a sphere.
    shape.halfHeight = std::max(0.0f, std::fabs(height) * along * 0.5f - shape.radius);
    return shape;
}

void CapsuleCollider::Fields(FieldVisitor& v) {
    Collider::Fields(v);
    v.Field("radius", radius.Writable());
    v.Field("height", height.Writable());
    v.Field("direction", direction.Writable());
}
