// app/PathPredictor.cpp
#include "app/PathPredictor.h"

#include <algorithm>
#include <cmath>

#include "game/player/FlightRules.h"
#include "platform/physics/Physics.h"

namespace {
// The header keeps its own copy of the step; the build stops here if the two ever differ.
static_assert(PathPredictor::kStep == Physics::kStep);
constexpr int kGroundEvery = 4; // ground probes every 0.08 s of flight

float Flat(const Vector3& a, const Vector3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Flat(a, b) < reach, with the root taken only near the edge: far off, the squares alone tell.
bool FlatWithin(const Vector3& a, const Vector3& b, float reach) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    const float squared = dx * dx + dz * dz;
    // The 0.1% of slack keeps rounding in the squares from turning away a point that the exact
    // test after it would accept.
    return squared <= reach * reach * 1.001f && std::sqrt(squared) < reach;
}
} // namespace

// Keeps the order of stars, so an index into pulling is also an index into the caller's list;
// crashStar relies on that. The const methods share this list, so calls on one predictor must not
// overlap between threads.
void PathPredictor::Prepare(const std::vector<StarModel>& stars) const {
    pulling.clear();
    for (const StarModel& s : stars) {
        pulling.push_back({s.base, s.radius, s.gravConstant * s.mass * ballMass, s.clampForce, s.body,
                           ballRadius + s.bodyRadius});
    }
}

FlightState PathPredictor::Step(const FlightState& state, const std::vector<StarModel>& stars) const {
    Prepare(stars);
    return StepPrepared(state);
}

FlightState PathPredictor::StepPrepared(const FlightState& state) const {
    FlightState next = state;
    // The speed rule comes before the pull, so the returned velocity may be off the flight speed
    // until the next step corrects it.
    next.velocity = FlightRules::HoldSpeed(state.velocity, speed);
    Vector3 force;
    for (const Pulling& s : pulling) {
        FlightRules::AddPullWithinReach(s.base - state.position, s.radius, s.pullSize, s.clampForce, force);
    }
    // as the physics integrates: force × inverse mass × step, then the position from the new velocity
    next.velocity += force * stepPerMass;
    // Flattened before the position moves, so the ball keeps its height.
    next.velocity.y = 0.0f;
    next.position += next.velocity * kStep;
    return next;
}

float PathPredictor::HopelessAt(float costToBeat, float horizon, float (*hitCost)(float), float extra) {
    // hitCost grows with t, so once a step loses every later one does: the first is found by
    // halving [low, high], which holds it
    const auto lost = [&](int i) { return hitCost((i + 1) * kStep) + extra >= costToBeat; };
    const int steps = static_cast<int>(horizon / kStep);
    // Besides answering the case where no step loses, this establishes that the last step does,
    // which the halving needs.
    if (steps <= 0 || !lost(steps - 1)) {
        return kNever;
    }
    int low = 0;
    int high = steps - 1;
    // Steps below low do not lose and high does, until they meet. If step 49 is the first to lose,
    // the answer is 50 * 0.02 = 1 s.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (lost(middle)) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return (low + 1) * kStep;
}

PathOutcome PathPredictor::Predict(Vector3 position, Vector3 velocity, const std::vector<StarModel>& stars,
                                   const Vector3& target, float targetReach, float horizon,
                                   const GroundTest& ground, float hopelessAt) const {
    PathOutcome outcome;
    velocity.y = 0.0f;
    // A ball at rest gets no prediction: only end is filled in, and the times stay at -1.
    if (velocity.SqrMagnitude() <= 0.0f) {
        outcome.end = position;
        return outcome;
    }
    const int steps = static_cast<int>(horizon / kStep);
    Prepare(stars);
    FlightState state{position, velocity};
    for (int i = 0; i < steps; ++i) {
        const float t = (i + 1) * kStep;
        state = StepPrepared(state);
        position = state.position;

        // If the ball touches two stars in one step, the earlier in the list is reported. The
        // target and the ground are still checked in that step, so a crash and a hit can carry the
        // same time.
        for (std::size_t k = 0; k < pulling.size(); ++k) {
            if (FlatWithin(position, pulling[k].body, pulling[k].crashReach)) {
                outcome.crashTime = t;
                outcome.crashStar = static_cast<int>(k);
                break;
            }
        }
        const float toTarget = Flat(position, target);
        outcome.closest = std::min(outcome.closest, toTarget);
        if (outcome.hitTime < 0 && toTarget <= targetReach) {
            outcome.hitTime = t;
        }
        // Probes fall at 0.02 s, 0.10 s, 0.18 s and so on, so offMapTime is the first failed
        // probe, which can come a few steps after the edge.
        if (outcome.offMapTime < 0 && i % kGroundEvery == 0 && !ground(position)) {
            outcome.offMapTime = t;
        }
        if (outcome.crashTime >= 0 || outcome.offMapTime >= 0 || outcome.hitTime >= 0) {
            break;
        }
        // Tested last, so a hit, crash or map edge found in this same step is still reported as
        // such.
        if (t >= hopelessAt) {
            outcome.hopeless = true;
            break;
        }
    }
    outcome.end = state.position;
    outcome.endVelocity = state.velocity;
    return outcome;
}
