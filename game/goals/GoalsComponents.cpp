// game/goals/GoalsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "platform/ComponentRegistry.h"

void RegisterGoalsComponents(ComponentRegistry& registry) {
    (void)registry;
}
