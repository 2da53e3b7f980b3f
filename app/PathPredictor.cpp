// app/PathPredictor.cpp
#include "app/PathPredictor.h"

#include <algorithm>
#include <cmath>

#include "game/player/FlightRules.h"
#include "platform/physics/Physics.h"

namespace {
constexpr float kStep = Physics::kStep;
constexpr int kGroundEvery = 4; // ground probes every 0.08 s of flight

float Flat(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
} // namespace

FlightState PathPredictor::Step(const FlightState& state, const std::vector<StarModel>& stars) const {
    FlightState next = state;
    next.velocity = FlightRules::HoldSpeed(state.velocity, speed);
    Vector3 force;
    for (const StarModel& s : stars) {
        const Vector3 towards = s.base - state.position;
        if (FlightRules::WithinReach(towards, s.radius)) {
            force += FlightRules::Pull(towards, s.gravConstant, s.mass, ballMass, s.clampForce);
        }
    }
    // as the physics integrates: force × inverse mass × step, then the position from the new velocity
    next.velocity += force * ((1.0f / ballMass) * kStep);
    next.velocity.y = 0.0f;
    next.position += next.velocity * kStep;
    return next;
}

float PathPredictor::HopelessAt(float costToBeat, float horizon, float (*hitCost)(float), float extra) {
    const int steps = static_cast<int>(horizon / kStep);
    for (int i = 0; i < steps; ++i) {
        const float t = (i + 1) * kStep;
        if (hitCost(t) + extra >= costToBeat) {
            return t;
        }
    }
    return kNever;
}

PathOutcome PathPredictor::Predict(Vector3 position, Vector3 velocity, const std::vector<StarModel>& stars,
                                   const Vector3& target, float targetReach, float horizon,
                                   const GroundTest& ground, float hopelessAt) const {
    PathOutcome outcome;
    velocity.y = 0.0f;
    if (velocity.SqrMagnitude() <= 0.0f) {
        outcome.end = position;
        return outcome;
    }
    const int steps = static_cast<int>(horizon / kStep);
    FlightState state{position, velocity};
    for (int i = 0; i < steps; ++i) {
        const float t = (i + 1) * kStep;
        state = Step(state, stars);
        position = state.position;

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
        if (t >= hopelessAt) {
            outcome.hopeless = true;
            break;
        }
    }
    outcome.end = state.position;
    outcome.endVelocity = state.velocity;
    return outcome;
}
