// platform/render/TrailRenderer.h — a fading line behind a moving object. Its points are timed in
// ticks of game time: each goes in the first frame at or past the end of its life.
#pragma once
#include <cstdint>
#include <deque>

#include "platform/core/Gradient.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

class TrailRenderer : public Component {
public:
    // set in the scene
    static constexpr double kMaxTime = 600.0; // what a scene file may ask for, either way
    double time = 5.0;                        // seconds a point lives; a negative time erases the trail
    float startWidth = 0.5f;
    float endWidth = 0.0f;
    Gradient colorGradient;

    struct Point {
        Vector3 position;
        std::int64_t bornTicks = 0;
    };
    // Records the object's position at that game time; called by the render system each frame
    // while enabled.
    void Sample(std::int64_t nowTicks);
    // How far through its life a point is at that game time: 0 new, 1 at its end.
    float LifeFraction(const Point& point, std::int64_t nowTicks) const;
    void Clear() { points.clear(); }
    const std::deque<Point>& Points() const { return points; }

    void Fields(FieldVisitor& v) override;

private:
    std::deque<Point> points;
};
