// platform/backends/bullet/BulletWorld.cpp
#include "platform/backends/bullet/BulletWorld.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "platform/backends/bullet/BodyState.h"
#include "platform/backends/bullet/BulletMath.h"
#include "platform/backends/bullet/BulletSettings.h"
#include "platform/backends/bullet/ColliderState.h"
#include "platform/backends/bullet/TieredSolverWorld.h"
#include "platform/core/PortableMaths.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"

namespace {
// Bullet scales velocity by (1 - damping)^dt each step; the game's drag scales it by
// 1 / (1 + drag * dt). With the fixed step one is the other.
float DragToDamping(float drag) {
    if (!(drag > 0.0f)) {
        return 0.0f;
    }
    const double perStep = 1.0 / (1.0 + double(drag) * Physics::kStep);
    return std::clamp(float(1.0 - PortableMaths::Pow(perStep, 1.0 / Physics::kStep)), 0.0f, 1.0f);
}

// Compound children are filtered one by one through Bullet's global hooks.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    const auto* ca = static_cast<const ColliderState*>(a->getUserPointer());
    const auto* cb = static_cast<const ColliderState*>(b->getUserPointer());
    return !ca || !cb || !ca->world.IsIgnored(ca->owner, cb->owner);
}

// The solver count a body asks for: the larger of its position and velocity counts, kept on its
// collision object (see ApplySettings); anything else asks for one.
int IterationsOf(const btCollisionObject& object) {
    return std::max(1, object.getUserIndex2());
}

template <class T> void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

BulletWorld::BulletWorld() {
    dynamics =
        std::make_unique<TieredSolverWorld>(&dispatcher, &broadphase, &solver, &configuration, &IterationsOf);
    BulletSettings::Game().Apply(*dynamics, broadphase);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&rules);
    gCompoundChildShapePairCallback = &ChildPairAllowed;
    gCompoundCompoundChildShapePairCallback = &ChildPairAllowed;
}

BulletWorld::~BulletWorld() {
    // Whatever is still joined leaves now, so no component later reaches a freed world.
    while (!colliders.empty()) {
        Leave(*colliders.back());
    }
    while (!bodies.empty()) {
        Leave(*bodies.back());
    }
    Transform::DropJournal(this);
}

// --- membership ---------------------------------------------------------------------------------

std::unique_ptr<PhysicsBody> BulletWorld::MakeBody(Rigidbody& owner) {
    return std::make_unique<BodyState>(owner, *this);
}

std::unique_ptr<PhysicsCollider> BulletWorld::MakeCollider(Collider& owner) {
    return std::make_unique<ColliderState>(owner, *this, ++nextSerial);
}

void BulletWorld::Join(BodyState& b) {
    if (b.joined) {
        return;
    }
    b.joined = true;
    b.bodiesBelow = false; // looked for at the next sync
    b.shapeDirty = true;
    b.stamp.Invalidate();
    b.layer = b.owner.GetObject().layer;
    b.order = ++nextOrder;
    bodies.push_back(&b);
    joinedBodies.push_back(&b);
    membershipDirty = true;
    iterationsDirty = true;
}

void BulletWorld::Leave(BodyState& b) {
    if (!b.joined) {
        return;
    }
    b.owner.GetTransform().ReleasePose(b);
    if (b.body) {
        // the body keeps its motion for when it comes back
        b.Carried().velocity = FromBullet(b.body->getLinearVelocity());
        b.Carried().angularVelocity = FromBullet(b.body->getAngularVelocity());
        RemoveFromWorld(b);
    }
    for (ColliderState* c : colliders) {
        if (c->body == &b) {
            Detach(*c); // re-homed at the next sync
        }
    }
    b.body.reset();
    b.compound.reset();
    b.parts.clear();
    b.joined = false;
    if (b.forced) {
        b.forced = false;
        Erase(forced, &b);
    }
    Erase(bodies, &b);
    Erase(joinedBodies, &b);
    membershipDirty = true;
    iterationsDirty = true;
}

void BulletWorld::Join(ColliderState& c) {
    if (c.joined) {
        return;
    }
    c.joined = true;
    c.epoch = ++nextEpoch;
    c.order = ++nextOrder;
    c.role = ColliderState::Role::Out;
    colliders.push_back(&c);
    membershipDirty = true;
}

void BulletWorld::Leave(ColliderState& c) {
    if (!c.joined) {
        return;
    }
    Detach(c);
    c.object.reset();
    c.collisionShape.reset();
    c.joined = false;
    Erase(colliders, &c);
    membershipDirty = true;
}

// Which colliders a membership change can re-home: those not yet placed, and those below a body
// that joined. Everything is looked at again only when a body changed layer (its children on the
// old layer leave its shape).
void BulletWorld::MarkBelowJoinedBodies() {
    std::vector<Collider*> below;
    std::vector<Rigidbody*> bodiesBelow;
    for (BodyState* b : std::exchange(joinedBodies, {})) {
        below.clear();
        b->owner.GetObject().GetComponentsInChildren(below, true);
        for (const Collider* collider : below) {
            if (auto* c = static_cast<ColliderState*>(collider->State()); c && c->joined) {
                c->recheck = true;
            }
        }
        bodiesBelow.clear();
        b->owner.GetObject().GetComponentsInChildren(bodiesBelow, true);
        b->bodiesBelow = bodiesBelow.size() > 1; // itself among them
    }
}

// A body below another moves with it when that one is written back; the one above is told.
void BulletWorld::NoteBodiesAbove(const Object& o) {
    for (const Object* above = o.Parent(); above; above = above->Parent()) {
        if (const Rigidbody* rb = above->GetComponent<Rigidbody>(); rb && rb->State()) {
            static_cast<BodyState*>(rb->State())->bodiesBelow = true;
        }
    }
}

bool BulletWorld::PlaceMayChange(const ColliderState& c, bool all, bool posesMoved,
                                 bool shapesWritten) const {
    const Collider& collider = c.owner;
    const Object& o = collider.GetObject();
    if (c.recheck || all || c.role == ColliderState::Role::Out || o.layer != c.layer ||
        (shapesWritten && c.role == ColliderState::Role::Standalone && collider.isTrigger != c.trigger) ||
        (shapesWritten && c.role == ColliderState::Role::Part && collider.isTrigger)) {
        return true;
    }
    if (posesMoved && c.role == ColliderState::Role::Standalone) {
        return !c.stamp.Matches(o); // moved, perhaps re-parented
    }
    if (posesMoved && c.role == ColliderState::Role::Part) {
        const Object& top = c.body->owner.GetObject();
        return &o != &top && !c.stamp.Matches(o, &top);
    }
    return false;
}

void BulletWorld::AssignColliders(bool posesMoved) {
    const bool shapesWritten = Collider::ShapeWrites() != syncedShapeWrites;
    const bool layersWritten = Object::LayerWrites() != syncedLayerWrites;
    const bool all = std::exchange(reassignAll, false);
    // Without a membership change, a written layer or trigger, or a moved pose, every collider
    // stays where it is.
    if (!membershipDirty && !all && !shapesWritten && !layersWritten && !posesMoved) {
        return;
    }
    membershipDirty = false;
    MarkBelowJoinedBodies();
    for (ColliderState* c : colliders) {
        if (PlaceMayChange(*c, all, posesMoved, shapesWritten)) {
            c->recheck = false;
            Assign(*c);
        }
    }
}

BodyState* BulletWorld::CarrierOf(const ColliderState& c, bool& part) {
    // The nearest body above decides: solid colliders on its layer are part of it, the others
    // are carried along.
    const Object& own = c.owner.GetObject();
    BodyState* carrier = nullptr;
    part = false;
    for (const Object* o = &own; o && !carrier; o = o->Parent()) {
        const Rigidbody* rb = o->GetComponent<Rigidbody>();
        if (rb && rb->State() && rb->State()->Joined()) {
            carrier = static_cast<BodyState*>(rb->State());
            part = !c.owner.isTrigger && (o == &own || o->layer == own.layer);
        }
    }
    return carrier;
}

bool BulletWorld::StaysInPlace(const ColliderState& c) {
    bool part = false;
    const BodyState* carrier = CarrierOf(c, part);
    const Collider& collider = c.owner;
    const int layer = collider.GetObject().layer;
    if (part) {
        return c.role == ColliderState::Role::Part && c.body == carrier && c.layer == layer;
    }
    return c.role == ColliderState::Role::Standalone && c.body == carrier &&
           c.trigger == collider.isTrigger && c.layer == layer;
}

void BulletWorld::Assign(ColliderState& c) {
    const Object& own = c.owner.GetObject();
    bool part = false;
    BodyState* carrier = CarrierOf(c, part);
    const int layer = own.layer;
    if (part) {
        if (c.role == ColliderState::Role::Part && c.body == carrier && c.layer == layer) {
            return;
        }
        Detach(c);
        c.layer = layer;
        AttachPart(c, *carrier);
        return;
    }
    if (c.role == ColliderState::Role::Standalone && c.body == carrier) {
        if (c.trigger != c.owner.isTrigger || c.layer != layer) {
            c.trigger = c.owner.isTrigger;
            c.layer = layer;
            queries.LayersChanged();
            SetStandaloneFlags(c);
            Refilter(c);
        }
        return;
    }
    Detach(c);
    c.layer = layer;
    AttachStandalone(c, carrier);
}

void BulletWorld::Detach(ColliderState& c) {
    queries.LayersChanged();
    if (c.role == ColliderState::Role::Part) {
        BodyState& b = *c.body;
        Erase(b.parts, &c);
        // Out of the world, and shapeless, until its shape is rebuilt at the next sync: the old
        // shape may name this collider's, which may be freed before then.
        RemoveFromWorld(b);
        if (b.body) {
            b.body->setCollisionShape(&b.empty);
        }
        b.shapeDirty = true;
    } else if (c.role == ColliderState::Role::Standalone && c.object && c.object->getBroadphaseHandle()) {
        dynamics->removeCollisionObject(c.object.get());
    }
    if (c.role == ColliderState::Role::Standalone && c.body) {
        --c.body->carried;
    }
    c.role = ColliderState::Role::Out;
    c.body = nullptr;
    c.stamp.Invalidate();
}

void BulletWorld::AttachPart(ColliderState& c, BodyState& b) {
    c.role = ColliderState::Role::Part;
    c.body = &b;
    queries.LayersChanged();
    c.trigger = false;
    c.object.reset();
    const auto at = std::lower_bound(
        b.parts.begin(), b.parts.end(), &c,
        [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    b.parts.insert(at, &c);
    RemoveFromWorld(b);
    b.shapeDirty = true;
}

void BulletWorld::AttachStandalone(ColliderState& c, BodyState* carrier) {
    c.role = ColliderState::Role::Standalone;
    c.body = carrier;
    if (carrier) {
        ++carrier->carried;
    }
    queries.LayersChanged();
    c.trigger = c.owner.isTrigger;
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserPointer(&c);
        c.object->setUserIndex(ColliderState::kUserIndex);
    }
    SetStandaloneFlags(c);
    // shape and pose now, so the broadphase meets it where it stands
    const Transform& t = c.owner.GetTransform();
    c.scale = t.LossyScale();
    c.shape = c.owner.ShapeAt(c.scale);
    c.centre = c.owner.center;
    c.MakeCollisionShape();
    c.object->setCollisionShape(c.collisionShape.get());
    const btTransform pose(ToBullet(t.Rotation()), ToBullet(t.TransformPoint(c.centre)));
    c.object->setWorldTransform(pose);
    c.object->setInterpolationWorldTransform(pose);
    c.stamp.Record(c.owner.GetObject());
    AddToWorld(c);
}

void BulletWorld::SetStandaloneFlags(ColliderState& c) {
    int flags = c.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) {
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    c.object->setCollisionFlags(flags);
    // A collider that stands still counts as asleep, so a sleeping body resting on it costs no
    // contact test; one carried by a body is as awake as anything that moves.
    c.object->forceActivationState(c.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
}

// --- pair rules ---------------------------------------------------------------------------------

void BulletWorld::SetLayerCollision(int layerA, int layerB, bool collide) {
    rules.SetLayerCollision(layerA, layerB, collide);
    for (BodyState* b : bodies) {
        Refilter(*b);
    }
    for (ColliderState* c : colliders) {
        if (c->role == ColliderState::Role::Standalone) {
            Refilter(*c);
        }
    }
}

void BulletWorld::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    rules.IgnoreCollision(a, b, ignore);
    Refilter(a);
    Refilter(b);
}

void BulletWorld::Refilter(BodyState& b) {
    if (b.body && b.body->getBroadphaseHandle()) {
        RemoveFromWorld(b);
        AddToWorld(b);
    }
}

void BulletWorld::Refilter(ColliderState& c) {
    if (c.role == ColliderState::Role::Standalone && c.object && c.object->getBroadphaseHandle()) {
        dynamics->removeCollisionObject(c.object.get());
        AddToWorld(c);
    } else if (c.role == ColliderState::Role::Part) {
        Refilter(*c.body);
    }
}

void BulletWorld::Refilter(const Collider& collider) {
    if (auto* c = static_cast<ColliderState*>(collider.State()); c && c->joined) {
        Refilter(*c);
    }
}

// --- bodies -------------------------------------------------------------------------------------

void BulletWorld::AddToWorld(BodyState& b) {
    if (b.body && !b.body->getBroadphaseHandle()) {
        dynamics->addRigidBody(b.body.get(), BulletPairRules::Group(b.layer), rules.Mask(b.layer));
    }
}

void BulletWorld::AddToWorld(ColliderState& c) {
    dynamics->addCollisionObject(c.object.get(), BulletPairRules::Group(c.layer), rules.Mask(c.layer));
}

void BulletWorld::RemoveFromWorld(BodyState& b) {
    if (b.body && b.body->getBroadphaseHandle()) {
        dynamics->removeRigidBody(b.body.get());
    }
}

void BulletWorld::ApplySettings(BodyState& b) {
    btRigidBody* body = b.body.get();
    if (!body) {
        return; // made at the next sync, with the settings as they are then
    }
    const BodySettings s = BodySettings::Of(b.owner);
    const bool refilter = s.isKinematic != b.applied.isKinematic && body->getBroadphaseHandle();
    b.applied = s;
    if (refilter) {
        RemoveFromWorld(b);
    }
    int collisionFlags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (s.isKinematic) {
        collisionFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    }
    body->setCollisionFlags(collisionFlags);

    const bool allRotationsLocked = s.locks[3] && s.locks[4] && s.locks[5];
    if (s.isKinematic) {
        body->setMassProps(0.0f, btVector3(0, 0, 0));
    } else {
        const float mass = std::max(s.mass, 1e-7f);
        btVector3 inertia(0, 0, 0);
        if (allRotationsLocked) {
            // zero inverse inertia: nothing can turn it, not even through a tilted inertia tensor
        } else if (body->getCollisionShape() == &b.empty) {
            inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass); // a ball of radius 0.5
        } else {
            body->getCollisionShape()->calculateLocalInertia(mass, inertia);
        }
        body->setMassProps(mass, inertia);
    }
    const btVector3 linear(s.locks[0] ? 0 : 1, s.locks[1] ? 0 : 1, s.locks[2] ? 0 : 1);
    const btVector3 angular(s.locks[3] ? 0 : 1, s.locks[4] ? 0 : 1, s.locks[5] ? 0 : 1);
    body->setLinearFactor(linear);
    body->setAngularFactor(angular);
    body->updateInertiaTensor();
    body->setDamping(DragToDamping(s.drag), DragToDamping(s.angularDrag));
    body->setGravity(s.useGravity && !s.isKinematic ? ToBullet(Physics::kGravity) : btVector3(0, 0, 0));
    int flags = body->getFlags() | BT_DISABLE_WORLD_GRAVITY;
    body->setFlags(
        BulletSettings::BodyFlags(flags, body->getLocalInertia(), s.locks[3] || s.locks[4] || s.locks[5]));
    body->setLinearVelocity(body->getLinearVelocity() * linear);
    body->setAngularVelocity(body->getAngularVelocity() * angular);
    // changed settings wake a sleeper; a body that may not sleep never does
    body->forceActivationState(s.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    body->setDeactivationTime(0.0f);
    body->setSleepingThresholds(BulletSettings::Game().sleepingSpeed, BulletSettings::Game().sleepingTurn);
    body->setUserIndex2(std::max(s.solverIterations, s.solverVelocityIterations));
    iterationsDirty = true;
    if (refilter) {
        AddToWorld(b);
    }
}

void BulletWorld::SyncBody(BodyState& b, bool posesMoved, bool settingsWritten, bool shapesWritten,
                           bool forces) {
    Rigidbody& rb = b.owner;
    const Object& o = rb.GetObject();
    const Transform& t = o.GetTransform();
    const bool made = !b.body;
    if (made) {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &b.empty);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(BodyState::kUserIndex);
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        b.applied = BodySettings::Of(rb);
        ApplySettings(b);
        b.body->setLinearVelocity(ToBullet(rb.MaskLinear(b.Carried().velocity)));
        b.body->setAngularVelocity(ToBullet(rb.MaskAngular(b.Carried().angularVelocity)));
        b.pose = btTransform(ToBullet(t.Rotation()), ToBullet(t.Position()));
        b.body->setWorldTransform(b.pose);
        b.body->setInterpolationWorldTransform(b.pose);
        b.stamp.Record(o);
        b.worldIsLocal = t.WorldIsLocal();
        NoteBodiesAbove(o);
        b.shapeDirty = true;
    }
    if (settingsWritten && !(BodySettings::Of(rb) == b.applied)) {
        ApplySettings(b);
    }
    // forces given while it was out of the world wait for it; the others were noted
    if (made || forces) {
        ApplyForces(b);
    }
    bool moved = false;
    if (posesMoved && !b.stamp.Matches(o)) {
        if (t.LossyScale() != b.scale) {
            b.shapeDirty = true;
        }
        const btTransform pose(ToBullet(t.Rotation()), ToBullet(t.Position()));
        if (!(pose == b.pose)) {
            b.body->setWorldTransform(pose);
            b.body->setInterpolationWorldTransform(pose);
            b.body->activate(); // put somewhere else by code: awake there
            b.pose = pose;
            moved = true;
        }
        b.stamp.Record(o);
        b.worldIsLocal = t.WorldIsLocal();
        NoteBodiesAbove(o);
    }
    for (const ColliderState* p : b.parts) {
        if (b.shapeDirty || (!posesMoved && !shapesWritten)) {
            break;
        }
        const Object& po = p->owner.GetObject();
        if ((posesMoved && &po != &o && !p->stamp.Matches(po, &o)) ||
            (shapesWritten &&
             (p->owner.center.Get() != p->centre || !(p->owner.ShapeAt(p->scale) == p->shape)))) {
            b.shapeDirty = true;
        }
    }
    if (b.shapeDirty) {
        RebuildShape(b);
    } else if (moved) {
        dynamics->updateSingleAabb(b.body.get());
    }
}

void BulletWorld::RebuildShape(BodyState& b) {
    RemoveFromWorld(b);
    const Transform& t = b.owner.GetTransform();
    b.scale = t.LossyScale();
    for (ColliderState* p : b.parts) {
        RefreshPart(b, *p);
    }
    std::unique_ptr<btCompoundShape> compound;
    btCollisionShape* shape = &b.empty;
    b.compoundShape = false;
    if (b.parts.size() == 1 && b.parts[0]->local == btTransform::getIdentity()) {
        shape = b.parts[0]->collisionShape.get();
    } else if (!b.parts.empty()) {
        compound = std::make_unique<btCompoundShape>(b.parts.size() > 8, int(b.parts.size()));
        for (const ColliderState* p : b.parts) {
            compound->addChildShape(p->local, p->collisionShape.get());
        }
        shape = compound.get();
        b.compoundShape = true;
    }
    b.body->setCollisionShape(shape);
    b.compound = std::move(compound);
    b.shapeDirty = false;
    ApplySettings(b); // the inertia follows the shape
    AddToWorld(b);
}

void BulletWorld::RefreshPart(BodyState& b, ColliderState& p) {
    const Object& o = b.owner.GetObject();
    const Object& po = p.owner.GetObject();
    const Transform& pt = po.GetTransform();
    p.scale = &po == &o ? b.scale : pt.LossyScale();
    p.shape = p.owner.ShapeAt(p.scale);
    p.centre = p.owner.center;
    p.MakeCollisionShape();
    if (&po == &o) {
        p.local.setIdentity();
        p.local.setOrigin(ToBullet(Vector3::Scale(p.centre, b.scale)));
        return;
    }
    const Transform& bt = o.GetTransform();
    const Quaternion toBody = bt.Rotation().Inverse();
    p.local = btTransform(ToBullet(toBody * pt.Rotation()),
                          ToBullet(toBody * (pt.TransformPoint(p.centre) - bt.Position())));
    p.stamp.Record(po, &o);
}

void BulletWorld::UpdateIterations() {
    if (!iterationsDirty) {
        return;
    }
    iterationsDirty = false;
    // Islands are solved at their own bodies' counts; this one is for a world solved whole (when
    // joints tie it together): the most demanding moving body sets it.
    int iterations = 0;
    for (const BodyState* b : bodies) {
        if (!b->owner.isKinematic) {
            iterations = std::max(
                {iterations, int(b->owner.solverIterations), int(b->owner.solverVelocityIterations)});
        }
    }
    dynamics->getSolverInfo().m_numIterations = std::max(iterations, 1);
}

void BulletWorld::WriteBack(BodyState& b, bool& settled) {
    btRigidBody* body = b.body.get();
    if (!body || b.applied.isKinematic) {
        return;
    }
    const auto& locks = b.applied.locks;
    if ((locks[3] || locks[4] || locks[5]) && !(locks[3] && locks[4] && locks[5])) {
        body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
    }
    const btTransform& now = body->getWorldTransform();
    if (now == b.pose) {
        return;
    }
    b.pose = now;
    Transform& t = b.transform;
    if (settled && b.worldIsLocal) {
        // the chain above is as its stamp recorded it: world pose and local pose are one, and
        // the transform reads it from the body when it is next asked
        t.SetLocalPoseFrom(b);
    } else {
        t.SetPosition(FromBullet(now.getOrigin()));
        t.SetRotation(FromBullet(now.getRotation()));
    }
    b.stamp.RecordOwn(t.GetObject()); // nothing else on the chain moved during the step
    if (b.carried > 0 || b.bodiesBelow) {
        settled = false; // what it carries moved too: the next sync must look
        t.Journal();
    }
}

// --- standalone colliders -----------------------------------------------------------------------

void BulletWorld::SyncStandalone(ColliderState& c, bool posesMoved, bool shapesWritten) {
    const Object& o = c.owner.GetObject();
    const Transform& t = o.GetTransform();
    bool moved = posesMoved && !c.stamp.Matches(o);
    if (!moved && !shapesWritten) {
        return;
    }
    if (moved) {
        c.scale = t.LossyScale();
    }
    // a new scale makes a new shape from the same fields
    const ColliderShape shape = c.owner.ShapeAt(c.scale);
    if (!(shape == c.shape) || c.owner.center.Get() != c.centre) {
        c.shape = shape;
        c.centre = c.owner.center;
        c.MakeCollisionShape();
        c.object->setCollisionShape(c.collisionShape.get());
        Refilter(c); // Bullet's cached pair state belongs to the old shape
        moved = true;
    }
    if (moved) {
        const btTransform pose(ToBullet(t.Rotation()), ToBullet(t.TransformPoint(c.centre)));
        c.object->setWorldTransform(pose);
        c.object->setInterpolationWorldTransform(pose);
        UpdateBounds(*c.object);
        c.stamp.Record(o);
    }
}

// Bullet's own bounds update for a collider that stands still, left out when the bounds come
// out as they stand: a spinning goal keeps its box, and each update would move it from the
// broadphase's tree of still objects into the moving one, past a thousand flying cubes.
void BulletWorld::UpdateBounds(btCollisionObject& object) {
    btVector3 low;
    btVector3 high;
    object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold,
                              gContactBreakingThreshold);
    low -= threshold;
    high += threshold;
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (proxy && proxy->m_aabbMin == low && proxy->m_aabbMax == high) {
        return;
    }
    dynamics->updateSingleAabb(&object);
}

// --- the step -----------------------------------------------------------------------------------

void BulletWorld::Sync() {
    // No pose anywhere changed since the last sync (and nothing joined or left): every stamp
    // still matches, so only the settings and shapes need a look. Queries in a row hit this.
    const unsigned long long poseChanges = Transform::PoseChanges();
    const bool posesMoved = membershipDirty || poseChanges != syncedPoseChanges;
    // Likewise no body's settings, no collider's shape and no object's layer were written since
    // the last sync began: each still holds what it was last given.
    const unsigned long long settingWrites = Rigidbody::SettingWrites();
    const bool settingsWritten = settingWrites != syncedSettingWrites;
    const unsigned long long shapeWrites = Collider::ShapeWrites();
    const bool shapesWritten = shapeWrites != syncedShapeWrites;
    const unsigned long long layerWrites = Object::LayerWrites();
    const bool layersWritten = layerWrites != syncedLayerWrites;
    const bool quiet = !membershipDirty && !settingsWritten && !shapesWritten && !layersWritten &&
                       (!posesMoved || Transform::JournalComplete(this));
    if (!quiet || !SyncMoved(posesMoved)) {
        if (layersWritten) {
            for (BodyState* b : bodies) {
                const int layer = b->owner.GetObject().layer;
                if (layer != b->layer) {
                    b->layer = layer;
                    membershipDirty = true;
                    reassignAll = true;
                    Refilter(*b);
                }
            }
        }
        AssignColliders(posesMoved);
        for (BodyState* b : bodies) {
            SyncBody(*b, posesMoved, settingsWritten, shapesWritten, forcesPending);
        }
        for (ColliderState* c : colliders) {
            if (c->role == ColliderState::Role::Standalone) {
                SyncStandalone(*c, posesMoved, shapesWritten);
            }
        }
    }
    // each body took its forces above
    forcesPending = false;
    for (BodyState* b : forced) {
        b->forced = false;
    }
    forced.clear();
    syncedSettingWrites = settingWrites;
    syncedShapeWrites = shapeWrites;
    syncedLayerWrites = layerWrites;
    syncedParentChanges = Object::ParentChanges();
    // what the sync itself moved (bodies placed, shapes rebuilt) is already in Bullet
    syncedPoseChanges = Transform::PoseChanges();
    Transform::TakeJournal(this);
}

bool BulletWorld::SyncMoved(bool posesMoved) {
    movedBodies.clear();
    movedColliders.clear();
    if (posesMoved) {
        ++syncSerial;
        // Looking through more objects than the world holds bodies and colliders costs more than
        // the whole sync's look at each of them (a moved menu, a camera with a tree below it).
        std::size_t budget = bodies.size() + colliders.size();
        for (const Transform* t : Transform::Journaled()) {
            if (t && !ListMoved(t->GetObject(), budget)) {
                return false;
            }
        }
        // Only a new parent can put a collider under another body (joining bodies, layers and
        // triggers take the whole sync).
        const bool reparented = Object::ParentChanges() != syncedParentChanges;
        for (const ColliderState* c : movedColliders) {
            if (reparented && PlaceMayChange(*c, false, true, false) && !StaysInPlace(*c)) {
                return false; // a whole sync re-homes it
            }
        }
        for (ColliderState* c : movedColliders) {
            // a part on an object of its own below the body: the body looks at it
            if (c->role == ColliderState::Role::Part && c->body->seenAt != syncSerial) {
                c->body->seenAt = syncSerial;
                movedBodies.push_back(c->body);
            }
        }
    }
    HandOverForces();
    // in the world's order, as a whole sync takes them
    const auto byOrder = [](const auto* x, const auto* y) { return x->order < y->order; };
    std::sort(movedBodies.begin(), movedBodies.end(), byOrder);
    std::sort(movedColliders.begin(), movedColliders.end(), byOrder);
    for (BodyState* b : movedBodies) {
        SyncBody(*b, true, false, false, false);
    }
    for (ColliderState* c : movedColliders) {
        if (c->role == ColliderState::Role::Standalone) {
            SyncStandalone(*c, true, false);
        }
    }
    return true;
}

// The bodies and colliders of this world on an object and below it: a change of pose reaches
// all of them, and nothing else.
bool BulletWorld::ListMoved(const Object& o, std::size_t& budget) {
    if (budget == 0) {
        return false;
    }
    --budget;
    for (const auto& component : o.Components()) {
        if (auto* rb = ComponentAs<Rigidbody>(component.get())) {
            auto* b = static_cast<BodyState*>(rb->State());
            if (b && b->joined && &b->world == this && b->seenAt != syncSerial) {
                b->seenAt = syncSerial;
                movedBodies.push_back(b);
            }
        } else if (auto* collider = ComponentAs<Collider>(component.get())) {
            auto* c = static_cast<ColliderState*>(collider->State());
            if (c && c->joined && &c->world == this && c->seenAt != syncSerial) {
                c->seenAt = syncSerial;
                movedColliders.push_back(c);
            }
        }
    }
    for (const auto& child : o.Children()) {
        if (!ListMoved(*child, budget)) {
            return false;
        }
    }
    return true;
}

void BulletWorld::NoteForces(BodyState& b) {
    forcesPending = true;
    if (!b.forced) {
        b.forced = true;
        forced.push_back(&b);
    }
}

void BulletWorld::HandOverForces() {
    for (BodyState* b : forced) {
        b->forced = false;
        if (b->body) {
            ApplyForces(*b);
        }
    }
    forced.clear();
    forcesPending = false;
}

// A ray over a few layers (the ball's ground probe, the off-map check) needs only those layers
// as they stand: when none of their colliders moved or changed, and nothing joined, left or
// changed layer or settings anywhere, the rest waits for the step's sync. Forces waiting for the
// step are handed over at the sync they always were, so Bullet sums them in the same order.
void BulletWorld::SyncForRay(LayerMask mask) {
    if (membershipDirty || forcesPending || AnyLayerOrSettingChanged()) {
        Sync();
        return;
    }
    const bool posesMoved = Transform::PoseChanges() != syncedPoseChanges;
    const auto& layers = queries.CollidersByLayer();
    for (int layer = 0; layer < 32; ++layer) {
        if (!mask.Contains(layer)) {
            continue;
        }
        for (const ColliderState* c : layers[std::size_t(layer)]) {
            if (Stale(*c, posesMoved)) {
                Sync();
                return;
            }
        }
    }
}

bool BulletWorld::AnyLayerOrSettingChanged() const {
    const bool settingsWritten = Rigidbody::SettingWrites() != syncedSettingWrites;
    for (const BodyState* b : bodies) {
        if (!b->body || b->shapeDirty || b->owner.GetObject().layer != b->layer ||
            (settingsWritten && !(BodySettings::Of(b->owner) == b->applied))) {
            return true;
        }
    }
    for (const ColliderState* c : colliders) {
        const Collider& collider = c->owner;
        if (c->role == ColliderState::Role::Out || collider.GetObject().layer != c->layer ||
            (c->role == ColliderState::Role::Standalone && collider.isTrigger != c->trigger) ||
            (c->role == ColliderState::Role::Part && collider.isTrigger)) {
            return true;
        }
    }
    return false;
}

bool BulletWorld::Stale(const ColliderState& c, bool posesMoved) const {
    const Collider& collider = c.owner;
    const Object& o = collider.GetObject();
    if (collider.center != c.centre || !(collider.ShapeAt(c.scale) == c.shape)) {
        return true;
    }
    if (!posesMoved) {
        return false;
    }
    if (c.role == ColliderState::Role::Standalone) {
        return !c.stamp.Matches(o);
    }
    const Object& top = c.body->owner.GetObject();
    return !c.body->stamp.Matches(top) || (&o != &top && !c.stamp.Matches(o, &top));
}

void BulletWorld::ApplyForces(BodyState& b) {
    // Bullet sums them until the end of the next step.
    Rigidbody::Carried& carried = b.Carried();
    if (carried.force != Vector3::Zero() || carried.torque != Vector3::Zero()) {
        b.body->activate(); // a push wakes a sleeping body
    }
    if (carried.force != Vector3::Zero()) {
        b.body->applyCentralForce(ToBullet(carried.force));
        carried.force = Vector3::Zero();
    }
    if (carried.torque != Vector3::Zero()) {
        b.body->applyTorque(ToBullet(carried.torque));
        carried.torque = Vector3::Zero();
    }
}

void BulletWorld::Step(float seconds) {
    if (membershipDirty) {
        Sync();
    }
    UpdateIterations();
    if (forcesPending) {
        HandOverForces();
    }
    dynamics->stepSimulation(seconds, 0, seconds);
    // Settled: no pose changed since the sync, so every stamp still holds. The write-back then
    // moves nothing but the bodies themselves, and unless something hangs below one of them the
    // next sync need not look at any pose again. For the same reason the transforms' journal
    // needs only those bodies that carry something.
    bool settled = Transform::PoseChanges() == syncedPoseChanges;
    {
        const Transform::JournalPause pause;
        for (BodyState* b : bodies) {
            WriteBack(*b, settled);
        }
    }
    if (settled) {
        syncedPoseChanges = Transform::PoseChanges();
    }
    contacts.Gather(dispatcher);
}
