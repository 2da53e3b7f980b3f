// platform/scene/Transform.h — an object's pose: local position, rotation and scale under its parent.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/core/Matrix4.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

class Object;

enum class Space { Self, World };

// Holds a transform's local position and rotation until someone reads them (see SetLocalPoseFrom).
class PoseSource {
public:
    virtual void Pose(Vector3& position, Quaternion& rotation) const = 0;

protected:
    ~PoseSource() = default;
};

class Transform {
public:
    explicit Transform(Object& owner) : owner(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // local pose, relative to the parent
    const Vector3& LocalPosition() const {
        Settle();
        return localPosition;
    }
    const Quaternion& LocalRotation() const {
        Settle();
        return localRotation;
    }
    const Vector3& LocalScale() const { return localScale; }
    void SetLocalPosition(const Vector3& p);
    void SetLocalRotation(const Quaternion& q);
    void SetLocalScale(const Vector3& s);
    // A new local position and rotation that the source works out when they are first read, as
    // if set then (the rotation normalised). It counts as a change at once. The physics writes
    // every flying body back after each step; most are not read before the next step.
    void SetLocalPoseFrom(const PoseSource& source) {
        pending = &source;
        Touch();
    }
    // Reads the source now if it still holds this pose: it is going away.
    void ReleasePose(const PoseSource& source) {
        if (pending == &source) {
            SettlePending();
        }
    }

    // world pose, derived through the ancestors
    Vector3 Position() const;
    Quaternion Rotation() const;
    Vector3 LossyScale() const;
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetPosition(const Vector3& p);
    void SetRotation(const Quaternion& q);
    void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
    void SetPositionAndRotation(const Vector3& p, const Quaternion& q);

    // the object's own axes in world space
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }

    // moving and turning
    void Rotate(const Vector3& eulerDegrees, Space relativeTo = Space::Self);
    void Rotate(const Vector3& axis, float degrees, Space relativeTo = Space::Self);
    void Translate(const Vector3& offset, Space relativeTo = Space::Self);
    void LookAt(const Vector3& worldPoint, const Vector3& worldUp = Vector3::Up());

    // conversions
    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(const Vector3& p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 TransformDirection(const Vector3& d) const { return Rotation() * d; }
    Vector3 InverseTransformPoint(const Vector3& p) const { return WorldToLocalMatrix().MultiplyPoint3x4(p); }

    // Whether the world pose is the local pose: every ancestor stands at the origin, unturned
    // and unscaled.
    bool WorldIsLocal() const { return PosedParent() == nullptr; }

    // Counts every change of this pose; the physics layer compares it to see what code moved.
    unsigned long long ChangeCount() const { return changeCount; }
    // Counts every change of any pose in the process: while it stands still, nothing moved.
    static unsigned long long PoseChanges() { return poseChanges; }

    // The journal: which transforms changed since its reader last took it, so that the reader
    // (the physics, before each step) looks at what moved instead of at everything. One reader at
    // a time; it records nothing until a reader takes it. A transform changed twice is in it once,
    // and one destroyed meanwhile is left as a null entry.
    static void TakeJournal(const void* reader);
    static void DropJournal(const void* reader);
    // The reader still holds the journal and it dropped nothing (it stops recording past a bound).
    static bool JournalComplete(const void* reader) { return journalReader == reader && !journalOverflowed; }
    static const std::vector<Transform*>& Journaled() { return journal; }
    // While one lives, changes are left out of the journal: the reader's own writes, which it has
    // taken in already. It names those that still matter with Journal.
    class JournalPause {
    public:
        JournalPause() : was(journalPaused) { journalPaused = true; }
        ~JournalPause() { journalPaused = was; }
        JournalPause(const JournalPause&) = delete;
        JournalPause& operator=(const JournalPause&) = delete;

    private:
        bool was;
    };
    void Journal();

    Object& GetObject() const { return owner; }

private:
    const Transform* ParentTransform() const;
    // The parent, or none when the parent and all its ancestors stand at the origin unturned and
    // unscaled (then world and local poses are the same).
    const Transform* PosedParent() const;
    bool IsIdentity() const;
    void Settle() const {
        if (pending) {
            SettlePending();
        }
    }
    void SettlePending() const;
    void Touch() {
        ++changeCount;
        ++poseChanges;
        if (!journalPaused && !journaled && journalReader) {
            Journal();
        }
    }

    Object& owner;
    // what a pose source holds is read into them on the first look
    mutable Vector3 localPosition;
    mutable Quaternion localRotation;
    mutable const PoseSource* pending = nullptr;
    Vector3 localScale = Vector3::One();
    unsigned long long changeCount = 0;
    bool journaled = false;
    std::size_t journalIndex = 0;
    static inline unsigned long long poseChanges = 0;
    static inline std::vector<Transform*> journal;
    static inline const void* journalReader = nullptr;
    static inline bool journalOverflowed = false;
    static inline bool journalPaused = false;
};
