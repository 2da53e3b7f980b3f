// platform/Transform.cpp — world poses derived from the parent chain.
#include "platform/Transform.h"

#include "platform/Object.h"

// Derives world position, rotation, scale and matrix from local values by recursing up the parent
// chain, so a moved parent shows in its children at their next read. The world setters convert
// into the parent's space and end in the local setters, which store the value and call Touch. For
// an object without a parent, local and world values are the same.
const Transform* Transform::ParentTransform() const {
    const Object* parent = owner.Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

void Transform::SetLocalPosition(const Vector3& p) {
    localPosition = p;
    Touch();
}

// Normalising here keeps rounding errors from building up when many small turns are multiplied
// together.
void Transform::SetLocalRotation(const Quaternion& q) {
    localRotation = q.Normalized();
    Touch();
}

void Transform::SetLocalScale(const Vector3& s) {
    localScale = s;
    Touch();
}

Vector3 Transform::Position() const {
    const Transform* parent = ParentTransform();
    return parent ? parent->TransformPoint(localPosition) : localPosition;
}

Quaternion Transform::Rotation() const {
    const Transform* parent = ParentTransform();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

// Multiplies scales axis by axis and ignores rotation, so it is only approximate when a turned
// child sits under an unevenly scaled parent.
Vector3 Transform::LossyScale() const {
    const Transform* parent = ParentTransform();
    return parent ? Vector3::Scale(parent->LossyScale(), localScale) : localScale;
}

void Transform::SetPosition(const Vector3& p) {
    const Transform* parent = ParentTransform();
    SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}

// World rotation is parent times local, so the local one is the parent's inverse times the world
// one, in that order.
void Transform::SetRotation(const Quaternion& q) {
    const Transform* parent = ParentTransform();
    SetLocalRotation(parent ? parent->Rotation().Inverse() * q : q);
}

// Both values are converted through the parent, not through each other, so either could be set
// first.
void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

// Multiplying the turn on the right rotates about the object's own axes; on the left of the world
// rotation it rotates about the world's.
void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    const Quaternion turn = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
    const Quaternion turn = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self) {
        SetLocalRotation(localRotation * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::Translate(const Vector3& offset, Space relativeTo) {
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 forward = worldPoint - Position();
    // A target at the object's own position gives no direction to look in, so the rotation stays
    // as it is.
    if (forward.SqrMagnitude() == 0.0f) {
        return;
    }
    SetRotation(Quaternion::LookRotation(forward, worldUp));
}

Matrix4 Transform::LocalToWorldMatrix() const {
    const Matrix4 local = Matrix4::TRS(localPosition, localRotation, localScale);
    const Transform* parent = ParentTransform();
    // The parent's matrix goes on the left, so a point takes the local transform first and then
    // each ancestor's, up to the root.
    return parent ? parent->LocalToWorldMatrix() * local : local;
}
