// platform/render/TrailRenderer.cpp
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/core/Time.h"
#include "platform/scene/Object.h"

// Keeps a trail as a queue of timed positions, oldest in front. Sample drops expired points before
// adding the current one, and LifeFraction tells how far a point has aged.
void TrailRenderer::Sample(std::int64_t nowTicks) {
    if (time < 0.0) {
        points.clear();
        return;
    }
    const std::int64_t lifeTicks = Time::ToTicks(time);
    // Points are added in time order, so the first live one ends the search.
    while (!points.empty() && nowTicks - points.front().bornTicks >= lifeTicks) {
        points.pop_front();
    }
    const Vector3 here = GetTransform().Position();
    // An object at rest adds no points, so its trail shrinks away.
    if (points.empty() || !Vector3::Approximately(points.back().position, here)) {
        points.push_back({here, nowTicks});
    }
}

float TrailRenderer::LifeFraction(const Point& point, std::int64_t nowTicks) const {
    // With a time of 5 s, a point born 2 s ago gives 0.4.
    const double age = static_cast<double>(nowTicks - point.bornTicks) / (time * Time::kTicksPerSecond);
    return static_cast<float>(std::clamp(age, 0.0, 1.0));
}

void TrailRenderer::Fields(FieldVisitor& v) {
    v.Limited("time", time, -kMaxTime, kMaxTime);
    v.Field("startWidth", startWidth);
    v.Field("endWidth", endWidth);
    v.Field("colorGradient", colorGradient);
}
