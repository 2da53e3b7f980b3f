// game/effects/EffectsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "platform/ComponentRegistry.h"

void RegisterEffectsComponents(ComponentRegistry& registry) {
    (void)registry;
}
