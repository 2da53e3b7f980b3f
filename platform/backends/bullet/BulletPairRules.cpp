// platform/backends/bullet/BulletPairRules.cpp
#include "platform/backends/bullet/BulletPairRules.h"

#include "platform/backends/bullet/BodyState.h"
#include "platform/backends/bullet/ColliderState.h"

namespace {
// Decides which pairs of collision objects Bullet may go on to test. needBroadphaseCollision
// checks the layer filter bits first, then PairAllowed reduces each object to a Side and applies
// the rules on bodies, triggers, layers and ignored colliders. Ignored pairs are stored as packed
// handles, index above generation, so the same index with another generation makes a different
// key.
std::uint64_t HandleKey(const Collider& c) {
    return (std::uint64_t{c.Id().index} << 32) | c.Id().generation;
}

std::pair<std::uint64_t, std::uint64_t> IgnoreKey(const Collider& a, const Collider& b) {
    const std::uint64_t ka = HandleKey(a);
    const std::uint64_t kb = HandleKey(b);
    return ka < kb ? std::pair{ka, kb} : std::pair{kb, ka};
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

// For a lone collider the Side points at the caller's `single`, so that variable must outlive the
// Side.
Side SideOf(const btCollisionObject& o, const ColliderState*& single) {
    if (const BodyState* b = BodyState::Of(o)) {
        // All parts of a body go by the body's layer here, and a body never counts as a trigger.
        return {b, !b->applied.isKinematic, false, b->layer, b->parts.data(), b->parts.size()};
    }
    single = ColliderState::Of(o);
    if (!single) {
        return {};
    }
    return {single->body, false, single->trigger, single->layer, &single, 1};
}
} // namespace

BulletPairRules::BulletPairRules() {
    matrix.fill(0xffffffffu);
}

void BulletPairRules::SetLayerCollision(int layerA, int layerB, bool collide) {
    // Both rows are written because the broadphase filter tests one direction only: turning off 2
    // and 5 clears bit 5 of row 2 and bit 2 of row 5. Layers must lie in 0 to 31, for the array
    // index as well as the shift.
    const auto set = [this, collide](int row, int column) {
        matrix[row] = collide ? matrix[row] | (1u << column) : matrix[row] & ~(1u << column);
    };
    set(layerA, layerB);
    set(layerB, layerA);
}

void BulletPairRules::IgnoreCollision(const Collider& a, const Collider& b, bool ignore) {
    if (ignore) {
        ignored.insert(IgnoreKey(a, b));
    } else {
        ignored.erase(IgnoreKey(a, b));
    }
}

bool BulletPairRules::IsIgnored(const Collider& a, const Collider& b) const {
    return !ignored.empty() && ignored.contains(IgnoreKey(a, b));
}

void BulletPairRules::Forget(const Collider& collider) {
    const std::uint64_t key = HandleKey(collider);
    std::erase_if(ignored, [key](const auto& pair) { return pair.first == key || pair.second == key; });
}

bool BulletPairRules::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // flying debris meets other debris in the tree at every step: the matrix turns it down first
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) {
        return false;
    }
    return PairAllowed(*static_cast<const btCollisionObject*>(p0->m_clientObject),
                       *static_cast<const btCollisionObject*>(p1->m_clientObject));
}

bool BulletPairRules::PairAllowed(const btCollisionObject& a, const btCollisionObject& b) const {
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
    // The pair is dropped only when every combination of colliders is ignored. A body of two parts
    // with one part ignored against a wall still passes, because the other part may meet it.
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
