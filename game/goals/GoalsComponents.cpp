// game/goals/GoalsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "game/goals/ScoreManager.h"
#include "platform/ComponentRegistry.h"

void RegisterGoalsComponents(ComponentRegistry& registry) {
    registry.Add<ScoreManager>("ScoreManager")
        .Action("DoubleMutliplier", &ScoreManager::DoubleMutliplier)
        .Action("PlayerLeftGravity", &ScoreManager::PlayerLeftGravity)
        .Action("HitStar", &ScoreManager::HitStar);
}
