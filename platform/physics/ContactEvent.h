// platform/physics/ContactEvent.h — a contact gathered during a step, delivered after it by the engine.
#pragma once
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Vector3.h"

struct ContactEvent {
    enum class Kind { TriggerEntered, CollisionEntered };
    Kind kind = Kind::TriggerEntered;
    HandleId a; // colliders, the one created first in `a`
    HandleId b;
    std::vector<Vector3> points; // world contact points (collisions)
};
