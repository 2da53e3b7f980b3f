// app/PathPredictor.h — where the ball will fly under a set of stars, step by physics step, by
// the game's own flight rules (FlightRules: the speed rule, each star's pull and its clamp) and the
// step as the physics takes it.
#pragma once
#include <functional>
#include <vector>

#include "platform/core/Vector3.h"

struct StarModel {
    Vector3 base;              // the gravity centre (the tapped ground point)
    Vector3 body;              // the star's own position (what the ball can crash into)
    float radius = 10.0f;      // reach of the pull
    float gravConstant = 0.0f; // the star's GravConstant
    float mass = 1.0f;         // the star's body
    float clampForce = 0.0f;   // bound on the pull's X and Z, as a force
    float bodyRadius = 0.5f;   // the star's collider
};

// The ball between two physics steps.
struct FlightState {
    Vector3 position;
    Vector3 velocity;
};

struct PathOutcome {
    float crashTime = -1.0f; // first contact with a star's body, or -1
    int crashStar = -1;
    float offMapTime = -1.0f; // first time the ground under the ball ends, or -1
    float hitTime = -1.0f;    // first time within reach of the target, or -1
    float closest = 1e9f;     // the nearest the path comes to the target
    bool hopeless = false;    // given up: no hit by the time that could still matter
    Vector3 end;              // where the ball is at the end of the horizon
    Vector3 endVelocity;
};

class PathPredictor {
public:
    // Tells whether a point of the flight plane has ground under it (cached by the caller).
    using GroundTest = std::function<bool(const Vector3&)>;

    // speed: the ball's flight speed (PlayerScript::FlightSpeed)
    PathPredictor(float speed, float ballMass, float ballRadius)
        : speed(speed), ballMass(ballMass), ballRadius(ballRadius), stepPerMass((1.0f / ballMass) * kStep) {}

    // One physics step: the speed rule, the pull of every star within reach, then the velocity
    // and the position the step gives, the ball held on its flight plane.
    FlightState Step(const FlightState& state, const std::vector<StarModel>& stars) const;

    PathOutcome Predict(Vector3 position, Vector3 velocity, const std::vector<StarModel>& stars,
                        const Vector3& target, float targetReach, float horizon, const GroundTest& ground,
                        float hopelessAt = kNever) const;

    // The flight time from which a path that has not reached the target yet can no longer cost
    // less than costToBeat, whatever it meets later; kNever when it always can. A hit at time t
    // costs at least hitCost(t) + extra, and hitCost grows with t.
    static float HopelessAt(float costToBeat, float horizon, float (*hitCost)(float), float extra);
    static constexpr float kNever = 1e9f;
    static constexpr float kStep = 0.02f; // the physics step (Physics::kStep)

private:
    // A star as the steps use it: its pull's size worked out once, and how near the ball may
    // come to its body.
    struct Pulling {
        Vector3 base;
        float radius;
        float pullSize;
        float clampForce;
        Vector3 body;
        float crashReach;
    };
    void Prepare(const std::vector<StarModel>& stars) const;
    FlightState StepPrepared(const FlightState& state) const;

    float speed;
    float ballMass;
    float ballRadius;
    float stepPerMass;                    // what a force adds to the velocity in a step, per unit of force
    mutable std::vector<Pulling> pulling; // the stars of the step or path at hand
};
