// platform/backends/bullet/BulletWorld.cpp
#include "platform/backends/bullet/BulletWorld.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/backends/bullet/BodyState.h"
#include "platform/backends/bullet/BulletMath.h"
#include "platform/backends/bullet/ColliderState.h"
#include "platform/core/PortableMaths.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Object.h"

namespace {
// What a collision object stands for: its user index says, its user pointer is the state.
enum ObjectKind : int { kBodyObject = 1, kColliderObject = 2 };

// Every object is in every group: the pair rules live in the filter callback.
constexpr int kAllGroups = -1;

// Bullet's box keeps its outer size and rounds its corners by the margin; small boxes get less.
constexpr float kBoxMargin = 0.04f;

std::uint64_t HandleKey(const Collider& c) {
    return (std::uint64_t{c.Id().index} << 32) | c.Id().generation;
}

std::pair<std::uint64_t, std::uint64_t> IgnoreKey(const Collider& a, const Collider& b) {
    const std::uint64_t ka = HandleKey(a);
    const std::uint64_t kb = HandleKey(b);
    return ka < kb ? std::pair{ka, kb} : std::pair{kb, ka};
}

const BodyState* BodyOf(const btCollisionObject& o) {
    return o.getUserIndex() == kBodyObject ? static_cast<const BodyState*>(o.getUserPointer()) : nullptr;
}

const ColliderState* StandaloneOf(const btCollisionObject& o) {
    return o.getUserIndex() == kColliderObject ? static_cast<const ColliderState*>(o.getUserPointer())
                                               : nullptr;
}

// Bullet scales velocity by (1 - damping)^dt each step; the game's drag scales it by
// 1 / (1 + drag * dt). With the fixed step one is the other.
float DragToDamping(float drag) {
    if (!(drag > 0.0f)) {
        return 0.0f;
    }
    const double perStep = 1.0 / (1.0 + double(drag) * Physics::kStep);
    return std::clamp(float(1.0 - PortableMaths::Pow(perStep, 1.0 / Physics::kStep)), 0.0f, 1.0f);
}

std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s, ColliderState& owner) {
    std::unique_ptr<btCollisionShape> shape;
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        auto box = std::make_unique<btBoxShape>(ToBullet(s.halfExtents));
        const float smallest = std::min({s.halfExtents.x, s.halfExtents.y, s.halfExtents.z});
        box->setMargin(std::min(kBoxMargin, smallest * 0.5f));
        shape = std::move(box);
        break;
    }
    case ColliderShape::Kind::Sphere:
        shape = std::make_unique<btSphereShape>(s.radius);
        break;
    case ColliderShape::Kind::Capsule:
        if (s.axis == 0) {
            shape = std::make_unique<btCapsuleShapeX>(s.radius, s.halfHeight * 2.0f);
        } else if (s.axis == 2) {
            shape = std::make_unique<btCapsuleShapeZ>(s.radius, s.halfHeight * 2.0f);
        } else {
            shape = std::make_unique<btCapsuleShape>(s.radius, s.halfHeight * 2.0f);
        }
        break;
    }
    shape->setUserPointer(&owner);
    return shape;
}

// One side of a candidate pair, as the pair rules see it.
struct Side {
    const BodyState* carrier = nullptr; // the body it is or that carries it
    bool dynamic = false;
    bool trigger = false;
    int layer = 0;
    const ColliderState* const* colliders = nullptr;
    std::size_t count = 0;
};

Side SideOf(const btCollisionObject& o, const ColliderState*& single) {
    if (const BodyState* b = BodyOf(o)) {
        return {b, !b->applied.isKinematic, false, b->layer, b->parts.data(), b->parts.size()};
    }
    single = StandaloneOf(o);
    if (!single) {
        return {};
    }
    return {single->body, false, single->trigger, single->layer, &single, 1};
}

// Compound children are filtered one by one through Bullet's global hooks.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
    const auto* ca = static_cast<const ColliderState*>(a->getUserPointer());
    const auto* cb = static_cast<const ColliderState*>(b->getUserPointer());
    return !ca || !cb || !ca->world.IsIgnored(ca->owner, cb->owner);
}

class PairFilter final : public btOverlapFilterCallback {
public:
    explicit PairFilter(const BulletWorld& w) : world(w) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return world.PairAllowed(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                                 *static_cast<const btCollisionObject*>(p1->m_clientObject));
    }

private:
    const BulletWorld& world;
};

struct ProxyCollector final : btBroadphaseRayCallback {
    explicit ProxyCollector(std::vector<const btCollisionObject*>& found) : out(found) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*>& out;
};

template <class T> void Erase(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

struct BulletWorld::Candidate {
    ColliderState* collider;
    Vector3 centre;
    Quaternion rotation;
};

BulletWorld::BulletWorld() {
    matrix.fill(0xffffffffu);
    filter = std::make_unique<PairFilter>(*this);
    dynamics = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, &solver, &configuration);
    dynamics->setGravity(ToBullet(Physics::kGravity));
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(filter.get());
    // A moving proxy's box is stretched ahead of it by 1.5 of its half size, so flying debris
    // leaves its box (and is reinserted into the tree) every few steps instead of every step.
    // Twice its half size made neighbours resting half a unit apart overlap and cost narrow-phase
    // tests (bench/physics); 1.5 keeps the game's debris as cheap and theirs at Bullet's own cost.
    broadphase.m_prediction = 1.5f;
    // Only awake bodies move by themselves: the sync updates the boxes of whatever code moved.
    dynamics->setForceUpdateAllAabbs(false);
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
}

// --- membership ---------------------------------------------------------------------------------

std::unique_ptr<BodyState> BulletWorld::MakeBody(Rigidbody& owner) {
    return std::make_unique<BodyState>(owner, *this);
}

std::unique_ptr<ColliderState> BulletWorld::MakeCollider(Collider& owner) {
    return std::make_unique<ColliderState>(owner, *this, ++nextSerial);
}

void BulletWorld::Join(BodyState& b) {
    if (b.joined) {
        return;
    }
    b.joined = true;
    b.shapeDirty = true;
    b.stamp.Invalidate();
    b.layer = b.owner.GetObject().layer;
    bodies.push_back(&b);
    membershipDirty = true;
    iterationsDirty = true;
}

void BulletWorld::Leave(BodyState& b) {
    if (!b.joined) {
        return;
    }
    Rigidbody& rb = b.owner;
    if (b.body) {
        // the body keeps its motion for when it comes back
        rb.pendingVelocity = FromBullet(b.body->getLinearVelocity());
        rb.pendingAngularVelocity = FromBullet(b.body->getAngularVelocity());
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
    Erase(bodies, &b);
    membershipDirty = true;
    iterationsDirty = true;
}

void BulletWorld::Join(ColliderState& c) {
    if (c.joined) {
        return;
    }
    c.joined = true;
    c.epoch = ++nextEpoch;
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

void BulletWorld::Forget(const Collider& collider) {
    const std::uint64_t key = HandleKey(collider);
    std::erase_if(ignored, [key](const auto& pair) { return pair.first == key || pair.second == key; });
}

void BulletWorld::AssignColliders(bool posesMoved) {
    const bool all = std::exchange(membershipDirty, false);
    for (ColliderState* c : colliders) {
        const Collider& collider = c->owner;
        const Object& o = collider.GetObject();
        bool check = all || c->role == ColliderState::Role::Out || o.layer != c->layer ||
                     (c->role == ColliderState::Role::Standalone && collider.isTrigger != c->trigger) ||
                     (c->role == ColliderState::Role::Part && collider.isTrigger);
        if (!check && posesMoved && c->role == ColliderState::Role::Standalone) {
            check = !c->stamp.Matches(o); // moved, perhaps re-parented
        }
        if (!check && posesMoved && c->role == ColliderState::Role::Part) {
            const Object& top = c->body->owner.GetObject();
            check = &o != &top && !c->stamp.Matches(o, &top);
        }
        if (check) {
            Assign(*c);
        }
    }
}

void BulletWorld::Assign(ColliderState& c) {
    // The nearest body above decides: solid colliders on its layer are part of it, the others
    // are carried along.
    const Object& own = c.owner.GetObject();
    BodyState* carrier = nullptr;
    bool part = false;
    for (const Object* o = &own; o && !carrier; o = o->Parent()) {
        const Rigidbody* rb = o->GetComponent<Rigidbody>();
        if (rb && rb->State() && rb->State()->joined) {
            carrier = rb->State();
            part = !c.owner.isTrigger && (o == &own || o->layer == own.layer);
        }
    }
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
            layersDirty = true;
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
    layersDirty = true;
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
    c.role = ColliderState::Role::Out;
    c.body = nullptr;
    c.stamp.Invalidate();
}

void BulletWorld::AttachPart(ColliderState& c, BodyState& b) {
    c.role = ColliderState::Role::Part;
    c.body = &b;
    layersDirty = true;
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
    layersDirty = true;
    c.trigger = c.owner.isTrigger;
    if (!c.object) {
        c.object = std::make_unique<btCollisionObject>();
        c.object->setUserPointer(&c);
        c.object->setUserIndex(kColliderObject);
    }
    SetStandaloneFlags(c);
    // shape and pose now, so the broadphase meets it where it stands
    const Transform& t = c.owner.GetTransform();
    c.scale = t.LossyScale();
    c.shape = c.owner.ShapeAt(c.scale);
    c.centre = c.owner.center;
    c.collisionShape = MakeShape(c.shape, c);
    c.object->setCollisionShape(c.collisionShape.get());
    const btTransform pose(ToBullet(t.Rotation()), ToBullet(t.TransformPoint(c.centre)));
    c.object->setWorldTransform(pose);
    c.object->setInterpolationWorldTransform(pose);
    c.stamp.Record(c.owner.GetObject());
    dynamics->addCollisionObject(c.object.get(), kAllGroups, kAllGroups);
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
    const auto set = [this, collide](int row, int column) {
        matrix[row] = collide ? matrix[row] | (1u << column) : matrix[row] & ~(1u << column);
    };
    set(layerA, layerB);
    set(layerB, layerA);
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
    if (ignore) {
        ignored.insert(IgnoreKey(a, b));
    } else {
        ignored.erase(IgnoreKey(a, b));
    }
    Refilter(a);
    Refilter(b);
}

bool BulletWorld::IsIgnored(const Collider& a, const Collider& b) const {
    return !ignored.empty() && ignored.contains(IgnoreKey(a, b));
}

bool BulletWorld::PairAllowed(const btCollisionObject& a, const btCollisionObject& b) const {
    const ColliderState* singleA = nullptr;
    const ColliderState* singleB = nullptr;
    const Side sa = SideOf(a, singleA);
    const Side sb = SideOf(b, singleB);
    if (sa.count == 0 || sb.count == 0) {
        return false; // a body without colliders meets nothing
    }
    if ((!sa.carrier && !sb.carrier) || sa.carrier == sb.carrier) {
        return false; // two static colliders, or two pieces of one body
    }
    if (!sa.trigger && !sb.trigger && !sa.dynamic && !sb.dynamic) {
        return false; // solid, and nothing there can move in response
    }
    if (!LayersCollide(sa.layer, sb.layer)) {
        return false;
    }
    if (!ignored.empty()) {
        for (std::size_t i = 0; i < sa.count; ++i) {
            for (std::size_t j = 0; j < sb.count; ++j) {
                if (!IsIgnored(sa.colliders[i]->owner, sb.colliders[j]->owner)) {
                    return true;
                }
            }
        }
        return false;
    }
    return true;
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
        dynamics->addCollisionObject(c.object.get(), kAllGroups, kAllGroups);
    } else if (c.role == ColliderState::Role::Part) {
        Refilter(*c.body);
    }
}

void BulletWorld::Refilter(const Collider& collider) {
    if (ColliderState* c = collider.State(); c && c->joined) {
        Refilter(*c);
    }
}

// --- bodies -------------------------------------------------------------------------------------

btRigidBody* BulletWorld::Simulated(const BodyState* b) {
    return b ? b->body.get() : nullptr;
}

void BulletWorld::AddToWorld(BodyState& b) {
    if (b.body && !b.body->getBroadphaseHandle()) {
        dynamics->addRigidBody(b.body.get(), kAllGroups, kAllGroups);
    }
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
    // The gyroscopic term would turn locked axes, and for a body as easy to turn about every
    // axis (a cube, a ball) it is zero: only the others pay for it.
    const btVector3 turning = body->getLocalInertia();
    const bool evenlyTurned = turning.x() == turning.y() && turning.y() == turning.z();
    if (s.locks[3] || s.locks[4] || s.locks[5] || evenlyTurned) {
        flags &= ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    } else {
        flags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
    }
    body->setFlags(flags);
    body->setLinearVelocity(body->getLinearVelocity() * linear);
    body->setAngularVelocity(body->getAngularVelocity() * angular);
    // changed settings wake a sleeper; a body that may not sleep never does
    body->forceActivationState(s.canSleep ? ACTIVE_TAG : DISABLE_DEACTIVATION);
    body->setDeactivationTime(0.0f);
    body->setSleepingThresholds(kSleepingSpeed, kSleepingTurn);
    iterationsDirty = true;
    if (refilter) {
        AddToWorld(b);
    }
}

void BulletWorld::SyncBody(BodyState& b, bool posesMoved) {
    Rigidbody& rb = b.owner;
    const Object& o = rb.GetObject();
    const Transform& t = o.GetTransform();
    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &b.empty);
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setUserPointer(&b);
        b.body->setUserIndex(kBodyObject);
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        b.applied = BodySettings::Of(rb);
        ApplySettings(b);
        b.body->setLinearVelocity(ToBullet(rb.MaskLinear(rb.pendingVelocity)));
        b.body->setAngularVelocity(ToBullet(rb.MaskAngular(rb.pendingAngularVelocity)));
        b.pose = btTransform(ToBullet(t.Rotation()), ToBullet(t.Position()));
        b.body->setWorldTransform(b.pose);
        b.body->setInterpolationWorldTransform(b.pose);
        b.stamp.Record(o);
        b.shapeDirty = true;
    }
    if (!(BodySettings::Of(rb) == b.applied)) {
        ApplySettings(b);
    }
    ApplyForces(b);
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
    }
    for (const ColliderState* p : b.parts) {
        if (b.shapeDirty) {
            break;
        }
        const Object& po = p->owner.GetObject();
        if ((posesMoved && &po != &o && !p->stamp.Matches(po, &o)) || p->owner.center != p->centre ||
            !(p->owner.ShapeAt(p->scale) == p->shape)) {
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
    p.collisionShape = MakeShape(p.shape, p);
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
    // Bullet solves the whole world with one count: the most demanding moving body sets it.
    int iterations = 0;
    for (const BodyState* b : bodies) {
        if (!b->owner.isKinematic) {
            iterations = std::max({iterations, b->owner.solverIterations, b->owner.solverVelocityIterations});
        }
    }
    dynamics->getSolverInfo().m_numIterations = std::max(iterations, 1);
}

void BulletWorld::WriteBack(BodyState& b) {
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
    Object& o = b.owner.GetObject();
    Transform& t = o.GetTransform();
    t.SetPosition(FromBullet(now.getOrigin()));
    t.SetRotation(FromBullet(now.getRotation()));
    b.stamp.RecordOwn(o); // nothing else on the chain moved during the step
}

// --- standalone colliders -----------------------------------------------------------------------

void BulletWorld::SyncStandalone(ColliderState& c, bool posesMoved) {
    const Object& o = c.owner.GetObject();
    const Transform& t = o.GetTransform();
    bool moved = posesMoved && !c.stamp.Matches(o);
    if (moved) {
        c.scale = t.LossyScale();
    }
    const ColliderShape shape = c.owner.ShapeAt(c.scale);
    if (!(shape == c.shape) || c.owner.center != c.centre) {
        c.shape = shape;
        c.centre = c.owner.center;
        std::unique_ptr<btCollisionShape> fresh = MakeShape(shape, c);
        c.object->setCollisionShape(fresh.get());
        c.collisionShape = std::move(fresh);
        Refilter(c); // Bullet's cached pair state belongs to the old shape
        moved = true;
    }
    if (moved) {
        const btTransform pose(ToBullet(t.Rotation()), ToBullet(t.TransformPoint(c.centre)));
        c.object->setWorldTransform(pose);
        c.object->setInterpolationWorldTransform(pose);
        dynamics->updateSingleAabb(c.object.get());
        c.stamp.Record(o);
    }
}

// --- the step -----------------------------------------------------------------------------------

void BulletWorld::Sync() {
    // No pose anywhere changed since the last sync (and nothing joined or left): every stamp
    // still matches, so only the settings and shapes need a look. Queries in a row hit this.
    const unsigned long long poseChanges = Transform::PoseChanges();
    const bool posesMoved = membershipDirty || poseChanges != syncedPoseChanges;
    for (BodyState* b : bodies) {
        const int layer = b->owner.GetObject().layer;
        if (layer != b->layer) {
            b->layer = layer;
            membershipDirty = true;
            Refilter(*b);
        }
    }
    AssignColliders(posesMoved);
    for (BodyState* b : bodies) {
        SyncBody(*b, posesMoved);
    }
    for (ColliderState* c : colliders) {
        if (c->role == ColliderState::Role::Standalone) {
            SyncStandalone(*c, posesMoved);
        }
    }
    forcesPending = false; // each body took its forces above
    // what the sync itself moved (bodies placed, shapes rebuilt) is already in Bullet
    syncedPoseChanges = Transform::PoseChanges();
}

void BulletWorld::ApplyForces(BodyState& b) {
    // Bullet sums them until the end of the next step.
    Rigidbody& rb = b.owner;
    if (rb.pendingForce != Vector3::Zero() || rb.pendingTorque != Vector3::Zero()) {
        b.body->activate(); // a push wakes a sleeping body
    }
    if (rb.pendingForce != Vector3::Zero()) {
        b.body->applyCentralForce(ToBullet(rb.pendingForce));
        rb.pendingForce = Vector3::Zero();
    }
    if (rb.pendingTorque != Vector3::Zero()) {
        b.body->applyTorque(ToBullet(rb.pendingTorque));
        rb.pendingTorque = Vector3::Zero();
    }
}

void BulletWorld::Step(float seconds) {
    if (membershipDirty) {
        Sync();
    }
    UpdateIterations();
    if (forcesPending) {
        for (BodyState* b : bodies) {
            ApplyForces(*b);
        }
        forcesPending = false;
    }
    dynamics->stepSimulation(seconds, 0, seconds);
    for (BodyState* b : bodies) {
        WriteBack(*b);
    }
    GatherContacts();
}

ColliderState* BulletWorld::ColliderAt(const btCollisionObject& object, int index) const {
    if (const BodyState* b = BodyOf(object)) {
        if (b->parts.empty()) {
            return nullptr;
        }
        if (!b->compoundShape) {
            return b->parts[0];
        }
        return index >= 0 && std::size_t(index) < b->parts.size() ? b->parts[std::size_t(index)] : nullptr;
    }
    return const_cast<ColliderState*>(StandaloneOf(object));
}

void BulletWorld::GatherContacts() {
    touches.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) {
            continue;
        }
        const btCollisionObject& objectA = *m->getBody0();
        const btCollisionObject& objectB = *m->getBody1();
        const BodyState* bodyA = BodyOf(objectA);
        const BodyState* bodyB = BodyOf(objectB);
        const bool dynamic = (bodyA && !bodyA->applied.isKinematic) || (bodyB && !bodyB->applied.isKinematic);
        std::uint64_t last = ~std::uint64_t{0};
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& point = m->getContactPoint(j);
            ColliderState* a = ColliderAt(objectA, point.m_index0);
            ColliderState* b = ColliderAt(objectB, point.m_index1);
            if (!a || !b) {
                continue;
            }
            const bool trigger = a->trigger || b->trigger;
            if (point.getDistance() > (trigger ? 0.0f : kContactOffset) || (!trigger && !dynamic)) {
                continue;
            }
            const std::uint64_t key = a->epoch < b->epoch ? (std::uint64_t{a->epoch} << 32) | b->epoch
                                                          : (std::uint64_t{b->epoch} << 32) | a->epoch;
            if (key != last) {
                touches.push_back({key, a, b, m, trigger});
                last = key;
            }
        }
    }
    std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });

    // pairs that touch now and did not in the last step are entries
    std::vector<ContactEvent> entered;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order; // creation serials, per event
    touchingNext.clear();
    std::size_t before = 0;
    for (std::size_t i = 0; i < touches.size();) {
        const Touch& first = touches[i];
        std::size_t end = i + 1;
        while (end < touches.size() && touches[end].key == first.key) {
            ++end;
        }
        touchingNext.push_back(first.key);
        while (before < touching.size() && touching[before] < first.key) {
            ++before;
        }
        if (before == touching.size() || touching[before] != first.key) {
            const bool aFirst = first.a->serial < first.b->serial;
            const ColliderState& a = aFirst ? *first.a : *first.b;
            const ColliderState& b = aFirst ? *first.b : *first.a;
            ContactEvent e;
            e.kind =
                first.trigger ? ContactEvent::Kind::TriggerEntered : ContactEvent::Kind::CollisionEntered;
            e.a = a.owner.Id();
            e.b = b.owner.Id();
            if (!first.trigger) {
                for (std::size_t k = i; k < end; ++k) {
                    const btPersistentManifold* m = touches[k].manifold;
                    for (int j = 0; j < m->getNumContacts(); ++j) {
                        const btManifoldPoint& point = m->getContactPoint(j);
                        const ColliderState* pa = ColliderAt(*m->getBody0(), point.m_index0);
                        const ColliderState* pb = ColliderAt(*m->getBody1(), point.m_index1);
                        const bool samePair = (pa == &a && pb == &b) || (pa == &b && pb == &a);
                        if (samePair && point.getDistance() <= kContactOffset) {
                            e.points.push_back(FromBullet(
                                (point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f));
                        }
                    }
                }
            }
            order.emplace_back(a.serial, b.serial);
            entered.push_back(std::move(e));
        }
        i = end;
    }
    touching.swap(touchingNext);

    std::vector<std::size_t> index(entered.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
        index[i] = i;
    }
    std::sort(index.begin(), index.end(),
              [&order](std::size_t x, std::size_t y) { return order[x] < order[y]; });
    for (const std::size_t i : index) {
        events.push_back(std::move(entered[i]));
    }
}

// --- queries ------------------------------------------------------------------------------------

void BulletWorld::Candidates(const std::vector<const btCollisionObject*>& objects, LayerMask mask,
                             bool hitTriggers, std::vector<Candidate>& out) const {
    for (const btCollisionObject* object : objects) {
        if (const BodyState* b = BodyOf(*object)) {
            const btTransform& pose = b->body->getWorldTransform();
            for (ColliderState* p : b->parts) {
                if (mask.Contains(p->layer)) {
                    const btTransform world = pose * p->local;
                    out.push_back({p, FromBullet(world.getOrigin()), FromBullet(world.getRotation())});
                }
            }
        } else if (const ColliderState* c = StandaloneOf(*object)) {
            if (mask.Contains(c->layer) && (hitTriggers || !c->trigger)) {
                const btTransform& pose = object->getWorldTransform();
                out.push_back({const_cast<ColliderState*>(c), FromBullet(pose.getOrigin()),
                               FromBullet(pose.getRotation())});
            }
        }
    }
}

const std::array<std::vector<ColliderState*>, 32>& BulletWorld::CollidersByLayer() {
    if (layersDirty) {
        for (auto& layer : byLayer) {
            layer.clear();
        }
        for (ColliderState* c : colliders) {
            if (c->role != ColliderState::Role::Out) {
                byLayer[std::size_t(c->layer)].push_back(c);
            }
        }
        layersDirty = false;
    }
    return byLayer;
}

bool BulletWorld::DirectCandidates(LayerMask mask, bool hitTriggers, const btVector3& low,
                                   const btVector3& high,
                                   const std::function<bool(const btBroadphaseProxy&)>& reaches,
                                   std::vector<Candidate>& out) {
    const auto& layers = CollidersByLayer();
    std::size_t count = 0;
    for (std::uint32_t bits = mask.bits; bits != 0; bits &= bits - 1) {
        count += layers[std::size_t(std::countr_zero(bits))].size();
    }
    if (count > kDirectQueryLimit) {
        return false;
    }
    for (std::uint32_t bits = mask.bits; bits != 0; bits &= bits - 1) {
        for (ColliderState* c : layers[std::size_t(std::countr_zero(bits))]) {
            // the box the broadphase keeps for it must reach the query's, as there
            const btCollisionObject* object = c->role == ColliderState::Role::Part
                                                  ? static_cast<const btCollisionObject*>(c->body->body.get())
                                                  : c->object.get();
            const btBroadphaseProxy* proxy = object ? object->getBroadphaseHandle() : nullptr;
            if (!proxy || !TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, low, high) ||
                !reaches(*proxy)) {
                continue;
            }
            if (c->role == ColliderState::Role::Part) {
                const btRigidBody* body = c->body ? c->body->body.get() : nullptr;
                if (body && body->getBroadphaseHandle()) {
                    const btTransform world = body->getWorldTransform() * c->local;
                    out.push_back({c, FromBullet(world.getOrigin()), FromBullet(world.getRotation())});
                }
            } else if (c->object && c->object->getBroadphaseHandle() && (hitTriggers || !c->trigger)) {
                const btTransform& pose = c->object->getWorldTransform();
                out.push_back({c, FromBullet(pose.getOrigin()), FromBullet(pose.getRotation())});
            }
        }
    }
    return true;
}

std::optional<RaycastHit> BulletWorld::Raycast(const Vector3& origin, const Vector3& direction,
                                               float maxDistance, LayerMask mask, bool hitTriggers) {
    const Vector3 unit = direction.Normalized();
    if (unit == Vector3::Zero() || !(maxDistance > 0.0f)) {
        return std::nullopt;
    }
    // An endless ray ends where the world does.
    btVector3 low;
    btVector3 high;
    broadphase.getBroadphaseAabb(low, high);
    const Vector3 farCorner(std::max(std::fabs(origin.x - low.x()), std::fabs(origin.x - high.x())),
                            std::max(std::fabs(origin.y - low.y()), std::fabs(origin.y - high.y())),
                            std::max(std::fabs(origin.z - low.z()), std::fabs(origin.z - high.z())));
    const float length = std::min(maxDistance, farCorner.Magnitude() + 1.0f);

    // A ray for a few layers (the ground) tests their colliders straight away: walking the
    // broadphase trees past hundreds of debris boxes costs more than a few exact tests.
    std::vector<Candidate> candidates;
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * length);
    btVector3 rayLow = from;
    btVector3 rayHigh = from;
    rayLow.setMin(to);
    rayHigh.setMax(to);
    std::vector<const btCollisionObject*> objects;
    ProxyCollector collector(objects);
    for (int i = 0; i < 3; ++i) {
        const float d = i == 0 ? unit.x : i == 1 ? unit.y : unit.z;
        collector.m_rayDirectionInverse[i] = d == 0.0f ? BT_LARGE_FLOAT : 1.0f / d;
        collector.m_signs[i] = collector.m_rayDirectionInverse[i] < 0.0f;
    }
    collector.m_lambda_max = length;
    // the broadphase's own test of a box against the ray
    const auto reaches = [&](const btBroadphaseProxy& proxy) {
        const btVector3 bounds[2] = {proxy.m_aabbMin, proxy.m_aabbMax};
        btScalar enters = 0;
        return btRayAabb2(from, collector.m_rayDirectionInverse, collector.m_signs, bounds, enters, 0,
                          length);
    };
    if (!DirectCandidates(mask, hitTriggers, rayLow, rayHigh, reaches, candidates)) {
        broadphase.rayTest(from, to, collector);
        Candidates(objects, mask, hitTriggers, candidates);
    }
    std::optional<RaycastHit> best;
    std::uint32_t bestSerial = 0;
    for (const Candidate& c : candidates) {
        const ColliderShape& shape = c.collider->shape;
        if (shape.Contains(c.centre, c.rotation, origin)) {
            continue;
        }
        const std::optional<ColliderShape::Hit> hit =
            shape.Raycast(c.centre, c.rotation, origin, unit, length);
        if (hit && (!best || hit->distance < best->distance ||
                    (hit->distance == best->distance && c.collider->serial < bestSerial))) {
            best = RaycastHit{&c.collider->owner, origin + unit * hit->distance, hit->normal, hit->distance};
            bestSerial = c.collider->serial;
        }
    }
    return best;
}

std::vector<Collider*> BulletWorld::OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                                  bool hitTriggers) {
    if (!(radius >= 0.0f)) {
        return {};
    }
    std::vector<const btCollisionObject*> objects;
    ProxyCollector collector(objects);
    const Vector3 reach = Vector3::One() * radius;
    broadphase.aabbTest(ToBullet(centre - reach), ToBullet(centre + reach), collector);

    std::vector<Candidate> candidates;
    Candidates(objects, mask, hitTriggers, candidates);
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& x, const Candidate& y) { return x.collider->serial < y.collider->serial; });
    std::vector<Collider*> found;
    for (const Candidate& c : candidates) {
        if (c.collider->shape.OverlapsSphere(c.centre, c.rotation, centre, radius)) {
            found.push_back(&c.collider->owner);
        }
    }
    return found;
}

bool BulletWorld::AnyOverlap(const Vector3& centre, float radius, LayerMask mask, bool hitTriggers,
                             const std::function<bool(const Collider&)>& counts) {
    if (!(radius >= 0.0f)) {
        return false;
    }
    std::vector<const btCollisionObject*> objects;
    ProxyCollector collector(objects);
    const Vector3 reach = Vector3::One() * radius;
    broadphase.aabbTest(ToBullet(centre - reach), ToBullet(centre + reach), collector);
    // the cheap test first: only colliders that count are placed and measured
    const auto overlaps = [&](const ColliderState& c, const btTransform& pose) {
        return counts(c.owner) && c.shape.OverlapsSphere(FromBullet(pose.getOrigin()),
                                                         FromBullet(pose.getRotation()), centre, radius);
    };
    for (const btCollisionObject* object : objects) {
        if (const BodyState* b = BodyOf(*object)) {
            for (const ColliderState* p : b->parts) {
                if (mask.Contains(p->layer) && overlaps(*p, b->body->getWorldTransform() * p->local)) {
                    return true;
                }
            }
        } else if (const ColliderState* c = StandaloneOf(*object)) {
            if (mask.Contains(c->layer) && (hitTriggers || !c->trigger) &&
                overlaps(*c, object->getWorldTransform())) {
                return true;
            }
        }
    }
    return false;
}
