// game/goals/GoalsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/goals/FloatingText.h"
#include "game/goals/GoalManager.h"
#include "game/goals/GoalPiece.h"
#include "game/goals/MultiplierGoal.h"
#include "game/goals/NormalGoal.h"
#include "game/goals/ScoreManager.h"
#include "game/goals/TargetIndicator.h"
#include "platform/scene/ComponentRegistry.h"

// Ties each component type to the string it is registered under, and chains named actions that
// pair a string with a member function. The strings are separate from the C++ names, so renaming a
// method leaves its action name as it was, and a changed string must be changed wherever it is
// used.
void RegisterGoalsComponents(ComponentRegistry& registry) {
    registry.Add<ScoreManager>("ScoreManager")
        .Action("DoubleMutliplier", &ScoreManager::DoubleMutliplier)
        .Action("PlayerLeftGravity", &ScoreManager::PlayerLeftGravity)
        .Action("HitStar", &ScoreManager::HitStar);
    registry.Add<FloatingText>("FloatingText");
    registry.Add<GoalManager>("GoalManager").Action("SpawnGoal", &GoalManager::SpawnGoal);
    // The action points at the base class method, so both goal kinds share one death sequence.
    registry.Add<NormalGoal>("NormalGoal").Action("GoalDeath", &Goal::GoalDeath);
    registry.Add<MultiplierGoal>("MultiplierGoal").Action("GoalDeath", &Goal::GoalDeath);
    registry.Add<GoalPiece>("GoalPiece");
    registry.Add<TargetIndicator>("TargetIndicator");
}
