// platform/backends/bullet/BulletContacts.h — which collider pairs touch after each step, and the
// entry events of those that did not touch in the step before.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/physics/ContactEvent.h"

class btCollisionDispatcher;
class btPersistentManifold;
class ColliderState;

class BulletContacts {
public:
    // Solid pairs count as touching from this gap on, as in the solver's contact margin.
    static constexpr float kContactOffset = 0.01f;

    // Reads the dispatcher's manifolds after a step.
    void Gather(btCollisionDispatcher& dispatcher);
    std::vector<ContactEvent> TakeEvents() { return std::exchange(events, {}); }

private:
    struct Touch {
        std::uint64_t key; // the two colliders' epochs, lower first
        ColliderState* a;
        ColliderState* b;
        const btPersistentManifold* manifold;
        bool trigger;
    };
    void CollectTouches(btCollisionDispatcher& dispatcher);
    // The entry of the touches [first, end), which share one pair.
    ContactEvent Entry(std::size_t first, std::size_t end) const;

    std::vector<Touch> touches;          // this step's, sorted by key
    std::vector<std::uint64_t> touching; // the last step's keys, sorted
    std::vector<std::uint64_t> touchingNext;
    std::vector<ContactEvent> events;
};
