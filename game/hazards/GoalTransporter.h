// game/hazards/GoalTransporter.h — the hazard that, every few seconds, marks one goal and
// itself with an effect and, once the effect has played, moves that goal to a new free place.
#pragma once
#include <cstdint>

#include "game/hazards/BaseHazzard.h"
#include "platform/core/Ref.h"

class GoalManager;
class Object;

class GoalTransporter : public BaseHazzard {
public:
    // set in the scene
    Ref<Object> ps; // the effect marking both ends of a transport; carries a ParticleSystem

    // found or read at start
    Ref<GoalManager> gm;
    float nextTransportTime = 0.0f; // seconds of game time
    double psDuration = 0.0;

    int minScore() const override { return 30; }
    int spawnFrequency() const override { return 1; }

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;
    void OnTriggerEntered(Collider& other) override;

private:
    Routine TransportGoal();
    void ScheduleNextTransport();
    void MarkWithEffect(const Vector3& where);

    // The due time as an exact tick count, so a transport falls on the very frame it is due.
    std::int64_t nextTransportTicks = 0;
};
