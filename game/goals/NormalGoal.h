// game/goals/NormalGoal.h — the goal the goal manager places: blue, purple or green; scored,
// counted and replaced when the ball flies through it.
#pragma once
#include <string>

#include "game/goals/Goal.h"

class NormalGoal : public Goal {
public:
    std::string playerTag = "Player";

    void Fields(FieldVisitor& v) override;

protected:
    void Start() override;
    void Tick() override;
    void OnTriggerEntered(Collider& other) override;

private:
    Color RandomColor();
};
