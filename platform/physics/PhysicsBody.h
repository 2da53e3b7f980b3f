// platform/physics/PhysicsBody.h — the backend's side of one rigid body, as its Rigidbody sees it.
#pragma once
#include "platform/core/Vector3.h"
#include "platform/physics/Rigidbody.h"

class PhysicsBody {
public:
    virtual ~PhysicsBody() = default;
    PhysicsBody(const PhysicsBody&) = delete;
    PhysicsBody& operator=(const PhysicsBody&) = delete;

    // membership follows the owner's enabled state; joining takes effect at the next sync
    virtual bool Joined() const = 0;
    virtual void Join() = 0;
    virtual void Leave() = 0;
    // Gives the simulation the owner's settings now rather than at the next sync.
    virtual void ApplySettings() = 0;
    // The owner was given a force for the next step.
    virtual void NoteForces() = 0;

    // From the first sync after joining until leaving, the motion lives in the simulation and
    // these read and change it there; a change wakes a sleeping body.
    virtual bool Simulated() const = 0;
    virtual Vector3 Velocity() const = 0;
    virtual Vector3 AngularVelocity() const = 0;
    virtual void SetVelocity(const Vector3& v) = 0;
    virtual void SetAngularVelocity(const Vector3& v) = 0;
    virtual void AddTorqueImpulse(const Vector3& torque) = 0;
    virtual bool IsSleeping() const = 0;

protected:
    PhysicsBody() = default;
    // what the owner carries while it is out of the simulation, and its forces for the next step
    static Rigidbody::Carried& CarriedBy(Rigidbody& owner) { return owner.carried; }
};
