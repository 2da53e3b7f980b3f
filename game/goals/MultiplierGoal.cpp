// game/goals/MultiplierGoal.cpp
#include "game/goals/MultiplierGoal.h"

#include "game/flow/Parameters.h"
#include "game/goals/ScoreManager.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Object.h"

// Spins a green goal and, when an object tagged Player enters it, doubles the multiplier and then
// runs the shared death sequence.
void MultiplierGoal::Start() {
    Setup();
    SetColor(Parameters::green.ToColor());
    sm = GetObject().Root().GetComponent<ScoreManager>();
}

void MultiplierGoal::Tick() {
    Rotate(50, 50, 20);
}

void MultiplierGoal::OnTriggerEntered(Collider& other) {
    if (other.GetObject().tag != "Player") {
        return;
    }
    // Doubling comes first because GoalDeath scores with the current multiplier: in play, a
    // multiplier of 3 makes this goal worth 6.
    if (sm) {
        sm->DoubleMutliplier();
    }
    GoalDeath();
}

void MultiplierGoal::Fields(FieldVisitor& v) {
    Goal::Fields(v);
}
