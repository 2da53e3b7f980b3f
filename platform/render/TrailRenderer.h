// platform/render/TrailRenderer.h — a fading line behind a moving object.
#pragma once
#include <deque>

#include "platform/core/Gradient.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Component.h"

class TrailRenderer : public Component {
public:
    // set in the scene
    static constexpr float kMaxTime = 600.0f; // what a scene file may ask for, either way
    float time = 5.0f;                        // seconds a point lives; a negative time erases the trail
    float startWidth = 0.5f;
    float endWidth = 0.0f;
    Gradient colorGradient;

    struct Point {
        Vector3 position;
        float born = 0.0f;
    };
    // Records the object's position; called by the render system each frame while enabled.
    void Sample(float now);
    void Clear() { points.clear(); }
    const std::deque<Point>& Points() const { return points; }

    void Fields(FieldVisitor& v) override;

private:
    std::deque<Point> points;
};
