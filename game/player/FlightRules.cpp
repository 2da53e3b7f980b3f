// game/player/FlightRules.cpp
#include "game/player/FlightRules.h"

#include <algorithm>

// Stateless vector arithmetic for flight: resetting a velocity's length, testing distance with the
// edge included, and computing a clamped pull.
Vector3 FlightRules::HoldSpeed(const Vector3& velocity, float speed) {
    if (velocity.SqrMagnitude() <= 0.0f) {
        return velocity;
    }
    return velocity.Normalized() * speed;
}

bool FlightRules::WithinReach(const Vector3& towardsBase, float radius) {
    return towardsBase.Magnitude() <= radius;
}

Vector3 FlightRules::Pull(const Vector3& towardsBase, float gravConstant, float starMass, float ballMass,
                          float clampForce) {
    return Clamp(towardsBase.Normalized() * (gravConstant * starMass * ballMass), clampForce);
}

// Each axis is limited by itself, so the direction can shift: (8, 3, 2) with limit 5 becomes (5,
// 3, 2). The limit must not be negative.
Vector3 FlightRules::Clamp(Vector3 force, float clampForce) {
    force.x = std::clamp(force.x, -clampForce, clampForce);
    force.z = std::clamp(force.z, -clampForce, clampForce);
    return force;
}
