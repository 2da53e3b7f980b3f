// game/hazards/HazardsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "platform/ComponentRegistry.h"

void RegisterHazardsComponents(ComponentRegistry& registry) {
    (void)registry;
}
