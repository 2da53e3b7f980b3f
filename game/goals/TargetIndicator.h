// game/goals/TargetIndicator.h — the arrow riding with the ball that points at the nearest
// standing normal goal; hidden while none stands.
#pragma once
#include "platform/core/Ref.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

class GoalManager;

class TargetIndicator : public Behaviour {
public:
    Ref<GoalManager> goalManager; // set in the scene

    const Vector3& TargetPosition() const { return targetPostition; }

    void Fields(FieldVisitor& v) override;

protected:
    void Tick() override;

private:
    void FindTarget();

    Vector3 targetPostition;
};
