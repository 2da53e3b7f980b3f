// platform/core/Ray.h — an origin and a direction.
#pragma once
#include "platform/core/Vector3.h"

struct Ray {
    Vector3 origin;
    Vector3 direction;
};
