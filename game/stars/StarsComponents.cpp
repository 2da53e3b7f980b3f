// game/stars/StarsComponents.cpp — registers this subsystem's components by their scene-file names.
#include "platform/ComponentRegistry.h"

void RegisterStarsComponents(ComponentRegistry& registry) {
    (void)registry;
}
