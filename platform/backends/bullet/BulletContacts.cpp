// platform/backends/bullet/BulletContacts.cpp
#include "platform/backends/bullet/BulletContacts.h"

#include <algorithm>

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include "platform/backends/bullet/BodyState.h"
#include "platform/backends/bullet/BulletMath.h"
#include "platform/backends/bullet/ColliderState.h"

// Turns the dispatcher's contact manifolds into entry events, once per step. Gather has
// CollectTouches flatten the manifolds into touches sorted by pair key, walks them alongside the
// sorted keys of the previous step, and builds an event through Entry for each pair that is new.
// The fresh keys then replace the old ones, so each call compares with the call before it. Events
// pile up until TakeEvents moves them out.
void BulletContacts::CollectTouches(btCollisionDispatcher& dispatcher) {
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
        const BodyState* bodyA = BodyState::Of(objectA);
        const BodyState* bodyB = BodyState::Of(objectB);
        // An object without a BodyState adds nothing here, so a solid pair needs at least one
        // non-kinematic body to count as a touch below.
        const bool dynamic = (bodyA && !bodyA->applied.isKinematic) || (bodyB && !bodyB->applied.isKinematic);
        std::uint64_t last = ~std::uint64_t{0};
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& point = m->getContactPoint(j);
            ColliderState* a = ColliderState::At(objectA, point.m_index0);
            ColliderState* b = ColliderState::At(objectB, point.m_index1);
            if (!a || !b) {
                continue;
            }
            const bool trigger = a->trigger || b->trigger;
            // With a gap of 0.005 two solids touch, but a trigger does not: it needs a distance of
            // zero or less.
            if (point.getDistance() > (trigger ? 0.0f : kContactOffset) || (!trigger && !dynamic)) {
                continue;
            }
            // The lower epoch goes in the high half, so the order Bullet lists the objects in does
            // not matter: epochs 7 and 3 give (3 << 32) | 7 either way.
            const std::uint64_t key = a->epoch < b->epoch ? (std::uint64_t{a->epoch} << 32) | b->epoch
                                                          : (std::uint64_t{b->epoch} << 32) | a->epoch;
            // This drops only repeats in a row. A pair can still be listed again, for instance
            // from a second manifold; the sort brings those entries together and Gather treats
            // them as one.
            if (key != last) {
                touches.push_back({key, a, b, m, trigger});
                last = key;
            }
        }
    }
    std::sort(touches.begin(), touches.end(), [](const Touch& x, const Touch& y) { return x.key < y.key; });
}

ContactEvent BulletContacts::Entry(std::size_t first, std::size_t end) const {
    const Touch& touch = touches[first];
    // The event's sides follow the creation serials, not Bullet's object order, so a pair is
    // reported the same way round each time.
    const bool aFirst = touch.a->serial < touch.b->serial;
    const ColliderState& a = aFirst ? *touch.a : *touch.b;
    const ColliderState& b = aFirst ? *touch.b : *touch.a;
    ContactEvent e;
    e.kind = touch.trigger ? ContactEvent::Kind::TriggerEntered : ContactEvent::Kind::CollisionEntered;
    e.a = a.owner.Id();
    e.b = b.owner.Id();
    if (touch.trigger) {
        return e;
    }
    for (std::size_t k = first; k < end; ++k) {
        const btPersistentManifold* m = touches[k].manifold;
        for (int j = 0; j < m->getNumContacts(); ++j) {
            const btManifoldPoint& point = m->getContactPoint(j);
            const ColliderState* pa = ColliderState::At(*m->getBody0(), point.m_index0);
            const ColliderState* pb = ColliderState::At(*m->getBody1(), point.m_index1);
            // One manifold can hold points of several collider pairs when a body has several
            // parts, so each point's colliders are looked up again and matched in either order.
            const bool samePair = (pa == &a && pb == &b) || (pa == &b && pb == &a);
            if (samePair && point.getDistance() <= kContactOffset) {
                e.points.push_back(
                    FromBullet((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f));
            }
        }
    }
    return e;
}

void BulletContacts::Gather(btCollisionDispatcher& dispatcher) {
    CollectTouches(dispatcher);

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
        // Both lists are sorted, so one forward pass is enough. With old keys {2, 5} and new keys
        // {2, 3, 5}, key 3 moves `before` on to 5, which differs, so 3 is an entry.
        while (before < touching.size() && touching[before] < first.key) {
            ++before;
        }
        if (before == touching.size() || touching[before] != first.key) {
            order.emplace_back(std::min(first.a->serial, first.b->serial),
                               std::max(first.a->serial, first.b->serial));
            entered.push_back(Entry(i, end));
        }
        i = end;
    }
    // Swapping keeps both buffers' capacity for later steps.
    touching.swap(touchingNext);

    std::vector<std::size_t> index(entered.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
        index[i] = i;
    }
    // Touches are sorted by epoch, but events go out by serials. Sorting indices leaves `order`
    // and `entered` aligned; the serial pair (1, 4) comes before (2, 3).
    std::sort(index.begin(), index.end(),
              [&order](std::size_t x, std::size_t y) { return order[x] < order[y]; });
    for (const std::size_t i : index) {
        events.push_back(std::move(entered[i]));
    }
}
