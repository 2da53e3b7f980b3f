// game/goals/NormalGoal.cpp
#include "game/goals/NormalGoal.h"

#include "game/flow/Parameters.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Object.h"

void NormalGoal::Start() {
    Setup();
    SetColor(RandomColor());
}

Color NormalGoal::RandomColor() {
    // The draw stops one short of the list's end: the last entry (red, the colour of a ball on
    // its last life) is never a goal's colour.
    const auto& colors = Parameters::colorList;
    const int index = GetRandom().Range(0, static_cast<int>(colors.size()) - 1);
    return colors[static_cast<std::size_t>(index)].ToColor();
}

void NormalGoal::Tick() {
    Rotate(100, 100, 40);
}

void NormalGoal::OnTriggerEntered(Collider& other) {
    if (other.GetObject().tag == playerTag) {
        GoalDeath();
    }
}

void NormalGoal::Fields(FieldVisitor& v) {
    Goal::Fields(v);
    v.Field("playerTag", playerTag);
}
