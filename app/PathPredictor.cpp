// app/PathPredictor.cpp
#include "app/PathPredictor.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kStep = 0.02f;
constexpr int kGroundEvery = 4; // ground probes every 0.08 s of flight

float Flat(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

PathOutcome PathPredictor::Predict(Vector3 position, Vector3 velocity, const std::vector<StarModel>& stars,
                                   const Vector3& target, float targetReach, float horizon,
                                   const GroundTest& ground) const {
    PathOutcome outcome;
    velocity.y = 0.0f;
    if (velocity.SqrMagnitude() <= 0.0f) {
        outcome.end = position;
        return outcome;
    }
    const int steps = static_cast<int>(horizon / kStep);
    for (int i = 0; i < steps; ++i) {
        const float t = (i + 1) * kStep;
        velocity = velocity.Normalized() * speed; // the speed rule, before the step
        Vector3 force;
        for (const StarModel& s : stars) {
            const Vector3 d = s.base - position;
            if (d.Magnitude() <= s.radius) {
                Vector3 f = d.Normalized() * (s.acceleration * ballMass);
                f.x = std::clamp(f.x, -s.clampForce, s.clampForce);
                f.z = std::clamp(f.z, -s.clampForce, s.clampForce);
                force += f;
            }
        }
        velocity += force * (kStep / ballMass);
        velocity.y = 0.0f; // the ball is held on the flight plane
        position += velocity * kStep;

        for (std::size_t k = 0; k < stars.size(); ++k) {
            if (outcome.crashTime < 0 && Flat(position, stars[k].body) < ballRadius + stars[k].bodyRadius) {
                outcome.crashTime = t;
                outcome.crashStar = static_cast<int>(k);
            }
        }
        const float toTarget = Flat(position, target);
        outcome.closest = std::min(outcome.closest, toTarget);
        if (outcome.hitTime < 0 && toTarget <= targetReach) {
            outcome.hitTime = t;
        }
        if (outcome.offMapTime < 0 && i % kGroundEvery == 0 && !ground(position)) {
            outcome.offMapTime = t;
        }
        if (outcome.crashTime >= 0 || outcome.offMapTime >= 0 || outcome.hitTime >= 0) {
            break;
        }
    }
    outcome.end = position;
    outcome.endVelocity = velocity;
    return outcome;
}
