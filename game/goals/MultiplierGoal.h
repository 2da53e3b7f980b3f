// game/goals/MultiplierGoal.h — a green goal placed in the scene: it doubles the multiplier before
// it is scored, and is neither counted nor replaced.
#pragma once
#include "game/goals/Goal.h"

class ScoreManager;

class MultiplierGoal : public Goal {
public:
    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;
    void OnTriggerEntered(Collider& other) override;

private:
    Ref<ScoreManager> sm; // on the root of the goal's hierarchy
};
