// game/hazards/GoalTransporter.cpp
#include "game/hazards/GoalTransporter.h"

#include "game/flow/Parameters.h"
#include "game/goals/GoalManager.h"
#include "platform/physics/Collider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Object.h"
#include "platform/scene/Scene.h"

// Moves a randomly chosen goal to a new spawn point, again and again after a set delay. Tick
// compares game ticks with the stored deadline and starts TransportGoal, which marks the hazard
// and the goal, waits psDuration and then moves the goal. Start reads psDuration from the effect
// template, or takes zero without one, and the markers are given that same lifetime. Contact with
// the player leads to HazzardDeath.
void GoalTransporter::Start() {
    const ParticleSystem* effect = ps ? ps->GetComponent<ParticleSystem>() : nullptr;
    psDuration = effect ? effect->duration : 0.0;
    ScheduleNextTransport();
    gm = GetObject().Root().GetComponent<GoalManager>();
}

void GoalTransporter::Tick() {
    Rotate(180, 180, 180);
    if (GetTime().GameTicks() >= nextTransportTicks) {
        StartCoroutine(TransportGoal());
        // timed from now, not from the end of the transport, so transports may overlap
        ScheduleNextTransport();
    }
}

void GoalTransporter::ScheduleNextTransport() {
    nextTransportTicks = GetTime().GameTicks() + Time::ToTicks(Parameters::transportGoalDelay);
    // Tick compares the tick count, not this float. Dividing in double keeps the fraction of a
    // second that an integer division would drop.
    nextTransportTime = static_cast<float>(static_cast<double>(nextTransportTicks) / Time::kTicksPerSecond);
}

Routine GoalTransporter::TransportGoal() {
    if (!alive || !gm) {
        co_return;
    }
    const Ref<Object> goal = gm->GetRandomGoal();
    if (!goal) {
        co_return; // no goal on the map
    }
    MarkWithEffect(GetTransform().Position());
    MarkWithEffect(goal->GetTransform().Position());
    co_await Wait(psDuration);
    // A goal scored and removed meanwhile stays gone; one hit but still standing moves all the same.
    if (goal && gm) {
        // The destination is asked for after the wait, so it is picked at the moment of the move
        // and not when the markers appeared.
        goal->GetTransform().SetPosition(gm->GetSpawnPoint());
    }
}

void GoalTransporter::MarkWithEffect(const Vector3& where) {
    if (!ps) {
        return;
    }
    Object& effect = GetScene().Instantiate(*ps, where, Quaternion::Identity());
    GetScene().Destroy(effect, psDuration);
}

void GoalTransporter::OnTriggerEntered(Collider& other) {
    if (other.GetObject().tag == "Player") {
        HazzardDeath();
    }
}

void GoalTransporter::Fields(FieldVisitor& v) {
    BaseHazzard::Fields(v);
    v.Copied("ps", ps);
    v.Field("gm", gm);
    v.Field("nextTransportTime", nextTransportTime);
    v.Field("psDuration", psDuration);
}
