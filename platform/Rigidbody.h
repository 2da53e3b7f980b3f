// platform/Rigidbody.h — a simulated body on its object; colliders on it and on solid children
// of its layer make its shape.
#pragma once
#include <memory>

#include "platform/Component.h"
#include "platform/Vector3.h"

class BodyState; // the backend's side of a body

enum class ForceMode { Force, Impulse };

class Rigidbody : public Component {
public:
    Rigidbody();
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    // set in the scene
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freezePositionX = false, freezePositionY = false, freezePositionZ = false;
    bool freezeRotationX = false, freezeRotationY = false, freezeRotationZ = false;
    int solverIterations = 6;
    int solverVelocityIterations = 1;

    // motion; a locked axis also masks velocities set here
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(const Vector3& v);
    Vector3 Position() const;
    // Force: acts over the next physics step only (dv = F / m * 0.02). Impulse: at once.
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Away from centre (taken `upward` lower), full at the centre, nothing at the radius.
    void AddExplosionForce(float force, const Vector3& centre, float radius, float upward = 0.0f,
                           ForceMode mode = ForceMode::Force);
    // Clears every position and rotation lock.
    void ClearConstraints();
    // Re-reads mass, drag, gravity and the locks after code changed them.
    void ApplySettings();

    void Fields(FieldVisitor& v) override;

    BodyState* State() const { return state.get(); }

protected:
    void Create() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    std::unique_ptr<BodyState> state; // never copied
    Vector3 pendingVelocity;          // what the scene set before the body existed
};
