// game/player/FlightRules.h — the rules the ball flies by, in one place: the ball itself, the
// stars that pull it and the bot that predicts its path all call these, so none of them can fly
// by rules of its own.
#pragma once
#include <algorithm>

#include "platform/core/Vector3.h"

// Inline: the bot's predictor runs them thousands of times a plan.
class FlightRules {
public:
    // The speed rule of every physics step: the ball keeps its direction at the flight speed.
    // A ball at rest has no direction and stays at rest.
    static Vector3 HoldSpeed(const Vector3& velocity, float speed);

    // A star reaches the ball while its base is within the star's radius.
    static bool WithinReach(const Vector3& towardsBase, float radius);
    // The pull of one star within reach: the same size anywhere, towards the star's base, with
    // its X and Z components clamped.
    static Vector3 Pull(const Vector3& towardsBase, float gravConstant, float starMass, float ballMass,
                        float clampForce);
    static Vector3 Clamp(Vector3 force, float clampForce);
    // WithinReach, then Pull added to `force`, with the distance measured once and the pull's
    // size (gravConstant × starMass × ballMass) worked out by the caller: the same numbers to the
    // bit, for the predictor's inner loop.
    static void AddPullWithinReach(const Vector3& towardsBase, float radius, float pullSize, float clampForce,
                                   Vector3& force);
};

inline Vector3 FlightRules::HoldSpeed(const Vector3& velocity, float speed) {
    if (velocity.SqrMagnitude() <= 0.0f) {
        return velocity;
    }
    return velocity.Normalized() * speed;
}

inline bool FlightRules::WithinReach(const Vector3& towardsBase, float radius) {
    return towardsBase.Magnitude() <= radius;
}

inline Vector3 FlightRules::Pull(const Vector3& towardsBase, float gravConstant, float starMass,
                                 float ballMass, float clampForce) {
    return Clamp(towardsBase.Normalized() * (gravConstant * starMass * ballMass), clampForce);
}

inline void FlightRules::AddPullWithinReach(const Vector3& towardsBase, float radius, float pullSize,
                                            float clampForce, Vector3& force) {
    const float length = towardsBase.Magnitude();
    if (length <= radius) {
        // Vector3::Normalized, with the length already in hand
        const Vector3 unit = length > 1e-5f ? towardsBase / length : Vector3::Zero();
        force += Clamp(unit * pullSize, clampForce);
    }
}

inline Vector3 FlightRules::Clamp(Vector3 force, float clampForce) {
    force.x = std::clamp(force.x, -clampForce, clampForce);
    force.z = std::clamp(force.z, -clampForce, clampForce);
    return force;
}
