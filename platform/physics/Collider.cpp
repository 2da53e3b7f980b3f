// platform/physics/Collider.cpp — shape geometry for the queries, and how a collider joins the world.
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsBackend.h"
#include "platform/physics/PhysicsCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"

namespace {
// Answers geometric questions about box, sphere and capsule shapes and ties a collider's life to
// its counterpart in the physics backend. The shape queries turn the world point or ray into the
// shape's own frame, where a box is axis-aligned and a capsule lies along one axis, and the
// helpers here work in that frame. Shapes arrive already scaled, so only rotation and position are
// left to undo. The collider half creates its backend state once, joins it to the simulation on
// enabling and takes it out on disabling, destroying or destruction.
float Axis(const Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

Vector3 AxisVector(int axis, float length) {
    return {axis == 0 ? length : 0.0f, axis == 1 ? length : 0.0f, axis == 2 ? length : 0.0f};
}

// The point of the segment from -halfHeight to +halfHeight along `axis` nearest to p.
Vector3 NearestOnSegment(const Vector3& p, int axis, float halfHeight) {
    return AxisVector(axis, std::clamp(Axis(p, axis), -halfHeight, halfHeight));
}

// Where a ray enters a sphere, if it starts outside it and reaches it.
std::optional<float> EnterSphere(const Vector3& origin, const Vector3& direction, const Vector3& centre,
                                 float radius) {
    // Solves t² + 2bt + c = 0 for a unit direction. From (0, 0, -5) along +z at a sphere of radius
    // 1 around the origin, b = -5 and c = 24, so the discriminant is 1 and t = 4.
    const Vector3 m = origin - centre;
    const float b = Vector3::Dot(m, direction);
    const float c = m.SqrMagnitude() - radius * radius;
    // Outside the sphere and heading away from its centre.
    if (c > 0.0f && b > 0.0f) {
        return std::nullopt;
    }
    const float discriminant = b * b - c;
    if (discriminant < 0.0f) {
        return std::nullopt;
    }
    const float t = -b - std::sqrt(discriminant);
    // The smaller root is negative when the ray starts inside, so that is no hit.
    return t >= 0.0f ? std::optional<float>(t) : std::nullopt;
}

// Cuts the ray with the three pairs of faces in turn: it is inside the box from the last entry to
// the first exit, and misses when an exit comes before an entry.
std::optional<ColliderShape::Hit> RaycastBox(const Vector3& half, const Vector3& origin,
                                             const Vector3& direction) {
    float enter = -std::numeric_limits<float>::infinity();
    float leave = std::numeric_limits<float>::infinity();
    Vector3 normal;
    for (int i = 0; i < 3; ++i) {
        const float o = Axis(origin, i);
        const float d = Axis(direction, i);
        const float h = Axis(half, i);
        // A ray parallel to these faces would divide by about zero. It never crosses them, so it
        // misses if it starts beyond them, and otherwise they set no limit.
        if (std::fabs(d) < 1e-12f) {
            if (std::fabs(o) > h) {
                return std::nullopt;
            }
            continue;
        }
        float near = (-h - o) / d;
        float far = (h - o) / d;
        if (near > far) {
            std::swap(near, far);
        }
        if (near > enter) {
            enter = near;
            // The face entered last gives the normal, which points against the ray along that
            // axis.
            normal = AxisVector(i, d > 0.0f ? -1.0f : 1.0f);
        }
        leave = std::min(leave, far);
        if (enter > leave) {
            return std::nullopt;
        }
    }
    if (enter < 0.0f) {
        return std::nullopt; // starts inside, or the box lies behind
    }
    return ColliderShape::Hit{enter, normal};
}

// Takes the nearest of up to three entries: the two cap spheres and the side wall.
std::optional<ColliderShape::Hit> RaycastCapsule(float radius, float halfHeight, int axis,
                                                 const Vector3& origin, const Vector3& direction) {
    std::optional<float> best;
    const auto keep = [&best](std::optional<float> t) {
        if (t && (!best || *t < *best)) {
            best = t;
        }
    };
    keep(EnterSphere(origin, direction, AxisVector(axis, -halfHeight), radius));
    keep(EnterSphere(origin, direction, AxisVector(axis, halfHeight), radius));
    // the side wall: the infinite cylinder, kept between the caps
    const Vector3 o = origin - AxisVector(axis, Axis(origin, axis));
    const Vector3 d = direction - AxisVector(axis, Axis(direction, axis));
    const float a = d.SqrMagnitude();
    // A ray along the axis can only meet the caps. Otherwise d has lost its axial part and is no
    // longer unit length, so the quadratic below keeps the factor a.
    if (a > 1e-12f) {
        const float b = Vector3::Dot(o, d);
        const float c = o.SqrMagnitude() - radius * radius;
        const float discriminant = b * b - a * c;
        if (discriminant >= 0.0f) {
            const float t = (-b - std::sqrt(discriminant)) / a;
            const float along = Axis(origin, axis) + t * Axis(direction, axis);
            // A cylinder hit beyond halfHeight is off the side wall; the cap spheres cover that
            // end.
            if (t >= 0.0f && std::fabs(along) <= halfHeight) {
                keep(t);
            }
        }
    }
    if (!best) {
        return std::nullopt;
    }
    const Vector3 point = origin + direction * *best;
    // The normal points away from the nearest point of the core segment, which suits wall and caps
    // alike.
    return ColliderShape::Hit{*best, (point - NearestOnSegment(point, axis, halfHeight)).Normalized()};
}
} // namespace

// --- shape geometry -----------------------------------------------------------------------------

Bounds ColliderShape::BoundsAt(const Vector3& centre, const Quaternion& rotation) const {
    switch (kind) {
    case Kind::Box:
        // The half extents are already in world units, so the matrix carries a scale of one;
        // scaling here would count it twice.
        return Bounds{Vector3::Zero(), halfExtents * 2.0f}.Transformed(
            Matrix4::TRS(centre, rotation, Vector3::One()));
    case Kind::Sphere:
        return {centre, Vector3::One() * (radius * 2.0f)};
    case Kind::Capsule: {
        // The capsule is symmetric about its centre, so one rotated tip gives the reach of both.
        const Vector3 tip = rotation * AxisVector(axis, halfHeight);
        const Vector3 reach(std::fabs(tip.x) + radius, std::fabs(tip.y) + radius, std::fabs(tip.z) + radius);
        return {centre, reach * 2.0f};
    }
    }
    return {};
}

bool ColliderShape::Contains(const Vector3& centre, const Quaternion& rotation, const Vector3& point) const {
    const Vector3 p = rotation.Inverse() * (point - centre);
    switch (kind) {
    case Kind::Box:
        // Strict comparisons, here and below: a point exactly on the surface is not contained,
        // whereas OverlapsSphere counts touching as overlap.
        return std::fabs(p.x) < halfExtents.x && std::fabs(p.y) < halfExtents.y &&
               std::fabs(p.z) < halfExtents.z;
    case Kind::Sphere:
        return p.SqrMagnitude() < radius * radius;
    case Kind::Capsule:
        return (p - NearestOnSegment(p, axis, halfHeight)).SqrMagnitude() < radius * radius;
    }
    return false;
}

bool ColliderShape::OverlapsSphere(const Vector3& centre, const Quaternion& rotation,
                                   const Vector3& sphereCentre, float sphereRadius) const {
    const Vector3 p = rotation.Inverse() * (sphereCentre - centre);
    switch (kind) {
    case Kind::Box: {
        // A sphere centre inside the box is its own nearest point, so the distance is 0 and it
        // overlaps.
        const Vector3 nearest(std::clamp(p.x, -halfExtents.x, halfExtents.x),
                              std::clamp(p.y, -halfExtents.y, halfExtents.y),
                              std::clamp(p.z, -halfExtents.z, halfExtents.z));
        return (p - nearest).SqrMagnitude() <= sphereRadius * sphereRadius;
    }
    case Kind::Sphere: {
        const float reach = radius + sphereRadius;
        return p.SqrMagnitude() <= reach * reach;
    }
    case Kind::Capsule: {
        const float reach = radius + sphereRadius;
        return (p - NearestOnSegment(p, axis, halfHeight)).SqrMagnitude() <= reach * reach;
    }
    }
    return false;
}

std::optional<ColliderShape::Hit> ColliderShape::Raycast(const Vector3& centre, const Quaternion& rotation,
                                                         const Vector3& origin, const Vector3& direction,
                                                         float maxDistance) const {
    // Rotation keeps lengths, so a distance found in the local frame can be compared with
    // maxDistance as it is.
    const Quaternion toLocal = rotation.Inverse();
    const Vector3 o = toLocal * (origin - centre);
    const Vector3 d = toLocal * direction;
    std::optional<Hit> hit;
    switch (kind) {
    case Kind::Box:
        hit = RaycastBox(halfExtents, o, d);
        break;
    case Kind::Sphere:
        if (const std::optional<float> t = EnterSphere(o, d, Vector3::Zero(), radius)) {
            hit = Hit{*t, (o + d * *t).Normalized()};
        }
        break;
    case Kind::Capsule:
        hit = RaycastCapsule(radius, halfHeight, axis, o, d);
        break;
    }
    if (!hit || hit->distance > maxDistance) {
        return std::nullopt;
    }
    hit->normal = rotation * hit->normal;
    return hit;
}

// --- the collider -------------------------------------------------------------------------------

Collider::Collider() = default;

// The state stays null, so a copy gets its own from Create.
Collider::Collider(const Collider& other)
    : Component(other), isTrigger(other.isTrigger), center(other.center) {}

Collider::~Collider() {
    if (state) {
        state->Leave();
    }
}

// The nearest body up the hierarchy settles the answer. If it sits on an ancestor and this is a
// trigger or on another layer, the result is null; the search does not go on to a higher body.
Rigidbody* Collider::AttachedRigidbody() const {
    const Object& own = GetObject();
    for (const Object* o = &own; o; o = o->Parent()) {
        if (Rigidbody* body = o->GetComponent<Rigidbody>()) {
            if (o == &own) {
                return body;
            }
            return !isTrigger && o->layer == own.layer ? body : nullptr;
        }
    }
    return nullptr;
}

Bounds Collider::WorldBounds() const {
    const Transform& t = GetTransform();
    return ShapeAt(t.LossyScale()).BoundsAt(t.TransformPoint(center), t.Rotation());
}

void Collider::Fields(FieldVisitor& v) {
    v.Field("isTrigger", isTrigger.Writable());
    v.Field("center", center.Writable());
}

void Collider::Create() {
    // OnEnabled calls this too, so the check keeps a second call from replacing a state already in
    // use.
    if (!state) {
        state = GetEngine().GetPhysics().Backend().MakeCollider(*this);
    }
}

void Collider::OnEnabled() {
    Create();
    state->Join();
}

void Collider::OnDisabled() {
    if (state) {
        state->Leave();
    }
}

void Collider::OnDestroyed() {
    if (state) {
        // The state is kept after this, so the destructor calls Leave again: Leave has to bear
        // repeated calls.
        state->Leave();
        state->Forget();
    }
}
