// platform/physics/Rigidbody.cpp — a body's motion and forces; while it is out of the world they wait here.
#include "platform/physics/Rigidbody.h"

#include "platform/engine/Engine.h"
#include "platform/physics/PhysicsBackend.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/scene/Object.h"

// Keeps a body's motion in one of two places: in the simulation while the backend's body reports
// Simulated, and in `carried` otherwise. Velocity reads and writes pick the place on each call,
// while lasting forces are summed in `carried` and announced through NoteForces. Create makes the
// backend's body on demand, OnEnabled joins it and OnDisabled leaves it without freeing it.
// `state` can therefore be null or not joined, and the other methods test for that before using
// it.
Rigidbody::Rigidbody() = default;

// The copy keeps the settings and the motion, never the original's simulation state.
Rigidbody::Rigidbody(const Rigidbody& other)
    : Component(other), mass(other.mass), drag(other.drag), angularDrag(other.angularDrag),
      useGravity(other.useGravity), isKinematic(other.isKinematic), freezePositionX(other.freezePositionX),
      freezePositionY(other.freezePositionY), freezePositionZ(other.freezePositionZ),
      freezeRotationX(other.freezeRotationX), freezeRotationY(other.freezeRotationY),
      freezeRotationZ(other.freezeRotationZ), solverIterations(other.solverIterations),
      solverVelocityIterations(other.solverVelocityIterations),
      canSleep(other.canSleep), carried{other.Velocity(), other.AngularVelocity(), {}, {}} {}

// Leaving must come first: `state` is freed with the members, after this body has run.
Rigidbody::~Rigidbody() {
    if (state) {
        state->Leave();
    }
}

// --- motion -------------------------------------------------------------------------------------

Vector3 Rigidbody::MaskLinear(const Vector3& v) const {
    return {freezePositionX ? 0.0f : v.x, freezePositionY ? 0.0f : v.y, freezePositionZ ? 0.0f : v.z};
}

Vector3 Rigidbody::MaskAngular(const Vector3& v) const {
    return {freezeRotationX ? 0.0f : v.x, freezeRotationY ? 0.0f : v.y, freezeRotationZ ? 0.0f : v.z};
}

// A body that has joined but not yet been synced still answers false, so its motion is read from
// and written to `carried` until then.
bool Rigidbody::Simulated() const {
    return state && state->Simulated();
}

Vector3 Rigidbody::Velocity() const {
    return Simulated() ? state->Velocity() : carried.velocity;
}

void Rigidbody::SetVelocity(const Vector3& v) {
    // Masked before the branch, so both places obey the locks: with only freezePositionY set, (3,
    // 5, 1) is stored as (3, 0, 1).
    const Vector3 masked = MaskLinear(v);
    if (Simulated()) {
        state->SetVelocity(masked);
    } else {
        carried.velocity = masked;
    }
}

Vector3 Rigidbody::AngularVelocity() const {
    return Simulated() ? state->AngularVelocity() : carried.angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vector3& v) {
    const Vector3 masked = MaskAngular(v);
    if (Simulated()) {
        state->SetAngularVelocity(masked);
    } else {
        carried.angularVelocity = masked;
    }
}

Vector3 Rigidbody::Position() const {
    return GetTransform().Position();
}

bool Rigidbody::IsSleeping() const {
    return Simulated() && state->IsSleeping();
}

// --- forces -------------------------------------------------------------------------------------

void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (mode == ForceMode::Force) {
        // Calls add up until the next step: two pushes of (0, 10, 0) wait as (0, 20, 0).
        carried.force += force;
        NoteForces();
    } else if (!isKinematic && mass > 0.0f) {
        // An impulse of 10 on a mass of 2 adds 5 to the velocity. Going through SetVelocity
        // applies the locks and works in or out of the simulation; the mass test above keeps the
        // division from meeting zero.
        SetVelocity(Velocity() + force / mass);
    }
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (mode == ForceMode::Force) {
        carried.torque += torque;
        NoteForces();
    } else if (Simulated() && !isKinematic) {
        // The change in spin depends on the body's inertia, which this class does not hold, so the
        // backend has to work it out.
        state->AddTorqueImpulse(torque);
    } else {
        carried.torque += torque / Physics::kStep; // the same turn, given over the next step
        NoteForces();
    }
}

void Rigidbody::AddExplosionForce(float force, const Vector3& centre, float radius, float upward,
                                  ForceMode mode) {
    const Vector3 position = Position();
    const float distance = Vector3::Distance(position, centre);
    // Written as a negation so that a NaN radius is refused as well as zero and negative ones; the
    // division below then has a positive radius.
    if (!(radius > 0.0f) || distance >= radius) {
        return;
    }
    // Only the direction uses the lowered centre; the strength uses the true distance. With the
    // centre at the origin, the body at (3, 0, 0) and `upward` 4, the direction is (0.6, 0.8, 0);
    // force 100 and radius 10 then give 100 * 0.7 = 70 along it.
    const Vector3 away = (position - (centre - Vector3::Up() * upward)).Normalized();
    AddForce(away * (force * (1.0f - distance / radius)), mode);
}

void Rigidbody::ClearConstraints() {
    freezePositionX = freezePositionY = freezePositionZ = false;
    freezeRotationX = freezeRotationY = freezeRotationZ = false;
    ApplySettings();
}

void Rigidbody::ApplySettings() {
    // Asks for Joined, not Simulated, so a body still waiting for its first sync is given its
    // settings too.
    if (state && state->Joined()) {
        state->ApplySettings();
    }
}

// --- fields and hooks ---------------------------------------------------------------------------

void Rigidbody::Fields(FieldVisitor& v) {
    v.Field("mass", mass.Writable());
    v.Field("drag", drag.Writable());
    v.Field("angularDrag", angularDrag.Writable());
    v.Field("useGravity", useGravity.Writable());
    v.Field("isKinematic", isKinematic.Writable());
    v.Field("freezePositionX", freezePositionX.Writable());
    v.Field("freezePositionY", freezePositionY.Writable());
    v.Field("freezePositionZ", freezePositionZ.Writable());
    v.Field("freezeRotationX", freezeRotationX.Writable());
    v.Field("freezeRotationY", freezeRotationY.Writable());
    v.Field("freezeRotationZ", freezeRotationZ.Writable());
    v.Count("solverIterations", solverIterations.Writable(), kMaxSolverIterations);
    v.Count("solverVelocityIterations", solverVelocityIterations.Writable(), kMaxSolverIterations);
    v.Field("canSleep", canSleep.Writable());
    // read from the simulation; written back only when a visitor changed it
    const Vector3 before = Velocity();
    Vector3 velocity = before;
    // Visited after the locks, so a velocity changed here is masked by the locks just visited. The
    // comparison also keeps a visitor that only reads from waking a sleeping body.
    v.Field("velocity", velocity);
    if (velocity != before) {
        SetVelocity(velocity);
    }
}

// Does nothing when a body exists already, so disabling and enabling again reuses the same one.
void Rigidbody::Create() {
    if (!state) {
        state = GetEngine().GetPhysics().Backend().MakeBody(*this);
    }
}

void Rigidbody::OnEnabled() {
    Create();
    state->Join();
}

// Leave can reach the same body several times, from here, from OnDestroyed and from the
// destructor, so a backend has to accept repeated calls.
void Rigidbody::OnDisabled() {
    if (state) {
        state->Leave();
    }
}

void Rigidbody::OnDestroyed() {
    OnDisabled();
}

void Rigidbody::NoteForces() {
    // Without a joined body there is nobody to tell; the push stays summed in `carried`.
    if (state && state->Joined()) {
        state->NoteForces();
    }
}
