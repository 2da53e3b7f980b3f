// platform/physics/Rigidbody.cpp — a body's motion and forces; while it is out of the world they wait here.
#include "platform/physics/Rigidbody.h"

#include "platform/backends/bullet/BodyState.h"
#include "platform/backends/bullet/BulletMath.h"
#include "platform/backends/bullet/BulletWorld.h"
#include "platform/engine/Engine.h"
#include "platform/scene/Object.h"

Rigidbody::Rigidbody() = default;

// The copy keeps the settings and the motion, never the original's simulation state.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other), mass(other.mass), drag(other.drag), angularDrag(other.angularDrag),
      useGravity(other.useGravity), isKinematic(other.isKinematic), freezePositionX(other.freezePositionX),
      freezePositionY(other.freezePositionY), freezePositionZ(other.freezePositionZ),
      freezeRotationX(other.freezeRotationX), freezeRotationY(other.freezeRotationY),
      freezeRotationZ(other.freezeRotationZ), solverIterations(other.solverIterations),
      solverVelocityIterations(other.solverVelocityIterations), canSleep(other.canSleep),
      pendingVelocity(other.Velocity()), pendingAngularVelocity(other.AngularVelocity()) {}

Rigidbody::~Rigidbody() {
    if (state && state->joined) {
        state->world.Leave(*state);
    }
}

// --- motion -------------------------------------------------------------------------------------

Vector3 Rigidbody::MaskLinear(const Vector3& v) const {
    return {freezePositionX ? 0.0f : v.x, freezePositionY ? 0.0f : v.y, freezePositionZ ? 0.0f : v.z};
}

Vector3 Rigidbody::MaskAngular(const Vector3& v) const {
    return {freezeRotationX ? 0.0f : v.x, freezeRotationY ? 0.0f : v.y, freezeRotationZ ? 0.0f : v.z};
}

Vector3 Rigidbody::Velocity() const {
    if (const btRigidBody* body = BulletWorld::Simulated(state.get())) {
        return FromBullet(body->getLinearVelocity());
    }
    return pendingVelocity;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    const Vector3 masked = MaskLinear(v);
    if (btRigidBody* body = BulletWorld::Simulated(state.get())) {
        body->activate(); // a sleeping body moves again
        body->setLinearVelocity(ToBullet(masked));
    } else {
        pendingVelocity = masked;
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    if (const btRigidBody* body = BulletWorld::Simulated(state.get())) {
        return FromBullet(body->getAngularVelocity());
    }
    return pendingAngularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& v) {
    const Vector3 masked = MaskAngular(v);
    if (btRigidBody* body = BulletWorld::Simulated(state.get())) {
        body->activate();
        body->setAngularVelocity(ToBullet(masked));
    } else {
        pendingAngularVelocity = masked;
    }
}

Vector3 Rigidbody::Position() const {
    return GetTransform().Position();
}

bool Rigidbody::IsSleeping() const {
    const btRigidBody* body = BulletWorld::Simulated(state.get());
    return body && body->getActivationState() == ISLAND_SLEEPING;
}

// --- forces -------------------------------------------------------------------------------------

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (mode == ForceMode::Force) {
        pendingForce += force;
        NoteForces();
    } else if (!isKinematic && mass > 0.0f) {
        SetVelocity(Velocity() + force / mass);
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (mode == ForceMode::Force) {
        pendingTorque += torque;
        NoteForces();
    } else if (btRigidBody* body = BulletWorld::Simulated(state.get()); body && !isKinematic) {
        body->activate();
        body->applyTorqueImpulse(ToBullet(torque));
    } else {
        pendingTorque += torque / Physics::kStep; // the same turn, given over the next step
        NoteForces();
    }
}

void Rigidbody::AddExplosionForce(float force, const Vector3& centre, float radius, float upward,
                                  ForceMode mode) {
    const Vector3 position = Position();
    const float distance = Vector3::Distance(position, centre);
    if (!(radius > 0.0f) || distance >= radius) {
        return;
    }
    const Vector3 away = (position - (centre - Vector3::Up() * upward)).Normalized();
    AddForce(away * (force * (1.0f - distance / radius)), mode);
}

void Rigidbody::ClearConstraints() {
    freezePositionX = freezePositionY = freezePositionZ = false;
    freezeRotationX = freezeRotationY = freezeRotationZ = false;
    ApplySettings();
}

void Rigidbody::ApplySettings() {
    if (state && state->joined) {
        state->world.ApplySettings(*state);
    }
}

// --- fields and hooks ---------------------------------------------------------------------------

void Rigidbody::Fields(FieldVisitor& v) {
    v.Field("mass", mass);
    v.Field("drag", drag);
    v.Field("angularDrag", angularDrag);
    v.Field("useGravity", useGravity);
    v.Field("isKinematic", isKinematic);
    v.Field("freezePositionX", freezePositionX);
    v.Field("freezePositionY", freezePositionY);
    v.Field("freezePositionZ", freezePositionZ);
    v.Field("freezeRotationX", freezeRotationX);
    v.Field("freezeRotationY", freezeRotationY);
    v.Field("freezeRotationZ", freezeRotationZ);
    v.Field("solverIterations", solverIterations);
    v.Field("solverVelocityIterations", solverVelocityIterations);
    v.Field("canSleep", canSleep);
    // read from the simulation; written back only when a visitor changed it
    const Vector3 before = Velocity();
    Vector3 velocity = before;
    v.Field("velocity", velocity);
    if (velocity != before) {
        SetVelocity(velocity);
    }
}

void Rigidbody::Create() {
    if (!state) {
        state = GetEngine().GetPhysics().World().MakeBody(*this);
    }
}

void Rigidbody::OnEnabled() {
    Create();
    state->world.Join(*state);
}

void Rigidbody::OnDisabled() {
    if (state && state->joined) {
        state->world.Leave(*state);
    }
}

void Rigidbody::OnDestroyed() {
    OnDisabled();
}

void Rigidbody::NoteForces() {
    if (state && state->joined) {
        state->world.NoteForces();
    }
}
