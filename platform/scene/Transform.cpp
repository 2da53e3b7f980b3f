// platform/scene/Transform.cpp — world poses derived from the parent chain.
#include "platform/scene/Transform.h"

#include "platform/scene/Object.h"

namespace {
// Past this many changed transforms between two steps the reader looks at everything anyway.
constexpr std::size_t kJournalBound = 8192;
} // namespace

// Stores only local poses and works out world poses on demand through the parent chain. The world
// setters convert into the parent's space and end in the local setters, which call Touch to raise
// the change counters and enter the journal. The journal is shared by all transforms, and each
// remembers its index there, so a destroyed one can blank its own entry without shifting the
// others.
Transform::~Transform() {
    if (journaled) {
        journal[journalIndex] = nullptr;
    }
}

void Transform::TakeJournal(const void* reader) {
    // The marks are cleared before the list is emptied: a transform left marked would not be
    // recorded again, and its destructor would write to an index that is gone.
    for (Transform* t : journal) {
        if (t) {
            t->journaled = false;
        }
    }
    journal.clear();
    journalReader = reader;
    journalOverflowed = false;
}

void Transform::DropJournal(const void* reader) {
    // A caller that is not the current reader changes nothing. Taking the journal for null empties
    // it and stops the recording.
    if (journalReader == reader) {
        TakeJournal(nullptr);
    }
}

// Repeats most of Touch's checks because it is also called directly, but leaves out the pause, so
// a change can be recorded while one lives.
void Transform::Journal() {
    if (journaled || !journalReader || journalOverflowed) {
        return;
    }
    if (journal.size() >= kJournalBound) {
        // The 8193rd transform sets this and is not recorded; nothing more is until the journal is
        // taken again.
        journalOverflowed = true;
        return;
    }
    journaled = true;
    journalIndex = journal.size();
    journal.push_back(this);
}

const Transform* Transform::ParentTransform() const {
    const Object* parent = owner.Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

void Transform::SettlePending() const {
    Vector3 position;
    Quaternion rotation;
    // pending is still set during this call, so a source must not read this transform's local pose
    // from Pose: that would settle again without end.
    pending->Pose(position, rotation);
    pending = nullptr;
    localPosition = position;
    // No Touch here, as the change was counted when the source was set.
    localRotation = rotation.Normalized();
}

// The rotation is compared exactly, so the equal turn with w = -1 does not count and takes the
// longer path through the parent.
bool Transform::IsIdentity() const {
    Settle();
    return localPosition == Vector3::Zero() && localScale == Vector3::One() && localRotation.x == 0.0f &&
           localRotation.y == 0.0f && localRotation.z == 0.0f && localRotation.w == 1.0f;
}

// Most objects hang under holders that stand at the origin (the pool of debris, the goals, the
// stars): their world pose is their local pose, with no matrices to build or invert.
const Transform* Transform::PosedParent() const {
    for (const Transform* parent = ParentTransform(); parent; parent = parent->ParentTransform()) {
        if (!parent->IsIdentity()) {
            // Returns the direct parent even when only a higher ancestor is posed; the parent's
            // own chain brings that one in.
            return ParentTransform();
        }
    }
    return nullptr;
}

void Transform::SetLocalPosition(const Vector3& p) {
    Settle(); // the rotation stays the source's
    localPosition = p;
    Touch();
}

void Transform::SetLocalRotation(const Quaternion& q) {
    // Settled although the rotation is replaced: the source's position must be kept, and a source
    // still pending would later overwrite q.
    Settle();
    localRotation = q.Normalized();
    Touch();
}

void Transform::SetLocalScale(const Vector3& s) {
    // Nothing to settle, since a source holds only position and rotation.
    localScale = s;
    Touch();
}

Vector3 Transform::Position() const {
    Settle();
    const Transform* parent = PosedParent();
    return parent ? parent->TransformPoint(localPosition) : localPosition;
}

Quaternion Transform::Rotation() const {
    Settle();
    const Transform* parent = PosedParent();
    return parent ? parent->Rotation() * localRotation : localRotation;
}

Vector3 Transform::LossyScale() const {
    const Transform* parent = PosedParent();
    return parent ? Vector3::Scale(parent->LossyScale(), localScale) : localScale;
}

void Transform::SetPosition(const Vector3& p) {
    const Transform* parent = PosedParent();
    SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quaternion& q) {
    const Transform* parent = PosedParent();
    // Solves parent * local = q for the local rotation.
    SetLocalRotation(parent ? parent->Rotation().Inverse() * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::Rotate(const Vector3& eulerDegrees, Space relativeTo) {
    const Quaternion turn = Quaternion::Euler(eulerDegrees);
    if (relativeTo == Space::Self) {
        // Multiplied on the right the turn is about the object's own axes; on the left, as below,
        // about the world's.
        SetLocalRotation(LocalRotation() * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::Rotate(const Vector3& axis, float degrees, Space relativeTo) {
    const Quaternion turn = Quaternion::AngleAxis(degrees, axis);
    if (relativeTo == Space::Self) {
        SetLocalRotation(LocalRotation() * turn);
    } else {
        SetRotation(turn * Rotation());
    }
}

void Transform::Translate(const Vector3& offset, Space relativeTo) {
    // TransformDirection turns but does not scale, so an offset of (0, 0, 2) moves two world units
    // whatever the object's scale.
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::LookAt(const Vector3& worldPoint, const Vector3& worldUp) {
    const Vector3 forward = worldPoint - Position();
    // A point at the object's own position gives no direction, so the rotation stays.
    if (forward.SqrMagnitude() == 0.0f) {
        return;
    }
    SetRotation(Quaternion::LookRotation(forward, worldUp));
}

Matrix4 Transform::LocalToWorldMatrix() const {
    Settle();
    const Matrix4 local = Matrix4::TRS(localPosition, localRotation, localScale);
    const Transform* parent = PosedParent();
    // A point passes through the rightmost matrix first: local pose, then parent.
    return parent ? parent->LocalToWorldMatrix() * local : local;
}
