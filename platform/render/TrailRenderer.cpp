// platform/render/TrailRenderer.cpp
#include "platform/render/TrailRenderer.h"

#include "platform/scene/Object.h"

void TrailRenderer::Sample(float now) {
    if (time < 0.0f) {
        points.clear();
        return;
    }
    while (!points.empty() && now - points.front().born > time) {
        points.pop_front();
    }
    const Vector3 here = GetTransform().Position();
    if (points.empty() || !Vector3::Approximately(points.back().position, here)) {
        points.push_back({here, now});
    }
}

void TrailRenderer::Fields(FieldVisitor& v) {
    v.Limited("time", time, -kMaxTime, kMaxTime);
    v.Field("startWidth", startWidth);
    v.Field("endWidth", endWidth);
    v.Field("colorGradient", colorGradient);
}
