// platform/core/Ray.h — an origin and a direction.
#pragma once
#include "platform/core/Vector3.h"

struct Ray {
    Vector3 origin;
    Vector3 direction;

    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};
