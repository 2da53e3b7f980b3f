// platform/backends/bullet/BulletQueries.cpp
#include "platform/backends/bullet/BulletQueries.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <LinearMath/btAabbUtil2.h>

#include "platform/backends/bullet/BodyState.h"
#include "platform/backends/bullet/BulletMath.h"
#include "platform/backends/bullet/ColliderState.h"

namespace {
// Answers rays and sphere overlaps by collecting candidate colliders and testing their shapes
// exactly. Raycast tries the per-layer lists through DirectCandidates and falls back to the
// broadphase when they hold too many; OverlapSphere and AnyOverlap go through the broadphase, and
// GatherOverlaps searches once and returns a reusable test. The layer lists, the batch's kept
// colliders and gathered sets hold raw collider pointers, so LayersChanged has to be called
// whenever a collider joins, leaves, or changes layer or role.
struct ProxyCollector final : btBroadphaseRayCallback {
    explicit ProxyCollector(std::vector<const btCollisionObject*>& found) : out(found) {}
    bool process(const btBroadphaseProxy* proxy) override {
        out.push_back(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }
    std::vector<const btCollisionObject*>& out;
};
} // namespace

// Expands each body into its parts, filtered by the part's own layer. `hitTriggers` applies only
// to colliders that stand alone, a rule that Place, AnyOverlap and GatherOverlaps follow too.
void BulletQueries::Candidates(const std::vector<const btCollisionObject*>& objects, LayerMask mask,
                               bool hitTriggers, std::vector<Candidate>& out) const {
    for (const btCollisionObject* object : objects) {
        if (const BodyState* b = BodyState::Of(*object)) {
            const btTransform& pose = b->body->getWorldTransform();
            for (ColliderState* p : b->parts) {
                if (mask.Contains(p->layer)) {
                    // The part's offset is in the body's frame: a body at (10, 0, 0) without
                    // rotation and a part at (0, 1, 0) give a centre of (10, 1, 0).
                    const btTransform world = pose * p->local;
                    out.push_back({p, FromBullet(world.getOrigin()), FromBullet(world.getRotation())});
                }
            }
        } else if (const ColliderState* c = ColliderState::Of(*object)) {
            if (mask.Contains(c->layer) && (hitTriggers || !c->trigger)) {
                const btTransform& pose = object->getWorldTransform();
                out.push_back({const_cast<ColliderState*>(c), FromBullet(pose.getOrigin()),
                               FromBullet(pose.getRotation())});
            }
        }
    }
}

const std::array<std::vector<ColliderState*>, 32>& BulletQueries::CollidersByLayer() {
    // The lists are rebuilt on the first request after a change, so several changes in a row cost
    // one rebuild. Callers get a reference to the member, whose contents change at the next
    // rebuild.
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

namespace {
// The box the broadphase keeps for a collider: its body's for a part, its own otherwise.
const btBroadphaseProxy* ProxyOf(const ColliderState& c) {
    // A part has no box of its own in the broadphase, so its body must be set before this is
    // called on it.
    const btCollisionObject* object = c.role == ColliderState::Role::Part
                                          ? static_cast<const btCollisionObject*>(c.body->body.get())
                                          : c.object.get();
    return object ? object->getBroadphaseHandle() : nullptr;
}
} // namespace

// `out` is written only when this returns true. A collider whose object has no broadphase handle
// is not in the world's tree and cannot be met.
bool BulletQueries::Place(ColliderState& c, bool hitTriggers, Candidate& out) {
    if (c.role == ColliderState::Role::Part) {
        const btRigidBody* body = c.body ? c.body->body.get() : nullptr;
        if (body && body->getBroadphaseHandle()) {
            const btTransform world = body->getWorldTransform() * c.local;
            out = {&c, FromBullet(world.getOrigin()), FromBullet(world.getRotation())};
            return true;
        }
    } else if (c.object && c.object->getBroadphaseHandle() && (hitTriggers || !c.trigger)) {
        const btTransform& pose = c.object->getWorldTransform();
        out = {&c, FromBullet(pose.getOrigin()), FromBullet(pose.getRotation())};
        return true;
    }
    return false;
}

// The result points into `kept`, so it holds only until another mask is added or the list is
// cleared. Null means there are too many colliders for direct tests, not that there are none.
const std::vector<BulletQueries::Kept>* BulletQueries::KeptFor(LayerMask mask, bool hitTriggers) {
    for (const KeptLayers& k : kept) {
        if (k.mask == mask && k.hitTriggers == hitTriggers) {
            return k.tooMany ? nullptr : &k.colliders;
        }
    }
    const auto& layers = CollidersByLayer();
    std::size_t count = 0;
    // Each round clears the lowest set bit, so only the mask's layers are visited: bits 10100 give
    // layer 2, then layer 4.
    for (std::uint32_t bits = mask.bits; bits != 0; bits &= bits - 1) {
        count += layers[std::size_t(std::countr_zero(bits))].size();
    }
    // The verdict is stored even when there are too many, so the batch's later rays with this mask
    // skip the count.
    KeptLayers& k = kept.emplace_back(KeptLayers{mask, hitTriggers, count > kDirectQueryLimit, {}});
    if (k.tooMany) {
        return nullptr;
    }
    for (std::uint32_t bits = mask.bits; bits != 0; bits &= bits - 1) {
        for (ColliderState* c : layers[std::size_t(std::countr_zero(bits))]) {
            const btBroadphaseProxy* proxy = ProxyOf(*c);
            Candidate placed{};
            // Triggers are filtered out while placing, which is why `hitTriggers` is part of the
            // lookup above.
            if (proxy && Place(*c, hitTriggers, placed)) {
                k.colliders.push_back({proxy->m_aabbMin, proxy->m_aabbMax, placed});
            }
        }
    }
    return &k.colliders;
}

// A false result means the caller must ask the broadphase, and `out` is then untouched; true with
// nothing added means nothing was reached. The plain box overlap runs before `reaches`, which is
// the costlier test.
template <class Reaches>
bool BulletQueries::DirectCandidates(LayerMask mask, bool hitTriggers, const btVector3& low,
                                     const btVector3& high, const Reaches& reaches,
                                     std::vector<Candidate>& out) {
    if (still) {
        // nothing moves while the batch lives: the layers' colliders were placed once
        const std::vector<Kept>* colliders = KeptFor(mask, hitTriggers);
        if (!colliders) {
            return false;
        }
        for (const Kept& k : *colliders) {
            if (TestAabbAgainstAabb2(k.low, k.high, low, high) && reaches(k.low, k.high)) {
                out.push_back(k.placed);
            }
        }
        return true;
    }
    const auto& layers = CollidersByLayer();
    std::size_t count = 0;
    for (std::uint32_t bits = mask.bits; bits != 0; bits &= bits - 1) {
        count += layers[std::size_t(std::countr_zero(bits))].size();
    }
    // The count takes in every collider on the layers, even those the box test would reject: 48
    // are tested directly, 49 go to the broadphase.
    if (count > kDirectQueryLimit) {
        return false;
    }
    for (std::uint32_t bits = mask.bits; bits != 0; bits &= bits - 1) {
        for (ColliderState* c : layers[std::size_t(std::countr_zero(bits))]) {
            // the box the broadphase keeps for it must reach the query's, as there
            const btBroadphaseProxy* proxy = ProxyOf(*c);
            Candidate placed{};
            if (proxy && TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, low, high) &&
                reaches(proxy->m_aabbMin, proxy->m_aabbMax) && Place(*c, hitTriggers, placed)) {
                out.push_back(placed);
            }
        }
    }
    return true;
}

std::optional<RaycastHit> BulletQueries::Raycast(const Vector3& origin, const Vector3& direction,
                                                 float maxDistance, LayerMask mask, bool hitTriggers) {
    const Vector3 unit = direction.Normalized();
    // Written as a negated comparison so that a NaN distance is turned down along with zero and
    // negative ones.
    if (unit == Vector3::Zero() || !(maxDistance > 0.0f)) {
        return std::nullopt;
    }
    // An endless ray ends where the world does.
    btVector3 low;
    btVector3 high;
    broadphase.getBroadphaseAabb(low, high);
    // On each axis this takes the distance to the farther side of the world's box, so the ray can
    // reach its most distant corner. From the origin in a box of -50 to 100 on each axis, that is
    // about 173.2, and 174.2 with the added unit. An infinite `maxDistance` thus becomes a finite
    // length.
    const Vector3 farCorner(std::max(std::fabs(origin.x - low.x()), std::fabs(origin.x - high.x())),
                            std::max(std::fabs(origin.y - low.y()), std::fabs(origin.y - high.y())),
                            std::max(std::fabs(origin.z - low.z()), std::fabs(origin.z - high.z())));
    const float length = std::min(maxDistance, farCorner.Magnitude() + 1.0f);

    // A ray for a few layers (the ground) tests their colliders straight away: walking the
    // broadphase trees past hundreds of debris boxes costs more than a few exact tests.
    std::vector<Candidate>& candidates = rayCandidates;
    candidates.clear();
    const btVector3 from = ToBullet(origin);
    const btVector3 to = ToBullet(origin + unit * length);
    btVector3 rayLow = from;
    btVector3 rayHigh = from;
    // The end may lie below the start on some axes, so the two points are sorted into a low and a
    // high corner.
    rayLow.setMin(to);
    rayHigh.setMax(to);
    std::vector<const btCollisionObject*>& objects = rayObjects;
    objects.clear();
    ProxyCollector collector(objects);
    for (int i = 0; i < 3; ++i) {
        const float d = i == 0 ? unit.x : i == 1 ? unit.y : unit.z;
        // A zero component would divide by zero, so it gets a huge inverse instead. The sign picks
        // the face that is met first: a direction of -0.5 gives an inverse of -2 and sign 1, the
        // high side of the box.
        collector.m_rayDirectionInverse[i] = d == 0.0f ? BT_LARGE_FLOAT : 1.0f / d;
        collector.m_signs[i] = collector.m_rayDirectionInverse[i] < 0.0f;
    }
    // The direction has unit length, so this limit is a plain distance. It and the fields above
    // must be set before rayTest, which reads them while walking the trees.
    collector.m_lambda_max = length;
    // the broadphase's own test of a box against the ray
    const auto reaches = [&](const btVector3& boxLow, const btVector3& boxHigh) {
        const btVector3 bounds[2] = {boxLow, boxHigh};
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
        // A ray that starts inside a shape passes out of it without a hit, so a caller standing in
        // its own collider still sees what lies beyond.
        if (shape.Contains(c.centre, c.rotation, origin)) {
            continue;
        }
        const std::optional<ColliderShape::Hit> hit =
            shape.Raycast(c.centre, c.rotation, origin, unit, length);
        // Equal distances go to the lower serial, so the result does not depend on the order in
        // which the candidates were collected.
        if (hit && (!best || hit->distance < best->distance ||
                    (hit->distance == best->distance && c.collider->serial < bestSerial))) {
            best = RaycastHit{&c.collider->owner, origin + unit * hit->distance, hit->normal, hit->distance};
            bestSerial = c.collider->serial;
        }
    }
    return best;
}

std::vector<Collider*> BulletQueries::OverlapSphere(const Vector3& centre, float radius, LayerMask mask,
                                                    bool hitTriggers) {
    // Rejects negative and NaN radii; zero is allowed and tests a single point.
    if (!(radius >= 0.0f)) {
        return {};
    }
    std::vector<const btCollisionObject*> objects;
    ProxyCollector collector(objects);
    // The broadphase is asked with the cube around the sphere, whose corners reach past the
    // radius, so each candidate still needs the exact shape test.
    const Vector3 reach = Vector3::One() * radius;
    broadphase.aabbTest(ToBullet(centre - reach), ToBullet(centre + reach), collector);

    std::vector<Candidate> candidates;
    Candidates(objects, mask, hitTriggers, candidates);
    // The broadphase's order depends on its tree, so sorting by serial gives callers a repeatable
    // order.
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

// Unlike OverlapSphere this stops at the first match and sorts nothing, so how often and in what
// order `counts` is called depends on the broadphase walk.
bool BulletQueries::AnyOverlap(const Vector3& centre, float radius, LayerMask mask, bool hitTriggers,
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
        if (const BodyState* b = BodyState::Of(*object)) {
            for (const ColliderState* p : b->parts) {
                if (mask.Contains(p->layer) && overlaps(*p, b->body->getWorldTransform() * p->local)) {
                    return true;
                }
            }
        } else if (const ColliderState* c = ColliderState::Of(*object)) {
            if (mask.Contains(c->layer) && (hitTriggers || !c->trigger) &&
                overlaps(*c, object->getWorldTransform())) {
                return true;
            }
        }
    }
    return false;
}

namespace {
// A collider AnyOverlap would count, as the broadphase keeps it and as it stands.
struct Counted {
    const ColliderState* collider;
    const btDbvtProxy* proxy;
    Vector3 centre;
    Quaternion rotation;
};
} // namespace

PhysicsBackend::SphereTest BulletQueries::GatherOverlaps(LayerMask mask, bool hitTriggers,
                                                         std::function<bool(const Collider&)> counts) {
    // Holds its own copy of `counts` but only a pointer to this object, so a returned test must
    // not outlive the BulletQueries it came from.
    const auto askEachTime = [this, mask, hitTriggers, counts](const Vector3& centre, float radius) {
        return AnyOverlap(centre, radius, mask, hitTriggers, counts);
    };
    std::vector<Counted> counted;
    for (const ColliderState* c : colliders) {
        const bool part = c->role == ColliderState::Role::Part;
        const btBroadphaseProxy* proxy = c->role == ColliderState::Role::Out ? nullptr : ProxyOf(*c);
        // `counts` comes last, so it is asked only about colliders that pass the other filters. It
        // is asked once, here: the gathered test reuses that answer instead of calling it again.
        if (!proxy || !mask.Contains(c->layer) || (!part && !hitTriggers && c->trigger) ||
            !counts(c->owner)) {
            continue;
        }
        // Checked before adding, so 48 colliders are gathered and a 49th that counts switches to
        // the broadphase.
        if (counted.size() == kDirectQueryLimit) {
            return askEachTime; // too many to test one by one: the broadphase sorts them better
        }
        // For a part, the proxy belongs to the body, so this is the body's transform and the
        // part's offset is still to be applied.
        const btTransform& at =
            static_cast<const btCollisionObject*>(proxy->m_clientObject)->getWorldTransform();
        const btTransform pose = part ? at * c->local : at;
        // The cast to the tree's proxy type holds because the broadphase is a btDbvtBroadphase,
        // which creates its proxies as btDbvtProxy.
        counted.push_back({c, static_cast<const btDbvtProxy*>(proxy), FromBullet(pose.getOrigin()),
                           FromBullet(pose.getRotation())});
    }
    return [this, gathered = membership, counted = std::move(counted), askEachTime](const Vector3& centre,
                                                                                    float radius) {
        // This has to come before the loop, since the gathered collider and proxy pointers may
        // dangle once the membership has changed. Movement alone does not change the count, so the
        // stored poses are those of the time of gathering.
        if (membership != gathered) {
            return askEachTime(centre, radius); // a collider left meanwhile: what was gathered may be gone
        }
        if (!(radius >= 0.0f)) {
            return false;
        }
        // the box the broadphase's own walk tests each of them against
        const Vector3 reach = Vector3::One() * radius;
        const btDbvtVolume bounds = btDbvtVolume::FromMM(ToBullet(centre - reach), ToBullet(centre + reach));
        for (const Counted& c : counted) {
            // The box test comes first because it is cheap and spares most distant colliders the
            // exact shape test.
            if (Intersect(c.proxy->leaf->volume, bounds) &&
                c.collider->shape.OverlapsSphere(c.centre, c.rotation, centre, radius)) {
                return true;
            }
        }
        return false;
    };
}
