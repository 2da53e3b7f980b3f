// platform/physics/RaycastHit.h — where a ray met a collider.
#pragma once
#include "platform/core/Vector3.h"

class Collider;

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point;
    Vector3 normal;
    float distance = 0.0f;
};
