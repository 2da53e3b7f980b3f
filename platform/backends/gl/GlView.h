// platform/backends/gl/GlView.h — what every pass of a frame needs to know about the camera.
#pragma once
#include <cstdint>

#include "platform/core/Matrix4.h"
#include "platform/core/Vector3.h"

struct GlView {
    Matrix4 viewProjection;
    Vector3 cameraPosition;
    Vector3 cameraRight;
    Vector3 cameraUp;
    std::int64_t nowTicks = 0; // game time, for trails
    long long frame = 0;       // for the mesh cache
};
