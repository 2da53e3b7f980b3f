// platform/physics/Collision.h — what a collision-entered hook is told about the other side.
#pragma once
#include <vector>

#include "platform/core/Vector3.h"

class Collider;
class Object;
class Rigidbody;

struct Collision {
    Collider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr; // the other body, if any
    std::vector<Vector3> contacts;  // world contact points

    Object& GetObject() const;
};
