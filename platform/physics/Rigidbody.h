// platform/physics/Rigidbody.h — a simulated body on its object; colliders on it and on solid children
// of its layer make its shape.
#pragma once
#include <memory>

#include "platform/core/CountedField.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

class PhysicsBody; // the backend's side of a body

enum class ForceMode { Force, Impulse };

class Rigidbody : public Component {
public:
    Rigidbody();
    Rigidbody(const Rigidbody& other);
    ~Rigidbody() override;

    // A setting reads as its value and code sets it directly, as a plain field; every write is
    // counted (see SettingWrites).
    struct SettingCount {
        static inline unsigned long long writes = 0;
    };
    template <class T> using Setting = CountedField<T, SettingCount>;
    // How many times any body's settings were written, ever: the simulation looks for changed
    // settings only after a write (a thousand debris cubes need not be asked every sync).
    static unsigned long long SettingWrites() { return SettingCount::writes; }

    // set in the scene; changes by code reach the simulation before the next step or query
    Setting<float> mass{1.0f}; // kept whatever isKinematic says, so force rules can read it
    Setting<float> drag{0.0f}; // each step scales the velocity by 1 / (1 + drag * step)
    Setting<float> angularDrag{0.05f};
    Setting<bool> useGravity{true};   // gravity is Physics::kGravity
    Setting<bool> isKinematic{false}; // moved only by code; pushes bodies and meets triggers
    Setting<bool> freezePositionX{false}, freezePositionY{false}, freezePositionZ{false};
    Setting<bool> freezeRotationX{false}, freezeRotationY{false}, freezeRotationZ{false};
    static constexpr int kMaxSolverIterations = 255; // what a scene file may ask for
    Setting<int> solverIterations{6};
    Setting<int> solverVelocityIterations{1};
    // Once it has rested for a while the simulation stops moving it, until something touches it
    // or code moves, pushes or changes it (resting debris costs nothing then).
    Setting<bool> canSleep{false};

    // motion; a locked axis also masks velocities set here
    Vector3 Velocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 AngularVelocity() const; // radians per second
    void SetAngularVelocity(const Vector3& v);
    Vector3 Position() const;
    // Resting, and left alone by the simulation until woken (only a body that may sleep).
    bool IsSleeping() const;

    // Force: acts over the next physics step only (dv = F / m * step). Impulse: at once (dv = F / m).
    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);
    // Away from the centre taken `upward` lower; full strength at the centre, falling linearly
    // with the body's distance from the centre to nothing at the radius and beyond.
    void AddExplosionForce(float force, const Vector3& centre, float radius, float upward = 0.0f,
                           ForceMode mode = ForceMode::Force);
    // Clears every position and rotation lock.
    void ClearConstraints();
    // Pushes mass, drag, gravity, the locks and the solver counts at once (the next step or query
    // would do it anyway).
    void ApplySettings();

    void Fields(FieldVisitor& v) override;

    PhysicsBody* State() const { return state.get(); }

    // A velocity with the locked axes taken out.
    Vector3 MaskLinear(const Vector3& v) const;
    Vector3 MaskAngular(const Vector3& v) const;

    // What the body carries while it is out of the simulation, and its forces for the next step,
    // summed; the backend takes them over when the body joins and each step.
    struct Carried {
        Vector3 velocity;
        Vector3 angularVelocity;
        Vector3 force;
        Vector3 torque;
    };

protected:
    void Create() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnDestroyed() override;

private:
    friend class PhysicsBody;
    bool Simulated() const; // the motion lives in the simulation, not in `carried`
    void NoteForces();      // tells the world a push waits for the next step

    std::unique_ptr<PhysicsBody> state; // never copied
    Carried carried;
};
