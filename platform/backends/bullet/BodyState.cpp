// platform/backends/bullet/BodyState.cpp — a body's motion read and changed in Bullet.
#include "platform/backends/bullet/BodyState.h"

#include "platform/backends/bullet/BulletMath.h"
#include "platform/backends/bullet/BulletWorld.h"

// Passes motion calls to the btRigidBody, and joining, settings and noted forces to the
// BulletWorld. The velocity, torque and sleep methods use body unchecked, and it exists only from
// the first sync after joining, so Simulated() must be true before they are called. Of checks the
// user index before casting, since the pointer on its own doesn't tell what it points to.
const BodyState* BodyState::Of(const btCollisionObject& object) {
    return object.getUserIndex() == kUserIndex ? static_cast<const BodyState*>(object.getUserPointer())
                                               : nullptr;
}

// The transform may be reading its pose from this object, so it has to let go before the object is
// gone.
BodyState::~BodyState() {
    owner.GetTransform().ReleasePose(*this);
}

// Reads the stored pose, not the body, so it also works while there is no btRigidBody.
void BodyState::Pose(Vector3& position, Quaternion& rotation) const {
    position = FromBullet(pose.getOrigin());
    rotation = FromBullet(pose.getRotation());
}

void BodyState::Join() {
    world.Join(*this);
}

void BodyState::Leave() {
    world.Leave(*this);
}

void BodyState::ApplySettings() {
    world.ApplySettings(*this);
}

void BodyState::NoteForces() {
    world.NoteForces(*this);
}

Vector3 BodyState::Velocity() const {
    return FromBullet(body->getLinearVelocity());
}

Vector3 BodyState::AngularVelocity() const {
    return FromBullet(body->getAngularVelocity());
}

void BodyState::SetVelocity(const Vector3& v) {
    body->activate(); // a sleeping body moves again
    body->setLinearVelocity(ToBullet(v));
}

void BodyState::SetAngularVelocity(const Vector3& v) {
    body->activate();
    body->setAngularVelocity(ToBullet(v));
}

void BodyState::AddTorqueImpulse(const Vector3& torque) {
    // Bullet doesn't move a sleeping body, so it is woken before the impulse.
    body->activate();
    body->applyTorqueImpulse(ToBullet(torque));
}

bool BodyState::IsSleeping() const {
    // A body that is only about to fall asleep still counts as awake.
    return body->getActivationState() == ISLAND_SLEEPING;
}
